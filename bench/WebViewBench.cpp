// The web view's costs: the time to the first painted frame of a new view with a small page, a
// second page load in the same view, and a script round trip. The reference is a bare WPE view
// driven straight through WebKit's API on the same WebKit thread (no delegate, no layer, no main
// run loop), timed the same way, so the ratio within one run shows what our wrapping costs.
// A first page comes within about a second on llvmpipe; later loads and scripts are the figures
// to keep low.
#include <benchmark/benchmark.h>
#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/RunLoop.h"
#include "platform/ui/WebEngine.h"
#include "platform/ui/WebView.h"
#include "platform/ui/WebViewDelegate.h"
#include "platform/ui/Window.h"

namespace {

using platform::graphics::Rect;
using platform::ui::WebEngine;
using platform::ui::WebView;

// Seconds a wait may last before the load or script is given up, so that a stuck web process can't
// hang the run.
constexpr double kWait = 60;

// The number goes into both the title and the heading, so consecutive loads differ on screen and a
// script can read it: pageNumbered(7) has the title "Page 7". The red heading on a white page also
// means a painted frame holds differing bytes, which the blank test in Bare::onBuffer relies on.
std::string pageNumbered(int n) {
    return "<!DOCTYPE html><title>Page " + std::to_string(n) +
           "</title><body style='margin:0;font:16px sans-serif'><h1 style='background:#e2574c;color:#fff'>Page " +
           std::to_string(n) + "</h1><p>A small page with some text.</p></body>";
}

// ---- Ours ----

struct Counter : platform::ui::WebViewDelegate {
    // Never set back to 0; load compares it with the count before its own call, so an earlier load
    // can't satisfy a later one.
    int finished = 0;
    void webViewDidFinishLoad(WebView&) override { ++finished; }
};

// A window with one 320 x 480 web view in it, driven through our own classes. The counter is kept
// here too, because load reads it directly.
struct Ours {
    std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>();
    std::shared_ptr<WebView> view = std::make_shared<WebView>(Rect(0, 0, 320, 480));
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
    Ours() {
        view->setDelegate(counter);
        window->addSubview(view);
    }
    // Loads the page and serves the main loop until the view says it is shown.
    bool load(const std::string& html) {
        // Taken before the load starts, so a finish reported at once is still counted as new.
        const int before = counter->finished;
        view->loadHTMLString_baseURL(html, std::nullopt);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
        // The main loop is served in slices of at most 0.05 s, and the deadline is looked at
        // between slices. The inner condition ends a slice as soon as the finish arrives, so the
        // slice length doesn't round the measured time up.
        while (counter->finished == before && std::chrono::steady_clock::now() < limit)
            platform::dispatch::RunLoop::main().runUntil([&] { return counter->finished > before; }, 0.05);
        // False means the limit of kWait seconds passed without a finish.
        return counter->finished > before;
    }
};

// ---- The bare reference: WebKit's API on the WebKit thread, results waited for with a lock ----

struct Bare {
    // Shared by the benchmark's thread and the WebKit thread. The mutex guards the flags, the
    // frame count and the script's answer; the three pointers are filled in and used in code run
    // on the WebKit thread.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        wpe_view_backend_exportable_fdo* exportable = nullptr;
        WebKitWebView* view = nullptr;
        WebKitWebContext* context = nullptr;
        bool loadFinished = false;
        bool shown = false;
        int frames = 0;
        std::string scriptAnswer;
        bool answered = false;
    };
    // Shared ownership lets each closure handed to the WebKit thread hold the state by itself,
    // while the C callbacks get the raw pointer.
    std::shared_ptr<State> state = std::make_shared<State>();

