/*
 * Runs layer transitions on a manual clock and checks the pixels and layer tree they leave. Adding
 * a transition to the root keeps a picture of its present content; the content is then painted
 * blue, and the transition leads from the picture to the new look. Screenshots at chosen times
 * check single pixels, the sublayer count shows whether the picture is still there, and a shared
 * delegate collects how transitions stopped. The transition has to be added before the content
 * changes, or there is no old look to keep.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RenderTestSupport.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Transition.h"

using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Animation;
using platform::ui::AnimationDelegate;
using platform::ui::Layer;
using platform::ui::MediaTimingFunction;
using platform::ui::Screenshot;
using platform::ui::Transaction;
using platform::ui::Transition;
using uitest::RGBA;

namespace transition_test {

const RGBA kRed{255, 0, 0, 255};
const RGBA kBlue{0, 0, 255, 255};

// Collects the outcome of stopped animations in the order they stop: true when one ran to its end,
// false when it was removed or replaced.
class Stops : public AnimationDelegate {
public:
    std::vector<bool> finished;
    void animationDidStop_finished(const std::shared_ptr<Animation>&, bool done) override { finished.push_back(done); }
};

// A 100 x 50 root (as a window's layer) whose one sublayer is red; the next change turns it blue.
class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setClock(clock);
        root->setBounds(Rect(0, 0, 100, 50));
        content->setFrame(Rect(0, 0, 100, 50));
        content->setBackgroundColor(Color::rgb(1, 0, 0));
        root->addSublayer(content);
        Transaction::flush();
    }
    // The engine, transactions, run loop and clock are shared by the whole process, so left-over
    // animations or the manual clock would otherwise reach the next test.
    void TearDown() override {
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        Transaction::resetForTesting();
        RunLoop::resetForTesting();
        Clock::resetForTesting();
    }

    // Linear timing makes progress equal to the share of the duration that has passed, which the
    // pixel positions in the tests rely on.
    std::shared_ptr<Transition> transition(const char* type, const char* subtype, double duration) {
        auto t = Transition::animation();
        t->setType(type);
        t->setSubtype(subtype);
        t->setDuration(duration);
        t->setTimingFunction(MediaTimingFunction::functionWithName("linear"));
        t->setDelegate(stops);
        return t;
    }
    // Actions are disabled so the colour jumps; an implicit colour animation would mix with the
    // transition being measured.
    void paint(const Color& color) {
        Transaction::begin();
        Transaction::setDisableActions(true);
        content->setBackgroundColor(color);
        Transaction::commit();
    }
    void turnBlue() { paint(Color::rgb(0, 0, 1)); }
    // The screen's picture at the clock's time, one pixel per point.
    std::shared_ptr<platform::graphics::Image> shot() {
        Screenshot::Options options;
        options.scale = 1;
        return Screenshot::imageOfLayer(*root, options);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(500.0);
    RunLoop& loop = RunLoop::main();
    std::shared_ptr<Layer> root = Layer::layer();
    std::shared_ptr<Layer> content = Layer::layer();
    std::shared_ptr<Stops> stops = std::make_shared<Stops>();
};

}  // namespace transition_test
using namespace transition_test;

TEST_F(TransitionTest, FadeShowsTheOldPictureFadingOverTheNewContent) {
    root->addAnimation_forKey(transition("fade", "", 1.0), "fade");
    turnBlue();
    ASSERT_EQ(root->sublayers().size(), 2u) << "the old picture is shown above the content";

    auto start = shot();
    EXPECT_TRUE(uitest::colorNear(*start->CGImage(), 50, 25, kRed, 2)) << "the change is hidden at first";
    loop.runFor(0.5);
    auto middle = shot();
    // Half of the red picture over blue gives about 128 red and 127 blue.
    EXPECT_TRUE(uitest::colorNear(*middle->CGImage(), 50, 25, {128, 0, 127, 255}, 4));
    loop.runFor(0.6);
    auto end = shot();
    EXPECT_TRUE(uitest::colorNear(*end->CGImage(), 50, 25, kBlue, 0));
    EXPECT_EQ(root->sublayers().size(), 1u) << "the picture leaves at the end";
    EXPECT_EQ(root->animationForKey("fade"), nullptr);
    EXPECT_EQ(stops->finished, std::vector<bool>{true});
}

TEST_F(TransitionTest, PushSlidesTheNewContentInFromEachSide) {
    struct Case {
        const char* subtype;
        int newX, newY;  // a point already showing the new content a quarter of the way in
        int oldX, oldY;  // a point still showing the old picture
    };
    // A quarter of the way the new content has covered 25 of the 100 points across, or 12.5 of the
    // 50 down. So fromLeft shows blue up to x = 25 (20 blue, 30 red), and fromBottom shows it from
    // y = 37.5 (40 blue, 35 red).
    const Case cases[] = {
        {"fromLeft", 20, 25, 30, 25},
        {"fromRight", 80, 25, 70, 25},
        {"fromTop", 50, 10, 50, 15},
        {"fromBottom", 50, 40, 50, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        // The previous case left the content blue; it has to be red again before the transition
        // takes its picture.
        paint(Color::rgb(1, 0, 0));
        root->addAnimation_forKey(transition("push", c.subtype, 0.4), "slide");
        turnBlue();
        EXPECT_TRUE(uitest::colorNear(*shot()->CGImage(), 50, 25, kRed, 0)) << "nothing moved yet";
        loop.runFor(0.1);
        auto quarter = shot();
        EXPECT_TRUE(uitest::colorNear(*quarter->CGImage(), c.newX, c.newY, kBlue, 0));
        EXPECT_TRUE(uitest::colorNear(*quarter->CGImage(), c.oldX, c.oldY, kRed, 0));
        loop.runFor(0.4);
        EXPECT_TRUE(uitest::colorNear(*shot()->CGImage(), 50, 25, kBlue, 0));
        EXPECT_TRUE(uitest::colorNear(*shot()->CGImage(), 5, 5, kBlue, 0));
        EXPECT_EQ(root->sublayers().size(), 1u);
        EXPECT_TRUE(root->presentationLayer()->sublayerTransform().isIdentity());
    }
    EXPECT_EQ(stops->finished, (std::vector<bool>{true, true, true, true}));
}

TEST_F(TransitionTest, RemovedOrReplacedTransitionTakesItsPictureAwayAtOnce) {
    root->addAnimation_forKey(transition("push", "fromRight", 1.0), "slideRight");
    turnBlue();
    loop.runFor(0.2);
    root->removeAnimationForKey("slideRight");
    EXPECT_EQ(root->sublayers().size(), 1u);
    // A fifth of the way a push from the right has covered x = 80 to 100, so blue at x = 5 shows
    // that the shift has gone too.
    EXPECT_TRUE(uitest::colorNear(*shot()->CGImage(), 5, 5, kBlue, 0)) << "the content is back in place";

    auto first = transition("fade", "", 1.0);
    root->addAnimation_forKey(first, "fade");
    auto second = transition("fade", "", 1.0);
    root->addAnimation_forKey(second, "fade");
    EXPECT_EQ(first->pictureLayer(), nullptr);
    ASSERT_NE(second->pictureLayer(), nullptr);
    EXPECT_EQ(root->sublayers().size(), 2u) << "one picture, the replacing one's";
    loop.runFor(1.5);
    EXPECT_EQ(root->sublayers().size(), 1u);
    EXPECT_EQ(stops->finished, (std::vector<bool>{false, false, true}));
}

TEST_F(TransitionTest, PausedLayerHoldsTheTransitionWhereItStands) {
    root->addAnimation_forKey(transition("push", "fromLeft", 1.0), "slideLeft");
    turnBlue();
    loop.runFor(0.5);
    // The phone's pause: speed 0 with the time offset at the layer's current time.
    double paused = root->currentLocalTime();
    root->setSpeed(0);
    root->setTimeOffset(paused);
    loop.runFor(2.0);
    auto held = shot();
    // Half-way from the left the edge stands at x = 50, although 2 more seconds would have ended
    // the 1-second transition.
    EXPECT_TRUE(uitest::colorNear(*held->CGImage(), 45, 25, kBlue, 0));
    EXPECT_TRUE(uitest::colorNear(*held->CGImage(), 55, 25, kRed, 0));
    EXPECT_EQ(root->sublayers().size(), 2u);
}
