// The settings pages: what each one shows of the stored settings and what it stores (one table
// for the choice lists, one for the switches), the device identifier and the licence page.
#include "SettingsTestSupport.h"

#include <functional>
#include <regex>
#include <sstream>

#include "app/AppDelegate.h"
#include "app/SPXRemoteNotificationManager.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "foundation/UIDeviceIdentifierAddition.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "net/SPXReachability.h"
#include "platform/net/Reachability.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/LocationManager.h"
#include "platform/system/Pasteboard.h"
#include "platform/system/RemoteNotifications.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/TextView.h"
#include "platform/graphics/Image.h"
#include "settings/SPXChoiceSettingPages.h"
#include "settings/SPXSettingsFrame.h"
#include "settings/SPXSkinManager+Settings.h"
#include "settings/SPXSwitchSettingPages.h"
#include "settings/SPXTextPages.h"
#include "share/SPXVomoClient.h"
#include "skin/SPXSkinManager+Common.h"
#include "support/TestSupport.h"

using settingstest::labelTexts;
using settingstest::viewsOf;

namespace {

// Keeps the language codes it is told, in order, in place of switching any picker texts.
class GalleryLocale : public SPXGalleryLocaleManager {
public:
    void changeLanguageCode(const std::string& code) override { codes.push_back(code); }
    std::vector<std::string> codes;
};

// The language page telling the recording picker strings instead of the shared ones.
class LanguagePage : public SPXLanguageSettingViewController {
public:
    explicit LanguagePage(std::shared_ptr<GalleryLocale> gallery) : gallery_(std::move(gallery)) {}

protected:
    // The page asks for its gallery locale manager through this method, so overriding it is enough
    // to hear what Back passes on.
    std::shared_ptr<SPXGalleryLocaleManager> galleryLocaleManager() const override { return gallery_; }

private:
    std::shared_ptr<GalleryLocale> gallery_;
};

class SettingsPagesTest : public settingstest::SettingsTest {
protected:
    // Reads the stored number by its key. The getters in SPXSettings may answer differently from
    // what is stored: the shot location reads as off while permission is refused, though 1 is
    // still stored.
    static std::int64_t integer(const char* key) {
        return platform::foundation::UserDefaults::standardUserDefaults().integerForKey(key);
    }
    // The switch with the tag in the page's built rows.
    static std::shared_ptr<platform::ui::Switch> switchTagged(const std::shared_ptr<platform::ui::ViewController>& page,
                                                              std::int64_t tag) {
        // Searches the whole view tree of the page, so the caller needs no row position. Buttons
        // may share a tag with a switch; the search by class keeps them out.
        for (const auto& control : viewsOf<platform::ui::Switch>(page->view()))
            if (control->tag() == tag) return control;
        // Null means that the page has no such switch, which the low-end camera test uses to show
        // that a row is absent.
        return nullptr;
    }
    // Flips the switch as a finger would and sends its action.
    void flip(const std::shared_ptr<platform::ui::Switch>& control) {
        // Ends this helper but not the calling test, so callers that go on using the switch check
        // it themselves first.
        ASSERT_TRUE(control);
        // Setting the value in code does not count as a touch, so the action is sent separately
        // for the page to store anything.
        control->setOn(!control->isOn());
        control->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    }
};

// Each case stores a value, opens the page, compares the check marks, taps some rows, goes Back
// and compares what is stored then. Cases without taps matter too: Back stores the checked row
// even if nobody touched the list.
TEST_F(SettingsPagesTest, ChoiceListsStoreTheCheckedRowOnBack) {
    // One run through a choice page. The functions are called at different moments: the first
    // before the page is made, the second to make it, the last after Back.
    struct Case {
        const char* name;
        std::function<void()> stored;  // what the settings hold when the page opens
        std::function<std::shared_ptr<SPXChoiceSettingPage>()> make;
        std::int64_t checkedAtOpen;    // -1: none
        std::vector<std::int64_t> taps;
        std::vector<std::string> clicks;
        std::function<std::string()> read;  // the stored value after Back
        std::string expected;
    };
    auto startType = [] { return std::to_string(SPXSettings::getCameraStartType()); };
    auto taken = [] { return std::to_string(SPXSettings::getTakenResolutionSaveMode()); };
    auto edited = [] { return std::to_string(SPXSettings::getEditedResolutionSaveMode()); };
    auto shared = [] { return std::to_string(SPXSettings::getPhotoSharedResolutionSaveMode()); };
    auto language = [] { return SPXSettings::getQBLanguageCode(); };
    auto launcher = [] { return std::make_shared<SPXHomeLaunchSettingViewController>(); };
    auto takenPage = [] { return std::make_shared<SPXTakenResolutionSettingViewController>(); };
    auto editedPage = [] { return std::make_shared<SPXEditedResolutionSettingViewController>(); };
    auto sharedPage = [] { return std::make_shared<PhotoSharedResolutionSettingViewController>(); };
    // One recorder serves all the language cases, so its list at the end covers all three.
    auto gallery = std::make_shared<GalleryLocale>();
    auto languagePage = [gallery] { return std::make_shared<LanguagePage>(gallery); };
    // The stored numbers are not the row numbers. The launcher opened with 9 checks row 1 and Back
    // stores 2; row 0 stores 10. In the shared list row 0 stores 1 and row 2 stores 3. Tapping the
    // row that is already checked records no click: taps 1, 2, 2 give two clicks, not three.
    // Brazilian Portuguese checks row 11 and comes back as "pt". An unknown code checks no row and
    // is kept as it was.
    const std::vector<Case> cases = {
        {"launcher from the camera", [] { SPXSettings::setCameraStartType_isSync(10, true); }, launcher, 0, {}, {}, startType, "10"},
        {"launcher from home", [] { SPXSettings::setCameraStartType_isSync(9, true); }, launcher, 1, {}, {}, startType, "2"},
        {"launcher to camera", [] { SPXSettings::setCameraStartType_isSync(3, true); }, launcher, 1, {1, 0},
         {"set_stp.camera"}, startType, "10"},
        {"taken never set", [] {}, takenPage, 0, {}, {}, taken, "1"},
        {"taken medium then high", [] { SPXSettings::setTakenResolutionSaveMode_isSync(1, true); }, takenPage, 0, {1, 0},
         {"set_tpr.high", "set_tpr.highest"}, taken, "1"},
        {"edited to medium", [] { SPXSettings::setEditedResolutionSaveMode_isSync(1, true); }, editedPage, 0, {1},
         {"set_epr.mdeium"}, edited, "2"},
        {"shared stored 3", [] { SPXSettings::setPhotoSharedResolutionSaveMode_isSync(3, true); }, sharedPage, 2, {}, {},
         shared, "3"},
        {"shared never set", [] { SPXSettings::setPhotoSharedResolutionSaveMode_isSync(0, true); }, sharedPage, 0, {}, {}, shared, "1"},
        {"shared high then medium", [] { SPXSettings::setPhotoSharedResolutionSaveMode_isSync(1, true); }, sharedPage, 0,
         {1, 2, 2}, {"set_pqy.high", "set_pqy.mdeium"}, shared, "3"},
        {"language to Korean", [] { SPXSettings::setUserLanguage_isSync(std::string("en"), true); }, languagePage, 0, {4},
         {"set_lan.kr", "set_lan.backbutton"}, language, "ko"},
        {"language Brazilian stored", [] { SPXSettings::setUserLanguage_isSync(std::string("pt-BR"), true); }, languagePage,
         11, {}, {"set_lan.backbutton"}, language, "pt"},
        {"language unknown kept", [] { SPXSettings::setUserLanguage_isSync(std::string("xx"), true); }, languagePage, -1, {},
         {"set_lan.backbutton"}, language, "xx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the page is made, since the page takes its checked row from the
        // stored value.
        c.stored();
        auto page = show(c.make());
        // Drops what opening the page recorded, so the list compared after Back holds the taps and
        // the Back alone.
        takeClicks();
        // Goes over all rows, so a second check mark fails as well as a missing one. With -1 no
        // row may be checked.
        for (std::int64_t row = 0; row < static_cast<std::int64_t>(page->rows().size()); ++row)
            EXPECT_EQ(page->isCheckShown(row), row == c.checkedAtOpen) << row;
        for (std::int64_t tap : c.taps) page->chooseRow(tap);
        if (!c.taps.empty()) {
            // After several taps just the last row may keep its mark.
            for (std::int64_t row = 0; row < static_cast<std::int64_t>(page->rows().size()); ++row)
                EXPECT_EQ(page->isCheckShown(row), row == c.taps.back()) << row;
        }
        // Here the choice is stored. The getters are read after this and not straight after the
        // taps.
        page->dismissCurrentPage();
        run();
        EXPECT_EQ(takeClicks(), c.clicks);
        EXPECT_EQ(c.read(), c.expected);
        // The page has to have taken itself off the stack, not merely stored its value.
        EXPECT_NE(topClassName(), page->className());
    }
    // The photo picker hears every language stored on Back.
    EXPECT_EQ(gallery->codes, (std::vector<std::string>{"ko", "pt", "xx"}));
}

TEST_F(SettingsPagesTest, LanguageListShowsEveryLanguageInItsOwnScript) {
    const auto& languages = SPXLanguageSettingViewController::languages();
    // The checks below use fixed positions up to row 16, the last of the 17, so the count comes
    // first.
    ASSERT_EQ(languages.size(), 17u);
    // Spelled out in bytes because the first letter looks the same in both alphabets. A name
    // retyped with the Cyrillic letter would look identical and fail here.
    EXPECT_EQ(std::string(languages[13].name), "P\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9");  // Latin P
    auto page = show(std::make_shared<SPXLanguageSettingViewController>());
    // The first row is 60 high for the 15-point gap above its 45-point box. The last row is as
    // high, but its 44-point box starts at the top and leaves 16 points free below.
    EXPECT_EQ(page->rows().front().height, 60);
    EXPECT_EQ(page->rows().back().height, 60);
    EXPECT_EQ(page->rows()[8].height, 44);
    // The image depends on the place in the list: the first row has the top piece, the last the
    // bottom piece, and a row between them the middle one.
    EXPECT_EQ(page->rows().front().boxImage, "setting_box01");
    EXPECT_EQ(page->rows()[16].boxImage, "setting_box03");
    EXPECT_EQ(page->rows()[5].boxImage, "setting_box02");
    // The first box is 45 points high under a 15-point gap; every other box fills its 44 points.
    const float W = SPXSettingsFrame::screenWidth();
    // The first two and last two rows stand for the list, which covers both ends and the change to
    // the plain height. The width leaves 9 points free on each side.
    for (const auto& [row, box] : std::vector<std::pair<std::int64_t, platform::graphics::Rect>>{
             {0, {9, 15, W - 18, 45}}, {1, {9, 0, W - 18, 44}}, {15, {9, 0, W - 18, 44}}, {16, {9, 0, W - 18, 44}}}) {
        // Taken from the data source, because rows 15 and 16 may lie below the visible part of the
        // table.
        auto cell = page->tableView_cellForRowAtIndexPath(*page->tableView(), platform::ui::IndexPath(0, row));
        std::shared_ptr<platform::ui::Button> button;
        for (const auto& candidate : viewsOf<platform::ui::Button>(cell))
            if (candidate->tag() == row) button = candidate;
        ASSERT_TRUE(button) << row;
        EXPECT_EQ(button->frame(), box) << row;
    }
}

// The switches store 1 for on and 2 for off. Each case turns one switch over and back, comparing
// the stored number after each step and both clicks at the end.
TEST_F(SettingsPagesTest, SwitchesStoreOneOrTwoAtOnce) {
    SPXSettings::setSharePageEnablerNewMarkEnabled(true);
    // The tag picks the switch, since a page holds several. The getter is given as a function
    // because it is read twice, after each turn.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<SPXSettingsTablePage>()> make;
        std::int64_t tag;
        bool onAtOpen;
        std::function<std::int64_t()> read;
        std::vector<std::string> clicks;  // turning it over, then back
    };
    auto editing = [] { return std::make_shared<SPXSettingsEditingViewController>(); };
    auto camera = [] { return std::make_shared<SPXSelfCameraSettingViewController>(); };
    auto photo = [] { return std::make_shared<SPXPhotoSettingViewController>(); };
    // These three are stored up front so the table has known starting points: on, off and on. The
    // cases named as unset show what a page makes of a value nobody stored.
    SPXSettings::setSharePageEnabled_isSync(1, true);
    SPXSettings::setStampHeightHandlerMode_isSync(2, true);
    SPXSettings::setDecoLocationSaveMode_isSync(1, true);
    // An unset value does not mean the same everywhere: the stamp width opens off, the camera flip
    // opens on. The four camera switches with empty lists store their value but record no click.
    const std::vector<Case> cases = {
        {"share page", editing, 50, true, &SPXSettings::sharePageEnabled, {"set_edt.shareenabledoff", "set_edt.shareenabledon"}},
        {"stamp width unset", editing, 100, false, &SPXSettings::getStampWidthHandlerMode,
         {"set_edt.stamphorizontalon", "set_edt.stamphorizontaloff"}},
        {"stamp height", editing, 200, false, &SPXSettings::getStampHeightHandlerMode,
         {"set_edt.stampverticalon", "set_edt.stampverticaloff"}},
        {"text width", editing, 300, false, &SPXSettings::getTextStampWidthHandlerMode,
         {"set_edt.fonthorizontalon", "set_edt.fonthorizontaloff"}},
        {"text height", editing, 400, false, &SPXSettings::getTextStampHeightHandlerMode,
         {"set_edt.fontverticalon", "set_edt.fontverticaloff"}},
        {"flip unset", camera, 0, true, &SPXSettings::getSelfCameraFlipMode, {"set_tap.flipoff", "set_tap.flipon"}},
        {"silent", camera, 1, false, &SPXSettings::silentCameraMode, {}},
        {"grid", camera, 2, false, &SPXSettings::getGridViewMode, {}},
        {"level", camera, 3, false, &SPXSettings::getInclinometerViewMode, {}},
        {"zoom", camera, 5, false, &SPXSettings::zoomViewMode, {}},
        {"edited location", photo, 900, true, &SPXSettings::getDecoLocationSaveMode,
         {"set_sve.editedphotolocationoff", "set_sve.editedphotolocationon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = show(c.make());
        takeClicks();
        // Found anew for each case, since every case builds its own page, even where several cases
        // share a page class.
        auto control = switchTagged(page, c.tag);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->isOn(), c.onAtOpen);
        flip(control);
        // The share page opens on, so the first turn stores 2 and the second 1. The stamp width
        // opens off, so it stores 1 and then 2.
        EXPECT_EQ(c.read(), c.onAtOpen ? 2 : 1);
        flip(control);
        EXPECT_EQ(c.read(), c.onAtOpen ? 1 : 2);  // never 0
        // Compares both turns at once, so the on and off names must come in the order of the
        // turns.
        EXPECT_EQ(takeClicks(), c.clicks);
        navigation->popViewControllerAnimated(false);
        run();
    }
}

// The mark belongs to a flag that stays set while the page is open and is cleared by Back. The
// switch beside it is not touched here.
TEST_F(SettingsPagesTest, LeavingTheEditingPageClearsOnlyTheNewMark) {
    SPXSettings::setSharePageEnablerNewMarkEnabled(true);
    auto page = show(std::make_shared<SPXSettingsEditingViewController>());
    auto share = page->sharePageSwitch();
    ASSERT_TRUE(share);
    // The mark sits 23 points left of the switch while the flag is set.
    bool markFound = false;
    // Looks for a visible image with the mark's tag. The flag outside the loop makes the test fail
    // if none is found, where the position check inside would simply not run.
    for (const auto& view : viewsOf<platform::ui::ImageView>(page->view()))
        if (view->tag() == 1214 && !view->isHidden()) {
            markFound = true;
            EXPECT_EQ(view->frame().origin.x, share->frame().origin.x - 23);
        }
    EXPECT_TRUE(markFound);
    page->dismissCurrentPage();
    run();
    // Going Back is enough to clear the flag; no switch has to be turned.
    EXPECT_FALSE(SPXSettings::isSharePageEnablerNewMarkEnabled());
    // Nothing has emptied the click list since the page was made, so this covers opening it as
    // well as leaving it.
    EXPECT_TRUE(takeClicks().empty());
    EXPECT_NE(topClassName(), "SPXSettingsEditingViewController");
}

// Whatever screen was shown before, the editing page shows the status bar in the style for the
// title bar's colour.
TEST_F(SettingsPagesTest, TheEditingPageShowsTheStatusBarInTheTitleBarStyle) {
    auto& application = platform::ui::Application::sharedApplication();
    const auto titleBar = SPXSkinManager::getCommonNavigationTitleBarBackgroundColor();
    ASSERT_TRUE(titleBar);
    // Applies the title bar's colour once just to learn which style goes with it, so the test need
    // not know the colour or the rule.
    UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(false, *titleBar);
    const auto wanted = application.statusBarStyle();
    // Then sets up the opposite: hidden, and in the other style. A black base gives the light text
    // if the default style is wanted, and a white base gives the default one otherwise.
    UIApplicationSPXAdditions::setStatusBarHidden_baseBackgroundColor(
        true, wanted == platform::ui::StatusBarStyle::Default ? platform::graphics::Color::black()
                                                              : platform::graphics::Color::whiteColor());
    // If the two styles were equal here, the last check would pass even if the page did nothing.
    ASSERT_NE(application.statusBarStyle(), wanted);
    show(std::make_shared<SPXSettingsEditingViewController>());
    EXPECT_FALSE(application.isStatusBarHidden());
    EXPECT_EQ(application.statusBarStyle(), wanted);
}

// The photo settings' resolution rows dim their box's first layer while pressed; the location
// rows keep their box.
TEST_F(SettingsPagesTest, ResolutionRowsDimWhilePressed) {
    auto page = show(std::make_shared<SPXPhotoSettingViewController>());
    // Compares pictures by their encoded bytes, since two images with the same content may be
    // separate objects. A missing image gives no value, and two missing ones would compare as
    // equal.
    const auto pixels = [](const std::shared_ptr<platform::graphics::Image>& image) {
        return image ? platform::graphics::imagePNGRepresentation(*image) : std::nullopt;
    };
    // The first row of each of these two sections is a resolution row, and both use the same box
    // image.
    for (std::int64_t section : {0, 1}) {
        SCOPED_TRACE(section);
        auto cell = page->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath(section, 0));
        ASSERT_TRUE(cell);
        // The box is found by its tag in the cell's content, and it is the same view whose image
        // changes with the highlight.
        auto box = std::dynamic_pointer_cast<platform::ui::ImageView>(cell->contentView()->viewWithTag(99));
        ASSERT_TRUE(box);
        const auto normal = pixels(SPXSkinManager::settingsBoxImage("setting_box01"));
        EXPECT_EQ(pixels(box->image()), normal);
        cell->setHighlighted_animated(true, false);
        // The pressed box has to match the same image drawn with 0.5 for its first layer, not just
        // differ from the normal one.
        EXPECT_EQ(pixels(box->image()), pixels(SPXSkinManager::settingsBoxImage("setting_box01", 0.5f)));
        // Guards the line above: if the factor had no effect or both images were missing, the two
        // would match without any dimming.
        EXPECT_NE(pixels(box->image()), normal);
        // Letting go has to bring the full image back, not leave the row dim.
        cell->setHighlighted_animated(false, false);
        EXPECT_EQ(pixels(box->image()), normal);
    }
    auto location = page->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath(0, 1));
    ASSERT_TRUE(location);
    // Here the image objects themselves are compared, not their pixels, so even swapping in an
    // equal picture would show up.
    std::vector<std::shared_ptr<platform::graphics::Image>> before;
    for (const auto& view : viewsOf<platform::ui::ImageView>(location)) before.push_back(view->image());
    location->setHighlighted_animated(true, false);
    std::vector<std::shared_ptr<platform::graphics::Image>> after;
    for (const auto& view : viewsOf<platform::ui::ImageView>(location)) after.push_back(view->image());
    EXPECT_EQ(after, before);
}

