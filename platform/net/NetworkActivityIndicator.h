#pragma once

#include <functional>

namespace platform::net {

// platform::net::NetworkActivityIndicator: stands in for the application's network activity
// indicator flag (the spinner in the phone's status bar). A process-wide Boolean that the
// system's request counters switch; the application layer (or a test) may install a handler that
// is told each change, on the thread that made it.
// Thread-safe. Tests: tests/platform/net/ReachabilityTest.cpp
class NetworkActivityIndicator {
public:
    static bool isNetworkActivityIndicatorVisible();
    // Sets the flag; the handler runs only when the value changes.
    static void setNetworkActivityIndicatorVisible(bool visible);
    // Replaces the change handler (nullptr removes it). It must not set the flag itself.
    static void setChangeHandler(std::function<void(bool visible)> handler);
    // Hidden, no handler.
    static void resetForTesting();
};

}  // namespace platform::net
