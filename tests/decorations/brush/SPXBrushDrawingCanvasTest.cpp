// The live stroke canvas on injected touches: what the delegate hears for a tap, a first move
// inside the touch-down rectangle, two fingers, the eraser and cancelled strokes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decorations/brush/SPXBrushDrawingCanvas.h"
#include "decorations/brush/SPXSplinePath.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;

namespace spx_brush_drawing_canvas_test {

// Drives the live canvas with injected touches and checks what its delegate hears. Touches pass
// through a real window to the canvas, which builds a stroke and reports to this recorder, and the
// recorder logs each call by name so that tests can compare order or counts. The finished stroke
// is measured inside the end and cancel calls, because the canvas drops it once they return. The
// fixture replaces the global clock before it builds the window and canvas, and afterwards resets
// the global state they used.
struct Recorder : SPXBrushDrawingCanvasDelegate {
    std::vector<std::string> events;
    std::size_t endedElements = 0;
    // True for a missing stroke as well as for an empty one, and overwritten by each end or
    // cancel.
    bool endedEmpty = false;
    void brushDrawingCanvas_didBeginDrawingAtRect(SPXBrushDrawingCanvas&, const Rect&) override { events.push_back("begin"); }
    void brushDrawingCanvas_didDrawAtPoint(SPXBrushDrawingCanvas&, Point) override { events.push_back("point"); }
    void brushDrawingCanvas_didDrawAtRect(SPXBrushDrawingCanvas&, const Rect&) override { events.push_back("rect"); }
    void brushDrawingCanvas_didEndDrawingAtRect(SPXBrushDrawingCanvas& canvas, const Rect&) override {
        events.push_back("end");
        keep(canvas);
    }
    void brushDrawingCanvas_didDidCancelDrawingAtRect(SPXBrushDrawingCanvas& canvas, const Rect&) override {
        events.push_back("cancel");
        keep(canvas);
    }
    // Has to run during the callback: afterwards resultPath() is empty and there would be nothing
    // left to measure.
    void keep(SPXBrushDrawingCanvas& canvas) {
        endedElements = canvas.resultPath() ? canvas.resultPath()->path().elements().size() : 0;
        endedEmpty = !canvas.resultPath() || canvas.resultPath()->isEmpty();
    }
    std::size_t count(const std::string& name) const { return std::count(events.begin(), events.end(), name); }
};

class SPXBrushDrawingCanvasTest : public ::testing::Test {
protected:
    // The manual clock goes in first, so that everything created after it already sees test time.
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        canvas = SPXBrushDrawingCanvas::create(Rect{0, 0, 320, 400});
        window->addSubview(canvas);
        canvas->setDelegate(recorder);
    }
    // The canvas and window are released before the application, run loop and clock are reset, so
    // no view of this test is left to use them. All three are global and would otherwise carry
    // state into the next test.
    void TearDown() override {
        canvas.reset();
        window.reset();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<SPXBrushDrawingCanvas> canvas;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

}  // namespace spx_brush_drawing_canvas_test
using namespace spx_brush_drawing_canvas_test;

TEST_F(SPXBrushDrawingCanvasTest, ATapBeginsAndEndsWithOnlyTheZeroLengthSegment) {
    auto touches = EventInjector::touchDown({{100, 100}});
    EventInjector::touchUp(touches);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(recorder->endedElements, 2u);  // the move and one zero-length cubic
    EXPECT_FALSE(canvas->resultPath());       // dropped after the hand-over
}

TEST_F(SPXBrushDrawingCanvasTest, AFirstMoveInsideTheTouchDownRectangleWaitsForTheNext) {
    auto touches = EventInjector::touchDown({{100, 100}});
    // The move ends exactly where the touch began, so there is no distance to draw yet.
    EventInjector::touchMove(touches, {{100, 100}});
    EXPECT_EQ(recorder->count("rect"), 0u);
    // The stroke lags one point: this move still only draws the zero-length start.
    EventInjector::touchMove(touches, {{130, 100}});
    EXPECT_EQ(recorder->count("rect"), 0u);
    EventInjector::touchMove(touches, {{160, 100}});
    // Three moves have led to one point report and one rectangle report in total. The stroke
    // becomes visible only now, and the layer is marked for redrawing.
    EXPECT_EQ(recorder->count("point"), 1u);
    EXPECT_EQ(recorder->count("rect"), 1u);
    EXPECT_TRUE(canvas->layer()->needsDisplay());
    EventInjector::touchUp(touches);
    EXPECT_EQ(recorder->count("end"), 1u);
}

TEST_F(SPXBrushDrawingCanvasTest, TwoFingersAreIgnoredToTheEndOfTheGesture) {
    auto touches = EventInjector::touchDown({{100, 100}, {200, 100}});
    EventInjector::touchMove(touches, {{100, 150}, {200, 150}});
    EventInjector::touchUp(touches);
    // Not even begin or cancel is reported, so a delegate never has to tidy up after a gesture it
    // was not told about.
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(SPXBrushDrawingCanvasTest, TheEraserReportsEveryMoveButNeverRedisplays) {
    canvas->selectCurrentBrush(6000);
    // Lets pending work run and draws both layers once, which clears the display flags left from
    // setup. If the flag is set later, the touches must have done it.
    platform::dispatch::RunLoop::main().runFor(0.1);
    window->layer()->displayIfNeeded();
    canvas->layer()->displayIfNeeded();
    auto touches = EventInjector::touchDown({{50, 50}});
    for (float x : {70.0f, 90.0f, 110.0f, 130.0f}) EventInjector::touchMove(touches, {{x, 50}});
    // Four moves give three rectangles, since the stroke lags behind the finger from the start.
    EXPECT_EQ(recorder->count("rect"), 3u);  // the first move only reaches the touch-down dot
    EXPECT_FALSE(canvas->layer()->needsDisplay());
    EventInjector::touchUp(touches);
    EXPECT_EQ(canvas->currentBrushDrawTypeIndex(), 16);
}

TEST_F(SPXBrushDrawingCanvasTest, CancelledStrokesAreEmptiedOnlyWhenTheyHardlyStarted) {
    struct Case {
        int moves;
        bool empty;
    };
    // With no move or a single one the cancelled stroke is emptied, and from the second move on it
    // is kept. The moves go to x = 80 and x = 110, far enough apart to count as real movement.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        auto touches = EventInjector::touchDown({{50, 50}});
        for (int i = 1; i <= c.moves; ++i) EventInjector::touchMove(touches, {{50.0f + 30 * i, 50}});
        EventInjector::touchCancel(touches);
        // Read inside the loop, because the next cancel overwrites the value.
        EXPECT_EQ(recorder->endedEmpty, c.empty) << c.moves;
    }
    EXPECT_EQ(recorder->count("cancel"), 3u);
}

TEST_F(SPXBrushDrawingCanvasTest, SettingsReachTheNextStroke) {
    platform::foundation::Dictionary bhst{{"B", platform::foundation::Value(1.0)},
                                          {"H", platform::foundation::Value(2.0)},
                                          {"S", platform::foundation::Value(3.0)},
                                          {"T", platform::foundation::Value(30.0)}};
    // The four values differ, so the checks below would notice two of them being swapped.
    canvas->setPathBlendBHST(platform::foundation::Value(bhst));
    canvas->selectCurrentBrush(2013);  // neon, index 1
    canvas->setBrushWidth(5);
    // Makes a stroke from the current settings without any touch, which shows the brush class and
    // index on their own.
    auto stroke = canvas->getNewBrushPath();
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->className(), "SPXNeonBrush");
    EXPECT_EQ(stroke->brushTypeIndex(), 1);
    auto touches = EventInjector::touchDown({{50, 50}});
    ASSERT_TRUE(canvas->resultPath());
    // The T value arrives as alpha exactly as given, 30, without being scaled to a range of 0 to
    // 1.
    EXPECT_FLOAT_EQ(canvas->resultPath()->alpha(), 30);
    EXPECT_FLOAT_EQ(canvas->resultPath()->hue(), 2);
    // The canvas was given a width of 5 and the neon stroke answers 18, so the setting is not
    // itself the stroke width.
    EXPECT_FLOAT_EQ(canvas->resultPath()->strokeWidth(), 18);
    EXPECT_EQ(canvas->resultPath()->curveType(), SPXSplineCurveTypeCubic);
    canvas->setCurveType(1);  // during a stroke: quadratic
    EXPECT_EQ(canvas->resultPath()->curveType(), SPXSplineCurveTypeQuadratic);
    EventInjector::touchUp(touches);
    // An empty value clears the earlier setting: alpha falls from 30 back to 0.
    canvas->setPathBlendBHST(platform::foundation::Value());
    EXPECT_FLOAT_EQ(canvas->alphaValue(), 0);
    // An id outside every band makes no stroke and reports an empty one.
    canvas->selectCurrentBrush(-5);
    EXPECT_FALSE(canvas->getNewBrushPath());
    touches = EventInjector::touchDown({{50, 50}});
    EventInjector::touchUp(touches);
    // The gesture still has to end with a report even though there is no stroke, so a delegate
    // must cope with an empty result path.
    EXPECT_TRUE(recorder->endedEmpty);
}
