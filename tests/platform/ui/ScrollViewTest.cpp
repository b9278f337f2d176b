#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "ViewTestSupport.h"

using platform::graphics::AffineTransform;
using platform::graphics::EdgeInsets;
using platform::graphics::Size;
using platform::ui::Button;
using platform::ui::EventInjector;
using platform::ui::PanGestureRecognizer;
using platform::ui::PinchGestureRecognizer;
using platform::ui::ScrollView;
using platform::ui::ScrollViewDelegate;
using platform::ui::TapGestureRecognizer;
using platform::ui::Touch;
using platform::ui::View;
using viewtest::Point;
using viewtest::Rect;
using viewtest::flick;
using viewtest::TouchLogView;
using viewtest::UITest;

namespace {

using Lines = std::vector<std::string>;

// Writes one line per delegate call (scrolls are counted, not logged) and gives a zoom view.
class Recorder : public ScrollViewDelegate {
public:
    Lines calls;
    int scrolls = 0;
    int zooms = 0;
    float endScale = 0;
    std::shared_ptr<View> zoomView;

    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView&) override { ++zooms; }
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewWillEndDragging_withVelocity_targetContentOffset(ScrollView&, Point, Point*) override {
        calls.push_back("willEndDragging");
    }
    void scrollViewDidEndDragging_willDecelerate(ScrollView&, bool decelerate) override {
        calls.push_back(decelerate ? "didEndDragging decelerate" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { calls.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls.push_back("didEndScrollingAnimation"); }
    std::optional<std::shared_ptr<View>> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
    void scrollViewWillBeginZooming_withView(ScrollView&, View*) override { calls.push_back("willBeginZooming"); }
    void scrollViewDidEndZooming_withView_atScale(ScrollView&, View* view, float scale) override {
        calls.push_back(view == zoomView.get() ? "didEndZooming" : "didEndZooming without the zoom view");
        endScale = scale;
    }
};

class ScrollViewTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        scroll = std::make_shared<ScrollView>(Rect{0, 0, 320, 480});
        scroll->setDelegate(recorder);
        window->addSubview(scroll);
    }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<ScrollView> scroll;
};

TEST_F(ScrollViewTest, OwnPanAndPinchRecognisersAreAmongTheGestureRecognisers) {
    int pans = 0;
    int pinches = 0;
    for (const auto& recognizer : scroll->gestureRecognizers()) {
        pans += dynamic_cast<PanGestureRecognizer*>(recognizer.get()) != nullptr;
        pinches += dynamic_cast<PinchGestureRecognizer*>(recognizer.get()) != nullptr;
    }
    EXPECT_EQ(pans, 1);
    EXPECT_EQ(pinches, 1);
    EXPECT_EQ(scroll->panGestureRecognizer()->view(), scroll);
}

TEST_F(ScrollViewTest, PagingSettlesOnAWholePageAfterADrag) {
    struct Case {
        const char* name;
        float distance;  // leftwards, in points
        int frames;      // of the movement
        bool rest;       // the finger rests before it lifts (no throw)
        float page;
    } cases[] = {
        {"a long resting drag turns the page", 200, 12, true, 320},
        {"a short resting drag springs back", 60, 12, true, 0},
        {"a short quick throw turns the page", 60, 4, false, 320},
    };
    scroll->setPagingEnabled(true);
    scroll->setContentSize({960, 480});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset_animated({0, 0}, false);
        recorder->calls.clear();
        auto touches = EventInjector::touchDown({{260, 200}});
        for (int i = 1; i <= c.frames; ++i) {
            EventInjector::wait(EventInjector::kFrameInterval);
            EventInjector::touchMove(touches, {{260 - c.distance * i / c.frames, 200}});
        }
        if (c.rest) EventInjector::wait(0.3);
        EventInjector::touchUp(touches);
        run(3);
        EXPECT_EQ(scroll->contentOffset(), (Point{c.page, 0}));
        EXPECT_FALSE(scroll->isDecelerating());
        EXPECT_EQ(recorder->calls, (Lines{"willBeginDragging", "willEndDragging", "didEndDragging decelerate",
                                          "willBeginDecelerating", "didEndDecelerating"}));
    }
}

