// The real home screen in the router: geometry, status-bar gap, every tile's road, camera
// access, the pending push.
#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/AppTestSupport.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostStampHistory.h"
#include "foundation/SPXSettings.h"
#include "gallery/KXGestureController.h"
#include "home/SPXHomeViewController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/OutlinedLabel.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXAlphaHighlightedButton.h"
#include "ui/SPXCustomAlertView.h"

using platform::foundation::DeviceProfile;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;

namespace spx_home_view_controller_test {

class HomeScreenTest : public apptest::RouterTest {
public:
    // The real home screen.
    std::shared_ptr<SPXHomeViewController> newHome() override { return std::make_shared<SPXHomeViewController>(); }

protected:
    void SetUp() override {
        RouterTest::SetUp();
        // The first-launch welcome would stand above home.
        SPXSettings::setWelcomeSkinSelectDisable();
        // Start type 10 would put the camera above home.
        SPXSettings::setCameraStartType_isSync(2, true);
    }

    // A phone of the given portrait size, camera access as given, before the router starts.
    void usePhone(float width, float height, float statusBar = 20, int cameraAuthorization = 3) {
        DeviceProfile profile = DeviceProfile::current();
        profile.screenWidth = width;
        profile.screenHeight = height;
        profile.statusBarHeight = statusBar;
        profile.cameraAuthorizationStatus = cameraAuthorization;
        DeviceProfile::overrideForTesting(profile);
    }

    std::shared_ptr<SPXHomeViewController> home() const {
        return std::dynamic_pointer_cast<SPXHomeViewController>(router->homeViewController());
    }

    // The centre of a view in window coordinates.
    Point centreOf(const std::shared_ptr<platform::ui::View>& view) const {
        return view->convertPoint_toView(Point{view->bounds().size.width / 2, view->bounds().size.height / 2}, nullptr);
    }

    void tap(const std::shared_ptr<platform::ui::View>& view) {
        EventInjector::tap(centreOf(view), window);
        run(0.5);
    }

