// platform::ui::RotationGestureRecognizer: stands in for the phone's rotation recogniser: a
// continuous gesture of two fingers that begins when the line between them has turned by 0.07
// radians; rotation is the turn since the start (or since it was last set, plus the value set),
// clockwise on the screen positive, velocity in radians per second. It ends when a finger lifts
// after it began and fails when one lifts before.
// Tests: tests/platform/ui/GestureRecognizerTest.cpp
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace platform::ui {

class RotationGestureRecognizer : public GestureRecognizer {
public:
    static constexpr CGFloat kHysteresis = 0.07f;

    using GestureRecognizer::GestureRecognizer;
    ~RotationGestureRecognizer() override;

    CGFloat rotation() const { return rotation_; }
    void setRotation(CGFloat rotation);
    CGFloat velocity() const { return velocity_; }

    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    // The angle of the line from the first to the second touch, in the window's space.
    double angle() const;

    double startAngle_ = 0;  // angle at which rotation reads base_
    double lastAngle_ = 0;   // unwrapped
    double lastRaw_ = 0;     // as atan2 answers it
    CGFloat base_ = 0;
    CGFloat rotation_ = 0;
    CGFloat velocity_ = 0;
    double lastTime_ = 0;
};

}  // namespace platform::ui