TEST_F(SettingsPagesTest, CameraPageOnALowEndDeviceHasNoExposureRow) {
    struct Case {
        const char* model;
        std::int64_t rows;
    };
    // The first model has the exposure row and six rows in all, the second has five. Both go
    // through the same checks, with the last row taken from the count.
    for (const Case& c : {Case{"iPhone7,2", 6}, Case{"iPhone3,1", 5}}) {
        SCOPED_TRACE(c.model);
        // Starts from the current profile and changes the model alone, so the other device values
        // stay the same in both rounds.
        auto profile = platform::foundation::DeviceProfile::current();
        profile.hardwareModel = c.model;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        // Comes after the override, so that what SPXUtility works out about the device from here
        // on rests on the new model.
        SPXUtility::resetForTesting();
        auto page = show(std::make_shared<SPXSelfCameraSettingViewController>());
        auto& table = *page->tableView();
        ASSERT_EQ(page->tableView_numberOfRowsInSection(table, 0), c.rows);
        EXPECT_EQ(*page->tableView_heightForRowAtIndexPath(table, platform::ui::IndexPath(0, 0)), 61);
        EXPECT_EQ(*page->tableView_heightForRowAtIndexPath(table, platform::ui::IndexPath(0, 1)), 65);
        // The last row is index 5 or 4. Its height belongs to the end of the list and not to a
        // fixed index, so it must be 45 in both rounds.
        EXPECT_EQ(*page->tableView_heightForRowAtIndexPath(table, platform::ui::IndexPath(0, c.rows - 1)), 45);
        // The last row is the zoom switch; the exposure switch exists only with live decorations.
        const auto last = labelTexts(page->tableView_cellForRowAtIndexPath(table, platform::ui::IndexPath(0, c.rows - 1)));
        EXPECT_NE(std::find(last.begin(), last.end(), "Keep the zoom slider"), last.end());
        // The tags do not move up when the row is missing: tag 4 is simply absent, and the zoom
        // switch keeps tag 5 although it then stands at index 4.
        EXPECT_EQ(switchTagged(page, 4) != nullptr, c.rows == 6);
        navigation->popViewControllerAnimated(false);
        run();
    }
    SPXUtility::resetForTesting();
}

