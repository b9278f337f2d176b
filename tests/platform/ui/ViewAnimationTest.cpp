/*
 * Checks view animations on the test clock: the model value changes at once, while the shown
 * value, read from the layer's presentation, moves over time. The fixture puts one 100 x 100 view
 * in the window; a typical test starts an animation, runs the clock part of the way, compares the
 * shown value, then runs past the end and looks at the recorded completions. A completion gets
 * true when the animation reached its end and false when it was removed or replaced first. Block,
 * old-style and keyframe animations are covered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Layer.h"
#include "ViewTestSupport.h"

using platform::graphics::AffineTransform;
using platform::ui::Layer;
using platform::ui::View;
using viewtest::Point;
using viewtest::Rect;
using viewtest::UITest;

namespace view_animation_test {

class ViewAnimationTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        view = std::make_shared<View>(Rect{0, 0, 100, 100});
        window->addSubview(view);
        run(0);
    }
    double shownOpacity() const { return view->layer()->presentationValueForKeyPath("opacity").doubleValue(); }
    Point shownPosition() const { return *view->layer()->presentationValueForKeyPath("position").point(); }

    std::shared_ptr<View> view;
    std::vector<bool> completions;
    // Completions made here append to one list, so its order is the order in which they ran. They
    // hold the fixture's pointer, not the view's.
    View::Completion record() {
        return [this](bool finished) { completions.push_back(finished); };
    }
};

}  // namespace view_animation_test
using namespace view_animation_test;

TEST_F(ViewAnimationTest, ModelChangesAtOnceAndCompletionFinishesAfterTheDuration) {
    View::animateWithDuration_delay_options_animations_completion(
        0.4, 0, platform::ui::kViewAnimationOptionCurveLinear, [&] { view->setAlpha(0); }, record());
    EXPECT_FLOAT_EQ(view->alpha(), 0);
    run(0.1);
    EXPECT_NEAR(shownOpacity(), 0.75, 0.01);
    EXPECT_TRUE(completions.empty());
    run(0.35);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_NEAR(shownOpacity(), 0, 1e-6);
}

TEST_F(ViewAnimationTest, AnimationRemovedOrReplacedBeforeItsEndFinishesNo) {
    View::animateWithDuration_animations_completion(0.3, [&] { view->setCenter({200, 200}); }, record());
    run(0.1);
    view->layer()->removeAllAnimations();
    run(0.5);
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_EQ(shownPosition(), (Point{200, 200}));

    completions.clear();
    View::animateWithDuration_animations_completion(0.3, [&] { view->setCenter({10, 10}); }, record());
    run(0.1);
    // Animates the same property, so it replaces the first animation: that one reports false, this
    // one true.
    View::animateWithDuration_animations_completion(0.3, [&] { view->setCenter({50, 50}); }, record());
    run(0.5);
    EXPECT_EQ(completions, (std::vector<bool>{false, true}));

    // A view that goes away half way.
    completions.clear();
    auto doomed = std::make_shared<View>(Rect{0, 0, 10, 10});
    window->addSubview(doomed);
    View::animateWithDuration_animations_completion(0.3, [&] { doomed->setAlpha(0); }, record());
    run(0.1);
    doomed->removeFromSuperview();
    doomed.reset();
    run(0.5);
    EXPECT_EQ(completions, std::vector<bool>{false});
}

TEST_F(ViewAnimationTest, BlockWithoutChangesCompletesOnALaterTurn) {
    // The alpha is 1 already, so there is nothing to animate. The completion does not wait for the
    // 0.3 seconds but comes on the next turn, after the caller has finished its own work.
    View::animateWithDuration_animations_completion(0.3, [&] { view->setAlpha(1); }, record());
    EXPECT_TRUE(completions.empty()) << "never from inside the call";
    run(0);
    EXPECT_EQ(completions, std::vector<bool>{true});

    completions.clear();
    View::setAnimationsEnabled(false);
    View::animateWithDuration_animations_completion(0.3, [&] { view->setAlpha(0.5f); }, record());
    // The switch is static, so it is turned back on at once; left off, it would also reach later
    // animations.
    View::setAnimationsEnabled(true);
    EXPECT_TRUE(view->layer()->animationKeys().empty());
    run(0);
    EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(ViewAnimationTest, DelayShowsTheOldValueUntilItStarts) {
    // The 0.2 seconds start after a 0.5-second delay. At 0.3 the old value shows, at 0.6 half the
    // fade is done, and at 0.8 it is over, having ended at 0.7.
    View::animateWithDuration_delay_options_animations_completion(
        0.2, 0.5, platform::ui::kViewAnimationOptionCurveLinear, [&] { view->setAlpha(0); }, record());
    run(0.3);
    EXPECT_NEAR(shownOpacity(), 1, 1e-6);
    run(0.3);
    EXPECT_NEAR(shownOpacity(), 0.5, 0.01);
    EXPECT_TRUE(completions.empty());
    run(0.2);
    EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(ViewAnimationTest, AnimatedViewsTakeTouchesOnlyWhenAllowed) {
    // The new centre puts the view from 10 to 110, so {50, 50} is inside it; the window is hit
    // because the view is still moving without interaction allowed.
    View::animateWithDuration_animations(0.3, [&] { view->setCenter({60, 60}); });
    EXPECT_EQ(window->hitTest_withEvent({50, 50}, nullptr), window);
    run(0.4);
    EXPECT_EQ(window->hitTest_withEvent({50, 50}, nullptr), view);

    View::animateWithDuration_delay_options_animations_completion(
        0.3, 0, platform::ui::kViewAnimationOptionAllowUserInteraction, [&] { view->setCenter({50, 50}); }, nullptr);
    EXPECT_EQ(window->hitTest_withEvent({50, 50}, nullptr), view);
}

TEST_F(ViewAnimationTest, LayerChangesInsideABlockAnimateAndOutsideDoNot) {
    view->layer()->setOpacity(0.5f);
    EXPECT_TRUE(view->layer()->animationKeys().empty()) << "a view's layer has no implicit animations";
    View::animateWithDuration_animations_completion(
        0.2, [&] { view->layer()->setAffineTransform(AffineTransform::makeScale(0.8f, 0.8f)); }, record());
    EXPECT_EQ(view->layer()->animationKeys().size(), 1u);
    run(0.3);
    EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(ViewAnimationTest, ChainedStepsRunOneAfterAnother) {
    std::vector<double> ends;
    double start = clock->seconds();
    // The second step starts in the first one's completion. Its end at 0.15 + 0.1 = 0.25, checked
    // to a millionth, shows that no time is lost between the steps even though one run covers
    // both.
    View::animateWithDuration_animations_completion(
        0.15, [&] { view->setTransform(AffineTransform::makeScale(1.2f, 1.2f)); },
        [&](bool) {
            ends.push_back(clock->seconds() - start);
            View::animateWithDuration_animations_completion(
                0.1, [&] { view->setTransform(AffineTransform::identity()); },
                [&](bool) { ends.push_back(clock->seconds() - start); });
        });
    run(1);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(ends[0], 0.15, 1e-6);
    EXPECT_NEAR(ends[1], 0.25, 1e-6);
}

TEST_F(ViewAnimationTest, OldStyleBlockReportsItsIdentifier) {
    std::vector<std::string> stops;
    // Passed by address through the animation; the handler compares the pointer and adds ctx when
    // it comes back unchanged.
    int context = 7;
    View::beginAnimations_context("goToDirectCamera", &context);
    View::setAnimationCurve(platform::ui::ViewAnimationCurve::EaseInOut);
    View::setAnimationDuration(0.5);
    View::setAnimationDidStopHandler([&](const std::string& id, bool finished, void* ctx) {
        stops.push_back(id + (finished ? " yes" : " no") + (ctx == &context ? " ctx" : ""));
    });
    View::setAnimationTransition_forView_cache(platform::ui::ViewAnimationTransition::FlipFromLeft, window, false);
    view->setAlpha(0.2f);
    View::commitAnimations();
    run(0.4);
    EXPECT_TRUE(stops.empty()) << "the stop comes after the duration";
    run(0.2);
    EXPECT_EQ(stops, std::vector<std::string>{"goToDirectCamera yes ctx"});
    EXPECT_EQ(window->layer()->sublayers().size(), 1u) << "the transition's picture is gone";
}

TEST_F(ViewAnimationTest, KeyframesRunInTurnAndCompleteOnce) {
    View::animateKeyframesWithDuration_delay_options_animations_completion(
        1.0, 0, platform::ui::kViewAnimationOptionAllowUserInteraction,
        [&] {
            // The two frames take the alpha from 1 to 0.5 and on to 0, half a second each, so a
            // quarter of a second in shows 0.75 and three quarters show 0.25. The centre moves
            // from 50 to 150 over the whole second: 50 + 25 = 75 at the first check.
            View::addKeyframeWithRelativeStartTime_relativeDuration_animations(0, 0.5, [&] { view->setAlpha(0.5f); });
            View::addKeyframeWithRelativeStartTime_relativeDuration_animations(0.5, 0.5, [&] { view->setAlpha(0); });
            view->setCenter({150, 150});  // outside any keyframe: the whole second
        },
        record());
    run(0.25);
    EXPECT_NEAR(shownOpacity(), 0.75, 0.01);
    EXPECT_NEAR(shownPosition().x, 75, 0.5);
    run(0.5);
    EXPECT_NEAR(shownOpacity(), 0.25, 0.01);
    EXPECT_TRUE(completions.empty());
    run(0.3);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_NEAR(shownOpacity(), 0, 1e-6);
}
