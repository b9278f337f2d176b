// The settings root: its rows per language, where each row leads, the new marks, the version
// check and how it closes.
#include "SettingsTestSupport.h"

#include <functional>

#include "foundation/SPXUtility.h"
#include "notice/QBAppInfo.h"
#include "platform/foundation/URL.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "settings/SPXChoiceSettingPages.h"
#include "settings/SPXSettingsFrame.h"
#include "settings/SettingsPageViewController.h"
#include "settings/SettingsViewCell.h"
#include "ui/SPXWebViewController.h"

using settingstest::labelTexts;

namespace {

// Plays the screen that opened Settings. Every callback the page makes is appended as text to one
// list, so a test can compare which calls came and in what order. It only records and closes
// nothing itself, so the page stays on screen after a reported Back and a test can go on using it.
class RecordingOpener : public SPXSettingsPageViewControllerDelegate {
public:
    void settingsPageViewController_willCloseWithSkinChange(SettingsPageViewController*, bool changed) override {
        calls.push_back(changed ? "willClose YES" : "willClose NO");
    }
    void didTapBack(SettingsPageViewController*) override { calls.push_back("didTapBack"); }
    bool answersDidTapBack() const override { return answers; }
    std::vector<std::string> calls;
    // What the page is told when it asks whether the opener handles Back. With true the page
    // reports the tap and leaves the closing to the opener; with false it pops itself.
    bool answers = true;
};

// Each test drives one root page at a time, held in `page`. Rows are triggered through actionRow
// and results are read from the navigation stack, the opened links, the alerts and the recorded
// clicks.
class SettingsPageTest : public settingstest::SettingsTest {
protected:
    // The page is let go before the base class tears down, so the fixture no longer holds it while
    // the surroundings it was shown in are taken apart.
    void TearDown() override {
        page.reset();
        SettingsTest::TearDown();
    }
    // Builds a new page at each call, so settings stored just before are the ones it opens with.
    // The delegate is set before the page is shown, because the page ignores version and notice
    // answers without one. Clicks gathered up to here are dropped, so a later takeClicks compares
    // only what the test itself did.
    std::shared_ptr<SettingsPageViewController> showRoot() {
        page = std::make_shared<SettingsPageViewController>();
        page->setDelegate(opener);
        show(page);
        takeClicks();
        return page;
    }
    // Asks the page as the table's data source, so it also works for rows outside the visible
    // part. What it returns need not be the cell on screen; for that, newMarkShown goes through
    // the table. The result is null if the cell is of another class.
    std::shared_ptr<SettingsViewCell> cell(std::int64_t row) {
        return std::dynamic_pointer_cast<SettingsViewCell>(
            page->tableView_cellForRowAtIndexPath(*page->tableView(), platform::ui::IndexPath(0, row)));
    }
    // Looks at the live cell in the table, not one built for the purpose. The table has cells just
    // for rows in view, so the row is scrolled to the middle and laid out first. A missing cell or
    // a missing mark view also answers false, the same as a hidden mark.
    bool newMarkShown(std::int64_t row) {
        page->tableView()->scrollToRowAtIndexPath_atScrollPosition_animated(platform::ui::IndexPath(0, row),
                                                                           platform::ui::TableViewScrollPosition::Middle, false);
        page->tableView()->layoutIfNeeded();
        auto shown = std::dynamic_pointer_cast<SettingsViewCell>(page->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath(0, row)));
        if (!shown) return false;
        auto mark = shown->settingButton()->viewWithTag(SPXSettingsFrame::kNewMarkTag);
        return mark && !mark->isHidden();
    }

    // Shared by all pages a test opens, so its list of calls runs on across several showRoot
    // calls.
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<SettingsPageViewController> page;
};

