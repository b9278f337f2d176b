/*
 * Exercises dispatch queues, semaphores and groups with real threads, and delayed blocks with a
 * manual clock as well. The test thread acts as the main thread, so blocks posted to the main
 * queue wait until a test drives the main loop, while other queues work in the background. Blocks
 * capture locals by reference, so tests wait for them through a sync, a semaphore, a group or the
 * loop before those locals go away. Short waits show that something has not happened yet.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/RunLoop.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace platform::dispatch;

namespace dispatch_queue_test {

constexpr double kPatience = snapora::testing::kHangLimit;  // real seconds; only reached when something is broken

// The main loop is shared by the whole process, so it is reset after each test to keep leftovers
// out of the next one.
class DispatchQueueTest : public ::testing::Test {
protected:
    void TearDown() override { RunLoop::resetForTesting(); }
};

}  // namespace dispatch_queue_test
using namespace dispatch_queue_test;

TEST_F(DispatchQueueTest, SerialQueueRunsBlocksInOrderOneAtATime) {
    auto queue = DispatchQueue::createSerial("test.serial");
    std::vector<int> order;  // touched only by the queue's blocks
    std::atomic<int> inFlight{0}, maxInFlight{0};
    for (int i = 0; i < 200; ++i) {
        queue->async([&, i] {
            // If two blocks ever overlapped, the later one would see 2 here and the maximum would
            // no longer be 1.
            const int now = ++inFlight;
            maxInFlight = std::max(maxInFlight.load(), now);
            EXPECT_TRUE(queue->isCurrent());
            order.push_back(i);
            --inFlight;
        });
    }
    queue->sync([] {});  // FIFO: every block above has run
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(order[i], i);
    EXPECT_EQ(maxInFlight, 1);
    EXPECT_FALSE(queue->isCurrent());
}

TEST_F(DispatchQueueTest, DedicatedThreadQueueRunsEveryBlockOnItsOwnThread) {
    auto queue = DispatchQueue::createSerial("test.gl", /*dedicatedThread=*/true);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    // The lock matters when the test fails: a queue that used several threads would otherwise
    // corrupt the set instead of reporting its size.
    const auto record = [&] {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) {
        // Four callers make ten rounds of one async and one sync, so 80 records plus the last one
        // below must all name the same thread.
        callers.emplace_back([&] {
            for (int j = 0; j < 10; ++j) {
                queue->async(record);
                queue->sync([&] {
                    record();
                    EXPECT_TRUE(queue->isCurrent());
                });
            }
        });
    }
    for (auto& caller : callers) caller.join();
    // This runs behind all the blocks queued by the joined callers, so the set can be read without
    // the lock afterwards.
    queue->sync(record);

    ASSERT_EQ(threads.size(), 1u);
    const std::thread::id queueThread = *threads.begin();
    EXPECT_NE(queueThread, std::this_thread::get_id());
    for (auto& caller : callers) EXPECT_NE(queueThread, caller.get_id());
    EXPECT_FALSE(queue->isCurrent());
}

TEST_F(DispatchQueueTest, SyncToTheCurrentSerialQueueAborts) {
    // The threadsafe style starts the test program anew for the dying child instead of only
    // forking, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The inner sync waits for a block that cannot start until the outer one ends. The process
    // must abort rather than hang, with the queue's label in its message.
    EXPECT_DEATH(
        {
            auto queue = DispatchQueue::createSerial("test.self-sync", true);
            queue->sync([&] { queue->sync([] {}); });
        },
        "test.self-sync");
}

TEST_F(DispatchQueueTest, MainQueueSyncRunsInlineOnMainAndWaitsForTheLoopElsewhere) {
    bool inline_ = false;
    DispatchQueue::main()->sync([&] { inline_ = true; });
    EXPECT_TRUE(inline_);
    EXPECT_TRUE(DispatchQueue::main()->isCurrent());

    std::atomic<bool> ranOnMain{false}, done{false};
    // The worker blocks inside the sync until the main loop serves it. `done` is set after that,
    // so once the loop below sees it, `ranOnMain` has its final value.
    DispatchQueue::global()->async([&] {
        DispatchQueue::main()->sync([&] { ranOnMain = isMainThread(); });
        done = true;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, kPatience));
    EXPECT_TRUE(ranOnMain);
}

