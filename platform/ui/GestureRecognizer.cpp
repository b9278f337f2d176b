/*
 * Runs the life of a single recogniser, from the touches it is given through its state changes to
 * the actions it sends and the reset that readies it for the next sequence. A request made through
 * setState to leave Possible is first checked against the delegate, the views, rivals on the same
 * touches and failure requirements, and may be granted, refused or put on hold. Each granted
 * change is queued for the targets and reported to the shared GestureEnvironment, which then deals
 * with the other recognisers. Instances must be owned by a shared_ptr, because state changes take
 * one to themselves.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/dispatch/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureEnvironment.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

bool isFinal(GestureRecognizerState state) {
    return state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled ||
           state == GestureRecognizerState::Failed;
}

// Ended is left out; where a gesture that has just been recognised matters too, callers add Ended
// together with isTracking().
bool isUnderWay(GestureRecognizerState state) {
    return state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed;
}

// Tells a weak pointer that never had an object from one whose object has died: neither orders
// before a default one in the first case, while an expired pointer still differs by its control
// block.
bool isEmpty(const std::weak_ptr<foundation::Object>& weak) {
    std::weak_ptr<foundation::Object> none;
    return !weak.owner_before(none) && !none.owner_before(weak);
}

}  // namespace

GestureRecognizer::GestureRecognizer() = default;

GestureRecognizer::GestureRecognizer(std::weak_ptr<foundation::Object> target, std::string selector, Action action) {
    addTarget_action(std::move(target), std::move(selector), std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

// ---- Targets ----

void GestureRecognizer::addTarget_action(std::weak_ptr<foundation::Object> target, std::string selector,
                                         Action action) {
    // Worked out before target is moved from. It lets flushActions skip an action whose target has
    // died and still run one that was added without a target.
    bool hasTarget = !isEmpty(target);
    targets_.push_back(Target{std::move(target), hasTarget, std::move(selector), std::move(action)});
}

// A null target or an empty selector matches anything, so passing both removes all the targets. An
// entry whose target has died locks to null and is thus removed by a null target, not by a
// pointer.
void GestureRecognizer::removeTarget_action(const foundation::Object* target, const std::string& selector) {
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                  [&](const Target& t) {
                                      bool targetMatches = !target || t.target.lock().get() == target;
                                      bool selectorMatches = selector.empty() || t.selector == selector;
                                      return targetMatches && selectorMatches;
                                  }),
                   targets_.end());
}

// ---- State ----

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the cancel, so whoever reacts to it already sees this recogniser as disabled.
    enabled_ = enabled;
    if (!enabled) cancelOrFail();
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    if (!other || other.get() == this) return;
    for (const auto& weak : requirements_)
        if (weak.lock() == other) return;
    // Were the cycle let in, each member would wait for the next. If A waits for B and B for C,
    // then C asking to wait for A is refused, because the walk from A reaches C.
    if (other->requiresToFail(*this)) {
        foundation::log("GestureRecognizer: " + other->className() + " already waits for " + className() +
                        " to fail; the requirement that would close the cycle is refused");
        return;
    }
    requirements_.push_back(other);
}

// Covers the requirements added explicitly. Those that hooks and delegates answer for can still
// form a loop, which leavePossible settles when it meets one.
bool GestureRecognizer::requiresToFail(const GestureRecognizer& target) const {
    // Walks the standing requirements depth first; a visited set keeps shared branches cheap.
    std::vector<const GestureRecognizer*> pending{this};
    std::vector<const GestureRecognizer*> visited;
    while (!pending.empty()) {
        const GestureRecognizer* current = pending.back();
        pending.pop_back();
        if (std::find(visited.begin(), visited.end(), current) != visited.end()) continue;
        visited.push_back(current);
        for (const auto& weak : current->requirements_) {
            auto required = weak.lock();
            if (!required) continue;
            if (required.get() == &target) return true;
            pending.push_back(required.get());
        }
    }
    return false;
}

// Takes the latest timestamp, so touches at 3.0 and 3.2 give 3.2. A result of zero or less counts
// as missing and falls back to the event's time, then to the clock.
double GestureRecognizer::timeOfTouches(const TouchSet& touches, const Event* event) {
    double time = 0;
    for (const auto& touch : touches)
        if (touch) time = std::max(time, touch->timestamp());
    if (time <= 0 && event) time = event->timestamp();
    return time > 0 ? time : dispatch::Clock::now();
}

// The gate for state changes asked for from outside. Anything the current state does not allow is
// ignored or logged, so callers should read the state afterwards rather than assume the request
// was met.
void GestureRecognizer::setState(GestureRecognizerState state) {
    using S = GestureRecognizerState;
    switch (state_) {
        case S::Possible:
            if (state == S::Began || state == S::Ended) {
                // A request, not a change: after this call the state may be the wanted one,
                // Failed, or still Possible while a requirement is open.
                leavePossible(state);
            } else if (state == S::Failed || state == S::Cancelled) {
                waitingState_.reset();
                // A gesture that never began cannot be cancelled, so both requests end as Failed,
                // which sends no action.
                applyState(S::Failed);
            } else if (state == S::Changed && !waitingState_) {
                // While a requirement is open, Changed is dropped silently: the gesture has asked
                // to begin and simply has not been let through.
                foundation::log("GestureRecognizer: a gesture cannot change before it began");
            }
            return;
        case S::Began:
        case S::Changed:
            if (state == S::Changed || state == S::Ended || state == S::Cancelled) {
                applyState(state);
            } else if (state == S::Failed) {
                foundation::log("GestureRecognizer: a gesture under way is cancelled, not failed");
                applyState(S::Cancelled);
            }
            return;
        // Ended, Cancelled and Failed are left through resetIfDone, which writes state_ directly.
        default:
            if (state != state_)
                foundation::log("GestureRecognizer: a finished gesture moves only when it resets");
            return;
    }
}

// One refusal is enough, and the delegate is asked before the views.
bool GestureRecognizer::shouldBegin() {
    if (auto delegate = delegate_.lock())
        if (!delegate->gestureRecognizerShouldBegin(*this)) return false;
    // The views the touches landed in are asked, and their ancestors up to the recogniser's view,
    // so that a control can keep its superviews' recognisers from taking its own gestures.
    auto own = view_.lock();
    std::vector<View*> asked;
    auto ask = [&](View* v) {
        // Two fingers in sibling views share ancestors, so each view is asked once. True is right
        // for a repeat because a refusal would have ended the search already.
        if (std::find(asked.begin(), asked.end(), v) != asked.end()) return true;
        asked.push_back(v);
        return v->gestureRecognizerShouldBegin(*this);
    };
    // Walks a copy, since a view's answer may run code that resets this recogniser and clears the
    // list.
    auto views = touchedViews_;
    for (const auto& weak : views) {
        for (auto v = weak.lock(); v; v = v->superview()) {
            if (!ask(v.get())) return false;
            if (v == own) break;
        }
    }
    // Asks the recogniser's own view even when the touched views are gone or their chain no longer
    // leads to it.
    if (own && !ask(own.get())) return false;
    return true;
}

// Decides what becomes of a wish to begin or end: Failed if the views, a rival or a requirement
// rule it out, on hold if a requirement is undecided, otherwise applied. It runs from the top
// again after each wait, so earlier answers are not relied on.
void GestureRecognizer::leavePossible(GestureRecognizerState wanted) {
    using S = GestureRecognizerState;
    auto& environment = GestureEnvironment::shared();
    if (!shouldBegin()) {
        waitingState_.reset();
        applyState(S::Failed);
        return;
    }
    auto sharing = environment.recognizersSharingTouchesWith(*this);
    // A gesture already under way on the same touches may keep this one out.
    for (const auto& other : sharing) {
        // Ended with tracking still on means recognised in this sequence and not yet reset, which
        // keeps others out just as a gesture under way does.
        bool recognized = isUnderWay(other->state()) || (other->state() == S::Ended && other->isTracking());
        if (!recognized || allowsSimultaneousRecognitionWith(*other)) continue;
        if (other->canPreventGestureRecognizer(*this) && canBePreventedByGestureRecognizer(*other)) {
            waitingState_.reset();
            applyState(S::Failed);
            return;
        }
    }
    // Failure requirements: explicit ones and those the hooks add for recognisers of these touches.
    std::vector<std::shared_ptr<GestureRecognizer>> candidates;
    // Explicit requirements come first, since they may concern recognisers that share no touch
    // with this one; the sharing ones are added because hooks or delegates can demand a wait
    // between any two of them.
    for (const auto& weak : requirements_)
        if (auto r = weak.lock()) candidates.push_back(r);
    for (const auto& other : sharing)
        if (std::find(candidates.begin(), candidates.end(), other) == candidates.end()) candidates.push_back(other);
    for (const auto& required : candidates) {
        if (!mustWaitFor(*required)) continue;
        S st = required->state();
        // The required recogniser has succeeded and can no longer fail, so the wait could not end
        // well.
        if (isUnderWay(st) || (st == S::Ended && required->isTracking())) {
            waitingState_.reset();
            applyState(S::Failed);
            return;
        }
        // A requirement that has failed, is disabled or takes no part in this sequence is met, and
        // the next one is looked at.
        if (st != S::Possible || !required->isTracking() || !required->isEnabled()) continue;
        if (required->isWaitingForFailure() && required->mustWaitFor(*this)) {
            // Each waits for the other: the one that asked first goes ahead.
            waitingState_.reset();
            // Failing here tells the environment, which wakes the other recogniser; it then finds
            // this requirement met.
            applyState(S::Failed);
            return;
        }
        // The state stays Possible and the wish is remembered. A tap that must wait for a double
        // tap stores Ended here; when the double tap fails, requirementChanged brings it back and
        // the Ended is applied. The first open requirement is enough, as all are checked again
        // then.
        waitingState_ = wanted;
        return;
    }
    waitingState_.reset();
    applyState(wanted);
}

void GestureRecognizer::requirementChanged() {
    if (!waitingState_) return;
    GestureRecognizerState wanted = *waitingState_;
    // Cleared before the retry, so others asked meanwhile do not take this one for waiting;
    // leavePossible sets it again if something is still open.
    waitingState_.reset();
    leavePossible(wanted);
}

void GestureRecognizer::applyState(GestureRecognizerState state) {
    using S = GestureRecognizerState;
    // The environment and the actions run foreign code that may drop the last other reference, so
    // this one keeps the object alive to the end of the method.
    auto keep = shared_from_this();
    S previous = state_;
    // Stored before the environment is told, because the recognisers it wakes read this state to
    // decide whether they may go on.
    state_ = state;
    if (state != S::Failed) pendingActions_.push_back(state);
    auto& environment = GestureEnvironment::shared();
    // Rivals are dealt with once, on leaving Possible; a later move from Began to Ended does not
    // do it again.
    if (previous == S::Possible && (state == S::Began || state == S::Ended)) environment.recognizerDidRecognize(*this);
    if (state == S::Failed || state == S::Cancelled) environment.recognizerDidFinishWithoutRecognizing(*this);
    // Inside a delivery, actions and resets wait for its end. Outside one nobody else would do
    // them, so they happen now; the last call covers the case where settle() returns early because
    // it is already running.
    if (!environment.isDelivering()) {
        flushActions();
        environment.settle();
        resetIfDone();
    }
}

// A wait can come from four sides: an explicit requirement, the hooks of either recogniser, or the
// delegate of either. It has a direction, so the answer with the two swapped may differ.
bool GestureRecognizer::mustWaitFor(GestureRecognizer& other) {
    if (&other == this) return false;
    for (const auto& weak : requirements_)
        if (weak.lock().get() == &other) return true;
    if (shouldRequireFailureOfGestureRecognizer(other) || other.shouldBeRequiredToFailByGestureRecognizer(*this))
        return true;
    if (auto delegate = delegate_.lock())
        if (delegate->gestureRecognizer_shouldRequireFailureOfGestureRecognizer(*this, other)) return true;
    if (auto delegate = other.delegate())
        if (delegate->gestureRecognizer_shouldBeRequiredToFailByGestureRecognizer(other, *this)) return true;
    return false;
}

// One delegate saying yes is enough, and without such an answer two recognisers exclude each
// other.
bool GestureRecognizer::allowsSimultaneousRecognitionWith(GestureRecognizer& other) {
    if (auto delegate = delegate_.lock())
        if (delegate->gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(*this, other)) return true;
    if (auto delegate = other.delegate())
        if (delegate->gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(other, *this)) return true;
    return false;
}

void GestureRecognizer::flushActions() {
    if (pendingActions_.empty()) return;
    auto keep = shared_from_this();
    // The queue is emptied before any action runs, so states that an action adds are left for a
    // later flush and do not disturb this loop.
    auto states = std::move(pendingActions_);
    pendingActions_.clear();
    for (GestureRecognizerState state : states) {
        // Each action reads the state it was sent for.
        GestureRecognizerState current = state_;
        // With Began and Ended queued in one event, state_ is already Ended; the first action is
        // shown Began, the second Ended.
        state_ = state;
        // Actions may add or remove targets, so the loop goes over a copy.
        auto targets = targets_;
        for (const auto& target : targets) {
            if (target.hasTarget && target.target.expired()) continue;
            if (target.action) target.action(*this);
        }
        // Puts the real state back unless an action changed it. If an action for Began disables
        // the recogniser, state_ is now Cancelled and must not be overwritten.
        if (state_ == state) state_ = current;
    }
}

// ---- Touches ----

void GestureRecognizer::receiveTouch(const std::shared_ptr<Touch>& touch) {
    // A touch already held is not counted twice, which matters because the received and ignored
    // counts are kept for the whole sequence.
    if (!touch || holdsTouch(touch.get())) return;
    touches_.push_back(touch);
    ++receivedTouches_;
    // Stays set after the fingers are up, until resetIfDone; that is how a recogniser between
    // touches still counts as taking part.
    tracking_ = true;
    // The views are remembered apart from the touches, so shouldBegin can still ask them after a
    // finger has been lifted.
    if (auto view = touch->view()) {
        bool known = false;
        for (const auto& weak : touchedViews_) known = known || weak.lock() == view;
        if (!known) touchedViews_.push_back(view);
    }
    lastWindow_ = touch->window();
    lastLocation_ = touch->windowLocation();
}

void GestureRecognizer::forgetTouch(const Touch* touch) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const auto& t) { return t.get() == touch; });
    if (it == touches_.end()) return;
    // Must come before the erase, while the leaving finger still counts. A single finger lifted at
    // (10, 20) thus leaves (10, 20) as the location an ending gesture reports.
    lastLocation_ = locationInView(nullptr);
    if ((*it)->window()) lastWindow_ = (*it)->window();
    touches_.erase(it);
}

bool GestureRecognizer::holdsTouch(const Touch* touch) const {
    return std::any_of(touches_.begin(), touches_.end(), [&](const auto& t) { return t.get() == touch; });
}

void GestureRecognizer::ignoreTouch_forEvent(const std::shared_ptr<Touch>& touch, Event* event) {
    (void)event;
    if (!touch) return;
    // Counted while the touch is still held, so ignoring the same touch twice adds one.
    if (holdsTouch(touch.get())) ++ignoredTouches_;
    forgetTouch(touch.get());
    touch->removeGestureRecognizer(this);
}

Point GestureRecognizer::locationInView(const View* view) const {
    // With no finger left, the last known window position answers, converted when a view is given.
    if (touches_.empty()) {
        auto window = lastWindow_.lock();
        if (!view) return lastLocation_;
        return view->convertPoint_fromView(lastLocation_, window.get());
    }
    CGFloat x = 0, y = 0;
    for (const auto& touch : touches_) {
        Point p = touch->locationInView(view);
        x += p.x;
        y += p.y;
    }
    // The location is the mean of the held touches: (10, 20) and (30, 40) give (20, 30). The empty
    // case has returned above, so n is not zero.
    auto n = static_cast<CGFloat>(touches_.size());
    return {x / n, y / n};
}

Point GestureRecognizer::locationOfTouch_inView(std::size_t index, const View* view) const {
    if (index >= touches_.size()) {
        foundation::log("GestureRecognizer: locationOfTouch:inView: index beyond the touches");
        // An index out of range is logged and answered with the mean location instead of reading
        // past the touches.
        return locationInView(view);
    }
    return touches_[index]->locationInView(view);
}

void GestureRecognizer::touchesCancelled_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    // One cancelled touch stops the whole gesture, whichever finger it was. A finished recogniser
    // is left as it is.
    if (isUnderWay(state_))
        setState(GestureRecognizerState::Cancelled);
    else if (state_ == GestureRecognizerState::Possible)
        setState(GestureRecognizerState::Failed);
}

// ---- Life cycle ----

void GestureRecognizer::attachToView(const std::shared_ptr<View>& view) { view_ = view; }

void GestureRecognizer::detachFromView() {
    auto old = view_.lock();
    if (!old) return;
    // The link is cut before the view is told, so if removing the recogniser leads back here, the
    // second call finds no view and returns.
    view_.reset();
    cancelOrFail();
    auto keep = std::static_pointer_cast<GestureRecognizer>(shared_from_this());
    old->removeGestureRecognizer(keep);
}

void GestureRecognizer::cancelOrFail() {
    using S = GestureRecognizerState;
    auto keep = shared_from_this();
    waitingState_.reset();
    // Taken out first, so that the recogniser holds no touch while the state changes below; a
    // touch still held would keep resetIfDone from acting.
    auto touches = std::move(touches_);
    touches_.clear();
    for (const auto& touch : touches) touch->removeGestureRecognizer(this);
    if (isUnderWay(state_))
        applyState(S::Cancelled);
    else if (state_ == S::Possible && tracking_)
        applyState(S::Failed);
    // Needed when neither branch ran: a recogniser that had already finished but still held a
    // finger can reset now that its touches are gone.
    if (!GestureEnvironment::shared().isDelivering()) resetIfDone();
}

void GestureRecognizer::resetIfDone(bool force) {
    // All three must hold. An Ended recogniser with a finger still down stays Ended and tracking,
    // which is what lets leavePossible keep rivals out until the sequence is over.
    bool done = isFinal(state_) && touches_.empty() && pendingActions_.empty();
    if (!done && !force) return;
    for (const auto& touch : touches_) touch->removeGestureRecognizer(this);
    touches_.clear();
    state_ = GestureRecognizerState::Possible;
    waitingState_.reset();
    tracking_ = false;
    receivedTouches_ = ignoredTouches_ = 0;
    touchedViews_.clear();
    // Called last, so a subclass clears its own data with the base already back in its idle state.
    reset();
}

}  // namespace platform::ui