// Row 18 closes the list in every tested language but Japanese, so there it is 80 points high with
// the box image setting_box03. Japanese has a row 19 after it, so row 18 drops to 44 points and
// takes setting_box02.
TEST_F(SettingsPageTest, RowsAndBoxesFollowTheLanguage) {
    struct Case {
        const char* language;
        std::int64_t rows;
        double privacyHeight;
        const char* privacyBox;
        const char* languageName;
    };
    const Case cases[] = {
        {"ja", 20, 44, "setting_box02", "日本語"},
        {"en", 19, 80, "setting_box03", "English"},
        {"pt-PT", 19, 80, "setting_box03", "Português (Portugal)"},
        {"ko", 19, 80, "setting_box03", "한국어"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Stored before the page is made, because the row count, heights and box images are
        // checked on a page that opens in this language.
        SPXSettings::setUserLanguage_isSync(std::string(c.language), true);
        showRoot();
        EXPECT_EQ(page->numberOfRows(), c.rows);
        EXPECT_EQ(page->tableView_numberOfRowsInSection(*page->tableView(), 0), c.rows);
        EXPECT_EQ(page->heightForRow(18), c.privacyHeight);
        EXPECT_EQ(cell(18)->boxImageName(), c.privacyBox);
        EXPECT_EQ(cell(2)->valueLabel()->text(), c.languageName);
        if (c.rows == 20) { EXPECT_FALSE(cell(19)->settingButton()->isHidden()); }
        // Clears the stack for the next language. The fixture still owns the popped page, so the
        // Korean one from the last round stays usable for the checks after the loop.
        navigation->popToRootViewControllerAnimated(false);
    }
    // The fixed heights and boxes of the groups, and the rows without an arrow.
    const std::vector<double> heights = {60, 44, 44, 44, 65, 44, 44, 45, 65, 45, 65, 44, 44, 44, 44, 44, 45, 65};
    // The list holds 18 heights, for rows 0 to 17. Row 18 is left out because its height depends
    // on the language and is checked in the loop above.
    for (std::size_t row = 0; row < heights.size(); ++row) EXPECT_EQ(page->heightForRow(row), heights[row]) << row;
    for (std::int64_t row = 0; row < 19; ++row) {
        // The rows without an arrow are those that push no page: 8, 9, 17 and 18 open links
        // outside, 12 presents the browser over the page and 13 runs the version check.
        const bool arrowless = row == 8 || row == 9 || row == 12 || row == 13 || row == 17 || row == 18;
        EXPECT_EQ(cell(row)->hasArrow(), !arrowless) << row;
        EXPECT_EQ(cell(row)->settingButton()->tag(), row);
    }
    EXPECT_EQ(cell(0)->boxImageName(), "setting_box01");
    EXPECT_EQ(cell(3)->boxImageName(), "setting_box03");
    EXPECT_EQ(cell(16)->boxImageName(), "setting_box03");
    // A code without a display name of its own falls back to the English name instead of an empty
    // text.
    EXPECT_EQ(SettingsViewCell::languageDisplayName("nl"), "English");
}

// The language row's value stands on its title's line, at its measured width 45 points before the
// edge, whatever the script's line height.
TEST_F(SettingsPageTest, TheLanguageValueIsCentredOnItsTitle) {
    // Latin, Japanese, Thai and Devanagari text differ in line height, which is what could push
    // the value off the title's line.
    for (const char* language : {"en", "ja", "th", "hi"}) {
        SCOPED_TRACE(language);
        SPXSettings::setUserLanguage_isSync(std::string(language), true);
        showRoot();
        auto row = cell(2);
        const auto title = row->titleLabel()->frame();
        const auto value = row->valueLabel()->frame();
        // The title's top is fixed at 11, so a taller script moves its middle down. The value has
        // to follow that middle; a fixed top of its own would fit one script and miss another.
        EXPECT_EQ(title.origin.y, 11);
        EXPECT_NEAR(value.midY(), title.midY(), 0.01);
        // The right edge is the fixed side, so a longer language name grows to the left.
        EXPECT_NEAR(value.maxX(), SPXSettingsFrame::screenWidth() - 45, 0.01);
        navigation->popToRootViewControllerAnimated(false);
    }
}

// Settings stand upright only: opened while the interface lies on its side, the root brings it
// back to portrait and leaves nothing presented.
TEST_F(SettingsPageTest, OpenedOnItsSideTheRootTurnsTheInterfaceUpright) {
    auto& application = platform::ui::Application::sharedApplication();
    // The start has to be landscape for certain. If the turn failed here, the portrait check at
    // the end would pass without the page having done anything.
    ASSERT_TRUE(platform::ui::ViewController::turnDeviceToInterfaceOrientation(platform::ui::InterfaceOrientation::LandscapeLeft, 0));
    ASSERT_EQ(application.statusBarOrientation(), platform::ui::InterfaceOrientation::LandscapeLeft);
    showRoot();
    // Gives the turn back to portrait time to finish before the orientation and the presented
    // screens are read.
    run(1);
    EXPECT_EQ(application.statusBarOrientation(), platform::ui::InterfaceOrientation::Portrait);
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(topClassName(), "SettingsPageViewController");
}

TEST_F(SettingsPageTest, LauncherRowReadsTheStartType) {
    SPXSettings::setUserLanguage_isSync(std::string("en"), true);
    // Of the three values just 10 reads as Camera. Both 9 and 2 read as Home: 2 is what the
    // launcher page stores for its home row, and 9 is another stored value that must show the same
    // text.
    for (const auto& [type, text] : std::vector<std::pair<int, std::string>>{{10, "Camera"}, {9, "Home"}, {2, "Home"}}) {
        SPXSettings::setCameraStartType_isSync(type, true);
        showRoot();
        EXPECT_EQ(cell(0)->valueLabel()->text(), text) << type;
        navigation->popToRootViewControllerAnimated(false);
    }
}

// One page serves all the rows. For each, the row's action runs, the class on top of the stack is
// compared, and the clicks are compared as a whole list, so a row with an empty list must record
// nothing.
TEST_F(SettingsPageTest, RowsOpenTheirPagesAndRecordTheirClicks) {
    SPXSettings::setUserLanguage_isSync(std::string("ja"), true);
    struct Case {
        std::int64_t row;
        const char* pushed;
        std::vector<std::string> clicks;
    };
    const Case cases[] = {
        {0, "SPXHomeLaunchSettingViewController", {"mst_mnu.startpage"}},
        {1, "SPXBasicSettingViewController", {"mst_mnu.generalsetting"}},
        {2, "SPXLanguageSettingViewController", {"set_gne.language"}},
        {4, "SPXSelfCameraSettingViewController", {"mst_mnu.takephotosetting"}},
        {5, "SPXSettingsEditingViewController", {}},
        {6, "SPXPhotoSettingViewController", {"mst_mnu.savesetting"}},
        {7, "SharingSettingsPageViewController", {"mst_mnu.connectsetting"}},
        {11, "QBBoardViewController", {"mst_mnu.help"}},
        {14, "SPXSerialNumberCopyViewController", {}},
        {16, "SPXLicenseViewController", {}},
    };
    showRoot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        page->actionRow(c.row);
        // The push has to settle before the top of the stack is read.
        run();
        EXPECT_EQ(topClassName(), c.pushed);
        EXPECT_EQ(takeClicks(), c.clicks);
        // Goes back to this page and not to the navigation root, since the next row is run on the
        // same page.
        navigation->popToViewController_animated(page, false);
        run();
    }
    // Row 3 (the home design screen) is opened by the router: the router's flow tests cover it.
}

