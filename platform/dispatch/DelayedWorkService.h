// platform::dispatch::DelayedWorkService: runs actions at times on the dispatch Clock for the
// queues that have no run loop (`DispatchQueue::after` on global and serial queues).
// With the system clock a thread of its own waits for the next due time. With a manual clock the
// due actions run on the thread that moves the clock, before the move returns, so a run loop that
// advances time sees their work queued at once. Actions should only hand work to a queue.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace platform::dispatch {

class DelayedWorkService {
public:
    static DelayedWorkService& shared();

    // Runs action once the clock reads due (at once, on the caller, when due has passed).
    void schedule(double due, std::function<void()> action);
    // The earliest pending due time.
    std::optional<double> nextDueDate() const;
    // Drops every pending action.
    void resetForTesting();

private:
    DelayedWorkService();
    void runDue();
    void threadMain();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> entries_;
    std::uint64_t sequence_ = 0;
    std::uint64_t generation_ = 0;
    bool threadStarted_ = false;
    // Held while due actions are handed over, so two threads never hand them over out of order.
    std::mutex dispatchMutex_;
};

}  // namespace platform::dispatch
