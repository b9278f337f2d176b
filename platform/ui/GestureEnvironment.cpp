/*
 * Takes the touches of an event through recognisers first and views second, then settles what the
 * two sides left open. A Record kept for each touch links it to the recognisers that accepted it
 * and remembers whether its view has heard of it, has lost it or is still owed a held beginning or
 * end. Recognisers call back in when they recognise or fail, which may cancel rivals, wake those
 * waiting and take touches away from views. Actions, resets and the release of held touches wait
 * until the outermost delivery is over, or run at once when no delivery is under way.
 */
#include "platform/ui/GestureEnvironment.h"

#include <algorithm>

#include "platform/ui/Control.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// A recogniser stays in one of these states until resetIfDone makes it Possible again, so the
// callers use this to leave out those that have finished with the sequence.
bool isFinal(GestureRecognizerState state) {
    return state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled ||
           state == GestureRecognizerState::Failed;
}

// Tracking is required because an idle recogniser is Possible too. One that waits for another to
// fail also counts, since its state stays Possible until the wait is over.
bool mayStillRecognize(const GestureRecognizer& recognizer) {
    return recognizer.isEnabled() && recognizer.isTracking() && recognizer.state() == GestureRecognizerState::Possible;
}

template <class T>
void addOnce(std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<T>& item) {
    // Entries are compared through lock(), so an expired one yields null and cannot match a live
    // item; settle() clears the expired ones out.
    for (const auto& weak : list)
        if (weak.lock() == item) return;
    list.push_back(item);
}

}  // namespace

GestureEnvironment& GestureEnvironment::shared() {
    // Allocated once and not deleted, so no static destructor ends it while other objects at
    // program exit may still call in.
    static auto* environment = new GestureEnvironment();
    return *environment;
}

// The pointer leads into a std::map, so adding other touches leaves it valid; it dies when
// dropFinished erases that entry.
GestureEnvironment::Record* GestureEnvironment::recordFor(const Touch* touch) {
    auto it = records_.find(touch);
    return it == records_.end() ? nullptr : &it->second;
}

void GestureEnvironment::deliver(Window& window, Event& event) {
    // Deliveries may nest when a handler sends another event. The outer event is kept here and put
    // back at the end, and depth_ lets just the outermost call settle.
    Event* outerEvent = event_;
    event_ = &event;
    ++depth_;
    TouchSet mine;
    for (const auto& touch : event.allTouches())
        if (touch->window().get() == &window && touch->view()) mine.push_back(touch);

    // Runs before new touches are handed out, so that a recogniser whose view has gone is stopped
    // before it sees this event.
    checkDetachedRecognizers(window);
    for (const auto& touch : mine) {
        // A record is made when a touch begins. A touch first met in a later phase gets none, and
        // both delivery steps below pass it over.
        if (touch->phase() != TouchPhase::Began || recordFor(touch.get())) continue;
        Record& record = records_[touch.get()];
        // The record owns the touch, so the address used as the map key cannot be taken by another
        // touch while the entry exists.
        record.touch = touch;
        collectRecognizers(record);
    }
    deliverToRecognizers(mine, event);
    failThoseThatIgnoredTheirTouches();
    deliverToViews(mine, event);
    // Marked after the views were served. The record itself may live on, because dropFinished
    // keeps it while a beginning or an end is still held back.
    for (const auto& touch : mine)
        if (touch->phase() == TouchPhase::Ended || touch->phase() == TouchPhase::Cancelled)
            if (Record* record = recordFor(touch.get())) record->finished = true;

    // The depth drops first because settle() refuses to run inside a delivery. event_ is restored
    // after it, so held touches released there are still sent with this event.
    --depth_;
    if (depth_ == 0) settle();
    event_ = outerEvent;
}

