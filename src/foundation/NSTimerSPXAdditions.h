#pragma once

#include <functional>
#include <memory>

#include "platform/dispatch/Timer.h"

// NSTimerSPXAdditions: timers that run a callback, for the animations of the home, welcome,
// camera, gallery and stamp screens.
namespace NSTimerSPXAdditions {

// A timer scheduled on the current thread's run loop that calls `block` (without arguments) at
// each firing; an empty block makes a timer that does nothing. The timer keeps the callback
// until it is invalidated; the caller keeps the timer and invalidates it. The callback must not
// hold its owner strongly.
std::shared_ptr<platform::dispatch::Timer> scheduledTimerWithTimeInterval_block_repeats(double interval,
                                                                                        std::function<void()> block,
                                                                                        bool repeats);

}  // namespace NSTimerSPXAdditions
