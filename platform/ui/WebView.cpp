#include "platform/ui/WebView.h"

#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"
#include "platform/net/HTTPCookie.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLError.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/WebEngine.h"
// Last: WebKit's calls go through the table of the libraries opened on the first page.
#include "platform/ui/WebKitCalls.h"

namespace platform::ui {

namespace {

constexpr double kScriptTimeout = 2.0;
// While the view's web process is still starting (it has painted nothing yet), a script also
// waits for the start, which takes a few seconds on a busy machine.
constexpr double kScriptTimeoutWhileStarting = 15.0;
// A page counts as shown with its first frame after load-finished; a page that paints nothing
// (a zero-sized view) is reported finished after this long all the same.
constexpr guint kFinishWithoutFrameMs = 3000;
// A new web process paints a blank frame first; when that is the frame after load-finished, the
// page's own frame is waited for this long.
constexpr guint kBlankFrameGraceMs = 500;
// A load the engine starts again (its certificate now vouched for, or its connection dropped by
// the network layer) waits a little first: the network process keeps the failed handshake's
// connection, and an allowance given for a certificate reaches it, a few milliseconds later.
// Each load is started again at most this many times.
constexpr guint kRetryDelaysMs[] = {100, 400, 1000};
// Pages are asked whether a field has focus this long after a touch ends (the click the touch
// gives reaches the page after the touch itself).
constexpr guint kFocusCheckDelayMs = 250;
constexpr guint kTouchIntervalMs = 16;
// A page that does not answer within this long (a script hung in it) gets the next touch anyway.
constexpr gint64 kTouchAnswerLimitUs = 3 * G_USEC_PER_SEC;
constexpr const char* kScriptWorld = "snapora";

WebView::ScriptDialogHandler& dialogHandler() {
    static WebView::ScriptDialogHandler handler;
    return handler;
}

WebViewNavigationType navigationTypeOf(WebKitNavigationType type) {
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return WebViewNavigationType::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return WebViewNavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return WebViewNavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return WebViewNavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return WebViewNavigationType::FormResubmitted;
    default: return WebViewNavigationType::Other;
    }
}

// The engine's load error as the phone's NSURLErrorDomain code.
int phoneErrorCode(const GError* error) {
    if (!error) return net::kURLErrorUnknown;
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
        case WEBKIT_NETWORK_ERROR_CANCELLED: return net::kURLErrorCancelled;
        case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: return -1100;
        case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL: return net::kURLErrorUnsupportedURL;
        case WEBKIT_NETWORK_ERROR_TRANSPORT: return net::kURLErrorCannotConnectToHost;
        default: return net::kURLErrorUnknown;
        }
    }
    if (error->domain == WEBKIT_POLICY_ERROR) return net::kURLErrorCancelled;
    if (error->domain == G_RESOLVER_ERROR) return net::kURLErrorCannotFindHost;
    if (error->domain == G_TLS_ERROR) return net::kURLErrorSecureConnectionFailed;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CANCELLED: return net::kURLErrorCancelled;
        case G_IO_ERROR_TIMED_OUT: return net::kURLErrorTimedOut;
        case G_IO_ERROR_CONNECTION_REFUSED:
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE: return net::kURLErrorCannotConnectToHost;
        case G_IO_ERROR_NOT_FOUND: return -1100;
        case G_IO_ERROR_CONNECTION_CLOSED: return net::kURLErrorNetworkConnectionLost;
        default: return net::kURLErrorUnknown;
        }
    }
    return net::kURLErrorUnknown;
}

bool isLoadableScheme(const std::string& uri) {
    const auto colon = uri.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = uri.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::set<std::string> loadable = {"http", "https", "file", "about", "data", "blob"};
    return loadable.count(scheme) > 0;
}

std::string hostOf(const std::string& uri) {
    auto url = foundation::URL::URLWithString(uri);
    return url && url->host() ? *url->host() : std::string();
}

// Whether a response the engine would show is a page: HTML, or XHTML. A server's error answer of
// another kind (JSON, plain text) would be shown as its raw text.
bool isPageType(const char* mime) {
    if (!mime) return false;
    std::string type = mime;
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type == "text/html" || type == "application/xhtml+xml";
}

