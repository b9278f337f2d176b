/*
 * Turns gestures into touch events sent through the application, letting the main run loop run
 * between them. Each gesture works out start and end points, puts the fingers down, moves them in
 * small timed steps where it has movement, and lifts them. The steps share one current event:
 * touchDown creates it when there is none, and it is dropped once its last touch has ended or been
 * cancelled. Moves, lifts and cancels do nothing while there is no current event, so touchDown has
 * to come first.
 */
#include "platform/ui/EventInjector.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// The event of the sequence under way: one event object while any finger is down.
std::shared_ptr<Event>& currentEvent() {
    // Returned by reference, so callers can create the event or clear it in place.
    static std::shared_ptr<Event> event;
    return event;
}

// The result can still be null when there is no key window, so callers check it.
std::shared_ptr<Window> targetWindow(const std::shared_ptr<Window>& window) {
    if (window) return window;
    return Application::sharedApplication().keyWindow();
}

void send(const std::shared_ptr<Event>& event, double timestamp) {
    // The event carries the same time as the touches changed in it, set before any handler sees
    // it.
    event->setTimestamp(timestamp);
    Application::sharedApplication().sendEvent(event.get());
}

// Marks every touch of the event not in `changing` as stationary.
void markOthersStationary(const std::vector<std::shared_ptr<Touch>>& changing) {
    auto event = currentEvent();
    if (!event) return;
    for (const auto& touch : event->allTouches())
        if (std::find(changing.begin(), changing.end(), touch) == changing.end()) touch->setPhase(TouchPhase::Stationary);
}

void finish(const std::vector<std::shared_ptr<Touch>>& touches, TouchPhase phase, std::optional<double> timestamp) {
    // A copy of the pointer, which keeps the event alive through the clean-up below even if a
    // handler clears the current one during delivery.
    auto event = currentEvent();
    if (!event) return;
    markOthersStationary(touches);
    const double time = timestamp.value_or(dispatch::Clock::now());
    for (const auto& touch : touches) {
        touch->setPhase(phase);
        touch->setTimestamp(time);
    }
    send(event, time);
    // The touches leave the event only after delivery, so handlers of the lift or cancel still
    // find them in allTouches. Fingers that stay down keep the event for the rest of the sequence.
    for (const auto& touch : touches) event->removeTouch(touch.get());
    if (event->allTouches().empty()) currentEvent().reset();
}

Point lerp(Point a, Point b, double t) {
    return {static_cast<CGFloat>(a.x + (b.x - a.x) * t), static_cast<CGFloat>(a.y + (b.y - a.y) * t)};
}

// Moves the touches from their start points to their end points in steps of one frame.
void glide(const std::vector<std::shared_ptr<Touch>>& touches, const std::vector<Point>& from,
           const std::vector<Point>& to, double duration) {
    // The duration is rounded to whole frames, with at least two moves however short it is. For
    // example, 0.3 s gives 18 steps of 1/60 s, and a duration of 0 gives two moves with no time
    // between them.
    int steps = std::max(2, static_cast<int>(std::lround(duration / EventInjector::kFrameInterval)));
    for (int i = 1; i <= steps; ++i) {
        EventInjector::wait(duration / steps);
        std::vector<Point> points;
        // Step i is the fraction i / steps of the way, measured from the start points rather than
        // the previous step, so rounding does not build up and the last step reaches the end
        // points.
        for (std::size_t k = 0; k < touches.size(); ++k) points.push_back(lerp(from[k], to[k], double(i) / steps));
        EventInjector::touchMove(touches, points);
    }
}

// Runs the loop for zero seconds, so work posted by the last event gets its turn without
// lengthening the gesture.
void turnOnce() { dispatch::RunLoop::main().runFor(0); }

// Angles are in radians from the positive x axis. As y grows downwards on the screen, an angle of
// pi/2 is the point below the center.
Point onCircle(Point center, CGFloat radius, CGFloat angle) {
    return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
}

}  // namespace

std::vector<std::shared_ptr<Touch>> EventInjector::touchDown(const std::vector<Point>& points,
                                                             const std::shared_ptr<Window>& window,
                                                             std::optional<double> timestamp, const Touch::Reach& reach) {
    auto target = targetWindow(window);
    if (!target) {
        foundation::log("EventInjector: no window to touch");
        return {};
    }
    auto& event = currentEvent();
    if (!event) event = std::make_shared<Event>();
    // The empty list marks every finger already down as stationary. This comes before the new
    // touches are added, so they keep the phase they were made with.
    markOthersStationary({});
    std::vector<std::shared_ptr<Touch>> touches;
    const double time = timestamp.value_or(dispatch::Clock::now());
    for (Point point : points) {
        auto touch = std::make_shared<Touch>(target, point, time);
        if (reach) touch->setReach(reach);
        event->addTouch(touch);
        touches.push_back(touch);
    }
    send(event, time);
    return touches;
}

void EventInjector::touchMove(const std::vector<std::shared_ptr<Touch>>& touches, const std::vector<Point>& points,
                              std::optional<double> timestamp) {
    auto event = currentEvent();
    if (!event) return;
    markOthersStationary(touches);
    const double time = timestamp.value_or(dispatch::Clock::now());
    // Touches and points pair up by index, and the shorter list sets how many move.
    for (std::size_t i = 0; i < touches.size() && i < points.size(); ++i) {
        touches[i]->moveTo(points[i]);
        touches[i]->setPhase(TouchPhase::Moved);
        touches[i]->setTimestamp(time);
    }
    send(event, time);
}

