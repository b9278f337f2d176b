// The home design screen opened from home: its geometry, the change test, what leaving stores
// and its statistics label, and home reloading its skin afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "app/AppTestSupport.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "home/SPXHomeViewController.h"
#include "home/SPXSkinSampleCameraView.h"
#include "home/SPXSkinSampleHomeView.h"
#include "home/SPXSkinSettingMenuView.h"
#include "home/SPXSkinSettingViewController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/OutlinedLabel.h"
#include "skin/SPXSkinManager.h"

namespace fs = std::filesystem;

namespace {

class HomeDesignTest : public apptest::RouterTest {
public:
    // The real home screen.
    std::shared_ptr<SPXHomeViewController> newHome() override { return std::make_shared<SPXHomeViewController>(); }

protected:
    void SetUp() override {
        RouterTest::SetUp();
        realSettingScreens = true;
        SPXSettings::setWelcomeSkinSelectDisable();
        SPXSettings::setCameraStartType_isSync(2, true);
        SPXSettings::setSkinColorSetting_isSync(0, true);
    }
    void TearDown() override {
        RouterTest::TearDown();
        SPXSkinManager::resetForTesting();
    }
    std::shared_ptr<SPXHomeViewController> home() const {
        return std::dynamic_pointer_cast<SPXHomeViewController>(router->homeViewController());
    }
    std::shared_ptr<SPXSkinSettingViewController> open() {
        startRouter();
        home()->handleStyleSettingButton();
        run(1);
        return std::dynamic_pointer_cast<SPXSkinSettingViewController>(router->topViewController());
    }
};

TEST_F(HomeDesignTest, PreviewsAndMenuFitTheScreen) {
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->sampleViewAvailableSize(), (platform::graphics::Size{140, 243}));
    EXPECT_FLOAT_EQ(screen->menuHeight(), 295);
    EXPECT_FALSE(screen->isHomeSettingInfoChanged());
    // Each preview stands in front of its shadow, which is 1 point larger left and up, 2 wider
    // and 3 taller.
    const std::pair<std::shared_ptr<platform::ui::View>, std::shared_ptr<platform::ui::ImageView>> pairs[] = {
        {screen->skinSampleHomeView(), screen->homeSampleShadowView()},
        {screen->skinSampleCameraView(), screen->cameraSampleShadowView()}};
    for (const auto& [preview, shadow] : pairs) {
        ASSERT_TRUE(preview && shadow);
        const auto f = preview->frame();
        const auto g = shadow->frame();
        EXPECT_NEAR(g.origin.x, f.origin.x - 1, 1e-3);
        EXPECT_NEAR(g.origin.y, f.origin.y - 1, 1e-3);
        EXPECT_NEAR(g.size.width, f.size.width + 2, 1e-3);
        EXPECT_NEAR(g.size.height, f.size.height + 3, 1e-3);
        EXPECT_TRUE(shadow->image());
        const auto& siblings = screen->view()->subviews();
        const auto at = [&](const std::shared_ptr<platform::ui::View>& v) { return std::find(siblings.begin(), siblings.end(), v); };
        EXPECT_LT(at(shadow), at(preview)) << "the preview is in front";
    }
    // The menu container is laid out again when the status bar is about to change.
    screen->settingMenuView()->setFrame({0, 0, 1, 1});
    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationWillChangeStatusBarFrameNotification);
    EXPECT_EQ(screen->settingMenuView()->frame(), (platform::graphics::Rect{0, 568 - 295, 320, 295}));
}

// The screen comes in first: the two previews and the first menu's row pictures are made on the
// next turn of the main queue, not while the screen loads.
TEST_F(HomeDesignTest, PreviewsAreBuiltOnTheNextTurnOfTheMainQueue) {
    auto screen = std::make_shared<SPXSkinSettingViewController>();
    screen->loadViewIfNeeded();
    EXPECT_FALSE(screen->skinSampleHomeView()->backgroundImageView());
    EXPECT_TRUE(screen->skinSampleCameraView()->viewList().empty());
    EXPECT_FALSE(screen->skinSettingMenuView()->skinSelectImageView(0)->image());
    platform::dispatch::RunLoop::main().runFor(0);
    ASSERT_TRUE(screen->skinSampleHomeView()->backgroundImageView());
    EXPECT_EQ(screen->skinSampleCameraView()->viewList().size(), 8u);
    EXPECT_TRUE(screen->skinSettingMenuView()->skinSelectImageView(0)->image());
    EXPECT_TRUE(screen->skinSettingMenuView()->homeBackgroundSettingSubImageView()->image());
}

