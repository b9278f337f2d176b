#include "platform/ui/RotationGestureRecognizer.h"

#include <cmath>
#include <numbers>

#include "platform/dispatch/Clock.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

namespace {
bool isUnderWay(GestureRecognizerState state) {
    return state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed;
}
}  // namespace

RotationGestureRecognizer::~RotationGestureRecognizer() = default;

double RotationGestureRecognizer::angle() const {
    const auto& list = touches();
    if (list.size() < 2) return lastRaw_;
    Point a = list[0]->windowLocation(), b = list[1]->windowLocation();
    // y grows downwards, so a growing angle turns clockwise on the screen.
    return std::atan2(b.y - a.y, b.x - a.x);
}

void RotationGestureRecognizer::setRotation(CGFloat rotation) {
    base_ = rotation;
    rotation_ = rotation;
    startAngle_ = lastAngle_;
}

void RotationGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    for (const auto& touch : touches)
        if (numberOfTouches() > 2) ignoreTouch_forEvent(touch, event);
    if (numberOfTouches() == 2 && state() == GestureRecognizerState::Possible) {
        lastRaw_ = angle();
        lastAngle_ = startAngle_ = lastRaw_;
        base_ = 0;
        rotation_ = 0;
        velocity_ = 0;
        lastTime_ = dispatch::Clock::now();
    }
}

void RotationGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    if (numberOfTouches() < 2) return;
    // Follow the angle through the half-turn where atan2 jumps.
    double raw = angle();
    double delta = raw - lastRaw_;
    while (delta > std::numbers::pi) delta -= 2 * std::numbers::pi;
    while (delta <= -std::numbers::pi) delta += 2 * std::numbers::pi;
    lastRaw_ = raw;
    lastAngle_ += delta;
    double now = dispatch::Clock::now();
    auto next = static_cast<CGFloat>(base_ + (lastAngle_ - startAngle_));
    if (state() == GestureRecognizerState::Possible) {
        if (std::fabs(lastAngle_ - startAngle_) < kHysteresis) return;
        rotation_ = next;
        lastTime_ = now;
        setState(GestureRecognizerState::Began);
        return;
    }
    if (now > lastTime_) velocity_ = static_cast<CGFloat>((next - rotation_) / (now - lastTime_));
    rotation_ = next;
    lastTime_ = now;
    if (isUnderWay(state())) setState(GestureRecognizerState::Changed);
}

void RotationGestureRecognizer::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    if (isUnderWay(state()))
        setState(GestureRecognizerState::Ended);
    else if (state() == GestureRecognizerState::Possible)
        setState(GestureRecognizerState::Failed);
}

void RotationGestureRecognizer::reset() {
    startAngle_ = lastAngle_ = lastRaw_ = 0;
    base_ = 0;
    rotation_ = 0;
    velocity_ = 0;
    lastTime_ = 0;
}

}  // namespace platform::ui
