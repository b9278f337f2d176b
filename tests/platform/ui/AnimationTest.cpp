/*
 * Checks how layer animations turn time into presented values, when they report their start and
 * stop, and how transactions create animations of their own. The fixture puts a manual clock at
 * 1000 and commits a small layer tree; a test then adds animations and moves time. Running the
 * loop also delivers delegate calls and completions, while advancing the clock alone is used where
 * only presented values are read. The model is read from the layer itself, the animated state from
 * its presentation. Clock, run loop, engine and transactions are shared by the process, so each
 * test resets them at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Path.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Transaction.h"

using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Animation;
using platform::ui::AnimationDelegate;
using platform::ui::AnimationGroup;
using platform::ui::AnimationValue;
using platform::ui::BasicAnimation;
using platform::ui::FillMode;
using platform::ui::KeyframeAnimation;
using platform::ui::Layer;
using platform::ui::MediaTimingFunction;
using platform::ui::ShapeLayer;
using platform::ui::Transaction;
using platform::ui::Transform3D;

namespace animation_test {

constexpr float kPi = 3.14159265358979f;

// One reported stop. The shared pointer keeps the animation alive after its layer drops it, so its
// identity can still be compared, and the time is the virtual clock's at the moment of the call.
struct Stop {
    std::shared_ptr<Animation> animation;
    bool finished;
    double time;
};

class Recorder : public AnimationDelegate {
public:
    std::vector<Stop> stops;
    int starts = 0;
    // Optional hook, called inside the stop callback after the record is stored, so a test can
    // look at the layer at that very moment.
    std::function<void(const std::shared_ptr<Animation>&, bool)> onStop;

    void animationDidStart(const std::shared_ptr<Animation>&) override { ++starts; }
    void animationDidStop_finished(const std::shared_ptr<Animation>& animation, bool finished) override {
        stops.push_back({animation, finished, Clock::now()});
        if (onStop) onStop(animation, finished);
    }
};

// Every test runs on a manual clock starting at 1000, with a committed tree (root and layer).
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setClock(clock);
        root->setBounds(Rect(0, 0, 320, 568));
        layer->setBounds(Rect(0, 0, 40, 40));
        layer->setPosition({100, 100});
        root->addSublayer(layer);
        // Commits the new tree. Layers added in a still open transaction do not animate
        // implicitly, so without this flush the tests that expect implicit animations would find
        // none.
        Transaction::flush();
    }
    void TearDown() override {
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        Transaction::resetForTesting();
        RunLoop::resetForTesting();
        // The clock goes last, so the resets before it still run on the manual one.
        Clock::resetForTesting();
    }

    double z() const { return layer->presentationValueForKeyPath("zPosition").doubleValue(); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    // Running this loop moves the manual clock along: runFor(0.1) takes virtual time from 1000 to
    // 1000.1.
    RunLoop& loop = RunLoop::main();
    std::shared_ptr<Layer> root = Layer::layer();
    std::shared_ptr<Layer> layer = Layer::layer();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Sets no timing function, so progress is linear. A duration of 0 is passed for children of a
// group, which then take the group's duration.
std::shared_ptr<BasicAnimation> basic(const char* keyPath, AnimationValue from, AnimationValue to, double duration) {
    auto animation = BasicAnimation::animationWithKeyPath(keyPath);
    animation->setFromValue(std::move(from));
    animation->setToValue(std::move(to));
    animation->setDuration(duration);
    return animation;
}

}  // namespace animation_test
using namespace animation_test;

TEST_F(AnimationTest, AnimationChangesOnlyPresentationAndEndsOnTheVirtualClock) {
    auto move = basic("position", Point{0, 0}, Point{100, 0}, 0.25);
    move->setDelegate(recorder);
    layer->addAnimation_forKey(move, "move");
    EXPECT_EQ(layer->animationForKey("move"), move) << "the layer keeps this very object";

    loop.runFor(0.1);
    // 0.1 s of 0.25 s is 0.4 of the way from 0 to 100, hence 40.
    EXPECT_NEAR(layer->presentationLayer()->position().x, 40, 1e-3);
    EXPECT_EQ(layer->position(), (Point{100, 100})) << "the model changes only by assignment";
    EXPECT_EQ(recorder->starts, 1);
    EXPECT_TRUE(recorder->stops.empty());

    // Runs on to 1000.3, beyond the end at 1000.25. The recorded stop time shows that the loop
    // stops at the end of the animation on its way.
    loop.runFor(0.2);
    ASSERT_EQ(recorder->stops.size(), 1u);
    EXPECT_EQ(recorder->stops[0].animation, move);
    EXPECT_TRUE(recorder->stops[0].finished);
    EXPECT_NEAR(recorder->stops[0].time, 1000.25, 1e-9) << "reported at its end, not at the next poll";
    EXPECT_EQ(layer->animationForKey("move"), nullptr);
    // A finished animation is removed by default, so the presentation falls back to the model and
    // does not stay at the end value (100, 0).
    EXPECT_EQ(layer->presentationLayer()->position(), (Point{100, 100}));
}

TEST_F(AnimationTest, KeptAnimationHoldsItsEndValueUntilRemoved) {
    auto turn = basic("transform", Transform3D::identity(), Transform3D::makeRotation(-kPi / 2), 0.25);
    // The first setting keeps the animation attached after its end, the second makes it go on
    // supplying its last value. The model stays at identity throughout.
    turn->setRemovedOnCompletion(false);
    turn->setFillMode(FillMode::Forwards);
    turn->setDelegate(recorder);
    bool wasCurrent = false;
    // Looks the animation up from inside the callback, because owners compare it with the layer's
    // current one there.
    recorder->onStop = [&](const std::shared_ptr<Animation>& animation, bool) {
        wasCurrent = layer->animationForKey("rotate") == animation;
    };
    layer->addAnimation_forKey(turn, "rotate");
    loop.runFor(0.3);
    ASSERT_EQ(recorder->stops.size(), 1u);
    EXPECT_TRUE(recorder->stops[0].finished);
    EXPECT_TRUE(wasCurrent) << "the delegate can tell it is the layer's current animation";
    EXPECT_EQ(layer->animationForKey("rotate"), turn);
    EXPECT_NEAR(layer->presentationLayer()->transform().rotationZ(), -kPi / 2, 1e-5);
    EXPECT_TRUE(layer->transform().isIdentity());

    // The stop was already reported when the animation ended, so removing it now only drops the
    // held value.
    layer->removeAnimationForKey("rotate");
    loop.runFor(0.1);
    EXPECT_EQ(recorder->stops.size(), 1u) << "an animation that ended is not reported again";
    EXPECT_TRUE(layer->presentationLayer()->transform().isIdentity());
}

TEST_F(AnimationTest, RemovedOrReplacedAnimationsStopUnfinished) {
    auto first = basic("opacity", 1.0, 0.0, 1);
    auto second = basic("opacity", 0.5, 0.0, 1);
    auto third = basic("zPosition", 0.0, 10.0, 1);
    for (const auto& a : {first, second, third}) a->setDelegate(recorder);
    layer->addAnimation_forKey(first, "fade");
    // Same key as the first, so this replaces it and stops it unfinished. The third has a key of
    // its own and is left alone.
    layer->addAnimation_forKey(second, "fade");
    layer->addAnimation_forKey(third, "lift");
    EXPECT_EQ(layer->animationForKey("fade"), second);
    loop.runFor(0.1);
    ASSERT_EQ(recorder->stops.size(), 1u);
    EXPECT_EQ(recorder->stops[0].animation, first);
    EXPECT_FALSE(recorder->stops[0].finished);

    layer->removeAllAnimations();
    // Runs past the 1 s durations, so an animation that had survived the removal would show up
    // here as finished.
    loop.runFor(2);
    ASSERT_EQ(recorder->stops.size(), 3u);
    EXPECT_FALSE(recorder->stops[1].finished);
    EXPECT_FALSE(recorder->stops[2].finished);
    EXPECT_TRUE(layer->animationKeys().empty());
}

TEST_F(AnimationTest, MediaTimingFollowsRepeatsReversalSpeedAndFill) {
    // One timing case. The start is handed to setup because begin times are absolute clock times,
    // and "at" counts seconds from that start.
    struct Row {
        const char* name;
        std::function<void(BasicAnimation&, double start)> setup;
        double at;
        double expected;  // zPosition; the model's is 0
    };
    // The base animation goes from 0 to 10 in 1 s, so a progress of p shows 10 * p. At 1.25 s a
    // second repeat is 0.25 in and shows 2.5, while a reversing one is 0.25 into its way back and
    // shows 7.5. At double speed 0.25 s counts as 0.5, and the end comes at 0.5 s. An offset of
    // 0.5 makes 0.2 s count as 0.7.
    const Row rows[] = {
        {"linear", [](BasicAnimation&, double) {}, 0.3, 3},
        {"second repeat", [](BasicAnimation& a, double) { a.setRepeatCount(2); }, 1.25, 2.5},
        {"after the repeats", [](BasicAnimation& a, double) { a.setRepeatCount(2); }, 2.1, 0},
        {"coming back", [](BasicAnimation& a, double) { a.setAutoreverses(true); }, 1.25, 7.5},
        {"cumulative second repeat", [](BasicAnimation& a, double) {
             a.setRepeatCount(2);
             // One completed cycle adds its full 10 to the 5 of the half-done second cycle, giving
             // 15.
             a.setCumulative(true);
         }, 1.5, 15},
        {"twice the speed", [](BasicAnimation& a, double) { a.setSpeed(2); }, 0.25, 5},
        {"done at twice the speed", [](BasicAnimation& a, double) { a.setSpeed(2); }, 0.6, 0},
        {"time offset", [](BasicAnimation& a, double) { a.setTimeOffset(0.5); }, 0.2, 7},
        {"half a repeat, held", [](BasicAnimation& a, double) {
             // The animation ends at 1.5 s, in the middle of its second cycle, so the value held
             // at 3 s is 5 and not the to value of 10.
             a.setRepeatCount(1.5f);
             a.setFillMode(FillMode::Forwards);
             a.setRemovedOnCompletion(false);
         }, 3, 5},
        {"later start, not filled", [](BasicAnimation& a, double start) { a.setBeginTime(start + 1); }, 0.5, 0},
        {"later start, filled backwards", [](BasicAnimation& a, double start) {
             a.setBeginTime(start + 1);
             // Starting from 1 instead of 0 lets the backward fill be told from the model's 0,
             // half a second before the animation begins.
             a.setFromValue(1.0);
             a.setFillMode(FillMode::Backwards);
         }, 0.5, 1},
        {"ease in and out is symmetric", [](BasicAnimation& a, double) {
             a.setTimingFunction(MediaTimingFunction::functionWithName(MediaTimingFunction::Name::EaseInEaseOut));
         }, 0.5, 5},
        {"endless repeats", [](BasicAnimation& a, double) { a.setRepeatCount(HUGE_VALF); }, 1e6 + 0.4, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own layer, so no earlier animation can affect the value read.
        auto target = Layer::layer();
        auto animation = basic("zPosition", 0.0, 10.0, 1);
        // Read again for each row, because the clock is never set back between them.
        const double start = Clock::now();
        row.setup(*animation, start);
        target->addAnimation_forKey(animation, "z");
        clock->advanceTo(start + row.at);
        EXPECT_NEAR(target->presentationValueForKeyPath("zPosition").doubleValue(), row.expected, 1e-4);
    }

    // Ease in is slow at first; the curve is solved for time, not just the y of the control points.
    auto easeIn = MediaTimingFunction::functionWithName(MediaTimingFunction::Name::EaseIn);
    // A linear curve would give 0.25 here; ease in must stay below half of that, 0.125.
    EXPECT_LT(easeIn->evaluate(0.25), 0.25 * 0.5);
    EXPECT_NEAR(easeIn->evaluate(1), 1, 1e-12);
    auto easeOut = MediaTimingFunction::functionWithName(MediaTimingFunction::Name::EaseOut);
    // Mirrored curves satisfy out(t) = 1 - in(1 - t), so the values at 0.3 and 0.7 add up to 1.
    EXPECT_NEAR(easeOut->evaluate(0.3) + easeIn->evaluate(0.7), 1, 1e-6) << "mirror images of each other";
}

TEST_F(AnimationTest, KeyframesFollowKeyTimesAndSegmentTiming) {
    // The blink of a view: opacity 1, 1, 0.25, 1, 1 at 0, 0.1, 0.5, 0.9, 1 over 1.6 s, 5 times.
    auto blink = KeyframeAnimation::animationWithKeyPath("opacity");
    blink->setValues({1.0, 1.0, 0.25, 1.0, 1.0});
    blink->setKeyTimes({0, 0.1, 0.5, 0.9, 1});
    blink->setDuration(1.6);
    blink->setRepeatCount(5);
    blink->setRemovedOnCompletion(false);
    blink->setFillMode(FillMode::Forwards);
    blink->setDelegate(recorder);
    layer->addAnimation_forKey(blink, "blinkAnimation");

    auto opacity = [&] { return layer->presentationValueForKeyPath("opacity").doubleValue(); };
    // 0.8 s of the 1.6 s cycle is 0.5, exactly the key time of the value 0.25.
    loop.runFor(0.8);
    EXPECT_NEAR(opacity(), 0.25, 1e-5);
    loop.runFor(1.6 * 2 - 0.4);  // 0.4 s into the third cycle: 0.25 of the way, past 0.1
    // Total time is 3.6 s, which is two cycles and 0.4 s. The position 0.25 lies 0.15 into the 0.4
    // wide segment from 1 to 0.25, a fraction of 0.375, so the opacity is 1 - 0.75 * 0.375 =
    // 0.71875.
    EXPECT_NEAR(opacity(), 1 - 0.75 * (0.25 - 0.1) / 0.4, 1e-4);
    // Passes the end of the five cycles at 5 * 1.6 = 8 s, which is the stop time checked below.
    loop.runFor(5);
    ASSERT_EQ(recorder->stops.size(), 1u);
    EXPECT_NEAR(recorder->stops[0].time, 1000 + 8.0, 1e-9);
    EXPECT_EQ(layer->animationForKey("blinkAnimation"), blink);
    EXPECT_NEAR(opacity(), 1, 1e-6);

    // Per-segment timing bends only its own segment; discrete mode jumps.
    auto steps = KeyframeAnimation::animationWithKeyPath("zPosition");
    // Without key times the values are spread evenly, here at 0, 0.5 and 1, which makes two
    // segments.
    steps->setValues({0.0, 10.0, 20.0});
    steps->setDuration(1);
    // One entry per segment; the null entry leaves the second segment linear.
    steps->setTimingFunctions({MediaTimingFunction::functionWithName(MediaTimingFunction::Name::EaseIn), nullptr});
    layer->addAnimation_forKey(steps, "steps");
    clock->advance(0.25);
    // Halfway through the first segment a linear curve would show 5, and ease in lags behind it.
    EXPECT_LT(z(), 5);
    clock->advance(0.5);
    // At 0.75 the second segment is half done: halfway from 10 to 20, with no trace of the first
    // segment's easing.
    EXPECT_NEAR(z(), 15, 1e-4);
    auto discrete = KeyframeAnimation::animationWithKeyPath("zPosition");
    discrete->setValues({0.0, 10.0, 20.0});
    discrete->setCalculationMode(KeyframeAnimation::CalculationMode::Discrete);
    discrete->setDuration(1);
    auto holder = Layer::layer();
    holder->addAnimation_forKey(discrete, "steps");
    clock->advance(0.75);
    // The last key reached by 0.75 is the one at 0.5, so its value 10 is held where interpolation
    // would show 15.
    EXPECT_NEAR(holder->presentationValueForKeyPath("zPosition").doubleValue(), 10, 1e-6);

    // A repeated key time jumps: the dash phase values 0, 0, 2 at 0, 0.5, 0.5.
    auto jump = KeyframeAnimation::animationWithKeyPath("zPosition");
    jump->setValues({0.0, 0.0, 2.0});
    jump->setKeyTimes({0, 0.5, 0.5});
    jump->setDuration(1);
    auto other = Layer::layer();
    other->addAnimation_forKey(jump, "dash");
    clock->advance(0.4);
    EXPECT_NEAR(other->presentationValueForKeyPath("zPosition").doubleValue(), 0, 1e-6);
    // Time is now 0.6, past the last key time. The segment of no length has been jumped over, and
    // the final value holds for the rest of the cycle.
    clock->advance(0.2);
    EXPECT_NEAR(other->presentationValueForKeyPath("zPosition").doubleValue(), 2, 1e-6);
}

TEST_F(AnimationTest, GroupsRunTheirChildrenUnderOneTiming) {
    // The stage's fit: transform and position together, 0.25 s, ease out.
    auto group = AnimationGroup::animation();
    // Both children have duration 0 and so run for the 0.25 s of the group.
    group->setAnimations({basic("transform", Transform3D::identity(), Transform3D::makeScale(2, 2), 0),
                          basic("position", Point{100, 100}, Point{200, 100}, 0)});
    group->setDuration(0.25);
    auto easeOut = MediaTimingFunction::functionWithName(MediaTimingFunction::Name::EaseOut);
    group->setTimingFunction(easeOut);
    group->setDelegate(recorder);
    layer->addAnimation_forKey(group, "fitFillAnim");

    loop.runFor(0.125);
    auto p = layer->presentationLayer();
    const double f = easeOut->evaluate(0.5);
    // The group's ease out turns half its time into f, and the linear children use f directly: x
    // goes 100 of the way to 200, the scale from 1 to 2.
    EXPECT_NEAR(p->position().x, 100 + 100 * f, 1e-3);
    EXPECT_NEAR(p->transform().scaleX(), 1 + f, 1e-4);
    loop.runFor(0.2);
    // Only the group has a delegate, so the end of the whole is reported as one stop.
    ASSERT_EQ(recorder->stops.size(), 1u);
    EXPECT_TRUE(recorder->stops[0].finished);
    EXPECT_EQ(layer->presentationLayer()->position(), (Point{100, 100}));

    // A child with its own begin and duration runs only in its slot of the group.
    auto late = basic("zPosition", 0.0, 10.0, 0.1);
    // Inside a group the begin time counts from the group's start, so this child runs from 0.1 to
    // 0.2 s of the group's 0.3 s.
    late->setBeginTime(0.1);
    auto slot = AnimationGroup::animation();
    slot->setAnimations({late});
    slot->setDuration(0.3);
    layer->addAnimation_forKey(slot, "slot");
    clock->advance(0.05);
    EXPECT_NEAR(z(), 0, 1e-9);
    clock->advance(0.1);
    // At 0.15 s the child is halfway through its slot and shows 5. At 0.05 and 0.25 s the group is
    // running but the child is not, so the model's 0 shows.
    EXPECT_NEAR(z(), 5, 1e-4);
    clock->advance(0.1);
    EXPECT_NEAR(z(), 0, 1e-9) << "the child ended and does not fill";
}

TEST_F(AnimationTest, KeyPathAnimationsOfComponentsAndPaths) {
    Transaction::begin();
    // With actions on, the new scale would itself be animated and the presented scale would still
    // be moving when it is read.
    Transaction::setDisableActions(true);
    layer->setTransform(Transform3D::makeScale(2, 2));
    Transaction::commit();
    auto spin = basic("transform.rotation.z", 0.0, static_cast<double>(kPi / 2), 1);
    layer->addAnimation_forKey(spin, "spin");
    clock->advance(0.5);
    Transform3D t = layer->presentationLayer()->transform();
    // Half of a quarter turn. The key path replaces only the rotation part of the transform, so
    // the scale of 2 has to survive.
    EXPECT_NEAR(t.rotationZ(), kPi / 4, 1e-5);
    EXPECT_NEAR(t.scaleX(), 2, 1e-5) << "the model's scale stays";

    auto shape = ShapeLayer::layer();
    Path from, to;
    from.moveTo({0, 0});
    from.lineTo({10, 0});
    to.moveTo({0, 20});
    to.lineTo({30, 20});
    shape->setPath(to);
    // Both paths have the same elements, a move and a line, so their points can be blended pair by
    // pair.
    shape->addAnimation_forKey(basic("path", from, to, 1), "path");
    clock->advance(0.25);
    auto mid = shape->presentationValueForKeyPath("path");
    ASSERT_NE(mid.path(), nullptr);
    // A quarter of the way, the first point goes from (0, 0) towards (0, 20) and is at (0, 5); the
    // second goes from (10, 0) towards (30, 20) and is at (15, 5).
    EXPECT_EQ(mid.path()->elements()[0].points[0], (Point{0, 5}));
    EXPECT_EQ(mid.path()->elements()[1].points[0], (Point{15, 5}));
}

TEST_F(AnimationTest, TransactionsConfigureImplicitAnimationsAndComplete) {
    int completions = 0;
    double completedAt = 0;
    Transaction::begin();
    Transaction::setAnimationDuration(0.3);
    Transaction::setCompletionBlock([&] {
        ++completions;
        completedAt = Clock::now();
    });
    layer->setPosition({200, 100});
    Transaction::commit();

    // The transaction's change left a basic animation on the layer, stored under the name of the
    // property. The model already holds the new position.
    auto implicit = std::dynamic_pointer_cast<BasicAnimation>(layer->animationForKey("position"));
    ASSERT_NE(implicit, nullptr);
    EXPECT_EQ(implicit->keyPath(), "position");
    EXPECT_EQ(layer->position(), (Point{200, 100}));
    loop.runFor(0.15);
    auto timing = MediaTimingFunction::functionWithName(MediaTimingFunction::Name::Default);
    // Half of the 0.3 s set on the transaction has passed. The animation runs from the old x of
    // 100 to 200 on the default curve, not linearly.
    EXPECT_NEAR(layer->presentationLayer()->position().x, 100 + 100 * timing->evaluate(0.5), 1e-3);
    EXPECT_EQ(completions, 0);
    loop.runFor(0.2);
    EXPECT_EQ(completions, 1);
    // The block runs when the animation ends at 1000.3, although the loop runs on to 1000.35.
    EXPECT_NEAR(completedAt, 1000.3, 1e-9);

    // Without animations the completion runs at commit.
    Transaction::begin();
    Transaction::setCompletionBlock([&] { ++completions; });
    Transaction::commit();
    // The count goes up without running the loop, so the block must be called from within commit.
    EXPECT_EQ(completions, 2);
}

TEST_F(AnimationTest, NullActionsAndDisabledActionsSwitchImplicitAnimationOff) {
    auto stamp = Layer::layer();
    stamp->setActions({{"position", nullptr}, {"transform", nullptr}});
    root->addSublayer(stamp);
    stamp->setPosition({5, 5});
    EXPECT_TRUE(stamp->animationKeys().empty()) << "a layer added in this transaction does not animate";
    // Commits the stamp layer. Otherwise the checks below would find no animations merely because
    // the layer is new, and would say nothing about the null actions.
    Transaction::flush();

    stamp->setPosition({10, 10});
    stamp->setTransform(Transform3D::makeRotation(1));
    EXPECT_TRUE(stamp->animationKeys().empty()) << "null actions";
    stamp->setOpacity(0.5f);
    EXPECT_NE(stamp->animationForKey("opacity"), nullptr) << "keys without a null action still animate";

    Transaction::begin();
    // Holds only for this transaction; the zPosition change further down animates again.
    Transaction::setDisableActions(true);
    layer->setPosition({0, 0});
    layer->setBounds(Rect(0, 0, 1, 1));
    Transaction::commit();
    EXPECT_TRUE(layer->animationKeys().empty());

    // The delegate answers first; its null answer also switches the action off.
    struct Owner : platform::ui::LayerDelegate {
        // The answer has three forms: an animation to use, a null pointer meaning no animation,
        // and nullopt, which leaves the choice to the layer's normal lookup. Here opacity gets the
        // second and other keys the third.
        std::optional<std::shared_ptr<Animation>> actionForLayer_forKey(Layer&, std::string_view key) override {
            if (key == "opacity") return std::shared_ptr<Animation>();
            return std::nullopt;
        }
    };
    // Kept in a local variable so that the delegate is alive while the layer asks it.
    auto owner = std::make_shared<Owner>();
    layer->setDelegate(owner);
    layer->setOpacity(0.2f);
    layer->setZPosition(3);
    EXPECT_EQ(layer->animationForKey("opacity"), nullptr);
    EXPECT_NE(layer->animationForKey("zPosition"), nullptr);
}

TEST_F(AnimationTest, PausedLayerTimeHoldsAnimations) {
    auto fade = basic("opacity", 1.0, 0.0, 1);
    fade->setDelegate(recorder);
    layer->addAnimation_forKey(fade, "fade");
    loop.runFor(0.5);
    // Pause the way the system does: speed 0, time offset at the current layer time.
    const double paused = layer->convertTime_fromLayer(Clock::now(), nullptr);
    layer->setSpeed(0);
    // At speed 0 the layer's time no longer follows the clock and equals this offset. Without it
    // the layer would jump back to time 0 and not hold at the moment of the pause.
    layer->setTimeOffset(paused);
    loop.runFor(5);
    EXPECT_TRUE(recorder->stops.empty());
    // The fade had run 0.5 s of its 1 s before the pause, and five more seconds on the clock leave
    // it there, with no stop reported.
    EXPECT_NEAR(layer->presentationValueForKeyPath("opacity").doubleValue(), 0.5, 1e-6);
    // Resume where it stopped.
    layer->setSpeed(1);
    layer->setTimeOffset(0);
    // Must come after speed and offset are restored, since the conversion uses them. It then gives
    // the plain clock time, 1005.5, and taking off the paused time of 1000.5 leaves the 5 s pause.
    // Beginning that much later, the layer goes on from 1000.5.
    layer->setBeginTime(layer->convertTime_fromLayer(Clock::now(), nullptr) - paused);
    // Brings the fade to 0.99 s, just short of its end; the next 0.02 s takes it past 1 s, so the
    // time spent paused was not counted.
    loop.runFor(0.49);
    EXPECT_TRUE(recorder->stops.empty());
    loop.runFor(0.02);
    EXPECT_EQ(recorder->stops.size(), 1u);
}
