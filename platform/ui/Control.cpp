/*
 * Turns the touches of one finger into control events and sends them to the registered actions,
 * while keeping the state flags that subclasses draw from. A touch is chosen in
 * touchesBegan_withEvent, followed through the move, end and cancel handlers, and released by
 * finishTracking. Two flags carry the sequence: sequenceActive_ says a touch is claimed, tracking_
 * says the hooks and events still run for it. The first can outlive the second, and the rest of
 * such a sequence is swallowed. Hooks run before the actions of the same step.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/ui/Event.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

namespace {

// True when the weak pointer was made from a real object (even if it is gone now).
bool wasGivenTarget(const std::weak_ptr<foundation::Object>& target) {
    // owner_before compares control blocks, not objects. A weak pointer whose object is gone still
    // has its control block and so differs from an empty one, while expired() would be true for
    // both.
    std::weak_ptr<foundation::Object> empty;
    return target.owner_before(empty) || empty.owner_before(target);
}

}  // namespace

Control::Control() = default;
Control::Control(const Rect& frame) : View(frame) {}
Control::~Control() = default;

// ---- State ----

void Control::setEnabled(bool enabled) {
    // Setting the same value again does nothing, so no redraw or layout is asked for.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled && tracking_) {
        // A control disabled while it tracks lets the touch go, as a cancelled one; the rest of
        // the sequence is swallowed.
        tracking_ = false;
        // sequenceActive_ and trackedTouch_ stay set on purpose: the later moves find tracking_
        // off and send nothing, and the end of the touch clears both.
        touchInside_ = false;
        setHighlighted(false);
        // There is no event behind this cancel, so overrides of the hook must accept nullptr.
        cancelTrackingWithEvent(nullptr);
    }
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateDidChange();
}

// The flags combine: a control that is highlighted and selected answers 1 | 4 = 5, and 0 means
// none of them is set.
unsigned Control::state() const {
    unsigned bits = kControlStateNormal;
    if (highlighted_) bits |= kControlStateHighlighted;
    if (!enabled_) bits |= kControlStateDisabled;
    if (selected_) bits |= kControlStateSelected;
    return bits;
}

void Control::setContentHorizontalAlignment(ControlContentHorizontalAlignment alignment) {
    horizontalAlignment_ = alignment;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ControlContentVerticalAlignment alignment) {
    verticalAlignment_ = alignment;
    setNeedsLayout();
}

void Control::stateDidChange() {
    setNeedsDisplay();
    setNeedsLayout();
}

// ---- Targets and actions ----

void Control::addTarget_action_forControlEvents(std::weak_ptr<foundation::Object> target, std::string selector,
                                                Action action, unsigned controlEvents) {
    if (!action || controlEvents == 0) return;
    // Worked out apart from lock(), because a null result there could mean either no target or a
    // dead one. Mixing them up would store an action for a dead target as one that always runs.
    const bool hasTarget = wasGivenTarget(target);
    auto strong = target.lock();
    if (hasTarget && !strong) return;  // a target that is already gone takes nothing
    // This raw address is used for comparison and is not dereferenced; it is null for an action
    // without a target.
    const foundation::Object* identity = strong.get();
    for (TargetAction& entry : actions_) {
        // The expired() test matters because a new object can get the address of a dead one.
        // Without it, the new target would be merged into the dead entry and its action skipped.
        if (entry.hasTarget == hasTarget && entry.identity == identity && entry.selector == selector &&
            (!hasTarget || !entry.target.expired())) {
            // Touch down (1) followed by touch up inside (64) leaves the mask 65. The newer
            // callable replaces the old one for both events, and the entry keeps its place in the
            // sending order.
            entry.events |= controlEvents;
            entry.action = std::move(action);
            return;
        }
    }
    actions_.push_back({std::move(target), identity, hasTarget, std::move(selector), std::move(action), controlEvents});
}

void Control::removeTarget_action_forControlEvents(const foundation::Object* target, const std::string& selector,
                                                   unsigned controlEvents) {
    for (TargetAction& entry : actions_) {
        if (target && (entry.identity != target || entry.target.expired())) continue;
        if (!selector.empty() && entry.selector != selector) continue;
        // Clearing 64 from the mask 65 leaves 1, so the entry stays for touch down.
        entry.events &= ~controlEvents;
    }
    // This sweep also drops entries whose target has died, whichever target the caller named.
    std::erase_if(actions_, [](const TargetAction& entry) {
        return entry.events == 0 || (entry.hasTarget && entry.target.expired());
    });
}

std::vector<std::shared_ptr<foundation::Object>> Control::allTargets() const {
    std::vector<std::shared_ptr<foundation::Object>> targets;
    for (const TargetAction& entry : actions_) {
        auto target = entry.target.lock();
        // Entries without a target lock to null and are left out. The linear search keeps the
        // order of first adding, which a set would lose.
        if (target && std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
    }
    return targets;
}

unsigned Control::allControlEvents() const {
    unsigned events = 0;
    for (const TargetAction& entry : actions_) events |= entry.events;
    return events;
}

std::vector<std::string> Control::actionsForTarget_forControlEvent(const foundation::Object* target,
                                                                   unsigned controlEvent) const {
    std::vector<std::string> selectors;
    for (const TargetAction& entry : actions_) {
        if (!(entry.events & controlEvent)) continue;
        // With a null target the answer covers actions added without one; entries whose target has
        // died match neither way.
        const bool matches = target ? (entry.identity == target && !entry.target.expired()) : !entry.hasTarget;
        if (matches) selectors.push_back(entry.selector);
    }
    return selectors;
}

void Control::sendActionsForControlEvents(unsigned controlEvents) { sendActions(controlEvents, nullptr); }

void Control::sendActions(unsigned controlEvents, Event* event) {
    // The control stays alive while its actions run, whatever they do to it; the list is copied
    // so actions may add or remove actions.
    auto self = weak_from_this().lock();
    // Because the copy is what runs, an action removed by an earlier one in this pass is still
    // called, and one added now waits for the next send.
    const std::vector<TargetAction> snapshot = actions_;
    for (const TargetAction& entry : snapshot) {
        // An entry that matches several bits runs once: touch down with repeat is sent as 3, and
        // an action registered for both gets one call.
        if (!(entry.events & controlEvents)) continue;
        // The strong pointer keeps the target alive until its action returns.
        std::shared_ptr<foundation::Object> target = entry.target.lock();
        if (entry.hasTarget && !target) continue;
        entry.action(*this, event);
    }
}

// ---- Tracking ----

bool Control::beginTrackingWithTouch_withEvent(const Touch& touch, Event* event) {
    (void)touch, (void)event;
    return true;
}

bool Control::continueTrackingWithTouch_withEvent(const Touch& touch, Event* event) {
    (void)touch, (void)event;
    return true;
}

void Control::endTrackingWithTouch_withEvent(const Touch* touch, Event* event) { (void)touch, (void)event; }

void Control::cancelTrackingWithEvent(Event* event) { (void)event; }

bool Control::isPointInsideForTracking(Point point) const {
    // A negative inset grows the rectangle: bounds of 100 x 40 at the origin are tested as x from
    // -70 to 170 and y from -70 to 110.
    return bounds().insetBy(-kControlTouchSlop, -kControlTouchSlop).contains(point);
}

// The result points into the caller's touch set, so it must not be kept after that set is gone. It
// is null when the tracked touch has died or is not among these touches.
const std::shared_ptr<Touch>* Control::findTrackedTouch(const TouchSet& touches) const {
    auto tracked = trackedTouch_.lock();
    if (!tracked) return nullptr;
    for (const auto& touch : touches) {
        if (touch == tracked) return &touch;
    }
    return nullptr;
}

void Control::finishTracking() {
    tracking_ = false;
    touchInside_ = false;
    sequenceActive_ = false;
    trackedTouch_.reset();
}

void Control::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    if (!enabled_) {
        View::touchesBegan_withEvent(touches, event);
        return;
    }
    // If the claimed touch object no longer exists, the flag alone does not block a new sequence.
    if (sequenceActive_ && trackedTouch_.lock()) return;  // one touch at a time
    if (touches.empty()) return;
    auto self = weak_from_this().lock();
    const std::shared_ptr<Touch>& touch = touches.front();
    trackedTouch_ = touch;
    sequenceActive_ = true;
    touchInside_ = true;
    // When the hook refuses, sequenceActive_ stays true, so the moves and the end of this touch
    // are taken in without sending anything.
    tracking_ = beginTrackingWithTouch_withEvent(*touch, event);
    if (!tracking_) return;  // the control lets this sequence go
    // Rival recognisers fail before the highlight and the touch down actions, so the control's own
    // action has priority by the time others hear of the touch.
    failConflictingRecognizers(touch);
    setHighlighted(true);
    unsigned events = kControlEventTouchDown;
    // A second tap sends 1 | 2 = 3 in one call.
    if (touch->tapCount() > 1) events |= kControlEventTouchDownRepeat;
    sendActions(events, event);
}

void Control::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
    if (!sequenceActive_) {
        if (!enabled_) View::touchesMoved_withEvent(touches, event);
        return;
    }
    const std::shared_ptr<Touch>* touch = findTrackedTouch(touches);
    if (!touch || !tracking_) return;
    auto self = weak_from_this().lock();
    // The old value is read before the update, since the event depends on the pair of old and new.
    const bool wasInside = touchInside_;
    touchInside_ = isPointInsideForTracking((*touch)->locationInView(this));
    setHighlighted(touchInside_);
    if (!continueTrackingWithTouch_withEvent(**touch, event)) {
        // The control gives the touch up: no more tracking calls or touch events for it.
        tracking_ = false;
        setHighlighted(false);
        return;
    }
    unsigned events;
    if (touchInside_) {
        // With 100 points of width the limit is x = 170: a move from 165 to 175 sends exit, going
        // on to 180 sends outside, and returning to 160 sends enter.
        events = wasInside ? kControlEventTouchDragInside : kControlEventTouchDragEnter;
    } else {
        events = wasInside ? kControlEventTouchDragExit : kControlEventTouchDragOutside;
    }
    sendActions(events, event);
}

void Control::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    if (!sequenceActive_) {
        if (!enabled_) View::touchesEnded_withEvent(touches, event);
        return;
    }
    const std::shared_ptr<Touch>* touch = findTrackedTouch(touches);
    if (!touch) return;
    auto self = weak_from_this().lock();
    std::shared_ptr<Touch> ended = *touch;
    const bool wasTracking = tracking_;
    if (!wasTracking) {
        finishTracking();
        return;
    }
    // Measured afresh, as the finger may lift at another place than its last move.
    touchInside_ = isPointInsideForTracking(ended->locationInView(this));
    const bool inside = touchInside_;
    setHighlighted(false);
    endTrackingWithTouch_withEvent(ended.get(), event);
    // The tracking state is cleared after the hook but before the actions, so an action sees
    // isTracking() false. The result was saved in inside because this call resets touchInside_.
    finishTracking();
    sendActions(inside ? kControlEventTouchUpInside : kControlEventTouchUpOutside, event);
}

void Control::touchesCancelled_withEvent(const TouchSet& touches, Event* event) {
    if (!sequenceActive_) {
        if (!enabled_) View::touchesCancelled_withEvent(touches, event);
        return;
    }
    if (!findTrackedTouch(touches)) return;
    auto self = weak_from_this().lock();
    const bool wasTracking = tracking_;
    if (wasTracking) {
        setHighlighted(false);
        cancelTrackingWithEvent(event);
    }
    finishTracking();
    if (wasTracking) sendActions(kControlEventTouchCancel, event);
}

void Control::failConflictingRecognizers(const std::shared_ptr<Touch>& touch) {
    for (const auto& recognizer : touch->gestureRecognizers()) {
        // The control's own recognisers are left alone, and so are those already past Possible.
        if (recognizer->view().get() == this || recognizer->state() != GestureRecognizerState::Possible) continue;
        if (recognizerConflictsWithDefaultAction(*recognizer)) recognizer->setState(GestureRecognizerState::Failed);
    }
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    auto owner = recognizer.view();
    // This covers requests that come after failConflictingRecognizers has run. A disabled control
    // does not object, since it has no action of its own to defend.
    if (enabled_ && owner.get() != this && recognizerConflictsWithDefaultAction(recognizer)) return false;
    return View::gestureRecognizerShouldBegin(recognizer);
}

bool Control::recognizerConflictsWithDefaultAction(GestureRecognizer& recognizer) const {
    (void)recognizer;
    return false;
}

bool Control::isSingleTapRecognizer(const GestureRecognizer& recognizer) {
    // The pointer form of dynamic_cast gives null for other recogniser types, so a pan answers
    // false here, as does a double tap.
    const auto* tap = dynamic_cast<const TapGestureRecognizer*>(&recognizer);
    return tap && tap->numberOfTapsRequired() == 1 && tap->numberOfTouchesRequired() == 1;
}

}  // namespace platform::ui
