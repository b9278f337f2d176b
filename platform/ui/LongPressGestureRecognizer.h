// platform::ui::LongPressGestureRecognizer: stands in for the phone's long-press recogniser: a
// continuous gesture that begins when numberOfTouchesRequired fingers (1) have stayed down for
// minimumPressDuration (0.5 s; 0 begins at once) without moving more than allowableMovement
// (10 points); it then changes as they move and ends when they lift. The duration is measured by
// the touches' own times: when a busy main loop reads a landing late, the press is due that much
// sooner, and a move or lift read together with the landing begins the press first when it came
// minimumPressDuration or more after the landing.
// Tests: tests/platform/ui/GestureRecognizerTest.cpp
#pragma once

#include <memory>

#include "platform/ui/GestureRecognizer.h"

namespace platform::dispatch {
class Timer;
}

namespace platform::ui {

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;

    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double duration) { minimumPressDuration_ = duration < 0 ? 0 : duration; }
    CGFloat allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(CGFloat movement) { allowableMovement_ = movement; }
    std::size_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(std::size_t touches) { touchesRequired_ = touches == 0 ? 1 : touches; }

    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    void pressLongEnough();
    // Whether the fingers had been down minimumPressDuration by time.
    bool heldLongEnoughBy(double time) const;
    void stopTimer();

    double minimumPressDuration_ = 0.5;
    CGFloat allowableMovement_ = 10;
    std::size_t touchesRequired_ = 1;
    Point start_;
    double pressedAt_ = 0;  // when the required fingers were down (their time stamp)
    std::shared_ptr<dispatch::Timer> timer_;
};

}  // namespace platform::ui
