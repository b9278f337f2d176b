// platform::ui::Touch: stands in for the phone's touch (UITouch): one finger on the screen from
// the moment it lands until it lifts or is cancelled.
// Reproduced: phase, time stamp, tap count, the window and the view it landed in (kept for the
//   whole sequence, even when the view leaves the window), the location and the previous
//   location in any view's space, the gesture recognisers that receive it.
// The event source (Application's touch delivery, fed by EventInjector or a test) creates the
// touches and moves them; the setters below are for it. A location is kept in the coordinates
// of the touch's window.
// Main thread only. Tests: tests/platform/ui/TouchDeliveryTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {

class GestureRecognizer;
class View;
class Window;

using graphics::CGFloat;
using graphics::Point;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

class Touch : public foundation::Object {
public:
    // A touch that lands at a point of the window's space at a time (seconds on the dispatch clock).
    Touch(std::shared_ptr<Window> window, Point location, double timestamp, int tapCount = 1);
    ~Touch() override;

    TouchPhase phase() const { return phase_; }
    double timestamp() const { return timestamp_; }
    int tapCount() const { return tapCount_; }
    const std::shared_ptr<Window>& window() const { return window_; }
    // The view the touch landed in (hit testing); nullptr when none took it.
    const std::shared_ptr<View>& view() const { return view_; }
    // The current and previous locations in view's space (nullptr: the window's).
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    // The recognisers that receive this touch, in delivery order.
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers() const;

    // ---- For the event source ----
    void setPhase(TouchPhase phase) { phase_ = phase; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }
    void setTapCount(int count) { tapCount_ = count; }
    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
    // The views a new touch may land in (the routing's hit test finds another: it lands in
    // none); unset, any.
    using Reach = std::function<bool(const std::shared_ptr<View>& hit)>;
    void setReach(Reach reach) { reach_ = std::move(reach); }
    bool mayReach(const std::shared_ptr<View>& hit) const { return !reach_ || reach_(hit); }
    // Hands the touch to another window, its location converted through the screen.
    void setWindow(std::shared_ptr<Window> window);
    // Moves the touch to a point of its window's space; the old location becomes the previous one.
    void moveTo(Point windowLocation);
    Point windowLocation() const { return location_; }
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);

private:
    std::shared_ptr<Window> window_;
    std::shared_ptr<View> view_;
    Point location_;
    Point previous_;
    double timestamp_ = 0;
    int tapCount_ = 1;
    TouchPhase phase_ = TouchPhase::Began;
    std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
    Reach reach_;
};

}  // namespace platform::ui
