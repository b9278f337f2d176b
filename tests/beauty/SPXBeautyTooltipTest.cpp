// The beauty help bubbles on a virtual clock: a switched-off mode shows nothing, a new bubble
// replaces the shown one at once, the close button switches the mode off, a touch elsewhere
// hides with the fade and never reaches the view below, the untouched life of 3.4 s plus the
// fade, and the bubble's size from its text.
#include "beauty/SPXBeautyTooltip.h"

#include <gtest/gtest.h>

#include "foundation/SPXTooltipManager.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

using platform::dispatch::RunLoop;
using platform::graphics::Point;
using platform::graphics::Rect;

namespace {

// Shows bubbles through the shared tooltip object in a real window and moves a manual clock
// forward, so delays, fades and removal can be checked at exact moments without waiting. Buttons
// that count their taps lie under or beside a bubble and reveal whether a touch got through. The
// tooltip object and the switched-off modes outlive a single test, which is why the fixture resets
// them on both sides of each one.
class TapCounter : public platform::ui::Button {
public:
    int taps = 0;
};

class SPXBeautyTooltipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the window or a bubble exists, so that the timing of everything created
        // afterwards follows the manual clock.
        platform::dispatch::Clock::setClock(clock);
        platform::ui::Application::sharedApplication().resetForTesting();
        // One test switches mode 7 off and another needs to show it. Without this reset the result
        // would depend on the order in which the tests run.
        SPXTooltipManager::resetTooltipManager_isSync(true, true);
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        screen = std::make_shared<platform::ui::View>(window->bounds());
        window->addSubview(screen);
    }
    void TearDown() override {
        // The tooltip object is shared and survives the fixture, so a bubble still up is dismissed
        // while its screen and window exist. The clock goes back last, after the animations and
        // the run loop that work by it.
        SPXBeautyTooltip::sharedObject()->dismissTooltip();
        SPXTooltipManager::resetTooltipManager_isSync(true, true);
        screen.reset();
        window.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::View> screen;
    SPXBeautyTooltip& tooltip = *SPXBeautyTooltip::sharedObject();
};

TEST_F(SPXBeautyTooltipTest, ABubbleLivesThreeAndAHalfSecondsUntouchedAndANewOneReplacesIt) {
    tooltip.presentModeType_sender_positionFromSender(7, screen, Point{160, 200});
    auto first = tooltip.displayingTooltipView();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview(), screen);
    EXPECT_FLOAT_EQ(first->center().x, 160);
    // The untouched life ends at 0.2 + 0.2 + 3 = 3.4 s, so the bubble must still be attached at
    // 3.3 s. The next 0.5 s lead to 3.8 s, which leaves 0.4 s for the fade-out.
    RunLoop::main().runFor(3.3);
    EXPECT_EQ(first->superview(), screen) << "0.2 s delay, 0.2 s fade-in, then 3 s";
    RunLoop::main().runFor(0.5);
    EXPECT_FALSE(first->superview());
    EXPECT_FALSE(tooltip.isTooltipDisplayed());

    // A new bubble takes the old one's place at once, and the old one's end clears nothing.
    tooltip.presentModeType_sender_positionFromSender_align(6, screen, Point{160, 100}, 1);
    auto second = tooltip.displayingTooltipView();
    // Starts the second bubble's fade and leaves it unfinished, so its end is still pending when
    // the third bubble is presented.
    second->hide();
    tooltip.presentModeType_sender_positionFromSender(8, screen, Point{160, 300});
    auto third = tooltip.displayingTooltipView();
    EXPECT_NE(third, second);
    // The clock has not moved since the third bubble was presented, so the removal must have
    // happened inside that call.
    EXPECT_FALSE(second->superview()) << "replaced without its fade";
    // Gives the second bubble's interrupted fade time to finish. If its end cleared the record
    // without checking whose it is, the third bubble would be forgotten while still on screen.
    RunLoop::main().runFor(0.35);
    EXPECT_EQ(tooltip.displayingTooltipView(), third) << "the replaced bubble's end keeps the new record";
    EXPECT_FLOAT_EQ(second->frame().origin.y, 100) << "align 1 hangs below the point";
}

