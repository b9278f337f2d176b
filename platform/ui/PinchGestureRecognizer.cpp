/*
 * Turns the distance between two fingers into a scale: base_ times the current distance over
 * startDistance_. Landing the second finger or calling setScale fixes that pair, and each movement
 * is measured against it. The handling shared by two-finger gestures, such as surplus touches and
 * lifts, is left to the two_finger helpers.
 */
#include "platform/ui/PinchGestureRecognizer.h"

#include <cmath>

#include "platform/dispatch/Clock.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TwoFingerGesture.h"

namespace platform::ui {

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
    // With the fingers 200 apart, setting 1 makes 200 the new reference, so 300 then reads 1.5.
    if (numberOfTouches() >= 2) startDistance_ = std::max<CGFloat>(distance(), 1);
}

void PinchGestureRecognizer::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    two_finger::ignoreExtraTouches(*this, touches, event);
    if (numberOfTouches() == 2 && state() == GestureRecognizerState::Possible) {
        // The floor of 1 keeps the division in touchesMoved away from zero when both fingers
        // report the same place.
        startDistance_ = std::max<CGFloat>(distance(), 1);
        base_ = 1;
        scale_ = 1;
        velocity_ = 0;
        lastTime_ = timeOfTouches(touches, event);
    }
}

void PinchGestureRecognizer::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
    if (numberOfTouches() < 2) return;
    const CGFloat d = distance();
    // The product is the distance the present scale stands for. Before any change that is the
    // start distance: from 100, a distance of 107 is within the hysteresis and 108 is not.
    const bool withinHysteresis = std::fabs(d - startDistance_ * (scale_ / base_)) < kHysteresis;
    two_finger::followMove(*this, base_ * d / startDistance_, withinHysteresis, scale_, velocity_, lastTime_,
                           timeOfTouches(touches, event));
}

void PinchGestureRecognizer::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    two_finger::fingerLifted(*this);
}

void PinchGestureRecognizer::reset() {
    startDistance_ = 0;
    base_ = 1;
    scale_ = 1;
    velocity_ = 0;
    lastTime_ = 0;
}

}  // namespace platform::ui
