// Controls driven by real touch sequences: the events a touch makes, the highlight that follows
// it, target-action bookkeeping, tracking hooks, and how controls meet gesture recognisers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

using Log = std::shared_ptr<std::vector<std::string>>;

// Names of the touch events a control sends, for readable logs.
const std::vector<std::pair<unsigned, const char*>> kEventNames = {
    {kControlEventTouchDown, "down"},           {kControlEventTouchDownRepeat, "repeat"},
    {kControlEventTouchDragInside, "inside"},   {kControlEventTouchDragOutside, "outside"},
    {kControlEventTouchDragEnter, "enter"},     {kControlEventTouchDragExit, "exit"},
    {kControlEventTouchUpInside, "upInside"},   {kControlEventTouchUpOutside, "upOutside"},
    {kControlEventTouchCancel, "cancel"},       {kControlEventValueChanged, "value"},
};

// Logs every touch event of the control by name; drags are logged once per run of equal names.
void logEvents(Control& control, const Log& log) {
    // Each event gets its own action entry, so one send that carries several event bits runs one
    // callback per matching entry. A name is dropped only when it equals the last one logged:
    // moves giving inside, inside, outside, inside are logged as inside, outside, inside.
    for (const auto& [event, name] : kEventNames) {
        std::string label = name;
        // The log and label are captured by value because the control keeps this callback after
        // the loop, and perhaps after the caller, has gone. The empty target stands for no owner,
        // and such an action is still sent, unlike one whose owner has died.
        control.addTarget_action_forControlEvents({}, label, [log, label](Control&, Event*) {
            if (log->empty() || log->back() != label) log->push_back(label);
        }, event);
    }
}

// A bare target object. The tests need only its identity, to look up or remove actions, and its
// lifetime, to see what a control does once the target is gone.
class Recorder : public platform::foundation::Object {};

// The button covers x 100 to 180 and y 200 to 240 in the window, so the point (140, 220) used
// throughout is its centre. Moving this frame changes the distances that the drag tests rely on.
class ControlTest : public viewtest::UITest {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the button goes into the window that the base
        // class provides.
        UITest::SetUp();
        button = std::make_shared<Button>(Rect(100, 200, 80, 40));
        window->addSubview(button);
    }
    std::shared_ptr<Button> button;
    // Shared, so that the callbacks stored in a control hold the log themselves and stay valid
    // whichever of the control and the test lets go first.
    Log log = std::make_shared<std::vector<std::string>>();
};

}  // namespace

// The second move ends at y 400, 160 points below the bottom edge at 240. That one step crosses
// the border, so it is logged as exit, not outside; outside would need a further move beyond the
// margin.
TEST_F(ControlTest, TouchLeavingTheButtonEndsOutsideWithoutAnAction) {
    logEvents(*button, log);
    std::vector<bool> highlights;
    auto touches = EventInjector::touchDown({{140, 220}});
    // The highlight is read straight after each injected touch, without running the loop, so it
    // must change as the touch is delivered and not in a later turn.
    highlights.push_back(button->isHighlighted());
    EventInjector::touchMove(touches, {{150, 225}});
    highlights.push_back(button->isHighlighted());
    // Beyond the 70-point margin around the bounds.
    EventInjector::touchMove(touches, {{140, 400}});
    highlights.push_back(button->isHighlighted());
    EventInjector::touchUp(touches);
    run(0.01);

    EXPECT_EQ(*log, (std::vector<std::string>{"down", "inside", "exit", "upOutside"}));
    EXPECT_EQ(highlights, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTracking());
}

// The right edge is at 180, so x 240 is 60 points away and within the margin of 70. Each move here
// crosses the border, once out and once in, which gives exit and enter with no inside or outside
// between them.
TEST_F(ControlTest, TouchThatComesBackWithinTheMarginEndsInside) {
    logEvents(*button, log);
    auto touches = EventInjector::touchDown({{140, 220}});
    EventInjector::touchMove(touches, {{140, 400}});
    // 60 points right of the bounds: still inside for a tracked touch.
    EventInjector::touchMove(touches, {{240, 220}});
    EventInjector::touchUp(touches);
    run(0.01);
    EXPECT_EQ(*log, (std::vector<std::string>{"down", "exit", "enter", "upInside"}));
}