TEST_F(SettingsPagesTest, BasicPageForcesPushOffWhileTheSystemForbidsIt) {
    using platform::system::RemoteNotifications;
    // Runs the same steps without and with the system's permission. The stored mode starts as on
    // in both, so the difference at the end comes from the permission.
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "forbidden");
        // Takes back any earlier registration, so the forbidden round starts without one. The
        // allowed round then registers for alerts.
        RemoteNotifications::resetForTesting();
        if (allowed)
            RemoteNotifications::shared().registerUserNotificationSettings(
                platform::ui::UserNotificationSettings::settingsForTypes_categories(platform::ui::kUserNotificationTypeAlert));
        ASSERT_EQ(SPXRemoteNotificationManager::enabledRemoteNotification(), allowed);
        // Stored as on, so that in the forbidden round opening the page visibly changes it to 2.
        SPXSettings::setPushNotificationMode_isSync(1, true);
        auto page = show(std::make_shared<SPXBasicSettingViewController>());
        // The switch and the clear wrapper over it share the tag 600.
        auto push = switchTagged(page, 600);
        ASSERT_TRUE(push);
        // Looked up as a button, because a search by tag alone could just as well return the
        // switch under it.
        std::shared_ptr<platform::ui::Button> wrapper;
        for (const auto& button : viewsOf<platform::ui::Button>(page->view()))
            if (button->tag() == 600) wrapper = button;
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(push->isOn(), allowed);
        // Read before anything is tapped: opening the page is what stores 2 while the system
        // forbids notifications.
        EXPECT_EQ(SPXSettings::getPushNotificationeMode(), allowed ? 1 : 2);
        // The wrapper lies over the switch to catch taps while the switch cannot be used, so it
        // has to be out of the way once notifications are allowed.
        EXPECT_EQ(wrapper->isHidden(), allowed);
        // Calls the handler directly with the wrapper, which also works in the round where the
        // wrapper is hidden and a finger could not reach it.
        page->touchSwitch(*wrapper);
        run();
        EXPECT_EQ(alertTexts().size(), 1u) << "the wrapper's tap explains the device setting";
        EXPECT_EQ(SPXSettings::getPushNotificationeMode(), allowed ? 1 : 2) << "and stores nothing";
        SPXCustomAlertView::hideAllCustomAlertView();
        page->dismissCurrentPage();
        run();
        // Just the Back is counted. The tap on the wrapper brings the message but records nothing.
        EXPECT_EQ(takeClicks(), (std::vector<std::string>{"set_gne.backbutton"}));
    }
}

