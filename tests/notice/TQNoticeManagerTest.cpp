/*
 * Exercises the legacy notice code from single records up to full checks: which notices may
 * display, how a list is ordered, which buttons a popup offers and what a press records. It also
 * covers the update check and the event page. The managers are shared instances with stored marks,
 * so the fixture resets them before and after each test. Alerts are replaced by a recording class
 * and the clock by a plain number, so a test sets up notices, triggers a popup, presses a button
 * by calling the handler, and reads the marks back. The server test runs the same path against a
 * local content server.
 */
#include <gtest/gtest.h>

#include "notice/legacy/TQBasicEventViewController.h"
#include "notice/legacy/TQNoticeManager.h"
#include "notice/legacy/TQNoticeResource.h"
#include "notice/legacy/TQNoticeUIManager.h"
#include "notice/legacy/TQUpdateChecker.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringFormat.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "NoticeTestSupport.h"
#include "support/TestSupport.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

// One entry per alert shown, holding its button titles in index order. It sits at file scope
// because the alerts are created by a registered factory, so a test has no pointer of its own to
// ask. Code that counts popups clears it first.
std::vector<std::vector<std::string>> gAlerts;

// Stands in for the real alert: nothing appears on screen, and no press ever arrives by itself.
// Tests that need a press call the popup manager's click handler with the button index.
class RecordingAlert : public platform::ui::AlertView {
public:
    void show() override {
        std::vector<std::string> entry;
        for (int i = 0; i < numberOfButtons(); ++i) entry.push_back(*buttonTitleAtIndex(i));
        gAlerts.push_back(entry);
    }
};

class LegacyTest : public noticetest::NoticeTest {
protected:
    // The base fixture is set up first and torn down last, so the resets here work inside its
    // environment. The system version is pinned because the "osVersion" rows compare against
    // 7.1.2.
    void SetUp() override {
        NoticeTest::SetUp();
        gAlerts.clear();
        TQNoticeManager::resetForTesting();
        TQNoticeUIManager::resetForTesting();
        TQUpdateChecker::resetForTesting();
        // The source captures this fixture and reads the member on each call, so assigning to now
        // moves the clock at once. TearDown must remove the source, or it would point at a
        // destroyed fixture.
        TQNoticeSettings::setTimeSourceForTesting([this] { return now; });
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::ui::AlertView::registerAlertViewClass("UIAlertView", [] { return std::make_shared<RecordingAlert>(); });
        platform::foundation::DeviceProfile::update([](auto& profile) { profile.systemVersion = "7.1.2"; });
    }
    void TearDown() override {
        // The registration outlives the fixture, so the plain alert class is put back for tests
        // that run later in the same process.
        platform::ui::AlertView::registerAlertViewClass("UIAlertView", [] { return std::make_shared<platform::ui::AlertView>(); });
        TQNoticeSettings::setTimeSourceForTesting(nullptr);
        TQNoticeManager::resetForTesting();
        TQNoticeUIManager::resetForTesting();
        TQUpdateChecker::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        NoticeTest::TearDown();
    }
    // Builds a notice through the dictionary constructor, starting from an open notice with no
    // dates. Entries in extra replace the defaults, so {"status", "closed"} turns "opened" into a
    // suspended notice. The language is not part of the dictionary and is set afterwards.
    static std::shared_ptr<TQNoticeItem> item(int seq, int type, Dictionary extra = {}, const std::string& language = "en") {
        Dictionary d{{"seq", seq}, {"type", type}, {"status", "opened"}, {"title", "T"}, {"content", "M"}};
        for (auto& [key, value] : extra) d[key] = value;
        auto notice = std::make_shared<TQNoticeItem>(Value(d));
        notice->language = language;
        return notice;
    }
    // Seconds since 1970: 2025-12-06 05:46:40 UTC. The dates in the display cases are chosen
    // around this moment, so changing it can flip their expected results.
    double now = 1'765'000'000;
};

