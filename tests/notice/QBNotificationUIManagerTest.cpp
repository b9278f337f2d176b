/*
 * Runs notices through the shared QBNotificationUIManager and checks what is shown, what an answer
 * records and how a run ends. show() saves the notices and starts the queue; the manager creates
 * its alerts by class name, so they arrive as RecordingAlert and write themselves into gAlerts.
 * tap() hands a button index back to the manager, and the outcome is read from the saved list, the
 * application's opened links and the recording delegate. Later notices come through the run loop,
 * so tests wait for them with runUntil.
 */
#include <gtest/gtest.h>

#include "notice/QBBoardViewController.h"
#include "notice/QBNotificationPageViewController.h"
#include "notice/QBNotificationUIManager.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "NoticeTestSupport.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

// The alert class the tests register by name: it records what it was made with and never draws.
struct AlertLog {
    std::vector<std::vector<std::string>> shown;  // title, message, then the buttons in index order
    int dismissals = 0;
};
AlertLog gAlerts;

class RecordingAlert : public platform::ui::AlertView {
public:
    // The texts are copied at the moment of showing: the title is entry 0, the message entry 1,
    // and the button with index i is entry i + 2.
    void show() override {
        std::vector<std::string> entry{title().value_or(""), message().value_or("")};
        for (int i = 0; i < numberOfButtons(); ++i) entry.push_back(*buttonTitleAtIndex(i));
        gAlerts.shown.push_back(entry);
    }
    // Counts and does not call back, so in these tests an answer reaches the manager through
    // tap().
    void dismissWithClickedButtonIndex_animated(int, bool) override { ++gAlerts.dismissals; }
};

class RecordingDelegate : public QBNoticeDelegate {
public:
    void moveToAppLinkURL(const std::string& url) override { links.push_back(url); }
    void didFinishShowNotifications() override { ++finished; }
    std::vector<std::string> links;
    int finished = 0;
};

class DisplayTest : public noticetest::NoticeTest {
protected:
    // The alert class is registered and named in the settings before a notice can be shown. The
    // manager is a shared object that can outlive a test, so it is given this test's own delegate
    // each time.
    void SetUp() override {
        NoticeTest::SetUp();
        gAlerts = {};
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::ui::AlertView::registerAlertViewClass("RecordingAlert", [] { return std::make_shared<RecordingAlert>(); });
        QBNotificationSettings::setCustomAlertViewClassName("RecordingAlert");
        display = QBNotificationUIManager::sharedManager();
        display->setNoticeDelegate(delegate);
        QBNoticeManager::sharedManager()->setNoticeDelegate(delegate);
    }
    // Popups are dropped while the window that holds their screen still exists, and the base
    // fixture is torn down last, the reverse of SetUp.
    void TearDown() override {
        platform::ui::PopupPresenter::resetForTesting();
        window.reset();
        platform::ui::Application::sharedApplication().resetForTesting();
        NoticeTest::TearDown();
    }
    // Builds a notice that is open for display. The extra entries are applied last and so replace
    // a default: {"close", 1} turns it into one that has already closed.
    static std::shared_ptr<QBNotificationInfo> notice(std::int64_t id, const char* type, int format, Dictionary extra = {}) {
        Dictionary d{{"id", id},         {"type", type},    {"format", format},       {"status", "OPENED"},
                     {"title", "T"},     {"body", "B"},     {"open", 0},              {"close", 4'000'000'000'000}};
        for (auto& [key, value] : extra) d[key] = value;
        return QBNotificationInfo::notificationInfoWithDictionary(Value(d));
    }
    // Saves the notices (so answers can be recorded on them) and starts the display with them.
    void show(const std::vector<std::shared_ptr<QBNotificationInfo>>& notices) {
        QBNoticeUtil::setNoticeInfos(notices);
        display->setNoticesWithArray(notices);
        display->showNextNotice();
    }
    // Looks the notice up in the stored list, where answers are recorded. Callers use the result
    // unchecked, so the id must have been saved by show().
    std::shared_ptr<QBNotificationInfo> saved(std::int64_t id) {
        return QBNoticeManager::findNotificationWithId_inArray(id, QBNoticeUtil::noticeInfos());
    }
    // Makes the alert's delegate call directly. An alert must be up, because currentAlertView() is
    // dereferenced.
    void tap(int index) { display->alertView_clickedButtonAtIndex(*display->currentAlertView(), index); }
    // Has to run before show() where a page is expected, since without a screen a page leaves the
    // queue unpresented. The window is a member so that it lives until TearDown.
    void presentingScreen() {
        window = std::make_shared<platform::ui::Window>();
        screen = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        display->setPageViewController(screen);
    }

