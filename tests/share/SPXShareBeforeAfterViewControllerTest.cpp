// The before/after viewer: fit sizes and scales, the content mode rule, switching by swipes and
// tabs, and closing (zoom back first, then the flight, then the dismissal and the notice).
#include <gtest/gtest.h>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "share/SPXShareBeforeAfterViewController.h"

using platform::graphics::Rect;
using platform::graphics::Size;

namespace spx_share_before_after_view_controller_test {

using ImagePtr = std::shared_ptr<platform::graphics::Image>;

// Drawn at scale 1, so a size given here in points is also the size in pixels.
ImagePtr solid(float width, float height) {
    platform::graphics::ImageContextScope scope({width, height}, true, 1);
    scope.context()->setFillColor(platform::graphics::Color::rgb(0, 0, 1));
    scope.context()->fillRect({0, 0, width, height});
    return scope.image();
}

// Time stands still in these tests except inside run(), which drives the main run loop on a manual
// clock. Animations therefore have to be run to their end before a state is read, and a shorter
// run catches them halfway.
class ShareViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock goes in before the window and the controllers are made, so that what they
        // schedule is measured on it.
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        root = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // The callback captures the fixture, and the token in `closed` keeps the registration.
        // TearDown drops the token first, so no notice can reach a fixture that is going away.
        closed = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            kImageEndViewClosedNotification, nullptr, [this](const platform::foundation::Notification&) { ++closedCount; });
    }
    void TearDown() override {
        closed.reset();
        window.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Transaction::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    // Shows the viewer without the controller's own animation, but the viewer still flies its
    // picture in. The 0.6 s lets that flight end, so callers get a viewer at rest with its scroll
    // view shown.
    std::shared_ptr<SPXShareBeforeAfterViewController> present(std::vector<ImagePtr> images, unsigned index) {
        std::vector<Rect> frames;
        // Lays the thumbnails in a row, each 139 wide with 14 between them: picture 0 starts at x
        // = 14 and picture 1 at 14 + 153 = 167.
        for (std::size_t i = 0; i < images.size(); ++i) frames.push_back(Rect(14 + 153 * static_cast<float>(i), 78, 139, 139));
        auto viewer = std::make_shared<SPXShareBeforeAfterViewController>(images, frames, index);
        root->presentViewController_animated_completion(viewer, false);
        run(0.6);
        return viewer;
    }
    // Finds the recogniser the tap handler expects as its argument. ASSERT macros need a void
    // function, so a missing recogniser is recorded with ADD_FAILURE.
    platform::ui::GestureRecognizer& singleTap(SPXShareBeforeAfterViewController& viewer) {
        for (const auto& recognizer : viewer.photoScrollView()->gestureRecognizers())
            if (std::dynamic_pointer_cast<platform::ui::TapGestureRecognizer>(recognizer)) return *recognizer;
        ADD_FAILURE() << "no tap recogniser on the scroll view";
        return *viewer.photoScrollView()->gestureRecognizers().front();
    }
    void run(double seconds) { platform::dispatch::RunLoop::main().runFor(seconds); }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::ViewController> root;
    platform::foundation::ObserverToken closed;
    int closedCount = 0;
};

}  // namespace spx_share_before_after_view_controller_test
using namespace spx_share_before_after_view_controller_test;

// The rectangle is 300 square and the picture 1000 x 500, so the smaller ratio, 300 / 1000 = 0.3,
// decides and gives 300 x 150. The viewer is never presented: these values need only the
// constructor's arguments.
TEST_F(ShareViewerTest, FitSizeAndScaleOfAPictureInItsRectangle) {
    SPXShareBeforeAfterViewController viewer({solid(1000, 500)}, {Rect(10, 10, 300, 300)}, 0);
    EXPECT_EQ(viewer.afterImageFitSize(), Size(300, 150));
    EXPECT_NEAR(viewer.afterImageScale(), 320.0f / 300.0f, 1e-4);  // min(320 / 300, 568 / 150) = 1.0667
    EXPECT_TRUE(viewer.isBeforeImage()) << "a single picture is entry 0";
}

