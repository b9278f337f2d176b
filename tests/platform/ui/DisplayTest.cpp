#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "RenderTestSupport.h"
#include "ViewTestSupport.h"
#include "platform/dispatch/Timer.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Display.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Display;
using platform::ui::DisplayFrame;

namespace {

class DisplayTest : public viewtest::UITest {
protected:
    void SetUp() override {
        viewtest::UITest::SetUp();
        window->setBackgroundColor(Color::rgb(1, 0, 0));
        display.addFrameObserver([this](const DisplayFrame& frame) { told.push_back(frame.number); });
    }
    void TearDown() override {
        display.resetForTesting();
        viewtest::UITest::TearDown();
    }
    Display& display = Display::shared();
    std::vector<std::uint64_t> told;
};

}  // namespace

TEST_F(DisplayTest, LayerWritesMoveTheChangeCountAndReadsDoNot) {
    auto view = std::make_shared<platform::ui::View>(Rect{{0, 0}, {10, 10}});
    auto before = Display::changeCount();
    (void)view->layer()->position();
    (void)view->layer()->presentationLayer();
    EXPECT_EQ(Display::changeCount(), before);
    view->layer()->setOpacity(0.5f);
    EXPECT_GT(Display::changeCount(), before);
    before = Display::changeCount();
    window->addSubview(view);
    EXPECT_GT(Display::changeCount(), before) << "a new sublayer is a change";
}

TEST_F(DisplayTest, RefreshesComposeAtMostSixtyTimesASecondAndOnlyAfterChanges) {
    display.start();
    run(0);
    ASSERT_EQ(display.frameCount(), 1u) << "the first refresh shows the screen";

    // A burst of writes in one turn makes one frame, on the next refresh slot.
    for (int i = 0; i < 100; ++i) window->layer()->setOpacity(i % 2 ? 1.0f : 0.9f);
    run(0);
    EXPECT_EQ(display.frameCount(), 1u) << "not before a sixtieth of a second after the last";
    run(1.0 / 60);
    EXPECT_EQ(display.frameCount(), 2u);
    EXPECT_EQ(display.shownChangeCount(), Display::changeCount());

    // Nothing changes: nothing is composed.
    run(1);
    EXPECT_EQ(display.frameCount(), 2u);

    // Writes every millisecond for half a second: about thirty frames, never more.
    auto writer = platform::dispatch::Timer::create(0.001, true, [this] { window->layer()->setOpacity(0.95f); });
    platform::dispatch::RunLoop::main().addTimer(writer);
    run(0.5);
    writer->invalidate();
    EXPECT_LE(display.frameCount(), 2u + 31u);
    EXPECT_GE(display.frameCount(), 2u + 25u);
    EXPECT_EQ(told.size(), display.frameCount()) << "observers hear every frame";
    for (std::size_t i = 0; i < told.size(); ++i) EXPECT_EQ(told[i], i + 1);
}

TEST_F(DisplayTest, RunningAnimationsKeepTheScreenRefreshing) {
    display.start();
    run(0);
    auto animation = platform::ui::BasicAnimation::animationWithKeyPath("opacity");
    animation->setFromValue(platform::ui::AnimationValue(0.0f));
    animation->setToValue(platform::ui::AnimationValue(1.0f));
    animation->setDuration(0.5);
    window->layer()->addAnimation_forKey(animation, "fade");
    run(0.5);
    EXPECT_GE(display.frameCount(), 25u) << "the picture moves without writes";
    const auto afterAnimation = display.frameCount();
    run(0.5);
    EXPECT_LE(display.frameCount(), afterAnimation + 1) << "and stops with the animation";
}