    std::shared_ptr<QBNotificationUIManager> display;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::ViewController> screen;
};

TEST_F(DisplayTest, AlertsCarryTheButtonsOfTheirTypeAndFormat) {
    struct Case {
        const char* type;
        int format;
        bool internal;
        std::vector<std::string> buttons;
    };
    // The format picks the buttons within a type. An internal user's "WhiteListUser" is added at
    // the end of a maintenance alert, so "End" keeps its index: 0 in format 1 and 1 in format 2.
    const Case cases[] = {
        {"forceupdate", 7, false, {"Update"}},
        {"maintenance", 2, true, {"View", "End", "WhiteListUser"}},
        {"maintenance", 1, true, {"End", "WhiteListUser"}},
        {"maintenance", 2, false, {"View", "End"}},
        {"maintenance", 1, false, {"End"}},
        {"update", 2, false, {"Update", "Later", "Don't show again"}},
        {"update", 1, false, {"Update", "Close"}},
        {"system", 1, false, {"OK"}},
        {"system", 2, false, {"Check now", "Close"}},
        {"system", 3, false, {"Later", "Don't show again"}},
        {"system", 4, false, {"Check now", "Later", "Don't show again"}},
    };
    QBNoticeCommonSettings::setLanguage("en");
    for (const Case& c : cases) {
        // Emptying the log makes the single entry expected below this row's own, although the
        // previous row's alert was never answered.
        gAlerts = {};
        QBNoticeUtil::setIsInternal(c.internal);
        show({notice(1, c.type, c.format)});
        ASSERT_EQ(gAlerts.shown.size(), 1u) << c.type << c.format;
        std::vector<std::string> expected{"T", "B"};
        expected.insert(expected.end(), c.buttons.begin(), c.buttons.end());
        EXPECT_EQ(gAlerts.shown[0], expected) << c.type << " " << c.format;
    }
}

TEST_F(DisplayTest, AnswersConfirmMarkOrFollowTheLink) {
    struct Case {
        const char* type;
        int format;
        int index;
        bool confirmed, marked, opened;
    };
    // The indices are those of the button lists in the test above. Where "Don't show again" is
    // offered, it alone confirms and the other buttons set markTime; where it is not, each button
    // confirms. So "Update" confirms in format 1 but marks in format 2, and follows the link in
    // both.
    const Case cases[] = {
        {"update", 1, 0, true, false, true},   {"update", 1, 1, true, false, false},
        {"update", 2, 0, false, true, true},   {"update", 2, 1, false, true, false},
        {"update", 2, 2, true, false, false},  {"system", 1, 0, true, false, false},
        {"system", 2, 0, true, false, true},   {"system", 2, 1, true, false, false},
        {"system", 3, 0, false, true, false},  {"system", 3, 1, true, false, false},
        {"system", 4, 0, false, true, true},   {"system", 4, 1, false, true, false},
        {"system", 4, 2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.format) + " " + std::to_string(c.index));
        // Clears the opened links, so the count below belongs to this row.
        platform::ui::Application::sharedApplication().resetForTesting();
        show({notice(1, c.type, c.format, {{"interval", 1}, {"linkUrl", "https://example.test/x"}})});
        tap(c.index);
        EXPECT_EQ(saved(1)->isConfirmed(), c.confirmed);
        EXPECT_EQ(saved(1)->markTime != 0, c.marked);
        EXPECT_EQ(platform::ui::Application::sharedApplication().openedURLs().size(), c.opened ? 1u : 0u);
    }
    platform::ui::Application::sharedApplication().resetForTesting();
    show({notice(2, "system", 2, {{"linkUrl", ""}})});  // an empty link opens nothing
    tap(0);
    EXPECT_TRUE(platform::ui::Application::sharedApplication().openedURLs().empty());
}

