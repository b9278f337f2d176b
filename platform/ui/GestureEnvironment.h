// platform::ui::GestureEnvironment: the touch delivery of a window (the phone's gesture
// environment inside UIWindow's sendEvent): hands each touch to the gesture recognisers of its
// view and the view's ancestors and to the view itself, and applies the arbitration rules of
// GestureRecognizer.h (preventing, failure requirements, cancelling and delaying the views'
// touches).
// Order within one event: the recognisers see the touches first (in the order: deepest view
// first, each view's recognisers in the order they were added), then the views get the touches
// they may have (touchesBegan/Moved/Ended/Cancelled grouped per view), then the recognisers'
// actions are sent, then finished recognisers reset and held-back touches are released.
// A recogniser that ignored every touch it was given (ignoreTouch_forEvent) fails once those
// touches have ended, so that recognisers waiting for it go ahead, and it is possible again for
// the next sequence.
// A touch that began on an enabled control (or a view inside one) is the control's: the tap
// recognisers of the views above the control do not see it, so an ancestor's double or single
// tap neither takes a click meant for a button nor is left waiting by one; its other recognisers
// (pans, pinches) still do.
// A view with multipleTouchEnabled NO hears of one finger at a time (the recognisers see them all).
// A view that left the touch's window while touched gets touchesCancelled once and nothing more;
// recognisers whose view left the window are cancelled (or fail).
// Main thread only. Tests: tests/platform/ui/TouchDeliveryTest.cpp, GestureArbitrationTest.cpp
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Responder.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

class Event;
class GestureRecognizer;
class View;
class Window;

class GestureEnvironment {
public:
    static GestureEnvironment& shared();

    // Delivers the touches of event that belong to window.
    void deliver(Window& window, Event& event);

    // ---- Called by recognisers ----
    bool isDelivering() const { return depth_ > 0; }
    // recognizer has begun or been recognised: others fail or are cancelled, its touches leave
    // their views when it cancels them, recognisers waiting for it fail.
    void recognizerDidRecognize(GestureRecognizer& recognizer);
    // recognizer failed, was cancelled or reset: those waiting for it move on, held touches may go.
    void recognizerDidFinishWithoutRecognizing(GestureRecognizer& recognizer);
    // The recognisers that share a touch of this sequence with recognizer.
    std::vector<std::shared_ptr<GestureRecognizer>> recognizersSharingTouchesWith(const GestureRecognizer& recognizer);
    // Outside a delivery: sends pending actions, resets finished recognisers, releases held
    // touches. Inside one this happens at its end.
    void settle();

    void resetForTesting();

private:
    struct Record {
        std::shared_ptr<Touch> touch;
        std::vector<std::weak_ptr<GestureRecognizer>> recognizers;
        bool viewBegan = false;      // the view has had touchesBegan
        bool viewCancelled = false;  // the view got touchesCancelled, or the touch was taken away
        bool heldBegan = false;      // touchesBegan held back by a delaying recogniser
        std::optional<TouchPhase> heldEnd;  // ended or cancelled, held back
        bool finished = false;
    };

    Record* recordFor(const Touch* touch);
    void collectRecognizers(Record& record);
    void deliverToRecognizers(const TouchSet& touches, Event& event);
    void deliverToViews(const TouchSet& touches, Event& event);
    void sendToViews(const std::vector<std::pair<std::shared_ptr<Touch>, TouchPhase>>& items, Event* event);
    void cancelInViews(const std::vector<Record*>& records, Event* event);
    bool blocksBegan(const Record& record) const;
    bool blocksEnded(const Record& record) const;
    bool viewHoldsOtherTouch(const Touch& touch) const;
    void failThoseThatIgnoredTheirTouches();
    void releaseHeld();
    void dropFinished();
    void checkDetachedRecognizers(Window& window);

    std::map<const Touch*, Record> records_;
    std::vector<std::weak_ptr<GestureRecognizer>> active_;  // recognisers of the sequences under way
    Event* event_ = nullptr;                                 // the event being delivered
    int depth_ = 0;
    bool settling_ = false;
};

}  // namespace platform::ui
