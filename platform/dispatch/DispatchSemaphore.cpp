#include "platform/dispatch/DispatchSemaphore.h"

#include <chrono>
#include <cmath>

#include "platform/dispatch/WorkTracker.h"

namespace platform::dispatch {

bool DispatchSemaphore::signal() {
    // Notified under the lock: a woken waiter may destroy the semaphore as soon as it returns.
    std::lock_guard lock(mutex_);
    if (waiters_ > handedOver_) {
        // The unit belongs to a waiter from now on; a woken waiter may be slow to run.
        ++handedOver_;
        cv_.notify_one();
        return true;
    }
    ++value_;
    return false;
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
    // A unit that came between the try and the lock.
    if (value_ > 0) {
        --value_;
        return true;
    }
    ++waiters_;
    const auto handed = [this] { return handedOver_ > 0; };
    bool got;
    if (std::isinf(timeout)) {
        cv_.wait(lock, handed);
        got = true;
    } else {
        got = cv_.wait_for(lock, std::chrono::duration<double>(timeout), handed);
    }
    --waiters_;
    if (got) --handedOver_;
    return got;
}

}  // namespace platform::dispatch
