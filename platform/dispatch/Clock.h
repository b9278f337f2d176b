// platform::dispatch::Clock: the one source of time for timers, delayed calls, `after` and
// run-loop time-outs. Time is a double of seconds on a monotonic scale whose origin means
// nothing (compare and subtract only; for wall-clock dates use foundation::Date).
//
// The process uses the system's steady clock unless a test or the tour installs a ManualClock
// with setClock(); a manual clock only moves when told to, and the main run loop advances it to
// each due timer while it runs, so a 3-second hint takes no real time.
// Install the clock before scheduling timers: fire dates are kept in the clock's own time base.
//
// Waits on real threads (semaphores, groups, queue syncs, operation-queue waits) use real time
// whatever the clock: the work they wait for progresses in real time, and a manual clock that
// nobody advances would make their time-outs never expire.
// Tests: tests/platform/dispatch/RunLoopTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace platform::dispatch {

class Clock {
public:
    virtual ~Clock();

    // Seconds on this clock's monotonic scale.
    virtual double seconds() const = 0;
    // True when time moves only when told (ManualClock): run loops then advance it themselves.
    virtual bool isManual() const { return false; }

    // The process's clock (the system steady clock unless replaced).
    static std::shared_ptr<Clock> shared();
    // Installs a clock for the whole process; nullptr restores the system clock. Every run loop
    // and delayed-work service re-reads the time afterwards.
    static void setClock(std::shared_ptr<Clock> clock);
    // The time on the process's clock.
    static double now();
    // Restores the system clock (for tests).
    static void resetForTesting();

    // Listeners run (on the thread that moved time, outside any clock lock) after a manual clock
    // moves or a clock is installed; run loops and the delayed-work service use them to wake up.
    // Answers an id for removeTimeListener. A listener must not call add/removeTimeListener.
    static int addTimeListener(std::function<void()> listener);
    static void removeTimeListener(int id);

protected:
    static void notifyTimeListeners();
};

// The steady clock of the machine, in seconds.
class SystemClock final : public Clock {
public:
    double seconds() const override;
};

// A clock that tests and the tour move by hand. Thread-safe; time never goes backwards.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1000.0) : now_(start) {}

    double seconds() const override;
    bool isManual() const override { return true; }

    // Moves time forward by delta seconds (negative deltas are ignored).
    void advance(double delta);
    // Moves time forward to t; an earlier t leaves the clock where it is.
    void advanceTo(double t);

private:
    mutable std::mutex mutex_;
    double now_;
};

}  // namespace platform::dispatch