std::string escapedForHTML(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// The page shown in place of a server's error answer that is no page: the status and the address.
std::string errorPageHTML(unsigned status, const std::string& uri) {
    static const std::map<unsigned, const char*> reasons = {
        {400, "Bad Request"}, {401, "Unauthorized"},          {403, "Forbidden"},   {404, "Not Found"},
        {405, "Method Not Allowed"}, {408, "Request Timeout"}, {410, "Gone"},        {429, "Too Many Requests"},
        {500, "Internal Server Error"}, {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"}};
    const auto found = reasons.find(status);
    const std::string title =
        std::to_string(status) + " " + (found != reasons.end() ? found->second : status < 500 ? "Client Error" : "Server Error");
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
           "<title>" + title + "</title><style>body{font-family:sans-serif;margin:48px 20px;color:#364155;text-align:center}"
           "h1{font-size:22px}p{font-size:14px;color:#8a8f99;word-break:break-all}</style></head><body><h1>" + title +
           "</h1><p>The page could not be opened.</p><p>" + escapedForHTML(uri) + "</p></body></html>";
}

// A cookie of the platform storage as the engine takes it.
struct CookieRecord {
    std::string name, value, domain, path;
    std::optional<double> expires;  // seconds since 1970
    bool secure = false, httpOnly = false;
    std::string key() const {
        return name + '\x1f' + value + '\x1f' + domain + '\x1f' + path + '\x1f' +
               (expires ? std::to_string(*expires) : std::string()) + (secure ? "s" : "") + (httpOnly ? "h" : "");
    }
};

// The platform storage's cookies and its accept policy, as the engine takes them.
struct CookieJar {
    std::vector<CookieRecord> records;
    WebKitCookieAcceptPolicy policy = WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS;
};

CookieJar platformCookies() {
    CookieJar jar;
    auto& storage = net::HTTPCookieStorage::sharedHTTPCookieStorage();
    switch (storage.cookieAcceptPolicy()) {
    case net::HTTPCookieAcceptPolicy::Always: jar.policy = WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS; break;
    case net::HTTPCookieAcceptPolicy::Never: jar.policy = WEBKIT_COOKIE_POLICY_ACCEPT_NEVER; break;
    case net::HTTPCookieAcceptPolicy::OnlyFromMainDocumentDomain:
        jar.policy = WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY;
        break;
    }
    std::vector<CookieRecord>& records = jar.records;
    for (const auto& cookie : storage.cookies()) {
        CookieRecord record{cookie.name(), cookie.value(), cookie.domain(), cookie.path(), std::nullopt,
                            cookie.isSecure(), cookie.isHTTPOnly()};
        if (!cookie.isSessionOnly() && cookie.expiresDate()) record.expires = cookie.expiresDate()->timeIntervalSince1970();
        records.push_back(std::move(record));
    }
    return jar;
}

struct ScriptWait {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::string result;
    std::string script;

    void finish(std::string text) {
        std::lock_guard lock(mutex);
        result = std::move(text);
        finished = true;
        done.notify_all();
    }
};

// A timer on the WebKit thread's context (g_timeout_add would use the global default one).
GSource* addTimeout(guint milliseconds, GSourceFunc function, gpointer data) {
    GSource* source = g_timeout_source_new(milliseconds);
    g_source_set_callback(source, function, data, nullptr);
    g_source_attach(source, g_main_context_get_thread_default());
    return source;
}

void cancelTimeout(GSource*& source) {
    if (!source) return;
    g_source_destroy(source);
    g_source_unref(source);
    source = nullptr;
}

// True when every pixel is the same (the blank frame a new web process paints first).
bool isUniform(const graphics::Bitmap& frame) {
    const auto* words = reinterpret_cast<const std::uint32_t*>(frame.data());
    const std::size_t count = frame.dataSize() / 4;
    return std::all_of(words, words + count, [first = count ? words[0] : 0](std::uint32_t w) { return w == first; });
}

std::string shortened(const std::string& script) {
    return script.size() > 80 ? script.substr(0, 77) + "..." : script;
}

// The scroll view the page sits in: it follows the page's scrolling, and an offset a caller sets
// scrolls the page.
class PageScrollView : public ScrollView {
public:
    using ScrollView::ScrollView;
    std::function<void(Point)> scrollPage;

    void setContentOffset(Point offset) override {
        ScrollView::setContentOffset(offset);
        if (!followingPage_ && scrollPage) scrollPage(offset);
    }
    // An offset read from the page: nothing goes back to it.
    void followPage(Point offset) {
        followingPage_ = true;
        ScrollView::setContentOffset(offset);
        followingPage_ = false;
    }

private:
    bool followingPage_ = false;
};

}  // namespace

// The WebKit side of one view. Made on the main thread, then opened, used and closed on the
// WebKit thread; `owner` is read on the main thread only. Signals carry the raw pointer: they
// are disconnected before the engine can go.
struct WebView::Engine : std::enable_shared_from_this<WebView::Engine> {
    // ---- main thread ----
    std::weak_ptr<WebView> owner;
    int sentWidth = -1, sentHeight = -1;
    double scale = 1;  // device pixels per point

    // ---- WebKit thread ----
    wpe_view_backend_exportable_fdo* exportable = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* context = nullptr;
    WebKitCookieManager* cookieManager = nullptr;
    std::string caBundle;
    bool finishPending = false;
    int framesOfProcess = 0;  // the first frame a web process paints is blank
    std::atomic<bool> processReady{false};  // read on the main thread
    bool currentLoadFailed = false;
    // A load the engine starts again (see onLoadFailed and onTLSErrors) once the failed one has
    // finished, after a delay: the delegate heard of its start and hears of its outcome only.
    std::string retryURI;          // to start again when the failed load's finish comes
    GSource* retryTimer = nullptr;  // the delay before it starts
    unsigned retries = 0;           // of the delegate's current load
    bool retryStarting = false;     // its start is not news to the delegate
    bool stopRequested = false;     // stopLoading() asked for the current load's cancellation
    // A server's error answer that is no page (see onDecidePolicy): refused, and a page of ours
    // shown at its address in its place once the refused load has finished.
    std::map<std::string, unsigned> refusedErrorAnswers;  // address -> HTTP status
    std::string errorPageURI, errorPage;
    GSource* finishTimer = nullptr;
    bool metricsInFlight = false;
    bool metricsAgain = false;
    std::set<std::string> preapproved;  // URIs decided already (a page opened for a new window, a TLS retry)
    std::set<std::string> cookiesGiven;
    std::multiset<gint64> runningScripts;  // when the scripts not answered yet were asked for
    std::map<int, wpe_input_touch_event_raw> touchPoints;
    std::deque<wpe_input_touch_event_raw> touchQueue;
    GSource* touchTimer = nullptr;
    gint64 touchAnswerAsked = 0;  // when the page was asked to answer after the last touch; 0: answered

    // ---- frames, handed from the WebKit thread to the main thread ----
    std::mutex frameMutex;
    std::shared_ptr<const graphics::Bitmap> latestFrame;
    bool framePosted = false;

    // Runs f with the owner on the main run loop, if the view is still there.
    void toMain(std::function<void(WebView&)> f) {
        auto self = shared_from_this();
        dispatch::RunLoop::main().post([self, f = std::move(f)] {
            if (auto view = self->owner.lock()) f(*view);
        });
    }

    wpe_view_backend* backend() const { return wpe_view_backend_exportable_fdo_get_view_backend(exportable); }

    void open(int width, int height, double scale, const std::string& appName, const std::string& appVersion,
              std::string bundle) {
        caBundle = std::move(bundle);
        context = WebEngine::shared().acquireWebContext();
        static const wpe_view_backend_exportable_fdo_client client = {nullptr, nullptr, &Engine::onShmBuffer, nullptr,
                                                                      nullptr};
        exportable = wpe_view_backend_exportable_fdo_create(&client, this, std::max(width, 1), std::max(height, 1));
        // WebKit destroys the backend when it lets the view go, which may be after close(): the
        // export and this engine stay until then.
        struct BackendOwner {
            wpe_view_backend_exportable_fdo* exportable;
            std::shared_ptr<Engine> engine;
        };
        WebKitWebViewBackend* webBackend = webkit_web_view_backend_new(
            backend(),
            [](gpointer data) {
                std::unique_ptr<BackendOwner> owner(static_cast<BackendOwner*>(data));
                wpe_view_backend_exportable_fdo_destroy(owner->exportable);
            },
            new BackendOwner{exportable, shared_from_this()});
        view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "backend", webBackend, "web-context", context, nullptr));
        wpe_view_backend_dispatch_set_device_scale_factor(backend(), static_cast<float>(scale));
        wpe_view_backend_dispatch_set_size(backend(), std::max(width, 1), std::max(height, 1));
        wpe_view_backend_add_activity_state(backend(), wpe_view_activity_state_visible |
                                                           wpe_view_activity_state_focused |
                                                           wpe_view_activity_state_in_window);
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        webkit_settings_set_user_agent_with_application_details(settings, appName.c_str(), appVersion.c_str());
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_enable_developer_extras(settings, FALSE);

        g_signal_connect(view, "load-changed", G_CALLBACK(&Engine::onLoadChanged), this);
        g_signal_connect(view, "load-failed", G_CALLBACK(&Engine::onLoadFailed), this);
        g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(&Engine::onTLSErrors), this);
        g_signal_connect(view, "decide-policy", G_CALLBACK(&Engine::onDecidePolicy), this);
        g_signal_connect(view, "script-dialog", G_CALLBACK(&Engine::onScriptDialog), this);
        g_signal_connect(view, "web-process-terminated", G_CALLBACK(&Engine::onWebProcessTerminated), this);
        g_signal_connect(view, "notify::is-loading", G_CALLBACK(&Engine::onLoadingChanged), this);
        g_signal_connect(webkit_web_view_get_back_forward_list(view), "changed",
                         G_CALLBACK(&Engine::onHistoryChanged), this);
        cookieManager = webkit_web_context_get_cookie_manager(context);
        g_signal_connect(cookieManager, "changed", G_CALLBACK(&Engine::onCookiesChanged), this);
    }

    void close() {
        if (!view) return;
        cancelTimeout(finishTimer);
        cancelTimeout(touchTimer);
        cancelTimeout(retryTimer);
        g_signal_handlers_disconnect_by_data(view, this);
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view), this);
        g_signal_handlers_disconnect_by_data(cookieManager, this);
        g_object_unref(view);
        view = nullptr;
        cookieManager = nullptr;
        context = nullptr;
        WebEngine::shared().releaseWebContext();
    }

    // A script that has run past its bound holds the page's thread: before the next load the
    // web process goes, and the load starts a new one.
    void recoverIfHung() {
        if (!view || runningScripts.empty()) return;
        if (g_get_monotonic_time() - *runningScripts.begin() < static_cast<gint64>(kScriptTimeout * 1e6)) return;
        foundation::log("WebView: a script still runs; its web process is ended before the next load");
        runningScripts.clear();
        webkit_web_view_terminate_web_process(view);
    }

    void resize(int width, int height) {
        if (!view) return;
        wpe_view_backend_dispatch_set_size(backend(), std::max(width, 1), std::max(height, 1));
    }

    // ---- Frames ----

    static void onShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer) {
        auto* engine = static_cast<Engine*>(data);
        wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
        std::shared_ptr<graphics::Bitmap> frame;
        if (shm) {
            wl_shm_buffer_begin_access(shm);
            const int width = wl_shm_buffer_get_width(shm);
            const int height = wl_shm_buffer_get_height(shm);
            const auto stride = static_cast<std::size_t>(wl_shm_buffer_get_stride(shm));
            const auto* pixels = static_cast<const std::uint8_t*>(wl_shm_buffer_get_data(shm));
            if (wl_shm_buffer_get_format(shm) == WL_SHM_FORMAT_XRGB8888) {
                // No alpha in the buffer: the page is opaque. One pass copies each pixel with its
                // alpha set, into pooled memory that the copy fills whole.
                auto memory = graphics::Bitmap::allocatePixels(width, height, graphics::Bitmap::Format::ARGB32);
                if (memory) {
                    for (int y = 0; y < height; ++y) {
                        const auto* in = reinterpret_cast<const std::uint32_t*>(pixels + stride * static_cast<std::size_t>(y));
                        auto* out = reinterpret_cast<std::uint32_t*>(memory.data() + static_cast<std::size_t>(width) * 4 *
                                                                                     static_cast<std::size_t>(y));
                        for (int x = 0; x < width; ++x) out[x] = in[x] | 0xff000000u;
                    }
                    frame = graphics::Bitmap::createWithMemory(width, height, graphics::Bitmap::Format::ARGB32, std::move(memory));
                }
            } else {
                frame = graphics::Bitmap::createWithPixels(width, height, graphics::Bitmap::Format::ARGB32, pixels, stride);
            }
            wl_shm_buffer_end_access(shm);
        }
        wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(engine->exportable, buffer);
        wpe_view_backend_exportable_fdo_dispatch_frame_complete(engine->exportable);
        if (frame && engine->view) engine->frameArrived(std::move(frame));
    }

    void frameArrived(std::shared_ptr<const graphics::Bitmap> frame) {
        const std::shared_ptr<const graphics::Bitmap> frameShown = frame;
        bool post = false;
        {
            std::lock_guard lock(frameMutex);
            latestFrame = std::move(frame);
            if (!framePosted) post = framePosted = true;
        }
        if (post) {
            auto self = shared_from_this();
            dispatch::RunLoop::main().post([self] {
                std::shared_ptr<const graphics::Bitmap> latest;
                {
                    std::lock_guard lock(self->frameMutex);
                    latest = std::move(self->latestFrame);
                    self->framePosted = false;
                }
                if (auto view = self->owner.lock(); view && latest) view->showFrame(std::move(latest));
            });
        }
        const bool firstOfProcess = ++framesOfProcess == 1;
        processReady = true;
        if (finishPending) {
            if (firstOfProcess && isUniform(*frameShown)) {
                cancelTimeout(finishTimer);
                finishTimer = addTimeout(kBlankFrameGraceMs, &Engine::onFinishWithoutFrame, this);
            } else {
                reportFinished();
            }
        }
        queryMetrics();
    }

    void reportFinished() {
        finishPending = false;
        cancelTimeout(finishTimer);
        toMain([](WebView& view) { view.loadFinished(); });
        syncCookiesBack();
    }

    // The page's scroll offset and size, for the scroll view.
    void queryMetrics() {
        if (!view) return;
        if (metricsInFlight) {
            metricsAgain = true;
            return;
        }
        metricsInFlight = true;
        metricsAgain = false;
        const char* script =
            "(function(){var d=document.documentElement;if(!d)return '0,0,0,0';"
            "return [window.scrollX,window.scrollY,d.scrollWidth,d.scrollHeight].join(',');})()";
        webkit_web_view_run_javascript_in_world(view, script, kScriptWorld, nullptr, &Engine::onMetrics,
                                                new std::shared_ptr<Engine>(shared_from_this()));
    }

    static void onMetrics(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Engine>> holder(static_cast<std::shared_ptr<Engine>*>(data));
        Engine& engine = **holder;
        GError* error = nullptr;
        WebKitJavascriptResult* js = webkit_web_view_run_javascript_in_world_finish(WEBKIT_WEB_VIEW(source), result, &error);
        engine.metricsInFlight = false;
        if (js) {
            char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(js));
            float values[4] = {0, 0, 0, 0};
            if (text && std::sscanf(text, "%f,%f,%f,%f", &values[0], &values[1], &values[2], &values[3]) == 4) {
                engine.toMain([values](WebView& view) { view.pageMetrics(values[0], values[1], values[2], values[3]); });
            }
            g_free(text);
            webkit_javascript_result_unref(js);
        }
        if (error) g_error_free(error);
        if (engine.metricsAgain) engine.queryMetrics();
    }

    // ---- Loads ----

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        switch (event) {
        case WEBKIT_LOAD_STARTED: {
            if (engine->retryStarting) {
                // The same load again, now that the certificate is trusted or the connection new.
                engine->retryStarting = false;
                return;
            }
            engine->currentLoadFailed = false;
            engine->retries = 0;
            engine->stopRequested = false;
            engine->finishPending = false;
            const char* uri = webkit_web_view_get_uri(view);
            std::string started = uri ? uri : "";
            engine->toMain([started](WebView& v) {
                if (!v.pendingRequest_ || v.pendingRequest_->URL().absoluteString() != started) {
                    if (auto url = foundation::URL::URLWithString(started)) v.pendingRequest_ = net::URLRequest(*url);
                }
                if (v.pendingRequest_) v.request_ = v.pendingRequest_;
                v.loadStarted();
            });
            break;
        }
        case WEBKIT_LOAD_FINISHED:
            if (!engine->errorPageURI.empty()) {
                // The same load to the delegate: its start is not news, its finish is the page's.
                engine->retryStarting = true;
                const std::string uri = std::move(engine->errorPageURI), page = std::move(engine->errorPage);
                engine->errorPageURI.clear();
                engine->errorPage.clear();
                webkit_web_view_load_alternate_html(view, page.c_str(), uri.c_str(), nullptr);
                break;
            }
            if (!engine->retryURI.empty()) {
                engine->retryStarting = true;
                cancelTimeout(engine->retryTimer);
                engine->retryTimer = addTimeout(kRetryDelaysMs[engine->retries - 1], &Engine::onRetryTimer, engine);
                break;
            }
            if (engine->retryStarting || engine->currentLoadFailed) break;
            engine->finishPending = true;
            cancelTimeout(engine->finishTimer);
            engine->finishTimer = addTimeout(kFinishWithoutFrameMs, &Engine::onFinishWithoutFrame, engine);
            break;
        default: break;
        }
        engine->postHistory();
    }

    // The failed load is over: the same one again, preapproved as the delegate said yes to it
    // already.
    static gboolean onRetryTimer(gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        g_source_unref(engine->retryTimer);
        engine->retryTimer = nullptr;
        const std::string uri = std::move(engine->retryURI);
        engine->retryURI.clear();
        if (engine->view && !uri.empty()) {
            engine->preapproved.insert(uri);
            webkit_web_view_load_uri(engine->view, uri.c_str());
        } else {
            engine->retryStarting = false;
        }
        return G_SOURCE_REMOVE;
    }

    // Marks the failed load to start again when its finish comes; false when it was started
    // again as often as a load may be.
    bool retryAfterFinish(const std::string& uri) {
        if (uri.empty() || retries >= std::size(kRetryDelaysMs)) return false;
        ++retries;
        retryURI = uri;
        return true;
    }

    // A new load asked for, or a stop: a load waiting to start again does not.
    void dropRetry() {
        retryURI.clear();
        errorPageURI.clear();
        errorPage.clear();
        if (retryTimer) {
            cancelTimeout(retryTimer);
            retryStarting = false;
        }
    }

    static gboolean onFinishWithoutFrame(gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        g_source_unref(engine->finishTimer);
        engine->finishTimer = nullptr;
        if (engine->finishPending) engine->reportFinished();
        return G_SOURCE_REMOVE;
    }

    void postHistory() {
        if (!view) return;
        const bool back = webkit_web_view_can_go_back(view);
        const bool forward = webkit_web_view_can_go_forward(view);
        toMain([back, forward](WebView& v) {
            v.canGoBack_ = back;
            v.canGoForward_ = forward;
        });
    }

    static void onHistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer data) {
        static_cast<Engine*>(data)->postHistory();
    }

    static void onLoadingChanged(GObject*, GParamSpec*, gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        const bool loading = webkit_web_view_is_loading(engine->view);
        engine->toMain([loading](WebView& v) { v.loading_ = loading; });
    }

    void fail(int code, const std::string& uri) {
        currentLoadFailed = true;
        finishPending = false;
        cancelTimeout(finishTimer);
        toMain([code, uri](WebView& v) { v.loadFailed(net::URLError(code, uri)); });
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        // The error answer refused above: its page of ours follows when this load has finished.
        if (const auto refused = engine->refusedErrorAnswers.find(uri ? uri : "");
            refused != engine->refusedErrorAnswers.end()) {
            const unsigned status = refused->second;
            engine->refusedErrorAnswers.erase(refused);
            if (error && error->domain == webkit_policy_error_quark()) {
                engine->errorPageURI = uri;
                engine->errorPage = errorPageHTML(status, uri);
                return TRUE;
            }
        }
        const int code = phoneErrorCode(error);
        // A cancellation from the network layer on a load nobody stopped: a load that starts
        // right after another one's handshake with the same server failed can be handed that
        // connection's cancellation. It starts again; the delegate hears of the load's outcome,
        // not of the dropped connection. The engine's own cancellations (a stop, a newer load)
        // carry the engine's error, not this one.
        const bool networkCancelled = error && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED;
        if (networkCancelled && !engine->stopRequested && engine->retryAfterFinish(uri ? uri : "")) return TRUE;
        if (code != net::kURLErrorCancelled)
            foundation::log(std::string("WebView: the page ") + (uri ? uri : "") + " did not load: " +
                            (error ? error->message : "unknown error"));
        engine->fail(code, uri ? uri : "");
        return TRUE;  // no error page: the delegate tells the user
    }

    // A certificate the system does not trust is accepted when SNAPORA_CA_BUNDLE vouches for it;
    // the load then starts again.
    static gboolean onTLSErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                                gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        const std::string failing = uri ? uri : "";
        const std::string host = hostOf(failing);
        if (!engine->caBundle.empty() && !host.empty() && engine->retries < std::size(kRetryDelaysMs)) {
            GError* error = nullptr;
            GTlsDatabase* database = g_tls_file_database_new(engine->caBundle.c_str(), &error);
            if (database) {
                GSocketConnectable* identity = g_network_address_parse_uri(failing.c_str(), 443, nullptr);
                const GTlsCertificateFlags flags = g_tls_database_verify_chain(
                    database, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity, nullptr,
                    G_TLS_DATABASE_VERIFY_NONE, nullptr, nullptr);
                if (identity) g_object_unref(identity);
                g_object_unref(database);
                if (flags == 0) {
                    webkit_web_context_allow_tls_certificate_for_host(engine->context, certificate, host.c_str());
                    engine->retryAfterFinish(failing);
                    return TRUE;
                }
            } else if (error) {
                foundation::log(std::string("WebView: the certificate authorities could not be read: ") + error->message);
            }
            if (error) g_error_free(error);
        }
        foundation::log("WebView: the certificate of " + failing + " is not trusted");
        engine->fail(net::kURLErrorServerCertificateUntrusted, failing);
        return TRUE;
    }

    static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        engine->framesOfProcess = 0;
        engine->processReady = false;
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
        const char* uri = webkit_web_view_get_uri(view);
        foundation::log(std::string("WebView: the web process ended (") +
                        (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crashed") + ")");
        engine->fail(net::kURLErrorNetworkConnectionLost, uri ? uri : "");
        engine->toMain([](WebView& v) { v.loading_ = false; });
    }

    // ---- Navigation policy: the delegate decides on the main thread; WebKit waits without
    // blocking this thread. ----

    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            // The main page's error answer that is no page ({"error":...} of a missing page) is
            // not shown as raw text: a page of ours takes its place.
            WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response);
            const unsigned status = answer ? webkit_uri_response_get_status_code(answer) : 0;
            const char* answered = answer ? webkit_uri_response_get_uri(answer) : nullptr;
            const char* shown = webkit_web_view_get_uri(view);
            if (status >= 400 && answered && shown && std::string(answered) == shown &&
                !isPageType(webkit_uri_response_get_mime_type(answer))) {
                engine->refusedErrorAnswers[answered] = status;
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;
        }
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const std::string uri = webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
        const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        if (!newWindow && engine->preapproved.erase(uri)) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        const WebViewNavigationType navigationType = navigationTypeOf(webkit_navigation_action_get_navigation_type(action));
        const char* method = webkit_uri_request_get_http_method(request);
        net::HTTPHeaderFields headers;
        if (SoupMessageHeaders* fields = webkit_uri_request_get_http_headers(request)) {
            soup_message_headers_foreach(
                fields, [](const char* name, const char* value, gpointer out) {
                    (*static_cast<net::HTTPHeaderFields*>(out))[name] = value;
                },
                &headers);
        }
        g_object_ref(decision);
        auto self = engine->shared_from_this();
        const std::string methodText = method ? method : "GET";
        dispatch::RunLoop::main().post([self, decision, uri, newWindow, navigationType, methodText, headers] {
            auto view = self->owner.lock();
            bool use = false;
            if (view) use = view->decideNavigation(uri, methodText, headers, navigationType, newWindow);
            WebEngine::shared().invoke([self, decision, use, newWindow, uri] {
                if (newWindow) {
                    // The page opens where it was asked for, in this view.
                    webkit_policy_decision_ignore(decision);
                    if (use && self->view) {
                        self->preapproved.insert(uri);
                        webkit_web_view_load_uri(self->view, uri.c_str());
                    }
                } else if (use) {
                    webkit_policy_decision_use(decision);
                } else {
                    webkit_policy_decision_ignore(decision);
                }
                g_object_unref(decision);
            });
        });
        return TRUE;
    }

    // ---- Script dialogs: the handler answers on the main thread; the dialog stays open
    // meanwhile. ----

    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        ScriptDialog request;
        const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
        if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);  // leaving the page is never questioned
            return TRUE;
        }
        request.type = type == WEBKIT_SCRIPT_DIALOG_ALERT     ? ScriptDialogType::Alert
                       : type == WEBKIT_SCRIPT_DIALOG_CONFIRM ? ScriptDialogType::Confirm
                                                              : ScriptDialogType::Prompt;
        if (const char* message = webkit_script_dialog_get_message(dialog)) request.message = message;
        if (request.type == ScriptDialogType::Prompt) {
            if (const char* text = webkit_script_dialog_prompt_get_default_text(dialog)) request.defaultText = text;
        }
        webkit_script_dialog_ref(dialog);
        auto self = engine->shared_from_this();
        dispatch::RunLoop::main().post([self, dialog, request] {
            ScriptDialogAnswer answer;
            if (auto view = self->owner.lock()) answer = view->answerDialog(request);
            WebEngine::shared().invoke([dialog, request, answer] {
                if (request.type == ScriptDialogType::Confirm) webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed);
                if (request.type == ScriptDialogType::Prompt && answer.confirmed)
                    webkit_script_dialog_prompt_set_text(dialog, answer.text.c_str());
                webkit_script_dialog_close(dialog);
                webkit_script_dialog_unref(dialog);
            });
        });
        return TRUE;
    }

    // ---- Cookies ----

    // Gives the engine the platform's accept policy and the cookies it does not have yet, then
    // runs next.
    void giveCookies(const CookieJar& jar, std::function<void()> next) {
        if (cookieManager) webkit_cookie_manager_set_accept_policy(cookieManager, jar.policy);
        const std::vector<CookieRecord>& cookies = jar.records;
        struct Pending {
            int count = 1;
            std::function<void()> next;
            void done() {
                if (--count == 0 && next) next();
            }
        };
        auto* pending = new Pending{1, std::move(next)};
        for (const auto& record : cookies) {
            if (!cookieManager || !cookiesGiven.insert(record.key()).second) continue;
            int maxAge = -1;
            if (record.expires) {
                const double left = *record.expires - static_cast<double>(g_get_real_time()) / 1e6;
                if (left <= 0) continue;
                maxAge = static_cast<int>(std::min(left, 2.0e9));
            }
            const std::string domain = record.domain;
            SoupCookie* cookie = soup_cookie_new(record.name.c_str(), record.value.c_str(), domain.c_str(),
                                                 record.path.empty() ? "/" : record.path.c_str(), maxAge);
            soup_cookie_set_secure(cookie, record.secure);
            soup_cookie_set_http_only(cookie, record.httpOnly);
            ++pending->count;
            // The context stays until the operation is over (see WebEngine::beginCookieOperation).
            webkit_cookie_manager_add_cookie(
                WebEngine::shared().beginCookieOperation(), cookie, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    WebEngine::shared().endCookieOperation();
                    GError* error = nullptr;
                    if (!webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error) && error) {
                        foundation::log(std::string("WebView: a cookie was not taken: ") + error->message);
                        g_error_free(error);
                    }
                    auto* p = static_cast<Pending*>(data);
                    p->done();
                    if (p->count == 0) delete p;
                },
                pending);
            soup_cookie_free(cookie);
        }
        pending->done();
        if (pending->count == 0) delete pending;
    }

    static void onCookiesChanged(WebKitCookieManager*, gpointer data) { static_cast<Engine*>(data)->syncCookiesBack(); }

    // The cookies of the page's site go back into the platform storage.
    void syncCookiesBack() {
        if (!view || !cookieManager) return;
        const char* current = webkit_web_view_get_uri(view);
        if (!current) return;
        const std::string uri = current;
        if (uri.rfind("http", 0) != 0) return;
        webkit_cookie_manager_get_cookies(
            WebEngine::shared().beginCookieOperation(), uri.c_str(), nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                WebEngine::shared().endCookieOperation();
                std::unique_ptr<std::pair<std::shared_ptr<Engine>, std::string>> holder(
                    static_cast<std::pair<std::shared_ptr<Engine>, std::string>*>(data));
                GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                std::vector<std::string> lines;
                for (GList* item = list; item; item = item->next) {
                    auto* cookie = static_cast<SoupCookie*>(item->data);
                    char* line = soup_cookie_to_set_cookie_header(cookie);
                    if (line) lines.emplace_back(line);
                    g_free(line);
                    soup_cookie_free(cookie);
                }
                g_list_free(list);
                if (lines.empty()) return;
                const std::string uri = holder->second;
                holder->first->toMain([lines, uri](WebView&) {
                    auto url = foundation::URL::URLWithString(uri);
                    if (!url) return;
                    auto& storage = net::HTTPCookieStorage::sharedHTTPCookieStorage();
                    for (const auto& cookie : net::HTTPCookie::cookiesWithSetCookieLines(lines, *url)) storage.setCookie(cookie);
                });
            },
            new std::pair<std::shared_ptr<Engine>, std::string>(shared_from_this(), uri));
    }

    // ---- Input ----

    // Touch events go to the engine at most one a frame, as a finger's do, and the next only once
    // the page has answered after the last: the engine turns a dragging finger's moves into
    // scroll steps and, of the steps that wait while the page is busy with one, keeps only the
    // last, so on a busy machine the page would scroll by a fraction of the drag. The moves that
    // come meanwhile go as one, from the last point sent to the newest.
    void touch(int id, wpe_input_touch_event_type type, int x, int y, uint32_t time) {
        touchQueue.push_back(wpe_input_touch_event_raw{type, time, id, x, y});
        if (touchTimer) return;
        sendNextTouch();
        touchTimer = addTimeout(kTouchIntervalMs, &Engine::onTouchTimer, this);
    }

    static gboolean onTouchTimer(gpointer data) {
        auto* engine = static_cast<Engine*>(data);
        if (!engine->touchQueue.empty()) {
            engine->sendNextTouch();
            return G_SOURCE_CONTINUE;
        }
        g_source_unref(engine->touchTimer);
        engine->touchTimer = nullptr;
        return G_SOURCE_REMOVE;
    }

    void sendNextTouch() {
        if (!view) touchQueue.clear();
        if (touchQueue.empty()) return;
        if (touchAnswerAsked != 0 && g_get_monotonic_time() - touchAnswerAsked < kTouchAnswerLimitUs) return;
        wpe_input_touch_event_raw next = touchQueue.front();
        touchQueue.pop_front();
        while (next.type == wpe_input_touch_event_type_motion && !touchQueue.empty() &&
               touchQueue.front().type == wpe_input_touch_event_type_motion && touchQueue.front().id == next.id) {
            next = touchQueue.front();
            touchQueue.pop_front();
        }
        dispatchTouch(next.id, next.type, next.x, next.y, next.time);
        if (!view) return;
        // A script's answer comes after the page has taken in what was sent before it.
        touchAnswerAsked = g_get_monotonic_time();
        webkit_web_view_run_javascript_in_world(view, "0", kScriptWorld, nullptr, &Engine::onTouchAnswered,
                                                new std::shared_ptr<Engine>(shared_from_this()));
    }

    static void onTouchAnswered(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Engine>> holder(static_cast<std::shared_ptr<Engine>*>(data));
        GError* error = nullptr;
        if (auto* js = webkit_web_view_run_javascript_in_world_finish(WEBKIT_WEB_VIEW(source), result, &error))
            webkit_javascript_result_unref(js);
        if (error) g_error_free(error);
        Engine& engine = **holder;
        engine.touchAnswerAsked = 0;
        if (engine.view && !engine.touchTimer && !engine.touchQueue.empty()) {
            engine.sendNextTouch();
            engine.touchTimer = addTimeout(kTouchIntervalMs, &Engine::onTouchTimer, &engine);
        }
    }

    void dispatchTouch(int id, wpe_input_touch_event_type type, int x, int y, uint32_t time) {
        if (!view) return;
        touchPoints[id] = wpe_input_touch_event_raw{type, time, id, x, y};
        std::vector<wpe_input_touch_event_raw> points;
        for (const auto& [key, point] : touchPoints) points.push_back(point);
        wpe_input_touch_event event{points.data(), points.size(), type, id, time, 0};
        wpe_view_backend_dispatch_touch_event(backend(), &event);
        if (type == wpe_input_touch_event_type_up) {
            touchPoints.erase(id);
            if (touchPoints.empty()) {
                // Asked a few times: on a busy machine the click may reach the page late.
                for (guint delay : {kFocusCheckDelayMs, 3 * kFocusCheckDelayMs, 8 * kFocusCheckDelayMs}) {
                    g_source_unref(addTimeout(
                        delay,
                        [](gpointer data) -> gboolean {
                            std::unique_ptr<std::shared_ptr<Engine>> holder(static_cast<std::shared_ptr<Engine>*>(data));
                            (*holder)->checkFocus();
                            return G_SOURCE_REMOVE;
                        },
                        new std::shared_ptr<Engine>(shared_from_this())));
                }
            }
        } else {
            // Touches stay in the table with their last position, as moved points.
            touchPoints[id].type = wpe_input_touch_event_type_motion;
        }
    }

    void checkFocus() {
        if (!view) return;
        const char* script =
            "(function(){var e=document.activeElement;if(!e)return false;if(e.isContentEditable)return true;"
            "var t=e.tagName;if(t==='TEXTAREA')return true;if(t!=='INPUT')return false;"
            "var y=(e.type||'text').toLowerCase();return ['button','checkbox','radio','submit','reset','image','file',"
            "'hidden','range','color'].indexOf(y)<0;})()";
        webkit_web_view_run_javascript_in_world(
            view, script, kScriptWorld, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<Engine>> holder(static_cast<std::shared_ptr<Engine>*>(data));
                WebKitJavascriptResult* js =
                    webkit_web_view_run_javascript_in_world_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                if (!js) return;
                const bool editable = jsc_value_to_boolean(webkit_javascript_result_get_js_value(js));
                webkit_javascript_result_unref(js);
                (*holder)->toMain([editable](WebView& v) { v.focusChanged(editable); });
            },
            new std::shared_ptr<Engine>(shared_from_this()));
    }

    void key(uint32_t keysym) {
        if (!view) return;
        const auto time = static_cast<uint32_t>(g_get_monotonic_time() / 1000);
        wpe_input_keyboard_event press{time, keysym, 0, true, 0};
        wpe_view_backend_dispatch_keyboard_event(backend(), &press);
        wpe_input_keyboard_event release{time, keysym, 0, false, 0};
        wpe_view_backend_dispatch_keyboard_event(backend(), &release);
    }
};

