/*
 * Runs SPXCameraFocusView through its focus sequence on a manually advanced clock and inspects it
 * at chosen moments. The tests start a focus, advance time with RunLoop::main().runFor, then read
 * sizes, positions, running animations and alpha just after a stage is due to end. The one-touch
 * setting and the clock are static state shared between tests, so the fixture sets both before a
 * test body and again after it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "camera/SPXCameraFocusView.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ShapeLayer.h"

using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace spx_camera_focus_view_test {

class FocusViewTest : public ::testing::Test {
protected:
    // One-touch mode changes how automatic focus closes in (0.4 s down to 50 points instead of 0.2
    // s down to 96), so a value left by another test would upset the expected numbers.
    void SetUp() override {
        Clock::setClock(std::make_shared<ManualClock>());
        SPXSettings::setOneTouchMode_isSync(0, true);
    }
    void TearDown() override {
        SPXSettings::setOneTouchMode_isSync(0, true);
        Clock::resetForTesting();
    }
};

}  // namespace spx_camera_focus_view_test
using namespace spx_camera_focus_view_test;

// Each focus type closes in from its start size to its end size in its time, on its own holder,
// then blinks its number of times and turns the accent colour (the pointer back to alpha 1).
TEST_F(FocusViewTest, CloseInThenBlinkPerFocusType) {
    struct Row {
        const char* name;
        int type;
        bool oneTouchSetting;
        Size maxSize, minSize;
        double closeIn;
        int blinks;
    } rows[] = {
        {"tap focus", 1, false, {96, 96}, {50, 50}, 0.15, 3},
        {"automatic", 0, false, {116, 116}, {96, 96}, 0.2, 2},
        {"automatic in one-touch mode", 0, true, {116, 116}, {50, 50}, 0.4, 2},
        {"pointer at rest", 2, true, {116, 116}, {96, 96}, 0.2, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SPXSettings::setOneTouchMode_isSync(row.oneTouchSetting ? 1 : 0, true);
        auto view = SPXCameraFocusView::create();
        view->beginFocusAnimationWithPoint_focusType({100, 200}, row.type);
        const auto& holder = row.type == 1 ? view->manualFocusLayer() : view->autoFocusLayer();
        const auto& other = row.type == 1 ? view->autoFocusLayer() : view->manualFocusLayer();
        EXPECT_EQ(view->layer()->position(), Point(100, 200));
        EXPECT_EQ(view->maxSize(), row.maxSize);
        EXPECT_EQ(view->minSize(), row.minSize);
        EXPECT_EQ(view->rightBottomLayer()->superlayer(), holder);
        EXPECT_FALSE(holder->isHidden());
        EXPECT_TRUE(other->isHidden());
        // The corner sits 8 points inside its holder: (88, 88) in a 96-point holder, (42, 42) once
        // that has shrunk to 50.
        EXPECT_EQ(view->rightBottomLayer()->position(), Point(row.maxSize.width - 8, row.maxSize.height - 8));
        EXPECT_FLOAT_EQ(view->oneTouchFocusView()->alpha(), 0.5f) << "pale while focusing";

        // The extra 0.01 s lands past the close-in but within the first blink, so the final size
        // and the running opacity animation are both visible.
        RunLoop::main().runFor(row.closeIn + 0.01);
        EXPECT_EQ(holder->bounds().size, row.minSize);
        EXPECT_EQ(view->rightBottomLayer()->position(), Point(row.minSize.width - 8, row.minSize.height - 8));
        ASSERT_TRUE(holder->animationForKey("focusLayerOpacityAnim"));
        EXPECT_FLOAT_EQ(holder->animationForKey("focusLayerOpacityAnim")->repeatCount(), static_cast<float>(row.blinks));
        RunLoop::main().runFor(0.2 * row.blinks + 0.01);
        EXPECT_FALSE(holder->animationForKey("focusLayerOpacityAnim"));
        EXPECT_FLOAT_EQ(view->oneTouchFocusView()->alpha(), 1.0f) << "accent colour when done";
    }
}

// A second focus before the first ended restarts the sequence; the replaced animations stop
// unfinished and change nothing. alwaysShowing keeps the view visible.
TEST_F(FocusViewTest, RestartAndAlwaysShowing) {
    auto view = SPXCameraFocusView::create();
    view->beginFocusAnimationWithPoint_focusType({50, 50}, 0);
    RunLoop::main().runFor(0.1);
    view->beginFocusAnimationWithPoint_focusType({60, 60}, 1);
    // This is just past the tap's 0.15 s close-in, and 0.26 s after the first focus began. The
    // automatic close-in takes 0.2 s, so had it kept running, its holder would by now be 96 points
    // and blinking.
    RunLoop::main().runFor(0.16);
    EXPECT_EQ(view->manualFocusLayer()->bounds().size, Size(50, 50));
    EXPECT_EQ(view->autoFocusLayer()->bounds().size, Size(116, 116)) << "the abandoned holder is untouched";
    EXPECT_FALSE(view->autoFocusLayer()->animationForKey("focusLayerOpacityAnim"));

    view->showFocusView(true);
    EXPECT_FALSE(view->isHidden());
    view->hideFocusView();
    EXPECT_TRUE(view->isHidden());
    // The view is hidden at this point, so the last check needs more than hideFocusView doing
    // nothing: one of these two calls has to show it again.
    view->setAlwaysShowing(true);
    view->hideFocusView();
    EXPECT_FALSE(view->isHidden());

    view->showOneTouchFocusView(true);
    EXPECT_FALSE(view->oneTouchFocusView()->isHidden());
    EXPECT_EQ(view->manualFocusLayer()->bounds().size, Size(50, 50));
}
