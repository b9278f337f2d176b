// How a unit test waits on the main run loop for something that must happen.
//
// On the system clock a fixed run (`runFor(0.5)`) followed by an expectation that something
// changed fails on a busy machine (a loaded CI host, the thread sanitizer's build), where an
// animation, a queue's block or a server's answer takes many times longer than on an idle one.
// Wait for the change itself instead, with a limit that only bounds a hang; keep a fixed run only
// where it shows that nothing happens.
#pragma once

#include <chrono>
#include <functional>

#include "platform/dispatch/RunLoop.h"

namespace snapora::testing {

// The limit of a wait for something that must happen: it only bounds a hang, and a wait ends as
// soon as what it waits for has happened. Half of CTest's limit for one test.
constexpr double kHangLimit = 60;
// The same limit for a wait on a clock of the standard library (a condition, a future, a deadline).
constexpr std::chrono::seconds kHangTime{60};

// Serves the main run loop until `done` holds or `limit` seconds pass on the clock; answers
// `done`'s last value. (On a manual clock the loop moves the clock to each due timer meanwhile.)
inline bool runUntil(const std::function<bool()>& done, double limit = kHangLimit) {
    return platform::dispatch::RunLoop::main().runUntil(done, limit);
}

}  // namespace snapora::testing