TEST_F(LegacyTest, DisplayTestsOfANotice) {
    struct Case {
        const char* what;
        Dictionary extra;
        int type;
        bool shown;
    };
    const std::string build = TQNoticeSettings::appVersion();  // "CFBundleVersion" of the resources
    // Each row changes only what it tests. The offset in "opens tomorrow" matters: midnight of 7
    // December at +09:00 is 15:00 UTC on the 6th, still about nine hours after now, so the notice
    // stays hidden. The update rows derive their versions from the running build, so they don't
    // depend on a fixed release number.
    const Case cases[] = {
        {"no dates", {}, 1, true},
        {"suspended", {{"status", "closed"}}, 1, false},
        {"closed yesterday", {{"close", "2025-12-05T00:00:00Z"}}, 1, false},
        {"opens tomorrow", {{"open", "2025-12-07T00:00:00+09:00"}}, 1, false},
        {"open now", {{"open", "2025-12-01T00:00:00Z"}, {"close", "2025-12-31T00:00:00Z"}}, 1, true},
        {"os major.minor", {{"osVersion", "7.1"}}, 1, true},
        {"os list", {{"osVersion", "7.1.2,8.0"}}, 1, true},
        {"os other", {{"osVersion", "8.0,8.1"}}, 1, false},
        {"os all", {{"osVersion", "ALL"}}, 1, true},
        {"event link without link", {}, 4, false},
        {"event link", {{"linkURL", "https://example.test/e"}}, 4, true},
        {"update equal to the build", {{"updateVersion", build}, {"linkURL", "itms-apps://x"}}, 2, false},
        {"update newer", {{"updateVersion", build + "0"}, {"linkURL", "itms-apps://x"}}, 2, true},
        {"update without link", {{"updateVersion", build + "0"}}, 2, false},
        {"update for older builds", {{"updateVersion", build + "0"}, {"linkURL", "itms-apps://x"}, {"targetVersion", "0.1"}}, 2, false},
    };
    for (const Case& c : cases) EXPECT_EQ(item(1, c.type, c.extra)->shouldDisplay(), c.shown) << c.what;

    // Registration comes before the round trip so that the unarchiver can rebuild this type. The
    // cast gives null for anything else, and the ASSERT stops the test before back is used.
    TQNoticeItem::registerArchiveClass();
    const auto original = item(3, 2, {{"open", "2025-12-01T00:00:00Z"}, {"linkURL", "itms-apps://x"}, {"forceUpdate", Value()}});
    auto back = std::dynamic_pointer_cast<TQNoticeItem>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(
        platform::foundation::KeyedArchiver::archivedDataWithRootObject(*original)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->seq, 3);
    EXPECT_EQ(back->openDate->timeIntervalSince1970(), original->openDate->timeIntervalSince1970());
    EXPECT_EQ(back->linkUrl->absoluteString(), "itms-apps://x");
    EXPECT_EQ(back->forceUpdate, "");  // a JSON null reads as the empty text
    // This comparison goes by number: 10 is higher than 9, although "1.10" comes before "1.9"
    // character by character. The ordering test below relies on the other reading.
    EXPECT_TRUE(item(1, 2, {{"updateVersion", "1.10"}})->isHighVersionThan("1.9"));
}

TEST_F(LegacyTest, MarksArePerLanguageAndKeepTwenty) {
    auto english = item(5, 1, {}, "en");
    // The mark goes into the shared settings under the sequence number and language, which is why
    // a newly built Japanese notice with the same number 5 still displays.
    english->markAsRead();
    EXPECT_FALSE(english->shouldDisplay());
    EXPECT_TRUE(item(5, 1, {}, "ja")->shouldDisplay());
    for (int seq = 100; seq < 120; ++seq) TQNoticeSettings::markAsRead_withLanguage(seq, "en");  // the 21st drops seq 5
    EXPECT_TRUE(item(5, 1, {}, "en")->shouldDisplay());

    struct Case {
        int interval;
        double later;
        bool hidden;
    };
    // Interval 0 hides the notice with no end seen even after 1e6 seconds, and -1 doesn't hide it
    // at all. A positive interval excludes its own end: with 60 the notice is hidden after 59
    // seconds and back at exactly 60.
    for (const Case& c : {Case{0, 1e6, true}, Case{-1, 0, false}, Case{60, 59, true}, Case{60, 60, false}}) {
        // Every row marks the same notice 7, so the previous row's mark has to go first.
        TQNoticeSettings::clearNoticeInfo();
        const double start = now;
        TQNoticeSettings::markAsInterval_withLanguage(7, "en");
        now = start + c.later;
        EXPECT_EQ(TQNoticeSettings::isInterval_withTime_withLanguage(7, c.interval, "en"), c.hidden) << c.interval;
        now = start;
    }
}