    // Called by the WPE backend with a painted frame in shared memory. It copies the pixels, gives
    // the buffer back, and only then decides under the lock whether the page counts as shown.
    static void onBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer) {
        auto* s = static_cast<State*>(data);
        // The same work as a real consumer: copy the pixels out.
        bool blank = true;
        // Without a shared memory buffer there is nothing to copy and the frame stays classed as
        // blank.
        if (wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer)) {
            wl_shm_buffer_begin_access(shm);
            // The stride is the length of a row in bytes, padding included, so this is the size of
            // the whole buffer.
            const auto size = static_cast<std::size_t>(wl_shm_buffer_get_stride(shm)) *
                              static_cast<std::size_t>(wl_shm_buffer_get_height(shm));
            std::string copy(static_cast<const char*>(wl_shm_buffer_get_data(shm)), size);
            // Blank means that all bytes are equal, such as all zero or all 0xff; a single
            // differing byte makes it a painted frame.
            blank = copy.size() < 4 || copy.find_first_not_of(copy[0]) == std::string::npos ||
                    std::all_of(copy.begin(), copy.end(), [](char c) { return c == '\xff'; });
            wl_shm_buffer_end_access(shm);
        }
        // The pixels are copied by now, so the buffer can go back. Frame-complete then lets WebKit
        // paint the next frame; without it the view would stop after this one.
        wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(s->exportable, buffer);
        wpe_view_backend_exportable_fdo_dispatch_frame_complete(s->exportable);
        std::lock_guard lock(s->mutex);
        // Counts over the view's whole life and isn't reset by load. From the second frame on, the
        // blank test no longer matters and the first frame after load-finished is enough.
        ++s->frames;
        // The first frame of a new process is blank; the page is shown with a frame after load-finished.
        if (s->loadFinished && (s->frames > 1 || !blank)) s->shown = true;
        // Wakes load and script alike; each waits on its own flag and sleeps on if that isn't set.
        s->changed.notify_all();
    }

    Bare() {
        // The view is made on the WebKit thread, where its callbacks and all later calls run as
        // well.
        WebEngine::shared().invoke([s = state] {
            // Static because the exportable calls through this table long after the closure has
            // returned. Only the shared memory callback is filled in.
            static const wpe_view_backend_exportable_fdo_client client = {nullptr, nullptr, &Bare::onBuffer, nullptr,
                                                                          nullptr};
            s->exportable = wpe_view_backend_exportable_fdo_create(&client, s.get(), 320, 480);
            auto* backend = wpe_view_backend_exportable_fdo_get_view_backend(s->exportable);
            // An ephemeral context keeps no website data on disk, so one run leaves nothing behind
            // that could speed up the next.
            s->context = webkit_web_context_new_ephemeral();
            s->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "backend",
                                                   webkit_web_view_backend_new(backend, nullptr, nullptr),
                                                   "web-context", s->context, nullptr));
            // Sent after the view exists, since libwpe passes it on to the client that WebKit's
            // view installs on the backend.
            wpe_view_backend_dispatch_set_device_scale_factor(backend, 2);
            // WebKit holds back painting for a view that isn't visible in a window, and load would
            // then wait for a frame in vain.
            wpe_view_backend_add_activity_state(backend, wpe_view_activity_state_visible |
                                                             wpe_view_activity_state_focused |
                                                             wpe_view_activity_state_in_window);
            // Sets the flag without waking anyone: load waits for shown, which onBuffer sets with
            // the next frame, and onBuffer does the notifying.
            g_signal_connect(s->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                                 if (event != WEBKIT_LOAD_FINISHED) return;
                                 auto* state = static_cast<State*>(data);
                                 std::lock_guard lock(state->mutex);
                                 state->loadFinished = true;
                             }),
                             s.get());
        });
    }

    ~Bare() {
        // The references are dropped on the thread that uses the objects.
        WebEngine::shared().invoke([s = state] {
            g_object_unref(s->view);
            g_object_unref(s->context);
        });
    }

    bool load(const std::string& html) {
        {
            // Cleared before the load is handed over; a flag left from the previous page would end
            // the wait at once.
            std::lock_guard lock(state->mutex);
            state->loadFinished = state->shown = false;
        }
        // The text is captured by value, so c_str() stays valid for the call whatever the caller
        // does with its string.
        WebEngine::shared().invoke([s = state, html] { webkit_web_view_load_html(s->view, html.c_str(), nullptr); });
        // The lock is taken after invoke, so callbacks on the WebKit thread can have it meanwhile.
        // A frame that arrives before the wait isn't missed, because wait_for tests the condition
        // first.
        std::unique_lock lock(state->mutex);
        return state->changed.wait_for(lock, std::chrono::duration<double>(kWait), [&] { return state->shown; });
    }

    // A round trip: the script is started on the WebKit thread, its callback stores the answer as
    // text, and the caller sleeps until answered is set.
    std::string script(const std::string& text) {
        {
            std::lock_guard lock(state->mutex);
            state->answered = false;
        }
        WebEngine::shared().invoke([s = state, text] {
            webkit_web_view_run_javascript(
                s->view, text.c_str(), nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    auto* state = static_cast<State*>(data);
                    // Null when the script failed; the answer is then the empty string.
                    WebKitJavascriptResult* js = webkit_web_view_run_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                    std::string answer;
                    if (js) {
                        char* chars = jsc_value_to_string(webkit_javascript_result_get_js_value(js));
                        // A std::string can't be made from a null pointer, hence the check.
                        answer = chars ? chars : "";
                        g_free(chars);
                        webkit_javascript_result_unref(js);
                    }
                    std::lock_guard lock(state->mutex);
                    state->scriptAnswer = answer;
                    state->answered = true;
                    state->changed.notify_all();
                },
                s.get());
        });
        std::unique_lock lock(state->mutex);
        state->changed.wait_for(lock, std::chrono::duration<double>(kWait), [&] { return state->answered; });
        return state->scriptAnswer;
    }
};