void GestureEnvironment::collectRecognizers(Record& record) {
    // The recognisers of the touched view and of its ancestors, deepest first. A touch that began
    // on an enabled control is the control's click: the tap recognisers of the views above the
    // control (a stage's or a canvas's double tap, a viewer's single tap) do not take it, as the
    // phone's controls win over their ancestors' taps. The control's own recognisers and those of
    // views inside it still take it, and so do the other recognisers above (a strip of buttons
    // still scrolls, a pinch still starts on a button).
    bool aboveControl = false;
    for (auto view = record.touch->view(); view; view = view->superview()) {
        auto list = view->gestureRecognizers();
        for (const auto& recognizer : list) {
            // A recogniser that has finished but not reset, or that has its gesture and merely
            // waits for another to fail, takes no further fingers.
            if (!recognizer->isEnabled() || isFinal(recognizer->state()) || recognizer->isWaitingForFailure()) continue;
            if (aboveControl && dynamic_cast<const TapGestureRecognizer*>(recognizer.get())) continue;
            if (auto delegate = recognizer->delegate())
                if (!delegate->gestureRecognizer_shouldReceiveTouch(*recognizer, *record.touch)) continue;
            // The link is made on three sides: the recogniser holds the touch, the touch is told
            // of the recogniser, and the record is what later deliveries go by. A second finger
            // can bring the same recogniser again, hence addOnce.
            recognizer->receiveTouch(record.touch);
            record.touch->addGestureRecognizer(recognizer);
            record.recognizers.push_back(recognizer);
            addOnce(active_, recognizer);
        }
        // Set after this view's own recognisers were visited, so the control's own tap still gets
        // the touch and the exclusion starts with its superview.
        if (const auto* control = dynamic_cast<const Control*>(view.get()); control && control->isEnabled())
            aboveControl = true;
    }
}

// Sorts the touches by recogniser and phase before calling anyone, so two fingers that moved in
// one event reach a pinch as one touchesMoved with two touches, not as two calls. The batches own
// their recognisers, which keeps them alive through the calls.
void GestureEnvironment::deliverToRecognizers(const TouchSet& touches, Event& event) {
    struct Batch {
        std::shared_ptr<GestureRecognizer> recognizer;
        TouchSet began, moved, ended, cancelled;
    };
    std::vector<Batch> batches;
    for (const auto& touch : touches) {
        Record* record = recordFor(touch.get());
        if (!record) continue;
        for (const auto& weak : record->recognizers) {
            auto recognizer = weak.lock();
            // The record still lists recognisers that have let go of the touch, by ignoring it or
            // by being cancelled; these get no more of it.
            if (!recognizer || !recognizer->holdsTouch(touch.get())) continue;
            auto it = std::find_if(batches.begin(), batches.end(),
                                   [&](const Batch& b) { return b.recognizer == recognizer; });
            if (it == batches.end()) it = batches.insert(batches.end(), Batch{recognizer, {}, {}, {}, {}});
            switch (touch->phase()) {
                case TouchPhase::Began: it->began.push_back(touch); break;
                case TouchPhase::Moved: it->moved.push_back(touch); break;
                // A resting finger adds nothing to the batch, so a recogniser whose touches all
                // rest is not called.
                case TouchPhase::Stationary: break;
                case TouchPhase::Ended: it->ended.push_back(touch); break;
                case TouchPhase::Cancelled: it->cancelled.push_back(touch); break;
            }
        }
    }
    for (auto& batch : batches) {
        auto& r = batch.recognizer;
        // Asked again before each call, because the call before it, or another recogniser that has
        // just recognised, may have finished or disabled this one.
        auto live = [&] { return r->isEnabled() && !isFinal(r->state()); };
        if (!batch.began.empty() && live()) r->touchesBegan_withEvent(batch.began, &event);
        if (!batch.moved.empty() && live()) r->touchesMoved_withEvent(batch.moved, &event);
        if (!batch.ended.empty() && live()) r->touchesEnded_withEvent(batch.ended, &event);
        if (!batch.cancelled.empty() && live()) r->touchesCancelled_withEvent(batch.cancelled, &event);
        // Done even when the recogniser was no longer live and heard nothing: resetIfDone waits
        // for the touches to be gone, so one left behind would keep it from the next sequence.
        for (const auto& touch : batch.ended) r->forgetTouch(touch.get());
        for (const auto& touch : batch.cancelled) r->forgetTouch(touch.get());
    }
}

