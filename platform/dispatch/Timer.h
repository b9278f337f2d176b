// platform::dispatch::Timer: stands in for the phone's timer class.
// Reproduced: one-shot and repeating timers on a run loop, invalidate (from inside the callback
//   too), fire date changes, firing by hand, and the phone's handling of a late repeating timer
//   (missed firings are skipped, the timer stays on its original beat). A timer whose callback is
//   running is never fired again re-entrantly, even by a nested run of its loop.
// Left out: run-loop modes and tolerance (no caller needs them).
//
// Fire dates are times on the dispatch Clock (Clock::now()). A scheduled timer is kept alive by its
// run loop until it is invalidated (a one-shot timer invalidates itself after it fires); the
// invalidated timer drops its callback at once. The callback must not keep its owner alive:
// capture a weak_ptr and return when it is gone.
// Tests: tests/platform/dispatch/RunLoopTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform::dispatch {

class RunLoop;

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // A timer first due `interval` seconds from now, not yet on any run loop (RunLoop::addTimer).
    // Repeating intervals below 0.1 ms are raised to 0.1 ms, as on the phone.
    static std::shared_ptr<Timer> create(double interval, bool repeats, Callback callback);
    static std::shared_ptr<Timer> create(double interval, bool repeats, std::function<void()> callback);
    // The same, scheduled on the current thread's run loop.
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Callback callback);
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, std::function<void()> callback);

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Removes the timer from its run loop and drops the callback. Safe from any thread, from the
    // callback itself, and more than once.
    void invalidate();
    bool isValid() const;
    // Runs the callback now, on the calling thread, without changing the schedule; a one-shot
    // timer is invalidated afterwards. Does nothing once invalid.
    void fire();

    double fireDate() const;
    // Moves the next firing; a repeating timer keeps its interval from the new date.
    void setFireDate(double date);
    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }

private:
    friend class RunLoop;
    Timer(double interval, bool repeats, std::shared_ptr<Callback> callback, double firstFire);

    // Runs the callback once (shared by the run loop and fire()).
    void runCallback();

    const double interval_;
    const bool repeats_;

    mutable std::mutex mutex_;
    std::shared_ptr<Callback> callback_;
    std::weak_ptr<RunLoop> loop_;
    bool valid_ = true;
    bool firing_ = false;
    bool rearmed_ = false;  // setFireDate was called while firing: a one-shot timer stays valid
    double anchor_;           // the repeating beat: firings fall on anchor_ + k * interval_
    std::int64_t beats_ = 0;  // k of the next firing
    double fireDate_;
    // Bookkeeping of the run loop that owns the timer (guarded by mutex_).
    std::uint64_t sequence_ = 0;
    std::uint64_t addedInPass_ = 0;
    std::uint64_t firedInPass_ = 0;
    // Delayed-perform tags (performAfterDelay); target is null for plain timers.
    const void* target_ = nullptr;
    std::string selector_;
};

}  // namespace platform::dispatch
