// platform::ui::Control: stands in for the phone's control base class (UIControl): a view with a
// state (normal, highlighted, disabled, selected) that tracks one touch and sends actions to its
// targets for the control events the touch makes.
//
// Reproduced:
// - states as a bit set: normal 0, highlighted 1, disabled 2, selected 4 and their combinations;
//   setEnabled, setSelected and setHighlighted are virtual so subclasses react to them;
// - target-actions per event mask: an action is a selector name and a callable, kept for a target
//   held weakly (an action whose target is gone is skipped; an action added without a target
//   always runs); removal of one action, of all of a target's actions, or of some events only;
//   actions run in the order they were added;
// - tracking of the first touch that lands on an enabled control: beginTracking (NO: the control
//   lets the whole sequence go), continueTracking on each move (NO: tracking stops, the rest of the
//   sequence sends nothing), endTracking, cancelTracking; the events touch down (+ down repeat for
//   a second tap), drag inside / outside / enter / exit, up inside / outside and cancel. A touch
//   counts as inside while it is within the bounds grown by kControlTouchSlop points on every side,
//   as on the phone; the highlight follows it;
// - a disabled control does not track: its touches travel on along the responder chain;
// - the phone's rule that a control's own default action wins over a one-tap recogniser of a view
//   above it (buttons, switches, page controls) and that a slider's thumb drag wins over a pan or
//   swipe of a view above it (see recognizerConflictsWithDefaultAction): such a recogniser may not
//   begin, and fails as soon as the control starts tracking the touch;
// - a control removed from its window while it tracks finishes the sequence without harm.
// Left out: nil-targeted actions sent along the responder chain (every caller names its target),
//   menu and editing events other than the text ones the text field sends.
// Main thread only. Tests: tests/platform/ui/ControlTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class Touch;

// The phone's control states (UIControlState): bits that combine.
enum ControlState : unsigned {
    kControlStateNormal = 0,
    kControlStateHighlighted = 1u << 0,
    kControlStateDisabled = 1u << 1,
    kControlStateSelected = 1u << 2,
};

// The phone's control events (UIControlEvents) with their bit values.
enum ControlEvents : unsigned {
    kControlEventTouchDown = 1u << 0,
    kControlEventTouchDownRepeat = 1u << 1,
    kControlEventTouchDragInside = 1u << 2,
    kControlEventTouchDragOutside = 1u << 3,
    kControlEventTouchDragEnter = 1u << 4,
    kControlEventTouchDragExit = 1u << 5,
    kControlEventTouchUpInside = 1u << 6,
    kControlEventTouchUpOutside = 1u << 7,
    kControlEventTouchCancel = 1u << 8,
    kControlEventValueChanged = 1u << 12,
    kControlEventEditingDidBegin = 1u << 16,
    kControlEventEditingChanged = 1u << 17,
    kControlEventEditingDidEnd = 1u << 18,
    kControlEventEditingDidEndOnExit = 1u << 19,
    kControlEventAllTouchEvents = 0x00000FFFu,
    kControlEventAllEditingEvents = 0x000F0000u,
    kControlEventApplicationReserved = 0x0F000000u,
    kControlEventSystemReserved = 0xF0000000u,
    kControlEventAllEvents = 0xFFFFFFFFu,
};

// The phone's content alignments (UIControlContentHorizontalAlignment / ...Vertical...).
enum class ControlContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class ControlContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

// How far outside its bounds a tracked touch still counts as inside (points).
inline constexpr CGFloat kControlTouchSlop = 70;

class Control : public View {
public:
    // An action: called with the control that sends it and the touch event (nullptr when the
    // action is sent by sendActionsForControlEvents or by a programmatic change).
    using Action = std::function<void(Control& sender, Event* event)>;

    Control();
    explicit Control(const Rect& frame);
    ~Control() override;

    // ---- State ----
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // The bit set of the three flags.
    unsigned state() const;

    ControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(ControlContentHorizontalAlignment alignment);
    ControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(ControlContentVerticalAlignment alignment);

    // ---- Targets and actions ----
    // Adds action (named selector) for target and the events of the mask. The same target and
    // selector added again only gains the new events.
    void addTarget_action_forControlEvents(std::weak_ptr<foundation::Object> target, std::string selector,
                                           Action action, unsigned controlEvents);
    // Removes the events of the mask from target's action named selector (an empty selector: from
    // all of target's actions; a null target: from every action with that selector, or from every
    // action when the selector is empty too); actions left with no event are dropped.
    void removeTarget_action_forControlEvents(const foundation::Object* target, const std::string& selector,
                                              unsigned controlEvents);
    // The living targets, each once, in the order they were first added.
    std::vector<std::shared_ptr<foundation::Object>> allTargets() const;
    // The union of the events of every action.
    unsigned allControlEvents() const;
    // The selectors target has for any event of the mask (nullptr target: the actions added
    // without a target).
    std::vector<std::string> actionsForTarget_forControlEvent(const foundation::Object* target,
                                                              unsigned controlEvent) const;
    // Sends every action whose mask meets the events, in the order they were added; a target that
    // is gone is skipped. Actions may add or remove actions, or release the control, safely.
    void sendActionsForControlEvents(unsigned controlEvents);

    // ---- Tracking ----
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    // Hooks; the defaults answer YES and do nothing. The touch is the tracked one.
    virtual bool beginTrackingWithTouch_withEvent(const Touch& touch, Event* event);
    virtual bool continueTrackingWithTouch_withEvent(const Touch& touch, Event* event);
    virtual void endTrackingWithTouch_withEvent(const Touch* touch, Event* event);
    virtual void cancelTrackingWithEvent(Event* event);

    // ---- Responder and gestures ----
    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

protected:
    // Called after the state bits changed (the default marks the view for redrawing and layout).
    virtual void stateDidChange();
    // Whether a recogniser of another view (an ancestor) would take over this control's own
    // default action; such a recogniser is not allowed to begin. The default answers NO.
    virtual bool recognizerConflictsWithDefaultAction(GestureRecognizer& recognizer) const;
    // A recogniser of one tap with one finger (what a tap-driven control's default action beats).
    static bool isSingleTapRecognizer(const GestureRecognizer& recognizer);
    // Whether a point of this control's space counts as inside for a tracked touch.
    bool isPointInsideForTracking(Point point) const;

private:
    struct TargetAction {
        std::weak_ptr<foundation::Object> target;
        const foundation::Object* identity = nullptr;
        bool hasTarget = false;
        std::string selector;
        Action action;
        unsigned events = 0;
    };

    void sendActions(unsigned controlEvents, Event* event);
    // Recognisers of other views that would take this control's default action fail as soon as
    // the control starts tracking (the touch delivery asks only a recogniser's own view whether
    // it may begin, so the control steps in itself).
    void failConflictingRecognizers(const std::shared_ptr<Touch>& touch);
    const std::shared_ptr<Touch>* findTrackedTouch(const TouchSet& touches) const;
    void finishTracking();

    std::vector<TargetAction> actions_;
    std::weak_ptr<Touch> trackedTouch_;
    ControlContentHorizontalAlignment horizontalAlignment_ = ControlContentHorizontalAlignment::Center;
    ControlContentVerticalAlignment verticalAlignment_ = ControlContentVerticalAlignment::Center;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    bool sequenceActive_ = false;  // a touch of this control's sequence is down (tracked or not)
};

}  // namespace platform::ui