// ---- The view ----

void WebView::setScriptDialogHandler(ScriptDialogHandler handler) { dialogHandler() = std::move(handler); }

WebView::WebView() : WebView(Rect()) {}

WebView::WebView(const Rect& frame) : View(frame), scrollView_(std::make_shared<PageScrollView>(Rect(Point{}, frame.size))) {
    setBackgroundColor(Color::whiteColor());
    scrollView_->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
    // Touches land on the web view itself and go to the page, which scrolls itself; the scroll
    // view follows it.
    scrollView_->setUserInteractionEnabled(false);
    static_cast<PageScrollView&>(*scrollView_).scrollPage = [this](Point offset) {
        if (!engine_) return;
        const std::string script = "window.scrollTo(" + std::to_string(offset.x) + "," + std::to_string(offset.y) + ")";
        WebEngine::shared().invoke([engine = engine_, script] {
            if (engine->view)
                webkit_web_view_run_javascript_in_world(engine->view, script.c_str(), kScriptWorld, nullptr, nullptr, nullptr);
        });
    };
}

WebView::~WebView() {
    // A caller may keep the scroll view longer than the web view.
    static_cast<PageScrollView&>(*scrollView_).scrollPage = nullptr;
    if (hasKeyboard_) Keyboard::shared().inputDidResignFirstResponder(this);
    if (engine_) {
        auto engine = engine_;
        WebEngine::shared().invoke([engine] { engine->close(); });
    }
}

