#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "support/Waits.h"

using namespace platform::dispatch;

namespace run_loop_test {

double realNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Every test runs the main loop on a manual clock starting at 1000.
class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setClock(clock); }
    void TearDown() override {
        RunLoop::resetForTesting();
        Clock::resetForTesting();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop& loop = RunLoop::main();
};

}  // namespace run_loop_test
using namespace run_loop_test;

TEST_F(RunLoopTest, PostedTasksRunInOrderAndTimersByFireDate) {
    std::vector<std::string> order;
    Timer::scheduledTimer(0.2, false, [&] { order.push_back("timer 0.2"); });
    Timer::scheduledTimer(0.1, false, [&] { order.push_back("timer 0.1 a"); });
    Timer::scheduledTimer(0.1, false, [&] { order.push_back("timer 0.1 b"); });
    loop.post([&] {
        order.push_back("post 1");
        loop.post([&] { order.push_back("post 3 (posted by 1)"); });
    });
    loop.post([&] { order.push_back("post 2"); });

    loop.runFor(0.5);

    const std::vector<std::string> expected = {"post 1", "post 2", "post 3 (posted by 1)", "timer 0.1 a",
                                               "timer 0.1 b", "timer 0.2"};
    EXPECT_EQ(order, expected);
}

TEST_F(RunLoopTest, ThreeVirtualSecondsOfTimersTakeNoRealTime) {
    int ticks = 0;
    std::vector<double> tickTimes;
    bool early = false, late = false;
    Timer::scheduledTimer(1.0, true, [&] {
        ++ticks;
        tickTimes.push_back(Clock::now());
    });
    Timer::scheduledTimer(2.5, false, [&] { early = true; });
    Timer::scheduledTimer(3.5, false, [&] { late = true; });

    const double realStart = realNow();
    loop.runFor(3.0);

    EXPECT_LT(realNow() - realStart, 0.5);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(tickTimes, (std::vector<double>{1001.0, 1002.0, 1003.0}));
    EXPECT_TRUE(early);
    EXPECT_FALSE(late);
    EXPECT_DOUBLE_EQ(Clock::now(), 1003.0);
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsBeatAndSkipsMissedFirings) {
    int ticks = 0;
    auto timer = Timer::scheduledTimer(0.1, true, [&] { ++ticks; });
    loop.runFor(1.0);
    EXPECT_EQ(ticks, 10);  // no drift from summing 0.1 ten times

    // The loop was not running for 0.35 s: one late firing, then back on the 0.1 beat.
    clock->advance(0.35);
    loop.runFor(0.0);
    EXPECT_EQ(ticks, 11);
    EXPECT_NEAR(timer->fireDate(), 1001.4, 1e-9);
    timer->invalidate();
}

TEST_F(RunLoopTest, InvalidateFromTheCallbackStopsTheTimerAndReleasesItsCapture) {
    auto owner = std::make_shared<int>(7);
    std::weak_ptr<int> watch = owner;
    int ticks = 0;
    auto timer = Timer::scheduledTimer(0.5, true, [&ticks, owner](Timer& self) {
        if (++ticks == 2) self.invalidate();
    });
    owner.reset();
    ASSERT_FALSE(watch.expired());  // the timer's callback holds it

    loop.runFor(5.0);

    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(watch.expired());
}

TEST_F(RunLoopTest, OneShotTimerInvalidatesAfterFiringUnlessRearmed) {
    int plain = 0, rearmed = 0;
    auto once = Timer::scheduledTimer(0.1, false, [&] { ++plain; });
    auto again = Timer::scheduledTimer(0.1, false, [&](Timer& self) {
        if (++rearmed < 3) self.setFireDate(Clock::now() + 0.2);
    });
    loop.runFor(2.0);
    EXPECT_EQ(plain, 1);
    EXPECT_FALSE(once->isValid());
    EXPECT_EQ(rearmed, 3);
    EXPECT_FALSE(again->isValid());
}

TEST_F(RunLoopTest, SetFireDateMovesATimerAndFireRunsItByHand) {
    int ticks = 0;
    auto timer = Timer::scheduledTimer(10.0, false, [&] { ++ticks; });
    timer->setFireDate(Clock::now() + 0.5);
    loop.runFor(0.4);
    EXPECT_EQ(ticks, 0);
    loop.runFor(0.2);
    EXPECT_EQ(ticks, 1);

    auto manual = Timer::scheduledTimer(10.0, true, [&] { ++ticks; });
    manual->fire();
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(manual->isValid());  // firing a repeating timer by hand keeps its schedule
    EXPECT_DOUBLE_EQ(manual->fireDate(), Clock::now() + 10.0);
    manual->invalidate();
    manual->fire();
    EXPECT_EQ(ticks, 2);
}

