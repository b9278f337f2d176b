/*
 * Injects touches into a window and checks which views and gesture recognisers hear of them, in
 * what order, and what is dropped. The fixture lays a canvas in the window that writes its touch
 * calls to a log; added views and recogniser actions write to the same log, so its order is the
 * order of delivery. A tap, drag or long press plays a whole sequence in one call, while touchDown
 * returns the touches to hand on to touchMove, touchUp or touchCancel. Tests with several
 * sequences clear the log in between.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Event.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "support/TestSupport.h"
#include "ViewTestSupport.h"

using platform::ui::Application;
using platform::ui::EventInjector;
using platform::ui::GestureRecognizerState;
using platform::ui::PanGestureRecognizer;
using platform::ui::TapGestureRecognizer;
using viewtest::linesOf;
using viewtest::logActions;
using viewtest::Point;
using viewtest::Rect;
using viewtest::TouchLogView;
using viewtest::UITest;

namespace touch_delivery_test {

using Log = std::shared_ptr<std::vector<std::string>>;

class TouchDeliveryTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        canvas = std::make_shared<TouchLogView>("canvas", Rect{0, 0, 320, 400}, log);
        window->addSubview(canvas);
    }
    // Shared by pointer, so the canvas, further views and recogniser actions append to one vector.
    // It exists before SetUp runs, which hands it to the canvas.
    Log log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<TouchLogView> canvas;
};

}  // namespace touch_delivery_test
using namespace touch_delivery_test;

TEST_F(TouchDeliveryTest, RawTouchesReachTheViewBeforeTheRecognisersAct) {
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->setCancelsTouchesInView(false);
    logActions(*tap, "tap", log);
    canvas->addGestureRecognizer(tap);
    EventInjector::tap({50, 50});
    EXPECT_EQ(*log, (std::vector<std::string>{"canvas began 1", "canvas ended 1", "tap 3"}));
}

TEST_F(TouchDeliveryTest, ARecogniserThatBeginsCancelsTheViewsTouches) {
    auto pan = std::make_shared<PanGestureRecognizer>();
    logActions(*pan, "pan", log);
    canvas->addGestureRecognizer(pan);
    EventInjector::drag({50, 50}, {150, 50});
    EXPECT_EQ(log->front(), "canvas began 1");
    auto canvasLines = linesOf(*log, "canvas");
    EXPECT_EQ(canvasLines.back(), "canvas cancelled 1");
    EXPECT_TRUE(linesOf(*log, "canvas ended").empty());
    auto panLines = linesOf(*log, "pan");
    // A drag must give at least the start (1), one report in between and the end (3). The check
    // stops the test on a short list, since front() and back() need a non-empty one.
    ASSERT_GE(panLines.size(), 3u);
    EXPECT_EQ(panLines.front(), "pan 1");
    EXPECT_EQ(panLines.back(), "pan 3");
    EXPECT_NEAR(pan->translationInView(canvas.get()).x, 0, 1e-3) << "reset after the gesture ended";

    // Without cancelling, the view follows the whole sequence.
    log->clear();
    pan->setCancelsTouchesInView(false);
    EventInjector::drag({50, 50}, {150, 50});
    EXPECT_EQ(linesOf(*log, "canvas").back(), "canvas ended 1");
    EXPECT_TRUE(linesOf(*log, "canvas cancelled").empty());
}

TEST_F(TouchDeliveryTest, DelayedBeganTouchesArriveOnlyWhenTheRecogniserFails) {
    auto longPress = std::make_shared<platform::ui::LongPressGestureRecognizer>();
    // The canvas's began is held back until the press has failed or been recognised. A failed
    // press releases the held touch to the canvas, a recognised one swallows it.
    longPress->setDelaysTouchesBegan(true);
    logActions(*longPress, "press", log);
    canvas->addGestureRecognizer(longPress);
    EventInjector::tap({40, 40});  // too short: the press fails, then the view gets the whole tap
    EXPECT_EQ(*log, (std::vector<std::string>{"canvas began 1", "canvas ended 1"}));
    log->clear();
    EventInjector::longPress({40, 40}, 0.8);  // recognised: the view never hears of it
    EXPECT_EQ(*log, (std::vector<std::string>{"press 1", "press 3"}));
}

TEST_F(TouchDeliveryTest, IgnoringCounterNestsClampsAndLetsASequenceFinish) {
    Application& app = Application::sharedApplication();
    // Two begins and one end leave the count at 1, so the first tap is still dropped; the second
    // end brings it to 0.
    app.beginIgnoringInteractionEvents();
    app.beginIgnoringInteractionEvents();
    app.endIgnoringInteractionEvents();
    EventInjector::tap({50, 50});
    EXPECT_TRUE(log->empty()) << "still ignoring after one of two ends";
    app.endIgnoringInteractionEvents();
    {
        snapora::testing::LogCapture capture;
        app.endIgnoringInteractionEvents();  // unbalanced
        EXPECT_TRUE(capture.contains("without a matching begin"));
    }
    // The surplus end must leave 0, not -1. From -1 the next begin would only reach 0, and touches
    // would go on arriving while they should be ignored.
    EXPECT_EQ(app.ignoringInteractionEventsCountForTesting(), 0);
    EventInjector::tap({50, 50});
    EXPECT_EQ(*log, (std::vector<std::string>{"canvas began 1", "canvas ended 1"}));

    // A sequence under way when ignoring starts still delivers its end.
    log->clear();
    auto touches = EventInjector::touchDown({{60, 60}});
    app.beginIgnoringInteractionEvents();
    EventInjector::touchMove(touches, {{70, 60}});
    EventInjector::touchUp(touches);
    // This touch starts after the begin call, so neither its start nor its end is logged, while
    // the first finger, down earlier, still gets its move and end.
    auto second = EventInjector::touchDown({{80, 80}});
    EventInjector::touchUp(second);
    app.endIgnoringInteractionEvents();
    EXPECT_EQ(*log, (std::vector<std::string>{"canvas began 1", "canvas moved 1", "canvas ended 1"}));
}

TEST_F(TouchDeliveryTest, AViewRemovedWhileTouchedHearsOnceAndTheAppStaysResponsive) {
    auto pan = std::make_shared<PanGestureRecognizer>();
    logActions(*pan, "pan", log);
    auto item = std::make_shared<TouchLogView>("item", Rect{100, 100, 50, 50}, log);
    item->addGestureRecognizer(pan);
    canvas->addSubview(item);
    auto touches = EventInjector::touchDown({{120, 120}});
    EventInjector::touchMove(touches, {{140, 120}});  // the pan begins, the item's touch is cancelled
    // The removal ends the running pan with 4 (cancelled) instead of 3, and the later move and
    // lift add no pan line.
    item->removeFromSuperview();
    EventInjector::touchMove(touches, {{160, 120}});
    EventInjector::touchUp(touches);
    EXPECT_EQ(linesOf(*log, "pan"), (std::vector<std::string>{"pan 1", "pan 4"}));
    EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);

    log->clear();
    EventInjector::tap({120, 120});
    EXPECT_EQ(*log, (std::vector<std::string>{"canvas began 1", "canvas ended 1"}));
}

TEST_F(TouchDeliveryTest, TouchesOutsideEveryWindowGoNowhere) {
    // Injected points count from the window's corner. With its top moved to 100, {10, -50} is 50
    // down the screen and above the window, while {10, 10} is at 110 and on the canvas.
    window->setFrame({0, 100, 320, 468});
    EventInjector::tap({10, -50});  // above the window, on no window at all
    EXPECT_TRUE(log->empty());
    EventInjector::tap({10, 10});
    EXPECT_EQ(*log, (std::vector<std::string>{"canvas began 1", "canvas ended 1"}));
}

TEST_F(TouchDeliveryTest, ExclusiveTouchKeepsOtherFingersOut) {
    auto button = std::make_shared<TouchLogView>("button", Rect{200, 200, 60, 60}, log);
    button->setExclusiveTouch(true);
    canvas->addSubview(button);
    auto first = EventInjector::touchDown({{220, 220}});
    // This point is on the canvas, outside the button's square from 200 to 260. The button still
    // holds the first finger, so the canvas hears nothing of this one.
    auto second = EventInjector::touchDown({{20, 20}});
    EventInjector::touchUp(second);
    EventInjector::touchUp(first);
    EXPECT_EQ(*log, (std::vector<std::string>{"button began 1", "button ended 1"}));
}

TEST_F(TouchDeliveryTest, ACancelledSequenceCancelsTheGestureAndTheView) {
    auto pan = std::make_shared<PanGestureRecognizer>();
    // The pan must not cancel the canvas's touch by beginning, so that the cancelled line at the
    // end can come from touchCancel alone.
    pan->setCancelsTouchesInView(false);
    logActions(*pan, "pan", log);
    canvas->addGestureRecognizer(pan);
    auto touches = EventInjector::touchDown({{50, 50}});
    EventInjector::touchMove(touches, {{80, 50}});
    EventInjector::touchCancel(touches);
    EXPECT_EQ(linesOf(*log, "pan").back(), "pan 4");
    EXPECT_EQ(linesOf(*log, "canvas").back(), "canvas cancelled 1");
    EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);
}

TEST_F(TouchDeliveryTest, EventCountsTheFingersDown) {
    // Notes, for each began call, how many touches the whole event holds, not how many the call
    // delivers.
    class Counter : public platform::ui::View {
    public:
        using View::View;
        std::vector<std::size_t> counts;
        void touchesBegan_withEvent(const platform::ui::TouchSet&, platform::ui::Event* event) override {
            counts.push_back(event->allTouches().size());
        }
    };
    auto counter = std::make_shared<Counter>(Rect{0, 0, 320, 400});
    counter->setMultipleTouchEnabled(true);
    window->addSubview(counter);
    auto one = EventInjector::touchDown({{10, 10}});
    auto two = EventInjector::touchDown({{100, 100}});
    EventInjector::touchUp(one);
    EventInjector::touchUp(two);
    EXPECT_EQ(counter->counts, (std::vector<std::size_t>{1, 2}));

    // One finger at a time: the second is not the view's.
    counter->counts.clear();
    // The second finger comes while the first is held, so it causes no began call and the list
    // stays at one entry.
    counter->setMultipleTouchEnabled(false);
    one = EventInjector::touchDown({{10, 10}});
    two = EventInjector::touchDown({{100, 100}});
    EventInjector::touchUp(one);
    EventInjector::touchUp(two);
    EXPECT_EQ(counter->counts, (std::vector<std::size_t>{1}));
}

// A bar fading in over the canvas: once a person can see it well enough to aim, a touch on it is
// its button's; before that, and while it fades away, the touch lands nowhere (never on the
// canvas beneath). Every such drop is told in the log.
TEST_F(TouchDeliveryTest, AViewFadingInTakesATouchOnceItCanBeAimedAtAndOneFadingOutTakesNone) {
    auto bar = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 60});
    auto button = std::make_shared<TouchLogView>("button", Rect{10, 10, 40, 40}, log);
    bar->addSubview(button);
    bar->setAlpha(0);
    window->addSubview(bar);
    auto fade = [&](float to) {
        platform::ui::View::animateWithDuration_animations(0.4, [&, to] { bar->setAlpha(to); });
    };
    // The fade lasts 0.4 seconds, so 0.02 is a twentieth of the way and 0.2 is half. At half-way
    // the bar is partly shown in both directions, yet only the one fading in takes the touch:
    // direction counts as well as opacity.
    struct Case {
        const char* name;
        float from, to;
        double after;  // seconds into the fade
        std::vector<std::string> reached;
    } cases[] = {
        {"fading in, still faint", 0, 1, 0.02, {}},
        {"fading in, half shown", 0, 1, 0.2, {"button began 1", "button ended 1"}},
        {"fading out, half gone", 1, 0, 0.2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setAlpha(c.from);
        fade(c.to);
        run(c.after);
        // If the fade were already over, the tap would test an ordinary view, so the test stops
        // here.
        ASSERT_TRUE(bar->isAnimatingWithoutInteraction());
        log->clear();
        snapora::testing::LogCapture logged;
        EventInjector::tap({30, 30});
        EXPECT_EQ(*log, c.reached);
        EXPECT_EQ(logged.contains("it landed on a view that fades in or out"), c.reached.empty());
        run(0.5);
    }
}

TEST_F(TouchDeliveryTest, ATouchThatNoViewTakesIsToldInTheLog) {
    canvas->setUserInteractionEnabled(false);
    window->setUserInteractionEnabled(false);
    snapora::testing::LogCapture logged;
    EventInjector::tap({10, 10});
    EXPECT_TRUE(log->empty());
    EXPECT_TRUE(logged.contains("a new touch is dropped: no window takes touches at that point"));
}