WebView::Engine& WebView::engine() {
    if (!engine_) {
        engine_ = std::make_shared<Engine>();
        engine_->owner = std::static_pointer_cast<WebView>(shared_from_this());
        const Size size = bounds().size;
        const int width = static_cast<int>(std::lround(size.width));
        const int height = static_cast<int>(std::lround(size.height));
        engine_->sentWidth = width;
        engine_->sentHeight = height;
        const double scale = Screen::mainScreen()->scale();
        engine_->scale = scale;
        auto bundle = foundation::Bundle::mainBundle();
        std::string name = "Snapora", version;
        if (bundle) {
            const auto bundleName = bundle->objectForInfoDictionaryKey("CFBundleName");
            if (bundleName.isString() && !bundleName.stringValue().empty()) name = bundleName.stringValue();
            const auto bundleVersion = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString");
            if (bundleVersion.isString()) version = bundleVersion.stringValue();
        }
        std::string caBundle = net::ServerConfiguration::current().caBundle.value_or("");
        WebEngine::shared().prepareEnvironment();
        WebEngine::shared().invoke([engine = engine_, width, height, scale, name, version, caBundle] {
            engine->open(width, height, scale, name, version, caBundle);
        });
    }
    return *engine_;
}

const std::shared_ptr<ScrollView>& WebView::scrollView() {
    if (scrollView_->superview().get() != this) insertSubview_atIndex(scrollView_, 0);
    return scrollView_;
}