void EventInjector::touchUp(const std::vector<std::shared_ptr<Touch>>& touches, std::optional<double> timestamp) {
    finish(touches, TouchPhase::Ended, timestamp);
}

void EventInjector::touchCancel(const std::vector<std::shared_ptr<Touch>>& touches, std::optional<double> timestamp) {
    finish(touches, TouchPhase::Cancelled, timestamp);
}

void EventInjector::wait(double seconds) { dispatch::RunLoop::main().runFor(seconds); }

void EventInjector::pressVolumeButton(system::VolumeButton button) {
    system::VolumeButtonWatcher::press(button);
    turnOnce();
}

void EventInjector::tap(Point point, const std::shared_ptr<Window>& window, std::size_t fingers) {
    std::vector<Point> points;
    // Zero fingers counts as one. Further fingers land 20 points apart to the right: three fingers
    // at (100, 50) touch x = 100, 120 and 140.
    for (std::size_t i = 0; i < std::max<std::size_t>(fingers, 1); ++i)
        points.push_back({point.x + 20.0f * static_cast<CGFloat>(i), point.y});
    auto touches = touchDown(points, window);
    wait(0.05);
    touchUp(touches);
    turnOnce();
}

void EventInjector::doubleTap(Point point, const std::shared_ptr<Window>& window) {
    tap(point, window);
    wait(0.1);
    tap(point, window);
}

void EventInjector::longPress(Point point, double duration, const std::shared_ptr<Window>& window) {
    auto touches = touchDown({point}, window);
    wait(duration);
    touchUp(touches);
    turnOnce();
}

void EventInjector::drag(Point from, Point to, double duration, const std::shared_ptr<Window>& window) {
    auto touches = touchDown({from}, window);
    glide(touches, {from}, {to}, duration);
    // One more frame passes with the finger still down and unmoved before it lifts.
    wait(kFrameInterval);
    touchUp(touches);
    turnOnce();
}

void EventInjector::pinch(Point center, CGFloat startDistance, CGFloat endDistance, double duration,
                          const std::shared_ptr<Window>& window) {
    pinchAndRotate(center, startDistance, endDistance, 0, duration, window);
}

void EventInjector::rotate(Point center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, double duration,
                           const std::shared_ptr<Window>& window) {
    // The first finger starts half a turn from the second, and both lists use that order so each
    // finger keeps its own path. With center (100, 100), radius 50 and start angle 0, they land at
    // (50, 100) and (150, 100).
    std::vector<Point> from{onCircle(center, radius, startAngle + static_cast<CGFloat>(M_PI)),
                            onCircle(center, radius, startAngle)};
    std::vector<Point> to{onCircle(center, radius, endAngle + static_cast<CGFloat>(M_PI)),
                          onCircle(center, radius, endAngle)};
    auto touches = touchDown(from, window);
    glide(touches, from, to, duration);
    wait(kFrameInterval);
    touchUp(touches);
    turnOnce();
}

void EventInjector::pinchAndRotate(Point center, CGFloat startDistance, CGFloat endDistance, CGFloat angle,
                                   double duration, const std::shared_ptr<Window>& window) {
    const auto pi = static_cast<CGFloat>(M_PI);
    // Each finger sits half the distance from the center. Around (200, 200), a pinch from 100 to
    // 200 with angle 0 moves the fingers from x = 150 and 250 to x = 100 and 300.
    std::vector<Point> from{onCircle(center, startDistance / 2, pi), onCircle(center, startDistance / 2, 0)};
    std::vector<Point> to{onCircle(center, endDistance / 2, pi + angle), onCircle(center, endDistance / 2, angle)};
    auto touches = touchDown(from, window);
    glide(touches, from, to, duration);
    wait(kFrameInterval);
    touchUp(touches);
    turnOnce();
}

void EventInjector::swipe(Point start, unsigned direction, CGFloat distance, const std::shared_ptr<Window>& window) {
    // Direction bits add up: right and down together with distance 120 give a delta of (120, 120),
    // while opposite bits cancel out.
    Point delta{};
    if (direction & kSwipeGestureRecognizerDirectionRight) delta.x += distance;
    if (direction & kSwipeGestureRecognizerDirectionLeft) delta.x -= distance;
    if (direction & kSwipeGestureRecognizerDirectionUp) delta.y -= distance;
    if (direction & kSwipeGestureRecognizerDirectionDown) delta.y += distance;
    Point end{start.x + delta.x, start.y + delta.y};
    auto touches = touchDown({start}, window);
    // Nine moves over 0.15 s, after which the finger lifts at once, without the extra held frame
    // that drag has.
    glide(touches, {start}, {end}, 0.15);
    touchUp(touches);
    turnOnce();
}

std::optional<foundation::Error> EventInjector::screenshotPNG(const std::string& path,
                                                              const std::shared_ptr<Window>& window) {
    auto target = targetWindow(window);
    if (!target) return foundation::Error("SnaporaUIErrorDomain", 1, {{"NSLocalizedDescription", "no window"}});
    return target->writeScreenshotPNG(path);
}

// Touches still held by a caller have no effect afterwards until another touchDown starts a new
// event.
void EventInjector::resetForTesting() { currentEvent().reset(); }

}  // namespace platform::ui
