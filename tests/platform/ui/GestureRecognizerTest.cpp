/*
 * Checks what single recognisers make of injected finger movements: which movements count, what
 * values they report, and whether the outcome depends on when events are read. The simpler tests
 * attach a recogniser to a stage view, inject a gesture and inspect the recorded states or sums.
 * The last test builds timed input sequences and replays each one under several main loop delays,
 * comparing a short text outcome. Its events carry their own time stamps, separate from the test
 * clock, and each replay removes what it attached before the next one starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "ViewTestSupport.h"

using platform::ui::EventInjector;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::LongPressGestureRecognizer;
using platform::ui::PanGestureRecognizer;
using platform::ui::PinchGestureRecognizer;
using platform::ui::RotationGestureRecognizer;
using platform::ui::ScrollView;
using platform::ui::SwipeGestureRecognizer;
using platform::ui::TapGestureRecognizer;
using platform::ui::View;
using viewtest::Point;
using viewtest::Rect;
using viewtest::UITest;

namespace gesture_recognizer_test {

// attach() adds to `states` without clearing it, so a test that tries several recognisers in turn
// empties the list and removes the old recogniser itself.
class GestureRecognizerTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        stage = std::make_shared<View>(Rect{0, 0, 320, 480});
        window->addSubview(stage);
    }
    // Attaches a recogniser whose action records the state of every call.
    void attach(const std::shared_ptr<GestureRecognizer>& recognizer) {
        recognizer->addTarget_action({}, "handle:", [this](GestureRecognizer& r) { states.push_back(r.state()); });
        stage->addGestureRecognizer(recognizer);
    }
    std::shared_ptr<View> stage;
    std::vector<GestureRecognizerState> states;
};

}  // namespace gesture_recognizer_test
using namespace gesture_recognizer_test;

TEST_F(GestureRecognizerTest, SwipesAreRecognisedOnlyInTheirDirections) {
    using namespace platform::ui;
    // `allowed` and `moved` are bit masks of directions. Two bits in `allowed` mean either will
    // do, while two bits in `moved` make one diagonal movement.
    struct Row {
        const char* note;
        unsigned allowed;
        unsigned moved;
        bool recognised;
    };
    const Row rows[] = {
        {"right, as asked", kSwipeGestureRecognizerDirectionRight, kSwipeGestureRecognizerDirectionRight, true},
        {"left, when right is asked", kSwipeGestureRecognizerDirectionRight, kSwipeGestureRecognizerDirectionLeft, false},
        {"down among several", kSwipeGestureRecognizerDirectionLeft | kSwipeGestureRecognizerDirectionDown,
         kSwipeGestureRecognizerDirectionDown, true},
        {"up, when only down is asked", kSwipeGestureRecognizerDirectionDown, kSwipeGestureRecognizerDirectionUp, false},
        {"diagonal", kSwipeGestureRecognizerDirectionRight,
         kSwipeGestureRecognizerDirectionRight | kSwipeGestureRecognizerDirectionDown, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        auto swipe = std::make_shared<SwipeGestureRecognizer>();
        swipe->setDirection(row.allowed);
        states.clear();
        attach(swipe);
        EventInjector::swipe({160, 240}, row.moved);
        // A recognised swipe calls its action once, with no separate began and ended calls, so the
        // count is one or zero.
        EXPECT_EQ(states.size(), row.recognised ? 1u : 0u);
        // Without this the next row's movement would also reach this row's recogniser, and both
        // write to `states`.
        stage->removeGestureRecognizer(swipe);
    }
    // Slow movement is a drag, not a swipe.
    auto swipe = std::make_shared<SwipeGestureRecognizer>();
    states.clear();
    attach(swipe);
    // 100 points in 2 s is 50 points a second, in the direction a swipe accepts by this distance
    // but far too slowly.
    EventInjector::drag({100, 240}, {200, 240}, 2.0);
    EXPECT_TRUE(states.empty());
}

// Setting the translation back to zero in each action turns the next reading into the movement
// since that action. The sum of the readings is then the whole drag; without the reset, earlier
// movement would be counted again each time.
TEST_F(GestureRecognizerTest, PanTranslationCanBeResetBetweenMoves) {
    auto pan = std::make_shared<PanGestureRecognizer>();
    Point sum{};
    pan->addTarget_action({}, "pan:", [&](GestureRecognizer& r) {
        auto& p = static_cast<PanGestureRecognizer&>(r);
        Point t = p.translationInView(stage.get());
        sum.x += t.x;
        sum.y += t.y;
        p.setTranslation_inView({0, 0}, stage.get());
    });
    stage->addGestureRecognizer(pan);
    // The drag covers {100, 60} in the window. Seen from a view scaled by two that is {50, 30},
    // which is what the sum must reach.
    stage->setTransform(platform::graphics::AffineTransform::makeScale(2, 2));  // view space is half the window's
    EventInjector::drag({100, 200}, {200, 260});
    EXPECT_NEAR(sum.x, 50, 0.01);
    EXPECT_NEAR(sum.y, 30, 0.01);
}

// Each action takes the reading and resets it, to 1 for a scale and 0 for an angle, so the
// readings are steps. Scale steps combine by multiplying and angle steps by adding.
TEST_F(GestureRecognizerTest, PinchScaleAndRotationReadFromTheirLastReset) {
    auto pinch = std::make_shared<PinchGestureRecognizer>();
    auto rotation = std::make_shared<RotationGestureRecognizer>();
    double product = 1, total = 0;
    pinch->addTarget_action({}, "pinch:", [&](GestureRecognizer& r) {
        auto& p = static_cast<PinchGestureRecognizer&>(r);
        product *= p.scale();
        p.setScale(1);
    });
    rotation->addTarget_action({}, "rotate:", [&](GestureRecognizer& r) {
        auto& p = static_cast<RotationGestureRecognizer&>(r);
        total += p.rotation();
        p.setRotation(0);
    });
    stage->addGestureRecognizer(pinch);
    stage->addGestureRecognizer(rotation);
    EventInjector::pinch({160, 240}, 100, 250);
    // The fingers go from 100 to 250 apart, and 250 / 100 = 2.5 however many steps the pinch is
    // split into.
    EXPECT_NEAR(product, 2.5, 0.01);
    EventInjector::rotate({160, 240}, 60, 0, 0.8f);
    EXPECT_NEAR(total, 0.8, 0.01);
}

TEST_F(GestureRecognizerTest, TapsNeedTheirFingersAndStayPut) {
    auto twoFingers = std::make_shared<TapGestureRecognizer>();
    twoFingers->setNumberOfTouchesRequired(2);
    attach(twoFingers);
    EventInjector::tap({100, 100});
    EXPECT_TRUE(states.empty());
    // The same point with two fingers now satisfies the recogniser, which the one-finger tap above
    // did not.
    EventInjector::tap({100, 100}, nullptr, 2);
    EXPECT_EQ(states, (std::vector<GestureRecognizerState>{GestureRecognizerState::Ended}));

    auto single = std::make_shared<TapGestureRecognizer>();
    states.clear();
    // The two-finger recogniser is taken off so that anything in `states` comes from the single
    // tap alone.
    stage->removeGestureRecognizer(twoFingers);
    attach(single);
    EventInjector::drag({100, 100}, {100, 130}, 0.1);  // moved beyond the allowance
    EXPECT_TRUE(states.empty());
}

namespace gesture_recognizer_test {

// One input event of a sequence: a finger landing, moving or lifting at a point, `at` seconds
// after the sequence began (the time the input device stamps on it).
struct Input {
    enum Kind { Down, Move, Up } kind;
    double at;
    Point point;
};

// A finger from `from` to `to` in `moves` equal steps `step` seconds apart, lifted `hold` seconds
// after its last move; `start` seconds after the sequence began.
std::vector<Input> stroke(Point from, Point to, int moves, double step, double hold, double start = 0) {
    // The finger lands exactly at `from`. The loop counts from 1, so the first move is already one
    // step along and the last one is exactly at `to`: from 60 to 180 in 6 moves gives 80, 100,
    // 120, 140, 160, 180.
    std::vector<Input> inputs{{Input::Down, start, from}};
    for (int i = 1; i <= moves; ++i)
        inputs.push_back({Input::Move, start + step * i,
                          {from.x + (to.x - from.x) * i / moves, from.y + (to.y - from.y) * i / moves}});
    // For 6 moves with step and hold both one frame, the lift comes 7 frames after the landing.
    // The caller's `hold` thus sets how long the finger rests before leaving.
    inputs.push_back({Input::Up, start + step * moves + hold, to});
    return inputs;
}

// How the main loop reads the events: as they come, or late after a busy moment (a long frame on
// a loaded machine) in which time passes and nothing runs, the events waiting with their times.
enum class Loop { OnTime, LateForAll, LateAfterLanding, LateBeforeLift };

}  // namespace gesture_recognizer_test

// A gesture is what the finger did, whenever the main loop gets to its events: the same sequence
// read on time or late gives the same gesture (swipes, long presses, double taps, a pan's speed
// and a paging scroll view's throw).
TEST_F(GestureRecognizerTest, AGestureIsTheSameWhenTheMainLoopReadsItsEventsLate) {
    using namespace platform::ui;
    // Shared by all the actions below. Each call adds the state's number and a space, so "1 3 " is
    // a gesture that began and ended, "3 " one that was recognised in a single call, and an empty
    // text one that never acted.
    std::string outcome;
    auto record = [&](GestureRecognizer& r) {
        outcome += std::to_string(static_cast<int>(r.state())) + " ";
    };
    // Returns the recogniser so that the replay loop can take it off the stage afterwards.
    auto recognizer = [&](std::shared_ptr<GestureRecognizer> r) {
        r->addTarget_action({}, "handle:", record);
        stage->addGestureRecognizer(r);
        return r;
    };
    const double frame = EventInjector::kFrameInterval;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<GestureRecognizer>()> attach;  // nullptr: the scroll view
        std::vector<Input> inputs;
        std::string expected;
    };
    std::shared_ptr<ScrollView> scroll;
    // `attach` is a function and not a ready recogniser, because every case is replayed four times
    // and each replay needs one with no history.
    const Case cases[] = {
        {"a quick swipe is a swipe", [&] { return recognizer(std::make_shared<SwipeGestureRecognizer>()); },
         stroke({60, 240}, {180, 240}, 6, frame, frame), "3 "},
        {"a slow drag is no swipe", [&] { return recognizer(std::make_shared<SwipeGestureRecognizer>()); },
         stroke({60, 240}, {160, 240}, 10, 0.2, frame), ""},
        {"a finger held 0.8 s is a long press",
         [&] { return recognizer(std::make_shared<LongPressGestureRecognizer>()); },
         {{Input::Down, 0, {160, 240}}, {Input::Up, 0.8, {160, 240}}}, "1 3 "},
        {"a finger held 0.3 s is no long press",
         [&] { return recognizer(std::make_shared<LongPressGestureRecognizer>()); },
         {{Input::Down, 0, {160, 240}}, {Input::Up, 0.3, {160, 240}}}, ""},
        {"two taps 0.5 s apart are no double tap",
         [&] {
             // The gap runs from the first lift at 0.05 s to the second landing at 0.55 s.
             auto tap = std::make_shared<TapGestureRecognizer>();
             tap->setNumberOfTapsRequired(2);
             return recognizer(tap);
         },
         {{Input::Down, 0, {160, 240}}, {Input::Up, 0.05, {160, 240}}, {Input::Down, 0.55, {160, 240}},
          {Input::Up, 0.6, {160, 240}}},
         ""},
        {"two taps 0.15 s apart are a double tap",
         [&] {
             // Here the second landing at 0.2 s follows the lift at 0.05 s by 0.15 s.
             auto tap = std::make_shared<TapGestureRecognizer>();
             tap->setNumberOfTapsRequired(2);
             return recognizer(tap);
         },
         {{Input::Down, 0, {160, 240}}, {Input::Up, 0.05, {160, 240}}, {Input::Down, 0.2, {160, 240}},
          {Input::Up, 0.25, {160, 240}}},
         "3 "},
        {"a pan's speed is the finger's",
         [&] {
             // Attached without the `recognizer` helper, whose action would also write every began
             // and changed state into the outcome.
             auto pan = std::make_shared<PanGestureRecognizer>();
             pan->addTarget_action({}, "speed:", [&](GestureRecognizer& r) {
                 // Speed is read at the end of the gesture and rounded to the nearest hundred, so
                 // 1187 becomes 1200 and small timing differences do not matter. The stroke covers
                 // 120 points in 6 frames, 20 a frame, which makes 1200 points a second at 60
                 // frames a second.
                 if (r.state() == GestureRecognizerState::Ended)
                     outcome += std::to_string(static_cast<int>(std::lround(
                                    static_cast<PanGestureRecognizer&>(r).velocityInView(stage.get()).x / 100) * 100)) + " ";
             });
             stage->addGestureRecognizer(pan);
             return pan;
         },
         stroke({60, 240}, {180, 240}, 6, frame, frame), "1200 "},
        {"a short quick throw turns a page", nullptr, stroke({260, 240}, {160, 240}, 5, frame, frame), "320 "},
    };
    const Loop loops[] = {Loop::OnTime, Loop::LateForAll, Loop::LateAfterLanding, Loop::LateBeforeLift};
    // Indexed together with `loops`, so both arrays must keep the same order and length.
    const char* loopNames[] = {"on time", "late for all", "late after the landing", "late before the lift"};
    for (const Case& c : cases) {
        for (std::size_t l = 0; l < std::size(loops); ++l) {
            SCOPED_TRACE(std::string(c.name) + ", loop " + loopNames[l]);
            outcome.clear();
            std::shared_ptr<GestureRecognizer> attached;
            if (c.attach) {
                attached = c.attach();
            } else {
                // The scroll view has the stage's size and is added to the window after it, so it
                // lies on top and takes the touches. Its content is three 320 point pages wide;
                // the 100 point throw must come to rest at 320, one full page on.
                scroll = std::make_shared<ScrollView>(Rect{0, 0, 320, 480});
                scroll->setPagingEnabled(true);
                scroll->setContentSize({960, 480});
                window->addSubview(scroll);
            }
            const double start = clock->seconds();
            // The last input is taken as the latest one, so every sequence must be listed in time
            // order.
            const double last = start + c.inputs.back().at;
            std::vector<std::shared_ptr<platform::ui::Touch>> touches;
            bool busy = false;
            for (std::size_t i = 0; i < c.inputs.size(); ++i) {
                const Input& input = c.inputs[i];
                const double at = start + input.at;
                // Once one event is late, all the following ones are too: the conditions cover the
                // whole sequence, everything after the first event, or the final event alone. The
                // on-time branch is therefore never reached after the clock has jumped past the
                // events.
                const bool late = loops[l] == Loop::LateForAll || (loops[l] == Loop::LateAfterLanding && i > 0) ||
                                  (loops[l] == Loop::LateBeforeLift && i + 1 == c.inputs.size());
                if (!late) {
                    run(at - clock->seconds());
                } else if (!busy) {
                    // The loop is busy until 0.6 s after the last event: time passes, nothing runs.
                    busy = true;
                    // For the finger held 0.3 s this puts the clock at 0.9 s. With the landing
                    // already read, a recogniser going by the clock alone would see a long press;
                    // the lift's stamp of 0.3 s shows that it was not.
                    clock->advanceTo(last + 0.6);
                }
                switch (input.kind) {
                // Passes the input's own time and not the clock's. The returned touches are kept
                // for the moves and lift that follow, and a second landing replaces those of the
                // first tap.
                case Input::Down: touches = EventInjector::touchDown({input.point}, nullptr, at); break;
                case Input::Move: EventInjector::touchMove(touches, {input.point}, at); break;
                case Input::Up: EventInjector::touchUp(touches, at); break;
                }
            }
            // Gives delayed decisions and the scroll view's movement time to finish before the
            // outcome is read.
            run(2);
            if (scroll) {
                outcome = std::to_string(static_cast<int>(scroll->contentOffset().x)) + " ";
                scroll->removeFromSuperview();
                // A null `scroll` is how the next replay knows that it is testing a recogniser,
                // and removing the view above uncovers the stage again.
                scroll.reset();
            }
            EXPECT_EQ(outcome, c.expected);
            if (attached) stage->removeGestureRecognizer(attached);
        }
    }
}
