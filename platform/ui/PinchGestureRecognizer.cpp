#include "platform/ui/PinchGestureRecognizer.h"

#include <cmath>

#include "platform/dispatch/Clock.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

namespace {
bool isUnderWay(GestureRecognizerState state) {
    return state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed;
}
}  // namespace

PinchGestureRecognizer::~PinchGestureRecognizer() = default;

CGFloat PinchGestureRecognizer::distance() const {
    const auto& list = touches();
    if (list.size() < 2) return 0;
    Point a = list[0]->windowLocation(), b = list[1]->windowLocation();
    return std::hypot(a.x - b.x, a.y - b.y);
}

void PinchGestureRecognizer::setScale(CGFloat scale) {
    // The fingers' distance now stands for the value set.
    base_ = scale;
    scale_ = scale;
    if (numberOfTouches() >= 2) startDistance_ = std::max<CGFloat>(distance(), 1);
}

void PinchGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    for (const auto& touch : touches)
        if (numberOfTouches() > 2) ignoreTouch_forEvent(touch, event);
    if (numberOfTouches() == 2 && state() == GestureRecognizerState::Possible) {
        startDistance_ = std::max<CGFloat>(distance(), 1);
        base_ = 1;
        scale_ = 1;
        velocity_ = 0;
        lastTime_ = dispatch::Clock::now();
    }
}

void PinchGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    if (numberOfTouches() < 2) return;
    CGFloat d = distance();
    double now = dispatch::Clock::now();
    CGFloat next = base_ * d / startDistance_;
    if (state() == GestureRecognizerState::Possible) {
        if (std::fabs(d - startDistance_ * (scale_ / base_)) < kHysteresis) return;
        scale_ = next;
        lastTime_ = now;
        setState(GestureRecognizerState::Began);
        return;
    }
    if (now > lastTime_) velocity_ = static_cast<CGFloat>((next - scale_) / (now - lastTime_));
    scale_ = next;
    lastTime_ = now;
    if (isUnderWay(state())) setState(GestureRecognizerState::Changed);
}

void PinchGestureRecognizer::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    if (isUnderWay(state()))
        setState(GestureRecognizerState::Ended);
    else if (state() == GestureRecognizerState::Possible)
        setState(GestureRecognizerState::Failed);
}

void PinchGestureRecognizer::reset() {
    startDistance_ = 0;
    base_ = 1;
    scale_ = 1;
    velocity_ = 0;
    lastTime_ = 0;
}

}  // namespace platform::ui