    int customAlerts() const {
        int count = 0;
        for (const auto& w : platform::ui::Application::sharedApplication().windows())
            for (const auto& view : w->subviews())
                if (std::dynamic_pointer_cast<SPXCustomAlertView>(view)) ++count;
        return count;
    }
};

TEST_F(HomeScreenTest, TilesAndPanelFollowTheScreenWidth) {
    struct Row {
        const char* name;
        float width, height, gap;
        Rect panel;
    } rows[] = {
        {"320-point phone", 320, 568, 20, {50, 97, 220, 364}},
        {"375-point phone", 375, 667, 33.75f, {70.625f, 132.75f, 233.75f, 391.5f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        usePhone(row.width, row.height);
        startRouter();
        ASSERT_TRUE(home() && home()->isViewLoaded());
        EXPECT_FLOAT_EQ(home()->marginBetweenButton(), row.gap);
        EXPECT_EQ(home()->pannelView()->frame(), row.panel);
        const float m = row.gap;
        EXPECT_EQ(home()->shopButton()->frame(), (Rect{0, 0, 100, 100}));
        EXPECT_EQ(home()->campaignButton()->frame(), (Rect{m + 100, 0, 100, 100}));
        EXPECT_EQ(home()->albumButton()->frame(), (Rect{0, m + 105, 100, 100}));
        EXPECT_EQ(home()->cameraButton()->frame(), (Rect{m + 100, m + 105, 100, 100}));
        EXPECT_EQ(home()->collageButton()->frame(), (Rect{m + 100, 2 * (m + 105), 100, 100}));
        EXPECT_EQ(home()->cameraButtonLabel()->frame(), (Rect{0, 97, 100, 20}));
        // Small buttons: 5 points from the background's right and bottom edges, 1 point apart.
        const float w = row.width, h = row.height - 20;
        EXPECT_EQ(home()->settingsButton()->frame(), (Rect{w - 55, h - 50, 50, 45}));
        EXPECT_EQ(home()->skinSettingButton()->frame(), (Rect{w - 106, h - 50, 50, 45}));
        EXPECT_EQ(home()->directCameraButton()->frame(), (Rect{5, 5, 50, 45}));
        EXPECT_TRUE(home()->campaignButton()->isHidden());
        EXPECT_EQ(home()->cameraButtonLabel()->text(), "Camera");
    }
}

// A tile's label overlaps the tile's bottom by 3 points. Thai's fallback face sets its upper marks
// high: they stay below the tile's edge, not on the picture above them; text in the label's own
// font (English) is drawn as a label without that care draws it.
TEST_F(HomeScreenTest, ThaiUpperMarksStayBelowTheirTile) {
    // The topmost window row (at 2 pixels a point) where the label's drawing changes the window.
    auto inkTop = [&](const std::shared_ptr<platform::ui::View>& label) {
        auto shown = window->snapshotImage(2);
        label->setHidden(true);
        auto hidden = window->snapshotImage(2);
        label->setHidden(false);
        EXPECT_TRUE(shown && hidden);
        if (!shown || !hidden) return -1;
        const Point origin = label->convertPoint_toView(Point{0, 0}, nullptr);
        const int x0 = static_cast<int>(origin.x * 2), y0 = static_cast<int>(origin.y * 2);
        const int w = static_cast<int>(label->bounds().size.width * 2), h = static_cast<int>(label->bounds().size.height * 2);
        for (int y = std::max(0, y0); y < y0 + h; ++y)
            for (int x = std::max(0, x0); x < x0 + w; ++x)
                if (shown->CGImage()->pixelAt(x, y) != hidden->CGImage()->pixelAt(x, y)) return y;
        return -1;
    };
    for (const char* language : {"th", "en"}) {
        SCOPED_TRACE(language);
        platform::foundation::Locale::setPreferredLanguagesForTesting(std::vector<std::string>{language});
        usePhone(320, 568);
        startRouter();
        ASSERT_TRUE(home() && home()->isViewLoaded());
        for (const auto& tile : {home()->albumButton(), home()->cameraButton(), home()->paintButton(),
                                 home()->collageButton()}) {
            std::shared_ptr<platform::ui::OutlinedLabel> label;
            for (const auto& view : tile->subviews())
                if (auto found = std::dynamic_pointer_cast<platform::ui::OutlinedLabel>(view)) label = found;
            ASSERT_TRUE(label);
            SCOPED_TRACE(label->text());
            const int top = inkTop(label);
            ASSERT_GE(top, 0) << "the label draws";
            const int tileBottom = static_cast<int>(tile->convertPoint_toView(Point{0, 100}, nullptr).y * 2);
            if (std::string(language) == "th") {
                EXPECT_GT(top, tileBottom) << "a mark on the tile's edge or above it";
            } else {
                const auto insets = label->fallbackInkInsets();
                label->setFallbackInkInsets({});
                EXPECT_EQ(inkTop(label), top) << "English is not moved";
                label->setFallbackInkInsets(insets);
            }
        }
        router.reset();
    }
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::nullopt);
}

TEST_F(HomeScreenTest, StatusBarGapFollowsTheBarWhileHomeIsVisible) {
    usePhone(320, 568, 20);
    startRouter();
    EXPECT_EQ(home()->backgroundImageView()->frame(), (Rect{0, 20, 320, 548}));

    // A double-height bar while another screen is on top: nothing moves.
    tap(home()->cameraButton());
    ASSERT_EQ(stack().back(), "SPXCameraViewController");
    usePhone(320, 568, 40);
    home()->checkStatusBarChanged();
    EXPECT_FLOAT_EQ(home()->statusBarDummyGap(), 20);

    // Back on home the check applies it: the background starts at the top and fills the screen.
    router->popToRootViewControllerAnimated(false);
    run(0.5);
    home()->checkStatusBarChanged();
    EXPECT_FLOAT_EQ(home()->statusBarDummyGap(), 0);
    EXPECT_EQ(home()->backgroundImageView()->frame(), (Rect{0, 0, 320, 568}));
    EXPECT_EQ(home()->settingsButton()->frame(), (Rect{265, 518, 50, 45}));
}

TEST_F(HomeScreenTest, EveryTileWritesItsStartTypeAndOpensItsScreen) {
    struct Row {
        const char* name;
        std::function<std::shared_ptr<platform::ui::View>(SPXHomeViewController&)> control;
        std::int64_t startType;
        const char* made;
        const char* click;  // the "hom_mem" click, with its document id where it has one
    } rows[] = {
        {"camera tile", [](SPXHomeViewController& h) { return h.cameraButton(); }, 1, "make SPXCameraViewController",
         "a=hom_mem.camera&"},
        {"album tile", [](SPXHomeViewController& h) { return h.albumButton(); }, 3, "make SPXGalleryController",
         "a=hom_mem.gallery&"},
        {"draw tile", [](SPXHomeViewController& h) { return h.paintButton(); }, 6, "make SPXBoardSelectionViewController",
         "a=hom_mem.paint&"},
        {"collage tile", [](SPXHomeViewController& h) { return h.collageButton(); }, 8,
         "make SPXCollageImageEditViewController", "a=hom_mem.collagecollage&"},
        // The tile stands for stamps until the new-goods check says otherwise.
        {"shop tile", [](SPXHomeViewController& h) { return h.shopButton(); }, 7, "make SPXPostShopViewController",
         "a=hom_mem.shop&i=stamp"},
        {"settings button", [](SPXHomeViewController& h) { return h.settingsButton(); }, 9,
         "make SettingsPageViewController", "a=hom_mem.homesetting&"},
        {"direct camera button", [](SPXHomeViewController& h) { return h.directCameraButton(); }, 10,
         "make SPXCameraViewController", "a=hom_mem.gotocamera&"},
        // The home design screen writes no start type.
        {"home design button", [](SPXHomeViewController& h) { return h.skinSettingButton(); }, 2,
         "make SPXSkinSettingViewController", "a=hom_mem.themesetting&"},
    };
    // Whether a click line recorded since `from` holds the text.
    auto clicked = [](std::size_t from, const std::string& text) {
        auto tracker = TapsyTracker::sharedInstance();
        tracker->waitUntilIdleForTesting(5);
        const auto lines = tracker->clickArray();
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return true;
        return false;
    };
    usePhone(320, 568);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SPXSettings::setCameraStartType_isSync(2, true);
        journal->clear();
        // A fresh window: a screen presented by the previous row would cover this one.
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        startRouter();
        ASSERT_EQ(stack(), (std::vector<std::string>{"SPXHomeViewController"}));
        TapsyTracker::sharedInstance()->waitUntilIdleForTesting(5);
        const std::size_t before = TapsyTracker::sharedInstance()->clickArray().size();
        tap(row.control(*home()));
        EXPECT_TRUE(journalHas(row.made));
        EXPECT_EQ(SPXSettings::getCameraStartType(), row.startType);
        EXPECT_TRUE(clicked(before, row.click)) << row.click;
    }
}

TEST_F(HomeScreenTest, TheDirectCameraNewMarkGoesWithTheFirstAllowedTap) {
    // Refused: the mark stays. Allowed: the tap takes it away for good.
    for (const int access : {2, 3}) {
        SCOPED_TRACE(access);
        usePhone(320, 568, 20, access);
        SPXSettings::setDirectCameraNewMarkChecked_isSync(true, true);
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        startRouter();
        auto mark = home()->directCameraButton()->viewWithTag(SPXHomeViewController::kDirectCameraNewmarkTag);
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->frame(), (Rect{-2, -4, 22, 22}));
        tap(home()->directCameraButton());
        const bool allowed = access == 3;
        EXPECT_EQ(home()->directCameraButton()->viewWithTag(SPXHomeViewController::kDirectCameraNewmarkTag) == nullptr, allowed);
        EXPECT_EQ(SPXSettings::isDirectCameraNewMarkChecked(), !allowed);
    }
    // The next launch (on home again) makes no mark.
    SPXSettings::setCameraStartType_isSync(2, true);
    window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    startRouter();
    ASSERT_TRUE(home()->directCameraButton());
    EXPECT_FALSE(home()->directCameraButton()->viewWithTag(SPXHomeViewController::kDirectCameraNewmarkTag));
}