void GestureEnvironment::failThoseThatIgnoredTheirTouches() {
    // A recogniser that let go of every touch it was given takes no part in the sequence; left
    // possible it would hold those that require it to fail waiting for ever (and the touches'
    // ends away from their views). Once its touches are over it fails, before the views hear of
    // the ends, and resets with the others when the delivery settles.
    auto over = [](const Record& record) {
        // The phase is looked at as well because deliver() sets finished later, after the views
        // have been served.
        TouchPhase phase = record.touch->phase();
        return record.finished || phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    };
    // Collected first and failed afterwards, since failing one wakes those that wait for it and
    // can change the state of others in the list. That is why the state is tested again before
    // setState.
    std::vector<std::shared_ptr<GestureRecognizer>> done;
    for (const auto& weak : active_) {
        auto r = weak.lock();
        if (!r || r->state() != GestureRecognizerState::Possible || !r->isTracking() || !r->ignoredEveryTouch())
            continue;
        bool stillDown = false;
        // The records still name a recogniser that ignored the touch, so they can tell whether one
        // of its fingers remains down although it holds none itself.
        for (const auto& [touch, record] : records_)
            if (!over(record) && std::any_of(record.recognizers.begin(), record.recognizers.end(),
                                             [&](const auto& w) { return w.lock() == r; }))
                stillDown = true;
        if (!stillDown) done.push_back(r);
    }
    for (const auto& r : done)
        if (r->state() == GestureRecognizerState::Possible) r->setState(GestureRecognizerState::Failed);
}

// One delaying recogniser that could still recognise is enough to hold the beginning back from the
// view.
bool GestureEnvironment::blocksBegan(const Record& record) const {
    for (const auto& weak : record.recognizers)
        if (auto r = weak.lock())
            if (r->delaysTouchesBegan() && mayStillRecognize(*r)) return true;
    return false;
}

// A beginning that is still held back counts as holding the view. With finger A held and finger B
// landing on the same view, B is refused, so the view does not get two fingers when A is released.
bool GestureEnvironment::viewHoldsOtherTouch(const Touch& touch) const {
    for (const auto& [other, record] : records_)
        if (other != &touch && !record.finished && !record.viewCancelled && record.touch->view() == touch.view() &&
            (record.viewBegan || record.heldBegan))
            return true;
    return false;
}

// Asked for views that have had touchesBegan: the end stays back while a recogniser that delays
// ends could still take the touch and turn it into a cancel.
bool GestureEnvironment::blocksEnded(const Record& record) const {
    for (const auto& weak : record.recognizers)
        if (auto r = weak.lock())
            if (r->delaysTouchesEnded() && mayStillRecognize(*r)) return true;
    return false;
}

void GestureEnvironment::deliverToViews(const TouchSet& touches, Event& event) {
    // The records are brought up to date and the messages gathered first, then sent together, so
    // view code runs when the bookkeeping for all these touches is done.
    std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>> items;
    for (const auto& touch : touches) {
        Record* record = recordFor(touch.get());
        // Once viewCancelled is set, the view hears nothing more of this touch, whatever its later
        // phases.
        if (!record || record->viewCancelled) continue;
        // A view that left the window while touched hears once that the touch is gone.
        if (touch->view()->window() != touch->window()) {
            // A view that never had touchesBegan is not sent a cancel, and whatever was held for
            // it is dropped.
            if (record->viewBegan) items.emplace_back(touch, TouchPhase::Cancelled);
            record->viewCancelled = true;
            record->heldBegan = false;
            record->heldEnd.reset();
            continue;
        }
        switch (touch->phase()) {
            case TouchPhase::Began:
                if (!touch->view()->isMultipleTouchEnabled() && viewHoldsOtherTouch(*touch)) {
                    // A view that takes one finger at a time does not hear of the others.
                    record->viewCancelled = true;
                } else if (blocksBegan(*record)) {
                    record->heldBegan = true;
                } else {
                    record->viewBegan = true;
                    items.emplace_back(touch, TouchPhase::Began);
                }
                break;
            case TouchPhase::Moved:
                if (record->viewBegan) items.emplace_back(touch, TouchPhase::Moved);
                break;
            case TouchPhase::Stationary: break;
            case TouchPhase::Ended:
                if (!record->viewBegan) {
                    // The finger went up before the view heard of it. Both halves are kept so that
                    // releaseHeld can deliver a complete beginning and end, or cancelInViews can
                    // drop both.
                    if (record->heldBegan) record->heldEnd = TouchPhase::Ended;
                } else if (blocksEnded(*record)) {
                    record->heldEnd = TouchPhase::Ended;
                } else {
                    items.emplace_back(touch, TouchPhase::Ended);
                }
                break;
            case TouchPhase::Cancelled:
                if (record->viewBegan) items.emplace_back(touch, TouchPhase::Cancelled);
                // A cancelled touch is not worth replaying: a view still waiting for its beginning
                // hears nothing at all.
                record->heldBegan = false;
                record->heldEnd.reset();
                break;
        }
    }
    sendToViews(items, &event);
}

