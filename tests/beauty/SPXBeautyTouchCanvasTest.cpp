// The touch canvas driven by injected touches through its recognisers on a gesture view: taps
// only for the tap tools, a finger held still starting a press, the menu band, buttons and the
// delegate's refusal, the slimming target anchored behind the start and turned with the drag, the
// dark-circle stroke's smoothed curve, and the target preview.
#include "beauty/SPXBeautyTouchCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "beauty/SPXBeautyTouchCanvasDelegate.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

using platform::dispatch::RunLoop;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;

namespace spx_beauty_touch_canvas_test {

struct CanvasRecorder : SPXBeautyTouchCanvasDelegate {
    struct Call {
        char kind;  // 'b'egin, 'm'ove, 'e'nd
        Point point;
    };
    bool answer = true;
    std::vector<Call> calls;
    bool beautyTouchCanvas_shouldReceiveTouch(platform::ui::Touch&) override { return answer; }
    void beautyTouchCanvas_didBeginTouchPoint_mode(Point p, int) override { calls.push_back({'b', p}); }
    void beautyTouchCanvas_didMoveTouchPoint_mode(Point p, int) override { calls.push_back({'m', p}); }
    void beautyTouchCanvas_didEndTouchPoint_mode(Point p, int) override { calls.push_back({'e', p}); }
    std::string kinds() const {
        std::string s;
        for (const auto& c : calls) s += c.kind;
        return s;
    }
};

class SPXBeautyTouchCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        screen = std::make_shared<platform::ui::View>(window->bounds());
        window->addSubview(screen);
        canvas = SPXBeautyTouchCanvas::create(Rect{0, 0, 320, 408});
        screen->addSubview(canvas);
        canvas->setGestureView(screen);
        canvas->setIsGesturesEnabled(true);
        canvas->setDelegate(recorder);
        canvas->setTargetWidth(50);
    }
    void TearDown() override {
        canvas.reset();
        screen.reset();
        window.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    static void run(double seconds) { RunLoop::main().runFor(seconds); }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::View> screen;
    std::shared_ptr<SPXBeautyTouchCanvas> canvas;
    std::shared_ptr<CanvasRecorder> recorder = std::make_shared<CanvasRecorder>();
};

}  // namespace spx_beauty_touch_canvas_test
using namespace spx_beauty_touch_canvas_test;

TEST_F(SPXBeautyTouchCanvasTest, TapsApplyOnlyForTheTapToolsAndEndATenthOfASecondLater) {
    for (int mode : {0, 5}) {
        canvas->setBeautyTouchMode(mode);
        EventInjector::tap({100, 100}, window);
        run(0.3);
        EXPECT_TRUE(recorder->calls.empty()) << "mode " << mode;
    }
    canvas->setBeautyTouchMode(1);
    EventInjector::tap({120, 140}, window);
    ASSERT_EQ(recorder->kinds(), "b");
    EXPECT_EQ(recorder->calls[0].point, (Point{120, 140}));
    EXPECT_FALSE(canvas->targetCircleView()->isHidden());
    ASSERT_TRUE(canvas->scaleView());
    EXPECT_FALSE(canvas->scaleTargetPathLayer()) << "a tap tool draws no stroke, nor its copy";
    run(0.15);
    ASSERT_EQ(recorder->kinds(), "be");
    EXPECT_EQ(recorder->calls[1].point, (Point{120, 140}));
    EXPECT_TRUE(canvas->targetCircleView()->isHidden());
}

TEST_F(SPXBeautyTouchCanvasTest, AFingerHeldStillStartsAPressAfterAThirdOfASecond) {
    canvas->setBeautyTouchMode(0);
    auto touches = EventInjector::touchDown({{150, 200}}, window);
    run(0.25);
    EXPECT_TRUE(recorder->calls.empty());
    run(0.1);
    // Begin, then the start point as the first move, before the finger moved at all.
    ASSERT_EQ(recorder->kinds(), "bm");
    EXPECT_EQ(recorder->calls[0].point, (Point{150, 200}));
    EXPECT_EQ(recorder->calls[1].point, (Point{150, 200}));
    EXPECT_FALSE(canvas->targetCircleView()->isHidden());
    EXPECT_TRUE(canvas->scaleView()) << "the magnifier shows what lies under the finger";
    EventInjector::touchUp(touches);
    run(0.05);
    EXPECT_EQ(recorder->kinds(), "bme");
    EXPECT_TRUE(canvas->targetCircleView()->isHidden());
}

