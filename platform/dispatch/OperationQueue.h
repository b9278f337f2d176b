// platform::dispatch::OperationQueue: stands in for the phone's operation queue.
// Reproduced: operations run on the shared pool's real threads, at most
//   maxConcurrentOperationCount at a time (default: no limit of its own); among waiting
//   operations the highest queue priority starts first, FIFO at equal priority; suspension (waiting
//   operations do not start, running ones continue); cancelAllOperations; operationCount and
//   operations (queued and running, in the order added); waitUntilAllOperationsAreFinished with a
//   time-out in real seconds; mainQueue() runs operations one at a time on the main run loop.
// Left out: dependencies between operations and quality-of-service classes.
// A queue dropped while operations are pending still runs them.
// Tests: tests/platform/dispatch/OperationQueueTest.cpp
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/Operation.h"

namespace platform::dispatch {

class OperationQueue {
public:
    static constexpr int kDefaultMaxConcurrentOperationCount = -1;

    OperationQueue();
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // The queue whose operations run on the main run loop.
    static std::shared_ptr<OperationQueue> mainQueue();

    void addOperation(std::shared_ptr<Operation> operation);
    void addOperationWithBlock(std::function<void()> block);

    int maxConcurrentOperationCount() const;
    // A count below 1 other than kDefaultMaxConcurrentOperationCount is read as 1.
    void setMaxConcurrentOperationCount(int count);
    bool isSuspended() const;
    void setSuspended(bool suspended);
    void cancelAllOperations();

    std::size_t operationCount() const;
    std::vector<std::shared_ptr<Operation>> operations() const;
    std::string name() const;
    void setName(std::string name);

    // Waits up to timeout real seconds for every operation added so far (and any added while
    // waiting) to finish; false on time-out.
    [[nodiscard]] bool waitUntilAllOperationsAreFinished(double timeout);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform::dispatch
