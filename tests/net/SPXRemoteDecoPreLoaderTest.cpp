/*
 * Drives SPXRemoteDecoPreLoader, and the older SPXRemoteDeco, against a content server that can
 * answer late or badly. A request enters a schedule queue, waits there for one of its queue's five
 * permits, moves to a worker queue, and ends as a file in TQDiskCache under kScope. Queue numbers
 * and priorities are the same: 0 low, 1 middle, 2 high. Progress is followed through test counters
 * and through events collected in records_, which mutex_ guards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/SPXReachability.h"
#include "net/SPXRemoteDeco.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/Reachability.h"
#include "support/ContentServer.h"
#include "support/Waits.h"

namespace fs = std::filesystem;
using platform::foundation::URL;
using platform::net::NetworkStatus;
using platform::net::Reachability;
using snapora::testing::TestContentServer;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;
using Event = SPXRemoteDecoPreLoader::DownloadEvent;

namespace spx_remote_deco_pre_loader_test {

// SetUp adds this scope to the cache; requests and the cached() check must name the same one.
constexpr const char* kScope = "TQURLImage/Stamp";

// One event as the handler saw it. The position in records_ gives the order, which the overlap and
// priority checks rely on.
struct Record {
    Event event;
    int priority;
    std::string url;
};

// Polls every 5 ms and sleeps in between, so it does not run the main loop; a condition that
// depends on main-loop work needs RunLoop::runUntil instead. The condition is tested before the
// deadline, so it is evaluated at least once even with a limit of 0.
bool waitUntil(const std::function<bool()>& done, double seconds = snapora::testing::kHangLimit) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class SPXRemoteDecoPreLoaderTest : public ::testing::Test {
protected:
    // The network is up before anything is requested, because requests made without a connection
    // are not queued.
    void SetUp() override {
        Reachability::resetForTesting();
        Reachability::setOverrideStatus(NetworkStatus::ReachableViaWiFi);
        SPXReachability::sharedSPXReachability()->startReachability();
        TQDiskCache::resetForTesting();
        ASSERT_TRUE(TQDiskCache::sharedDiskCache()->addScope(std::string(kScope)));
        // Installed before the preloader is fetched, so no event is missed. It captures the
        // fixture, which is why TearDown resets the preloader while records_ and mutex_ still
        // exist.
        SPXRemoteDecoPreLoader::setEventHandlerForTesting([this](Event event, int priority, const std::string& url) {
            std::lock_guard lock(mutex_);
            records_.push_back({event, priority, url});
        });
        preloader_ = SPXRemoteDecoPreLoader::sharedPreLoader();
    }
    void TearDown() override {
        // The fixture gives up its own reference first. The preloader is then reset before the
        // cache it stores into and the reachability it consults.
        preloader_.reset();
        SPXRemoteDecoPreLoader::resetForTesting();
        TQDiskCache::resetForTesting();
        SPXReachability::resetForTesting();
        Reachability::resetForTesting();
    }

    // A small file at /res/<name>, optionally answered slowly.
    URL file(const std::string& name, int delayMs = 0) {
        const std::string path = "/res/" + name;
        server_->setContent(path, std::string(64, 'x') + name, "image/png");
        if (delayMs > 0) {
            ModeSettings slow;
            slow.mode = ResponseMode::Delay;
            slow.delayMs = delayMs;
            server_->setMode(path, slow);
        }
        return *URL::URLWithString(server_.url(path));
    }
    bool cached(const URL& url) { return TQDiskCache::sharedDiskCache()->isCachedForRemoteURL_scope(url, std::string(kScope)); }
    // Both counts are needed: a request still waiting for a permit shows only in the schedule
    // queue, while a download under way shows only as outstanding.
    bool allIdle() {
        for (int type = 0; type < 3; ++type)
            if (preloader_->outstandingDownloadsForTesting(type) != 0 ||
                preloader_->scheduleQueueOperationCountForTesting(type) != 0)
                return false;
        return true;
    }
    // Returns a copy, so callers can loop over it without the lock while the handler goes on
    // adding.
    std::vector<Record> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    // Counts all starts so far, not the downloads running now.
    std::size_t startedCount(int priority) {
        std::size_t count = 0;
        for (const auto& record : records())
            if (record.event == Event::Started && record.priority == priority) ++count;
        return count;
    }

    TestContentServer server_;
    std::shared_ptr<SPXRemoteDecoPreLoader> preloader_;
    std::mutex mutex_;
    std::vector<Record> records_;
};

}  // namespace spx_remote_deco_pre_loader_test
using namespace spx_remote_deco_pre_loader_test;

TEST_F(SPXRemoteDecoPreLoaderTest, SixthRequestWaitsForAPermitAndEveryFileArrives) {
    std::vector<URL> urls;
    // The 800 ms delay keeps all six unfinished while the counts are read.
    for (int i = 0; i < 6; ++i) urls.push_back(file("six" + std::to_string(i) + ".png", 800));
    // The counter is zeroed so that the six expected at the end come from this test.
    preloader_->setDownloadCompeteCount(0);
    for (const auto& url : urls) preloader_->requestImage_withScope_andQueueType(url, kScope, SPXPreloadQueueTypeLow);

    // A scheduling step counts its download before it hands it to the worker queue and ends, so
    // the counts settle a moment after the fifth permit is taken: the state is read once they
    // have (the first download ends 0.8 s after it starts, long after that).
    int outstanding = 0;
    std::size_t working = 0, waiting = 0;
    // The readings are stored outside the lambda, so if the wait times out the checks below show
    // the last values seen.
    const bool settled = waitUntil([&] {
        outstanding = preloader_->outstandingDownloadsForTesting(0);
        working = preloader_->workerQueueOperationCountForTesting(0);
        waiting = preloader_->scheduleQueueOperationCountForTesting(0);
        // All five count as working although only three run at once: the worker queue's count
        // includes downloads waiting for a place in it.
        return outstanding == 5 && working == 5 && waiting == 1;
    });
    EXPECT_TRUE(settled) << "five downloads hold the five permits and the sixth waits for one";
    EXPECT_EQ(outstanding, 5);
    EXPECT_EQ(working, 5u);
    EXPECT_EQ(waiting, 1u) << "the sixth waits for a permit";
    EXPECT_TRUE(preloader_->isExecuting());

    // Returning from this wait does not mean every counter has settled, hence the wait for idle
    // that follows.
    preloader_->waitUntilExecutionEndForQueue(SPXPreloadQueueTypeLow);
    ASSERT_TRUE(waitUntil([&] { return allIdle(); }));
    // Three low downloads at a time, over the whole run: a download's end is told before its
    // place in the worker queue is free, so the events never overlap more than the downloads did.
    int running = 0, mostRunning = 0;
    for (const auto& record : records()) {
        if (record.priority != 0) continue;
        // Started adds one, Ended takes one away, other events change nothing. For example, three
        // starts, one end and one start run 1, 2, 3, 2, 3, and the peak is 3.
        running += record.event == Event::Started ? 1 : record.event == Event::Ended ? -1 : 0;
        mostRunning = std::max(mostRunning, running);
    }
    EXPECT_EQ(mostRunning, 3) << "three low downloads at a time";
    // The counter rises once per successful download; failed ones leave it alone, as the test with
    // bad answers shows.
    EXPECT_EQ(preloader_->downloadCompeteCount(), 6u);
    EXPECT_EQ(preloader_->mostOutstandingDownloadsForTesting(0), 5);
    for (const auto& url : urls) EXPECT_TRUE(cached(url)) << url.absoluteString();
    EXPECT_FALSE(preloader_->isExecuting());

    // Cached already: with the file check nothing is queued.
    server_->clearLog();
    preloader_->requestImage_withScope_andQueueType(urls[0], kScope, SPXPreloadQueueTypeHigh);
    preloader_->waitUntilExecutionEndForQueue(SPXPreloadQueueTypeHigh);
    preloader_->waitUntilExecutionEndForQueue(3);  // no such queue: returns at once
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_EQ(preloader_->downloadCompeteCount(), 6u);
}

TEST_F(SPXRemoteDecoPreLoaderTest, HighRequestHoldsBackLowerQueuesUntilItsLastDownloadEnds) {
    std::vector<URL> lows;
    // Five low files against three places: three run and two wait, so the high request meets both
    // kinds.
    for (int i = 0; i < 5; ++i) lows.push_back(file("low" + std::to_string(i) + ".png", 300));
    const URL high = file("high.png", 900);
    const URL middle = file("middle.png");
    for (const auto& url : lows) preloader_->requestImage_withScope_andQueueType(url, kScope, SPXPreloadQueueTypeLow);
    // The high request must come after low work has begun, or there would be nothing for it to
    // hold back.
    ASSERT_TRUE(waitUntil([&] { return startedCount(0) == 3; }));

    preloader_->requestImage_withScope_andQueueType(high, kScope, SPXPreloadQueueTypeHigh);
    // The middle request is made only once the high download has started; its 900 ms leave time
    // for a wrong start to show.
    ASSERT_TRUE(waitUntil([&] { return startedCount(2) == 1; }));
    preloader_->requestImage_withScope_andQueueType(middle, kScope, SPXPreloadQueueTypeMiddle);
    ASSERT_TRUE(waitUntil([&] { return allIdle(); }));

    // Nothing of a lower priority starts between the high download's start and its end.
    const auto events = records();
    bool highRunning = false;
    bool highEnded = false;
    for (const auto& record : events) {
        if (record.priority == 2) {
            // True only from a high start until the next high event, whatever that is. Low
            // downloads already running may still end in that span; only new starts are forbidden.
            highRunning = record.event == Event::Started;
            highEnded = highEnded || record.event == Event::Ended;
            continue;
        }
        if (record.event == Event::Started) {
            EXPECT_FALSE(highRunning) << "priority " << record.priority << " started while high ran: " << record.url;
        }
    }
    EXPECT_TRUE(highEnded);
    // Held work is delayed, not lost: all five low files and the middle one start exactly once and
    // arrive.
    EXPECT_EQ(startedCount(0), 5u);
    EXPECT_EQ(startedCount(1), 1u);
    for (const auto& url : lows) EXPECT_TRUE(cached(url));
    EXPECT_TRUE(cached(high));
    EXPECT_TRUE(cached(middle));
}

TEST_F(SPXRemoteDecoPreLoaderTest, CancelledDownloadsReturnTheirPermitsAndResumingAddsNone) {
    std::vector<URL> slow;
    // Three seconds per file, so none can finish before the queue is cleared.
    for (int i = 0; i < 5; ++i) slow.push_back(file("slow" + std::to_string(i) + ".png", 3000));
    for (const auto& url : slow) preloader_->requestImage_withScope_andQueueType(url, kScope, SPXPreloadQueueTypeLow);
    // Five outstanding means every permit is taken, so any permit not returned would be noticed
    // later.
    ASSERT_TRUE(waitUntil([&] { return preloader_->outstandingDownloadsForTesting(0) == 5; }));

    // Every cancelled download, running or waiting, gives its permit back.
    preloader_->clearQueue(SPXPreloadQueueTypeLow);
    ASSERT_TRUE(waitUntil([&] { return preloader_->outstandingDownloadsForTesting(0) == 0; }, snapora::testing::kHangLimit));
    // A cancelled download must not leave a file that counts as cached.
    for (const auto& url : slow) EXPECT_FALSE(cached(url));

    // Resuming again and again must not raise the limit of five.
    for (int i = 0; i < 10; ++i) {
        // Nothing is suspended here, so these 20 calls have nothing to resume. If each released a
        // permit, the limit would grow from five and the peak below would exceed it.
        preloader_->suspendAllQueues(false);
        preloader_->suspendQueue_suspend(SPXPreloadQueueTypeLow, false);
    }
    std::vector<URL> next;
    // Eight files are more than the five permits, so a raised limit would show.
    for (int i = 0; i < 8; ++i) next.push_back(file("next" + std::to_string(i) + ".png", 400));
    for (const auto& url : next) preloader_->requestImage_withScope_andQueueType(url, kScope, SPXPreloadQueueTypeLow);
    ASSERT_TRUE(waitUntil([&] { return allIdle(); }));
    // The peak covers the whole test, the cancelled downloads included.
    EXPECT_EQ(preloader_->mostOutstandingDownloadsForTesting(0), 5);
    for (const auto& url : next) EXPECT_TRUE(cached(url)) << url.absoluteString();
}

TEST_F(SPXRemoteDecoPreLoaderTest, CallerSuspensionHoldsNewDownloadsUntilResumed) {
    preloader_->suspendAllQueues(true);
    const URL url = file("held.png");
    preloader_->requestImage_withScope_andQueueType(url, kScope, SPXPreloadQueueTypeMiddle);
    // This wait has to return although the download is held; otherwise the test would hang here.
    preloader_->waitUntilExecutionEndForQueue(SPXPreloadQueueTypeMiddle);
    // Gives a download that wrongly ignores the suspension time to start and be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(startedCount(1), 0u);
    EXPECT_FALSE(preloader_->isExecuting()) << "every worker queue is held";
    // Resuming this one queue is enough for its download, although all queues were suspended
    // together.
    preloader_->suspendQueue_suspend(SPXPreloadQueueTypeMiddle, false);
    ASSERT_TRUE(waitUntil([&] { return allIdle(); }));
    EXPECT_TRUE(cached(url));
}

TEST_F(SPXRemoteDecoPreLoaderTest, BadAnswersStoreNothingAndLeaveNoTemporaryFile) {
    struct Case {
        const char* name;  // also the file name
        ResponseMode mode;
    };
    const Case cases[] = {{"not-found", ResponseMode::NotFoundJSON},
                          {"shorter-than-announced", ResponseMode::ShortBody},
                          {"dropped-connection", ResponseMode::Drop}};
    preloader_->setDownloadCompeteCount(0);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const URL url = file(std::string("bad-") + row.name);
        // Set after file(), which provides the content; the mode then decides how that same path
        // is answered.
        server_->setMode("/res/bad-" + std::string(row.name), row.mode);
        preloader_->requestImage_withScope_andQueueType(url, kScope, SPXPreloadQueueTypeHigh);
        ASSERT_TRUE(waitUntil([&] { return startedCount(2) > 0 && allIdle(); }));
        EXPECT_FALSE(cached(url));
    }
    // None of the three failures counts as a completed download.
    EXPECT_EQ(preloader_->downloadCompeteCount(), 0u);
    // Polled, since the temporary file may go a moment after the counters reach zero. rfind with
    // position 0 matches only names that begin with the prefix.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& entry : fs::directory_iterator(platform::foundation::Sandbox::current().tmp()))
            if (entry.path().filename().string().rfind("LoadingURL.", 0) == 0) return false;
        return true;
    }, snapora::testing::kHangLimit));
}

TEST_F(SPXRemoteDecoPreLoaderTest, WithoutNetworkNothingIsQueued) {
    Reachability::setOverrideStatus(NetworkStatus::NotReachable);
    // The change reaches m_connect through the main loop, so the loop is run here instead of
    // sleeping in waitUntil.
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
        [] { return !SPXReachability::sharedSPXReachability()->m_connect(); }, snapora::testing::kHangLimit));
    // The file check is turned off, so only the missing connection can keep this request out of
    // the queue.
    preloader_->requestImage_withScope_queueType_doFileCheck(file("offline.png"), kScope, SPXPreloadQueueTypeHigh, false);
    EXPECT_EQ(preloader_->scheduleQueueOperationCountForTesting(2), 0u);
    EXPECT_EQ(preloader_->outstandingDownloadsForTesting(2), 0);
}

TEST_F(SPXRemoteDecoPreLoaderTest, SharedObjectAndItsPool) {
    // Allocating or copying hands back the shared object, so there is one set of queues and
    // permits.
    EXPECT_EQ(SPXRemoteDecoPreLoader::allocWithZone(), preloader_);
    EXPECT_EQ(preloader_->copyWithZone(), preloader_);
    auto object = std::make_shared<platform::foundation::Object>();
    preloader_->insertToPool_withURL(object, "http://x/a.png");
    EXPECT_EQ(preloader_->objectFromPool("http://x/a.png"), object);
    // The pool is keyed by the URL text, and an unknown key gives null.
    EXPECT_EQ(preloader_->objectFromPool("http://x/b.png"), nullptr);
    preloader_->emptyPool();
    EXPECT_EQ(preloader_->objectFromPool("http://x/a.png"), nullptr);
}

TEST_F(SPXRemoteDecoPreLoaderTest, OlderPreloaderStoresOnceAndHoldsWhileSuspended) {
    const URL url = file("older.png");
    // Suspended first, so the first request is still pending when its duplicate arrives and can be
    // recognized.
    SPXRemoteDeco::suspendPreloadQueue(true);
    SPXRemoteDeco::preLoadImageWithURL_withScope(url, kScope);
    SPXRemoteDeco::preLoadImageWithURL_withScope(url, kScope);  // already pending: nothing more
    EXPECT_EQ(SPXRemoteDeco::pendingCountForTesting(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(server_->requests().empty());
    SPXRemoteDeco::suspendPreloadQueue(false);
    ASSERT_TRUE(waitUntil([] { return SPXRemoteDeco::pendingCountForTesting() == 0; }));
    EXPECT_TRUE(cached(url));
    // One request at the server for two calls: the duplicate was dropped, not answered from the
    // cache later.
    EXPECT_EQ(server_->requests().size(), 1u);

    const URL missing = file("missing.png");
    server_->setMode("/res/missing.png", ResponseMode::NotFoundJSON);
    SPXRemoteDeco::preLoadImageWithURL_withScope(missing, kScope);
    // A failed download leaves the pending list too, so a count of 0 means finished, not stored;
    // cached() tells the two apart.
    ASSERT_TRUE(waitUntil([] { return SPXRemoteDeco::pendingCountForTesting() == 0; }));
    EXPECT_FALSE(cached(missing));
    // SPXRemoteDeco keeps its state outside any instance and the fixture's TearDown does not reset
    // it, so the test does so itself.
    SPXRemoteDeco::resetForTesting();
}
