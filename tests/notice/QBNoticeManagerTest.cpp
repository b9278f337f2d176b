/*
 * Drives the shared notice manager against a test server and checks both the answers and the
 * requests the server logged. A query runs asynchronously: a test starts it, runs the main loop
 * until a block reports back, and then waits for the workers, since a banner download can outlast
 * the answer. What an answer brings is stored, so a later query in the same test builds on the
 * revision, notices, app info and counts of an earlier one. Tests that depend on time replace the
 * time source or the run loop's clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "notice/QBNoticeManager.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "NoticeTestSupport.h"
#include "support/Waits.h"

using platform::foundation::Value;

namespace {

using noticetest::NoticeServerTest;

// Collects what either block of a query delivers. An empty error together with done means that the
// completion block ran.
struct Outcome {
    bool done = false;
    QBNoticeManager::NoticeList notices;
    std::shared_ptr<QBAppInfo> appInfo;
    // Starts empty, so a reported count of 0 can be told from no report at all.
    std::optional<std::int64_t> count;
    std::optional<QBError> error;
};

class NoticeManagerTest : public NoticeServerTest {
protected:
    // One notice query, waited for on the main loop.
    Outcome ask(bool remote, std::optional<QBNoticeOption> option = std::nullopt) {
        // Shared with both blocks, so a block that arrives after the wait has given up still
        // writes to a living object.
        auto outcome = std::make_shared<Outcome>();
        QBNoticeManager::sharedManager()->noticeWithRemote_option_completion_exception(
            remote, option,
            [outcome](const auto& notices, const auto& appInfo, auto count) {
                outcome->notices = notices;
                outcome->appInfo = appInfo;
                outcome->count = count;
                outcome->done = true;
            },
            [outcome](const QBError& error) {
                outcome->error = error;
                outcome->done = true;
            });
        // A fatal ASSERT is not possible here because the method returns a value. After a timeout
        // the caller gets an Outcome whose done is still false.
        EXPECT_TRUE(runUntil([&] { return outcome->done; }));
        return *outcome;
    }
    static std::vector<std::int64_t> ids(const QBNoticeManager::NoticeList& list) {
        std::vector<std::int64_t> out;
        for (const auto& n : list) out.push_back(n->noticeId());
        return out;
    }
    // The banner download ends after the completion: wait for the workers to end.
    static void waitForBannerDownload() {
        // Tests call this before they count banner requests or start the next query, because a
        // download still under way would make those counts depend on timing.
        EXPECT_TRUE(runUntil([] { return QBNoticeManager::runningWorkerCountForTesting() == 0; }));
    }
};

TEST_F(NoticeManagerTest, LaunchMakesOneUnifiedRequestAndKeepsWhatItBrings) {
    const Outcome first = ask(true);
    ASSERT_FALSE(first.error);
    EXPECT_EQ(ids(first.notices), (std::vector<std::int64_t>{301, 302, 303}));  // update, system, page; no banner
    ASSERT_TRUE(first.appInfo);
    EXPECT_EQ(first.appInfo->version, "2.2.0");
    EXPECT_EQ(first.count, 3);
    auto requests = unifiedRequests();
    ASSERT_EQ(requests.size(), 1u);
    // Nothing is stored yet, so the first request names no revision. The second one further down
    // sends 31, the revision this answer brings.
    EXPECT_EQ(requests[0].queryValue("notificationLocalRv"), "");
    EXPECT_EQ(requests[0].queryValue("noticeNewTerm"), "3");

    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.integerForKey("com.vomo.common.noticeLastRevision"), 31);
    // The server time is kept in milliseconds, hence a lower bound of thirteen digits.
    EXPECT_GT(defaults.integerForKey("com.vomo.common.noticeServerTime"), 1'700'000'000'000);
    EXPECT_EQ(defaults.stringForKey("com.vomo.common.noticeLanguage"), "en");
    EXPECT_EQ(defaults.integerForKey("com.vomo.common.boardNewCount"), 3);
    EXPECT_TRUE(defaults.dataForKey("com.vomo.common.appInfo"));
    EXPECT_EQ(defaults.arrayForKey("com.vomo.common.noticeInfo")->size(), 4u);  // the banner is saved
    // The saved hash has to match the SHA-1 of exactly this joined text.
    EXPECT_EQ(defaults.stringForKey("com.vomo.common.savedUserHash"), QBNoticeUtil::convertSha1("device-1snapora"));

    waitForBannerDownload();
    EXPECT_EQ(server->requestsForPath("/banners/spring.png").size(), 1u);
    ask(true);
    waitForBannerDownload();
    requests = unifiedRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].queryValue("notificationLocalRv"), "31");
    EXPECT_EQ(server->requestsForPath("/banners/spring.png").size(), 1u);  // its file exists now

    // The banner query answers the saved banners of a view, once their image is there.
    bool done = false;
    // Both locals are captured by reference, so the test must not go on before the block has run;
    // the wait below sees to that.
    QBNoticeManager::NoticeList banners;
    QBNoticeManager::sharedManager()->bannersWithViewId_completion_exception(
        "home", [&](const auto& list) { banners = list, done = true; }, nullptr);
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_EQ(ids(banners), (std::vector<std::int64_t>{304}));
    EXPECT_EQ(unifiedRequests().size(), 2u);  // no request of its own
}

TEST_F(NoticeManagerTest, ABannerThatFailsIsTriedAgainNextTime) {
    // Just the banner's address fails, the unified request still succeeds. After the modes are
    // cleared, a second request for the image shows that the failure was not taken for a finished
    // download.
    server->setMode("/banners/spring.png", snapora::tools::ResponseMode::NotFoundJSON);
    ask(true);
    waitForBannerDownload();
    server->clearModes();
    ask(true);
    waitForBannerDownload();
    EXPECT_EQ(server->requestsForPath("/banners/spring.png").size(), 2u);
}

TEST_F(NoticeManagerTest, ALanguageChangeStartsFromNothing) {
    ask(true);
    waitForBannerDownload();
    const auto bannerFolder = QBNoticeUtil::sdkDataCacheDirectoryPath(QBNoticeCacheDirectoryBannerImages);
    EXPECT_FALSE(std::filesystem::is_empty(bannerFolder));
    // The first query stored revision 31 under the earlier language. Sending it along now would
    // ask for changes to a list in the wrong language, so the next request must carry an empty
    // revision.
    QBNoticeManager::sharedManager()->setLanguage("ja");
    ask(true);
    waitForBannerDownload();
    const auto requests = unifiedRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].queryValue("notificationLocalRv"), "");
    EXPECT_EQ(QBNoticeUtil::language(), "ja");
}

TEST_F(NoticeManagerTest, RemoteNoSendsNothingAndAnswersFromStoredState) {
    // With nothing stored, a query without the network still completes: an empty list, no app info
    // and a count of 0, not an error.
    Outcome nothing = ask(false);
    EXPECT_TRUE(nothing.notices.empty());
    EXPECT_FALSE(nothing.appInfo);
    EXPECT_EQ(nothing.count, 0);
    ask(true);
    waitForBannerDownload();
    // Clears the requests of the filling query, so that the empty log at the end speaks for the
    // stored query alone.
    server->clearLog();
    const Outcome stored = ask(false);
    EXPECT_EQ(ids(stored.notices), (std::vector<std::int64_t>{301, 302, 303}));
    EXPECT_EQ(stored.appInfo->version, "2.2.0");
    EXPECT_EQ(stored.count, 3);
    // Waiting first gives a late download the chance to show up in the log before it is checked.
    waitForBannerDownload();
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(NoticeManagerTest, ASecondCallWhileOneRunsIsBusy) {
    // The first call's answer comes only after the second call was refused.
    server->setMode("/v1/snapora/ios", snapora::tools::ResponseMode::Hold);
    // The blocks write to this list by reference, so both calls have to report before the test
    // ends.
    std::vector<std::string> events;
    auto manager = QBNoticeManager::sharedManager();
    manager->noticeWithRemote_completion_exception(
        true, [&](const auto&, const auto&, auto) { events.push_back("first done"); },
        [&](const QBError&) { events.push_back("first failed"); });
    // The second call must come while the first is truly under way, which is certain once its
    // request has reached the server.
    ASSERT_TRUE(server->waitForRequestCount(1, snapora::testing::kHangLimit));
    std::optional<QBError> busy;
    manager->noticeWithRemote_completion_exception(
        true, [&](const auto&, const auto&, auto) { events.push_back("second done"); },
        [&](const QBError& error) { busy = error, events.push_back("second failed"); });
    // The first answer is still held back, so the one event that can arrive here is the refusal.
    // Releasing the answer earlier would leave the order to chance.
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
    server->releaseHeld();
    ASSERT_TRUE(runUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"second failed", "first done"}));
    // Type 4 marks the busy refusal, as opposed to type 1 for a dropped connection and type 2 for
    // a server error in the failure test.
    EXPECT_EQ(busy->errorType, 4);
    EXPECT_EQ(busy->domain, "QBErrorDomain");
    EXPECT_EQ(busy->code, 0);
    waitForBannerDownload();
}

TEST_F(NoticeManagerTest, FailuresReachTheExceptionBlockAndKeepTheStoredState) {
    // Fills the store first, so that the loop can show a failure leaving revision 31 and the four
    // saved notices untouched.
    ask(true);
    waitForBannerDownload();
    struct Case {
        snapora::tools::ResponseMode mode;
        int type;
    };
    for (const Case& c : {Case{snapora::tools::ResponseMode::Drop, 1}, Case{snapora::tools::ResponseMode::ServerError, 2}}) {
        server->setMode("/v1/snapora/ios", c.mode);
        const Outcome failed = ask(true);
        ASSERT_TRUE(failed.error);
        EXPECT_EQ(failed.error->errorType, c.type);
        EXPECT_EQ(QBNoticeUtil::lastRevision()->integerValue(), 31);
        EXPECT_EQ(QBNoticeUtil::noticeInfos().size(), 4u);
    }
    // A success that is no JSON counts as empty: answers from the stored state.
    server->setMode("/v1/snapora/ios", snapora::tools::ResponseMode::HTMLBody);
    const Outcome empty = ask(true);
    EXPECT_FALSE(empty.error);
    EXPECT_EQ(empty.count, 3);
    EXPECT_EQ(ids(empty.notices), (std::vector<std::int64_t>{301, 302, 303}));
    waitForBannerDownload();
}

TEST_F(NoticeManagerTest, OptionsFilterAndOrderByTypeThenNewestId) {
    struct Case {
        std::optional<std::vector<std::int32_t>> types;
        std::vector<std::int64_t> expected;
    };
    // No list and an empty list both mean no filter. The types {3, 2} still give 301 before 302,
    // because the result runs by type and not in the order asked for. A type named twice returns
    // its notice twice, and type 5 returns nothing although a banner is saved.
    const Case cases[] = {
        {std::nullopt, {301, 302, 303}},
        {std::vector<std::int32_t>{}, {301, 302, 303}},
        {std::vector<std::int32_t>{3, 2}, {301, 302}},
        {std::vector<std::int32_t>{4, 4}, {303, 303}},
        {std::vector<std::int32_t>{5}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(ask(true, QBNoticeOption(c.types)).notices), c.expected);
        waitForBannerDownload();
    }
}

TEST_F(NoticeManagerTest, NewCountParserCachesGoodAnswersOnly) {
    // The fraction is dropped when the stamp is stored: 5000.9 becomes 5000.
    QBNoticeUtil::setTimeSourceForTesting([] { return 5000.9; });
    QBNewCountParser parser;
    // Without an answer the parser falls back to the cached count, which is 0 as long as nothing
    // is cached. The same call further down gives 4.
    EXPECT_EQ(parser.parseWithDictionary(std::nullopt), 0);
    EXPECT_EQ(parser.parseWithDictionary(*QBJSONObjectFromData(R"({"result":{"newCount":4}})")), 4);
    EXPECT_EQ(QBNoticeUtil::boardCachedTimestamp(), 5000);
    // An error answer yields 0 to the caller but leaves the cached 4 in place.
    EXPECT_EQ(parser.parseWithDictionary(*QBJSONObjectFromData(R"({"error":{"code":1}})")), 0);
    EXPECT_EQ(QBNoticeUtil::cachedDocumentNewCount()->integerValue(), 4);
    EXPECT_EQ(parser.parseWithDictionary(std::nullopt), 4);
    // A result without newCount still counts as a good answer, so its 0 replaces the cached 4.
    EXPECT_EQ(parser.parseWithDictionary(*QBJSONObjectFromData(R"({"result":{}})")), 0);
    EXPECT_EQ(QBNoticeUtil::cachedDocumentNewCount()->integerValue(), 0);
}

TEST_F(NoticeManagerTest, AppInfoAndBoardCountsAreCachedForTheirPeriod) {
    double now = 10'000;
    // The source reads now by reference, so adding to the variable moves the time that the caches
    // see.
    QBNoticeUtil::setTimeSourceForTesting([&] { return now; });
    auto manager = QBNoticeManager::sharedManager();
    manager->setAppInfoCacheInterval(0);  // stored as 1 minute
    // Asks once and returns both the record and the error; whichever block ran has filled its
    // half.
    auto appInfo = [&] {
        std::shared_ptr<QBAppInfo> got;
        std::optional<QBError> error;
        bool done = false;
        manager->appInfoWithCompletion_exception([&](const auto& info) { got = info, done = true; },
                                                 [&](const QBError& e) { error = e, done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return std::make_pair(got, error);
    };
    EXPECT_EQ(appInfo().first->version, "2.2.0");
    now += 60;  // stamp + period == now: still fresh
    EXPECT_EQ(appInfo().first->version, "2.2.0");
    EXPECT_EQ(server->requestsForPath("/v1/snapora/ios/app/external").size(), 1u);
    // The record was stamped at 10000 with a period of 60 seconds, so 10061 is the first whole
    // second at which it is stale.
    now += 1;
    server->setMode("/v1/snapora/ios/app/external", snapora::tools::ResponseMode::Drop);
    EXPECT_EQ(appInfo().first->version, "2.2.0");  // stale, failed: the cached record
    // Dropping the record removes the fallback, so the same lost connection now surfaces as an
    // error.
    manager->resetAppInfo();
    EXPECT_EQ(appInfo().second->errorType, 1);     // nothing cached: the error

    auto newCount = [&](const std::string& category) {
        // The value -1 stands for no answer yet, since 0 would be a valid count.
        std::int64_t count = -1;
        manager->boardNewCountWithCategory_completion_exception(category, [&](std::int64_t n) { count = n; }, nullptr);
        EXPECT_TRUE(runUntil([&] { return count >= 0; }));
        return count;
    };
    ask(true);  // the unified answer caches the notice board's count, 3
    waitForBannerDownload();
    // The stored count serves another category too: help gets the 3 that came with the unified
    // answer, without a request.
    EXPECT_EQ(newCount("help"), 3);
    EXPECT_TRUE(server->requestsForPath("/v1/snapora/ios/count/help").empty());
    // One second past 3600, so the count is stale and the server is asked, which answers 2 for
    // this category.
    now += 3601;  // the default period is 60 minutes
    EXPECT_EQ(newCount("notice"), 2);
    EXPECT_EQ(server->requestsForPath("/v1/snapora/ios/count/notice").size(), 1u);
}

}  // namespace

namespace {

TEST_F(NoticeManagerTest, PollingAsksForMandatoryNoticesAtItsPeriod) {
    // Time on this clock moves when the test runs the loop, so ten minutes pass without real
    // waiting. It is installed before polling starts so that the timer is measured on it.
    auto clock = std::make_shared<platform::dispatch::ManualClock>(100.0);
    platform::dispatch::Clock::setClock(clock);
    auto manager = QBNoticeManager::sharedManager();
    EXPECT_FALSE(manager->isStartPolling());
    manager->setPollingInterval(10);
    manager->startNoticePolling();
    manager->startNoticePolling();  // a second start replaces the first timer: one firing per period
    EXPECT_TRUE(manager->isStartPolling());
    // The interval of 10 is in minutes, so the timer is due at 600 seconds: nothing at 599, one
    // request a second later.
    platform::dispatch::RunLoop::main().runFor(599);
    EXPECT_TRUE(unifiedRequests().empty());
    platform::dispatch::RunLoop::main().runFor(1);
    // The request travels in real time, not on the manual clock, so it needs a wait of its own.
    EXPECT_TRUE(server->waitForRequestCount(1, snapora::testing::kHangLimit));
    waitForBannerDownload();
    EXPECT_EQ(unifiedRequests().size(), 1u);
    manager->stopNoticePolling();
    EXPECT_FALSE(manager->isStartPolling());
    // Two further periods pass after the stop, enough for a timer left running to show itself.
    platform::dispatch::RunLoop::main().runFor(1200);
    waitForBannerDownload();
    EXPECT_EQ(unifiedRequests().size(), 1u);
    // The clock is global, and later tests would otherwise inherit one that stands still.
    platform::dispatch::Clock::resetForTesting();
}

}  // namespace