TEST_F(SettingsPagesTest, ResetTooltipAsksAndOnlyItsResetButtonBringsTheTooltipsBack) {
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    auto page = show(std::make_shared<SPXBasicSettingViewController>());
    std::shared_ptr<platform::ui::Button> row;
    // The reset row is known by its tag, 610. The button itself is what the page's action expects.
    for (const auto& button : viewsOf<platform::ui::Button>(page->view()))
        if (button->tag() == 610) row = button;
    ASSERT_TRUE(row);
    // The shown alert's buttons: cancel leaves a used tooltip used, reset makes it available.
    auto confirm = [&](bool reset) {
        // False stands for a tooltip already used, true for one that may show again. It is set at
        // the start of each round, so the two rounds do not depend on each other.
        defaults.setBool(false, "SPXCommonTooltip_0");
        page->actionButton(*row);
        run();
        std::shared_ptr<SPXCustomAlertView> alert;
        // The alert does not belong to the page's own views, so all windows of the application are
        // searched for it.
        for (const auto& window : platform::ui::Application::sharedApplication().windows())
            for (const auto& shown : viewsOf<SPXCustomAlertView>(window)) alert = shown;
        ASSERT_TRUE(alert);
        EXPECT_FALSE(defaults.boolForKey("SPXCommonTooltip_0")) << "nothing happens before the answer";
        if (reset) alert->tapRightButton();
        else alert->tapLeftButton();
        run();
        // The right button turns the flag to true, the left one leaves it false, which is exactly
        // the value of `reset`.
        EXPECT_EQ(defaults.boolForKey("SPXCommonTooltip_0"), reset);
        SPXCustomAlertView::hideAllCustomAlertView();
        run();
    };
    confirm(false);
    confirm(true);
}

