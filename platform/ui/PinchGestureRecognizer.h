// platform::ui::PinchGestureRecognizer: stands in for the phone's pinch recogniser: a continuous
// gesture of two fingers that begins when their distance has changed by 8 points; scale is the
// distance relative to the distance at the start (or to the one when scale was last set, times
// the value set), velocity is in scale per second. It ends when a finger lifts after it began
// and fails when one lifts before.
// Tests: tests/platform/ui/GestureRecognizerTest.cpp
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace platform::ui {

class PinchGestureRecognizer : public GestureRecognizer {
public:
    static constexpr CGFloat kHysteresis = 8;

    using GestureRecognizer::GestureRecognizer;
    ~PinchGestureRecognizer() override;

    CGFloat scale() const { return scale_; }
    void setScale(CGFloat scale);
    CGFloat velocity() const { return velocity_; }

    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    CGFloat distance() const;

    CGFloat startDistance_ = 0;  // distance at which scale reads base_
    CGFloat base_ = 1;
    CGFloat scale_ = 1;
    CGFloat velocity_ = 0;
    double lastTime_ = 0;
};

}  // namespace platform::ui