TEST_F(ShareViewerTest, ContentModeFollowsTheProportions) {
    auto viewer = present({solid(320, 568), solid(1000, 500)}, 0);
    // The screen's own proportions: aspect fill; a wide picture: aspect fit.
    EXPECT_EQ(viewer->currentImageView()->contentMode(), platform::ui::ContentMode::ScaleAspectFill);
    // The second picture is twice as wide as high, far from the screen's 320 x 568, so the switch
    // must also change the mode. The run ends the change of picture before the current view is
    // read.
    viewer->didTapAfterButton();
    run(0.4);
    EXPECT_EQ(viewer->currentImageView()->contentMode(), platform::ui::ContentMode::ScaleAspectFit);
}

TEST_F(ShareViewerTest, OnePictureHasNoSwitches) {
    auto viewer = present({solid(600, 400)}, 0);
    EXPECT_FALSE(viewer->beforeButton());
    for (const auto& recognizer : viewer->view()->gestureRecognizers())
        EXPECT_FALSE(std::dynamic_pointer_cast<platform::ui::SwipeGestureRecognizer>(recognizer));
    EXPECT_FALSE(viewer->photoScrollView()->isHidden()) << "the flight in did not end";
    // The handlers are called directly, so they must themselves ignore a swipe when there is one
    // picture; the absence of recognisers is not enough.
    viewer->handleSwipeRightGesture();
    viewer->handleSwipeLeftGesture();
    EXPECT_TRUE(viewer->isBeforeImage());
}

// A right swipe leads to the before picture and a left swipe to the after picture. A swipe or tab
// towards the side already shown must change nothing, which is tried at both ends.
TEST_F(ShareViewerTest, SwitchingOnlyTowardsTheOtherSide) {
    // Two separate images, because the checks below compare pointers to tell which one is shown.
    auto before = solid(600, 400), after = solid(300, 200);
    auto viewer = present({before, after}, 1);
    ASSERT_TRUE(viewer->beforeButton());
    EXPECT_FALSE(viewer->isBeforeImage());
    EXPECT_TRUE(viewer->afterButton()->isSelected());
    viewer->handleSwipeLeftGesture();  // already after
    viewer->didTapAfterButton();       // the selected tab
    run(0.4);
    EXPECT_FALSE(viewer->isBeforeImage());
    EXPECT_EQ(viewer->currentImageView()->image(), after);
    viewer->handleSwipeRightGesture();
    run(0.4);
    EXPECT_TRUE(viewer->isBeforeImage());
    EXPECT_EQ(viewer->currentImageView()->image(), before);
    EXPECT_TRUE(viewer->beforeButton()->isSelected());
    EXPECT_FALSE(viewer->afterButton()->isSelected());
    viewer->handleSwipeRightGesture();
    viewer->didTapBeforeButton();
    run(0.4);
    EXPECT_TRUE(viewer->isBeforeImage());
}

TEST_F(ShareViewerTest, ClosingZoomsBackThenFliesToTheThumbnail) {
    for (float zoom : {2.5f, 1.0f}) {
        SCOPED_TRACE(zoom);
        // Both zoom cases share one fixture, so the count starts again for each.
        closedCount = 0;
        auto viewer = present({solid(600, 400), solid(300, 200)}, 1);
        viewer->photoScrollView()->setZoomScale(zoom);
        viewer->handleSingleTapGesture(singleTap(*viewer));
        // No time has run since the tap: the notice is already posted when the handler returns,
        // before the zoom back and the flight.
        EXPECT_EQ(closedCount, 1);
        // The flight back takes 0.4 s after the zoom's 0.2 s (none at zoom 1).
        run(zoom == 1.0f ? 0.45 : 0.25);
        // At zoom 2.5 this is 0.25 s after the tap: the 0.2 s zoom back is over, and the flight,
        // which hides the scroll view, has begun. It ends at 0.6 s, within the 0.5 s run below.
        EXPECT_FLOAT_EQ(viewer->photoScrollView()->zoomScale(), 1);
        EXPECT_TRUE(viewer->photoScrollView()->isHidden());
        if (zoom != 1.0f) { EXPECT_TRUE(root->presentedViewController()) << "dismissed before the flight"; }
        run(0.5);
        EXPECT_FALSE(root->presentedViewController());
        const Rect target(167, 78, 139, 139);
        EXPECT_EQ(viewer->wrapperImageView()->center(), platform::graphics::Point(target.origin.x + 69.5f, 78 + 69.5f));
        // The viewer is already dismissed but still held here, so a late tap can reach it and must
        // not post a second notice.
        viewer->handleSingleTapGesture(singleTap(*viewer));
        EXPECT_EQ(closedCount, 1) << "a second tap closed twice";
    }
}