TEST_F(DispatchQueueTest, SuspendedSerialQueueHoldsBlocksUntilResumed) {
    auto queue = DispatchQueue::createSerial("test.suspend");
    DispatchSemaphore ran(0);
    std::atomic<int> count{0};
    // Suspensions are counted: two of them need two resumes before the block may run.
    queue->suspend();
    queue->suspend();
    queue->async([&] {
        ++count;
        ran.signal();
    });
    EXPECT_FALSE(ran.wait(0.02));
    queue->resume();
    EXPECT_FALSE(ran.wait(0.02));  // still suspended once
    queue->resume();
    EXPECT_TRUE(ran.wait(kPatience));
    EXPECT_EQ(count, 1);

    snapora::testing::LogCapture log;
    queue->resume();  // unbalanced: logged, harmless
    EXPECT_TRUE(log.contains("resume without suspend"));
    // Returns only if the queue still runs blocks after the extra resume.
    queue->sync([] {});
}

TEST_F(DispatchQueueTest, QueueSpecificValuesFollowTheRunningBlock) {
    // The address is the key, not the number stored there. Being static, it stays valid and
    // distinct for the whole run.
    static const int key = 0;
    int serialValue = 1, mainValue = 2;
    auto queue = DispatchQueue::createSerial("test.specific");
    queue->setSpecific(&key, &serialValue);
    DispatchQueue::main()->setSpecific(&key, &mainValue);

    void* seenInQueue = nullptr;
    queue->sync([&] { seenInQueue = DispatchQueue::getSpecific(&key); });
    EXPECT_EQ(seenInQueue, &serialValue);
    EXPECT_EQ(DispatchQueue::getSpecific(&key), &mainValue);  // main thread, outside any block

    // Starts as a non-null pointer, so the null found afterwards must have been written by the
    // thread, which runs on no queue.
    std::atomic<void*> seenOnPlainThread{&mainValue};
    std::thread([&] { seenOnPlainThread = DispatchQueue::getSpecific(&key); }).join();
    EXPECT_EQ(seenOnPlainThread, nullptr);

    // The main queue outlives this test but `mainValue` does not, so the pointer is taken out
    // again.
    DispatchQueue::main()->setSpecific(&key, nullptr);
    EXPECT_EQ(DispatchQueue::getSpecific(&key), nullptr);
}

