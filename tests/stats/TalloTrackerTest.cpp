/*
 * Tests a tracker that turns events into query lines, keeps them in a file and sends them to the
 * /cc path of a content server. Until it is started, events stay in the file. A start with period
 * 0 sends each event as it is tracked, while a longer period leaves the sending to a timer on the
 * main run loop. Sending goes on in the background, so requests and the file are checked after
 * waitUntilIdleForTesting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "stats/TalloTracker.h"
#include "stats/TapsyTracker.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"

namespace {

using snapora::testing::TestContentServer;

// TearDown runs before the server member is destroyed, so the tracker is reset while its server
// still exists.
class TalloTrackerTest : public ::testing::Test {
protected:
    void SetUp() override { server->setContent("/cc", "ok", "text/plain"); }
    void TearDown() override { TalloTracker::resetForTesting(); }
    // Gives a marker for a missing file, so that a file which was removed differs from one that is
    // merely empty.
    std::string eventFile() const {
        const auto path = TalloTracker::talloFilePath();
        return std::filesystem::exists(path) ? snapora::testing::readFile(path) : std::string("<none>");
    }
    TestContentServer server;
};

TEST_F(TalloTrackerTest, EventsPileUpInTheirOwnFileUntilTheTrackerIsStarted) {
    auto tracker = TalloTracker::sharedTracker();
    tracker->trackEvent_area_action("iphoneapp.snapora", "hom_mem", "shop");
    tracker->trackEvent_area_action_documentID("iphoneapp.snapora", "agy", "album", "_all");
    // Area and action are joined with a dot under "a", and a document id adds the "i" pair. Lines
    // are separated by a newline, with none after the last.
    EXPECT_EQ(eventFile(),
              "a=hom_mem.shop&m=0&nsc=iphoneapp.snapora&u=about%3Ablank\n"
              "a=agy.album&i=_all&m=0&nsc=iphoneapp.snapora&u=about%3Ablank");
    // The click tracker's queue file is a different one.
    EXPECT_NE(TalloTracker::talloFilePath(), TapsyTracker::talloFilePath());
    // A flush before the start neither sends nor empties anything.
    tracker->flush();
    EXPECT_TRUE(tracker->waitUntilIdleForTesting(10));
    EXPECT_TRUE(server->requests().empty());
    EXPECT_NE(eventFile(), "<none>");

    tracker->setTalloDisable(true);
    tracker->trackEvent_area_action("iphoneapp.snapora", "set_lan", "en");
    const std::string file = eventFile();
    // One newline means two lines, so the event tracked while disabled was not added.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1);
}

// One tracker per process: a new allocation and a copy are the shared tracker; the form with a
// touch and a view tracks the plain event.
TEST_F(TalloTrackerTest, EveryAllocationIsTheSharedTrackerAndTheTouchFormTracksThePlainEvent) {
    EXPECT_FALSE(std::is_default_constructible_v<TalloTracker>);
    auto tracker = TalloTracker::sharedTracker();
    EXPECT_EQ(TalloTracker::allocWithZone(), tracker);
    EXPECT_EQ(tracker->copyWithZone(), tracker);
    tracker->trackEvent_area_action_touch_view("iphoneapp.snapora", "cmr_tap", "shutterbutton", nullptr, nullptr);
    EXPECT_EQ(eventFile(), "a=cmr_tap.shutterbutton&m=0&nsc=iphoneapp.snapora&u=about%3Ablank");
}

TEST_F(TalloTrackerTest, StartedWithoutPeriodSendsEachEventAndPutsBackWhatFailed) {
    auto tracker = TalloTracker::sharedTracker();
    // The id given here shows up in the User-Agent and the Referer, while the "nsc" pair comes
    // from each event's own first argument.
    tracker->startTrackerWithAppID_dispatchPeriod_delegate("snapora", 0, {});
    tracker->trackEvent_area_action("iphoneapp.snapora", "cmr_tap", "shutterbutton");
    ASSERT_TRUE(tracker->waitUntilIdleForTesting(10));
    auto requests = server->requestsForPath("/cc");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "a=cmr_tap.shutterbutton&m=0&nsc=iphoneapp.snapora&u=about%3Ablank");
    EXPECT_EQ(requests[0].header("User-Agent"), "snapora/100");
    EXPECT_EQ(requests[0].header("Referer"), "client://snapora");
    EXPECT_EQ(eventFile(), "<none>");

    // A refused answer still counts as delivered; a load that fails comes back into the file.
    server->setMode("/cc", snapora::tools::ResponseMode::ServerError);
    tracker->trackEvent_area_action("iphoneapp.snapora", "set_lan", "en");
    ASSERT_TRUE(tracker->waitUntilIdleForTesting(10));
    EXPECT_EQ(eventFile(), "<none>");
    server->setMode("/cc", snapora::tools::ResponseMode::Drop);
    tracker->trackEvent_area_action("iphoneapp.snapora", "set_lan", "ja");
    ASSERT_TRUE(tracker->waitUntilIdleForTesting(20));
    // Only the dropped event is back. The "en" event answered with a server error is not sent or
    // stored again.
    EXPECT_EQ(eventFile(), "a=set_lan.ja&m=0&nsc=iphoneapp.snapora&u=about%3Ablank");
}

TEST_F(TalloTrackerTest, WithAPeriodTheTimerSends) {
    auto tracker = TalloTracker::sharedTracker();
    tracker->startTrackerWithAppID_dispatchPeriod_delegate("snapora", 1, {});
    tracker->trackEvent_area_action("iphoneapp.snapora", "mst_mnu", "help");
    ASSERT_TRUE(tracker->waitUntilIdleForTesting(10));
    // The tracker is idle but nothing was sent: the timer needs the main run loop, which has not
    // run yet.
    EXPECT_TRUE(server->requests().empty());
    // One and a half seconds lets a timer of one second fire once but not twice.
    platform::dispatch::RunLoop::main().runFor(1.5);
    ASSERT_TRUE(tracker->waitUntilIdleForTesting(10));
    EXPECT_EQ(server->requestsForPath("/cc").size(), 1u);
    tracker->stopTracker();
    EXPECT_FALSE(tracker->isStarted());
}

TEST_F(TalloTrackerTest, VersionLaunchReportsInitOnceThenUpdateWhileTheStoredVersionDiffers) {
    auto tracker = TalloTracker::sharedTracker();
    // Cuts the value of "a" out of the last line in the file. For "a=bas.initialize&m=0..." the
    // "a=" is at 0 and the "&" at 16, so 16 - 0 - 2 = 14 characters are taken: "bas.initialize".
    auto lastAction = [&] {
        const std::string text = eventFile();
        const auto a = text.rfind("a=");
        return a == std::string::npos ? std::string() : text.substr(a + 2, text.find('&', a) - a - 2);
    };
    tracker->commonInitializedEvent_area_initAction_updateAction("iphoneapp.snapora", "bas", "initialize", "update");
    EXPECT_EQ(lastAction(), "bas.initialize");
    EXPECT_EQ(tracker->appVersion("appVersion"), "100");
    // Saving an empty list removes the file, so an event tracked by the next call would be seen at
    // once.
    tracker->saveEventToTempFile(std::vector<std::string>{});
    // The first report stored version 100, which equals the running one, so nothing is tracked
    // now.
    tracker->commonInitializedEvent_area_initAction_updateAction("iphoneapp.snapora", "bas", "initialize", "update");
    EXPECT_EQ(eventFile(), "<none>");

    // A stored 99 differs from the running version 100, and a stored version that exists makes
    // this an update and not a first start.
    tracker->setAppVersion_versionKey("99", "appVersion");
    for (int launch = 0; launch < 2; ++launch) {
        tracker->commonInitializedEvent_area_initAction_updateAction("iphoneapp.snapora", "bas", "initialize", "update");
        EXPECT_EQ(lastAction(), "bas.update");
    }
}

TEST_F(TalloTrackerTest, PhaseAlphaInAnyCaseSelectsTheAlphaHosts) {
    setenv("SNAPORA_CLICK_SERVER_ALPHA", "http://alpha.invalid:81", 1);
    setenv("SNAPORA_PAGE_VIEW_SERVER_ALPHA", "http://pv-alpha.invalid", 1);
    auto tracker = TalloTracker::sharedTracker();
    // Read before the phase changes, to compare with the host used after leaving alpha.
    const std::string real = tracker->serverTapsysDomain();
    tracker->setPhase("ALPHA");
    // The domain is the configured address without its scheme but with its port.
    EXPECT_EQ(tracker->serverTapsysDomain(), "alpha.invalid:81");
    EXPECT_EQ(tracker->requestLCSURLWithPageType("iphoneapp.snapora"),
              "http://pv-alpha.invalid/m?u=client%3A%2F%2Fiphoneapp.snapora&EOU");
    tracker->setPhase("beta");
    EXPECT_EQ(tracker->serverTapsysDomain(), real);
    // The environment belongs to the whole process, so the variables must not stay set for later
    // tests.
    unsetenv("SNAPORA_CLICK_SERVER_ALPHA");
    unsetenv("SNAPORA_PAGE_VIEW_SERVER_ALPHA");
}

}  // namespace