// A drag that starts on a row of Settings or of the Language page scrolls the list however long the
// press rested first: the row's button gives up its highlight and its tap. A tap still runs the
// row, quick or after a rest.
TEST_F(SettingsPageTest, ADragFromARowScrollsTheListEvenAfterARest) {
    using platform::ui::EventInjector;
    SPXSettings::setUserLanguage_isSync(std::string("en"), true);
    // What is seen while the finger is still down. Both values have to be read before the release,
    // which ends the highlight and may let the list move on.
    struct Pressed {
        double offsetWhileHeld = 0;
        bool highlightedWhileHeld = false;
    };
    // Presses the button's middle, rests, then draws the finger 150 points up (or lifts it there).
    const auto press = [&](const std::shared_ptr<platform::ui::Button>& button, double rest, bool drag,
                           const std::shared_ptr<platform::ui::TableView>& table) {
        // Converting to no particular view gives window coordinates, which is where the injected
        // touch has to land however far the list is scrolled.
        const auto frame = button->convertRect_toView(button->bounds(), nullptr);
        const platform::graphics::Point at{frame.midX(), frame.midY()};
        auto touches = EventInjector::touchDown({at});
        if (rest > 0) EventInjector::wait(rest);
        // Fifteen moves of 10 points, one per frame, so the last lands at at.y - 150. A tap skips
        // the loop and keeps the finger where it went down.
        for (int i = 1; drag && i <= 15; ++i) {
            EventInjector::wait(EventInjector::kFrameInterval);
            EventInjector::touchMove(touches, {{at.x, at.y - 10 * i}});
        }
        Pressed pressed{table->contentOffset().y, button->isHighlighted()};
        EventInjector::touchUp(touches);
        // Long enough for a scroll to come to rest or for a tapped row to push its page before the
        // caller looks at the result.
        run(2);
        return pressed;
    };
    // The drags vary how long the button holds the touch before the first move; the taps repeat
    // the shortest and the longest rest without moving. Together they show that a drag wins after
    // a rest while a rested tap still counts.
    const struct {
        const char* name;
        double rest;
        bool drag;
    } cases[] = {
        {"drag at once", 0, true},
        {"drag 50 ms after the press", 0.05, true},
        {"drag after a 200 ms rest", 0.2, true},
        {"quick tap", 0, false},
        {"tap after a 200 ms rest", 0.2, false},
    };

    showRoot();
    // Made here but shown when its turn comes in the loop, so its table is left null in the list
    // below and asked for then.
    auto language = std::make_shared<SPXLanguageSettingViewController>();
    // What differs between the two pages. The button is looked up through a function before each
    // press, because the table may use another cell for the row after it has scrolled.
    const struct {
        const char* name;
        std::shared_ptr<platform::ui::TableView> table;
        std::function<std::shared_ptr<platform::ui::Button>()> row;
        std::function<bool()> rowRan;  // answers whether the row's tap ran, and undoes it
    } pages[] = {
        {"settings", page->tableView(),
         [&]() -> std::shared_ptr<platform::ui::Button> {
             auto shown = std::dynamic_pointer_cast<SettingsViewCell>(
                 page->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath(0, 1)));
             return shown ? shown->settingButton() : nullptr;
         },
         [&] {
             // The answer has to be read before the pop takes the pushed page away. If nothing was
             // pushed, the page is already on top and the pop changes nothing.
             const bool pushed = topClassName() == "SPXBasicSettingViewController";
             navigation->popToViewController_animated(page, false);
             run();
             return pushed;
         }},
        {"language", nullptr,
         [&]() -> std::shared_ptr<platform::ui::Button> {
             auto shown = language->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath(0, 2));
             auto buttons = settingstest::viewsOf<platform::ui::Button>(shown ? shown->contentView() : nullptr);
             return buttons.empty() ? nullptr : buttons.front();
         },
         [&] {
             // Going back to row 0, the row for the stored "en", lets the next case tell whether
             // row 2 was chosen anew.
             const bool chosen = language->selectedRow() == 2;
             language->chooseRow(0);
             return chosen;
         }},
    };
    for (const auto& shown : pages) {
        SCOPED_TRACE(shown.name);
        // The names are plain character pointers, so one side is made a string to compare the text
        // and not the addresses.
        if (std::string(shown.name) == "language") show(language);
        auto table = shown.table ? shown.table : language->tableView();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Every case starts at the top: the drag check counts its points from zero, and the
            // tap check expects the offset to be zero still.
            table->setContentOffset_animated({0, 0}, false);
            table->layoutIfNeeded();
            run();
            auto button = shown.row();
            ASSERT_TRUE(button);
            const Pressed pressed = press(button, c.rest, c.drag, table);
            if (c.drag) {
                // The finger travels 150 points. Asking for more than 100 leaves room for the part
                // of the way that passes before the list starts to follow.
                EXPECT_GT(pressed.offsetWhileHeld, 100) << "the list did not follow the finger";
                EXPECT_FALSE(pressed.highlightedWhileHeld) << "the row stayed lit while the list moved";
                // rowRan also undoes what the row did, so it is called once per case, in the drag
                // branch as well.
                EXPECT_FALSE(shown.rowRan()) << "the drag ran the row";
            } else {
                EXPECT_EQ(table->contentOffset().y, 0);
                EXPECT_TRUE(shown.rowRan()) << "the tap did not run the row";
            }
        }
    }
}