TEST_F(SettingsPagesTest, ShotLocationFollowsThePermission) {
    using platform::system::LocationManager;
    // The user's own choice is stored as on before the page opens. It has to survive the whole
    // refused part of the test.
    platform::foundation::UserDefaults::standardUserDefaults().setInteger(1, SPXPhotoSettingViewController::kTakenPhotoSaveLocationKey);
    // Refused before the page is made, so the page opens in this state.
    LocationManager::setAuthorizationStatus(platform::system::kCLAuthorizationStatusDenied);
    auto page = show(std::make_shared<SPXPhotoSettingViewController>());
    run();
    auto shot = switchTagged(page, 700);
    ASSERT_TRUE(shot);
    EXPECT_FALSE(shot->isOn());
    // The getter answers no while permission is refused, although 1 is stored under the key. The
    // raw number is compared further down.
    EXPECT_FALSE(SPXSettings::getShotLocationSaveMode());
    std::shared_ptr<platform::ui::Button> wrapper;
    // The wrapper is a button, so it can be told from the switch that has the same tag.
    for (const auto& button : viewsOf<platform::ui::Button>(page->view()))
        if (button->tag() == 700) wrapper = button;
    ASSERT_TRUE(wrapper) << "the clear wrapper over the switch shares its tag";
    EXPECT_FALSE(wrapper->isHidden());
    // A refusal: the wrapper's tap shows the alert and stores nothing.
    page->touchSwitch(*wrapper);
    run();
    EXPECT_EQ(alertTexts().size(), 1u);
    // The choice is still 1: the refusal changes what is shown and what the getter says, not what
    // the user stored.
    EXPECT_EQ(integer(SPXPhotoSettingViewController::kTakenPhotoSaveLocationKey), 1);

    // Allowed in the device settings: the switch shows the user's choice again.
    SPXCustomAlertView::hideAllCustomAlertView();
    // The page stays open through this change and has to update its switch by itself.
    LocationManager::setAuthorizationStatus(platform::system::kCLAuthorizationStatusAuthorizedWhenInUse);
    run();
    // Looked up again so that the check reads the switch the page shows now.
    shot = switchTagged(page, 700);
    EXPECT_TRUE(shot->isOn());
    EXPECT_TRUE(wrapper->isHidden());
    // With the permission given, turning the switch stores the user's choice again: on becomes 2,
    // for off.
    flip(shot);
    EXPECT_EQ(integer(SPXPhotoSettingViewController::kTakenPhotoSaveLocationKey), 2);
    EXPECT_EQ(takeClicks(), (std::vector<std::string>{"set_sve.photolocationoff"}));
    // Puts the permission back, so other tests do not start with this one.
    LocationManager::resetForTesting();
}

