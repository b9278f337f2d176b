// The web view through the real engine, headless: pixels of a page in the layer, scripts, the
// delegate's calls for loads, links, history and failures, dialogs, scrolling, cookies, HTTPS,
// a crashed web process and the sandbox. Each test makes one view at most (a web process each).
#include <gtest/gtest.h>
#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Bitmap.h"
#include "platform/net/HTTPCookie.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/WebViewDelegate.h"
#include "platform/ui/WebEngine.h"
#include "platform/ui/Window.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "tools/log-collector/LogCollector.h"
#include "support/Waits.h"

using platform::foundation::URL;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::net::URLRequest;
using namespace platform::ui;

namespace web_view_test {

// Generous: a first page starts a web process and paints on the software renderer.
constexpr double kPageTimeout = 60;

URLRequest requestFor(const std::string& text) { return URLRequest(*URL::URLWithString(text)); }

// Refuses URLs that contain "blocked"; records every call.
class RecordingDelegate : public WebViewDelegate {
public:
    std::vector<std::string> calls;
    int finished = 0;
    int failed = 0;
    int lastError = 0;
    bool webView_shouldStartLoadWithRequest_navigationType(WebView&, const URLRequest& request,
                                                          WebViewNavigationType type) override {
        calls.push_back("should " + request.URL().lastPathComponent() + " " + std::to_string(static_cast<int>(type)));
        return request.URL().absoluteString().find("blocked") == std::string::npos;
    }
    void webViewDidStartLoad(WebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override {
        calls.push_back("finish");
        ++finished;
    }
    void webView_didFailLoadWithError(WebView&, const platform::foundation::Error& error) override {
        calls.push_back("fail " + std::to_string(error.code));
        ++failed;
        lastError = static_cast<int>(error.code);
    }
};

// The web processes this test process started (they are its children).
std::vector<pid_t> webProcesses() {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size()) continue;
        const std::string command = line.substr(open + 1, close - open - 1);
        char state = 0;
        int parent = 0;
        std::sscanf(line.c_str() + close + 2, "%c %d", &state, &parent);
        if (parent == getpid() && state != 'Z' && command.find("WebProcess") != std::string::npos)
            found.push_back(std::stoi(name));
    }
    return found;
}

// Serves the main run loop until condition holds, checking it at least every 50 ms of real time
// (what it waits for may happen where no main-loop work announces it), for at most seconds.
bool poll(const std::function<bool()>& condition, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (platform::dispatch::RunLoop::main().runUntil(condition, 0.05)) return true;
    }
    return condition();
}

class WebViewTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        webView = std::make_shared<WebView>(Rect(0, 20, 320, 480));
        webView->setDelegate(delegate);
        window->addSubview(webView);
        window->layoutIfNeeded();
    }
    void TearDown() override {
        WebView::setScriptDialogHandler(nullptr);
        webView.reset();
        UITest::TearDown();
    }

    bool waitFor(const std::function<bool()>& condition, double seconds = kPageTimeout) { return poll(condition, seconds); }
    // Waits for the next finish or failure of a load.
    bool waitForLoad() {
        const int finished = delegate->finished, failed = delegate->failed;
        return waitFor([&] { return delegate->finished > finished || delegate->failed > failed; });
    }
    std::string js(const std::string& script) { return webView->stringByEvaluatingJavaScriptFromString(script); }
    // Waits until the page has painted its content, as the page itself says. The engine drops the
    // scroll of a drag that comes before (the page never sees it, not even later), and on a busy
    // machine the load is reported finished before that: the view reports it without a frame
    // when none came within a few seconds.
    bool waitForFirstPaint() {
        return waitFor([&] { return js("performance.getEntriesByName('first-contentful-paint').length") == "1"; });
    }
    std::uint32_t pixelAt(int x, int y) {
        const auto& contents = webView->layer()->contents();
        return contents ? contents->pixelAt(x, y) : 0;
    }

    std::shared_ptr<WebView> webView;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

const char* kBlocksPage = R"(<!DOCTYPE html><html><head><title>Blocks</title>
<style>body{margin:0;background:#ffffff}div{position:absolute}</style>
<script>function answer(){return 6*7;}</script></head><body>
<div style="left:40px;top:60px;width:100px;height:50px;background:#ff0000"></div>
<div style="left:200px;top:300px;width:60px;height:80px;background:#0000ff"></div>
</body></html>)";

}  // namespace web_view_test
using namespace web_view_test;