TEST_F(SettingsPageTest, OutsideLinksAndTheBlogBrowser) {
    SPXSettings::setUserLanguage_isSync(std::string("ja"), true);
    auto& application = platform::ui::Application::sharedApplication();
    // The terms and privacy pages come from the terms server this machine runs, on the localised path.
    auto servers = platform::net::ServerConfiguration::current();
    servers.noticeTermsServer = "https://127.0.0.1:8443";
    platform::net::ServerConfiguration::overrideForTesting(servers);
    showRoot();
    page->actionRow(8);
    page->actionRow(17);
    page->actionRow(18);
    page->actionRow(19);
    // The checks below use the first four entries by position, so the count is settled first.
    ASSERT_EQ(application.openedURLs().size(), 4u);
    EXPECT_NE(application.openedURLs()[0].find("itms-apps://"), std::string::npos);
    EXPECT_NE(application.openedURLs()[0].find("/WebObjects/MZStore.woa/wa/viewContentsUserReviews?pageNumber=0&sortOrdering=1"
                                               "&type=Purple+Software&mt=8&id="),
              std::string::npos);
    EXPECT_EQ(application.openedURLs()[1], "https://127.0.0.1:8443/terms/ja/");
    EXPECT_EQ(application.openedURLs()[2], "https://127.0.0.1:8443/privacy/ja/");
    EXPECT_NE(application.openedURLs()[3].find("/vomo_common_ebizrule/?lang=ja"), std::string::npos);
    // Four rows were run but three clicks are expected: row 19, the one just Japanese has, records
    // none.
    EXPECT_EQ(takeClicks(), (std::vector<std::string>{"mst_mnu.rateitnow", "mst_mnu.termsofuse", "mst_mnu.privacypolicy"}));

    // The other camera app: its campaign link (with the advertising identifier) until it is installed.
    page->actionRow(9);
    // The list of opened links keeps growing, so from here on the newest entry is the one to look
    // at.
    const std::string campaign = application.openedURLs().back();
    for (const char* part : {"idfa=", "cs=velmo", "cm=beauty_popup", "cn=velmo_beauty", "hash=md5", "aid=", "url=", "tid="})
        EXPECT_NE(campaign.find(part), std::string::npos) << part;
    // With this scheme known to the device, the same row opens the app itself and no longer the
    // campaign link. Neither way records a click.
    application.installURLScheme("orbo");
    page->actionRow(9);
    EXPECT_EQ(application.openedURLs().back(), "orbo://");
    EXPECT_TRUE(takeClicks().empty());

    // The blog in the in-app browser, presented over the page: its localised path on the help
    // site, or on the blog site where one is configured; never the maker's host.
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    page->actionRow(12);
    run();
    auto browser = std::dynamic_pointer_cast<SPXWebViewController>(navigation->presentedViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->url().absoluteString(), servers.helpSite + "/ja/");
    EXPECT_EQ(takeClicks(), (std::vector<std::string>{"mst_mnu.snaporablog"}));
    // The first browser has to go before the row can present another one.
    browser->dismissViewControllerAnimated_completion(false, nullptr);
    run();
    servers.blogSite = "http://127.0.0.1:8190";
    // The page is not made again, so the second address also shows that the blog site is read at
    // the tap and not when the page opens.
    platform::net::ServerConfiguration::overrideForTesting(servers);
    page->actionRow(12);
    run();
    browser = std::dynamic_pointer_cast<SPXWebViewController>(navigation->presentedViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->url().absoluteString(), "http://127.0.0.1:8190/ja/");
    // Puts the server addresses back, so that other tests do not see the local ones set here.
    platform::net::ServerConfiguration::resetForTesting();
}