TEST_F(LegacyTest, OrderingKeepsMaintenanceAloneAndOneUpdate) {
    TQNoticeManager::List list{item(1, 1), item(2, 9), item(3, 2)};
    // A type 9 notice pushes out everything else, wherever it stands in the list: of sequence
    // numbers 1, 2 and 3 only 2 remains.
    auto sorted = *TQNoticeManager::displaySortList(list);
    ASSERT_EQ(sorted.size(), 1u);
    EXPECT_EQ(sorted[0]->seq, 2);

    // Two updates compete and one is chosen. Text comparison ranks "1.9" above "1.10" because '9'
    // is greater than '1', so a wins. It also ends up with the display interval 3 that came from
    // b, in place of its own 5, so sorting changes the items passed in.
    auto a = item(10, 2, {{"updateVersion", "1.9"}, {"displayInterval", 5}});
    auto b = item(11, 2, {{"updateVersion", "1.10"}, {"displayInterval", 3}});
    auto c = item(12, 2, {{"updateVersion", "1.8"}, {"forceUpdate", "Y"}});
    sorted = *TQNoticeManager::displaySortList(TQNoticeManager::List{item(1, 1), a, b});
    EXPECT_TRUE(a->isUpdate());  // "1.9" sorts before "1.10" as text
    EXPECT_FALSE(b->isUpdate());
    EXPECT_EQ(a->displayInterval, 3);
    // The forced update wins although its version 1.8 is lower than 1.9, and it is placed ahead of
    // the normal notice that came first in the input.
    sorted = *TQNoticeManager::displaySortList(TQNoticeManager::List{item(1, 1), a, c});
    EXPECT_EQ(sorted.front()->seq, 12);  // a forced update goes first
    // No list stays no list; it is not turned into an empty one.
    EXPECT_FALSE(TQNoticeManager::displaySortList(std::nullopt));
}

// The notice list is logged with each notice's description; no list logs as none.
TEST_F(LegacyTest, DebugPrintLogsTheNoticeList) {
    auto manager = TQNoticeManager::sharedNoticeManager();
    {
        // The inner block ends this capture before the list is set, so the second capture holds
        // only the output of the second call.
        snapora::testing::LogCapture log;
        manager->debugPrint();
        EXPECT_TRUE(log.contains("notice list = (null)"));
    }
    const auto first = item(7, 1), second = item(8, 2);
    manager->setNoticeList(TQNoticeManager::List{first, second});
    snapora::testing::LogCapture log;
    manager->debugPrint();
    // This prefix would also match "notice list = (null)", so it is the two description checks
    // that prove the items were printed.
    EXPECT_TRUE(log.contains("notice list = ("));
    EXPECT_TRUE(log.contains(first->description()));
    EXPECT_TRUE(log.contains(second->description()));
}