// A paging scroll view whose pages are scroll views of their own (a photo viewer's zoomable
// pages): a sideways drag or flick on a page that cannot scroll sideways turns the outer page; on
// a page zoomed wider than the screen the page itself scrolls; a vertical drag on a page that
// scrolls vertically stays with the page.
TEST_F(ScrollViewTest, ASidewaysDragOnAPageThatCannotScrollSidewaysTurnsTheOuterPage) {
    struct Case {
        const char* name;
        Size innerContent;  // the page's content size (its bounds are 320 x 480)
        Point move;         // the finger's movement per frame
        int frames;
        bool rest;          // the finger rests before it lifts (no throw)
        Point outer;        // where the outer scroll view ends
        Point inner;        // where the page ends
    } cases[] = {
        {"a slow drag", {320, 480}, {-20, 0}, 10, true, {320, 0}, {0, 0}},
        {"a quick flick", {320, 480}, {-25, 0}, 3, false, {320, 0}, {0, 0}},
        {"a slanted drag", {320, 480}, {-20, 6}, 10, true, {320, 0}, {0, 0}},
        // The page follows the finger from the move that began its drag (the first 20 points).
        {"a zoomed page scrolls itself", {640, 960}, {-20, 0}, 10, true, {0, 0}, {180, 0}},
        {"a vertical drag on a tall page", {320, 960}, {0, -20}, 10, true, {0, 0}, {0, 180}},
    };
    scroll->setPagingEnabled(true);
    scroll->setContentSize({960, 480});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset_animated({0, 0}, false);
        auto page = std::make_shared<ScrollView>(Rect{0, 0, 320, 480});
        page->setContentSize(c.innerContent);
        scroll->addSubview(page);
        auto touches = EventInjector::touchDown({{250, 240}});
        Point at{250, 240};
        for (int i = 0; i < c.frames; ++i) {
            EventInjector::wait(EventInjector::kFrameInterval);
            at = {at.x + c.move.x, at.y + c.move.y};
            EventInjector::touchMove(touches, {at});
        }
        if (c.rest) EventInjector::wait(0.3);
        EventInjector::touchUp(touches);
        run(3);
        EXPECT_EQ(scroll->contentOffset(), c.outer);
        EXPECT_EQ(page->contentOffset(), c.inner);
        page->removeFromSuperview();
    }
}

TEST_F(ScrollViewTest, AFlickDeceleratesAndComesToRest) {
    scroll->setContentSize({320, 20000});
    flick({160, 400}, {0, -20}, 8);
    EXPECT_TRUE(scroll->isDecelerating());
    const float atLift = scroll->contentOffset().y;
    // The content glides on, ever slower, and stops by itself.
    std::vector<float> steps;
    float last = atLift;
    for (int i = 0; i < 300 && scroll->isDecelerating(); ++i) {
        run(0.05);
        steps.push_back(scroll->contentOffset().y - last);
        last = scroll->contentOffset().y;
    }
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_GT(last, atLift + 100);
    ASSERT_GT(steps.size(), 4u);
    EXPECT_GT(steps.front(), steps[steps.size() / 2]);
    for (float step : steps) EXPECT_GE(step, 0);
    run(1);
    EXPECT_EQ(scroll->contentOffset().y, last);
    EXPECT_EQ(recorder->calls.back(), "didEndDecelerating");

    // A flick towards a near edge stops exactly at it.
    scroll->setContentSize({320, 600});
    scroll->setContentOffset_animated({0, 0}, false);
    flick({160, 400}, {0, -20}, 8);
    run(5);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 120}));
}