void GestureEnvironment::sendToViews(const std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>>& items,
                                     Event* event) {
    // One pass is made for each phase in this order. When a quick tap is released with both Began
    // and Ended in the items, the view therefore gets touchesBegan before touchesEnded, wherever
    // the two stand in the list.
    static const TouchPhase order[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled};
    for (TouchPhase phase : order) {
        // Touches of one view and one phase go out in a single call. The groups hold the views by
        // shared pointer, so a handler that removes its view does not destroy it in mid-call.
        std::vector<std::pair<std::shared_ptr<View>, TouchSet>> groups;
        for (const auto& [touch, itemPhase] : items) {
            if (itemPhase != phase || !touch->view()) continue;
            auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == touch->view(); });
            if (it == groups.end()) it = groups.insert(groups.end(), {touch->view(), {}});
            it->second.push_back(touch);
        }
        for (const auto& [view, set] : groups) {
            switch (phase) {
                case TouchPhase::Began: view->touchesBegan_withEvent(set, event); break;
                case TouchPhase::Moved: view->touchesMoved_withEvent(set, event); break;
                case TouchPhase::Ended: view->touchesEnded_withEvent(set, event); break;
                default: view->touchesCancelled_withEvent(set, event); break;
            }
        }
    }
}

void GestureEnvironment::cancelInViews(const std::vector<Record*>& records, Event* event) {
    std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>> items;
    for (Record* record : records) {
        if (record->viewBegan && !record->viewCancelled) items.emplace_back(record->touch, TouchPhase::Cancelled);
        // The flags change before anything is sent, so a handler that leads back here cannot cause
        // a second cancel for the same touch. A beginning still held is dropped, and that view
        // never learns of the finger.
        record->viewCancelled = true;
        record->heldBegan = false;
        record->heldEnd.reset();
    }
    sendToViews(items, event);
}

// Goes by the records, so it also finds recognisers that have since let go of the shared touch.
// Each appears once however many touches are shared, and the result owns them, because callers go
// on to cancel some of them.
std::vector<std::shared_ptr<GestureRecognizer>> GestureEnvironment::recognizersSharingTouchesWith(
    const GestureRecognizer& recognizer) {
    std::vector<std::shared_ptr<GestureRecognizer>> result;
    for (auto& [touch, record] : records_) {
        bool shares = std::any_of(record.recognizers.begin(), record.recognizers.end(),
                                  [&](const auto& weak) { return weak.lock().get() == &recognizer; });
        if (!shares) continue;
        for (const auto& weak : record.recognizers) {
            auto other = weak.lock();
            if (!other || other.get() == &recognizer) continue;
            if (std::find(result.begin(), result.end(), other) == result.end()) result.push_back(other);
        }
    }
    return result;
}

void GestureEnvironment::recognizerDidRecognize(GestureRecognizer& recognizer) {
    // Others on the same touches that may not recognise alongside it stop.
    for (const auto& other : recognizersSharingTouchesWith(recognizer)) {
        // Cancelling one recogniser can finish others further down this list, so the state is read
        // afresh on each turn.
        if (isFinal(other->state())) continue;
        if (recognizer.allowsSimultaneousRecognitionWith(*other)) continue;
        // Both sides have a say: a refusal from either hook leaves the other recogniser running.
        if (!recognizer.canPreventGestureRecognizer(*other) || !other->canBePreventedByGestureRecognizer(recognizer))
            continue;
        other->cancelOrFail();
    }
    // Those waiting for it to fail cannot go ahead any more.
    std::vector<std::shared_ptr<GestureRecognizer>> waiting;
    for (const auto& weak : active_)
        if (auto r = weak.lock())
            if (r.get() != &recognizer && r->isWaitingForFailure() && r->mustWaitFor(recognizer)) waiting.push_back(r);
    // Each one runs its checks again, finds this recogniser under way or ended, and fails. They
    // were gathered beforehand because their changes can alter active_ during the walk.
    for (const auto& r : waiting) r->requirementChanged();
    // Its touches leave their views.
    if (recognizer.cancelsTouchesInView()) {
        std::vector<Record*> taken;
        for (auto& [touch, record] : records_)
            if (std::any_of(record.recognizers.begin(), record.recognizers.end(),
                            [&](const auto& weak) { return weak.lock().get() == &recognizer; }))
                taken.push_back(&record);
        // event_ is null when the recognition comes outside a delivery, so the views can then get
        // touchesCancelled without an event.
        cancelInViews(taken, event_);
    }
}

