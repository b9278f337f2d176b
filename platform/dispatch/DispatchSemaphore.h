// platform::dispatch::DispatchSemaphore: stands in for the phone's counting semaphore.
// Reproduced: signal, wait with a time-out, try-wait. A signal while threads wait hands its unit
// to one of them: a try-wait (or a new wait) cannot take it first, so a waiter is never starved
// by a thread that keeps taking and giving back (a camera's frames against a photo capture on
// a loaded machine). Waits are timed in real seconds whatever
// the dispatch Clock (they wait for real threads); a queue block that waits does not count as
// running work (see WorkTracker). Waiting on the main thread for work that needs the main thread
// is a bug: the time-out is what saves the caller.
// Tests: tests/platform/dispatch/DispatchQueueTest.cpp
#pragma once

#include <condition_variable>
#include <limits>
#include <mutex>

namespace platform::dispatch {

class DispatchSemaphore {
public:
    static constexpr double kForever = std::numeric_limits<double>::infinity();

    explicit DispatchSemaphore(long value = 0) : value_(value) {}
    DispatchSemaphore(const DispatchSemaphore&) = delete;
    DispatchSemaphore& operator=(const DispatchSemaphore&) = delete;

    // Adds one; answers true when a waiting thread was woken.
    bool signal();
    // Takes one, waiting up to timeout real seconds (kForever: no limit); false on time-out.
    [[nodiscard]] bool wait(double timeout);
    // Takes one only if available at once.
    [[nodiscard]] bool tryWait();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    long value_;
    long waiters_ = 0;
    // Units signalled to waiters, not yet taken by them.
    long handedOver_ = 0;
};

}  // namespace platform::dispatch
