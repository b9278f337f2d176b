// platform::ui::EventInjector: synthesises touch sequences for tests and the tour, the way a
// finger would make them, and takes screenshots of windows.
// Each gesture is a series of touch events at points of a window's space (nullptr: the key
// window), sent through Application::sendEvent (so hit testing, recognisers, the ignore counter
// and exclusive touch all apply), with the main run loop run between the events: time passes on
// the dispatch clock (with a ManualClock, in no real time), so timers, delayed calls and
// animations proceed as they would between real touches. After the last event the loop turns
// once more, so actions and completions posted by the sequence have run.
// Lower-level calls (touchDown, touchMove, touchUp, touchCancel) build any other sequence.
// Main thread only. Tests: tests/platform/ui/TouchDeliveryTest.cpp, GestureArbitrationTest.cpp, WindowTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/graphics/Geometry.h"
#include "platform/system/VolumeButtonWatcher.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

class Window;

using graphics::CGFloat;
using graphics::Point;

class EventInjector {
public:
    // The pause between two events of a movement (a 60 Hz touch screen).
    static constexpr double kFrameInterval = 1.0 / 60.0;

    // A single tap: down, a short hold, up.
    static void tap(Point point, const std::shared_ptr<Window>& window = nullptr, std::size_t fingers = 1);
    // Two taps 0.1 s apart.
    static void doubleTap(Point point, const std::shared_ptr<Window>& window = nullptr);
    // Down, held still for duration seconds, up.
    static void longPress(Point point, double duration = 0.8, const std::shared_ptr<Window>& window = nullptr);
    // Down at from, moved in a straight line to to over duration seconds, held, up.
    static void drag(Point from, Point to, double duration = 0.3, const std::shared_ptr<Window>& window = nullptr);
    // Two fingers on a horizontal line through center, startDistance apart, moved to
    // endDistance apart over duration seconds.
    static void pinch(Point center, CGFloat startDistance, CGFloat endDistance, double duration = 0.3,
                      const std::shared_ptr<Window>& window = nullptr);
    // Two fingers radius from center at opposite sides, turned from startAngle to endAngle
    // (radians, clockwise on the screen) over duration seconds.
    static void rotate(Point center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, double duration = 0.3,
                       const std::shared_ptr<Window>& window = nullptr);
    // A pinch and a turn at once.
    static void pinchAndRotate(Point center, CGFloat startDistance, CGFloat endDistance, CGFloat angle,
                               double duration = 0.3, const std::shared_ptr<Window>& window = nullptr);
    // A quick straight movement of distance points from start in a direction (the swipe
    // recogniser's direction bits: 1 right, 2 left, 4 up, 8 down) within 0.15 s.
    static void swipe(Point start, unsigned direction, CGFloat distance = 120,
                      const std::shared_ptr<Window>& window = nullptr);

    // ---- Building blocks ----
    // Each takes the time the input device stamped on the event (seconds on the dispatch clock);
    // without one the event happens now. An event read late (a busy main loop) keeps its own
    // time, so the recognisers judge the gesture as the finger made it.
    // Fingers land at the points (one event), in views `reach` allows (Touch::setReach; unset:
    // any); answers the new touches.
    static std::vector<std::shared_ptr<Touch>> touchDown(const std::vector<Point>& points,
                                                         const std::shared_ptr<Window>& window = nullptr,
                                                         std::optional<double> timestamp = std::nullopt,
                                                         const Touch::Reach& reach = {});
    // The touches move to the points (one event, same order).
    static void touchMove(const std::vector<std::shared_ptr<Touch>>& touches, const std::vector<Point>& points,
                          std::optional<double> timestamp = std::nullopt);
    // The touches lift (one event).
    static void touchUp(const std::vector<std::shared_ptr<Touch>>& touches, std::optional<double> timestamp = std::nullopt);
    // The system cancels the touches (one event).
    static void touchCancel(const std::vector<std::shared_ptr<Touch>>& touches,
                            std::optional<double> timestamp = std::nullopt);
    // Runs the main loop for seconds.
    static void wait(double seconds);

    // ---- Hardware buttons ----
    // One press of a volume button; the loop turns once, so the watchers' blocks have run.
    static void pressVolumeButton(system::VolumeButton button);

    // ---- Screenshots ----
    // The window (nullptr: the key window) as PNG at the screen's scale; nullopt on success.
    static std::optional<foundation::Error> screenshotPNG(const std::string& path,
                                                          const std::shared_ptr<Window>& window = nullptr);

    // Forgets the touches of unfinished sequences (for tests).
    static void resetForTesting();
};

}  // namespace platform::ui
