/*
 * Runs a piece of work once and lets other threads wait for its end. start() takes the phase from
 * Idle through Executing to Finished under the mutex, but calls main() and the completion block
 * outside it, so both may use the operation's own methods.
 */
#include "platform/dispatch/Operation.h"

#include <chrono>
#include <cmath>

#include "platform/dispatch/WorkTracker.h"
#include "platform/foundation/Log.h"

namespace platform::dispatch {

Operation::~Operation() = default;

void Operation::start() {
    {
        std::lock_guard lock(mutex_);
        if (phase_ != Phase::Idle) {
            foundation::log("Operation::start on an operation that already started ignored");
            return;
        }
        phase_ = Phase::Executing;
    }
    if (!isCancelled()) main();
    std::function<void()> completion;
    {
        std::lock_guard lock(mutex_);
        phase_ = Phase::Finished;
        completion = std::move(completion_);
        completion_ = nullptr;
    }
    finishedCv_.notify_all();
    // Comes after the notification, so a thread in waitUntilFinished may return before the
    // completion block has run.
    if (completion) completion();
}

void Operation::cancel() { cancelled_.store(true); }

bool Operation::isExecuting() const {
    std::lock_guard lock(mutex_);
    return phase_ == Phase::Executing;
}

bool Operation::isFinished() const {
    std::lock_guard lock(mutex_);
    return phase_ == Phase::Finished;
}

void Operation::setCompletionBlock(std::function<void()> block) {
    std::lock_guard lock(mutex_);
    completion_ = std::move(block);
}

std::string Operation::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void Operation::setName(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

bool Operation::waitUntilFinished(double timeout) {
    const auto finished = [this] { return phase_ == Phase::Finished; };
    {
        std::lock_guard lock(mutex_);
        if (finished()) return true;
    }
    // Written as a negation so that NaN, like zero and negative values, returns without waiting.
    if (!(timeout > 0)) return false;
    WorkTracker::WaitScope waiting;
    std::unique_lock lock(mutex_);
    if (std::isinf(timeout)) {
        finishedCv_.wait(lock, finished);
        return true;
    }
    return finishedCv_.wait_for(lock, std::chrono::duration<double>(timeout), finished);
}

bool Operation::claimForQueue() {
    std::lock_guard lock(mutex_);
    // Claiming leaves the phase Idle, so the queue's later start() is still accepted.
    if (queued_ || phase_ != Phase::Idle) return false;
    queued_ = true;
    return true;
}

}  // namespace platform::dispatch