TEST_F(SettingsPagesTest, SharingPageShowsQualityAndConnection) {
    // Mode 0, nothing stored, and mode 2 both read High; 1 reads Highest and 3 Medium.
    for (const auto& [mode, text] : std::vector<std::pair<int, std::string>>{{0, "High"}, {1, "Highest"}, {2, "High"}, {3, "Medium"}})
        EXPECT_EQ(SharingSettingsPageViewController::qualityText(mode), text) << mode;
    SPXSettings::setPhotoSharedResolutionSaveMode_isSync(3, true);
    auto page = show(std::make_shared<SharingSettingsPageViewController>());
    // The label with the quality text has tag 1 and lies inside the row's button, which is why the
    // button is reached below as the label's superview.
    auto quality = page->view()->viewWithTag(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<platform::ui::Label>(quality));
    EXPECT_EQ(std::dynamic_pointer_cast<platform::ui::Label>(quality)->text(), "Medium");
    // The row's action takes the button itself, so a label moved out of its button would fail at
    // this point.
    page->actionButton(*std::dynamic_pointer_cast<platform::ui::Button>(quality->superview()));
    run();
    EXPECT_EQ(topClassName(), "PhotoSharedResolutionSettingViewController");
    EXPECT_EQ(takeClicks(), (std::vector<std::string>{"set_con.photoquality"}));
}

