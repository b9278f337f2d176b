#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace platform::dispatch {
class Timer;
}

// The time-out of a network exchange that counts silence: each sign of life pushes the fire
// date back by the interval. The timer lives on the run loop of the thread that starts it.
// Thread-safe; the callback must not own the object it reports to (capture a weak pointer).
class SPXInactivityTimer {
public:
    // Schedules a new timer on the current run loop, replacing (and invalidating) any earlier one.
    void start(double interval, std::function<void()> onFire);
    // Pushes the running timer's fire date to now + interval, or starts one when none runs.
    // Does nothing for an interval of 0 or less (no time-out).
    void restart(double interval, std::function<void()> onFire);
    // Invalidates the timer, if any.
    void cancel();

private:
    std::mutex mutex_;
    std::shared_ptr<platform::dispatch::Timer> timer_;
};