// A skin picked on the screen changes the home preview inside one 0.3 s animation, not at once.
TEST_F(HomeDesignTest, APickedSkinChangesThePreviewInsideAThreeTenthsAnimation) {
    auto screen = open();
    ASSERT_TRUE(screen);
    run(1);
    std::function<void(const std::shared_ptr<platform::ui::Layer>&, std::vector<double>&)> collect =
        [&](const std::shared_ptr<platform::ui::Layer>& layer, std::vector<double>& durations) {
            for (const auto& key : layer->animationKeys())
                if (auto animation = layer->animationForKey(key)) durations.push_back(animation->duration());
            for (const auto& sub : layer->sublayers()) collect(sub, durations);
        };
    std::vector<double> durations;
    collect(screen->skinSampleHomeView()->layer(), durations);
    ASSERT_TRUE(durations.empty()) << "the preview is still animating before the pick";
    screen->skinSelectView_didSelectSkin(4);
    collect(screen->skinSampleHomeView()->layer(), durations);
    ASSERT_FALSE(durations.empty()) << "the preview changed at once";
    for (const double duration : durations) EXPECT_NEAR(duration, 0.3, 1e-6);
}

TEST_F(HomeDesignTest, LeavingStoresEverythingAndReportsTheChange) {
    auto screen = open();
    ASSERT_TRUE(screen);
    // Skin type 4 with the black background (id 12).
    screen->skinSelectView_didSelectSkin(4);
    screen->homeBackgroundSettingView_didSelectImageId(12);
    EXPECT_TRUE(screen->isHomeSettingInfoChanged());
    EXPECT_EQ(screen->saveDocumentId(), "S:5,B:12");
    // The previews show the chosen skin, the rest of the app keeps the stored one.
    EXPECT_EQ(SPXSkinManager::skinType(), 0u);
    ASSERT_TRUE(screen->backgroundFilteredImage());

    screen->skinSettingMenuView_didTapBackButton(*screen->skinSettingMenuView());
    run(1);
    EXPECT_EQ(SPXSettings::getSkinColorSetting(), 4);
    EXPECT_EQ(SPXSkinSettingViewController::getSkinSettingHomeBackgroundIndex(), 12);
    EXPECT_EQ(SPXSkinSettingViewController::getSkinSettingHomeBackgroundBlurIndex(), 0);
    // A black background lies nearer the darker of the skin's two colours, so it is dark, and
    // the tile texts take the lighter colour.
    const auto c30 = *SPXSkinManager::colorFromColorKey(30);
    const auto c57 = *SPXSkinManager::colorFromColorKey(57);
    const double b30 = UIColorSPXAdditions::brightness(c30), b57 = UIColorSPXAdditions::brightness(c57);
    ASSERT_NE(b30, b57) << "the case needs a skin with a lighter and a darker colour";
    EXPECT_EQ(SPXSkinSettingViewController::getSkinSettingHomeBackgroundIsDark(), 1);
    EXPECT_TRUE(fs::exists(SPXUtility::homeBackgroundFilteredImageFullPath()));
    EXPECT_FALSE(fs::exists(SPXUtility::homeBackgroundImageFullPath()));
    // Back on home, which took the new skin and background.
    EXPECT_EQ(stack(), (std::vector<std::string>{"SPXHomeViewController"}));
    EXPECT_TRUE(home()->backgroundImageView()->image());
    EXPECT_EQ(home()->cameraButtonLabel()->textColor(), b30 > b57 ? c30 : c57);
}

TEST_F(HomeDesignTest, LeavingUnchangedStillWritesTheRecordAndReportsNoChange) {
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->saveDocumentId(), "S:1,B:NONE");
    screen->homeBackgroundSettingView_didSelectImageId(-3);  // the current one: nothing changes
    EXPECT_FALSE(screen->isHomeSettingInfoChanged());
    screen->skinSettingMenuView_didTapBackButton(*screen->skinSettingMenuView());
    run(1);
    auto record = SPXSettings::getHomeSettingBackgroundDictionary();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), 4u);
    EXPECT_EQ(SPXSkinSettingViewController::getSkinSettingHomeBackgroundIndex(), -3);
    EXPECT_EQ(stack(), (std::vector<std::string>{"SPXHomeViewController"}));
}

}  // namespace
