// platform::ui::TapGestureRecognizer: stands in for the phone's tap recogniser: a discrete
// gesture of numberOfTapsRequired taps (default 1) with numberOfTouchesRequired fingers (1).
// A finger that moves more than 10 points, more fingers than required, or a next tap that does
// not land within 0.35 s (and 45 points of the first) makes it fail; it is recognised when the
// last finger of the last tap lifts. The interval is measured between the touches' own times; the
// wait for the next tap runs from when the main loop read the lift, so a late loop never ends it
// early.
// Tests: tests/platform/ui/GestureRecognizerTest.cpp
#pragma once

#include <memory>

#include "platform/ui/GestureRecognizer.h"

namespace platform::dispatch {
class Timer;
}

namespace platform::ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    static constexpr CGFloat kAllowableMovement = 10;
    static constexpr CGFloat kTapDistance = 45;
    static constexpr double kMaximumTapInterval = 0.35;

    using GestureRecognizer::GestureRecognizer;
    ~TapGestureRecognizer() override;

    std::size_t numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(std::size_t taps) { tapsRequired_ = taps == 0 ? 1 : taps; }
    std::size_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(std::size_t touches) { touchesRequired_ = touches == 0 ? 1 : touches; }

    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    void startWaitingForNextTap();
    void stopTimer();

    std::size_t tapsRequired_ = 1;
    std::size_t touchesRequired_ = 1;
    std::size_t tapsDone_ = 0;
    std::size_t touchesInTap_ = 0;  // fingers that landed in the current tap
    Point tapStart_;
    Point firstTap_;
    double lastTapEnded_ = 0;  // when the last finger of the last tap lifted (its time stamp)
    std::shared_ptr<dispatch::Timer> timer_;
};

}  // namespace platform::ui
