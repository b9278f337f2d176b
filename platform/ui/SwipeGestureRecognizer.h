// platform::ui::SwipeGestureRecognizer: stands in for the phone's swipe recogniser: a discrete
// gesture recognised when numberOfTouchesRequired fingers (1) travel 50 points in one of the
// allowed directions (right by default) within 0.5 s while straying less than half as far
// sideways. A slower, shorter or sideways movement makes it fail. Durations are the touches' own
// times (see GestureRecognizer::timeOfTouches).
// Tests: tests/platform/ui/GestureRecognizerTest.cpp
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace platform::ui {

// The phone's swipe directions (UISwipeGestureRecognizerDirection).
enum SwipeGestureRecognizerDirection : unsigned {
    kSwipeGestureRecognizerDirectionRight = 1u << 0,
    kSwipeGestureRecognizerDirectionLeft = 1u << 1,
    kSwipeGestureRecognizerDirectionUp = 1u << 2,
    kSwipeGestureRecognizerDirectionDown = 1u << 3,
};

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    static constexpr CGFloat kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.5;

    using GestureRecognizer::GestureRecognizer;
    ~SwipeGestureRecognizer() override;

    unsigned direction() const { return direction_; }
    void setDirection(unsigned direction) { direction_ = direction; }
    std::size_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(std::size_t touches) { touchesRequired_ = touches == 0 ? 1 : touches; }

    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    Point centroid() const;

    unsigned direction_ = kSwipeGestureRecognizerDirectionRight;
    std::size_t touchesRequired_ = 1;
    Point start_;
    double startTime_ = 0;
};

}  // namespace platform::ui