TEST_F(DisplayTest, NoticesFollowOneAnotherAndTheRunEndsWithTheDelegate) {
    show({notice(1, "banner2", 0), notice(2, "update", 1), notice(3, "system", 9), notice(4, "page", 0)});
    EXPECT_TRUE(gAlerts.shown.empty());  // the banner is dropped
    // The next notice comes from the run loop and not from within the call that dropped the
    // banner, so the loop has to be run before the alert can be seen.
    ASSERT_TRUE(runUntil([] { return gAlerts.shown.size() == 1; }));
    EXPECT_EQ(gAlerts.shown[0][2], "Update");
    tap(1);
    // System format 9 has no alert and no screen presents the page: both leave the queue for
    // this run (unconfirmed, they come again next run), and the run ends.
    ASSERT_TRUE(runUntil([&] { return delegate->finished == 1; }));
    EXPECT_EQ(gAlerts.shown.size(), 1u);
    EXPECT_FALSE(display->hasDisplayNotices());
    EXPECT_FALSE(saved(3)->isConfirmed());
    EXPECT_FALSE(saved(4)->isConfirmed());

    // Only invalid notices: no alert; they stay queued.
    auto closed = notice(5, "system", 1, {{"close", 1}});
    display->setNoticesWithArray({closed});
    display->showNextNotice();
    EXPECT_EQ(delegate->finished, 2);
    EXPECT_TRUE(display->hasDisplayNotices());
}

TEST_F(DisplayTest, MaintenanceForAnInternalUserMayGoOn) {
    QBNoticeUtil::setIsInternal(true);
    show({notice(1, "maintenance", 1), notice(2, "system", 1)});
    tap(1);  // "WhiteListUser"
    // Button 1 lets the queue move on to notice 2, where "End" would end the process.
    ASSERT_TRUE(runUntil([] { return gAlerts.shown.size() == 2; }));
    EXPECT_EQ(gAlerts.shown[1][2], "OK");
    EXPECT_FALSE(saved(1)->isConfirmed());  // maintenance records nothing
}

TEST_F(DisplayTest, ForcedUpdateAndMaintenanceEndTheProcess) {
    // The threadsafe style starts the test binary afresh for each death test and runs it up to
    // that point, instead of going on in a bare fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* type;
        int format;
        int index;
    };
    // The buttons pressed are "Update", "End", "View" and "End": for maintenance, looking at the
    // link ends the process too.
    for (const Case& c : {Case{"forceupdate", 1, 0}, Case{"maintenance", 1, 0}, Case{"maintenance", 2, 0},
                          Case{"maintenance", 2, 1}}) {
        // The statement runs in a child process, so neither the exit nor the alert touches this
        // one. The child must leave with status 0, and its stderr must match the text.
        EXPECT_EXIT(
            {
                show({notice(1, c.type, c.format, {{"linkUrl", "itms-apps://store.example/app"}})});
                tap(c.index);
            },
            ::testing::ExitedWithCode(0), "exiting with status 0")
            << c.type << c.format << c.index;
    }
}