// WebKit's libraries are not linked: a process maps them only once its first web page opens,
// so a window without web pages never waits for them. (First in this file: when the whole
// executable runs in one process, no view has opened before it.)
TEST(WebKitLibrariesTest, WebKitIsMappedOnlyOnceAWebPageOpens) {
    const auto mapsWebKit = [] {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find("libWPEWebKit-") != std::string::npos) return true;
        return false;
    };
    EXPECT_FALSE(mapsWebKit());
    EXPECT_FALSE(WebEngine::librariesLoaded());

    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto webView = std::make_shared<WebView>(Rect(0, 0, 320, 480));
    auto delegate = std::make_shared<RecordingDelegate>();
    webView->setDelegate(delegate);
    window->addSubview(webView);
    webView->loadHTMLString_baseURL(kBlocksPage, std::nullopt);
    ASSERT_TRUE(poll([&] { return delegate->finished + delegate->failed > 0; }, kPageTimeout));
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_TRUE(WebEngine::librariesLoaded());
    EXPECT_TRUE(mapsWebKit());
    webView.reset();
}

TEST_F(WebViewTest, PagePaintsIntoTheLayerAndAnswersScripts) {
    webView->loadHTMLString_baseURL(kBlocksPage, std::nullopt);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should blank 5", "start", "finish"}));
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(webView->request()->URL().absoluteString(), "about:blank");

    // The frame is at the view's size times the screen scale, the blocks where the page puts them.
    // The load may be reported finished before the page's first frame (the view's no-frame limit
    // on a busy machine): the red block showing in the layer is the page's frame.
    ASSERT_TRUE(waitFor([&] { return pixelAt(2 * 90, 2 * 85) == 0xffff0000u; }));
    const auto& contents = webView->layer()->contents();
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->width(), 640);
    EXPECT_EQ(contents->height(), 960);
    struct Sample {
        int x, y;
        std::uint32_t colour;
    };
    const Sample samples[] = {{2 * 90, 2 * 85, 0xffff0000}, {2 * 230, 2 * 340, 0xff0000ff}, {2 * 10, 2 * 10, 0xffffffff},
                              {2 * 150, 2 * 85, 0xffffffff}, {2 * 230, 2 * 390, 0xffffffff}};
    for (const Sample& sample : samples) {
        SCOPED_TRACE(std::to_string(sample.x) + "," + std::to_string(sample.y));
        EXPECT_EQ(pixelAt(sample.x, sample.y), sample.colour);
    }

    snapora::testing::LogCapture log;
    struct Row {
        const char* script;
        const char* answer;
    };
    const Row rows[] = {
        {"document.title", "Blocks"}, {"window.innerWidth", "320"}, {"window.innerHeight;", "480"},
        {"answer()", "42"},           {"window.pageYOffset", "0"},  {"undefined", ""},
        {"null", ""},                 {"throw new Error('broken on purpose')", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(js(row.script), row.answer);
    }
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("broken on purpose") != std::string::npos; }),
              1);

    // The engine's own user agent with the app's product token after it.
    const std::string agent = js("navigator.userAgent");
    EXPECT_NE(agent.find("AppleWebKit/"), std::string::npos) << agent;
    EXPECT_EQ(agent.substr(agent.rfind(' ') + 1), "Snapora/11.1.0") << agent;

    // A resized view resizes the page and its frames.
    webView->setFrame(Rect(0, 20, 200, 300));
    ASSERT_TRUE(waitFor([&] { return webView->layer()->contents()->width() == 400; }));
    EXPECT_EQ(webView->layer()->contents()->height(), 600);
    EXPECT_EQ(js("window.innerWidth + 'x' + window.innerHeight"), "200x300");
    EXPECT_EQ(pixelAt(2 * 90, 2 * 85), 0xffff0000u);
}