TEST_F(DispatchQueueTest, SemaphoreTimesOutSignalsAndTries) {
    DispatchSemaphore semaphore(0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(semaphore.wait(0.02));
    // Allows 1 ms of slack below the 20 ms that were asked for.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19));
    EXPECT_FALSE(semaphore.tryWait());

    DispatchQueue::global()->async([&] { semaphore.signal(); });
    EXPECT_TRUE(semaphore.wait(kPatience));

    DispatchSemaphore two(2);
    EXPECT_TRUE(two.tryWait());
    // A time-out of zero still takes a unit that is there. It uses up the second of the two, so
    // the next try fails.
    EXPECT_TRUE(two.wait(0));
    EXPECT_FALSE(two.tryWait());
}

// A signal while a thread waits belongs to that thread: a try-wait right after it (a camera's next
// frame) cannot take the unit first, or a photo capture waiting for the frames' semaphore could
// wait for as long as frames keep coming.
TEST_F(DispatchQueueTest, ASignalGoesToTheWaiterNotToAQuickerTry) {
    DispatchSemaphore semaphore(0);
    std::atomic<bool> waiting{false}, woke{false};
    std::thread waiter([&] {
        // Set before the wait begins, so it only shows that the thread is about to block. The
        // sleep below covers the rest.
        waiting = true;
        woke = semaphore.wait(kPatience);
    });
    while (!waiting) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // inside its wait by now
    // The result tells whether a waiting thread received the unit. With no waiter the signal
    // further down returns false and the unit is kept.
    ASSERT_TRUE(semaphore.signal()) << "a waiter was there";
    EXPECT_FALSE(semaphore.tryWait()) << "the unit went to the waiter";
    waiter.join();
    EXPECT_TRUE(woke);
    // With nobody waiting a signal is a unit for anyone; a wait with time-out after it still gets it.
    EXPECT_FALSE(semaphore.signal());
    EXPECT_TRUE(semaphore.wait(0.01));
    EXPECT_FALSE(semaphore.tryWait());
}

TEST_F(DispatchQueueTest, GroupNotifiesOnceAllWorkLeft) {
    DispatchGroup group;
    std::atomic<int> finished{0};
    std::atomic<int> seenByNotify{-1};
    DispatchSemaphore gate(0);
    for (int i = 0; i < 8; ++i) {
        group.async(DispatchQueue::global(), [&] {
            ASSERT_TRUE(gate.wait(kPatience));
            ++finished;
        });
    }
    // With the eight blocks this makes nine entries. Opening the gate releases eight, and the
    // group stays occupied until the manual leave.
    group.enter();  // a manual participant
    bool notifiedOnMain = false;
    group.notify(DispatchQueue::main(), [&] {
        // Reads the count at the moment of notification: a notice sent too early would store less
        // than 8, and -1 means that none has come.
        seenByNotify = finished.load();
        notifiedOnMain = isMainThread();
    });
    EXPECT_FALSE(group.wait(0.01));
    for (int i = 0; i < 8; ++i) gate.signal();
    RunLoop::main().runFor(0.01);
    EXPECT_EQ(seenByNotify, -1);  // the manual participant is still inside

    group.leave();
    EXPECT_TRUE(group.wait(kPatience));
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return seenByNotify >= 0; }, kPatience));
    EXPECT_EQ(seenByNotify, 8);
    EXPECT_TRUE(notifiedOnMain);

    // An empty group notifies at once; an unbalanced leave is logged and ignored.
    bool immediate = false;
    group.notify(DispatchQueue::main(), [&] { immediate = true; });
    // Zero seconds is enough to serve a block that is already posted.
    RunLoop::main().runFor(0);
    EXPECT_TRUE(immediate);
    snapora::testing::LogCapture log;
    group.leave();
    EXPECT_TRUE(log.contains("without a matching enter"));
    // The ignored leave must not upset the count: the group is still empty, so a wait without time
    // succeeds.
    EXPECT_TRUE(group.wait(0));
}

TEST_F(DispatchQueueTest, WaitingWorkersDoNotStarveThePool) {
    // More blocks wait for a later block than the pool has cores; the later block must still run.
    const int waiters = static_cast<int>(std::thread::hardware_concurrency()) + 4;
    DispatchSemaphore release(0), done(0);
    for (int i = 0; i < waiters; ++i) {
        DispatchQueue::global()->async([&] {
            ASSERT_TRUE(release.wait(kPatience));
            done.signal();
        });
    }
    // Posted last and at low priority, so it gets its turn only if blocked workers do not use up
    // the pool. It gives one unit to each waiter.
    DispatchQueue::global(Priority::Low)->async([&release, waiters] {
        for (int i = 0; i < waiters; ++i) release.signal();
    });
    // Collects one signal from each waiter, so none is still inside its wait when the semaphores
    // go away.
    for (int i = 0; i < waiters; ++i) ASSERT_TRUE(done.wait(kPatience));
}

TEST_F(DispatchQueueTest, SerialQueueAfterRunsOnTheClock) {
    auto clock = std::make_shared<ManualClock>();
    Clock::setClock(clock);
    auto queue = DispatchQueue::createSerial("test.after");
    DispatchSemaphore ran(0);
    queue->after(0.5, [&] { ran.signal(); });
    EXPECT_FALSE(ran.wait(0.02));
    // At 0.4 the block is not due yet; the next step of 0.1 reaches 0.5 and releases it.
    clock->advance(0.4);
    EXPECT_FALSE(ran.wait(0.02));
    clock->advance(0.1);
    EXPECT_TRUE(ran.wait(kPatience));
    // The real clock must be back before the next delay, which would otherwise wait for an advance
    // that never comes.
    Clock::resetForTesting();

    // With the system clock a background thread waits for the due time.
    queue->after(0.01, [&] { ran.signal(); });
    EXPECT_TRUE(ran.wait(kPatience));
}