// Notes the log-in and log-out calls and sends nothing. The delegate is held weakly, so the
// recorder does not keep the page alive.
class VomoClient : public SPXVomoClient {
public:
    void authorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate> delegate) override {
        calls.push_back("authorize");
        last = delegate;
    }
    void unAuthorizeWithDelegate(std::weak_ptr<SPXVomoClientDelegate> delegate) override {
        calls.push_back("unAuthorize");
        last = delegate;
    }
    std::vector<std::string> calls;
    std::weak_ptr<SPXVomoClientDelegate> last;
};

// Three situations on one page: offline, online and logged out, online and logged in. The call
// list runs on through all three.
TEST_F(SettingsPagesTest, MessengerRowLogsInAndOutOnlyWhileOnline) {
    auto client = std::make_shared<VomoClient>();
    auto sharing = std::make_shared<SharingSettingsPageViewController>();
    // Set before the page is shown, so the page has the recorder from the start.
    sharing->setVomoClient(client);
    auto page = show(sharing);
    takeClicks();
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    auto reachability = SPXReachability::sharedSPXReachability();

    // Offline, logged in or not: only the network error, nothing counted or sent.
    platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::NotReachable);
    // The override alone is not enough: the shared object has to start again to take up the new
    // status. The same pair of steps follows for the online part.
    reachability->startReachability();
    for (bool authorised : {false, true}) {
        // This key decides between logging in and logging out, so offline both ways are tried.
        defaults.setBool(authorised, "keyAuthVO");
        page->actionCheck();
    }
    EXPECT_TRUE(client->calls.empty());
    EXPECT_TRUE(takeClicks().empty());
    // Shows that the question before logging out is not asked offline either, even in the
    // logged-in round.
    EXPECT_TRUE(alertTexts().empty());

    platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
    reachability->startReachability();
    // Settles that the page now counts as online, so a missing log-in below cannot be put down to
    // the connection.
    ASSERT_TRUE(reachability->m_connect());
    // Logged out: the login starts with the page as the session's delegate.
    defaults.setBool(false, "keyAuthVO");
    page->actionCheck();
    EXPECT_EQ(client->calls, (std::vector<std::string>{"authorize"}));
    // The cast gives the address of the page's delegate part, which may differ from the address of
    // the page itself when a class has several bases.
    EXPECT_EQ(client->last.lock().get(), static_cast<SPXVomoClientDelegate*>(page.get()));
    // Logged in: the alert asks first; its delete button logs out.
    defaults.setBool(true, "keyAuthVO");
    page->actionCheck();
    run();
    std::shared_ptr<SPXCustomAlertView> alert;
    // The alert hangs in a window of its own and not in the page, so every window is searched.
    for (const auto& candidate : platform::ui::Application::sharedApplication().windows())
        for (const auto& found : viewsOf<SPXCustomAlertView>(candidate)) alert = found;
    ASSERT_TRUE(alert);
    // Still the single log-in from before: while the question is open, nobody has been logged out.
    EXPECT_EQ(client->calls.size(), 1u);
    // Runs the right button's action directly instead of tapping it.
    alert->rightButtonActionBlock()();
    EXPECT_EQ(client->calls, (std::vector<std::string>{"authorize", "unAuthorize"}));
    // One click for the log-in and one for the log-out. The offline taps left none, as the list
    // was compared as empty before.
    EXPECT_EQ(takeClicks(), (std::vector<std::string>{"set_con.vomoswitchon", "set_con.vomoswitchoff"}));
    platform::net::Reachability::resetForTesting();
    SPXReachability::resetForTesting();
}

TEST_F(SettingsPagesTest, DeviceIdentifierIsShownAndCopiedAsIs) {
    auto page = show(std::make_shared<SPXSerialNumberCopyViewController>());
    // Taken from the same source the page should use, so the page's number and the text on screen
    // can both be compared with it.
    const std::string identifier = UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier();
    // Exactly 32 lower-case hexadecimal digits, without dashes or spaces. The match has to cover
    // the whole string.
    EXPECT_TRUE(std::regex_match(identifier, std::regex("[0-9a-f]{32}"))) << identifier;
    EXPECT_EQ(page->serialNumber(), identifier);
    const auto texts = labelTexts(page->view());
    EXPECT_NE(std::find(texts.begin(), texts.end(), identifier), texts.end());
    // Puts another text on the pasteboard first, so finding the identifier there later proves that
    // the button copied it.
    platform::system::Pasteboard::generalPasteboard()->setString("something else");
    // Tapped twice on purpose: a second copy has to leave the plain identifier there as well.
    page->tapCopyButton();
    page->tapCopyButton();
    EXPECT_EQ(platform::system::Pasteboard::generalPasteboard()->string(), identifier);
    // The button may grow with its title but may not be narrower than 94 points.
    EXPECT_GE(page->copyButton()->frame().size.width, 94);
    EXPECT_TRUE(takeClicks().empty());
}