TEST_F(ScrollViewTest, ATouchStopsTheGlideWhereItIs) {
    scroll->setContentSize({320, 20000});
    flick({160, 400}, {0, -20}, 8);
    run(0.2);
    ASSERT_TRUE(scroll->isDecelerating());
    auto touches = EventInjector::touchDown({{160, 300}});
    const Point stopped = scroll->contentOffset();
    EXPECT_FALSE(scroll->isDecelerating());
    EventInjector::wait(0.5);
    EventInjector::touchUp(touches);
    run(1);
    EXPECT_EQ(scroll->contentOffset(), stopped);

    // Setting the offset without animation stops a glide too (and reports no end of it).
    flick({160, 400}, {0, -20}, 8);
    run(0.2);
    ASSERT_TRUE(scroll->isDecelerating());
    recorder->calls.clear();
    scroll->setContentOffset_animated(scroll->contentOffset(), false);
    const Point held = scroll->contentOffset();
    run(2);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(scroll->contentOffset(), held);
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(ScrollViewTest, AGlideEndsOnceItMovesTooLittleToSeeAndTheNextTapChooses) {
    scroll->setContentSize({320, 20000});
    auto button = std::make_shared<Button>(Rect{0, 0, 320, 20000});
    int taps = 0;
    button->addTarget_action_forControlEvents(
        {}, "tap", [&](platform::ui::Control&, platform::ui::Event*) { ++taps; },
        platform::ui::kControlEventTouchUpInside);
    scroll->addSubview(button);
    struct Case {
        const char* name;
        float rate;
        Point step;
        int frames;
    } cases[] = {
        {"a long flick", platform::ui::kScrollViewDecelerationRateNormal, {0, -40}, 8},
        {"a short flick", platform::ui::kScrollViewDecelerationRateNormal, {0, -6}, 4},
        {"a flick at the fast rate", platform::ui::kScrollViewDecelerationRateFast, {0, -30}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setDecelerationRate(c.rate);
        scroll->setContentOffset_animated({0, 0}, false);
        flick({160, 400}, c.step, c.frames);
        ASSERT_TRUE(scroll->isDecelerating());
        // Frame by frame, as the screen shows it: the person taps once the list looks still (a
        // frame moved it less than 0.2 points, or not at all), and the tap chooses.
        float last = scroll->contentOffset().y;
        for (int frame = 0; frame < 600; ++frame) {
            run(1.0 / 60);
            const float step = scroll->contentOffset().y - last;
            last = scroll->contentOffset().y;
            if (step < 0.2f) break;
        }
        EXPECT_FALSE(scroll->isDecelerating()) << "a glide too slow to see runs on";
        taps = 0;
        EventInjector::tap({160, 300});
        run(0.5);
        EXPECT_EQ(taps, 1);
    }
}

TEST_F(ScrollViewTest, PinchZoomsAroundTheFingersAndSpringsBackIntoTheLimits) {
    struct Case {
        const char* name;
        float startDistance;
        float endDistance;
        float scale;
    } cases[] = {
        {"within the limits", 100, 200, 2},
        {"beyond the maximum", 50, 400, 4},
        {"below the minimum", 200, 50, 1},
    };
    recorder->zoomView = std::make_shared<View>(Rect{0, 0, 320, 480});
    scroll->addSubview(recorder->zoomView);
    scroll->setContentSize({320, 480});
    scroll->setMinimumZoomScale(1);
    scroll->setMaximumZoomScale(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setZoomScale(1);
        recorder->calls.clear();
        float largest = 0;
        recorder->zooms = 0;
        auto touches = EventInjector::touchDown({{160 - c.startDistance / 2, 240}, {160 + c.startDistance / 2, 240}});
        for (int i = 1; i <= 10; ++i) {
            const float d = c.startDistance + (c.endDistance - c.startDistance) * i / 10;
            EventInjector::wait(EventInjector::kFrameInterval);
            EventInjector::touchMove(touches, {{160 - d / 2, 240}, {160 + d / 2, 240}});
            largest = std::max(largest, scroll->zoomScale());
        }
        EventInjector::touchUp(touches);
        run(1);
        EXPECT_GT(recorder->zooms, 0);
        EXPECT_NEAR(scroll->zoomScale(), c.scale, 1e-4);
        EXPECT_NEAR(recorder->endScale, c.scale, 1e-4);
        EXPECT_EQ(recorder->calls.front(), "willBeginZooming");
        EXPECT_EQ(recorder->calls.back(), "didEndZooming");
        // The zoom view scales; the content follows its size.
        EXPECT_NEAR(recorder->zoomView->frame().width(), 320 * c.scale, 0.01);
        EXPECT_NEAR(scroll->contentSize().height, 480 * c.scale, 0.01);
        if (c.scale == 4) {
            EXPECT_GT(largest, 4.0f);  // bounced beyond before springing back
        }
    }
    // A programmatic zoom tells the delegate only when the scale changes.
    scroll->setZoomScale(1);
    recorder->zooms = 0;
    scroll->setZoomScale_animated(1, false);
    EXPECT_EQ(recorder->zooms, 0);
    scroll->setZoomScale_animated(2, false);
    EXPECT_EQ(recorder->zooms, 1);
    // Zooming in at the centre keeps the point under the fingers in place.
    scroll->setZoomScale(1);
    EventInjector::pinch({160, 240}, 100, 200);
    run(1);
    EXPECT_NEAR(scroll->contentOffset().x, 160, 0.5);
    EXPECT_NEAR(scroll->contentOffset().y, 240, 0.5);
}

TEST_F(ScrollViewTest, ProgrammaticZoomTargetsTheRectangleWithinTheContent) {
    // A 320 x 408 canvas zoomed to the rectangle around (100, 100) at scale 2.
    scroll->setFrame({0, 0, 320, 408});
    recorder->zoomView = std::make_shared<View>(Rect{0, 0, 320, 408});
    scroll->addSubview(recorder->zoomView);
    scroll->setContentSize({320, 408});
    scroll->setMaximumZoomScale(4);
    scroll->zoomToRect_animated({20, -2, 160, 204}, false);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(scroll->contentOffset(), (Point{40, 0}));  // -4 clamped to the top
    EXPECT_TRUE(recorder->calls.empty());                 // no end-of-zoom report without animation

    scroll->setZoomScale_animated(8, true);
    run(0.1);
    EXPECT_TRUE(recorder->calls.empty());
    run(0.5);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 4);  // clamped to the maximum
    EXPECT_EQ(recorder->calls, (Lines{"didEndZooming"}));
    EXPECT_FLOAT_EQ(recorder->endScale, 4);
}

TEST_F(ScrollViewTest, AZoomReplacesAForeignTransformAndZoomingBackLeavesTheViewAtFullSize) {
    // A screen shrank its 320 x 408 canvas to 0.9 about its centre (corner at (16, 20.4)), then
    // the person pinches in and the screen zooms back: the canvas is at its full-size place.
    scroll->setFrame({0, 0, 320, 408});
    recorder->zoomView = std::make_shared<View>(Rect{0, 0, 320, 408});
    scroll->addSubview(recorder->zoomView);
    scroll->setContentSize({320, 408});
    scroll->setMaximumZoomScale(4);
    recorder->zoomView->setTransform(AffineTransform::makeScale(0.9, 0.9));
    ASSERT_NEAR(recorder->zoomView->frame().origin.x, 16, 1e-3);
    EventInjector::pinch({160, 204}, 100, 200);
    run(0.5);
    ASSERT_GT(scroll->zoomScale(), 1.5f);
    EXPECT_NEAR(recorder->zoomView->frame().origin.x, 0, 1e-3);
    EXPECT_NEAR(recorder->zoomView->frame().origin.y, 0, 1e-3);
    scroll->setZoomScale_animated(1, true);
    run(0.5);
    EXPECT_TRUE(recorder->zoomView->transform().isIdentity());
    EXPECT_EQ(recorder->zoomView->frame(), (Rect{0, 0, 320, 408}));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    // The scroll view's own zoom keeps the corner: a second zoom from 2 does not move it.
    scroll->setZoomScale(2);
    scroll->setZoomScale(3);
    EXPECT_EQ(recorder->zoomView->frame(), (Rect{0, 0, 960, 1224}));
}

TEST_F(ScrollViewTest, AnimatedOffsetReportsEachStepAndItsEnd) {
    scroll->setContentSize({320, 2000});
    scroll->setContentOffset_animated({0, 500}, true);
    run(0.1);
    const float midway = scroll->contentOffset().y;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 500);
    run(0.5);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 500}));
    EXPECT_GT(recorder->scrolls, 5);
    EXPECT_EQ(recorder->calls, (Lines{"didEndScrollingAnimation"}));

    // A tap on the status bar brings the top of the content back, unless scrolls-to-top is off.
    scroll->setContentInset({20, 0, 0, 0});
    scroll->setScrollsToTop(false);
    EXPECT_FALSE(scroll->performScrollToTop());
    scroll->setScrollsToTop(true);
    EXPECT_TRUE(scroll->performScrollToTop());
    run(0.5);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -20}));
}