// A spinner turns forever. Where the screen shows it, the display refreshes while it turns;
// where nothing of it can be seen (its view removed, as a dismissed progress box's is, or under
// a hidden view or window), the display composes nothing more once the change is shown, until
// the spinner is shown again.
TEST_F(DisplayTest, OnlyAnimationsTheScreenShowsKeepItRefreshing) {
    using ViewPtr = std::shared_ptr<platform::ui::View>;
    // Places the spinner's box; answers what shows it again, if anything.
    using Place = std::function<std::function<void()>(const ViewPtr& box)>;
    struct Case {
        const char* where;
        bool shown;
        Place place;
    };
    auto otherWindow = std::make_shared<platform::ui::Window>(Rect{{0, 0}, {320, 100}});
    const std::vector<Case> cases = {
        {"in the window", true, [&](const ViewPtr& box) {
             window->addSubview(box);
             return std::function<void()>();
         }},
        {"as the mask of a shown view", true, [&](const ViewPtr& box) {
             auto masked = std::make_shared<platform::ui::View>(Rect{{0, 0}, {100, 100}});
             window->addSubview(masked);
             masked->layer()->setMask(box->layer());
             return std::function<void()>();
         }},
        {"removed from the window", false, [&](const ViewPtr& box) {
             window->addSubview(box);
             box->removeFromSuperview();
             return std::function<void()>([&, box] { window->addSubview(box); });
         }},
        {"never in a window", false, [](const ViewPtr&) { return std::function<void()>(); }},
        {"under a hidden view", false, [&](const ViewPtr& box) {
             auto cover = std::make_shared<platform::ui::View>(Rect{{0, 0}, {100, 100}});
             cover->addSubview(box);
             window->addSubview(cover);
             cover->setHidden(true);
             return std::function<void()>([cover] { cover->setHidden(false); });
         }},
        {"in a hidden window", false, [&](const ViewPtr& box) {
             otherWindow->addSubview(box);
             otherWindow->setHidden(true);
             return std::function<void()>([otherWindow] { otherWindow->setHidden(false); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        display.resetForTesting();
        display.start();
        auto box = std::make_shared<platform::ui::View>(Rect{{0, 0}, {100, 100}});
        auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>();
        box->addSubview(spinner);
        spinner->startAnimating();
        const auto reveal = c.place(box);
        run(0.1);
        const auto settled = display.frameCount();
        run(0.5);
        EXPECT_EQ(Display::hasShownAnimations(), c.shown);
        if (c.shown) {
            EXPECT_GE(display.frameCount(), settled + 25) << "the turning spokes move the picture";
        } else {
            EXPECT_EQ(display.frameCount(), settled) << "the same picture composed again and again";
            if (reveal) {
                reveal();
                run(0.5);
                EXPECT_GE(display.frameCount(), settled + 25) << "shown again, it turns on screen again";
            }
        }
        spinner->stopAnimating();
        box->removeFromSuperview();
    }
}

TEST_F(DisplayTest, RunUntilShownWaitsForAFrameWithEveryChangeComposedByLevel) {
    auto alert = std::make_shared<platform::ui::Window>(Rect{{0, 0}, {320, 100}});
    alert->setWindowLevel(platform::ui::kWindowLevelAlert);
    alert->setBackgroundColor(Color::rgb(0, 0, 1));
    alert->setHidden(false);
    ASSERT_TRUE(display.runUntilShown(1));
    EXPECT_EQ(display.shownChangeCount(), Display::changeCount());
    ASSERT_TRUE(display.lastFrame().image);
    const auto& bitmap = *display.lastFrame().image->CGImage();
    EXPECT_EQ(bitmap.width(), 640);
    EXPECT_TRUE(uitest::colorNear(bitmap, 10, 10, {0, 0, 255, 255}, 2)) << "the alert level is in front";
    EXPECT_TRUE(uitest::colorNear(bitmap, 10, 400, {255, 0, 0, 255}, 2));

    window->setBackgroundColor(Color::rgb(0, 1, 0));
    ASSERT_TRUE(display.runUntilShown(1));
    EXPECT_TRUE(uitest::colorNear(*display.lastFrame().image->CGImage(), 10, 400, {0, 255, 0, 255}, 2));
    EXPECT_EQ(told.size(), display.frameCount());
}
