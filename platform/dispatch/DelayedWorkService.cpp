/*
 * Keeps actions ordered by due time and hands over those that are due, either from a detached
 * waiting thread or from the thread that moved the clock. Both ways go through runDue, which takes
 * dispatchMutex_ before mutex_. Scheduling, resetting and clock changes raise generation_ under
 * mutex_ and signal cv_, which is how the waiting thread learns that its wait is out of date.
 */
#include "platform/dispatch/DelayedWorkService.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/dispatch/Clock.h"

namespace platform::dispatch {

DelayedWorkService& DelayedWorkService::shared() {
    static DelayedWorkService* service = new DelayedWorkService;  // never destroyed (detached thread)
    return *service;
}

DelayedWorkService::DelayedWorkService() {
    Clock::addTimeListener([this] {
        runDue();
        {
            std::lock_guard lock(mutex_);
            ++generation_;
        }
        cv_.notify_all();
    });
}

void DelayedWorkService::schedule(double due, std::function<void()> action) {
    if (due <= Clock::now()) {
        action();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The sequence number breaks ties, so actions with the same due time keep the order they
        // were scheduled in and do not replace each other.
        entries_.emplace(std::pair{due, sequence_++}, std::move(action));
        ++generation_;
        if (!threadStarted_) {
            threadStarted_ = true;
            std::thread([this] { threadMain(); }).detach();
        }
    }
    cv_.notify_all();
}

std::optional<double> DelayedWorkService::nextDueDate() const {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return std::nullopt;
    return entries_.begin()->first.first;
}

void DelayedWorkService::resetForTesting() {
    // Swapped out so that the dropped actions, with whatever they captured, are destroyed after
    // mutex_ is released.
    decltype(entries_) dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(entries_);
        ++generation_;
    }
    cv_.notify_all();
}

void DelayedWorkService::runDue() {
    // Stays locked while the actions run, so an action must not move the clock: the time listener
    // would enter runDue again on this thread and lock the same mutex.
    std::lock_guard order(dispatchMutex_);
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        const double now = Clock::now();
        while (!entries_.empty() && entries_.begin()->first.first <= now) {
            due.push_back(std::move(entries_.begin()->second));
            entries_.erase(entries_.begin());
        }
    }
    for (auto& action : due) action();
}

void DelayedWorkService::threadMain() {
    for (;;) {
        runDue();
        std::unique_lock lock(mutex_);
        const std::uint64_t seen = generation_;
        const auto changed = [&] { return generation_ != seen; };
        const std::shared_ptr<Clock> clock = Clock::shared();
        if (entries_.empty() || clock->isManual()) {
            // A manual clock wakes us through the time listener when it moves.
            cv_.wait(lock, changed);
        } else {
            // With an entry due at 12.5 and the clock at 10 this waits 2.5 seconds; a due time
            // already past gives 0, and the next round runs it.
            const double wait = entries_.begin()->first.first - clock->seconds();
            cv_.wait_for(lock, std::chrono::duration<double>(std::max(wait, 0.0)), changed);
        }
    }
}

}  // namespace platform::dispatch