TEST_F(HomeScreenTest, DeniedCameraShowsTheAlertButASwipeStillOpensTheCamera) {
    usePhone(320, 568, 20, /*cameraAuthorization=*/2);
    SPXSettings::setCameraStartType_isSync(2, true);
    SPXSettings::setShouldHideHomeCameraButtonNewmark_isSync(false, true);
    startRouter();
    ASSERT_TRUE(home()->cameraButtonNewmarkView());

    tap(home()->cameraButton());
    EXPECT_EQ(customAlerts(), 1);
    EXPECT_FALSE(journalHas("make SPXCameraViewController"));
    EXPECT_EQ(SPXSettings::getCameraStartType(), 2);
    // The new mark goes on the first tap even though access is refused.
    EXPECT_FALSE(home()->cameraButtonNewmarkView());
    EXPECT_TRUE(SPXSettings::shouldHideHomeCameraButtonNewmark());
    EXPECT_FALSE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());

    SPXCustomAlertView::hideAllCustomAlertView();
    run(1);
    home()->swipeCamera();
    run(0.5);
    EXPECT_TRUE(journalHas("make SPXCameraViewController"));
    EXPECT_EQ(SPXSettings::getCameraStartType(), 1);
}

TEST_F(HomeScreenTest, PendingPushOpensTheShopOnlyFromHomeOrCamera) {
    usePhone(320, 568);
    SPXSettings::setCameraStartType_isSync(2, true);
    auto app = std::make_shared<AppDelegate>();
    platform::ui::Application::sharedApplication().setDelegate(app);
    startRouter();

    // Home visible: the stamp shop opens without animation.
    app->setIsPurchaseStampPush(true);
    home()->didReceiveBecomeActiveNotification();
    run(0.5);
    EXPECT_TRUE(journalHas("make SPXPostShopViewController"));
    EXPECT_FALSE(app->isPurchaseStampPush());

    // Another screen on top: the push link is dropped and nothing opens.
    router->dismissViewControllerAnimated_completion(false);
    run(0.5);
    tap(home()->settingsButton());
    ASSERT_EQ(stack().back(), "SettingsPageViewController");
    journal->clear();
    app->setIsPurchaseStampPush(true);
    app->setCategoryPushUrl(platform::foundation::URL::URLWithString("snapora://stamp/section/5"));
    home()->didReceiveBecomeActiveNotification();
    run(0.5);
    EXPECT_FALSE(app->categoryPushUrl());
    EXPECT_FALSE(journalHas("make SPXPostShopViewController"));
    platform::ui::Application::sharedApplication().setDelegate(nullptr);
}

}  // namespace spx_home_view_controller_test
using namespace spx_home_view_controller_test;

