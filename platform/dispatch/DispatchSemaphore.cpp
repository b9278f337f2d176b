#include "platform/dispatch/DispatchSemaphore.h"

#include <chrono>
#include <cmath>

#include "platform/dispatch/WorkTracker.h"

namespace platform::dispatch {

bool DispatchSemaphore::signal() {
    // Notified under the lock: a woken waiter may destroy the semaphore as soon as it returns.
    std::lock_guard lock(mutex_);
    ++value_;
    cv_.notify_one();
    return waiters_ > 0;
}

bool DispatchSemaphore::tryWait() {
    std::lock_guard lock(mutex_);
    if (value_ <= 0) return false;
    --value_;
    return true;
}

bool DispatchSemaphore::wait(double timeout) {
    if (tryWait()) return true;
    if (!(timeout > 0)) return false;
    WorkTracker::WaitScope waiting;
    std::unique_lock lock(mutex_);
    ++waiters_;
    const auto available = [this] { return value_ > 0; };
    bool got;
    if (std::isinf(timeout)) {
        cv_.wait(lock, available);
        got = true;
    } else {
        got = cv_.wait_for(lock, std::chrono::duration<double>(timeout), available);
    }
    --waiters_;
    if (got) --value_;
    return got;
}

}  // namespace platform::dispatch
