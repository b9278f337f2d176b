#pragma once

// SPXNetworkActivity: counts the system's running server requests and shows the status bar's
// network activity indicator while any runs. Class-level state only: the count and one pending
// hide timer.
//
// begin shows the indicator when the count was 0 and adds one; end takes one away and, when
// the count reaches 0, schedules the hide 1.8 s later on the main run loop (a new end replaces
// a pending hide). begin also cancels a pending hide, so a request that starts inside those
// 1.8 s keeps the indicator on while it runs. end never takes the count below 0.
// Main thread only: the request operations post begin and end to the main run loop.
// Tests: tests/net/SPXURLConnectionOperationTest.cpp
class SPXNetworkActivity {
public:
    SPXNetworkActivity() = delete;

    static constexpr double kHideDelay = 1.8;

    static void begin();
    static void end();
    // The hide timer's target: hides the indicator and drops the timer.
    static void stopTimer();

    static int countForTesting();
    // Count 0, no pending hide, indicator hidden.
    static void resetForTesting();
};
