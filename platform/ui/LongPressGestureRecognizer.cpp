/*
 * Drives a held press from two sources: a main run loop timer armed at the landing, and the time
 * stamps of later touch events. Whichever first shows that the hold was long enough moves Possible
 * to Began. The landing writes start_ and pressedAt_, which the move and lift handlers read, and
 * reset clears the press between gestures.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"

namespace platform::ui {

namespace {

bool isUnderWay(GestureRecognizerState state) {
    return state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed;
}

}  // namespace

LongPressGestureRecognizer::~LongPressGestureRecognizer() { stopTimer(); }

void LongPressGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    if (state() != GestureRecognizerState::Possible) return;
    if (numberOfTouches() > touchesRequired_) {
        stopTimer();
        setState(GestureRecognizerState::Failed);
        return;
    }
    // With two fingers required, the first landing stops here and the second sets start_ and
    // pressedAt_, so the duration runs from the last finger needed.
    if (numberOfTouches() < touchesRequired_) return;
    start_ = locationInView(nullptr);
    pressedAt_ = timeOfTouches(touches, event);
    if (minimumPressDuration_ <= 0) {
        setState(GestureRecognizerState::Began);
        return;
    }
    // An earlier timer is cancelled before timer_ is overwritten. For the wait below, a landing
    // stamped 10.0 but read at 10.2 with a duration of 0.5 leaves 0.3.
    stopTimer();
    // Due minimumPressDuration after the fingers landed: a landing read late leaves less to wait.
    const double wait = std::clamp(pressedAt_ + minimumPressDuration_ - dispatch::Clock::now(), 0.0, minimumPressDuration_);
    // The timer holds only a weak pointer, so a pending press does not keep the recogniser alive.
    auto weak = weak_from_this();
    timer_ = dispatch::Timer::create(wait, false, [weak] {
        if (auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock())) self->pressLongEnough();
    });
    dispatch::RunLoop::main().addTimer(timer_);
}

void LongPressGestureRecognizer::pressLongEnough() {
    timer_.reset();
    if (state() == GestureRecognizerState::Possible && numberOfTouches() == touchesRequired_)
        setState(GestureRecognizerState::Began);
}

bool LongPressGestureRecognizer::heldLongEnoughBy(double time) const {
    // A pressedAt_ of 0 means no landing is recorded, which keeps any time from counting as a
    // hold.
    return pressedAt_ > 0 && numberOfTouches() == touchesRequired_ && time - pressedAt_ >= minimumPressDuration_;
}

void LongPressGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
    if (state() == GestureRecognizerState::Possible) {
        // Events read together after a busy moment: the press had begun before this movement
        // when the fingers had been down long enough by its time.
        if (heldLongEnoughBy(timeOfTouches(touches, event))) {
            stopTimer();
            setState(GestureRecognizerState::Began);
            return;
        }
        // Distance is measured straight from start_: a shift of (6, 8) is exactly 10 and passes,
        // (6, 9) fails.
        Point p = locationInView(nullptr);
        if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement_) {
            stopTimer();
            setState(GestureRecognizerState::Failed);
        }
    } else {
        setState(GestureRecognizerState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    stopTimer();
    // Likewise a lift read together with the landing ends a press that was long enough.
    if (state() == GestureRecognizerState::Possible && heldLongEnoughBy(timeOfTouches(touches, event)))
        setState(GestureRecognizerState::Began);
    // The state is read afresh, so a press begun just above also ends here.
    if (isUnderWay(state()))
        setState(GestureRecognizerState::Ended);
    else if (state() == GestureRecognizerState::Possible)
        setState(GestureRecognizerState::Failed);
}

void LongPressGestureRecognizer::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void LongPressGestureRecognizer::reset() {
    stopTimer();
    pressedAt_ = 0;
}

}  // namespace platform::ui
