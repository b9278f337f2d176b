/*
 * Counts taps over several landings and lifts: fingers that land add to the current tap, the last
 * lift closes it, and the gesture is either recognised or left waiting on a timer that fails it.
 * The limits and the count of running waits are shared by the recognisers and have no lock, so
 * calls belong on the main thread. A set timer_ and one unit of waitingForNextTap go together:
 * startWaitingForNextTap adds both and stopTimer takes both away.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"

namespace platform::ui {

namespace {
CGFloat distanceBetween(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

double tapInterval = TapGestureRecognizer::kPhoneTapInterval;
CGFloat tapDistance = TapGestureRecognizer::kPhoneTapDistance;
int waitingForNextTap = 0;  // recognisers whose wait for a next tap runs
}  // namespace

bool TapGestureRecognizer::isAnyWaitingForNextTap() { return waitingForNextTap > 0; }

double TapGestureRecognizer::maximumTapInterval() { return tapInterval; }

CGFloat TapGestureRecognizer::maximumTapDistance() { return tapDistance; }

void TapGestureRecognizer::setDoubleClickLimits(double seconds, CGFloat distance) {
    // Written as negated comparisons so that NaN restores the phone's limits too.
    if (!(seconds > 0) || !(distance > 0)) {
        tapInterval = kPhoneTapInterval;
        tapDistance = kPhoneTapDistance;
        return;
    }
    tapInterval = seconds;
    tapDistance = std::max(distance, kPhoneTapDistance);
}

TapGestureRecognizer::~TapGestureRecognizer() { stopTimer(); }

void TapGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    // A landing ends the wait; a timer left running could fail the gesture in the middle of this
    // tap.
    stopTimer();
    // The next tap is judged by when it landed: one that came too late fails even when a busy
    // main loop read it before the wait for it ran out.
    if (tapsDone_ > 0 && touchesInTap_ == 0 && timeOfTouches(touches, event) - lastTapEnded_ > tapInterval) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    // Fingers may land in separate events: with two required, 1 + 1 still makes one tap.
    touchesInTap_ += touches.size();
    if (touchesInTap_ > touchesRequired_) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    tapStart_ = locationInView(nullptr);
    if (tapsDone_ == 0) {
        firstTap_ = tapStart_;
    } else if (distanceBetween(tapStart_, firstTap_) > tapDistance) {
        setState(GestureRecognizerState::Failed);
    }
}

void TapGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    if (distanceBetween(locationInView(nullptr), tapStart_) > kAllowableMovement)
        setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    if (numberOfTouches() > touches.size()) return;  // fingers still down
    lastTapEnded_ = timeOfTouches(touches, event);
    // Too few fingers show only now, at the last lift, since more could have landed until then.
    if (touchesInTap_ != touchesRequired_) {
        setState(GestureRecognizerState::Failed);
        return;
    }
    ++tapsDone_;
    // Back to zero so that touchesBegan_withEvent knows the next landing as the start of a new
    // tap.
    touchesInTap_ = 0;
    if (tapsDone_ >= tapsRequired_)
        setState(GestureRecognizerState::Recognized);
    else
        startWaitingForNextTap();
}

void TapGestureRecognizer::startWaitingForNextTap() {
    stopTimer();
    // The timer holds the recogniser weakly, so a pending wait does not keep it alive.
    auto weak = weak_from_this();
    timer_ = dispatch::Timer::create(tapInterval, false, [weak] {
        if (auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock())) {
            // Before setState, so that isAnyWaitingForNextTap no longer counts this wait when the
            // failure is acted on.
            self->stopTimer();
            self->setState(GestureRecognizerState::Failed);
        }
    });
    ++waitingForNextTap;
    dispatch::RunLoop::main().addTimer(timer_);
}

void TapGestureRecognizer::stopTimer() {
    // Keeps the shared count balanced, as callers stop the timer whether or not one runs.
    if (!timer_) return;
    timer_->invalidate();
    timer_.reset();
    --waitingForNextTap;
}

void TapGestureRecognizer::reset() {
    stopTimer();
    tapsDone_ = 0;
    touchesInTap_ = 0;
    lastTapEnded_ = 0;
}

}  // namespace platform::ui