void WebView::layoutSubviews() {
    const auto& scroll = scrollView();
    scroll->setFrame(bounds());
    if (scroll->contentSize().width <= 0 && scroll->contentSize().height <= 0) scroll->setContentSize(bounds().size);
    updateEngineSize();
}

void WebView::setFrame(const Rect& frame) {
    View::setFrame(frame);
    updateEngineSize();
}

void WebView::setBounds(const Rect& bounds) {
    View::setBounds(bounds);
    updateEngineSize();
}

void WebView::updateEngineSize() {
    if (!engine_) return;
    const int width = static_cast<int>(std::lround(bounds().size.width));
    const int height = static_cast<int>(std::lround(bounds().size.height));
    if (width == engine_->sentWidth && height == engine_->sentHeight) return;
    engine_->sentWidth = width;
    engine_->sentHeight = height;
    WebEngine::shared().invoke([engine = engine_, width, height] { engine->resize(width, height); });
}

// ---- Loading ----

void WebView::loadRequest(const net::URLRequest& request) {
    Engine& e = engine();
    const std::string uri = request.URL().absoluteString();
    if (request.HTTPMethod() != "GET")
        foundation::log("WebView: " + request.HTTPMethod() + " " + uri + " loads as GET (the engine takes no method)");
    pendingRequest_ = request;
    const net::HTTPHeaderFields headers = request.allHTTPHeaderFields();
    WebEngine::shared().invoke([engine = e.shared_from_this(), cookies = platformCookies(), uri, headers,
                                caBundle = net::ServerConfiguration::current().caBundle.value_or("")] {
        engine->caBundle = caBundle;
        engine->dropRetry();
        engine->recoverIfHung();
        engine->giveCookies(cookies, [engine, uri, headers] {
            if (!engine->view) return;
            WebKitURIRequest* webRequest = webkit_uri_request_new(uri.c_str());
            if (SoupMessageHeaders* fields = webkit_uri_request_get_http_headers(webRequest)) {
                for (const auto& [name, value] : headers) soup_message_headers_replace(fields, name.c_str(), value.c_str());
            }
            webkit_web_view_load_request(engine->view, webRequest);
            g_object_unref(webRequest);
        });
    });
}