// Answers YES for every view, as a scroll view whose drags may start on buttons does.
class OverlyScrollView : public ScrollView {
public:
    using ScrollView::ScrollView;
    bool touchesShouldCancelInContentView(View&) override { return true; }
};

TEST_F(ScrollViewTest, ADragOnContentScrollsUnlessTheTouchedControlKeepsIt) {
    struct Case {
        const char* name;
        bool onButton;
        bool overly;
        bool scrolls;
    } cases[] = {
        {"plain content view", false, false, true},
        {"button keeps its touch", true, false, false},
        {"overridden rule takes the button's touch", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<std::vector<std::string>>();
        std::shared_ptr<ScrollView> view = c.overly ? std::make_shared<OverlyScrollView>(Rect{0, 0, 320, 480})
                                                    : std::make_shared<ScrollView>(Rect{0, 0, 320, 480});
        window->addSubview(view);
        view->setContentSize({320, 2000});
        view->setDelaysContentTouches(false);
        std::shared_ptr<View> content;
        if (c.onButton) {
            content = std::make_shared<Button>(Rect{0, 100, 320, 200});
        } else {
            content = std::make_shared<TouchLogView>("content", Rect{0, 100, 320, 200}, log);
        }
        view->addSubview(content);
        EventInjector::drag({160, 250}, {160, 150});
        run(3);
        EXPECT_EQ(view->contentOffset().y > 0, c.scrolls);
        if (!c.onButton) {
            ASSERT_FALSE(log->empty());
            EXPECT_EQ(log->back(), "content cancelled 1");  // the scroll took the touch
        }
        view->removeFromSuperview();
    }
}

TEST_F(ScrollViewTest, DelayedContentTouchesNeverReachTheContentOfAQuickDrag) {
    auto log = std::make_shared<std::vector<std::string>>();
    scroll->setContentSize({320, 2000});
    scroll->addSubview(std::make_shared<TouchLogView>("content", Rect{0, 0, 320, 2000}, log));
    EventInjector::drag({160, 300}, {160, 100}, 0.1);
    // The glide ends (a touch on the moving content would only stop it).
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
        [&] {
            run(0.1);
            return !scroll->isDecelerating();
        },
        10));
    EXPECT_GT(scroll->contentOffset().y, 0);
    EXPECT_TRUE(log->empty());
    // A touch that stays still reaches the content after the delay.
    auto touches = EventInjector::touchDown({{160, 300}});
    EventInjector::wait(ScrollView::kContentTouchDelay / 2);
    EXPECT_TRUE(log->empty());
    EventInjector::wait(ScrollView::kContentTouchDelay);
    EXPECT_EQ(*log, (std::vector<std::string>{"content began 1"}));
    EventInjector::touchUp(touches);
}

