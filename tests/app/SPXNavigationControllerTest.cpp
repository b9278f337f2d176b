// The router's stack: the launch stack by start type and welcome state, the welcome choice, the
// photo-access guide, the direct-camera flip on the manual clock, unwinding and the way back to the
// camera.
#include <algorithm>

#include "AppTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Transition.h"
#include "support/TestSupport.h"

namespace {

using apptest::RouterTest;
using Names = std::vector<std::string>;

// One launch setup and the stack it must give, listed from the root to the top. While the welcome
// choice is open, the welcome page lies over home for both start types tried, 10 and 2. Once it is
// made, the start type decides: 10 adds the camera, while 2 and 3 leave home alone.
struct LaunchCase {
    bool welcomeChosen;
    std::int64_t startType;
    Names expected;
};

TEST_F(RouterTest, LaunchStackFollowsStartTypeAndWelcomeState) {
    const std::vector<LaunchCase> cases = {
        {false, 10, {"SPXHomeViewController", "SPXWelcomeSkinViewController"}},
        {false, 2, {"SPXHomeViewController", "SPXWelcomeSkinViewController"}},
        {true, 10, {"SPXHomeViewController", "SPXCameraViewController"}},
        {true, 2, {"SPXHomeViewController"}},
        {true, 3, {"SPXHomeViewController"}},
    };
    // Each pass resets the settings and builds a new router, so a row does not depend on what the
    // row before it stored.
    for (const auto& c : cases) {
        SCOPED_TRACE("start type " + std::to_string(c.startType) + (c.welcomeChosen ? ", chosen" : ", first launch"));
        SPXSettings::resetForTesting();
        if (c.welcomeChosen) SPXSettings::setWelcomeSkinSelectDisable();
        // The start type has to be stored before the router starts, because the launch stack is
        // chosen from it.
        SPXSettings::setCameraStartType_isSync(c.startType, true);
        cameraCount = 0;
        startRouter();
        EXPECT_EQ(stack(), c.expected);
        EXPECT_TRUE(router->isStartPreload());
        EXPECT_TRUE(router->isNavigationBarHidden());
        // Just one row, chosen with start type 10, may hold a camera. The first row also has start
        // type 10, but its welcome choice is still open, so no camera may be made behind the
        // welcome page.
        EXPECT_EQ(router->cameraViewController() != nullptr, c.welcomeChosen && c.startType == 10);
        // The window holds the router as its root, so it has to let go first for the reset below
        // to drop the old router before the next pass.
        window->setRootViewController(nullptr);
        router.reset();
    }
}

// The page is put on the stack before the router becomes the window's root, so the router already
// has a screen when its launch work would begin. It must then add neither home nor a camera, and
// must not mark the preload as started.
TEST_F(RouterTest, AStackFilledBeforeLoadingIsKept) {
    router = std::make_shared<SPXNavigationController>();
    auto own = std::make_shared<apptest::NamedPage>("OwnScreen");
    router->setViewControllers({own});
    window->setRootViewController(router);
    run(0.5);
    EXPECT_EQ(stack(), Names{"OwnScreen"});
    EXPECT_FALSE(router->isStartPreload());
    EXPECT_EQ(router->homeViewController(), nullptr);
}

TEST_F(RouterTest, WelcomeChoiceLandsInCameraOrFadesToHome) {
    SPXSettings::setCameraStartType_isSync(10, true);
    startRouter();
    ASSERT_EQ(stack(), (Names{"SPXHomeViewController", "SPXWelcomeSkinViewController"}));
    EXPECT_EQ(router->cameraViewController(), nullptr) << "no camera before the skin choice";
    router->welcomeSkinViewControllerDidTapSelectButton();
    run(0.5);
    EXPECT_EQ(stack(), (Names{"SPXHomeViewController", "SPXCameraViewController"}));
    EXPECT_EQ(router->welcomeSkinViewController(), nullptr);

    // Second half: the same tap with start type 2 stored before a new router starts. The choice
    // now ends on home alone instead of going on to the camera.
    window->setRootViewController(nullptr);
    SPXSettings::setCameraStartType_isSync(2, true);
    startRouter();
    router->welcomeSkinViewControllerDidTapSelectButton();
    // The animation is read before the clock moves. It lasts 0.2 s, so the run of 0.5 s below goes
    // past its end.
    auto fade = std::dynamic_pointer_cast<platform::ui::Transition>(router->view()->layer()->animationForKey("fadeTransition"));
    ASSERT_TRUE(fade) << "the welcome screen fades into home";
    EXPECT_EQ(fade->type(), platform::ui::kTransitionFade);
    EXPECT_DOUBLE_EQ(fade->duration(), 0.2);
    run(0.5);
    EXPECT_EQ(stack(), Names{"SPXHomeViewController"});
    EXPECT_EQ(router->cameraViewController(), nullptr);
}

// The two runs bracket the end of the flip: touches are still blocked at 0.4 s and free at 0.6 s.
// Start type 2 is stored first, so the 10 read after the tap must have been written by the tap
// itself.
TEST_F(RouterTest, DirectCameraFlipBlocksTouchesForHalfASecond) {
    SPXSettings::setWelcomeSkinSelectDisable();
    SPXSettings::setCameraStartType_isSync(2, true);
    startRouter();
    auto& application = platform::ui::Application::sharedApplication();
    router->homeViewControllerDidTapDirectCamera(router->homeViewController().get());
    EXPECT_TRUE(application.isIgnoringInteractionEvents());
    EXPECT_EQ(SPXSettings::getCameraStartType(), 10);
    EXPECT_TRUE(application.isStatusBarHidden());
    run(0.4);
    EXPECT_TRUE(application.isIgnoringInteractionEvents()) << "still flipping at 0.4 s";
    run(0.2);
    EXPECT_FALSE(application.isIgnoringInteractionEvents());
    EXPECT_EQ(stack(), (Names{"SPXHomeViewController", "SPXCameraViewController"}));

    // The test takes a touch block of its own and then reports finished animations by hand. An
    // unknown identifier must leave the block in place, and the router's kGo2HomeAnimationID must
    // end it, which also brings the begin and end calls back into balance.
    application.beginIgnoringInteractionEvents();
    router->animationDidStop_finished_context("someOtherAnimation", true, nullptr);
    EXPECT_TRUE(application.isIgnoringInteractionEvents()) << "only the router's own animations release touches";
    router->animationDidStop_finished_context(SPXNavigationController::kGo2HomeAnimationID, true, nullptr);
    EXPECT_FALSE(application.isIgnoringInteractionEvents());
}

// Two layers are stacked over the camera: it presents the store page, which in turn presents the
// detail page, each in its own navigation controller. One call to dismissToBaseView has to close
// both, and the run after each step lets that transition settle before the next begins.
TEST_F(RouterTest, DismissToBaseViewUnwindsPagesOverTheCameraAndStopsAtAnEditor) {
    SPXSettings::setWelcomeSkinSelectDisable();
    SPXSettings::setCameraStartType_isSync(10, true);
    startRouter();
    auto camera = router->cameraViewController();
    auto store = SPXBaseNavigationController::initWithRootViewController(
        std::make_shared<apptest::NamedPage>("SPXStampStoreTableViewController"));
    camera->presentViewController_animated_completion(store, false);
    run(0.5);
    ASSERT_FALSE(router->isCameraViewControllerVisible()) << "the store page covers the camera";
    auto detail = SPXBaseNavigationController::initWithRootViewController(
        std::make_shared<apptest::NamedPage>("SPXStampDownloadViewController"));
    store->presentViewController_animated_completion(detail, false);
    run(0.5);
    router->dismissToBaseView();
    run(0.5);
    EXPECT_TRUE(router->isCameraViewControllerVisible());

    EXPECT_EQ(router->presentedViewController(), nullptr);

    // The editor is pushed on the router's own stack, not presented. The same call must now leave
    // it on top instead of popping down to the camera below it.
    auto editor = std::make_shared<apptest::TestEditor>(journal);
    router->pushViewController_animated(editor, false);
    run(0.5);
    router->dismissToBaseView();
    run(0.5);
    EXPECT_EQ(router->topViewController(), editor) << "an editor on top ends the unwinding at once";
}

TEST_F(RouterTest, ClosingTheCameraPopsAnimatedInPortraitAndSlidesInLandscape) {
    SPXSettings::setWelcomeSkinSelectDisable();
    SPXSettings::setCameraStartType_isSync(1, true);
    startRouter();
    auto& application = platform::ui::Application::sharedApplication();
    // The orientation is set after the camera has opened and just before it closes, because the
    // way of closing is chosen from it. Portrait must add no "transition" animation to the layer,
    // while landscape must add a push from the left of 0.3 s.
    for (auto orientation : {platform::ui::InterfaceOrientation::Portrait, platform::ui::InterfaceOrientation::LandscapeLeft}) {
        const bool landscape = orientation != platform::ui::InterfaceOrientation::Portrait;
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        router->homeViewControllerDidTapCamera(router->homeViewController().get());
        run(0.5);
        ASSERT_NE(camera(), nullptr);
        application.setStatusBarOrientation(orientation);
        router->cameraViewControllerDidTapCameraClose(camera().get());
        auto slide = std::dynamic_pointer_cast<platform::ui::Transition>(router->view()->layer()->animationForKey("transition"));
        EXPECT_EQ(slide != nullptr, landscape);
        if (slide) {
            EXPECT_EQ(slide->type(), platform::ui::kTransitionPush);
            EXPECT_EQ(slide->subtype(), platform::ui::kTransitionFromLeft);
            EXPECT_DOUBLE_EQ(slide->duration(), 0.3);
        }
        run(0.5);
        EXPECT_EQ(stack(), Names{"SPXHomeViewController"});
        EXPECT_EQ(router->cameraViewController(), nullptr);
    }
    // The loop ends in landscape and the application object is shared, so portrait is put back for
    // the tests that follow.
    application.setStatusBarOrientation(platform::ui::InterfaceOrientation::Portrait);
}

// A camera keeps the start type it was made for, and moveToCamera compares that with the stored
// one. The steps go from 1 to 10 (a new camera), stay at 10 (the same camera), then go to 2 (home
// alone, camera dropped).
TEST_F(RouterTest, MoveToCameraReplacesACameraMadeForAnotherMode) {
    SPXSettings::setWelcomeSkinSelectDisable();
    SPXSettings::setCameraStartType_isSync(1, true);
    startRouter();
    router->homeViewControllerDidTapCamera(router->homeViewController().get());
    run(0.5);
    auto first = camera();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->cameraStartType(), 1);
    SPXSettings::setCameraStartType_isSync(10, true);
    router->moveToCamera(true);
    run(0.5);
    ASSERT_NE(camera(), first) << "a camera made for mode 1 is replaced";
    auto second = camera();
    router->moveToCamera(true);
    run(0.5);
    EXPECT_EQ(camera(), second) << "a camera made for mode 10 is reused";
    EXPECT_EQ(stack(), (Names{"SPXHomeViewController", "SPXCameraViewController"}));