TEST_F(RunLoopTest, DelayedPerformsAreCancelledByTargetAndByName) {
    int a = 0, b = 0;
    std::vector<std::string> fired;
    const auto record = [&](std::string what) { return [&fired, what] { fired.push_back(what); }; };
    loop.performAfterDelay(&a, "hide", record("a.hide"), 1.0);
    loop.performAfterDelay(&a, "show", record("a.show"), 1.0);
    loop.performAfterDelay(&b, "hide", record("b.hide"), 1.0);
    loop.performAfterDelay(&b, "show", record("b.show"), 0.0);

    loop.cancelPreviousPerformRequests(&b, "hide");
    loop.runFor(0.0);
    EXPECT_EQ(fired, std::vector<std::string>{"b.show"});  // zero delay waits for the next turn only

    loop.cancelPreviousPerformRequests(&a);
    loop.performAfterDelay(&a, "again", record("a.again"), 0.5);
    loop.runFor(2.0);
    EXPECT_EQ(fired, (std::vector<std::string>{"b.show", "a.again"}));
}

TEST_F(RunLoopTest, NestedRunServesTimersButNeverReentersARunningCallback) {
    int outerEntries = 0, innerTicks = 0, maxDepth = 0;
    bool dismissed = false;
    Timer::scheduledTimer(0.1, true, [&](Timer& self) {
        ++outerEntries;
        self.invalidate();
        // Wait for a "dismissal" the way the system's helpers do: run the loop in small steps.
        Timer::scheduledTimer(0.3, false, [&] { dismissed = true; });
        while (!dismissed) loop.runFor(0.05);
    });
    Timer::scheduledTimer(0.05, true, [&] {
        ++innerTicks;
        maxDepth = std::max(maxDepth, loop.runDepth());
    });
    loop.runFor(0.5);
    EXPECT_EQ(outerEntries, 1);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(maxDepth, 2);        // the other timer fired inside the nested run
    EXPECT_EQ(innerTicks, 10);     // and on its beat throughout
}

TEST_F(RunLoopTest, RunningTaskIsNotReenteredByANestedRun) {
    int entries = 0;
    std::function<void()> task = [&] {
        ++entries;
        loop.runFor(0.1);
    };
    loop.post(task);
    loop.post([&] { ++entries; });
    loop.runFor(0.0);
    EXPECT_EQ(entries, 2);
}

TEST_F(RunLoopTest, WorkPostedFromOtherThreadsIsServedOnTheMainThread) {
    std::atomic<int> served{0};
    std::atomic<bool> onMain{true};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 25; ++j)
                loop.post([&] {
                    onMain = onMain && isMainThread();
                    ++served;
                });
        });
    }
    EXPECT_TRUE(loop.runUntil([&] { return served == 100; }, snapora::testing::kHangLimit));
    for (auto& t : threads) t.join();
    EXPECT_TRUE(onMain);
}

TEST_F(RunLoopTest, BackgroundWorkTakesNoVirtualTime) {
    // A repeating refresh timer must not race the clock ahead while a background block works.
    auto refresh = Timer::scheduledTimer(0.1, true, [] {});
    double resultTime = 0, animationDone = 0;
    DispatchQueue::global()->async([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        DispatchQueue::main()->async([&] {
            resultTime = Clock::now();
            Timer::scheduledTimer(0.3, false, [&] { animationDone = Clock::now(); });
        });
    });
    EXPECT_TRUE(loop.runUntil([&] { return animationDone > 0; }, snapora::testing::kHangLimit));
    EXPECT_DOUBLE_EQ(resultTime, 1000.0);
    EXPECT_DOUBLE_EQ(animationDone, 1000.3);
    refresh->invalidate();
}

