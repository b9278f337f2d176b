/*
 * Drives the notice board's modal controller against the local HTTPS content server and checks
 * which addresses it loads, which links it keeps from the web view and how load failures reach the
 * user. The fixture presents boards from a bare root controller in a key window and replaces the
 * alert class with one that records instead of displaying. The tests mostly call the web view
 * delegate methods directly, then read the web view's request, the application's opened URLs or
 * the recorded alerts. That record and the application object are shared by the whole process, so
 * set-up clears both.
 */
#include <gtest/gtest.h>

#include "notice/QBBoardViewController.h"
#include "notice/QBNoticeErrorView.h"
#include "notice/UIWebViewQBNoticeAddition.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/URLError.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "NoticeTestSupport.h"
#include "support/Waits.h"

using platform::net::URLRequest;
using platform::ui::WebViewNavigationType;

namespace {

struct Shown {
    // One entry per shown alert: title, message, then the button titles in index order.
    std::vector<std::vector<std::string>> alerts;
};
// Global because the alerts are created by a registered factory, so a test holds no pointer to
// them.
Shown gShown;

class RecordingAlert : public platform::ui::AlertView {
public:
    // Does not call the base class, so nothing is displayed and no button gets tapped.
    void show() override {
        // A missing title is recorded as "(none)", which keeps it distinct from an empty one; a
        // missing message becomes an empty string.
        std::vector<std::string> entry{title().value_or("(none)"), message().value_or("")};
        for (int i = 0; i < numberOfButtons(); ++i) entry.push_back(*buttonTitleAtIndex(i));
        gShown.alerts.push_back(entry);
    }
};

class BoardTest : public noticetest::NoticeServerTest {
protected:
    void SetUp() override {
        NoticeServerTest::SetUp();
        gShown = {};
        platform::ui::Application::sharedApplication().resetForTesting();
        // Code that creates its alerts through this registered name now gets the recorder.
        platform::ui::AlertView::registerAlertViewClass("UIAlertView", [] { return std::make_shared<RecordingAlert>(); });
        window = std::make_shared<platform::ui::Window>();
        root = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Undoes the process-wide registrations first. The base class goes last, because it waits for
    // the kit's workers and stops the server, which should outlive the window and its boards.
    void TearDown() override {
        platform::ui::AlertView::registerAlertViewClass("UIAlertView", [] { return std::make_shared<platform::ui::AlertView>(); });
        platform::ui::WebView::setScriptDialogHandler(nullptr);
        window.reset();
        platform::ui::Application::sharedApplication().resetForTesting();
        NoticeServerTest::TearDown();
    }
    // Presents without animation and forces the view to load, so the web view and error panel
    // exist as soon as this returns.
    std::shared_ptr<QBBoardModalNavigationController> present(const std::string& category, const std::string& documentId = "0") {
        auto board = QBBoardModalNavigationController::initWithCategory_documentId(category, documentId);
        root->presentViewController_animated_completion(board, false, nullptr);
        board->boardViewController()->loadViewIfNeeded();
        return board;
    }
    // Returns the current address even when the wait runs out, so callers must still compare it; a
    // mismatch then shows the real address.
    static std::string loaded(const QBBoardViewController& board, const std::string& expected) {
        return startedLoad(*board.webView(), expected);
    }
    // The text must parse as a URL, since the result is dereferenced unchecked.
    static URLRequest request(const std::string& text) { return URLRequest(*platform::foundation::URL::URLWithString(text)); }

    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::ViewController> root;
};

TEST_F(BoardTest, BoardsLoadTheirListOrDocumentPage) {
    // Nothing has to answer at this address: the test looks at the load that was started, not at
    // its outcome.
    setenv("SNAPORA_NOTICE_HELP_SERVER", "https://127.0.0.1:9", 1);
    platform::net::ServerConfiguration::resetForTesting();
    struct Case {
        const char* category;
        const char* documentId;
        std::string prefix;
    };
    const std::string page = server->baseURL() + "/snapora/ios/document/notice?";
    // Document id "0" or an empty one asks for the list. Help carries an id in contentId, so its
    // prefix differs, while the notice rows share one prefix and need the separate documentId
    // check below.
    const Case cases[] = {
        {"help", "0", "https://127.0.0.1:9/snapora/ios/sp?lang=en&"},
        {"notice", "0", page},
        {"notice", "", page},
        {"notice", "5", page},
        {"help", "12", "https://127.0.0.1:9/snapora/ios/sp?contentId=12&lang=en&"},
    };
    for (const Case& c : cases) {
        auto board = present(c.category, c.documentId)->boardViewController();
        const std::string url = loaded(*board, c.prefix);
        EXPECT_EQ(url.rfind(c.prefix, 0), 0u) << url;
        // Compares two booleans, so it also fails when a list page carries the id: for "0" and ""
        // both sides must be false.
        EXPECT_EQ(url.find("documentId=5") != std::string::npos, std::string(c.documentId) == "5") << url;
        // Frees the root controller to present the next case's board.
        root->dismissViewControllerAnimated_completion(false, nullptr);
    }
    unsetenv("SNAPORA_NOTICE_HELP_SERVER");
    auto terms = present("legal", "7")->boardViewController();  // no page address: an empty web view
    EXPECT_FALSE(terms->webView()->request());
    EXPECT_EQ(QBBoardModalNavigationController::boardTitleWithCategory("legal"), "Terms of Service");
    EXPECT_EQ(QBBoardModalNavigationController::initWithCategory("help")->boardViewController()->title(), "Help");
}

// The delegate method answers false when the board deals with a link itself and true when the web
// view should go on loading it. Each step passes a request straight to it and then looks for the
// side effect.
TEST_F(BoardTest, KitLinksStoreLinksAndOrdinaryPages) {
    auto modal = present("notice");
    auto board = modal->boardViewController();
    auto& web = *board->webView();
    auto& application = platform::ui::Application::sharedApplication();

    // pimuserinfo? to the service's own https host: the cookie, then the page loads.
    const std::string target = server->baseURL() + "/pages/spring.html";
    EXPECT_FALSE(board->webView_shouldStartLoadWithRequest_navigationType(web, request("pim://pimuserinfo?" + target),
                                                                         WebViewNavigationType::LinkClicked));
    // The web view was told not to follow the pim link, so reaching the target shows that the
    // board started this load itself.
    EXPECT_EQ(loaded(*board, target), target);
    const auto cookies = platform::net::HTTPCookieStorage::sharedHTTPCookieStorage().cookiesForURL(
        *platform::foundation::URL::URLWithString(target));
    // Asserted, not just expected, because the next lines index the first cookie.
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].name(), "PIMUSERINFO");
    // The cookie value is percent-escaped: this is "appId:snapora," with its colon and comma
    // encoded.
    EXPECT_NE(cookies[0].value().find("appId%3Asnapora%2C"), std::string::npos);
    // ... but not to http or to an untrusted host.
    for (const std::string refused : {"http://127.0.0.1/x", "https://elsewhere.test/x"}) {
        EXPECT_FALSE(board->webView_shouldStartLoadWithRequest_navigationType(web, request("pim://pimuserinfo?" + refused),
                                                                             WebViewNavigationType::LinkClicked));
        // The earlier target is still the current address, so the refused link has not replaced
        // it.
        EXPECT_EQ(loaded(*board, target), target);
    }
    // The text after the question mark goes to the application to open, outside the board.
    EXPECT_FALSE(board->webView_shouldStartLoadWithRequest_navigationType(web, request("pim://browser?https://example.test/a"),
                                                                         WebViewNavigationType::LinkClicked));
    EXPECT_EQ(application.openedURLs().back(), "https://example.test/a");
    EXPECT_FALSE(board->webView_shouldStartLoadWithRequest_navigationType(web, request("itms-apps://store.example/app/1"),
                                                                         WebViewNavigationType::LinkClicked));
    EXPECT_EQ(application.openedURLs().back(), "itms-apps://store.example/app/1");
    // With the scheme gone the application can no longer open the link, and the same request is
    // now left to the web view.
    application.uninstallURLScheme("itms-apps");
    EXPECT_TRUE(board->webView_shouldStartLoadWithRequest_navigationType(web, request("itms-apps://store.example/app/1"),
                                                                        WebViewNavigationType::LinkClicked));
    EXPECT_TRUE(board->webView_shouldStartLoadWithRequest_navigationType(web, request("https://example.test/page"),
                                                                        WebViewNavigationType::LinkClicked));
    EXPECT_FALSE(board->webView_shouldStartLoadWithRequest_navigationType(web, request("pim://close"),
                                                                         WebViewNavigationType::LinkClicked));
    EXPECT_TRUE(board->isModal());
    // Runs the main loop because the dismissal need not be finished when the delegate call
    // returns.
    ASSERT_TRUE(runUntil([&] { return !root->presentedViewController(); }, snapora::testing::kHangLimit));
}

