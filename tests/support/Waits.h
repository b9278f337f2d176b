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
#include <thread>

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

// The same for what no main-loop work announces (a file another thread writes, a state a test
// moves on by hand): serves the main run loop in turns of at most 50 ms, looking at `done` after
// each, until it holds or `limit` seconds of real time pass. `step`, when given, runs before each
// turn (a manual clock moved on, a fixed run of the test's own). Answers `done`'s last value.
inline bool pollUntil(const std::function<bool()>& done, const std::function<void()>& step = nullptr,
                      double limit = kHangLimit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        if (step) step();
        platform::dispatch::RunLoop::main().runUntil(done, 0.05);
    }
    return true;
}

// Sleeps a millisecond at a time until `done` holds, for what other threads do while the test's
// thread serves no run loop, for at most `limit` of real time. Answers `done`'s last value.
inline bool sleepUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration limit = kHangTime) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace snapora::testing