// A finger that stops a glide belongs to the scroll: however short or long the press, with or
// without the content-touch delay, no view, control or recogniser in the content hears of it (so
// nothing under the finger is selected, opened or ticked). The same tap on still content reaches
// all three, as before.
TEST_F(ScrollViewTest, ATouchThatStopsAGlideReachesNothingInTheContent) {
    struct Case {
        const char* name;
        bool delays;
        double held;
    } cases[] = {
        {"a quick tap", true, 0},
        {"a quick tap without the delay", false, 0},
        {"a press held past the delay", true, 0.3},
    };
    auto log = std::make_shared<std::vector<std::string>>();
    scroll->setContentSize({320, 20000});
    // Left half: a plain view with a tap recogniser; right half: a button.
    auto button = std::make_shared<Button>(Rect{160, 0, 160, 20000});
    scroll->addSubview(button);
    int buttonTaps = 0;
    button->addTarget_action_forControlEvents(
        {}, "tap", [&](platform::ui::Control&, platform::ui::Event*) { ++buttonTaps; },
        platform::ui::kControlEventTouchUpInside);
    auto logView = std::make_shared<TouchLogView>("logged", Rect{0, 0, 160, 20000}, log);
    int recognizedTaps = 0;
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget_action({}, "tap:", [&](platform::ui::GestureRecognizer&) { ++recognizedTaps; });
    logView->addGestureRecognizer(tap);
    scroll->addSubview(logView);
    auto tapAt = [&](Point point, double held) {
        auto touches = EventInjector::touchDown({point});
        if (held > 0) EventInjector::wait(held);
        EventInjector::touchUp(touches);
        run(0.5);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setDelaysContentTouches(c.delays);
        for (Point point : {Point{80, 300}, Point{240, 300}}) {
            // The flick starts on the plain view, which a drag may take from.
            flick({80, 400}, {0, -20}, 8);
            run(0.1);
            ASSERT_TRUE(scroll->isDecelerating());
            log->clear();
            buttonTaps = recognizedTaps = 0;
            tapAt(point, c.held);
            EXPECT_FALSE(scroll->isDecelerating());
            EXPECT_EQ(*log, Lines{});
            EXPECT_EQ(buttonTaps, 0);
            EXPECT_EQ(recognizedTaps, 0);
            // The content is still now: the same tap reaches it.
            tapAt(point, c.held);
            EXPECT_EQ(buttonTaps + recognizedTaps, 1);
        }
    }
    // A drag that begins by stopping the glide still scrolls.
    flick({80, 400}, {0, -20}, 8);
    run(0.1);
    ASSERT_TRUE(scroll->isDecelerating());
    const float stopped = scroll->contentOffset().y;
    EventInjector::drag({80, 300}, {80, 100}, 0.3);
    EXPECT_GT(scroll->contentOffset().y, stopped + 100);
}

}  // namespace
