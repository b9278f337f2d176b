// Tour stage "web": a page of the project (resources/tour/web/index.html: a title, styled text,
// the coffee photo, a link and a script function) drawn by the web engine in a web view filling
// the 320 x 568-point screen, and its screenshot; then a page from the project's content server
// on 127.0.0.1 in the same view. Figures: the page's title, the script function's answer, the
// time to the first page shown, the second page's title and load time.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Tour.h"
#include "TourSupport.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/WebView.h"
#include "platform/ui/WebViewDelegate.h"
#include "platform/ui/Window.h"
#include "tools/content-server/ContentServer.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::foundation::URL;
using platform::graphics::Rect;
using platform::net::URLRequest;
using platform::ui::WebView;

namespace {

constexpr double kPageWait = 60;  // a first page starts a web process and paints in software

struct LoadCounter : platform::ui::WebViewDelegate {
    int finished = 0;
    int failed = 0;
    std::string error;
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    void webView_didFailLoadWithError(WebView&, const platform::foundation::Error& e) override {
        ++failed;
        error = e.localizedDescription();
    }
};

// Serves the main loop until the next load of the view ends; answers whether it finished, and
// how long it took in real seconds.
bool waitForLoad(LoadCounter& counter, double& seconds) {
    const int finished = counter.finished, failed = counter.failed;
    const auto started = std::chrono::steady_clock::now();
    const auto done = [&] { return counter.finished > finished || counter.failed > failed; };
    while (!done() && std::chrono::steady_clock::now() - started < std::chrono::duration<double>(kPageWait))
        RunLoop::main().runUntil(done, 0.05);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return counter.finished > finished;
}

// Serves the main loop until the view's frames settle (no new frame for 0.3 s, at most 5 s):
// images are decoded after the load and painted a frame or two later.
void waitForFramesToSettle(const WebView& webView) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto quietSince = std::chrono::steady_clock::now();
    std::uint64_t frames = webView.frameCount();
    while (std::chrono::steady_clock::now() < limit) {
        RunLoop::main().runUntil([] { return false; }, 0.05);
        if (webView.frameCount() != frames) {
            frames = webView.frameCount();
            quietSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(300)) {
            return;
        }
    }
}

}  // namespace

bool stageWeb(const fs::path& outDir, StageReport& report) {
    ClockScope clockScope(std::make_shared<ManualClock>(3000.0));
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    auto webView = std::make_shared<WebView>(Rect(0, 0, 320, 568));
    auto counter = std::make_shared<LoadCounter>();
    webView->setDelegate(counter);
    window->addSubview(webView);
    window->layoutIfNeeded();

    // ---- The project's page ----
    const std::string page = tourResourcePath("web/index.html");
    const auto started = std::chrono::steady_clock::now();
    webView->loadRequest(URLRequest(URL::fileURLWithPath(page)));
    double firstSeconds = 0;
    if (!waitForLoad(*counter, firstSeconds)) {
        report.message = "the tour page did not load" + (counter->error.empty() ? "" : ": " + counter->error);
        return false;
    }
    firstSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string title = webView->stringByEvaluatingJavaScriptFromString("document.title");
    const std::string answer = webView->stringByEvaluatingJavaScriptFromString("cupsOfCoffee(4)");
    const std::string imageLoaded = webView->stringByEvaluatingJavaScriptFromString(
        "String(document.images[0].complete && document.images[0].naturalWidth > 0)");
    waitForFramesToSettle(*webView);
    if (!writeScreenshot(screenImage(), outDir, "web-page.png", report)) return false;

    // ---- A page from the content server ----
    snapora::tools::ContentServer server;
    if (!server.start("127.0.0.1", 0)) {
        report.message = "the content server could not listen on 127.0.0.1";
        return false;
    }
    server.setContent("/web/news.html",
                      "<!DOCTYPE html><title>Served News</title><body style='font:18px sans-serif;margin:20px'>"
                      "<h2>News from the content server</h2><p>New stamps every week.</p></body>",
                      "text/html");
    webView->loadRequest(URLRequest(*URL::URLWithString(server.URLForPath("/web/news.html"))));
    double secondSeconds = 0;
    const bool served = waitForLoad(*counter, secondSeconds);
    const std::string servedTitle = webView->stringByEvaluatingJavaScriptFromString("document.title");
    waitForFramesToSettle(*webView);
    if (!writeScreenshot(screenImage(), outDir, "web-served.png", report)) return false;
    server.stop();

    report.figures = {{"documentTitle", title},
                      {"functionAnswer", answer},
                      {"imageShown", imageLoaded == "true"},
                      {"firstPageSeconds", firstSeconds},
                      {"servedTitle", servedTitle},
                      {"servedPageSeconds", secondSeconds},
                      {"frames", static_cast<double>(webView->frameCount())}};
    window->setHidden(true);
    webView->removeFromSuperview();
    const bool ok = title == "Snapora Web Tour" && answer == "9" && imageLoaded == "true" && served &&
                    servedTitle == "Served News";
    if (!ok) report.message = "the pages did not answer as written";
    return ok;
}

}  // namespace snapora::tour
