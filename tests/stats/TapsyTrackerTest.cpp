/*
 * Tests the click tracker from the static click calls to the requests a content server logs. A
 * click becomes a query line, joins a queue that is mirrored in a file, and a drain sends the
 * queue to /cc from the oldest entry on. Launch reports take another path: a page view to /m, then
 * their own click, without touching the queue. The work runs in the background, so a test settles
 * the tracker before it looks at requests, queue or file. Tests that prepare a queue file write it
 * before they first ask for the instance, which restores the queue from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "stats/TapsyTracker.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"

namespace {

using snapora::testing::TestContentServer;
using snapora::tools::LoggedRequest;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

// Keeps empty pieces: "a\n" gives "a" and "". A newline at the end of a file would therefore raise
// the line counts checked below. The "<=" in the loop is what yields that last empty piece.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Builds queue lines whose number is both name and time: joinLines(1, 2) gives
// "a=old.1&t=1.000000" and "a=old.2&t=2.000000" with one newline between them and none at the end.
std::string joinLines(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) {
        if (!text.empty()) text += "\n";
        text += "a=old." + std::to_string(n) + "&t=" + std::to_string(n) + ".000000";
    }
    return text;
}

class TapsyTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server->setContent("/cc", "ok", "text/plain");
        server->setContent("/m", "page", "text/plain");
    }
    void TearDown() override { TapsyTracker::resetForTesting(); }

    // Waits before handing out the instance, so that restoring the queue file is over when a test
    // reads clickArray. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    std::shared_ptr<TapsyTracker> idleTracker() {
        auto tracker = TapsyTracker::sharedInstance();
        EXPECT_TRUE(tracker->waitUntilIdleForTesting(30));
        return tracker;
    }
    void settle() { EXPECT_TRUE(TapsyTracker::sharedInstance()->waitUntilIdleForTesting(30)); }

    TestContentServer server;
};

TEST_F(TapsyTrackerTest, QueryCarriesTheFixedPairsTheEditModePrefixAndTheTimeLast) {
    struct Case {
        int mode;
        bool prefixed;
        const char* area;
        const char* action;
        std::optional<std::string> documentId;
        const char* expectedA;
        std::optional<std::string> expectedI;
    };
    // In mode 1 the prefix "cmr" becomes "bty", so "cmr_stp" turns into "bty_stp"; in mode 2 "exe"
    // becomes "clg". The two-letter area "ab" and the areas in modes 0 and 3 stay as given, as
    // does an area sent through the NoPrefix call. In a document id the space is escaped, but "&",
    // "=" and "/" are not.
    const std::vector<Case> cases = {
        {1, true, "cmr_stp", "longpress", std::nullopt, "bty_stp.longpress", std::nullopt},
        {1, false, "cmr_stp", "longpress", std::nullopt, "cmr_stp.longpress", std::nullopt},
        {2, true, "exe", "camerainit", std::nullopt, "clg.camerainit", std::nullopt},
        {2, true, "ab", "ok", std::nullopt, "ab.ok", std::nullopt},
        {3, true, "cmr_tap", "shutterbutton", std::nullopt, "cmr_tap.shutterbutton", std::nullopt},
        {0, true, "hom_mem", "shop", std::string("my stamp"), "hom_mem.shop", std::string("my%20stamp")},
        {0, true, "agy", "album", std::string("a&b=c/d"), "agy.album", std::string("a&b=c/d")},
    };
    for (const auto& c : cases) {
        // The edit mode is shared by all clicks, so each case sets its own and settles before the
        // next one changes it. This also keeps the requests in the order of the cases.
        TapsyTracker::updateEditMode(c.mode);
        if (c.prefixed) TapsyTracker::didClickWithAreaId_action_documentId(c.area, c.action, c.documentId);
        else TapsyTracker::didClickWithAreaIdNoPrefix_action_documentId(c.area, c.action, c.documentId);
        settle();
    }
    const auto requests = server->requestsForPath("/cc");
    // Has to stop the test on a mismatch, since the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(requests.size(), cases.size());
    for (std::size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(cases[n].expectedA);
        const LoggedRequest& request = requests[n];
        EXPECT_EQ(request.queryValue("a"), cases[n].expectedA);
        EXPECT_EQ(request.queryValue("r"), "");
        EXPECT_EQ(request.queryValue("nsc"), "iphoneapp.snapora");
        EXPECT_EQ(request.queryValue("m"), "0");
        EXPECT_EQ(request.queryValue("u"), "about%3Ablank");
        if (cases[n].expectedI) {
            // "&" stays as it is, so the pair reaches up to the next "&"; compare the raw text.
            EXPECT_NE(request.query.find("i=" + *cases[n].expectedI + "&"), std::string::npos) << request.query;
        } else {
            // Without a document id the whole pair is missing, not just its value.
            EXPECT_FALSE(request.queryValue("i").has_value());
        }
        // Searching from the end finds the last time pair, and the check that no "&" follows
        // proves that it closes the query.
        const auto tPos = request.query.rfind("&t=");
        ASSERT_NE(tPos, std::string::npos);
        const std::string t = request.query.substr(tPos + 3);
        EXPECT_EQ(t.find('&'), std::string::npos);
        ASSERT_NE(t.find('.'), std::string::npos);
        // Counts the digits after the dot: "1700000000.123456" has 17 characters with the dot at
        // 10, so 17 - 10 - 1 = 6.
        EXPECT_EQ(t.size() - t.find('.') - 1, 6u) << t;
        // The bound fits present Unix time in seconds; a clock counting from the start of the
        // device or the process would fall far below it.
        EXPECT_GT(std::stod(t), 1.7e9);
        EXPECT_EQ(request.header("Referer"), "client://iphoneapp.snapora");
        EXPECT_TRUE(request.header("User-Agent").has_value());
        // No page view has supplied a browser id yet, so there is nothing to put into a cookie.
        EXPECT_FALSE(request.header("Cookie").has_value());
        EXPECT_EQ(request.method, "GET");
    }
    // Everything accepted: the queue and its file are gone.
    EXPECT_TRUE(TapsyTracker::sharedInstance()->clickArray().empty());
    EXPECT_FALSE(std::filesystem::exists(TapsyTracker::talloFilePath()));
}

TEST_F(TapsyTrackerTest, MissingAreaOrActionIsDropped) {
    TapsyTracker::didClickWithAreaId_action(std::nullopt, "ok");
    TapsyTracker::didClickWithAreaIdNoPrefix_action("set_lan", std::nullopt);
    // Without this wait the empty results below would prove nothing, as the clicks could still be
    // under way.
    settle();
    EXPECT_TRUE(server->requestsForPath("/cc").empty());
    EXPECT_TRUE(TapsyTracker::sharedInstance()->clickArray().empty());
}

TEST_F(TapsyTrackerTest, RestoreKeepsTheNewest1000AndTheQueueStaysBoundedInTheFile) {
    // The newest lines are at the end of the file. Of 1500 the first 500 are dropped, so the queue
    // runs from old.501 to old.1500.
    snapora::testing::writeFile(TapsyTracker::talloFilePath(), joinLines(1, 1500));
    auto tracker = idleTracker();
    auto restored = tracker->clickArray();
    ASSERT_EQ(restored.size(), 1000u);
    EXPECT_EQ(restored.front(), "a=old.501&t=501.000000");
    EXPECT_EQ(restored.back(), "a=old.1500&t=1500.000000");
    // Restoring sends nothing and leaves the file for the next save.
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(splitLines(snapora::testing::readFile(TapsyTracker::talloFilePath())).size(), 1500u);

    // Keeps the next click from starting a drain, so the full queue can be inspected.
    tracker->setIsNotReachable(true);
    TapsyTracker::didClickWithAreaId_action("cmr_tap", "shutterbutton");
    settle();
    const auto queue = tracker->clickArray();
    ASSERT_EQ(queue.size(), 1000u);
    // The click would make 1001 entries, so the oldest, old.501, gives way.
    EXPECT_EQ(queue.front(), "a=old.502&t=502.000000");
    EXPECT_NE(queue.back().find("a=cmr_tap.shutterbutton"), std::string::npos);
    const std::string file = snapora::testing::readFile(TapsyTracker::talloFilePath());
    EXPECT_NE(file.back(), '\n');
    // The save replaces the 1500 old lines with exactly the 1000 in memory.
    EXPECT_EQ(splitLines(file), queue);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(TapsyTrackerTest, DrainsOnlyWhileReachableAndOnlyAfterANewClick) {
    snapora::testing::writeFile(TapsyTracker::talloFilePath(), joinLines(1, 3));
    auto tracker = idleTracker();
    tracker->setIsNotReachable(true);
    TapsyTracker::didClickWithAreaId_action("set_lan", "en");
    settle();
    EXPECT_EQ(tracker->clickArray().size(), 4u);
    // While unreachable, a click is still queued and saved, which gives the three restored lines
    // and the new one.
    EXPECT_EQ(splitLines(snapora::testing::readFile(TapsyTracker::talloFilePath())).size(), 4u);

    tracker->setIsNotReachable(false);
    settle();
    EXPECT_TRUE(server->requests().empty()) << "the return of the network starts no drain";

    TapsyTracker::didClickWithAreaId_action("set_lan", "ja");
    settle();
    const auto requests = server->requestsForPath("/cc");
    // The new click releases the whole backlog: three restored lines, the click made while
    // unreachable, and itself, oldest first.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].queryValue("a"), "old.1");
    EXPECT_EQ(requests[2].queryValue("a"), "old.3");
    EXPECT_EQ(requests[3].queryValue("a"), "set_lan.en");
    EXPECT_EQ(requests[4].queryValue("a"), "set_lan.ja");
    EXPECT_TRUE(tracker->clickArray().empty());
    EXPECT_FALSE(std::filesystem::exists(TapsyTracker::talloFilePath()));
}

// A click counts as delivered only when the status is 2xx and the answer has a body, so even an
// empty 200 is a failure. The line then stays at the head of the queue, and the drain goes no
// further until another click.
TEST_F(TapsyTrackerTest, AnAnswerWithoutBodyOrOutside2xxKeepsTheHeadAndStopsTheDrain) {
    struct Case {
        const char* name;
        ResponseMode mode;
        int status;
    };
    const Case cases[] = {{"200 empty", ResponseMode::EmptyBody, 200},
                          {"204", ResponseMode::EmptyBody, 204},
                          {"500", ResponseMode::ServerError, 0},
                          {"dropped", ResponseMode::Drop, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the instance is made; the reset at the end of the previous round
        // ensures that a new one reads this file.
        snapora::testing::writeFile(TapsyTracker::talloFilePath(), joinLines(1, 2));
        server->clearLog();
        ModeSettings settings;
        settings.mode = c.mode;
        settings.status = c.status;
        server->setMode("/cc", settings);
        auto tracker = idleTracker();
        TapsyTracker::didClickWithAreaId_action("mst_mnu", "help");
        settle();
        // Three lines were waiting, but only the head was tried.
        EXPECT_EQ(server->requestsForPath("/cc").size(), 1u);
        const auto queue = tracker->clickArray();
        ASSERT_EQ(queue.size(), 3u);
        EXPECT_EQ(queue.front(), "a=old.1&t=1.000000");
        EXPECT_EQ(splitLines(snapora::testing::readFile(TapsyTracker::talloFilePath())), queue);

        // A healthy collector takes the whole queue with the next click.
        server->clearModes();
        TapsyTracker::didClickWithAreaId_action("mst_mnu", "back");
        settle();
        EXPECT_TRUE(tracker->clickArray().empty());
        // The log was not cleared in between, so it holds the one failed try plus four deliveries:
        // old.1, old.2 and both clicks.
        EXPECT_EQ(server->requestsForPath("/cc").size(), 1u + 4u);
        TapsyTracker::resetForTesting();
    }
}

TEST_F(TapsyTrackerTest, LaunchReportTakesTheBrowserIdFromThePageViewAndSendsItsClickAtOnce) {
    // The page view answer brings the browser id, so it has to be processed before the click that
    // carries it is sent.
    server->setHeaders("/m", {{"Set-Cookie", "NNB=BROWSER42; Path=/; Max-Age=3600"}});
    TapsyTracker::updateEditMode(1);  // launch reports never take the prefix
    TapsyTracker::didLaunchWithAreaId_action("bas", "launch");
    settle();
    auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/m");
    EXPECT_EQ(requests[0].query, "u=client%3A%2F%2Fiphoneapp.snapora&EOU");
    const auto agent = requests[0].header("User-Agent").value_or("");
    // A search limited to position 0 tests whether the text begins with this prefix.
    EXPECT_EQ(agent.rfind("mApps (", 0), 0u) << agent;
    EXPECT_NE(agent.find("iPhone7,2"), std::string::npos) << agent;
    // The first page view goes out before any id is known; the click after it already has one.
    EXPECT_FALSE(requests[0].header("Cookie").has_value());
    EXPECT_EQ(requests[1].path, "/cc");
    EXPECT_EQ(requests[1].queryValue("a"), "bas.launch");
    EXPECT_EQ(requests[1].header("Cookie"), "NNB=BROWSER42;");
    // The id also goes into the user defaults, not just into memory.
    EXPECT_EQ(platform::foundation::UserDefaults::standardUserDefaults().stringForKey("kNNBKey"), "BROWSER42");
    // Not queued, not saved.
    EXPECT_TRUE(TapsyTracker::sharedInstance()->clickArray().empty());
    EXPECT_FALSE(std::filesystem::exists(TapsyTracker::talloFilePath()));

    // The next page view carries the identifier without the semicolon.
    server->clearLog();
    // The page view and click now start with a known id, and the document id travels only with the
    // click.
    TapsyTracker::didLaunchWithAreaId_action_documentId("exe", "launchlog", std::string("7"));
    settle();
    requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Cookie"), "NNB=BROWSER42");
    EXPECT_EQ(requests[1].queryValue("i"), "7");
}

TEST_F(TapsyTrackerTest, LaunchReportWhileUnreachableSendsNothingAndAFailedOneIsNotKept) {
    auto tracker = idleTracker();
    tracker->setIsNotReachable(true);
    TapsyTracker::didLaunchWithAreaId_action("bas", "launch");
    settle();
    EXPECT_TRUE(server->requests().empty());
    // No page view was made, so no browser id could arrive.
    EXPECT_EQ(tracker->NNBforLcs(), "");

    tracker->setIsNotReachable(false);
    server->setMode("/m", ResponseMode::ServerError);
    server->setMode("/cc", ResponseMode::ServerError);
    TapsyTracker::didLaunchWithAreaId_action("bas", "launch");
    settle();
    // A failed page view does not hold back the click: both requests are made.
    EXPECT_EQ(server->requests().size(), 2u);
    // Unlike an ordinary click, a launch click that fails is not queued for another try.
    EXPECT_TRUE(tracker->clickArray().empty());
}

TEST_F(TapsyTrackerTest, DamagedQueueFileKeepsItsReadableLinesAndAnUnsendableLineIsDropped) {
    // Five lines: a good one, one with bytes that are not valid UTF-8, one of blanks only, one
    // with "<" and ">", and a good one again. Reading drops the second and third but keeps the
    // fourth, which is readable text although those characters are not allowed in a URL.
    std::string damaged = "a=good.1&t=1.000000\n\xff\xfe\x80garbage\n  \t\na=bad<line>&t=2.000000\na=good.3&t=3.000000";
    snapora::testing::writeFile(TapsyTracker::talloFilePath(), damaged);
    auto tracker = idleTracker();
    EXPECT_EQ(tracker->clickArray(),
              (std::vector<std::string>{"a=good.1&t=1.000000", "a=bad<line>&t=2.000000", "a=good.3&t=3.000000"}));
    TapsyTracker::didClickWithAreaId_action("shr", "sharebtn");
    settle();
    const auto requests = server->requestsForPath("/cc");
    // Three restored lines and the new click make four, and the one with angle brackets is dropped
    // without a request. Unlike a failed answer, it does not stop the drain.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].queryValue("a"), "good.1");
    EXPECT_EQ(requests[1].queryValue("a"), "good.3");
    EXPECT_EQ(requests[2].queryValue("a"), "shr.sharebtn");
    EXPECT_TRUE(tracker->clickArray().empty());
}

}  // namespace