TEST_F(SPXBeautyTooltipTest, CloseSwitchesTheModeOffAndTouchesElsewhereOnlyHide) {
    auto below = std::make_shared<TapCounter>();
    below->setFrame(Rect{0, 400, 320, 100});
    // The action captures a raw pointer because the button itself holds the action; a captured
    // shared pointer would keep the button alive for good.
    below->addTarget_action_forControlEvents(
        below, "tap", [b = below.get()](platform::ui::Control&, platform::ui::Event*) { ++b->taps; },
        platform::ui::kControlEventTouchUpInside);
    screen->addSubview(below);
    auto except = std::make_shared<TapCounter>();
    except->setFrame(Rect{0, 0, 60, 40});
    except->addTarget_action_forControlEvents(
        except, "tap", [b = except.get()](platform::ui::Control&, platform::ui::Event*) { ++b->taps; },
        platform::ui::kControlEventTouchUpInside);
    screen->addSubview(except);

    tooltip.presentModeType_sender_positionFromSender_align_exceptView(8, screen, Point{160, 200}, 0, except);
    // Past the 0.2 s delay and the 0.2 s fade-in, so the tap meets a bubble that is fully shown.
    RunLoop::main().runFor(0.5);
    EXPECT_FALSE(except->isUserInteractionEnabled()) << "inert while the bubble shows";
    // The point lies inside the lower button, which covers y 400 to 500, and well away from the
    // bubble's anchor at y 200. A tap that was let through would be counted.
    platform::ui::EventInjector::tap(Point{160, 450}, window);
    EXPECT_EQ(below->taps, 0) << "the bubble catches the tap";
    RunLoop::main().runFor(0.4);
    EXPECT_FALSE(tooltip.isTooltipDisplayed());
    EXPECT_TRUE(except->isUserInteractionEnabled());
    EXPECT_TRUE(SPXTooltipManager::isAvailableBeautyTooltipModeType(8)) << "a touch does not switch the mode off";

    tooltip.presentModeType_sender_positionFromSender(7, screen, Point{160, 200});
    // Pressed with no time run since the bubble was presented, so closing has to work during the
    // initial delay too.
    tooltip.displayingTooltipView()->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    RunLoop::main().runFor(0.4);
    EXPECT_FALSE(tooltip.isTooltipDisplayed());
    EXPECT_FALSE(SPXTooltipManager::isAvailableBeautyTooltipModeType(7));
    // A switched-off mode shows nothing and leaves the except view alone.
    tooltip.presentModeType_sender_positionFromSender_align_exceptView(7, screen, Point{160, 200}, 0, except);
    // Checked straight after the call. Had the view been disabled before the mode was looked up,
    // no bubble would ever end and enable it again.
    EXPECT_FALSE(tooltip.isTooltipDisplayed());
    EXPECT_TRUE(except->isUserInteractionEnabled());
}

TEST_F(SPXBeautyTooltipTest, TheBubbleIsItsTextPlusFiftyFivePointsAndWrapsAt273) {
    // Builds a bubble without presenting it, so its size can be measured with no timers running.
    // The size is worked out again by viewRefresh, which therefore has to follow each change of
    // text.
    auto bubble = tooltip.createTooltipViewModeType(6);
    bubble->setTooltipText("Hi");
    bubble->viewRefresh();
    const float labelWidth = bubble->textLabel()->frame().size.width;
    EXPECT_FLOAT_EQ(bubble->tooltipBoxSize().width, labelWidth + 55);
    EXPECT_FLOAT_EQ(bubble->tooltipBoxSize().height, bubble->textLabel()->frame().size.height + 21);
    const float oneLine = bubble->tooltipBoxSize().height;
    // The 300 letters offer no space to break at, so the width limit must hold even for a single
    // word that is too long. With 55 points around the text, a 273-point bubble leaves 218 for the
    // label.
    bubble->setTooltipText(std::string(300, 'x') + " a long text that has to wrap over more than one line");
    bubble->viewRefresh();
    EXPECT_LE(bubble->tooltipBoxSize().width, 273);
    EXPECT_GT(bubble->tooltipBoxSize().height, oneLine);
    // The view is still created for an unknown mode, so a caller can use the result without a null
    // check.
    EXPECT_EQ(tooltip.createTooltipViewModeType(42)->tooltipText(), "") << "an unknown mode has no text";
}

}  // namespace
