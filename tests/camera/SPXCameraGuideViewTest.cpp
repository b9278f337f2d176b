#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "camera/SPXAdjustHorizontalInnerView.h"
#include "camera/SPXAdjustHorizontalOuterView.h"
#include "camera/SPXCameraGridView.h"
#include "camera/SPXCameraGuideView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ShapeLayer.h"

using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::graphics::Rect;
using platform::ui::Transform3D;
using platform::ui::View;

namespace spx_camera_guide_view_test {

class GuideViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setClock(std::make_shared<ManualClock>());
        SPXCameraStatusManager::resetForTesting();
        guide = std::make_shared<SPXCameraGuideView>(Rect(0, 0, 320, 568));
    }
    void TearDown() override {
        SPXCameraStatusManager::resetForTesting();
        Clock::resetForTesting();
    }
    // Index of a view among the guide's subviews; -1 when absent.
    int indexOf(const std::shared_ptr<View>& view) const {
        const auto subviews = guide->subviews();
        for (std::size_t i = 0; i < subviews.size(); ++i)
            if (subviews[i] == view) return static_cast<int>(i);
        return -1;
    }
    std::shared_ptr<SPXCameraGuideView> guide;
};

}  // namespace spx_camera_guide_view_test
using namespace spx_camera_guide_view_test;

// Overlays stack by order whatever the order they are made in, also when lower orders are still
// empty; an order registered again takes the new view.
TEST_F(GuideViewTest, OverlaysStackByOrder) {
    guide->updateTimerCount_animation(3, false);  // timer (5) first, before any level
    guide->updateShutterFrameWithCameraPreviewRatio(1);
    guide->showGrid_animation(true, false);
    guide->showInclinometer_isTemporary(true, false);
    guide->showOneTouchGuideWithAnimation(false);
    const int grid = indexOf(guide->gridView()), oneTouch = indexOf(guide->oneTouchGuideView());
    const int frame = indexOf(guide->adjustHorizontalOuterView()), needle = indexOf(guide->adjustHorizontalInnerView());
    const int timer = indexOf(guide->timerCountLabel()), shutter = indexOf(guide->shutterView());
    EXPECT_EQ(grid, 0);
    EXPECT_LT(grid, oneTouch);
    EXPECT_LT(oneTouch, frame);
    EXPECT_LT(frame, needle);
    EXPECT_LT(needle, timer);
    EXPECT_LT(timer, shutter);
    EXPECT_EQ(guide->shutterView()->frame(), SPXCameraViewLayout::captureViewFrameWithPreviewRatio(1));

    auto replacement = std::make_shared<View>(Rect());
    guide->addSubview_atOrder(replacement, 0);
    EXPECT_EQ(guide->viewAtOrder(0), replacement);
    EXPECT_EQ(indexOf(replacement), 0);
}

// The grid is made only to be shown; its lines lie on the thirds, flanked 0.75 points away.
TEST_F(GuideViewTest, GridShowsOnThePreviewAndHidesWithoutBeingMade) {
    guide->showGrid_animation(false, true);
    EXPECT_FALSE(guide->gridView());
    guide->showGrid_animation(true, true);
    ASSERT_TRUE(guide->gridView());
    RunLoop::main().runFor(0.35);
    EXPECT_FLOAT_EQ(guide->gridView()->alpha(), 1.0f);
    const Rect preview = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(0);
    EXPECT_EQ(guide->gridView()->frame(), preview);
    const Rect inner = guide->gridView()->shapeInnerLayer()->path()->boundingBox();
    EXPECT_EQ(inner, Rect(0, 0, preview.size.width, preview.size.height));
    // Flattened to no height, the horizontal lines show their offsets: the hairlines lie 0.75
    // points either side of the white line.
    EXPECT_EQ(SPXCameraGridView::makeGridPathWithOuterLayer({300, 0}).boundingBox(), Rect(0, -0.75f, 300, 1.5f));
    EXPECT_EQ(SPXCameraGridView::makeGridPathWithInnerLayer({300, 0}).boundingBox(), Rect(0, 0, 300, 0));
    guide->showGrid_animation(false, false);
    EXPECT_FLOAT_EQ(guide->gridView()->alpha(), 0.0f);
}