// The licence text flows: each paragraph is one line that the text view wraps at its width (a
// text wrapped at a fixed column breaks again on the narrow page, mid-line), and no rule of
// dashes or the like is wider than the page, where it would wrap into broken lines.
TEST_F(SettingsPagesTest, LicenceTextFlowsAtThePagesWidth) {
    // The text and its font are checked on the page as it opens in English.
    SPXSettings::setUserLanguage_isSync(std::string("en"), true);
    auto page = show(std::make_shared<SPXLicenseViewController>());
    const auto view = page->textView();
    ASSERT_TRUE(view && view->font());
    const std::string text = SPXLicenseViewController::licenseText();
    // An empty or wrong text would pass the loop below without a single check, so a known entry
    // has to be there first.
    ASSERT_NE(text.find("cairo"), std::string::npos);
    const auto inset = view->textContainerInset();
    // The width left for text: the view's frame less both side insets and the padding at both ends
    // of a line. A view 320 wide with side insets of 8 and a padding of 5 would leave 320 - 16 -
    // 10 = 294.
    const double lineWidth = view->frame().size.width - inset.left - inset.right - 2 * platform::ui::TextView::kLineFragmentPadding;
    platform::graphics::TextAttributes attributes;
    // Rules are measured in the font the page really uses; in another font the same dashes would
    // have another width.
    attributes.font = view->font();

    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A rule is a line made up entirely of these signs and spaces. One letter anywhere makes it
    // ordinary text, since the whole line has to match.
    const std::regex rule(R"([-=_*~#.\s]+)");
    // A heading: a short line of its own, on top of its entry's text.
    constexpr std::size_t kHeadingLength = 40;
    // Three kinds of line are told apart: rules, which are measured; lines that end a paragraph or
    // are short, which pass; and long lines with text right below, which must end a sentence.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line);
        // Empty lines are kept out here; they count as the gap between paragraphs.
        if (!line.empty() && std::regex_match(line, rule)) {
            EXPECT_LE(platform::graphics::StringDrawing::sizeWithAttributes(line, attributes).width, lineWidth)
                << "a rule wider than the page";
            continue;
        }
        // True if the next line exists and carries text. The index is tested first, so the last
        // line of the file does not look past the end.
        const bool continued = i + 1 < lines.size() && !lines[i + 1].empty() && !std::regex_match(lines[i + 1], rule);
        // A short line passes whatever its ending, so headings need no full stop. The length
        // counts bytes, so accented letters count for more than one.
        if (!continued || line.size() <= kHeadingLength) continue;
        // A line followed by more text ends its sentence: otherwise the paragraph was wrapped by hand.
        const char last = line.back();
        // A line of 72 characters ending in "and" with more text below fails. The same line ending
        // in a full stop, or followed by an empty line, passes.
        EXPECT_TRUE(last == '.' || last == ':' || last == '!' || last == '?') << "a paragraph broken by hand";
    }
}

TEST_F(SettingsPagesTest, LicencePageShowsTheBundleText) {
    // The app runs in Japanese here, yet the title checked below is the English one: this page
    // does not translate it.
    SPXSettings::setUserLanguage_isSync(std::string("ja"), true);
    auto page = show(std::make_shared<SPXLicenseViewController>());
    ASSERT_TRUE(page->textView());
    EXPECT_NE(page->textView()->text().find("cairo"), std::string::npos);
    EXPECT_FALSE(page->textView()->isEditable());
    // The title is a label placed in the navigation bar and not a plain title string, so its text
    // is read from that view.
    auto title = std::dynamic_pointer_cast<platform::ui::Label>(page->navigationItem()->titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Open Source License");
    // Takes the first page away, so the second one opens on the same stack as the first did.
    navigation->popViewControllerAnimated(false);
    run();

    // Without the resource the page is empty.
    setenv("SNAPORA_RESOURCES", snapora::testing::makeTempDir("nolicence").c_str(), 1);
    // The bundle has to be looked up again to notice the empty folder; otherwise it could go on
    // using the resources found before.
    platform::foundation::Bundle::resetForTesting();
    auto empty = show(std::make_shared<SPXLicenseViewController>());
    // The text view still exists and holds an empty string, so a missing resource gives a blank
    // page and not a failure.
    EXPECT_EQ(empty->textView()->text(), "");
    // The variable goes first and the bundle is reset after it, so the next lookup finds the usual
    // resources again.
    unsetenv("SNAPORA_RESOURCES");
    platform::foundation::Bundle::resetForTesting();
}

}  // namespace