// The same connection error is delivered twice. After a start of type Other it brings up the
// panel; after a clicked link it brings up an alert and leaves the page alone.
TEST_F(BoardTest, AFailedPageShowsTheErrorPanelAndReloadRetriesIt) {
    auto board = present("notice")->boardViewController();
    auto& web = *board->webView();
    EXPECT_TRUE(board->errorView()->isHidden());
    platform::foundation::Error cancelled(platform::foundation::kURLErrorDomain, platform::net::kURLErrorCancelled);
    board->webView_didFailLoadWithError(web, cancelled);
    board->webView_didFailLoadWithError(web, {"WebKitErrorDomain", 102});
    // Neither the cancelled load nor the WebKit error counts as a failed page.
    EXPECT_TRUE(board->errorView()->isHidden());

    // The again=1 query differs from the address of the board's first load, so the wait after the
    // reload cannot be satisfied by that first page.
    const std::string failing = server->baseURL() + "/snapora/ios/document/notice?again=1";
    // The return value is ignored; the call is made so that the board knows what kind of load is
    // about to fail.
    board->webView_shouldStartLoadWithRequest_navigationType(web, request(failing), WebViewNavigationType::Other);
    platform::foundation::Error refused(platform::foundation::kURLErrorDomain, platform::net::kURLErrorCannotConnectToHost);
    refused.userInfo[platform::net::kURLErrorFailingURLErrorKey] = failing;
    board->webView_didFailLoadWithError(web, refused);
    EXPECT_FALSE(board->errorView()->isHidden());
    EXPECT_EQ(board->reloadURL()->absoluteString(), failing);
    board->backButtonTapped();  // does nothing while the panel shows
    // Sends the control event a tap would send, so the button's real target is exercised.
    board->errorMessageView()->reloadButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_TRUE(board->errorView()->isHidden());
    EXPECT_EQ(loaded(*board, failing), failing);

    // A tapped link that fails: an alert with the platform's description and "Close".
    board->webView_shouldStartLoadWithRequest_navigationType(web, request("https://127.0.0.1:1/x"),
                                                             WebViewNavigationType::LinkClicked);
    // The error still names the earlier page as its failing address; the alert takes its text from
    // the description alone.
    board->webView_didFailLoadWithError(web, refused);
    ASSERT_EQ(gShown.alerts.size(), 1u);
    EXPECT_EQ(gShown.alerts[0], (std::vector<std::string>{"(none)", refused.localizedDescription(), "Close"}));
    EXPECT_TRUE(board->errorView()->isHidden());
}

