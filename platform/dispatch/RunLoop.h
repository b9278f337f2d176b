// platform::dispatch::RunLoop: stands in for the phone's run loop (and its main queue's turns).
//
// A run loop serves two kinds of work on its own thread: tasks posted to it (from any thread,
// served in the order posted) and timers (served in fire-date order, FIFO for equal dates). Each
// thread has at most one loop, made on demand by current(); the main thread's is main(). Work is
// only served while the loop's thread is inside run(), runFor(), runUntil() or runUntilDate();
// these may be nested (a task may run the loop again to wait for something, as the system's
// "wait until dismissed" helpers do): the nested run keeps serving timers and posted work, but a
// task or timer callback that is running is never re-entered.
//
// Time comes from the dispatch Clock. With a ManualClock the loop moves the clock itself:
// - runFor(d) / runUntilDate(t) advance the clock to each due timer (and to each due delayed call
//   of the background queues) and end at exactly now + d, in no real time;
// - work running on dispatch or operation queues takes no virtual time: before moving the clock
//   the loop waits (in real time, at most the duration of the run) for that work to finish or to
//   post its results, so "background save, then a 0.3 s animation" runs deterministically;
// - runUntil(predicate, timeout) also waits up to `timeout` real seconds for work posted from
//   threads the dispatch layer does not know about (network threads) before it gives up; while it
//   waits it looks at the predicate at least every 50 ms, so one that another thread turns
//   without posting anything (a counter, a file) ends the wait as soon as it holds;
// - only the main loop moves the clock: a loop run on another thread serves its timers as the
//   main loop's runs bring them due (and gives up a runUntil after its timeout in real time);
//   a queue block that runs its thread's loop counts as waiting, not working, while it does.
//
// Posted tasks and timer callbacks must not keep their owners alive: capture a weak_ptr.
// Tests: tests/platform/dispatch/RunLoopTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::dispatch {

class Timer;

// True on the process's initial thread, which runs the main run loop.
bool isMainThread();

class RunLoop : public std::enable_shared_from_this<RunLoop> {
public:
    using Task = std::function<void()>;

    // The main thread's loop (made on first use; lives for the whole process).
    static RunLoop& main();
    // The calling thread's loop, made on demand; main() on the main thread. To post to a loop of
    // another thread, keep current().shared_from_this().
    static RunLoop& current();

    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Queues a task for the loop's next turn. Thread-safe; tasks run in the order posted.
    void post(Task task);
    // Schedules a timer on this loop (a timer already on a loop is moved here). Thread-safe.
    void addTimer(const std::shared_ptr<Timer>& timer);

    // The phone's delayed perform: runs task on this loop after delay seconds (never inline, even
    // for 0), tagged with the target's identity and a selector name for cancellation.
    void performAfterDelay(const void* target, std::string name, Task task, double delay);
    // Cancels the pending delayed performs of target on this loop (all of them, or those with name).
    void cancelPreviousPerformRequests(const void* target);
    void cancelPreviousPerformRequests(const void* target, std::string_view name);

    // Serves work until stop().
    void run();
    // Ends the innermost active run of this loop; if none is active, the next run returns at once.
    // Thread-safe.
    void stop();
    // Serves work until predicate answers true (checked before each turn) or timeout seconds pass
    // on the clock; answers the predicate's last value. See the class comment for manual clocks.
    bool runUntil(const std::function<bool()>& predicate, double timeout);
    // Serves work for duration seconds on the clock.
    void runFor(double duration);
    // Serves work until the clock reads date; a date already passed serves one turn.
    void runUntilDate(double date);

    // True when the calling thread is this loop's thread.
    bool isCurrent() const;
    // Number of active (possibly nested) runs; 0 when the loop is not running.
    int runDepth() const;

    // Wakes the loop so it re-reads the clock and its work (thread-safe).
    void wake();
    // Wakes every run loop of the process (used when the clock moves or background work ends).
    static void wakeAll();

    // Drops the main loop's posted work and timers (invalidating them), a pending stop, and the
    // background queues' pending delayed blocks, so one test's leftovers never fire in the next.
    static void resetForTesting();

    struct Impl;

private:
    friend class Timer;
    RunLoop();
    void removeTimer(const Timer* timer);
    static std::shared_ptr<RunLoop> make();

    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::dispatch
