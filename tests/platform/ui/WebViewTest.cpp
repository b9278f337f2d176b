// The web view stand-in: the delegate calls of a load, its history, link taps, and the scripts
// callers read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/WebViewDelegate.h"
#include "support/TestSupport.h"

using platform::foundation::URL;
using platform::graphics::Rect;
using platform::net::URLRequest;
using namespace platform::ui;

namespace {

// The text has to parse as a URL: the result of URLWithString is dereferenced with no check.
URLRequest requestFor(const std::string& text) { return URLRequest(*URL::URLWithString(text)); }

// Refuses URLs that contain "blocked"; records every call with the URL's last path component.
class RecordingDelegate : public WebViewDelegate {
public:
    // Tests clear this between steps, so that the next expectation lists just the calls made
    // since.
    std::vector<std::string> calls;
    bool webView_shouldStartLoadWithRequest_navigationType(WebView&, const URLRequest& request,
                                                          WebViewNavigationType type) override {
        // Recorded before the answer is worked out, so a refused load leaves its line too. The
        // number is the enum's value: in the tests below 5 comes with loadRequest, 0 with a tapped
        // link and 2 with goBack.
        calls.push_back("should " + request.URL().lastPathComponent() + " " + std::to_string(static_cast<int>(type)));
        // The whole URL is searched, not just the last component that goes into the log.
        return request.URL().absoluteString().find("blocked") == std::string::npos;
    }
    void webViewDidStartLoad(WebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { calls.push_back("finish"); }
    void webView_didFailLoadWithError(WebView&, const platform::foundation::Error& error) override {
        calls.push_back("fail " + std::to_string(error.code));
    }
};

class WebViewTest : public viewtest::UITest {
protected:
    // The base set-up has to run first, because it makes the window the view is added to.
    void SetUp() override {
        UITest::SetUp();
        webView = std::make_shared<WebView>(Rect(0, 20, 320, 480));
        webView->setDelegate(delegate);
        window->addSubview(webView);
    }
    std::shared_ptr<WebView> webView;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

}  // namespace

TEST_F(WebViewTest, LoadRunsItsDelegateCallsOnTheRunLoop) {
    webView->loadRequest(requestFor("https://example.com/page"));
    // loadRequest itself has asked the delegate and taken over the request; start and finish wait
    // until the run loop is served.
    EXPECT_TRUE(webView->isLoading());
    EXPECT_EQ(webView->request()->URL().absoluteString(), "https://example.com/page");
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"should page 5"});
    run(0.01);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should page 5", "start", "finish"}));
    EXPECT_FALSE(webView->isLoading());

    // Refused: nothing changes.
    delegate->calls.clear();
    webView->loadRequest(requestFor("https://example.com/blocked"));
    run(0.01);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"should blocked 5"});
    EXPECT_EQ(webView->request()->URL().lastPathComponent(), "page");

    // Stopped half way: the phone's cancellation error.
    delegate->calls.clear();
    webView->loadRequest(requestFor("https://example.com/slow"));
    // Stopped before the run loop gets a turn, so the load fails without a start having been told.
    webView->stopLoading();
    run(0.01);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should slow 5", "fail -999"}));
}

TEST_F(WebViewTest, FilesLinksAndHistory) {
    const auto page = snapora::testing::makeTempDir("web") / "help.html";
    // The upper-case tag and the spaces around the title check that the lookup ignores case and
    // trims: the answer is plain "Help".
    snapora::testing::writeFile(page, "<html><head><TITLE> Help </TITLE></head><body>hi</body></html>");
    webView->loadRequest(URLRequest(URL::fileURLWithPath(page.string())));
    run(0.01);
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "Help");

    // The refusal leaves no history entry: after the second link, goBack lands on help.html.
    webView->clickLinkForTesting(requestFor("https://example.com/blocked"));
    webView->clickLinkForTesting(requestFor("https://example.com/next"));
    run(0.01);
    EXPECT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());
    webView->goBack();
    run(0.01);
    EXPECT_EQ(webView->request()->URL().lastPathComponent(), "help.html");
    EXPECT_TRUE(webView->canGoForward());
    // The log has not been cleared in this test, so it holds the whole path. Going back is a load
    // of its own, asked with 2 and followed by start and finish.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should help.html 5", "start", "finish", "should blocked 0",
                                                         "should next 0", "start", "finish", "should help.html 2",
                                                         "start", "finish"}));

    delegate->calls.clear();
    webView->loadRequest(URLRequest(URL::fileURLWithPath((page.parent_path() / "missing.html").string())));
    run(0.01);
    EXPECT_EQ(delegate->calls.back(), "fail -1100");
    // goBack had left a forward entry; a new load drops it even when that load fails.
    EXPECT_FALSE(webView->canGoForward());
}

TEST_F(WebViewTest, ScriptsAnswerTheWindowSizeAndScrollOffset) {
    webView->loadHTMLString_baseURL("<title>Inline</title>", std::nullopt);
    run(0.01);
    webView->layoutIfNeeded();
    webView->scrollView()->setContentOffset({0, 40});
    struct Row {
        const char* script;
        const char* answer;
    };
    // The sizes are those of the view, 320 by 480, not of the window. A trailing semicolon and
    // surrounding spaces are accepted, and an unknown script answers an empty string.
    const Row rows[] = {
        {"window.innerWidth", "320"}, {"window.innerHeight;", "480"}, {"window.pageXOffset", "0"},
        {" window.pageYOffset ", "40"}, {"document.title", "Inline"}, {"document.URL", "about:blank"},
        {"JSTools.unknownFunction()", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(row.script), row.answer);
    }
}