TEST_F(ControlTest, ActionsRunInOrderAndOneCanBeRemoved) {
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    std::vector<std::string> calls;
    // The selector is copied into the callback because the parameter ends with this call, while
    // the list of calls is shared by reference. The sender's tag goes into the text to show that
    // the callback receives this button: with tag 7, "tapped:" becomes "tapped:@7".
    auto add = [&](const std::shared_ptr<Recorder>& target, const std::string& selector, unsigned events) {
        button->addTarget_action_forControlEvents(target, selector, [&calls, selector](Control& sender, Event*) {
            calls.push_back(selector + "@" + std::to_string(sender.tag()));
        }, events);
    };
    button->setTag(7);
    add(first, "tapped:", kControlEventTouchUpInside);
    add(second, "ended:", kControlEventTouchUpInside | kControlEventTouchUpOutside);
    add(first, "changed:", kControlEventValueChanged);

    // The "ended:" action is registered for both events sent here, yet it runs once: a send
    // matches whole entries, not single bits. The "changed:" action shares no bit with the mask
    // and stays silent.
    button->sendActionsForControlEvents(kControlEventTouchUpInside | kControlEventTouchUpOutside);
    EXPECT_EQ(calls, (std::vector<std::string>{"tapped:@7", "ended:@7"}));

    // Taking one event away keeps the action for the other; a gone target is skipped.
    calls.clear();
    // Removal clears bits from an entry. "ended:" loses touch-up-inside but is still found under
    // touch-up-outside, as the next two checks show.
    button->removeTarget_action_forControlEvents(second.get(), "ended:", kControlEventTouchUpInside);
    EXPECT_EQ(button->actionsForTarget_forControlEvent(second.get(), kControlEventTouchUpOutside),
              std::vector<std::string>{"ended:"});
    EXPECT_TRUE(button->actionsForTarget_forControlEvent(second.get(), kControlEventTouchUpInside).empty());
    // This drops the last strong reference, so the button must not keep its targets alive. Sending
    // all events would otherwise also run "tapped:" and "changed:"; only "ended:" is left, and
    // just one target is counted.
    first.reset();
    button->sendActionsForControlEvents(kControlEventAllEvents);
    EXPECT_EQ(calls, (std::vector<std::string>{"ended:@7"}));
    EXPECT_EQ(button->allTargets().size(), 1u);

    // Swapping one action for another, as a control that turns a segment into a special button.
    calls.clear();
    button->removeTarget_action_forControlEvents(second.get(), "", kControlEventAllEvents);
    // Nobody removed the actions of the first target by hand, so a zero here also means that the
    // events of a dead target no longer count.
    EXPECT_EQ(button->allControlEvents(), 0u);
    add(second, "special:", kControlEventTouchUpInside);
    // A real tap instead of a direct send, to show that the touch path reads the changed list of
    // actions too.
    EventInjector::tap({140, 220});
    EXPECT_EQ(calls, (std::vector<std::string>{"special:@7"}));
}

TEST_F(ControlTest, ActionThatReleasesTheControlFinishesSafely) {
    // Observes the button without owning it. The callback below takes away both the window's
    // reference and the fixture's, so whatever holds the button while it sends must let go by the
    // time the tap returns.
    std::weak_ptr<Button> weak = button;
    int calls = 0;
    button->addTarget_action_forControlEvents({}, "close:", [&](Control& sender, Event*) {
        ++calls;
        sender.removeFromSuperview();
        button.reset();
    }, kControlEventTouchUpInside);
    EventInjector::tap({140, 220});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(weak.expired());
}

