// The two base screen classes: the appearance flag of a screen covered by another, portrait
// only, and the gradient navigation bar.
#include <gtest/gtest.h>

#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXBaseViewController.h"
#include "foundation/UINavigationSPXAdditions.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace {

class SPXBaseControllersTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        window.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
};

TEST_F(SPXBaseControllersTest, AScreenHasAppearedOnlyUntilAnotherStartsToCoverIt) {
    auto first = std::make_shared<SPXBaseViewController>();
    auto second = std::make_shared<SPXBaseViewController>();
    auto navigation = SPXBaseNavigationController::initWithRootViewController(first);
    EXPECT_FALSE(first->isViewDidAppear());
    window->setRootViewController(navigation);
    run(0.5);
    EXPECT_TRUE(first->isViewDidAppear());

    navigation->pushViewController_animated(second, true);
    EXPECT_FALSE(first->isViewDidAppear()) << "no longer from the moment the cover starts to appear";
    EXPECT_FALSE(second->isViewDidAppear()) << "not before its appearance ends";
    run(1.0);
    EXPECT_FALSE(first->isViewDidAppear());
    EXPECT_TRUE(second->isViewDidAppear());

    navigation->popViewControllerAnimated(true);
    EXPECT_FALSE(second->isViewDidAppear());
    run(1.0);
    EXPECT_TRUE(first->isViewDidAppear());
    EXPECT_FALSE(second->isViewDidAppear());
}

TEST_F(SPXBaseControllersTest, BothKeepToPortrait) {
    SPXBaseViewController screen;
    EXPECT_EQ(screen.supportedInterfaceOrientations(), platform::ui::kInterfaceOrientationMaskPortrait);
    auto navigation = SPXBaseNavigationController::initWithRootViewController(nullptr);
    EXPECT_EQ(navigation->supportedInterfaceOrientations(), platform::ui::kInterfaceOrientationMaskPortrait);
}

TEST_F(SPXBaseControllersTest, TheGradientBarIsAsWideAsThePortraitScreenAndFortyFourHigh) {
    // Held in landscape: the bar still takes the portrait width.
    platform::ui::Application::sharedApplication().setStatusBarOrientation(platform::ui::InterfaceOrientation::LandscapeLeft);
    auto navigation = SPXBaseNavigationController::initWithRootViewController(std::make_shared<SPXBaseViewController>());
    navigation->loadViewIfNeeded();
    navigation->setNavigationBarColor_endColor(platform::graphics::Color::rgb(1, 0, 0), platform::graphics::Color::rgb(0, 0, 1));
    ASSERT_TRUE(navigation->navigationBar());
    auto image = UINavigationBarSPXAdditions::image(*navigation->navigationBar());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (platform::graphics::Size{320, 44}));
    auto pixels = image->uprightBitmap();
    ASSERT_TRUE(pixels);
    EXPECT_TRUE(pixels->isOpaque());
    // Red at the top, blue at the bottom, the same across the width.
    const std::uint32_t top = pixels->pixelAt(0, 0), bottom = pixels->pixelAt(0, pixels->height() - 1);
    EXPECT_GT((top >> 16) & 0xff, 230u);
    EXPECT_LT(top & 0xff, 25u);
    EXPECT_GT(bottom & 0xff, 230u);
    EXPECT_LT((bottom >> 16) & 0xff, 25u);
    EXPECT_EQ(pixels->pixelAt(pixels->width() - 1, 0), top);
}

}  // namespace
