/*
 * Drives a motion manager's accelerometer with a hand-set clock. The fixture installs a
 * ManualClock before each test and puts the manager's class-wide state and the clock back
 * afterwards. A test starts updates on the main queue with a handler that writes to its own
 * locals, then runs the main run loop for a span of clock time and checks those locals once runFor
 * returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/system/MotionManager.h"

using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::OperationQueue;
using platform::dispatch::RunLoop;
using platform::system::Acceleration;
using platform::system::AccelerometerData;
using platform::system::MotionManager;

namespace motion_manager_test {

class MotionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setClock(std::make_shared<ManualClock>());
        MotionManager::resetForTesting();
    }
    void TearDown() override {
        MotionManager::resetForTesting();
        Clock::resetForTesting();
    }
};

}  // namespace motion_manager_test
using namespace motion_manager_test;

// Readings come once per interval on the dispatch clock, on the main queue when asked, and carry
// the sensor's reading in force: upright until the script turns the device.
TEST_F(MotionManagerTest, ReadingsFollowTheIntervalAndTheScriptedSensor) {
    auto manager = std::make_shared<MotionManager>();
    EXPECT_TRUE(manager->isAccelerometerAvailable());
    EXPECT_DOUBLE_EQ(manager->accelerometerUpdateInterval(), 0.1);
    std::vector<AccelerometerData> readings;
    bool offMain = false;
    manager->startAccelerometerUpdatesToQueue_withHandler(OperationQueue::mainQueue(), [&](const auto& data, const auto& error) {
        EXPECT_FALSE(error);
        // The |= latches: one call off the main thread keeps the flag true for the check at the
        // end.
        offMain |= !platform::dispatch::isMainThread();
        if (data) readings.push_back(*data);
    });
    EXPECT_TRUE(manager->isAccelerometerActive());
    EXPECT_EQ(MotionManager::activeManagerCount(), 1u);

    const double start = Clock::now();
    // At 0.1 s apart, 0.35 s covers the ticks at 0.1, 0.2 and 0.3. Ending halfway between two
    // ticks keeps rounding from adding or losing one.
    RunLoop::main().runFor(0.35);
    ASSERT_EQ(readings.size(), 3u);
    EXPECT_EQ(readings[0].acceleration, (Acceleration{0, -1, 0}));
    EXPECT_NEAR(readings[0].timestamp - start, 0.1, 1e-9);
    EXPECT_NEAR(readings[2].timestamp - start, 0.3, 1e-9);

    MotionManager::setDeviceAcceleration({0.9, 0.1, -0.2});
    // From 0.35 to 0.45 only the tick at 0.4 falls due, the first since the sensor changed.
    RunLoop::main().runFor(0.1);
    ASSERT_EQ(readings.size(), 4u);
    EXPECT_EQ(readings[3].acceleration, (Acceleration{0.9, 0.1, -0.2}));
    ASSERT_TRUE(manager->accelerometerData());
    EXPECT_EQ(manager->accelerometerData()->acceleration, (Acceleration{0.9, 0.1, -0.2}));
    EXPECT_FALSE(offMain);

    // Stopped: no more readings, even after time passes.
    manager->stopAccelerometerUpdates();
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(readings.size(), 4u);
    EXPECT_FALSE(manager->isAccelerometerActive());
    EXPECT_EQ(MotionManager::activeManagerCount(), 0u);
}

// A released manager is never called back; a device without an accelerometer never starts.
TEST_F(MotionManagerTest, ReleasedOrMissingAccelerometerGivesNoReadings) {
    int calls = 0;
    auto manager = std::make_shared<MotionManager>();
    manager->setAccelerometerUpdateInterval(0.05);
    manager->startAccelerometerUpdatesToQueue_withHandler(OperationQueue::mainQueue(),
                                                          [&](const auto&, const auto&) { ++calls; });
    // Released while still started, without a stop: running updates must not keep the manager
    // alive. At 0.05 s apart, 0.3 s would otherwise have room for about six calls.
    manager.reset();
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(calls, 0);

    MotionManager::setAccelerometerAvailableForTesting(false);
    auto flat = std::make_shared<MotionManager>();
    EXPECT_FALSE(flat->isAccelerometerAvailable());
    flat->startAccelerometerUpdatesToQueue_withHandler(OperationQueue::mainQueue(),
                                                       [&](const auto&, const auto&) { ++calls; });
    // This manager keeps the default interval of 0.1 s, so about three readings would fit here had
    // the start taken effect.
    RunLoop::main().runFor(0.3);
    EXPECT_FALSE(flat->isAccelerometerActive());
    EXPECT_EQ(calls, 0);
}