TEST_F(LegacyTest, PopupsByTypeAndTheirPresses) {
    struct Case {
        int type;
        Dictionary extra;
        std::vector<std::string> buttons;
    };
    // The order of the titles is part of the expectation, because a press is identified by index
    // alone. "Don't show again." is first or second depending on whether there is a link, and a
    // forced update offers nothing but "Update", even with an interval set.
    const Case cases[] = {
        {9, {{"linkURL", "https://e.test"}}, {"Display", "Terminate"}},
        {9, {}, {"Terminate"}},
        {1, {{"linkURL", "https://e.test"}}, {"View", "Close"}},
        {1, {}, {"Ok"}},
        {3, {{"displayInterval", 1}, {"linkURL", "https://e.test"}}, {"Don't show again.", "Go event page.", "Later"}},
        {3, {{"displayInterval", 1}}, {"Later", "Don't show again."}},
        {3, {{"linkURL", "https://e.test"}}, {"Go event page.", "Close"}},
        {3, {}, {"Close"}},
        {2, {{"displayInterval", 1}}, {"Don't show again.", "Update", "Later"}},
        {2, {}, {"Update", "Close"}},
        {2, {{"forceUpdate", "Y"}, {"displayInterval", 1}}, {"Update"}},
    };
    auto popups = TQNoticeUIManager::sharedNoticeUIManager();
    for (const Case& c : cases) {
        gAlerts.clear();
        auto notice = item(1, c.type, c.extra);
        // The notice goes straight to the popups without passing through displaySortList, so the
        // mark of the chosen update is set by hand.
        notice->update = true;
        popups->setNoticeList({notice});
        popups->showNextNotice();
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], c.buttons) << c.type;
    }
    // A normal notice without a link: "Ok" once, read on closing.
    gAlerts.clear();
    popups->setNoticeList({item(2, 1, {}, "fr")});
    popups->showNextNotice();
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], (std::vector<std::string>{"Ok"}));  // an unsupported language reads English
    // Index 0 is the "Ok" button. With no link to follow, pressing it counts as having read the
    // notice.
    popups->alertView_clickedButtonAtIndex(*popups->currentAlertView(), 0);
    EXPECT_TRUE(TQNoticeSettings::isRead_withLanguage(2, "fr"));
    // The current notice is not necessarily cleared by the time the press returns, so the test
    // runs the loop until it is. The alert count afterwards shows that no further popup followed.
    ASSERT_TRUE(runUntil([] { return !TQNoticeUIManager::sharedNoticeUIManager()->currentNoticeItem(); }));
    EXPECT_EQ(gAlerts.size(), 1u);

    // An update with interval 0: "Close" postpones it and every other unchosen update notice.
    auto chosen = item(3, 2, {{"linkURL", "itms-apps://x"}});
    chosen->update = true;
    auto other = item(4, 2);
    popups->setNoticeList({chosen, other});
    popups->showNextNotice();
    // Without an interval the buttons are "Update" and "Close", so index 1 is "Close". Both
    // notices are then hidden under interval 0, and the empty URL list shows that the link was not
    // followed.
    popups->alertView_clickedButtonAtIndex(*popups->currentAlertView(), 1);
    EXPECT_TRUE(TQNoticeSettings::isInterval_withTime_withLanguage(3, 0, "en"));
    EXPECT_TRUE(TQNoticeSettings::isInterval_withTime_withLanguage(4, 0, "en"));
    EXPECT_TRUE(platform::ui::Application::sharedApplication().openedURLs().empty());
}

TEST_F(LegacyTest, MaintenanceEndsTheProcess) {
    // The threadsafe style starts the test binary afresh for the child process, so the exit
    // doesn't depend on threads already running here. The parent only sees the exit code and the
    // text on standard error.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto popups = TQNoticeUIManager::sharedNoticeUIManager();
            popups->setNoticeList({item(1, 9)});
            popups->showNextNotice();
            popups->alertView_clickedButtonAtIndex(*popups->currentAlertView(), 0);
        },
        ::testing::ExitedWithCode(0), "exiting with status 0");
}

