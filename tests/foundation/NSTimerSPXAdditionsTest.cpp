/*
 * Checks timers that call a callback, both repeating and single, by running the current run loop
 * for set times and counting the firings.
 */
#include <gtest/gtest.h>

#include "foundation/NSTimerSPXAdditions.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"

using namespace platform::dispatch;

TEST(NSTimerSPXAdditionsTest, CallsTheCallbackAtEachFiringUntilInvalidated) {
    // A manual clock stands in for the real one before a timer is made, so the counts do not
    // depend on the machine's speed.
    Clock::setClock(std::make_shared<ManualClock>());
    int fired = 0;
    auto repeating = NSTimerSPXAdditions::scheduledTimerWithTimeInterval_block_repeats(0.5, [&fired] { ++fired; }, true);
    // Firings fall at 0.5, 1.0 and 1.5 seconds; the next would be due at 2.0.
    RunLoop::current().runFor(1.6);
    EXPECT_EQ(fired, 3);
    repeating->invalidate();
    RunLoop::current().runFor(2.0);
    EXPECT_EQ(fired, 3);

    int once = 0;
    auto single = NSTimerSPXAdditions::scheduledTimerWithTimeInterval_block_repeats(0.1, [&once] { ++once; }, false);
    RunLoop::current().runFor(1.0);
    EXPECT_EQ(once, 1);
    // A single timer becomes invalid by itself once it has fired.
    EXPECT_FALSE(single->isValid());

    // A timer without a callback fires harmlessly.
    auto empty = NSTimerSPXAdditions::scheduledTimerWithTimeInterval_block_repeats(0.1, nullptr, false);
    RunLoop::current().runFor(0.5);
    EXPECT_FALSE(empty->isValid());
    Clock::resetForTesting();
}