TEST_F(RunLoopTest, DelayedBlocksOfEveryQueueFollowTheClock) {
    std::vector<std::string> order;
    std::atomic<bool> backgroundOnMain{true};
    DispatchQueue::main()->after(2.0, [&] { order.push_back("main 2.0"); });
    DispatchQueue::global()->after(1.0, [&] {
        backgroundOnMain = isMainThread();
        DispatchQueue::main()->async([&] { order.push_back("global 1.0"); });
    });
    loop.runFor(1.5);
    EXPECT_EQ(order, std::vector<std::string>{"global 1.0"});
    EXPECT_FALSE(backgroundOnMain);
    loop.runFor(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"global 1.0", "main 2.0"}));
}

TEST_F(RunLoopTest, StopEndsTheInnermostRunAndRunUntilTimesOut) {
    Timer::scheduledTimer(0.5, false, [&] { loop.stop(); });
    loop.run();
    EXPECT_DOUBLE_EQ(Clock::now(), 1000.5);

    // A stop with no run active makes the next run return at once.
    loop.stop();
    loop.runFor(10.0);
    EXPECT_DOUBLE_EQ(Clock::now(), 1000.5);

    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.05));
    EXPECT_DOUBLE_EQ(Clock::now(), 1000.55);
}

TEST_F(RunLoopTest, OtherThreadsHaveTheirOwnLoopWhoseTimersFollowTheMainLoopsTime) {
    std::atomic<bool> scheduled{false}, fired{false};
    std::thread worker([&] {
        RunLoop& own = RunLoop::current();
        EXPECT_NE(&own, &RunLoop::main());
        EXPECT_TRUE(own.isCurrent());
        EXPECT_FALSE(isMainThread());
        Timer::scheduledTimer(0.2, false, [&] { fired = true; });
        scheduled = true;
        EXPECT_TRUE(own.runUntil([&] { return fired.load(); }, snapora::testing::kHangLimit));
    });
    while (!scheduled) std::this_thread::yield();
    // The worker waits for its timer without moving the clock: time is the main loop's to move.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_DOUBLE_EQ(Clock::now(), 1000.0);
    EXPECT_FALSE(fired);
    loop.runFor(0.3);
    worker.join();
    EXPECT_TRUE(fired);
    EXPECT_DOUBLE_EQ(Clock::now(), 1000.3);
    EXPECT_TRUE(isMainThread());
    EXPECT_EQ(&RunLoop::current(), &RunLoop::main());
}

TEST_F(RunLoopTest, QueueBlockRunningItsOwnLoopDoesNotHoldTheClock) {
    // A block on a dedicated-thread queue waits by running its thread's loop in small steps
    // (as an offline writer does) for a flag set by a main-loop timer.
    auto queue = DispatchQueue::createSerial("test.writer", /*dedicatedThread=*/true);
    std::atomic<bool> ready{false}, finished{false};
    Timer::scheduledTimer(0.5, false, [&] { ready = true; });
    queue->async([&] {
        while (!ready) RunLoop::current().runFor(0.1);
        finished = true;
    });
    const double realStart = realNow();
    EXPECT_TRUE(loop.runUntil([&] { return finished.load(); }, snapora::testing::kHangLimit));
    EXPECT_LT(realNow() - realStart, 0.3);  // a block counted as working would cost 0.1 s a step
}

TEST(RunLoopSystemClockTest, TimersFireInRealTime) {
    Clock::resetForTesting();
    RunLoop::resetForTesting();
    bool fired = false;
    const double start = Clock::now();
    Timer::scheduledTimer(0.02, false, [&] { fired = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fired; }, snapora::testing::kHangLimit));
    EXPECT_GE(Clock::now() - start, 0.02);
}

// A predicate turned by another thread that posts nothing to the loop (a counter, a file): the
// wait ends once it holds, on the system clock and on a manual one, not at the timeout.
TEST(RunLoopSystemClockTest, RunUntilSeesAPredicateAnotherThreadTurnsWithoutPosting) {
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual clock" : "system clock");
        Clock::resetForTesting();
        RunLoop::resetForTesting();
        if (manual) Clock::setClock(std::make_shared<ManualClock>());
        std::atomic<bool> turned{false};
        // Turned once the loop is likely waiting; either way the wait must end with it.
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            turned = true;
        });
        const auto start = std::chrono::steady_clock::now();
        constexpr double kTimeout = 60;  // half of it is far past any busy machine's delay
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return turned.load(); }, kTimeout));
        other.join();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), kTimeout / 2)
            << "the wait ran to its timeout";
    }
    Clock::resetForTesting();
    RunLoop::resetForTesting();
}