// Where nothing opens the rating and other-app links (no store, no browser: the desktop without
// one), each tap says so instead of doing nothing; an opened link shows no message.
TEST_F(SettingsPageTest, ALinkNothingOpensIsExplained) {
    SPXSettings::setUserLanguage_isSync(std::string("en"), true);
    auto& application = platform::ui::Application::sharedApplication();
    showRoot();
    page->actionRow(8);
    run();
    EXPECT_TRUE(alertTexts().empty()) << "an opened link was reported as not opened";
    // The rating link needs the first scheme and the campaign link the second, so with both gone
    // neither row has anything to open it.
    for (const char* scheme : {"itms-apps", "https"}) application.uninstallURLScheme(scheme);
    // Taken after the first rating link did open, so the comparison at the end shows that the two
    // failed taps added nothing.
    const std::size_t opened = application.openedURLs().size();
    for (const std::int64_t row : {8, 9}) {
        SCOPED_TRACE(row);
        page->actionRow(row);
        run();
        const auto alerts = alertTexts();
        ASSERT_EQ(alerts.size(), 1u) << "the tap gave no message";
        EXPECT_NE(std::find(alerts[0].begin(), alerts[0].end(), "This link cannot be opened: no app on this device opens it."),
                  alerts[0].end());
        // Takes the message away, so the next row's count of one is its own.
        SPXCustomAlertView::hideAllCustomAlertView();
        run();
    }
    EXPECT_EQ(application.openedURLs().size(), opened);
    // The rating row counts its click whether or not the link opens, hence twice. Row 9 counts
    // none.
    EXPECT_EQ(takeClicks(), (std::vector<std::string>{"mst_mnu.rateitnow", "mst_mnu.rateitnow"}));
}

