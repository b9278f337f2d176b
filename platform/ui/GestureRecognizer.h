// platform::ui::GestureRecognizer: stands in for the phone's gesture recogniser base class
// (UIGestureRecognizer with its subclass interface): a state machine fed with the touches of the
// view it is attached to, which sends actions to its targets as the state changes.
//
// States (numbers as on the phone): possible 0, began 1, changed 2, ended (recognised) 3,
// cancelled 4, failed 5. Discrete recognisers go possible -> recognised or failed; continuous
// ones possible -> began -> changed ... -> ended or cancelled, or possible -> failed. Actions are
// sent for began, changed, ended and cancelled (after the touches of the delivery reached their
// views). A recogniser in a final state is reset to possible once its touches have all ended.
//
// Arbitration, when a recogniser leaves the possible state (began or recognised):
// 1. the delegate's gestureRecognizerShouldBegin, then View::gestureRecognizerShouldBegin of the
//    views the touches landed in and their ancestors up to the recogniser's view (NO: it fails);
// 2. recognisers it must wait for (requireGestureRecognizerToFail, and the dynamic requirements of
//    the delegate and the subclass hooks) that still take part in the sequence: it stays possible
//    until they fail (then it proceeds) or recognise (then it fails). Requirements on recognisers
//    that take no part in the sequence are met. Two recognisers that wait for each other do not
//    lock: the one that asked first goes ahead and the other fails;
// 3. it goes ahead; every other recogniser of the same touches that is not allowed to recognise
//    simultaneously (the delegates of either side), and that it can prevent
//    (canPreventGestureRecognizer / canBePreventedByGestureRecognizer), fails when possible and is
//    cancelled when under way;
// 4. with cancelsTouchesInView (default YES) the views of its touches get touchesCancelled and no
//    more of those touches.
// Delaying: with delaysTouchesBegan (default NO) the views see no touches while the recogniser is
// possible (they get them all when it fails, none when it recognises); with delaysTouchesEnded
// (default YES) a touch that ends while the recogniser is possible reaches its view only when the
// recogniser fails (or as cancelled when it recognises).
// Disabling a recogniser cancels a gesture under way (a possible one fails) and keeps it from new
// touches; removing it from its view does the same. A recogniser belongs to one view at a time;
// its targets may be any objects (held weakly: an action whose target is gone is skipped).
// Main thread only. Tests: tests/platform/ui/GestureArbitrationTest.cpp, GestureRecognizerTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/Responder.h"

namespace platform::ui {

class Event;
class Touch;
class View;
class Window;

using graphics::CGFloat;
using graphics::Point;

enum class GestureRecognizerState {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3,
    Recognized = 3,
    Cancelled = 4,
    Failed = 5,
};

class GestureRecognizer : public foundation::Object {
public:
    using Action = std::function<void(GestureRecognizer& recognizer)>;

    GestureRecognizer();
    // With a first target and action: the action runs while target lives (an empty target: always).
    GestureRecognizer(std::weak_ptr<foundation::Object> target, std::string selector, Action action);
    ~GestureRecognizer() override;

    // ---- Targets ----
    void addTarget_action(std::weak_ptr<foundation::Object> target, std::string selector, Action action);
    // Removes the actions of target with that selector (an empty selector: all of target's; a
    // null target: every action with that selector).
    void removeTarget_action(const foundation::Object* target, const std::string& selector);

    // ---- State ----
    GestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }

    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    bool delaysTouchesBegan() const { return delaysTouchesBegan_; }
    void setDelaysTouchesBegan(bool delays) { delaysTouchesBegan_ = delays; }
    bool delaysTouchesEnded() const { return delaysTouchesEnded_; }
    void setDelaysTouchesEnded(bool delays) { delaysTouchesEnded_ = delays; }

    // This recogniser waits for other to fail before it leaves the possible state. A requirement
    // that would close a cycle (other already waits, directly or through others, for this one) is
    // refused with a log line, so no two recognisers can stall each other.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
    // True when this recogniser waits, directly or through others, for target to fail.
    bool requiresToFail(const GestureRecognizer& target) const;

    // ---- Touches ----
    // The centroid of the recogniser's touches in view's space (nullptr: the window's); the last
    // one when no touch is down.
    virtual Point locationInView(const View* view) const;
    std::size_t numberOfTouches() const { return touches_.size(); }
    Point locationOfTouch_inView(std::size_t index, const View* view) const;
    // The touches the recogniser holds now (down, not ignored).
    const std::vector<std::shared_ptr<Touch>>& touches() const { return touches_; }

