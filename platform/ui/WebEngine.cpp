#include "platform/ui/WebEngine.h"

#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
// Last: WebKit's calls go through the table of the libraries opened on the first page.
#include "platform/ui/WebKitCalls.h"

namespace platform::ui {

struct WebEngine::Impl {
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    std::thread::id threadId;
    WebKitWebContext* webContext = nullptr;
};

namespace {

gboolean runTask(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data) { delete static_cast<std::function<void()>*>(data); }

WebEngine* sharedEngine = nullptr;

}  // namespace

WebEngine::WebEngine() : impl_(std::make_unique<Impl>()) {
    // WebKit's libraries are opened here, by the first web page, not at the process's start.
    if (!WebKitLibraries::load()) {
        foundation::log("WebEngine: WebKit cannot be opened, so no web page can show");
        std::abort();
    }
    prepareEnvironment();
    impl_->context = g_main_context_new();
    impl_->loop = g_main_loop_new(impl_->context, FALSE);
    std::promise<void> started;
    auto ready = started.get_future();
    impl_->thread = std::thread([this, &started] {
        g_main_context_push_thread_default(impl_->context);
        impl_->threadId = std::this_thread::get_id();
        // The shared-memory export of wpebackend-fdo: frames come as pixel buffers, no display.
        wpe_loader_init("libWPEBackend-fdo-1.0.so.1");
        if (!wpe_fdo_initialize_shm()) foundation::log("WebEngine: the shared-memory renderer did not start");
        started.set_value();
        g_main_loop_run(impl_->loop);
        g_main_context_pop_thread_default(impl_->context);
    });
    ready.wait();
}

WebEngine& WebEngine::shared() {
    static WebEngine* engine = [] {
        auto* made = new WebEngine();
        sharedEngine = made;
        std::atexit([] {
            WebEngine& e = *sharedEngine;
            g_main_loop_quit(e.impl_->loop);
            if (e.impl_->thread.joinable()) e.impl_->thread.join();
        });
        return made;
    }();
    return *engine;
}

bool WebEngine::librariesLoaded() { return WebKitLibraries::loaded(); }

void WebEngine::invoke(std::function<void()> task) {
    g_main_context_invoke_full(impl_->context, G_PRIORITY_DEFAULT, runTask, new std::function<void()>(std::move(task)),
                               deleteTask);
}

bool WebEngine::isCurrent() const { return std::this_thread::get_id() == impl_->threadId; }

const std::vector<std::string>& WebEngine::environmentVariables() {
    static const std::vector<std::string> names = {"NO_AT_BRIDGE", "XDG_CACHE_HOME", "MESA_SHADER_CACHE_DIR"};
    return names;
}

namespace {

// Writes the variable only when its value differs: another thread may be reading the environment.
void setIfDifferent(const char* name, const std::string& value) {
    const char* now = std::getenv(name);
    if (now && value == now) return;
    setenv(name, value.c_str(), 1);
}

}  // namespace

void WebEngine::prepareEnvironment() {
    // No accessibility bus is wanted in a headless process; a value given to the process stays.
    if (!std::getenv("NO_AT_BRIDGE")) setenv("NO_AT_BRIDGE", "1", 0);
    const std::string caches = foundation::Sandbox::current().caches();
    if (caches.empty()) return;
    // Made again each time: the sandbox's caches may be emptied while the app runs.
    const auto folder = std::filesystem::path(caches) / "WebKit";
    (void)foundation::FileManager::defaultManager().createDirectoryAtPath(folder.string(), true);
    setIfDifferent("XDG_CACHE_HOME", folder.string());
    // Mesa keeps its shader cache in a "mesa_shader_cache" folder of its own inside.
    setIfDifferent("MESA_SHADER_CACHE_DIR", folder.string());
}

WebKitWebContext* WebEngine::acquireWebContext() {
    if (!impl_->webContext) {
        impl_->webContext = webkit_web_context_new_ephemeral();
        webkit_web_context_set_cache_model(impl_->webContext, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        webkit_website_data_manager_set_tls_errors_policy(webkit_web_context_get_website_data_manager(impl_->webContext),
                                                          WEBKIT_TLS_ERRORS_POLICY_FAIL);
    }
    ++contextUsers_;
    return impl_->webContext;
}

WebKitCookieManager* WebEngine::beginCookieOperation() {
    return webkit_web_context_get_cookie_manager(acquireWebContext());
}

void WebEngine::releaseWebContextLater() {
    // An idle source of the thread's own context: it runs in a later dispatch, never at once
    // (g_main_context_invoke would call it here, from the owner thread).
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer) -> gboolean {
            WebEngine::shared().releaseWebContext();
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
    g_source_attach(source, impl_->context);
    g_source_unref(source);
}

void WebEngine::releaseWebContext() {
    if (contextUsers_ == 0) return;
    if (--contextUsers_ > 0) return;
    // The last view is gone: the context takes its web and network processes with it.
    g_object_unref(impl_->webContext);
    impl_->webContext = nullptr;
}

}  // namespace platform::ui