void WebView::loadHTMLString_baseURL(const std::string& html, const std::optional<foundation::URL>& baseURL) {
    Engine& e = engine();
    const std::string base = baseURL ? baseURL->absoluteString() : std::string();
    pendingRequest_ = net::URLRequest(*foundation::URL::URLWithString(base.empty() ? "about:blank" : base));
    WebEngine::shared().invoke([engine = e.shared_from_this(), cookies = platformCookies(), html, base] {
        engine->dropRetry();
        engine->recoverIfHung();
        engine->giveCookies(cookies, [engine, html, base] {
            if (engine->view) webkit_web_view_load_html(engine->view, html.c_str(), base.empty() ? nullptr : base.c_str());
        });
    });
}

void WebView::stopLoading() {
    if (!engine_) return;
    WebEngine::shared().invoke([engine = engine_] {
        engine->stopRequested = true;
        if (engine->retryTimer) {
            // Between a failed attempt and the next: the delegate heard of the start.
            engine->dropRetry();
            engine->fail(net::kURLErrorCancelled, engine->view && webkit_web_view_get_uri(engine->view)
                                                      ? webkit_web_view_get_uri(engine->view) : "");
        }
        if (engine->view) webkit_web_view_stop_loading(engine->view);
    });
}

void WebView::reload() {
    if (!engine_) return;
    WebEngine::shared().invoke([engine = engine_, cookies = platformCookies()] {
        engine->dropRetry();
        engine->recoverIfHung();
        engine->giveCookies(cookies, [engine] {
            if (engine->view) webkit_web_view_reload(engine->view);
        });
    });
}