// Wakes those waiting for this recogniser. Each goes through leavePossible again, so it recognises
// now, or goes on waiting if another requirement is still open.
void GestureEnvironment::recognizerDidFinishWithoutRecognizing(GestureRecognizer& recognizer) {
    std::vector<std::shared_ptr<GestureRecognizer>> waiting;
    for (const auto& weak : active_)
        if (auto r = weak.lock())
            if (r.get() != &recognizer && r->isWaitingForFailure() && r->mustWaitFor(recognizer)) waiting.push_back(r);
    for (const auto& r : waiting) r->requirementChanged();
}

void GestureEnvironment::settle() {
    // Resolving states outside a delivery calls settle() again from within actions; settling_
    // turns those inner calls away and leaves their work to the loop already running.
    if (settling_ || depth_ > 0) return;
    settling_ = true;
    // Actions may change recognisers again; a few passes reach a quiet state.
    for (int pass = 0; pass < 8; ++pass) {
        std::vector<std::shared_ptr<GestureRecognizer>> list;
        for (const auto& weak : active_)
            if (auto r = weak.lock()) list.push_back(r);
        bool pending = false;
        // Read before the flush, so a pass that sent actions is followed by another. For a single
        // tap, pass one sends the action and resets, pass two finds nothing pending and ends the
        // loop. Eight passes are the limit if actions keep causing new ones.
        for (const auto& r : list) pending = r->hasPendingActions() || pending;
        // The order matters: a recogniser resets when its actions are gone, a reset one no longer
        // blocks held touches, and a record can be dropped once nothing is held for it.
        for (const auto& r : list) r->flushActions();
        for (const auto& r : list) r->resetIfDone();
        releaseHeld();
        dropFinished();
        // A recogniser with no finger down but still Possible keeps tracking, so it stays listed
        // here and can still recognise, fail or be woken.
        active_.erase(std::remove_if(active_.begin(), active_.end(),
                                     [](const std::weak_ptr<GestureRecognizer>& weak) {
                                         auto r = weak.lock();
                                         return !r || (!r->isTracking() && !r->hasPendingActions());
                                     }),
                      active_.end());
        if (!pending) break;
    }
    settling_ = false;
}

void GestureEnvironment::releaseHeld() {
    std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>> items;
    for (auto& [touch, record] : records_) {
        // Clearing the holds here also lets dropFinished remove the record of a touch that was
        // taken from its view.
        if (record.viewCancelled) {
            record.heldBegan = false;
            record.heldEnd.reset();
            continue;
        }
        if (record.heldBegan && !blocksBegan(record)) {
            record.heldBegan = false;
            record.viewBegan = true;
            items.emplace_back(record.touch, TouchPhase::Began);
        }
        // Relies on viewBegan as the step above may just have set it: a tap held back entirely
        // yields Began and Ended in the same call. If a recogniser still delays the end, the
        // beginning goes out alone and the end stays held.
        if (record.heldEnd && record.viewBegan && !blocksEnded(record)) {
            items.emplace_back(record.touch, *record.heldEnd);
            record.heldEnd.reset();
        }
    }
    sendToViews(items, event_);
}

void GestureEnvironment::dropFinished() {
    for (auto it = records_.begin(); it != records_.end();) {
        const Record& record = it->second;
        // A finished touch with something still held is kept for a later settle(); erase returns
        // the next entry, so the loop advances itself in the other case alone.
        if (record.finished && !record.heldBegan && !record.heldEnd)
            it = records_.erase(it);
        else
            ++it;
    }
}

void GestureEnvironment::checkDetachedRecognizers(Window& window) {
    (void)window;
    // Gathered first because cancelOrFail can reach back into active_ through the recognisers it
    // wakes.
    std::vector<std::shared_ptr<GestureRecognizer>> detached;
    for (const auto& weak : active_)
        if (auto r = weak.lock()) {
            auto view = r->view();
            if (r->isTracking() && (!view || !view->window())) detached.push_back(r);
        }
    for (const auto& r : detached) r->cancelOrFail();
}

// Clears the environment's side alone; recognisers keep their own state and touches.
void GestureEnvironment::resetForTesting() {
    records_.clear();
    active_.clear();
    event_ = nullptr;
    depth_ = 0;
    settling_ = false;
}

}  // namespace platform::ui