TEST_F(HomeScreenTest, APullUpOpensTheGalleryAndItsCloseBringsHomeBack) {
    usePhone(320, 568);
    startRouter();
    auto gesture = std::dynamic_pointer_cast<KXGestureController>(home()->galleryGestureController());
    ASSERT_NE(gesture, nullptr);
    EXPECT_EQ(gesture->parentView(), home()->view());
    // A short pull leaves the icon below the opening line: nothing opens.
    EventInjector::drag({160, 540}, {160, 530}, 0.3, window);
    run(1);
    EXPECT_FALSE(journalHas("make SPXGalleryController"));
    // A longer one opens the album as the album tile does.
    EventInjector::drag({160, 540}, {160, 440}, 0.3, window);
    run(1);
    EXPECT_TRUE(journalHas("make SPXGalleryController"));
    EXPECT_EQ(SPXSettings::getCameraStartType(), 3);
    EXPECT_FALSE(home()->view()->transform().isIdentity());  // shrunk behind the gallery
    // The gallery's cancel sends the home screen back to rest.
    router->galleryControllerDidCancel(nullptr);
    run(1);
    EXPECT_TRUE(home()->view()->transform().isIdentity());
}

TEST_F(HomeScreenTest, AppearingSweepsTheFilesOfStampsRemovedFromTheHistory) {
    using platform::graphics::Bitmap;
    auto history = SPXPostStampHistory::sharedHistory();
    history->setUserHash("snapora");
    const std::size_t stride = Bitmap::strideForWidth(8, Bitmap::Format::ARGB32);
    auto image = platform::graphics::Image::imageWithCGImage(
        Bitmap::create(8, 8, Bitmap::Format::ARGB32, std::vector<std::uint8_t>(stride * 8, 0xFF)), 1);
    const auto id = history->addPhotoStampImage_withScale(image, 1);
    ASSERT_TRUE(id);
    history->removePhotoStampWithStampId(*id);
    ASSERT_TRUE(history->stampOriginal(*id)) << "the files wait for the sweep";

    usePhone(320, 568);
    startRouter();
    ASSERT_TRUE(home() && home()->isViewLoaded());
    SPXPostDecoList::waitForCleanUpForTesting();
    EXPECT_TRUE(history->historyDeletedStamps().empty());
    EXPECT_FALSE(history->stampOriginal(*id)) << "deleted when home appeared";
    SPXPostStampHistory::resetSharedHistoryForTesting();
}