TEST_F(SettingsPageTest, VersionCheckAlertsOnlyForANewerVersion) {
    SPXSettings::setUserLanguage_isSync(std::string("en"), true);
    showRoot();
    const std::string running = SPXSettings::getCurrentBundleShortVersion();
    ASSERT_FALSE(running.empty());
    auto info = std::make_shared<QBAppInfo>();
    info->marketAppLink = "itms-apps://itunes.apple.com/app/id1";

    page->actionRow(13);
    // One tap on the version row records two clicks whose names differ by a letter. Both are
    // compared as they stand.
    EXPECT_EQ(takeClicks(), (std::vector<std::string>{"mst_mnu.verioninfo", "mst_mnu.versioninfo"}));
    // The same version, an older one and an empty one bring no alert. The answers are handed to
    // the page directly, so no server takes part.
    for (const std::string& same : {running, std::string("0.9"), std::string("")}) {
        info->version = same;
        page->versionCheckAnswer(info);
        EXPECT_TRUE(alertTexts().empty()) << same;
    }
    // The store link is kept just when a newer version is found; the three answers before this one
    // also carried a link and left it unset.
    EXPECT_FALSE(page->appStoreURL());
    info->version = "999.0.1";
    page->versionCheckAnswer(info);
    run();
    const auto alerts = alertTexts();
    ASSERT_EQ(alerts.size(), 1u);
    const auto& texts = alerts[0];
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Version 999.0.1 is available. Update now?"), texts.end());
    EXPECT_EQ(page->appStoreURL(), info->marketAppLink);
    // Versions compare by their digit runs, not as text: against the running "11.1.0", "011.1.1"
    // is newer though it sorts first as text, "11.1.00" is the same though it sorts after, and
    // "9.9.9" is older though it sorts after.
    ASSERT_EQ(SPXSettings::getCurrentBundleShortVersion(), "11.1.0");
    // True means the running version is older than the one given, that is, an update exists. Here
    // 011 counts as 11, the middle numbers match, and 1 beats the running 0.
    EXPECT_TRUE(SettingsPageViewController::isOlderThan(std::string("011.1.1")));
    EXPECT_FALSE(SettingsPageViewController::isOlderThan(std::string("11.1.00")));
    // The last run is read as ten, not digit by digit: 10 is more than 0.
    EXPECT_TRUE(SettingsPageViewController::isOlderThan(std::string("11.1.10")));
    EXPECT_FALSE(SettingsPageViewController::isOlderThan(std::string("9.9.9")));
    SPXCustomAlertView::hideAllCustomAlertView();
    run();
    // An answer that comes after the opener went away is ignored.
    page->setDelegate(nullptr);
    // The answer still holds 999.0.1, which brought the alert before, so the missing delegate
    // alone keeps it away now.
    page->versionCheckAnswer(info);
    run();
    EXPECT_TRUE(alertTexts().empty());
}