TEST_F(WebViewTest, FailedLoadsTellTheDelegateAndTheNextLoadWorks) {
    const auto folder = snapora::testing::makeTempDir("web");
    snapora::testing::writeFile(folder / "help.html", "<title>Help</title><p>help</p>");
    // A port nothing listens on: bound, then closed.
    int closedPort = 0;
    {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        closedPort = ntohs(address.sin_port);
        close(probe);
    }
    struct Case {
        std::string url;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {URL::fileURLWithPath((folder / "missing.html").string()).absoluteString(),
         {"should missing.html 5", "start", "fail -1100"}},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/page", {"should page 5", "start", "fail -1004"}},
        {"snapora-unknown://open/thing", {"should thing 5", "fail -1002"}},
        {"https://example.com/blocked", {"should blocked 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        delegate->calls.clear();
        webView->loadRequest(requestFor(c.url));
        if (c.calls.size() > 1) {
            EXPECT_TRUE(waitForLoad());
        } else {
            EXPECT_TRUE(waitFor([&] { return !delegate->calls.empty(); }));
            poll([] { return false; }, 0.5);
        }
        EXPECT_EQ(delegate->calls, c.calls);
    }

    // A load stopped half way fails as cancelled.
    {
        httplib::Server slow;
        slow.set_keep_alive_max_count(1);
        slow.Get("/slow", [](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            response.set_content("<title>Late</title>", "text/html");
        });
        const int port = slow.bind_to_any_port("127.0.0.1");
        std::thread thread([&] { slow.listen_after_bind(); });
        // stop() is lost on a server whose thread has not begun listening yet, and the join
        // below would wait for ever: the load may be stopped before it reaches the server.
        ASSERT_TRUE(waitFor([&] { return slow.is_running(); }, snapora::testing::kHangLimit));
        delegate->calls.clear();
        webView->loadRequest(requestFor("http://127.0.0.1:" + std::to_string(port) + "/slow"));
        EXPECT_TRUE(waitFor([&] { return delegate->calls.size() == 2; }));
        EXPECT_TRUE(webView->isLoading());
        webView->stopLoading();
        EXPECT_TRUE(waitForLoad());
        EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should slow 5", "start", "fail -999"}));
        EXPECT_TRUE(waitFor([&] { return !webView->isLoading(); }, snapora::testing::kHangLimit));
        slow.stop();
        thread.join();
    }

    // A script that never ends answers "" at its bound, and does not keep the next page out.
    {
        snapora::testing::LogCapture log;
        EXPECT_EQ(js("while (true) {}"), "");
        EXPECT_TRUE(log.contains("gave no answer"));
    }

    delegate->calls.clear();
    webView->loadRequest(URLRequest(URL::fileURLWithPath((folder / "help.html").string())));
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should help.html 5", "start", "finish"}));
    EXPECT_EQ(js("document.title"), "Help");
    EXPECT_EQ(webView->request()->URL().lastPathComponent(), "help.html");

    // A view without size paints nothing, and its load still ends.
    webView->setFrame(Rect(0, 20, 0, 0));
    delegate->calls.clear();
    webView->loadHTMLString_baseURL("<title>Zero</title>", std::nullopt);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should blank 5", "start", "finish"}));
    EXPECT_EQ(js("document.title"), "Zero");
}

// A server's error answer that is no page (a missing page answered with JSON) is not shown as
// raw text: a page of ours stands at its address, with the status as its title, and the
// delegate hears of one load that finished. An error answer that is a page is shown as it is.
TEST_F(WebViewTest, AnErrorAnswerThatIsNoPageShowsAPageOfOurs) {
    httplib::Server server;
    server.Get("/blog", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content(R"({"error":{"code":"NotFound"}})", "application/json");
    });
    server.Get("/down", [](const httplib::Request&, httplib::Response& response) {
        response.status = 503;
        response.set_content("maintenance", "text/plain");
    });
    server.Get("/gone", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<title>Their own 404</title><p>nothing here</p>", "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    ASSERT_TRUE(waitFor([&] { return server.is_running(); }, 10));
    struct Case {
        const char* path;
        const char* title;
        const char* notShown;  // the raw answer
    };
    const Case cases[] = {
        {"blog", "404 Not Found", "NotFound\"}"},
        {"down", "503 Service Unavailable", "maintenance"},
        {"gone", "Their own 404", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/" + c.path;
        delegate->calls.clear();
        webView->loadRequest(requestFor(url));
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should " + std::string(c.path) + " 5", "start", "finish"}));
        EXPECT_EQ(js("document.title"), c.title);
        if (c.notShown) {
            EXPECT_EQ(js("document.body.innerText").find(c.notShown), std::string::npos) << js("document.body.innerText");
            EXPECT_NE(js("document.body.innerText").find(url), std::string::npos) << "the address is told";
        }
        EXPECT_EQ(webView->request()->URL().absoluteString(), url);
    }
    server.stop();
    thread.join();
}

TEST_F(WebViewTest, TappedLinksAskTheDelegateAndHistoryGoesBackAndForward) {
    const auto folder = snapora::testing::makeTempDir("web");
    const std::string links =
        "<title>Start</title><style>body{margin:0}a{position:absolute;left:0;width:320px;height:60px;display:block}</style>"
        "<a href='blocked.html' style='top:0'>blocked</a><a href='next.html' style='top:100px'>next</a>"
        "<a href='other.html' target='_blank' style='top:200px'>other</a>";
    snapora::testing::writeFile(folder / "start.html", links);
    snapora::testing::writeFile(folder / "next.html", "<title>Next</title><p>next</p>");
    snapora::testing::writeFile(folder / "other.html", "<title>Other</title><p>other</p>");
    webView->loadRequest(URLRequest(URL::fileURLWithPath((folder / "start.html").string())));
    ASSERT_TRUE(waitForLoad());

    // The view is at y = 20 in the window: the refused link is at 20..80, the other at 120..180.
    delegate->calls.clear();
    EventInjector::tap(Point{160, 50}, window);
    ASSERT_TRUE(waitFor([&] { return !delegate->calls.empty(); }));
    poll([] { return false; }, 0.5);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"should blocked.html 0"});
    EXPECT_EQ(js("document.title"), "Start");

    delegate->calls.clear();
    EventInjector::tap(Point{160, 150}, window);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should next.html 0", "start", "finish"}));
    EXPECT_EQ(js("document.title"), "Next");
    EXPECT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());

    delegate->calls.clear();
    webView->goBack();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should start.html 2", "start", "finish"}));
    EXPECT_EQ(js("document.title"), "Start");
    EXPECT_TRUE(waitFor([&] { return webView->canGoForward(); }, snapora::testing::kHangLimit));

    delegate->calls.clear();
    webView->goForward();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(delegate->calls.front(), "should next.html 2");
    EXPECT_EQ(js("document.title"), "Next");

    delegate->calls.clear();
    webView->reload();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should next.html 3", "start", "finish"}));

    // A link for a new window opens in this view, asked once.
    webView->goBack();
    ASSERT_TRUE(waitForLoad());
    delegate->calls.clear();
    EventInjector::tap(Point{160, 250}, window);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should other.html 0", "start", "finish"}));
    EXPECT_EQ(js("document.title"), "Other");
}

