#pragma once

// TQNetworkActivity: the common library's count of running requests, which shows the platform's
// network-activity indicator while the count is above 0. begin shows it when the count was 0 and
// adds one; end takes one away (never below 0) and hides it at once when the count reaches 0.
// Class-level state under one lock; any thread.
// Tests: tests/net/TQURLConnectionOperationTest.cpp
class TQNetworkActivity {
public:
    TQNetworkActivity() = delete;

    static void begin();
    static void end();

    static int countForTesting();
    static void resetForTesting();
};
