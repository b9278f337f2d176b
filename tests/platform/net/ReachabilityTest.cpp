/*
 * Checks how a network status is worked out from a list of interfaces, how a monitor announces
 * changes of it, and how connections fail when the status rules them out. The override is static
 * state that monitors, systemStatus and URLConnection all follow, so the tests that rely on it set
 * it before they make a monitor or send a request. A monitor's notifications arrive while the main
 * run loop is being turned, which is why the test turns that loop itself. The last test covers the
 * activity indicator, whose visibility and handler are static too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/NetworkActivityIndicator.h"
#include "platform/net/Reachability.h"
#include "platform/net/URLConnection.h"
#include "support/ContentServer.h"
#include "support/Waits.h"

using namespace platform::net;
using platform::dispatch::RunLoop;
using platform::foundation::NotificationCenter;

TEST(ReachabilityTest, StatusComesFromTheInterfaces) {
    using I = Reachability::Interface;
    const I loopback{"lo", true, true, true, true, false};
    const I ethernet{"eth0", true, true, false, true, false};
    const I wifi{"wlp2s0", true, true, false, true, true};
    const I modem{"wwan0", true, true, false, true, false};
    // Each of these copies differs from a working interface in one field, so that field alone
    // accounts for NotReachable in its row.
    I down = ethernet;
    down.running = false;
    I linkLocalOnly = wifi;
    linkLocalOnly.hasRoutableAddress = false;

    struct Row {
        const char* name;
        std::vector<I> interfaces;
        NetworkStatus expected;
    };
    // The ethernet and modem entries carry the same flags and differ in name alone, so the name is
    // what makes wwan0 cellular. A wired link is reported as ReachableViaWiFi, and in the last row
    // wireless wins although the modem comes first in the list.
    const Row rows[] = {
        {"loopback only", {loopback}, NetworkStatus::NotReachable},
        {"a link without carrier", {loopback, down}, NetworkStatus::NotReachable},
        {"wireless with a link-local address only", {linkLocalOnly}, NetworkStatus::NotReachable},
        {"ethernet", {loopback, ethernet}, NetworkStatus::ReachableViaWiFi},
        {"modem", {loopback, modem}, NetworkStatus::ReachableViaWWAN},
        {"modem and wireless", {modem, wifi}, NetworkStatus::ReachableViaWiFi},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Reachability::statusForInterfaces(row.interfaces), row.expected);
    }
    // Cellular sets two bits, so code that tests just the reachable bit still sees a connection.
    EXPECT_EQ(Reachability::flagsForStatus(NetworkStatus::ReachableViaWWAN),
              kReachabilityFlagsReachable | kReachabilityFlagsIsWWAN);
    EXPECT_EQ(Reachability::flagsForStatus(NetworkStatus::NotReachable), 0u);
    // The machine's own interfaces always include the loopback, which never counts.
    const auto interfaces = Reachability::currentInterfaces();
    EXPECT_TRUE(std::any_of(interfaces.begin(), interfaces.end(), [](const I& i) { return i.loopback; }));
}

TEST(ReachabilityTest, OverrideChangesAreAnnouncedOnTheStartingRunLoop) {
    // Set before the monitor is made, so the starting status is known and the first change to be
    // announced is the one to WWAN.
    Reachability::setOverrideStatus(NetworkStatus::ReachableViaWiFi);
    auto monitor = Reachability::reachabilityForInternetConnection();
    EXPECT_EQ(monitor->currentReachabilityStatus(), NetworkStatus::ReachableViaWiFi);

    std::vector<NetworkStatus> seen;
    std::vector<bool> onMain;
    auto token = NotificationCenter::defaultCenter().addObserver(
        kReachabilityChangedNotification, monitor.get(), [&](const platform::foundation::Notification& note) {
            auto object = std::dynamic_pointer_cast<Reachability>(note.object);
            // The status is read from the object the notification carries. If that were missing or
            // of another type, NotReachable would be recorded and the check of seen[0] would fail.
            seen.push_back(object ? object->currentReachabilityStatus() : NetworkStatus::NotReachable);
            onMain.push_back(platform::dispatch::isMainThread());
        });
    ASSERT_TRUE(monitor->startNotifier());

    // Changed from another thread: the notification still comes on the main loop.
    std::thread([] { Reachability::setOverrideStatus(NetworkStatus::ReachableViaWWAN); }).join();
    // The thread that made the change has already been joined, so the notification has to be
    // delivered by this loop.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return seen.size() == 1; }, snapora::testing::kHangLimit));
    EXPECT_EQ(seen[0], NetworkStatus::ReachableViaWWAN);
    EXPECT_TRUE(monitor->reachabilityFlags() & kReachabilityFlagsIsWWAN);

    Reachability::setOverrideStatus(NetworkStatus::ReachableViaWWAN);  // no change, no notification
    Reachability::setOverrideStatus(NetworkStatus::NotReachable);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return seen.size() == 2; }, snapora::testing::kHangLimit));
    // Had the repeated WWAN been announced, it would stand here in second place instead of
    // NotReachable.
    EXPECT_EQ(seen[1], NetworkStatus::NotReachable);
    EXPECT_EQ(monitor->reachabilityFlags(), 0u);
    EXPECT_EQ(onMain, (std::vector<bool>{true, true}));

    monitor->stopNotifier();
    Reachability::setOverrideStatus(NetworkStatus::ReachableViaWiFi);
    // A notification that must not come can't be waited for, so the loop gets a tenth of a second
    // in which a stray one would show up.
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(seen.size(), 2u);
}

TEST(ReachabilityTest, WithoutANetworkConnectionsFailAtOnce) {
    snapora::testing::TestContentServer server;
    server->setContent("/x", "{}");
    URLRequest request(*platform::foundation::URL::URLWithString(server.url("/x")));
    platform::foundation::Error error;

    Reachability::setOverrideStatus(NetworkStatus::NotReachable);
    EXPECT_FALSE(URLConnection::sendSynchronousRequest(request, nullptr, &error));
    EXPECT_EQ(error.code, kURLErrorNotConnectedToInternet);

    // There is a network now, but a cellular one that the request refuses, and that gives the same
    // error code as having none.
    Reachability::setOverrideStatus(NetworkStatus::ReachableViaWWAN);
    request.setAllowsCellularAccess(false);
    EXPECT_FALSE(URLConnection::sendSynchronousRequest(request, nullptr, &error));
    EXPECT_EQ(error.code, kURLErrorNotConnectedToInternet);
    // Neither refused request got as far as the server; both were turned down before anything was
    // sent.
    EXPECT_TRUE(server->requests().empty());

    request.setAllowsCellularAccess(true);
    // The status is still WWAN, so the request's own permission is the one thing that changed
    // between failure and success.
    EXPECT_TRUE(URLConnection::sendSynchronousRequest(request, nullptr, &error));
}

TEST(ReachabilityTest, TheEnvironmentSetsTheOverrideAtStart) {
    setenv("SNAPORA_REACHABILITY", "cellular", 1);
    // The variable is read again on a reset, so it has to be set first: "cellular" then gives WWAN
    // and "none" gives NotReachable.
    Reachability::resetForTesting();
    EXPECT_EQ(Reachability::systemStatus(), NetworkStatus::ReachableViaWWAN);
    setenv("SNAPORA_REACHABILITY", "none", 1);
    Reachability::resetForTesting();
    EXPECT_EQ(Reachability::systemStatus(), NetworkStatus::NotReachable);
    unsetenv("SNAPORA_REACHABILITY");
    Reachability::resetForTesting();
    // With the variable gone, a reset leaves no override at all rather than the last one.
    EXPECT_FALSE(Reachability::overrideStatus());
}

TEST(NetworkActivityIndicatorTest, HandlerHearsOnlyChanges) {
    std::vector<bool> heard;
    NetworkActivityIndicator::setChangeHandler([&](bool visible) { heard.push_back(visible); });
    NetworkActivityIndicator::setNetworkActivityIndicatorVisible(true);
    NetworkActivityIndicator::setNetworkActivityIndicatorVisible(true);
    NetworkActivityIndicator::setNetworkActivityIndicatorVisible(false);
    // Three calls, two entries: the second true changes nothing and is not passed on. The first
    // true is heard because the indicator starts out hidden.
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(NetworkActivityIndicator::isNetworkActivityIndicatorVisible());
}