TEST_F(WebViewTest, ScriptDialogsReachTheHandlerAndThePageGoesOn) {
    std::vector<std::string> dialogs;
    WebView::setScriptDialogHandler([&](WebView& view, const ScriptDialog& dialog) {
        EXPECT_EQ(&view, webView.get());
        dialogs.push_back(std::to_string(static_cast<int>(dialog.type)) + " " + dialog.message + " " + dialog.defaultText);
        return ScriptDialogAnswer{true, "typed"};
    });
    webView->loadHTMLString_baseURL("<title>Dialogs</title>", std::nullopt);
    ASSERT_TRUE(waitForLoad());
    js("setTimeout(function(){alert('hello');window.c=confirm('sure?');window.p=prompt('name?','def');"
       "document.title='after';},0)");
    ASSERT_TRUE(waitFor([&] { return dialogs.size() == 3; }));
    ASSERT_TRUE(waitFor([&] { return js("document.title") == "after"; }));
    EXPECT_EQ(dialogs, (std::vector<std::string>{"0 hello ", "1 sure? ", "2 name? def"}));
    EXPECT_EQ(js("String(window.c) + ' ' + window.p"), "true typed");

    // Without a handler an alert is logged and returns; confirm answers no.
    WebView::setScriptDialogHandler(nullptr);
    snapora::testing::LogCapture log;
    js("setTimeout(function(){alert('nobody listens');window.c=confirm('really?');document.title='done';},0)");
    ASSERT_TRUE(waitFor([&] { return log.contains("nobody listens"); }));
    ASSERT_TRUE(waitFor([&] { return js("document.title") == "done"; }));
    EXPECT_EQ(js("String(window.c)"), "false");
}

