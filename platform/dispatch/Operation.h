// platform::dispatch::Operation: stands in for the phone's operation class.
// Reproduced: start (runs main() unless cancelled, then finishes), cancel and isCancelled (which
//   long work polls and returns early on), executing/finished states, queue priority, the
//   completion block (run once, on the thread that finished the operation, then released), and
//   waiting for the end with a time-out in real seconds.
// Left out: dependencies, asynchronous (concurrent) operations and key-value observing of the
//   states (no caller needs them).
// Subclasses override main(). An operation runs once: a second start, or adding it to a second
// queue, is logged and ignored. Blocks must not keep their owners alive: capture a weak_ptr.
// Tests: tests/platform/dispatch/OperationQueueTest.cpp
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform::dispatch {

enum class OperationQueuePriority { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

class Operation : public std::enable_shared_from_this<Operation> {
public:
    Operation() = default;
    virtual ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Runs the operation on the calling thread: main() unless it was cancelled first; then it is
    // finished and the completion block runs.
    void start();
    // The work; the default does nothing. Long work polls isCancelled().
    virtual void main() {}

    // Marks the operation cancelled; running work stops when it next polls. A cancelled
    // operation that has not started finishes without running main(). Subclasses that hold
    // work elsewhere (a connection) override it to stop that work too, calling this first;
    // cancelAllOperations reaches the override.
    virtual void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const;
    bool isFinished() const;

    OperationQueuePriority queuePriority() const { return priority_.load(); }
    void setQueuePriority(OperationQueuePriority priority) { priority_.store(priority); }

    void setCompletionBlock(std::function<void()> block);
    std::string name() const;
    void setName(std::string name);

    // Waits up to timeout real seconds for the operation to finish; false on time-out.
    [[nodiscard]] bool waitUntilFinished(double timeout);

private:
    friend class OperationQueue;
    // Claims the operation for a queue; false when it is already queued or started.
    bool claimForQueue();

    enum class Phase { Idle, Executing, Finished };

    mutable std::mutex mutex_;
    std::condition_variable finishedCv_;
    Phase phase_ = Phase::Idle;
    bool queued_ = false;
    std::function<void()> completion_;
    std::string name_;
    std::atomic<bool> cancelled_{false};
    std::atomic<OperationQueuePriority> priority_{OperationQueuePriority::Normal};
};

}  // namespace platform::dispatch