// The fixture still owns the button after it leaves the window, so the test watches the rest of
// the touch on a live control without a superview. The touch must be closed exactly once and leave
// neither highlight nor tracking behind.
TEST_F(ControlTest, ControlRemovedWhileTouchedFinishesTheSequence) {
    logEvents(*button, log);
    auto touches = EventInjector::touchDown({{140, 220}});
    button->removeFromSuperview();
    EventInjector::touchMove(touches, {{150, 230}});
    EventInjector::touchUp(touches);
    run(0.01);
    // One ending, whichever the touch delivery gives a removed view (a cancel or a touch up).
    EXPECT_EQ(log->front(), "down");
    int endings = 0;
    // Each comparison adds 0 or 1, so the sum counts endings of whichever kind.
    for (const auto& line : *log) endings += line == "cancel" || line == "upInside" || line == "upOutside";
    EXPECT_EQ(endings, 1);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTracking());

    // Back in the window, it takes the next touch as usual.
    window->addSubview(button);
    // Emptied so that the next check sees the new tap alone, with nothing left over from the
    // broken sequence.
    log->clear();
    EventInjector::tap({140, 220});
    EXPECT_EQ(*log, (std::vector<std::string>{"down", "upInside"}));
}

TEST_F(ControlTest, DisabledControlPassesTouchesOnAndSendsNothing) {
    auto touchLog = std::make_shared<std::vector<std::string>>();
    auto parent = std::make_shared<viewtest::TouchLogView>("parent", Rect(0, 100, 320, 300), touchLog);
    window->addSubview(parent);
    button->removeFromSuperview();
    // The parent starts at y 100, so this frame puts the button back at (100, 200) in the window
    // and the same point still hits it.
    button->setFrame(Rect(100, 100, 80, 40));
    parent->addSubview(button);
    logEvents(*button, log);

    button->setEnabled(false);
    // An exact comparison, not a bit test: no other state may be set along with disabled.
    EXPECT_EQ(button->state(), static_cast<unsigned>(kControlStateDisabled));
    EventInjector::tap({140, 220});
    EXPECT_TRUE(log->empty());
    // The parent gets the complete touch, began and ended, so the disabled button is passed over
    // when the touch looks for its view, not merely silenced.
    EXPECT_EQ(*touchLog, (std::vector<std::string>{"parent began 1", "parent ended 1"}));

    button->setEnabled(true);
    // Selection must not stop touches: the state is now exactly selected, and the same tap reaches
    // the button again.
    button->setSelected(true);
    EXPECT_EQ(button->state(), static_cast<unsigned>(kControlStateSelected));
    EventInjector::tap({140, 220});
    EXPECT_EQ(*log, (std::vector<std::string>{"down", "upInside"}));
}

namespace {

// A control whose tracking hooks answer as told and record their calls.
class ScriptedControl : public Control {
public:
    using Control::Control;
    bool acceptBegin = true;
    // The number of moves to accept, used up by the continue hook. The decrement comes after the
    // comparison: starting from 1, the first move compares 1 > 0 and is accepted, the second
    // compares 0 > 0 and is refused.
    int acceptMoves = 1000;
    std::vector<std::string> calls;

    bool beginTrackingWithTouch_withEvent(const Touch&, Event*) override {
        // The highlight is noted at the moment of the call. The tests expect "dark", which fixes
        // the order: the hook is asked before the control lights up.
        calls.push_back(std::string("begin ") + (isHighlighted() ? "lit" : "dark"));
        return acceptBegin;
    }
    bool continueTrackingWithTouch_withEvent(const Touch&, Event*) override {
        calls.push_back("continue");
        return acceptMoves-- > 0;
    }
    void endTrackingWithTouch_withEvent(const Touch*, Event*) override { calls.push_back("end"); }
    void cancelTrackingWithEvent(Event*) override { calls.push_back("cancel"); }
};

}  // namespace