TEST_F(WebViewTest, DraggingScrollsThePageAndTheScrollViewFollows) {
    webView->loadHTMLString_baseURL("<body style='margin:0'><div style='height:3000px;background:#eee'>tall</div></body>",
                                    std::nullopt);
    ASSERT_TRUE(waitForLoad());
    ASSERT_TRUE(waitForFirstPaint());
    EXPECT_EQ(js("window.pageYOffset"), "0");
    // A finger drags the page up by 250 points and rests before it lifts: no fling.
    auto touches = EventInjector::touchDown({Point{160, 400}}, window);
    for (int step = 1; step <= 10; ++step) {
        EventInjector::touchMove(touches, {Point{160, 400 - 25.0f * static_cast<float>(step)}});
        EventInjector::wait(0.03);
    }
    EventInjector::wait(0.3);
    EventInjector::touchUp(touches);
    ASSERT_TRUE(waitFor([&] { return std::atoi(js("window.pageYOffset").c_str()) >= 220; })) << js("window.pageYOffset");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the page has come to rest
    const int offset = std::atoi(js("window.pageYOffset").c_str());
    EXPECT_NEAR(offset, 250, 30);
    EXPECT_EQ(js("window.pageXOffset"), "0");
    ASSERT_TRUE(waitFor([&] {
        return static_cast<int>(webView->scrollView()->contentOffset().y) ==
               std::atoi(js("window.pageYOffset").c_str());
    }, snapora::testing::kHangLimit));
    EXPECT_EQ(webView->scrollView()->contentSize().height, 3000);

    // An offset set on the scroll view scrolls the page.
    webView->scrollView()->setContentOffset({0, 100});
    EXPECT_TRUE(waitFor([&] { return js("window.pageYOffset") == "100"; }, snapora::testing::kHangLimit)) << js("window.pageYOffset");
}

// A page busy with a script while the finger moves (as a busy machine keeps any page): the moves
// that wait for it still scroll it the whole drag, not only by the last of them.
TEST_F(WebViewTest, ADragWhileThePageIsBusyScrollsItTheWholeWay) {
    webView->loadHTMLString_baseURL("<body style='margin:0'><div style='height:3000px;background:#eee'>tall</div></body>",
                                    std::nullopt);
    ASSERT_TRUE(waitForLoad());
    ASSERT_TRUE(waitForFirstPaint());
    js("setTimeout(function(){var t=Date.now();while(Date.now()-t<500){}},0);0");
    auto touches = EventInjector::touchDown({Point{160, 400}}, window);
    for (int step = 1; step <= 10; ++step) {
        EventInjector::touchMove(touches, {Point{160, 400 - 25.0f * static_cast<float>(step)}});
        EventInjector::wait(0.03);
    }
    EventInjector::wait(0.3);
    EventInjector::touchUp(touches);
    EXPECT_TRUE(waitFor([&] { return std::atoi(js("window.pageYOffset").c_str()) >= 220; })) << js("window.pageYOffset");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the page has come to rest
    EXPECT_NEAR(std::atoi(js("window.pageYOffset").c_str()), 250, 30);
}

TEST_F(WebViewTest, KeyboardTypesIntoTheFocusedField) {
    webView->loadHTMLString_baseURL(
        "<body style='margin:0'><input id='f' style='position:absolute;top:0;left:0;width:300px;height:50px'></body>",
        std::nullopt);
    ASSERT_TRUE(waitForLoad());
    EventInjector::tap(Point{100, 45}, window);
    ASSERT_TRUE(waitFor([&] { return Keyboard::shared().currentInput() != nullptr; }, snapora::testing::kHangLimit));
    EXPECT_EQ(js("document.activeElement.id"), "f");
    Keyboard::shared().typeText("Hi 5");
    Keyboard::shared().pressBackspace();
    ASSERT_TRUE(waitFor([&] { return js("document.getElementById('f').value") == "Hi "; }, snapora::testing::kHangLimit));
}