    SPXSettings::setCameraStartType_isSync(2, true);
    router->moveToCamera(true);
    run(0.5);
    EXPECT_EQ(stack(), Names{"SPXHomeViewController"});
    EXPECT_EQ(router->cameraViewController(), nullptr);
}

TEST_F(RouterTest, PhotoAccessGuideCoversTheScreenOnceAndStaysSingle) {
    // The authorization status is set before the router starts, since the guide is expected to be
    // up as soon as it has.
    platform::foundation::DeviceProfile::update([](auto& profile) { profile.photoLibraryAuthorizationStatus = 2; });
    SPXSettings::setWelcomeSkinSelectDisable();
    startRouter();
    auto guide = router->photoAlbumAlertView();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->superview(), router->view());
    EXPECT_TRUE(platform::ui::Application::sharedApplication().isStatusBarHidden());
    router->checkAccessAlbumAssets();
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "make SPXPhotoAlbumAlertView"), 1);
    EXPECT_EQ(router->view()->subviews().back(), guide);
    // The journal counts how often a guide was made, while this loop counts how often it sits in
    // the view. Adding the same guide twice would pass the first check and fail here.
    int guides = 0;
    for (const auto& view : router->view()->subviews())
        if (view == guide) ++guides;
    EXPECT_EQ(guides, 1);
}

}  // namespace
