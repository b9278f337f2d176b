/*
 * Runs a one-shot timer that fires after a stretch of silence and can be pushed back while it
 * runs. The mutex guards only the timer_ pointer; calls on the timer itself are made after the
 * lock is released.
 */
#include "net/SPXInactivityTimer.h"

#include <utility>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"

using platform::dispatch::Clock;
using platform::dispatch::RunLoop;
using platform::dispatch::Timer;

void SPXInactivityTimer::start(double interval, std::function<void()> onFire) {
    auto timer = Timer::create(interval, false, std::move(onFire));
    std::shared_ptr<Timer> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(timer_, timer);
    }
    if (previous) previous->invalidate();
    RunLoop::current().addTimer(timer);
}

void SPXInactivityTimer::restart(double interval, std::function<void()> onFire) {
    if (interval <= 0) return;
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(mutex_);
        timer = timer_;
    }
    // With an interval of 30, a call 20 seconds after the start moves the firing to second 50. The
    // running timer keeps its first callback; the onFire passed here is used only when a new timer
    // starts.
    if (timer && timer->isValid()) timer->setFireDate(Clock::now() + interval);
    else start(interval, std::move(onFire));
}

void SPXInactivityTimer::cancel() {
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(mutex_);
        timer = std::exchange(timer_, nullptr);
    }
    if (timer) timer->invalidate();
}