// Refusing at the start means no event and no further hook. Refusing a later move stops tracking
// quietly: the refusing call itself is recorded, but neither the end hook nor a touch-up or cancel
// event follows.
TEST_F(ControlTest, TrackingHooksCanRefuseTheTouch) {
    struct Case {
        const char* name;
        bool acceptBegin;
        int acceptMoves;
        std::vector<std::string> hooks;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"all accepted", true, 1000, {"begin dark", "continue", "continue", "end"}, {"down", "inside", "upInside"}},
        {"begin refused", false, 1000, {"begin dark"}, {}},
        {"second move refused", true, 1, {"begin dark", "continue", "continue"}, {"down", "inside"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A new control for each row, because the hooks use up the move count and append to their
        // record. It lies below y 300, clear of the fixture's button.
        auto control = std::make_shared<ScriptedControl>(Rect(0, 300, 100, 100));
        control->acceptBegin = row.acceptBegin;
        control->acceptMoves = row.acceptMoves;
        window->addSubview(control);
        auto events = std::make_shared<std::vector<std::string>>();
        logEvents(*control, events);
        // Two frame intervals give two moves, hence two "continue" entries. The events show a
        // single "inside", since the log folds equal neighbours.
        EventInjector::drag({50, 350}, {60, 360}, 2 * EventInjector::kFrameInterval);
        EXPECT_EQ(control->calls, row.hooks);
        EXPECT_EQ(*events, row.events);
        EXPECT_FALSE(control->isHighlighted());
        control->removeFromSuperview();
    }
}

TEST_F(ControlTest, CancelledTouchSendsCancelAndCallsTheHook) {
    auto control = std::make_shared<ScriptedControl>(Rect(0, 300, 100, 100));
    window->addSubview(control);
    logEvents(*control, log);
    auto touches = EventInjector::touchDown({{50, 350}});
    EXPECT_TRUE(control->isHighlighted());
    EventInjector::touchCancel(touches);
    // A cancelled touch ends through the cancel hook alone; the end hook must not run as well.
    EXPECT_EQ(control->calls, (std::vector<std::string>{"begin dark", "cancel"}));
    EXPECT_EQ(*log, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_FALSE(control->isHighlighted());
}

// The recogniser sits on the container, an ancestor of the button, so it could claim touches on
// both. The button must win on its own area, and the container's bare area must still recognise
// taps.
TEST_F(ControlTest, ButtonKeepsItsTapFromATapRecognizerAbove) {
    auto container = std::make_shared<View>(Rect(0, 100, 320, 300));
    window->addSubview(container);
    button->removeFromSuperview();
    button->setFrame(Rect(100, 100, 80, 40));
    container->addSubview(button);
    logEvents(*button, log);
    int taps = 0;
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget_action({}, "tap:", [&](GestureRecognizer&) { ++taps; });
    container->addGestureRecognizer(tap);

    EventInjector::tap({140, 220});
    EXPECT_EQ(*log, (std::vector<std::string>{"down", "upInside"}));
    EXPECT_EQ(taps, 0);

    // This is (20, 20) inside the container, left of and above the button. It proves that the
    // recogniser works, so the zero above is not just a dead recogniser.
    EventInjector::tap({20, 120});
    EXPECT_EQ(taps, 1);
}

TEST_F(ControlTest, LongPressOwnedByAnotherObjectCancelsTheButtonTouch) {
    logEvents(*button, log);
    auto owner = std::make_shared<Recorder>();
    std::vector<int> states;
    auto press = std::make_shared<LongPressGestureRecognizer>();
    press->setMinimumPressDuration(0.3);
    press->addTarget_action(owner, "handleLongPress:",
                            [&](GestureRecognizer& r) { states.push_back(static_cast<int>(r.state())); });
    button->addGestureRecognizer(press);

    // The hold lasts 0.6 seconds against a needed 0.3, so the press is recognised while the finger
    // is still down. The button then sees its touch cancelled, and the later lift adds no
    // touch-up.
    EventInjector::longPress({140, 220}, 0.6);
    EXPECT_EQ(states, (std::vector<int>{1, 3}));
    EXPECT_EQ(*log, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_FALSE(button->isHighlighted());

    // A quick tap is still the button's.
    log->clear();
    EventInjector::tap({140, 220});
    EXPECT_EQ(*log, (std::vector<std::string>{"down", "upInside"}));
}