TEST_F(LegacyTest, ACheckFetchesFiltersAndShowsAgainstTheServer) {
    const auto root = (snapora::testing::resourcesPath() / "tour" / "notice").string();
    snapora::tools::ContentServer server(root);
    ASSERT_TRUE(server.start());
    // The variable is set before the configuration is reset, so that the next lookup picks up the
    // local server's address.
    setenv("SNAPORA_LEGACY_NOTICE_SERVER", server.baseURL().c_str(), 1);
    platform::net::ServerConfiguration::resetForTesting();
    auto manager = TQNoticeManager::sharedNoticeManager();
    manager->appId = "snapora";
    manager->language = "ja";
    manager->checkNotice();
    // The request and the popup complete through the run loop. A recorded alert means that
    // fetching, filtering and showing have all finished.
    ASSERT_TRUE(runUntil([] { return !gAlerts.empty(); }));
    const auto sent = server.requestsForPath("/notice/list.kez");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "os=iphone&app=snapora&fmt=json&lng=ja&api=2.2");
    EXPECT_EQ(gAlerts[0], (std::vector<std::string>{"確認"}));
    EXPECT_EQ(manager->noticeList()->size(), 2u);

    // A bad list: an empty one and its log line.
    snapora::testing::LogCapture log;
    // The server now answers with an HTML body instead of a list. Requesting and handling are
    // called directly here, so the result can be checked without waiting, and it must be an empty
    // list rather than no list.
    server.setMode("/notice/list.kez", snapora::tools::ResponseMode::HTMLBody);
    EXPECT_TRUE(manager->didGetNoticeItemsResult(manager->requestNoticeData())->empty());
    EXPECT_TRUE(log.contains("server returned error"));

    // The update check: one request within ten minutes, a notification each time.
    TQUpdateChecker::setPhase_language_appID_deviceType(2, std::string("de"), std::string("snapora"), 1);
    int notifications = 0;
    std::shared_ptr<TQUpdateInfo> announced;
    // Counts every announcement and keeps the latest record. The handler refers to the local
    // variables above, which therefore have to outlive its use.
    auto token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        TQDidCheckNewVersionNotification, nullptr, [&](const platform::foundation::Notification& note) {
            ++notifications;
            announced = std::dynamic_pointer_cast<TQUpdateInfo>(note.userInfo.at("updateInfo").asObject());
        });
    TQUpdateChecker::checkNewVersion();
    ASSERT_TRUE(runUntil([&] { return notifications == 1; }));
    EXPECT_EQ(announced->version, "2.2.0");
    // The second check announces the stored record before it returns, so no waiting is needed. The
    // request count below stays at one.
    TQUpdateChecker::checkNewVersion();
    EXPECT_EQ(notifications, 2);  // fresh: announced at once
    const auto asked = server.requestsForPath("/tqapp/get.kez");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query, "os=iphone&appId=snapora&lng=de&fmt=json&api=3.0");
    EXPECT_EQ(TQUpdateChecker::menuTextWithLanguage(std::string("de")), "Version");

    // Expired and failing: the stored record comes back re-stamped.
    now += 601;
    // The clock has moved 601 seconds, one more than the ten minutes a record stays fresh, so a
    // new request is made, and the dropped connection makes it fail.
    server.setMode("/tqapp/get.kez", snapora::tools::ResponseMode::Drop);
    TQUpdateChecker::checkNewVersion();
    ASSERT_TRUE(runUntil([&] { return notifications == 3; }));
    EXPECT_EQ(announced->version, "2.2.0");
    // The failed check renews the date as well as announcing the old version, so the record's age
    // is counted from this attempt.
    EXPECT_EQ(announced->updatedDate->timeIntervalSince1970(), now);
    unsetenv("SNAPORA_LEGACY_NOTICE_SERVER");
}