TEST_F(SPXBeautyTouchCanvasTest, TheMenuBandButtonsAndARefusingDelegateKeepTouchesAway) {
    canvas->setBeautyTouchMode(1);
    const float height = screen->bounds().size.height;
    // The bottom 160 points belong to the menus and the tool's page.
    EventInjector::tap({100, height - 150}, window);
    auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setFrame(Rect{10, 10, 60, 40});
    screen->addSubview(button);
    EventInjector::tap({30, 30}, window);
    recorder->answer = false;
    EventInjector::tap({200, 200}, window);
    run(0.3);
    EXPECT_TRUE(recorder->calls.empty()) << recorder->kinds();
    recorder->answer = true;
    EventInjector::tap({200, 200}, window);
    run(0.3);
    EXPECT_EQ(recorder->kinds(), "be");
    // Switched off, the recognisers take nothing and the canvas clips.
    canvas->setIsGesturesEnabled(false);
    EXPECT_TRUE(canvas->clipsToBounds());
    for (const auto& recognizer : canvas->gestureList()) EXPECT_FALSE(recognizer->isEnabled());
    EventInjector::tap({200, 200}, window);
    run(0.3);
    EXPECT_EQ(recorder->kinds(), "be");
}

TEST_F(SPXBeautyTouchCanvasTest, TheSlimmingTargetSitsBehindTheStartUntilFifteenAndTurnsWithTheDrag) {
    canvas->setBeautyTouchMode(0);
    canvas->setZoomScale(1);
    auto touches = EventInjector::touchDown({{150, 200}}, window);
    run(0.4);
    ASSERT_EQ(recorder->kinds(), "bm");
    const auto identity = canvas->targetIconView()->transform();
    EventInjector::touchMove(touches, {{155, 200}});
    run(0.02);
    // 5 units to the right: the target 10 units behind the start, on the far side of the drag.
    EXPECT_NEAR(canvas->targetCircleView()->center().x, 140, 0.01);
    EXPECT_NEAR(canvas->targetCircleView()->center().y, 200, 0.01);
    EXPECT_FALSE(canvas->targetIconView()->transform() == identity) << "the arrow turns along the drag";
    EventInjector::touchMove(touches, {{170, 200}});
    run(0.02);
    EXPECT_NEAR(canvas->targetCircleView()->center().x, 150, 0.01) << "from 15 units on it rests on the start";
    EXPECT_EQ(recorder->calls.back().point, (Point{170, 200})) << "the finger's point is reported";
    // The magnifier centres the finger; its ring and icon copies lie on its photo copy, so they
    // stay where the press began: 20 units left of the magnifier's middle, turned like the icon.
    ASSERT_TRUE(canvas->scaleView() && canvas->scaleRingView());
    const auto copy = canvas->scaleView()->subviews().front();
    EXPECT_EQ(canvas->scaleRingView()->superview(), copy);
    EXPECT_EQ(canvas->scaleIconView()->superview(), copy);
    const float middle = canvas->scaleView()->bounds().size.width / 2;
    const Point ringInMagnifier = copy->convertPoint_toView(canvas->scaleRingView()->center(), canvas->scaleView().get());
    EXPECT_NEAR(ringInMagnifier.x, middle - 20, 0.01);
    EXPECT_NEAR(ringInMagnifier.y, middle, 0.01);
    EXPECT_TRUE(canvas->scaleIconView()->transform() == canvas->targetIconView()->transform());
    EventInjector::touchUp(touches);
    run(0.05);
    // Any scroll, at the same zoom too, takes the lingering magnifier away at once and puts the
    // target in the middle of the visible area.
    ASSERT_TRUE(canvas->scaleView());
    canvas->setZoomScale(1);
    EXPECT_FALSE(canvas->scaleView());
    EXPECT_EQ(canvas->targetCircleView()->center(), (Point{160, 204}));
}

// Slimming's magnifier keeps the finger in its middle and shows the target on its photo copy where
// the press began: on the start as the press begins, behind the start while the finger is within
// 15 units of it, back on the start further on. Its ring and icon copies sit where the stage's own
// target sits, on the photo the magnifier shows.
TEST_F(SPXBeautyTouchCanvasTest, SlimmingsMagnifierShowsTheTargetWhereThePressBegan) {
    canvas->setBeautyTouchMode(0);
    canvas->setZoomScale(1);
    const Point start{100, 150};
    auto touches = EventInjector::touchDown({start}, window);
    run(0.4);
    ASSERT_EQ(recorder->kinds(), "bm");
    struct Step {
        Point finger, target;
    };
    for (const Step& step : {Step{start, start}, Step{{105, 150}, {90, 150}}, Step{{108, 150}, {93, 150}},
                             Step{{130, 150}, start}}) {
        SCOPED_TRACE(std::to_string(step.finger.x) + ", " + std::to_string(step.finger.y));
        if (!(step.finger == start)) {
            EventInjector::touchMove(touches, {step.finger});
            run(0.02);
        }
        ASSERT_TRUE(canvas->scaleView() && canvas->scaleRingView() && canvas->scaleIconView());
        const auto magnifier = canvas->scaleView();
        const auto copy = magnifier->subviews().front();
        // Where the magnifier shows a point of the photo (the copy takes the canvas's units).
        auto shown = [&](Point p) { return copy->convertPoint_toView(p, magnifier.get()); };
        const float middle = magnifier->bounds().size.width / 2;
        EXPECT_NEAR(shown(step.finger).x, middle, 0.01);
        EXPECT_NEAR(shown(step.finger).y, middle, 0.01);
        EXPECT_NEAR(canvas->targetCircleView()->center().x, step.target.x, 0.01);
        EXPECT_NEAR(canvas->targetCircleView()->center().y, step.target.y, 0.01);
        for (const auto& mark : {canvas->scaleRingView(), std::shared_ptr<platform::ui::View>(canvas->scaleIconView())}) {
            const Point at = mark->superview()->convertPoint_toView(mark->center(), magnifier.get());
            EXPECT_NEAR(at.x, shown(step.target).x, 0.01);
            EXPECT_NEAR(at.y, shown(step.target).y, 0.01);
        }
    }
    EventInjector::touchUp(touches);
    run(0.05);
}