// Keeps the frames of the loop's earlier views from overlapping the next measurement.
void settle() { platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.2); }

// Each iteration builds a new window and view, so their creation is part of the figure along with
// the first load.
void BM_FirstPage_WebView(benchmark::State& state) {
    for (auto _ : state) {
        Ours ours;
        if (!ours.load(pageNumbered(1))) state.SkipWithError("the page did not load");
        // Closing the window and the 0.2 s of settle stay out of the figure.
        state.PauseTiming();
        ours.window.reset();
        settle();
        state.ResumeTiming();
    }
}

// Builds a new view per iteration like BM_FirstPage_WebView, with the same page and the same
// pause, so the two can be compared.
void BM_FirstPage_BareWPE(benchmark::State& state) {
    for (auto _ : state) {
        Bare bare;
        if (!bare.load(pageNumbered(1))) state.SkipWithError("the page did not load");
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
}

void BM_SecondPage_WebView(benchmark::State& state) {
    Ours ours;
    // Loaded before the timed loop, which keeps the cost of creating the view and of its first
    // page out of the figure.
    ours.load(pageNumbered(0));
    // Counts up so that each iteration loads a different page, 1 to 10 with the iterations set
    // below.
    int n = 1;
    for (auto _ : state)
        if (!ours.load(pageNumbered(n++))) state.SkipWithError("the page did not load");
}

void BM_SecondPage_BareWPE(benchmark::State& state) {
    Bare bare;
    bare.load(pageNumbered(0));
    int n = 1;
    for (auto _ : state)
        if (!bare.load(pageNumbered(n++))) state.SkipWithError("the page did not load");
}

void BM_Script_WebView(benchmark::State& state) {
    Ours ours;
    ours.load(pageNumbered(7));
    // The script only reads the title, "Page 7", so the time is nearly all round trip.
    // DoNotOptimize keeps the unused result from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(ours.view->stringByEvaluatingJavaScriptFromString("document.title"));
}

void BM_Script_BareWPE(benchmark::State& state) {
    Bare bare;
    bare.load(pageNumbered(7));
    for (auto _ : state) benchmark::DoNotOptimize(bare.script("document.title"));
}

}  // namespace

// Real time is used because the work is done on other threads and in WebKit's processes, which the
// CPU time of this thread would leave out. The iteration counts are fixed: few for slow page
// loads, 200 for the short scripts.
BENCHMARK(BM_FirstPage_WebView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FirstPage_BareWPE)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SecondPage_WebView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SecondPage_BareWPE)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Script_WebView)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_Script_BareWPE)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

BENCHMARK_MAIN();
