// platform::ui::TapGestureRecognizer: stands in for the phone's tap recogniser: a discrete
// gesture of numberOfTapsRequired taps (default 1) with numberOfTouchesRequired fingers (1).
// A finger that moves more than 10 points, more fingers than required, or a next tap that does
// not land within the tap interval (and distance of the first) makes it fail; it is recognised
// when the last finger of the last tap lifts. The interval is measured between the touches' own
// times; the wait for the next tap runs from when the main loop read the lift, so a late loop
// never ends it early.
// The interval and distance are the phone's (0.35 s, 45 points) until a desktop window hands over
// its double click's (setDoubleClickLimits): one time for the whole app, so that two clicks the
// window takes for a double click are a double tap for every recogniser.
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
    // The phone's limits for a next tap: its time after the last lift, its distance from the first.
    static constexpr double kPhoneTapInterval = 0.35;
    static constexpr CGFloat kPhoneTapDistance = 45;

    // The limits every tap recogniser judges a next tap by (main thread).
    static double maximumTapInterval();
    static CGFloat maximumTapDistance();
    // The desktop window's double click, in seconds and points: a next tap may come as late as
    // `seconds` and as far as `distance` (never less than the phone allows). Zero or less for
    // either restores the phone's limits.
    static void setDoubleClickLimits(double seconds, CGFloat distance);
    // Whether a recogniser waits for the next tap of its gesture (what a tap did is not decided
    // yet: a single tap that waits for a double tap to fail has not acted).
    static bool isAnyWaitingForNextTap();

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