// The level bands: within a degree of upright, upside down and either landscape.
TEST_F(GuideViewTest, LevelBands) {
    struct Row {
        float degrees;
        bool level;
    } rows[] = {{180, true}, {-179.5f, true}, {178.9f, false}, {0.5f, true}, {-1.0f, true}, {1.1f, false},
                {89.0f, true}, {91.0f, true}, {88.9f, false}, {-90.5f, true}, {-91.1f, false}};
    for (const auto& row : rows) EXPECT_EQ(SPXCameraGuideView::isLevelAngle(row.degrees), row.level) << row.degrees;
}

// Held upright, the filtered reading settles near pi and the needle shows its level image; a
// roll of a few degrees takes it away. The first reading turns the needle at once.
TEST_F(GuideViewTest, LevelNeedleFollowsTheFilteredReading) {
    guide->showInclinometer_isTemporary(true, false);
    auto needle = guide->adjustHorizontalInnerView();
    ASSERT_TRUE(needle);
    EXPECT_FLOAT_EQ(guide->inclinometerAngle(), static_cast<float>(M_PI));
    guide->updateAccelerometerValue(0.0001, -1, 0);
    EXPECT_TRUE(guide->isInclinometerAnimating());
    EXPECT_NEAR(std::fabs(needle->layer()->transform().rotationZ()), M_PI, 0.01) << "turned without animation";
    for (int i = 0; i < 80; ++i) guide->updateAccelerometerValue(0.0001, -1, 0);
    EXPECT_TRUE(guide->isAdjustInclinometer());
    EXPECT_TRUE(needle->isAdjustment());
    const double roll = 3 * M_PI / 180;
    for (int i = 0; i < 80; ++i) guide->updateAccelerometerValue(std::sin(roll), -std::cos(roll), 0);
    EXPECT_FALSE(guide->isAdjustInclinometer());
    EXPECT_FALSE(needle->isAdjustment());

    // A temporary hide keeps the views; a permanent one drops them.
    guide->showInclinometer_isTemporary(false, true);
    EXPECT_EQ(guide->adjustHorizontalInnerView(), needle);
    EXPECT_FLOAT_EQ(needle->alpha(), 0.0f);
    guide->showInclinometer_isTemporary(false, false);
    EXPECT_FALSE(guide->adjustHorizontalInnerView());
    EXPECT_EQ(needle->superview(), nullptr);
}

// The forward-tilt marker: flat within 1.5, moving and narrowing inside the window up to 30,
// hidden beyond.
TEST_F(GuideViewTest, TiltMarkerMovesInsideItsWindow) {
    auto inner = SPXAdjustHorizontalInnerView::create(Rect(0, 0, 214, 103));
    const Rect centred = inner->inclinometerZOn()->frame();
    inner->drawInclinometerZ(1.5 / 90);
    EXPECT_TRUE(inner->isAdjustmentZ());
    EXPECT_FALSE(inner->inclinometerZOn()->isHidden());
    inner->drawInclinometerZ(19.0 / 90);
    EXPECT_FLOAT_EQ(inner->prevInclinometerZOffFrame().size.width, 47);
    inner->drawInclinometerZ(25.0 / 90);
    const Rect moved = inner->prevInclinometerZOffFrame();
    EXPECT_NEAR(moved.size.width, 34.94, 0.01);
    EXPECT_NEAR(moved.origin.x - centred.origin.x, 6.03, 0.01);
    EXPECT_NEAR(centred.origin.y - moved.origin.y, 25, 0.01);
    EXPECT_FALSE(inner->inclinometerZOff()->isHidden());
    inner->drawInclinometerZ(30.1 / 90);
    EXPECT_TRUE(inner->inclinometerZOn()->isHidden());
    EXPECT_TRUE(inner->inclinometerZOff()->isHidden());
}