TEST_F(BoardTest, ErrorPanelLayoutFollowsItsSizeAndScriptAlertsShowOK) {
    auto made = QBNoticeErrorView::initWithDelegate_isPortrate(nullptr, true);
    QBNoticeErrorView& panel = *made;
    panel.layoutSubviews();
    // Kept for comparison: the test checks how the title moves, not exact coordinates.
    const float portraitTitle = panel.titleLabel()->frame().origin.y;
    // Wider than tall, which makes the next layout pass choose landscape although the panel was
    // created as portrait.
    panel.setFrame({0, 0, 308, 213});
    panel.layoutSubviews();
    EXPECT_LT(panel.titleLabel()->frame().origin.y, portraitTitle);  // landscape: the smaller picture
    EXPECT_EQ(panel.titleLabel()->text(), "Sorry!");

    UIWebViewQBNoticeAddition::install();
    auto web = std::make_shared<platform::ui::WebView>();
    // Hands the dialog over directly, so no page or script has to run. The installed addition
    // turns it into an alert, which the recorder catches.
    web->answerDialog({platform::ui::ScriptDialogType::Alert, "Saved!", {}});
    ASSERT_EQ(gShown.alerts.size(), 1u);
    EXPECT_EQ(gShown.alerts[0], (std::vector<std::string>{"(none)", "Saved!", "OK"}));
}

}  // namespace