TEST_F(WebViewTest, CookiesGoBothWaysBetweenThePlatformAndThePages) {
    snapora::testing::TestContentServer server({}, snapora::testing::TestContentServer::Endpoints::Leave);
    server->setContent("/page", "<title>Page</title>", "text/html");
    server->setHeaders("/page", {{"Set-Cookie", "fromServer=1; Path=/"}});
    const std::string base = server.url();

    auto& storage = platform::net::HTTPCookieStorage::sharedHTTPCookieStorage();
    for (const auto& cookie : platform::net::HTTPCookie::cookiesWithSetCookieLines({"fromApp=2; Path=/"}, *URL::URLWithString(base)))
        storage.setCookie(cookie);
    URLRequest request = requestFor(base + "/page");
    request.setValue_forHTTPHeaderField("passed on", "X-Snapora-Test");
    webView->loadRequest(request);
    ASSERT_TRUE(waitForLoad());
    // The server got the app's cookie and the request's header field.
    const auto requests = server->requestsForPath("/page");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().header("Cookie").value_or(""), "fromApp=2");
    EXPECT_EQ(requests.front().header("X-Snapora-Test").value_or(""), "passed on");
    const std::string pageCookies = js("document.cookie");
    EXPECT_NE(pageCookies.find("fromApp=2"), std::string::npos);
    EXPECT_NE(pageCookies.find("fromServer=1"), std::string::npos);
    js("document.cookie='fromScript=3; path=/'");
    const auto names = [&] {
        std::string all;
        for (const auto& cookie : storage.cookiesForURL(*URL::URLWithString(base + "/"))) all += cookie.name() + ";";
        return all;
    };
    EXPECT_TRUE(waitFor([&] {
        const std::string all = names();
        return all.find("fromServer") != std::string::npos && all.find("fromScript") != std::string::npos;
    }, snapora::testing::kHangLimit)) << names();
}

TEST_F(WebViewTest, HTTPSTrustsTheConfiguredAuthorities) {
    const auto folder = snapora::testing::makeTempDir("tls");
    const std::string certificate = (folder / "cert.pem").string();
    const std::string key = (folder / "key.pem").string();
    ASSERT_TRUE(snapora::tools::LogCollector::writeSelfSignedCertificate(certificate, key));
    httplib::SSLServer server(certificate.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/secure", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<title>Secure</title>", "text/html");
    });
    server.set_keep_alive_max_count(1);  // the engine keeps no connection that would hold stop() up
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });
    ASSERT_TRUE(waitFor([&] { return server.is_running(); }, snapora::testing::kHangLimit));  // or stop() would be lost
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/secure";

    webView->loadRequest(requestFor(url));
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(delegate->calls.back(), "fail -1202");

    setenv("SNAPORA_CA_BUNDLE", certificate.c_str(), 1);
    platform::net::ServerConfiguration::resetForTesting();
    delegate->calls.clear();
    webView->loadRequest(requestFor(url));
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should secure 5", "start", "finish"}));
    EXPECT_EQ(js("document.title"), "Secure");
    unsetenv("SNAPORA_CA_BUNDLE");
    platform::net::ServerConfiguration::resetForTesting();

    server.stop();
    thread.join();
}

TEST_F(WebViewTest, ACrashedWebProcessFailsTheLoadAndTheNextLoadStartsANewOne) {
    webView->loadHTMLString_baseURL("<title>One</title>", std::nullopt);
    ASSERT_TRUE(waitForLoad());
    const auto processes = webProcesses();
    ASSERT_FALSE(processes.empty());
    delegate->calls.clear();
    for (pid_t pid : processes) kill(pid, SIGKILL);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(delegate->calls.back(), "fail -1005");

    delegate->calls.clear();
    webView->loadHTMLString_baseURL("<title>Two</title>", std::nullopt);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(delegate->calls.back(), "finish");
    EXPECT_EQ(js("document.title"), "Two");

    // The web processes go with the last view.
    webView->removeFromSuperview();
    webView.reset();
    EXPECT_TRUE(waitFor([] { return webProcesses().empty(); }, snapora::testing::kHangLimit));
}