TEST_F(DisplayTest, APageNoticeIsConfirmedOnCloseAndItsBoardLinkPresentsTheBoard) {
    presentingScreen();
    show({notice(1, "page", 0, {{"contentUrl", "https://127.0.0.1:1/page.html"}}), notice(2, "system", 1)});
    // The cast gives null both for no popup and for a popup of another class, so the assertion
    // below covers both.
    auto page = std::dynamic_pointer_cast<QBNotificationPageViewController>(
        platform::ui::PopupPresenter::popupViewControllerOf(screen.get()));
    ASSERT_TRUE(page);
    EXPECT_EQ(startedLoad(*page->pageView()->webView(), "https://127.0.0.1:1/page.html"), "https://127.0.0.1:1/page.html");
    // A cancelled load shows no error panel; a failed one does.
    page->webView_didFailLoadWithError(*page->pageView()->webView(), {"NSURLErrorDomain", -999});
    EXPECT_TRUE(page->pageView()->errorView()->isHidden());
    page->webView_didFailLoadWithError(*page->pageView()->webView(), {"NSURLErrorDomain", -1004});
    EXPECT_FALSE(page->pageView()->errorView()->isHidden());

    // The engine asks the page's delegate about a tapped link before it follows it.
    EXPECT_FALSE(page->webView_shouldStartLoadWithRequest_navigationType(
        *page->pageView()->webView(), platform::net::URLRequest(*platform::foundation::URL::URLWithString("pim://board?notice&5")),
        platform::ui::WebViewNavigationType::LinkClicked));
    auto board = std::dynamic_pointer_cast<QBBoardModalNavigationController>(screen->presentedViewController());
    ASSERT_TRUE(board);
    EXPECT_EQ(board->boardViewController()->category(), "notice");
    EXPECT_EQ(board->boardViewController()->documentId(), "5");
    EXPECT_TRUE(saved(1)->isConfirmed());
    EXPECT_FALSE(platform::ui::PopupPresenter::popupViewControllerOf(screen.get()));
    ASSERT_TRUE(runUntil([] { return gAlerts.shown.size() == 1; }));  // the next notice follows
}

TEST_F(DisplayTest, APageWithoutAddressLoadsNothingAndClosingStillConfirms) {
    presentingScreen();
    // Without a contentUrl the page is still presented, but its web view has no request. The close
    // button then has to confirm the notice and let the run end.
    show({notice(1, "page", 0)});
    auto page = std::dynamic_pointer_cast<QBNotificationPageViewController>(
        platform::ui::PopupPresenter::popupViewControllerOf(screen.get()));
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->pageView()->webView()->request());
    page->pageView()->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_TRUE(saved(1)->isConfirmed());
    ASSERT_TRUE(runUntil([&] { return delegate->finished == 1; }));
}

// The page's card casts a soft shadow down and to the right, and the web page is neither pulled
// past its ends nor shows scroll bars.
TEST_F(DisplayTest, APageCastsItsShadowAndItsWebPageDoesNotBounce) {
    presentingScreen();
    show({notice(1, "page", 0)});
    auto page = std::dynamic_pointer_cast<QBNotificationPageViewController>(
        platform::ui::PopupPresenter::popupViewControllerOf(screen.get()));
    ASSERT_TRUE(page);
    auto view = page->pageView();
    // Layout comes first because the size and the drawing below depend on the frames it sets.
    view->layoutIfNeeded();
    const auto& scroll = view->webView()->scrollView();
    EXPECT_FALSE(scroll->bounces());
    EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
    EXPECT_FALSE(scroll->showsVerticalScrollIndicator());

    const auto size = view->bounds().size;
    // The context is not opaque, so untouched places keep alpha 0 and a faint shadow stands out
    // from them. Scale 1 makes a point one pixel, so view coordinates index the picture directly.
    auto context = platform::graphics::BitmapContext::createImageContext(size, false, 1);
    view->layer()->renderInContext(*context);
    const auto picture = context->makeImage();
    // The card ends 6 points before the view's right edge and 30 above its bottom. With a width of
    // 300, right is 294 and the shadow beside it is sampled at x = 295.
    const int right = static_cast<int>(size.width - 6), bottom = static_cast<int>(size.height - 30);
    const int midY = static_cast<int>(size.height / 2), midX = static_cast<int>(size.width / 2);
    const auto alpha = [&](int x, int y) { return picture->pixelAt(x, y) >> 24; };
    EXPECT_GT(alpha(right + 1, midY), 0u) << "no shadow right of the page";
    EXPECT_GT(alpha(midX, bottom + 1), 0u) << "no shadow below the page";
    // A shadow without an offset would be about as strong on both sides, so the right side is
    // compared with column 4 on the left.
    EXPECT_GT(alpha(right + 1, midY), alpha(4, midY)) << "the shadow is not offset to the right";
    EXPECT_EQ(alpha(right + 12, midY), 0u) << "the shadow spreads further than its radius";
}

}  // namespace