TEST_F(LegacyTest, UpdateCheckTexts) {
    // The texts depend on how a version compares with the running build: equal, newer or empty.
    // The test therefore builds its versions from the real build string. Without a language the
    // English texts are used.
    const std::string build = TQNoticeSettings::appVersion();
    const TQUpdateInfo same(build, "x");
    EXPECT_EQ(TQUpdateChecker::messageForUpdateInfo_language(same, std::nullopt), "Latest Version (" + build + ") installed.");
    EXPECT_EQ(TQUpdateChecker::confirmTextForUpdateInfo_language(same, std::nullopt), "Close");
    const TQUpdateInfo newer(build + ".1", "x");
    EXPECT_EQ(TQUpdateChecker::confirmTextForUpdateInfo_language(newer, std::string("ja")), "アップデート");
    EXPECT_EQ(TQUpdateChecker::closeTextForUpdateInfo_language(newer, std::nullopt), "Later");
    const TQUpdateInfo unknown("", "");
    EXPECT_EQ(TQUpdateChecker::messageForUpdateInfo_language(unknown, std::nullopt), "Unable to check for latest version.");
    // The description prints its date as a date prints itself, not as raw seconds.
    TQUpdateInfo dated("2.2.0", "https://example.test/app");
    const auto date = platform::foundation::Date::withTimeIntervalSince1970(1262304000);
    dated.updatedDate = date;
    const std::string printed = platform::foundation::dateDescription(date);
    // The first second of 2010 in UTC: the last evening of 2009 west of Greenwich.
    EXPECT_TRUE(printed.find("2010") != std::string::npos || printed.find("2009") != std::string::npos) << printed;
    EXPECT_EQ(dated.description(), "version = 2.2.0\n updatedDate = " + printed + "\n updateLink = https://example.test/app\n");
    EXPECT_EQ(dated.description().find("1262304000"), std::string::npos);
    dated.updatedDate.reset();
    EXPECT_EQ(dated.description(), "version = 2.2.0\n updatedDate = (null)\n updateLink = https://example.test/app\n");
    // A failed first check with nothing stored: an empty record, not stored.
    TQUpdateChecker::didReceiveUpdateInfo(nullptr);
    EXPECT_EQ(TQUpdateChecker::currentUpdateInfo()->version, "");
    EXPECT_FALSE(TQUpdateChecker::updateInfoFromUserDefaults());
}

TEST_F(LegacyTest, TheEventPageMarksAndGoesOn) {
    // The page is presented from a real root controller in a key window, so its view is loaded the
    // way it is in the application.
    auto window = std::make_shared<platform::ui::Window>();
    auto root = std::make_shared<platform::ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // The link points at a loopback port, so the page can start a load without an outside server.
    // The non-zero interval is what gives the page its "Don't show again." button.
    auto notice = item(8, 4, {{"linkURL", "https://127.0.0.1:1/event"}, {"displayInterval", 1}});
    auto page = std::make_shared<TQBasicEventViewController>(notice);
    root->presentViewController_animated_completion(page, false, nullptr);
    ASSERT_TRUE(page->noReadButton());
    EXPECT_EQ(page->noReadMsgLabel()->text(), "Don't show again.");
    EXPECT_EQ(startedLoad(*page->webView(), "https://127.0.0.1:1/event"), "https://127.0.0.1:1/event");
    EXPECT_EQ(page->closeButton()->frame().size.width, 43);
    // A clicked link is refused by the web view and handed to the application, which opens it
    // outside the page.
    EXPECT_FALSE(page->webView_shouldStartLoadWithRequest_navigationType(
        *page->webView(), platform::net::URLRequest(*platform::foundation::URL::URLWithString("https://example.test/x")),
        platform::ui::WebViewNavigationType::LinkClicked));
    EXPECT_EQ(platform::ui::Application::sharedApplication().openedURLs().back(), "https://example.test/x");
    page->noReadButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_TRUE(TQNoticeSettings::isRead_withLanguage(8, "en"));

    auto once = std::make_shared<TQBasicEventViewController>(item(9, 4, {{"linkURL", "https://127.0.0.1:1/e"}}));
    // This page is never presented, so its view has to be loaded explicitly before its buttons
    // exist.
    once->loadViewIfNeeded();
    EXPECT_FALSE(once->noReadButton());  // interval 0: close only
    once->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // Closing with interval 0 leaves an interval mark, not a read mark, and under interval 0 that
    // mark keeps hiding the notice.
    EXPECT_TRUE(TQNoticeSettings::isInterval_withTime_withLanguage(9, 0, "en"));

    const auto full = TQNoticeResource::highImageWithName("popup_notice_event_popup_bg_01");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size().width, 554);
    EXPECT_EQ(TQNoticeResource::imageWithName("popup_notice_event_popup_check_02")->size().height, 19);
}

}  // namespace
