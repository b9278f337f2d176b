/*
 * Holds a callback with its fire date and passes through create, addTimer, firing and invalidate.
 * The run loop picks due timers and advances repeating dates itself, then calls runCallback(),
 * while fire() calls it directly. The timer's mutex guards the changing state and is released
 * before the callback runs, so a callback may call back into its timer.
 */
#include "platform/dispatch/Timer.h"

#include <algorithm>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"

namespace platform::dispatch {

namespace {
// The run loop divides by a repeating timer's interval, so this floor also keeps the divisor above
// zero.
constexpr double kMinimumRepeatInterval = 0.0001;
}

Timer::Timer(double interval, bool repeats, std::shared_ptr<Callback> callback, double firstFire)
    : interval_(repeats ? std::max(interval, kMinimumRepeatInterval) : std::max(interval, 0.0)),
      repeats_(repeats),
      callback_(std::move(callback)),
      anchor_(firstFire),
      fireDate_(firstFire) {}

std::shared_ptr<Timer> Timer::create(double interval, bool repeats, Callback callback) {
    auto shared = std::make_shared<Callback>(std::move(callback));
    const double first = Clock::now() + std::max(interval, repeats ? kMinimumRepeatInterval : 0.0);
    return std::shared_ptr<Timer>(new Timer(interval, repeats, std::move(shared), first));
}

std::shared_ptr<Timer> Timer::create(double interval, bool repeats, std::function<void()> callback) {
    return create(interval, repeats, Callback([callback = std::move(callback)](Timer&) { callback(); }));
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Callback callback) {
    auto timer = create(interval, repeats, std::move(callback));
    RunLoop::current().addTimer(timer);
    return timer;
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, std::function<void()> callback) {
    auto timer = create(interval, repeats, std::move(callback));
    RunLoop::current().addTimer(timer);
    return timer;
}

void Timer::invalidate() {
    std::shared_ptr<Callback> dropped;
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        valid_ = false;
        dropped = std::move(callback_);
        loop = loop_.lock();
        loop_.reset();
    }
    // The run loop locks its own mutex before a timer's, so calling it with mutex_ held could
    // deadlock.
    if (loop) loop->removeTimer(this);
    // `dropped` is released here, outside every lock: its captures may do anything.
}

bool Timer::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

void Timer::fire() {
    {
        std::lock_guard lock(mutex_);
        if (!valid_ || firing_) return;
        // The run loop passes over a timer marked as firing, so a nested run inside the callback
        // cannot enter it again.
        firing_ = true;
    }
    runCallback();
    bool finished;
    {
        std::lock_guard lock(mutex_);
        firing_ = false;
        finished = !repeats_;
    }
    if (finished) invalidate();
}

double Timer::fireDate() const {
    std::lock_guard lock(mutex_);
    return fireDate_;
}

void Timer::setFireDate(double date) {
    std::shared_ptr<RunLoop> loop;
    {
        std::lock_guard lock(mutex_);
        fireDate_ = date;
        // Restarts the beat count from the new date: with date 10 and interval 2, an on-time
        // firing at 10 moves beats_ to 1 and the next date to 12.
        anchor_ = date;
        beats_ = 0;
        // Set only during a firing, so that the run loop keeps a one-shot timer its callback has
        // rescheduled.
        rearmed_ = firing_;
        loop = loop_.lock();
    }
    if (loop) loop->wake();
}

void Timer::runCallback() {
    // This local reference keeps the callable alive while it runs, even if it invalidates the
    // timer and empties callback_.
    std::shared_ptr<Callback> callback;
    {
        std::lock_guard lock(mutex_);
        callback = callback_;
    }
    if (callback && *callback) (*callback)(*this);
}

}  // namespace platform::dispatch
