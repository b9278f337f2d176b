/*
 * Tests SPXReachability on a simulated network. A status set through Reachability's override
 * travels through the monitor to SPXReachability, which updates m_connect and m_status, calls its
 * delegate and posts a notification on the main thread. The fixture counts those notifications,
 * and the tests must run the main loop to see them. The codes of m_status are 0 for cellular, 1
 * for Wi-Fi and 2 for no network.
 */
#include <gtest/gtest.h>

#include "net/SPXReachability.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "support/Waits.h"

using platform::dispatch::RunLoop;
using platform::foundation::NotificationCenter;
using platform::net::NetworkStatus;
using platform::net::Reachability;

namespace spx_reachability_test {

// The tests read calls right after switchTo returns, so the delegate has to be told by the time
// the broadcast has been seen.
class CountingDelegate : public SPXReachabilityDelegate {
public:
    void reachabilityChanged() override { ++calls; }
    int calls = 0;
};

class SPXReachabilityTest : public ::testing::Test {
protected:
    // The override comes before any start, so each test begins on Wi-Fi whatever network the
    // machine has. The observer names no sender because the broadcast carries no object.
    void SetUp() override {
        Reachability::resetForTesting();
        Reachability::setOverrideStatus(NetworkStatus::ReachableViaWiFi);
        observer_ = NotificationCenter::defaultCenter().addObserver(kSPXReachabilityChangedNotification, nullptr,
                                                                    [this](const auto& notification) {
                                                                        ++posted_;
                                                                        postedOnMain_ = platform::dispatch::isMainThread();
                                                                        postedWithObject_ = notification.object != nullptr;
                                                                    });
    }
    void TearDown() override {
        // SPXReachability goes first, as it is the one holding a monitor.
        SPXReachability::resetForTesting();
        Reachability::resetForTesting();
    }

    // Switches the machine's network and waits on the main loop for the broadcast.
    void switchTo(NetworkStatus status) {
        // Read before the switch, so a broadcast that arrives at once still counts as new. If none
        // comes, the time limit turns the wait into a failure.
        const int before = posted_;
        Reachability::setOverrideStatus(status);
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return posted_ > before; }, snapora::testing::kHangLimit));
    }

    int posted_ = 0;
    // Both flags start at the value that would fail the test, so a notification that never ran the
    // observer cannot pass for a correct one.
    bool postedOnMain_ = false;
    bool postedWithObject_ = true;
    platform::foundation::ObserverToken observer_;
};

}  // namespace spx_reachability_test
using namespace spx_reachability_test;

TEST_F(SPXReachabilityTest, NotStartedMeansNoNetworkAndStopDoesNothing) {
    auto reachability = SPXReachability::sharedSPXReachability();
    EXPECT_EQ(reachability, SPXReachability::sharedSPXReachability());
    // The override says Wi-Fi, but without a start no monitor reads it.
    EXPECT_FALSE(reachability->m_connect());
    EXPECT_EQ(reachability->m_status(), 2);
    // Stopping first must not create a monitor either.
    reachability->stopReachability();
    EXPECT_FALSE(reachability->m_reachability());
    EXPECT_EQ(reachability->m_status(), 2);
}

TEST_F(SPXReachabilityTest, FollowsTheNetworkAndBroadcastsEachChangeOnTheMainThread) {
    auto reachability = SPXReachability::sharedSPXReachability();
    auto delegate = std::make_shared<CountingDelegate>();
    reachability->setM_delegate(delegate);
    reachability->startReachability();
    // The status is known as soon as the start returns, before the main loop has run.
    EXPECT_TRUE(reachability->m_connect());
    EXPECT_EQ(reachability->m_status(), 1);

    // Wi-Fi off, cellular on.
    switchTo(NetworkStatus::ReachableViaWWAN);
    EXPECT_TRUE(reachability->m_connect());
    EXPECT_EQ(reachability->m_status(), 0);
    // Exactly one call: the start itself did not count as a change.
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_TRUE(postedOnMain_);
    EXPECT_FALSE(postedWithObject_);

    // Airplane mode.
    switchTo(NetworkStatus::NotReachable);
    EXPECT_FALSE(reachability->m_connect());
    EXPECT_EQ(reachability->m_status(), 2);
    EXPECT_EQ(delegate->calls, 2);

    switchTo(NetworkStatus::ReachableViaWiFi);
    // The override still says Wi-Fi, yet a stopped object reports no network.
    reachability->stopReachability();
    EXPECT_FALSE(reachability->m_connect());
    EXPECT_EQ(reachability->m_status(), 2);
    EXPECT_TRUE(reachability->m_reachability()) << "the monitor is kept after a stop";
}

TEST_F(SPXReachabilityTest, SecondStartReplacesTheMonitor) {
    auto reachability = SPXReachability::sharedSPXReachability();
    reachability->startReachability();
    auto first = reachability->m_reachability();
    reachability->startReachability();
    EXPECT_NE(reachability->m_reachability(), first);

    switchTo(NetworkStatus::NotReachable);
    // switchTo returns at the first broadcast; this extra time would let a second one from the
    // replaced monitor arrive.
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(posted_, 1) << "the dropped monitor reports nothing";
}