TEST_F(SPXBeautyTouchCanvasTest, TheTapToolsKeepTheTargetCopyInTheMagnifiersMiddle) {
    canvas->setBeautyTouchMode(2);
    EventInjector::tap({100, 120}, window);
    run(0.02);
    ASSERT_TRUE(canvas->scaleView() && canvas->scaleRingView());
    EXPECT_EQ(canvas->scaleRingView()->superview(), canvas->scaleView());
    const float middle = canvas->scaleView()->bounds().size.width / 2;
    EXPECT_EQ(canvas->scaleRingView()->center(), (Point{middle, middle}));
    run(0.2);
}

TEST_F(SPXBeautyTouchCanvasTest, TheDarkCircleStrokeIsDrawnInSmoothedCurves) {
    canvas->setBeautyTouchMode(5);
    auto touches = EventInjector::touchDown({{100, 100}}, window);
    run(0.4);
    ASSERT_EQ(recorder->kinds(), "bm");
    EXPECT_FALSE(canvas->targetPathLayer()->isHidden());
    EXPECT_TRUE(canvas->targetCircleView()->isHidden()) << "the stroke shows instead of the ring";
    // The start point fills two places of the window; a third move completes the first curve.
    EventInjector::touchMove(touches, {{100.2f, 100}});  // under half a point: dropped
    run(0.02);
    EXPECT_EQ(canvas->drawPath().elements().size(), 1u);
    for (float x : {104.0f, 108.0f}) {
        EventInjector::touchMove(touches, {{x, 100}});
        run(0.02);
    }
    EXPECT_EQ(canvas->drawPath().elements().size(), 1u);
    EventInjector::touchMove(touches, {{112, 100}});
    run(0.02);
    ASSERT_EQ(canvas->drawPath().elements().size(), 2u);
    ASSERT_TRUE(canvas->targetPathLayer()->path().has_value());
    // The magnifier's photo copy carries the same stroke, with the same look.
    ASSERT_TRUE(canvas->scaleView());
    const auto& copy = canvas->scaleTargetPathLayer();
    ASSERT_TRUE(copy) << "the magnifier shows no stroke";
    EXPECT_EQ(copy->superlayer(), canvas->scaleView()->subviews().front()->layer()) << "it moves with the photo copy";
    ASSERT_TRUE(copy->path().has_value());
    EXPECT_EQ(copy->path()->elements(), canvas->drawPath().elements());
    EXPECT_EQ(copy->lineWidth(), canvas->targetPathLayer()->lineWidth());
    EXPECT_EQ(copy->opacity(), canvas->targetPathLayer()->opacity());
    EXPECT_FALSE(copy->isHidden());
    EventInjector::touchUp(touches);
    run(0.05);
    EXPECT_TRUE(canvas->targetPathLayer()->isHidden());
    EXPECT_FALSE(canvas->targetPathLayer()->path().has_value());
}

TEST_F(SPXBeautyTouchCanvasTest, ThePreviewShowsTheRingInTheMiddleAndFadesLater) {
    canvas->setBeautyTouchMode(2);
    canvas->showTargetPreviewLayer_alpha_width_hideDuration(true, 0.6f, 30, 2);
    canvas->showTargetPreviewLayer_alpha_width_hideDuration(false, 0.6f, 30, 2);
    EXPECT_FALSE(canvas->targetCircleView()->isHidden());
    EXPECT_EQ(canvas->targetCircleView()->center(), (Point{160, 204}));
    EXPECT_FLOAT_EQ(canvas->targetCircleView()->layer()->opacity(), 0.6f);
    EXPECT_TRUE(canvas->targetIconView()->isHidden()) << "a ring under 31 points has no icon";
    canvas->showTargetPreviewLayer_alpha_width_hideDuration(true, 0.6f, 31, 2);
    EXPECT_FALSE(canvas->targetIconView()->isHidden());
    canvas->showTargetPreviewLayer_alpha_width_hideDuration(false, 0.6f, 31, 2);
    run(1.9);
    EXPECT_FALSE(canvas->targetCircleView()->isHidden()) << "a newer preview moved the hiding on";
    run(0.8);
    EXPECT_TRUE(canvas->targetCircleView()->isHidden());
    // The tooltip under a previewed ring of 40 points at zoom 2: 10 + 3.5 below the middle.
    canvas->setZoomScale(2);
    EXPECT_EQ(canvas->targetCircleUnderPoint(40), (Point{160, 204 + 13.5f}));
}
