// platform::ui::PanGestureRecognizer: stands in for the phone's pan recogniser: a continuous
// gesture that begins once the fingers (between minimumNumberOfTouches, 1, and
// maximumNumberOfTouches, unlimited) have moved 10 points together; it changes as they move and
// ends when fewer than the minimum stay down. It fails when the fingers lift before it began.
// translationInView is the movement of the touches' centroid since the gesture started (or since
// setTranslation_inView), in the view's space; velocityInView is in points per second, between
// the times stamped on the last two movements (not when the main loop read them).
// Tests: tests/platform/ui/GestureRecognizerTest.cpp
#pragma once

#include <limits>

#include "platform/ui/GestureRecognizer.h"

namespace platform::ui {

class PanGestureRecognizer : public GestureRecognizer {
public:
    static constexpr CGFloat kHysteresis = 10;

    using GestureRecognizer::GestureRecognizer;
    ~PanGestureRecognizer() override;

    std::size_t minimumNumberOfTouches() const { return minimumTouches_; }
    void setMinimumNumberOfTouches(std::size_t count) { minimumTouches_ = count == 0 ? 1 : count; }
    std::size_t maximumNumberOfTouches() const { return maximumTouches_; }
    void setMaximumNumberOfTouches(std::size_t count) { maximumTouches_ = count; }

    Point translationInView(const View* view) const;
    void setTranslation_inView(Point translation, const View* view);
    Point velocityInView(const View* view) const;
    // When the touches of the latest event the recogniser handled (down, move or lift) happened:
    // their own time stamp, so a caller can tell how long the fingers rested before they lifted.
    double lastTouchTimestamp() const { return lastEventTime_; }

    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void reset() override;

private:
    // The centroid of the held touches in the window's space.
    Point centroid() const;
    void rebase();

    std::size_t minimumTouches_ = 1;
    std::size_t maximumTouches_ = std::numeric_limits<std::size_t>::max();
    Point origin_;          // window-space centroid that counts as translation zero
    Point lastCentroid_;
    Point velocity_;        // window space, points per second
    double lastTime_ = 0;       // the time of the last movement (or landing)
    double lastEventTime_ = 0;  // the time of the last event, lifts included
};

}  // namespace platform::ui