void WebView::goBack() {
    if (!engine_) return;
    WebEngine::shared().invoke([engine = engine_] {
        if (!engine->view || !webkit_web_view_can_go_back(engine->view)) return;
        engine->dropRetry();
        webkit_web_view_go_back(engine->view);
    });
}

void WebView::goForward() {
    if (!engine_) return;
    WebEngine::shared().invoke([engine = engine_] {
        if (!engine->view || !webkit_web_view_can_go_forward(engine->view)) return;
        engine->dropRetry();
        webkit_web_view_go_forward(engine->view);
    });
}

bool WebView::decideNavigation(const std::string& uri, const std::string& method, const net::HTTPHeaderFields& headers,
                               WebViewNavigationType type, bool newWindow) {
    auto self = shared_from_this();
    auto url = foundation::URL::URLWithString(uri);
    if (!url) {
        foundation::log("WebView: a navigation to an unreadable URL was refused: " + uri);
        return false;
    }
    net::URLRequest request(*url);
    request.setHTTPMethod(method);
    for (const auto& [name, value] : headers) request.setValue_forHTTPHeaderField(value, name);
    if (auto delegate = delegate_.lock(); delegate && !delegate->webView_shouldStartLoadWithRequest_navigationType(*this, request, type))
        return false;
    if (!isLoadableScheme(uri)) {
        foundation::log("WebView: " + uri + " has a scheme no page loads from");
        loadFailed(net::URLError(net::kURLErrorUnsupportedURL, uri));
        return false;
    }
    if (!newWindow) pendingRequest_ = request;
    return true;
}

