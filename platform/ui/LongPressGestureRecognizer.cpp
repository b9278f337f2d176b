#include "platform/ui/LongPressGestureRecognizer.h"

#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"

namespace platform::ui {

LongPressGestureRecognizer::~LongPressGestureRecognizer() { stopTimer(); }

void LongPressGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    if (state() != GestureRecognizerState::Possible) return;
    if (numberOfTouches() > touchesRequired_) {
        stopTimer();
        setState(GestureRecognizerState::Failed);
        return;
    }
    if (numberOfTouches() < touchesRequired_) return;
    start_ = locationInView(nullptr);
    if (minimumPressDuration_ <= 0) {
        setState(GestureRecognizerState::Began);
        return;
    }
    stopTimer();
    auto weak = weak_from_this();
    timer_ = dispatch::Timer::create(minimumPressDuration_, false, [weak] {
        if (auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock())) self->pressLongEnough();
    });
    dispatch::RunLoop::main().addTimer(timer_);
}

void LongPressGestureRecognizer::pressLongEnough() {
    timer_.reset();
    if (state() == GestureRecognizerState::Possible && numberOfTouches() == touchesRequired_)
        setState(GestureRecognizerState::Began);
}

void LongPressGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    if (state() == GestureRecognizerState::Possible) {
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
    (void)touches;
    (void)event;
    stopTimer();
    if (state() == GestureRecognizerState::Possible)
        setState(GestureRecognizerState::Failed);
    else
        setState(GestureRecognizerState::Ended);
}

void LongPressGestureRecognizer::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void LongPressGestureRecognizer::reset() { stopTimer(); }

}  // namespace platform::ui