// A timer digit pulses in and fades out; its resting transform carries the device's turn.
TEST_F(GuideViewTest, TimerDigitPulsesWithTheRestingTurn) {
    const Transform3D turn = Transform3D::makeRotation(static_cast<float>(M_PI / 2), 0, 0, 1);
    guide->updateTimerCount_animation(3, false);
    guide->updateRotationWithTransform(turn);
    EXPECT_EQ(guide->originalTimerLabelTransform(), turn);
    guide->updateTimerCount_animation(2, true);
    EXPECT_EQ(guide->timerCountLabel()->text(), "2");
    RunLoop::main().runFor(0.25);
    EXPECT_FLOAT_EQ(guide->timerCountLabel()->alpha(), 0.0f) << "fading after the pulse";
    RunLoop::main().runFor(0.6);
    EXPECT_EQ(guide->timerCountLabel()->layer()->transform(), turn);
    EXPECT_FLOAT_EQ(guide->timerCountLabel()->alpha(), 0.0f);
}

// Two quick filter changes: the first name gives up its tag and fades while the second flies;
// each container removes itself when its own flight ends.
TEST_F(GuideViewTest, FilterNamesFlyAndClearThemselves) {
    guide->startFilterNameAnimation_forward("Sepia", true);
    auto first = guide->viewWithTag(SPXCameraGuideView::kFilterNameContainerTag);
    ASSERT_TRUE(first);
    RunLoop::main().runFor(0.3);
    guide->startFilterNameAnimation_forward("Negative", false);
    auto second = guide->viewWithTag(SPXCameraGuideView::kFilterNameContainerTag);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->tag(), 0);
    RunLoop::main().runFor(0.75);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), guide);
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(second->superview(), nullptr);
}

// The name flies above the bottom menu as it stands when the filter changes: higher with the
// sub-menu or a pop-up menu open, so that it never crosses them.
TEST_F(GuideViewTest, FilterNameFliesAboveTheBottomMenuAsItStands) {
    // A 320 x 480 screen, where the bottom menu grows with its sub-menu and a pop-up menu.
    platform::foundation::DeviceProfile profile;
    profile.screenHeight = 480;
    platform::foundation::DeviceProfile::overrideForTesting(profile);
    SPXUtility::resetForTesting();
    guide = std::make_shared<SPXCameraGuideView>(Rect(0, 0, 320, 480));
    auto state = SPXCameraStatusManager::sharedInstance();
    const float screenHeight = SPXUtility::screenBoundsFixedToPortraitOrientation().size.height;
    struct Case {
        bool subMenuOpen;
        std::uint32_t toastMenu;
    } cases[] = {{false, 0}, {true, 0}, {false, 1}};
    float closedY = 0;
    for (const Case& c : cases) {
        state->setIsBottomSubMenuOpen(c.subMenuOpen);
        state->setCurrentShowingToastMenuName(c.toastMenu);
        guide->startFilterNameAnimation_forward("Sepia", true);
        auto container = guide->viewWithTag(SPXCameraGuideView::kFilterNameContainerTag);
        ASSERT_TRUE(container);
        auto label = container->viewWithTag(SPXCameraGuideView::kFilterNameLabelTag);
        ASSERT_TRUE(label);
        const float menu = SPXCameraViewLayout::currentBottomMenuHeightWithCameraPreviewRatio_isSubMenuOpen_isToastMenuOpen(
            state->getCameraPreviewRatio(), c.subMenuOpen, c.toastMenu != 0);
        EXPECT_FLOAT_EQ(label->center().y, screenHeight - menu - 75) << c.subMenuOpen << " " << c.toastMenu;
        if (!c.subMenuOpen && c.toastMenu == 0) closedY = label->center().y;
        else EXPECT_LT(label->center().y, closedY) << "the name crosses an open menu";
        RunLoop::main().runFor(1.2);
    }
    platform::foundation::DeviceProfile::resetForTesting();
    SPXUtility::resetForTesting();
}
