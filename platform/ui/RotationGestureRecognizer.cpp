/*
 * Turns the changing angle of the line between two touches into a running rotation. The second
 * finger's landing sets the reference; each move then adds its small turn to lastAngle_ and hands
 * the new total to two_finger::followMove. That total is base_ + (lastAngle_ - startAngle_), so
 * changing base_ and startAngle_ together redefines the value without disturbing the tracking.
 */
#include "platform/ui/RotationGestureRecognizer.h"

#include <cmath>
#include <numbers>

#include "platform/dispatch/Clock.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TwoFingerGesture.h"

namespace platform::ui {

RotationGestureRecognizer::~RotationGestureRecognizer() = default;

double RotationGestureRecognizer::angle() const {
    const auto& list = touches();
    // Fewer than two touches make no line, so the last measured angle stands in.
    if (list.size() < 2) return lastRaw_;
    Point a = list[0]->windowLocation(), b = list[1]->windowLocation();
    // y grows downwards, so a growing angle turns clockwise on the screen.
    return std::atan2(b.y - a.y, b.x - a.x);
}

void RotationGestureRecognizer::setRotation(CGFloat rotation) {
    base_ = rotation;
    rotation_ = rotation;
    // The difference restarts at zero from the current angle: after setting 1.0, a further turn of
    // 0.2 makes the next total 1.2.
    startAngle_ = lastAngle_;
}

void RotationGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    two_finger::ignoreExtraTouches(*this, touches, event);
    if (numberOfTouches() == 2 && state() == GestureRecognizerState::Possible) {
        lastRaw_ = angle();
        lastAngle_ = startAngle_ = lastRaw_;
        base_ = 0;
        rotation_ = 0;
        velocity_ = 0;
        lastTime_ = timeOfTouches(touches, event);
    }
}

void RotationGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
    if (numberOfTouches() < 2) return;
    // Follow the angle through the half-turn where atan2 jumps.
    double raw = angle();
    // Raw angles of 3.1 and then -3.1 differ by -6.2; adding a full turn gives about 0.083, the
    // turn the fingers really made.
    double delta = raw - lastRaw_;
    while (delta > std::numbers::pi) delta -= 2 * std::numbers::pi;
    while (delta <= -std::numbers::pi) delta += 2 * std::numbers::pi;
    lastRaw_ = raw;
    lastAngle_ += delta;
    const bool withinHysteresis = std::fabs(lastAngle_ - startAngle_) < kHysteresis;
    two_finger::followMove(*this, static_cast<CGFloat>(base_ + (lastAngle_ - startAngle_)), withinHysteresis,
                           rotation_, velocity_, lastTime_,
                           timeOfTouches(touches, event));
}

void RotationGestureRecognizer::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    two_finger::fingerLifted(*this);
}

void RotationGestureRecognizer::reset() {
    startAngle_ = lastAngle_ = lastRaw_ = 0;
    base_ = 0;
    rotation_ = 0;
    velocity_ = 0;
    lastTime_ = 0;
}

}  // namespace platform::ui