TEST_F(SettingsPageTest, NewMarksFollowTheEditingFlagAndTheNoticeAnswers) {
    SPXSettings::setUserLanguage_isSync(std::string("en"), true);
    // Set before the page opens, which reads it to decide on the mark of row 5.
    SPXSettings::setSharePageEnablerNewMarkEnabled(true);
    showRoot();
    EXPECT_FALSE(page->isEditingNewMarkHidden());
    EXPECT_TRUE(newMarkShown(5));
    EXPECT_FALSE(newMarkShown(10));
    EXPECT_FALSE(newMarkShown(13));

    auto info = std::make_shared<QBAppInfo>();
    info->version = "999.0";
    // One answer lights two marks, on rows 10 and 13. The next checks read both flags on the page
    // and then the marks in the table.
    page->noticeAnswer(info, 3);
    EXPECT_TRUE(page->isShowNoticeUpdateNewMark());
    EXPECT_TRUE(page->isShowNoticeNewMark());
    EXPECT_TRUE(newMarkShown(10));
    EXPECT_TRUE(newMarkShown(13));
    page->tableView()->reloadData();
    EXPECT_TRUE(newMarkShown(13)) << "a fresh cell of row 13 takes its mark from the page";
    // An answer with no version info and a count of 0 takes the mark of row 10 away again.
    page->noticeAnswer(nullptr, 0);
    EXPECT_FALSE(newMarkShown(10));

    // The editing mark goes with the flag at the next appearance, without the notice service.
    SPXSettings::setSharePageEnablerNewMarkEnabled(false);
    // Called by hand in place of leaving and returning, since the flag is read again at each
    // appearance.
    page->viewWillAppear(false);
    EXPECT_TRUE(page->isEditingNewMarkHidden());
    EXPECT_FALSE(newMarkShown(5));

    // Without a delegate the answers change nothing.
    page->setDelegate(nullptr);
    // The empty answer above had already cleared this flag, so it would turn true here if the
    // count of 5 were taken up.
    page->noticeAnswer(info, 5);
    EXPECT_FALSE(page->isShowNoticeNewMark());
}

// Three Backs on one page: without a change, with a change, and with an opener that does not
// handle the closing.
TEST_F(SettingsPageTest, BackReportsTheHomeDesignChange) {
    SPXSettings::setUserLanguage_isSync(std::string("en"), true);
    showRoot();
    page->dismissCurrentPage();
    EXPECT_EQ(opener->calls, (std::vector<std::string>{"didTapBack"}));
    // Called as the home design screen would on closing. The page remembers the change and reports
    // it at the next Back.
    page->skinSettingViewController_willCloseMenuView(nullptr, true);
    page->dismissCurrentPage();
    EXPECT_EQ(opener->calls.back(), "willClose YES");
    EXPECT_EQ(takeClicks(), (std::vector<std::string>{"mst_mnu.backbutton", "mst_mnu.backbutton"}));

    // An opener that leaves the closing to the page: it pops itself.
    opener->answers = false;
    // Withdraws the change from before, so this Back has nothing to report.
    page->skinSettingViewController_willCloseMenuView(nullptr, false);
    page->dismissCurrentPage();
    run();
    EXPECT_NE(topClassName(), "SettingsPageViewController");
    // Still the two calls from the first Backs. The third added none, and the second reported the
    // change in place of didTapBack, not along with it.
    EXPECT_EQ(opener->calls.size(), 2u);
}

}  // namespace
