/*
 * Checks how an operation queue orders, holds, cancels and finishes its operations. Tests narrow
 * the concurrency and use suspension, gates or flags to bring the queue into a known state before
 * they look at it; the main queue test drives the main loop itself. Operations write into locals
 * of the test through pointers or references, so each test waits for them to finish before it
 * reads the results and returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/BlockOperation.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace platform::dispatch;

namespace {

constexpr double kPatience = snapora::testing::kHangLimit;  // real seconds; only reached when something is broken

// An operation that records when it runs and optionally waits at a gate until released.
class GatedOperation : public Operation {
public:
    // The log, its mutex and the gate are borrowed and must outlive the operation. A null gate
    // means that it finishes right after logging.
    GatedOperation(int id, std::vector<int>* log, std::mutex* logMutex, DispatchSemaphore* gate = nullptr)
        : id_(id), log_(log), logMutex_(logMutex), gate_(gate) {}

    void main() override {
        {
            // The lock covers only the logging. Held during the wait at the gate, it would block
            // other operations that share the log.
            std::lock_guard lock(*logMutex_);
            log_->push_back(id_);
        }
        // Stays false when the wait runs out of time, so the flag also tells a real release from a
        // time-out.
        if (gate_) ranToGate = gate_->wait(kPatience);
    }

    std::atomic<bool> ranToGate{false};

private:
    int id_;
    std::vector<int>* log_;
    std::mutex* logMutex_;
    DispatchSemaphore* gate_;
};

}  // namespace

TEST(OperationQueueTest, ConcurrencyLimitIsNeverExceeded) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(2);
    std::atomic<int> inFlight{0}, maxInFlight{0}, ran{0};
    for (int i = 0; i < 24; ++i) {
        queue.addOperationWithBlock([&] {
            const int now = ++inFlight;
            int seen = maxInFlight.load();
            // Raises the maximum without losing a concurrent update. A failed exchange reloads
            // `seen`: with `now` at 1 and another thread having stored 2, the loop ends and the 2
            // stays.
            while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {}
            // Keeps each operation in flight long enough for two to overlap, which the exact check
            // for 2 below needs.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --inFlight;
            ++ran;
        });
    }
    ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(kPatience));
    EXPECT_EQ(ran, 24);
    EXPECT_EQ(maxInFlight, 2);  // the limit was reached and never passed
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueueTest, HigherPriorityStartsFirstAndEqualPrioritiesKeepTheirOrder) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    // Nothing may start while the rows are added, or operation 1 would run before the higher
    // priorities arrive.
    queue.setSuspended(true);
    std::vector<int> log;
    std::mutex logMutex;
    const struct {
        int id;
        OperationQueuePriority priority;
    } rows[] = {
        {1, OperationQueuePriority::Normal}, {2, OperationQueuePriority::Low},
        {3, OperationQueuePriority::VeryHigh}, {4, OperationQueuePriority::Normal},
        {5, OperationQueuePriority::High}, {6, OperationQueuePriority::VeryLow},
        {7, OperationQueuePriority::VeryHigh},
    };
    for (const auto& row : rows) {
        auto operation = std::make_shared<GatedOperation>(row.id, &log, &logMutex);
        operation->setQueuePriority(row.priority);
        queue.addOperation(operation);
    }
    EXPECT_EQ(queue.operationCount(), 7u);
    queue.setSuspended(false);
    ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(kPatience));
    // VeryHigh gives 3 and 7 in the order they were added, then 5 as High, 1 and 4 as Normal, 2 as
    // Low and 6 as VeryLow.
    EXPECT_EQ(log, (std::vector<int>{3, 7, 5, 1, 4, 2, 6}));
}

TEST(OperationQueueTest, SuspensionHoldsWaitingOperationsButNotRunningOnes) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::vector<int> log;
    std::mutex logMutex;
    DispatchSemaphore gate(0);
    auto first = std::make_shared<GatedOperation>(1, &log, &logMutex, &gate);
    auto second = std::make_shared<GatedOperation>(2, &log, &logMutex);
    queue.addOperation(first);
    queue.addOperation(second);
    // Wait until the first is inside its work, then suspend.
    snapora::testing::sleepUntil([&] { return first->isExecuting(); });
    ASSERT_TRUE(first->isExecuting());
    // The order matters: the first operation must already be running, and the gate still closed,
    // or the second could start before the suspension holds.
    queue.setSuspended(true);
    gate.signal();
    ASSERT_TRUE(first->waitUntilFinished(kPatience));
    EXPECT_TRUE(first->ranToGate);
    EXPECT_FALSE(second->waitUntilFinished(0.02));
    EXPECT_FALSE(queue.waitUntilAllOperationsAreFinished(0.01));
    // Only the second operation is left; the finished first one no longer counts.
    EXPECT_EQ(queue.operationCount(), 1u);

    queue.setSuspended(false);
    ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(kPatience));
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST(OperationQueueTest, CancelAllStopsPollingWorkAndSkipsWaitingWork) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::atomic<bool> started{false}, sawCancel{false}, waitingRan{false};
    std::atomic<int> completions{0};
    // Made with an empty block first, because the polling block needs the operation's own address.
    // It captures a raw pointer, since a shared one would make the operation keep itself alive.
    auto polling = BlockOperation::make([&] {});
    polling->addExecutionBlock([&, raw = polling.get()] {
        started = true;
        snapora::testing::sleepUntil([&] { return raw->isCancelled(); });
        sawCancel = raw->isCancelled();
    });
    polling->setCompletionBlock([&] { ++completions; });
    auto waiting = BlockOperation::make([&] { waitingRan = true; });
    waiting->setCompletionBlock([&] { ++completions; });
    queue.addOperation(polling);
    queue.addOperation(waiting);
    snapora::testing::sleepUntil([&] { return started.load(); });
    ASSERT_TRUE(started);

    // The running operation only has its flag set and must notice that itself, while the waiting
    // one finishes without running its block.
    queue.cancelAllOperations();
    ASSERT_TRUE(queue.waitUntilAllOperationsAreFinished(kPatience));
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(waitingRan);
    EXPECT_TRUE(waiting->isCancelled() && waiting->isFinished());
    // Completion blocks run even for cancelled operations (after they finish).
    snapora::testing::sleepUntil([&] { return completions >= 2; });
    EXPECT_EQ(completions, 2);
}

TEST(OperationQueueTest, AnOperationRunsOnceAndOnOneQueueOnly) {
    snapora::testing::LogCapture log;
    OperationQueue first, second;
    std::atomic<int> runs{0};
    auto operation = BlockOperation::make([&] { ++runs; });
    first.addOperation(operation);
    second.addOperation(operation);  // ignored (logged)
    ASSERT_TRUE(operation->waitUntilFinished(kPatience));
    // The operation has already finished, so a second start must neither run the block again nor
    // change its state.
    operation->start();  // ignored (logged)
    ASSERT_TRUE(first.waitUntilAllOperationsAreFinished(kPatience));
    EXPECT_EQ(runs, 1);
    // The refused operation was not added to the second queue's count.
    EXPECT_EQ(second.operationCount(), 0u);
    EXPECT_TRUE(log.contains("already queued or started"));
    EXPECT_TRUE(log.contains("already started"));
}

TEST(OperationQueueTest, MainQueueRunsOperationsOnTheMainLoop) {
    std::atomic<bool> onMain{false};
    OperationQueue::mainQueue()->addOperationWithBlock([&] { onMain = isMainThread(); });
    // The operation needs this very thread, so the loop is driven until the queue is empty instead
    // of blocking in a wait.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return OperationQueue::mainQueue()->operationCount() == 0; }, kPatience));
    EXPECT_TRUE(onMain);
}