void WebView::loadStarted() {
    auto self = shared_from_this();
    loading_ = true;
    if (auto delegate = delegate_.lock()) delegate->webViewDidStartLoad(*this);
}

void WebView::loadFinished() {
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->webViewDidFinishLoad(*this);
}

void WebView::loadFailed(const foundation::Error& error) {
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->webView_didFailLoadWithError(*this, error);
}

ScriptDialogAnswer WebView::answerDialog(const ScriptDialog& dialog) {
    auto self = shared_from_this();
    if (auto& handler = dialogHandler()) return handler(*this, dialog);
    if (dialog.type == ScriptDialogType::Alert) foundation::log("WebView: the page says: " + dialog.message);
    return {};
}

void WebView::showFrame(std::shared_ptr<const graphics::Bitmap> frame) {
    const CGFloat width = bounds().size.width;
    layer()->setContentsScale(width > 0 ? static_cast<CGFloat>(frame->width()) / width : 1);
    layer()->setContents(std::move(frame));
    ++frameCount_;
}

void WebView::pageMetrics(CGFloat offsetX, CGFloat offsetY, CGFloat width, CGFloat height) {
    const auto& scroll = scrollView();
    scroll->setContentSize({std::max(width, bounds().size.width), std::max(height, bounds().size.height)});
    static_cast<PageScrollView&>(*scroll).followPage({offsetX, offsetY});
}

void WebView::focusChanged(bool editable) {
    if (editable == hasKeyboard_) return;
    hasKeyboard_ = editable;
    if (editable) {
        Keyboard::shared().inputDidBecomeFirstResponder(std::static_pointer_cast<WebView>(shared_from_this()));
    } else {
        Keyboard::shared().inputDidResignFirstResponder(this);
    }
}

// ---- Scripts ----

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    Engine& e = engine();
    auto wait = std::make_shared<ScriptWait>();
    wait->script = script;
    // The script's time counts from the asking, as the caller's bound does: on a loaded machine
    // the engine's thread may start it late, and a script the caller gave up on must count as
    // hung before the next load, or that load waits behind it.
    const gint64 started = g_get_monotonic_time();
    WebEngine::shared().invoke([engine = e.shared_from_this(), wait, started] {
        if (!engine->view) {
            wait->finish("");
            return;
        }
        engine->runningScripts.insert(started);
        struct Call {
            std::shared_ptr<ScriptWait> wait;
            std::shared_ptr<Engine> engine;
            gint64 started;
            const std::string& script() const { return wait->script; }
            void finish(std::string text) {
                if (auto found = engine->runningScripts.find(started); found != engine->runningScripts.end())
                    engine->runningScripts.erase(found);
                wait->finish(std::move(text));
            }
        };
        webkit_web_view_run_javascript(
            engine->view, wait->script.c_str(), nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Call> holder(static_cast<Call*>(data));
                GError* error = nullptr;
                WebKitJavascriptResult* js = webkit_web_view_run_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
                std::string text;
                if (js) {
                    JSCValue* value = webkit_javascript_result_get_js_value(js);
                    if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
                        char* chars = jsc_value_to_string(value);
                        if (chars) text = chars;
                        g_free(chars);
                    }
                    webkit_javascript_result_unref(js);
                } else {
                    foundation::log("WebView: the script \"" + shortened(holder->script()) +
                                    "\" failed: " + (error ? error->message : "unknown error"));
                }
                if (error) g_error_free(error);
                holder->finish(std::move(text));
            },
            new Call{wait, engine, started});
    });
    const double bound = e.processReady ? kScriptTimeout : kScriptTimeoutWhileStarting;
    std::unique_lock lock(wait->mutex);
    if (!wait->done.wait_for(lock, std::chrono::duration<double>(bound), [&] { return wait->finished; })) {
        foundation::log("WebView: the script \"" + shortened(script) + "\" gave no answer within " +
                        std::to_string(static_cast<int>(bound)) + " s");
        return "";
    }
    return wait->result;
}

// ---- Input ----

void WebView::sendTouches(const TouchSet& touches, int phase) {
    if (!engine_) return;
    const auto type = static_cast<wpe_input_touch_event_type>(phase);
    // Touch points go in device pixels; the page sees them in points.
    const double scale = engine_->scale;
    for (const auto& touch : touches) {
        const Point point = touch->locationInView(this);
        const int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(touch.get()) & 0x7fffffff);
        const int x = static_cast<int>(std::lround(point.x * scale));
        const int y = static_cast<int>(std::lround(point.y * scale));
        // The touch's own time (milliseconds), so the page sees the gesture's real speed.
        const auto time = static_cast<uint32_t>(std::llround(touch->timestamp() * 1000.0));
        WebEngine::shared().invoke([engine = engine_, id, type, x, y, time] { engine->touch(id, type, x, y, time); });
    }
}

void WebView::touchesBegan_withEvent(const TouchSet& touches, Event*) {
    sendTouches(touches, wpe_input_touch_event_type_down);
}

void WebView::touchesMoved_withEvent(const TouchSet& touches, Event*) {
    sendTouches(touches, wpe_input_touch_event_type_motion);
}

void WebView::touchesEnded_withEvent(const TouchSet& touches, Event*) {
    sendTouches(touches, wpe_input_touch_event_type_up);
}

void WebView::touchesCancelled_withEvent(const TouchSet& touches, Event*) {
    sendTouches(touches, wpe_input_touch_event_type_up);
}

void WebView::insertText(const std::string& text) {
    if (!engine_) return;
    std::vector<uint32_t> keys;
    const char* cursor = text.c_str();
    while (*cursor) {
        const gunichar character = g_utf8_get_char_validated(cursor, -1);
        if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) break;
        keys.push_back(character == '\n' ? 0xff0d /* Return */ : wpe_unicode_to_key_code(character));
        cursor = g_utf8_next_char(cursor);
    }
    WebEngine::shared().invoke([engine = engine_, keys] {
        for (uint32_t key : keys) engine->key(key);
    });
}

void WebView::deleteBackward() {
    if (!engine_) return;
    WebEngine::shared().invoke([engine = engine_] { engine->key(0xff08 /* BackSpace */); });
}


}  // namespace platform::ui