    // ---- Subclass interface (UIGestureRecognizerSubclass) ----
    virtual void touchesBegan_withEvent(const TouchSet& touches, Event* event) { (void)touches, (void)event; }
    virtual void touchesMoved_withEvent(const TouchSet& touches, Event* event) { (void)touches, (void)event; }
    virtual void touchesEnded_withEvent(const TouchSet& touches, Event* event) { (void)touches, (void)event; }
    virtual void touchesCancelled_withEvent(const TouchSet& touches, Event* event);
    // Back to the possible state's values; called when the recogniser resets.
    virtual void reset() {}
    // The recogniser stops receiving the touch (it stays with the view). One that ignores every
    // touch it was given fails when those touches end (those requiring it to fail go ahead) and
    // is possible again for the next sequence.
    void ignoreTouch_forEvent(const std::shared_ptr<Touch>& touch, Event* event);
    virtual bool canPreventGestureRecognizer(const GestureRecognizer& preventedGestureRecognizer) const {
        (void)preventedGestureRecognizer;
        return true;
    }
    virtual bool canBePreventedByGestureRecognizer(const GestureRecognizer& preventingGestureRecognizer) const {
        (void)preventingGestureRecognizer;
        return true;
    }
    virtual bool shouldRequireFailureOfGestureRecognizer(const GestureRecognizer& other) const {
        (void)other;
        return false;
    }
    virtual bool shouldBeRequiredToFailByGestureRecognizer(const GestureRecognizer& other) const {
        (void)other;
        return false;
    }
    // When the touches of a delivery happened: the latest time stamped on them (the input device's
    // time, which a main loop that reads the event late does not change); the clock's time when
    // none carries one. Recognisers judge speed and duration by these times only.
    static double timeOfTouches(const TouchSet& touches, const Event* event);
    // Moves the state machine (see the header comment); an illegal move is logged and ignored.
    void setState(GestureRecognizerState state);

    // ---- Used by views and the touch delivery ----
    void attachToView(const std::shared_ptr<View>& view);
    void detachFromView();
    // True from the first touch of a sequence until the recogniser resets.
    bool isTracking() const { return tracking_; }
    // Whether the recogniser wants to leave the possible state but waits for another to fail.
    bool isWaitingForFailure() const { return waitingState_.has_value(); }
    // The environment's steps (see GestureEnvironment.h).
    void receiveTouch(const std::shared_ptr<Touch>& touch);
    void forgetTouch(const Touch* touch);
    bool holdsTouch(const Touch* touch) const;
    // Sends the pending actions.
    void flushActions();
    bool hasPendingActions() const { return !pendingActions_.empty(); }
    // Whether every touch the recogniser was given in this sequence was ignored again
    // (ignoreTouch_forEvent): it takes no part, and fails for its dependants once they have ended.
    bool ignoredEveryTouch() const { return receivedTouches_ > 0 && ignoredTouches_ == receivedTouches_; }
    // Resets when final and without touches, or when forced.
    void resetIfDone(bool force = false);
    // Fails or cancels now (disabling, removal, a prevented gesture).
    void cancelOrFail();
    // Re-runs arbitration when a recogniser it waits for has moved.
    void requirementChanged();
    const std::vector<std::weak_ptr<GestureRecognizer>>& failureRequirements() const { return requirements_; }
    // Whether this recogniser must wait for other (explicit or dynamic requirements).
    bool mustWaitFor(GestureRecognizer& other);
    // Whether this recogniser and other may both recognise.
    bool allowsSimultaneousRecognitionWith(GestureRecognizer& other);

private:
    struct Target {
        std::weak_ptr<foundation::Object> target;
        bool hasTarget = false;
        std::string selector;
        Action action;
    };

    void leavePossible(GestureRecognizerState wanted);
    void applyState(GestureRecognizerState state);
    bool shouldBegin();

    std::vector<Target> targets_;
    std::weak_ptr<View> view_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<GestureRecognizer>> requirements_;
    std::vector<std::shared_ptr<Touch>> touches_;
    std::vector<std::weak_ptr<View>> touchedViews_;  // where this sequence's touches landed
    Point lastLocation_;  // in lastWindow_'s space, for locationInView once the touches are gone
    std::weak_ptr<Window> lastWindow_;
    GestureRecognizerState state_ = GestureRecognizerState::Possible;
    std::optional<GestureRecognizerState> waitingState_;
    std::size_t receivedTouches_ = 0;  // this sequence's touches given to the recogniser
    std::size_t ignoredTouches_ = 0;   // and those of them it ignored
    std::vector<GestureRecognizerState> pendingActions_;
    bool enabled_ = true;
    bool tracking_ = false;
    bool cancelsTouchesInView_ = true;
    bool delaysTouchesBegan_ = false;
    bool delaysTouchesEnded_ = true;
};

}  // namespace platform::ui