// Everything the engine and its processes write stays in the sandbox: the home folder of the
// process is a fresh one outside it, and stays empty.
TEST(WebViewSandboxTest, NothingIsWrittenOutsideTheSandbox) {
    const auto outside = std::filesystem::temp_directory_path() / ("snapora-home-" + std::to_string(getpid()));
    std::filesystem::create_directories(outside);
    setenv("HOME", outside.c_str(), 1);
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) unsetenv(name);
    {
        auto window = std::make_shared<Window>();
        window->makeKeyAndVisible();
        auto webView = std::make_shared<WebView>(Rect(0, 0, 320, 480));
        auto delegate = std::make_shared<RecordingDelegate>();
        webView->setDelegate(delegate);
        window->addSubview(webView);
        webView->loadHTMLString_baseURL("<title>Sandbox</title><p style='font:20px serif'>Some text</p>"
                                        "<img src='data:image/gif;base64,R0lGODlhAQABAAAAACw=' width=10 height=10>",
                                        std::nullopt);
        ASSERT_TRUE(poll([&] { return delegate->finished > 0; }, kPageTimeout));
        EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "Sandbox");
        webView->removeFromSuperview();
        webView.reset();
        EXPECT_TRUE(poll([] { return webProcesses().empty(); }, snapora::testing::kHangLimit));
    }
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outside)) written.push_back(entry.path());
    EXPECT_TRUE(written.empty()) << written.front();
    EXPECT_TRUE(std::filesystem::exists(snapora::testing::testHome() / "Library" / "Caches"));
    std::filesystem::remove_all(outside);
}

// The engine's variables are checked before every view: one removed after the engine started (a
// test's environment restored, a caller's change) is set again, and one already right is left
// as it is, so the environment other threads read is not written for nothing.
TEST(WebEngineEnvironmentTest, VariablesAreSetAgainWhenGoneAndLeftAloneWhenRight) {
    auto& engine = WebEngine::shared();
    const std::string folder = (snapora::testing::testHome() / "Library" / "Caches" / "WebKit").string();
    const std::map<std::string, std::string> expected = {
        {"NO_AT_BRIDGE", "1"}, {"XDG_CACHE_HOME", folder}, {"MESA_SHADER_CACHE_DIR", folder}};
    ASSERT_EQ(WebEngine::environmentVariables().size(), expected.size());
    for (const auto& name : WebEngine::environmentVariables()) unsetenv(name.c_str());
    engine.prepareEnvironment();
    std::map<std::string, const char*> entries;
    for (const auto& [name, value] : expected) {
        entries[name] = std::getenv(name.c_str());
        ASSERT_NE(entries[name], nullptr) << name;
        EXPECT_EQ(entries[name], value) << name;
    }
    engine.prepareEnvironment();
    for (const auto& [name, entry] : entries) EXPECT_EQ(std::getenv(name.c_str()), entry) << name << " was written again";
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// WebKit's cookie manager does not keep its website data manager: a cookie read or add still
// under way when the last view let the context go reached the freed data manager as it ended
// (a crash on the WebKit thread, or a freed block written). An operation keeps the context, and
// lets it go only after its callback's dispatch, when WebKit has dropped what it held for it.
TEST(WebEngineContextTest, ACookieOperationKeepsTheContextUntilItsCallbackIsOver) {
    auto& engine = WebEngine::shared();
    std::promise<std::vector<int>> seen;
    engine.invoke([&] {
        engine.acquireWebContext();  // a view opens
        const bool manager = engine.beginCookieOperation() != nullptr;
        engine.releaseWebContext();  // the view closes while the operation runs
        const int whileRunning = engine.contextUserCount();
        engine.endCookieOperation();  // the operation's callback
        seen.set_value({manager ? 1 : 0, whileRunning, engine.contextUserCount()});
    });
    auto future = seen.get_future();
    ASSERT_EQ(future.wait_for(snapora::testing::kHangTime), std::future_status::ready);
    // A cookie manager; the context kept while the operation runs and through its callback.
    EXPECT_EQ(future.get(), (std::vector<int>{1, 1, 1}));
    // Let go afterwards, and the web processes go with it.
    const auto users = [&engine] {
        std::promise<int> count;
        engine.invoke([&] { count.set_value(engine.contextUserCount()); });
        return count.get_future().get();
    };
    EXPECT_TRUE(poll([&] { return users() == 0; }, snapora::testing::kHangLimit));
    EXPECT_TRUE(poll([] { return webProcesses().empty(); }, snapora::testing::kHangLimit));
}
