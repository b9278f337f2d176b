/*
 * Drives a deco store's preloading and checks which starts are accepted, which images are asked
 * for and when the completion flags are set. The fixture installs a small stamp catalogue; a test
 * then sets the free disk space, starts a preload and either counts the operations on a suspended
 * queue or waits for a running one. Nothing is expected to answer at the base URL, so a preload
 * completes only where the files were put into the disk cache beforehand. The last test checks the
 * cache scopes that preloaded files need.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "net/SPXReachability.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using platform::foundation::UserDefaults;

namespace spx_post_deco_list_preload_test {

class DecoListPreloadTest : public ::testing::Test {
protected:
    // The store is a member, so it is made before this runs and the cache reset here discards the
    // scopes it registered. A test that writes to the cache has to add its scope again.
    void SetUp() override {
        TQDiskCache::resetForTesting();
        setenv("SNAPORA_RESOURCE_BASE", "http://127.0.0.1:9/res", 1);
        platform::net::ServerConfiguration::resetForTesting();
        // Pack 1 contributes just a representative stamp, while pack 3 has a plain stamp and a
        // date stamp whose digits need a glyph map, so each kind of image a stamp preload handles
        // occurs once or more.
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"categories":[
            {"id":"SHOP","sectionSummaries":[{"id":1,"representativeStamps":["r1"],"downloadableDate":"2099-01-01T00:00:00+0000"}]},
            {"id":"KIRAKIRA","sectionSummaries":[{"id":3,"downloadType":"AUTO","stamps":[{"id":"a"},
                {"id":"d","stampType":"DATE","details":[{"index":0,"format":"yyyy","font":"digits"}]}]}]}]})");
        store_->setStampDataV2_preload(std::make_shared<SPXCamStampListV2>(*value), false);
        ASSERT_TRUE(store_->isStampDataLoaded());
    }
    void TearDown() override {
        // Resuming comes first, because operations left on a suspended queue would never finish
        // and the wait would run out. The preloader is reset last, when no operation uses it any
        // more.
        store_->setPreloadQueueSuspendedForTesting(false);
        EXPECT_TRUE(store_->waitForPreloadForTesting(10));
        SPXPostDecoList::setAvailableDiskSpaceMByteForTesting(std::nullopt);
        SPXRemoteDecoPreLoader::resetForTesting();
    }
    std::shared_ptr<SPXPostDecoList> store_ = std::make_shared<SPXPostDecoList>();
};

}  // namespace spx_post_deco_list_preload_test
using namespace spx_post_deco_list_preload_test;

TEST_F(DecoListPreloadTest, StartsAreDroppedWhenFullOrShortOfSpace) {
    // With the queue suspended, accepted starts stay on it and can be counted.
    store_->setPreloadQueueSuspendedForTesting(true);
    SPXPostDecoList::setAvailableDiskSpaceMByteForTesting(99);
    store_->decoPreloadThread();
    EXPECT_EQ(store_->preloadOperationCountForTesting(), 0u) << "99 MB free";
    // 100 MB is the smallest amount accepted, since 99 was refused above. Of the four starts,
    // three fill the queue.
    SPXPostDecoList::setAvailableDiskSpaceMByteForTesting(100);
    for (int i = 0; i < 4; ++i) store_->decoPreloadThread();
    EXPECT_EQ(store_->preloadOperationCountForTesting(), 3u) << "the fourth start is dropped";
}

TEST_F(DecoListPreloadTest, EverythingCachedCompletesBothStepsAndTheFlagsStopLaterStarts) {
    SPXPostDecoList::setAvailableDiskSpaceMByteForTesting(1000);
    auto cache = TQDiskCache::sharedDiskCache();
    const std::string scope = "TQURLImage/Stamp";
    cache->addScope(scope);
    // Thumbnails of r1, a and d; originals of a and d with d's glyph map. Package originals
    // (r1's) are never preloaded, so leaving it uncached changes nothing.
    auto cached = [&](const std::optional<platform::foundation::URL>& url) {
        ASSERT_TRUE(url);
        ASSERT_TRUE(cache->setData_forRemoteURL_scope(platform::foundation::Data{1}, url, scope));
    };
    // Passing true adds the representative stamp r1 of the package, whose thumbnail must be cached
    // too or the thumbnail step would not complete.
    for (const auto& stamp : store_->totalStampListV2_includeRepresentative(*store_->mStampDataV2(), true)) {
        cached(stamp->thumbnailURL());
        if (stamp->name != "r1") cached(stamp->originalURL());
        if (auto glyphs = stamp->dateFontURLList())
            for (const auto& url : *glyphs) cached(url);
    }
    store_->decoPreloadThreadStamp();
    ASSERT_TRUE(store_->waitForPreloadForTesting(10));
    EXPECT_TRUE(store_->stampThumbnailDownloadCompleteCacheFlag());
    EXPECT_TRUE(store_->stampOriginalDownloadCompleteCacheFlag());
    // The flag is also written to the user defaults, where it outlasts this store object.
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("StampOriginalDownloadComplete"));

    // Suspended again so that a start which is wrongly accepted stays on the queue and shows in
    // the count.
    store_->setPreloadQueueSuspendedForTesting(true);
    store_->decoPreloadThreadStamp();
    EXPECT_EQ(store_->preloadOperationCountForTesting(), 0u) << "both stamp flags set: nothing queued";
    store_->decoPreloadThread();
    EXPECT_EQ(store_->preloadOperationCountForTesting(), 1u) << "the frame flags are not set";
}

TEST_F(DecoListPreloadTest, FramePreloadingAsksForThumbnailsPartsAndSamplesButNoPackageOriginals) {
    // The preloader asks for nothing while offline.
    platform::net::Reachability::resetForTesting();
    // The override has to be in place before reachability starts, so that the store's preloads see
    // a Wi-Fi connection whatever the machine has.
    platform::net::Reachability::setOverrideStatus(platform::net::NetworkStatus::ReachableViaWiFi);
    SPXReachability::sharedSPXReachability()->startReachability();
    SPXPostDecoList::setAvailableDiskSpaceMByteForTesting(1000);
    // Download events may arrive on other threads while the test reads the list, so both sides
    // take this lock.
    std::mutex lock;
    std::vector<std::string> started;
    SPXRemoteDecoPreLoader::setEventHandlerForTesting([&](SPXRemoteDecoPreLoader::DownloadEvent event, int, const std::string& url) {
        std::lock_guard<std::mutex> guard(lock);
        if (event == SPXRemoteDecoPreLoader::DownloadEvent::Started) started.push_back(url);
    });
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"categories":[
        {"id":"SHOP","sectionSummaries":[{"sectionId":50,"representativeFrameNames":["r"],"representativeFrame":{"name":"rep"},
            "downloadableDate":"2060-01-01T00:00:00+0000"}]},
        {"id":"SIMPLE","sectionSummaries":[{"sectionId":51,"downloadType":"AUTO","frames":[{"name":"a","renderingType":"ATTACH"}]}]}]})");
    store_->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
    ASSERT_TRUE(store_->isFrameDataLoaded());
    store_->decoPreloadThreadFrame();
    ASSERT_TRUE(store_->waitForPreloadForTesting(20));
    // Matches by the end of the URL, which leaves the base address out of the comparison. The
    // leading slash and section id in the tail keep packs 50 and 51 apart.
    auto asked = [&](std::string_view tail) {
        std::lock_guard<std::mutex> guard(lock);
        return std::any_of(started.begin(), started.end(), [&](const std::string& url) { return url.ends_with(tail); });
    };
    // The middle priority's downloads start once the high one's have ended.
    const auto deadline = std::chrono::steady_clock::now() + snapora::testing::kHangTime;
    while (!asked("/frame/51/a_original.png") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The handler refers to the local lock and list, so it is removed before they go out of scope.
    SPXRemoteDecoPreLoader::setEventHandlerForTesting(nullptr);
    EXPECT_TRUE(asked("/frame/50/r_combine_vertical_small.png")) << "a package's combined sample";
    EXPECT_TRUE(asked("/frame/50/rep_original_thumb.png")) << "its representative frame's thumbnail";
    EXPECT_FALSE(asked("/frame/50/rep_original.png")) << "never a package's originals";
    EXPECT_TRUE(asked("/frame/51/a_original_thumb.png"));
    EXPECT_TRUE(asked("/frame/51/a_original_attach_left_thumb.png")) << "the part thumbnails follow";
    EXPECT_TRUE(asked("/frame/51/a_original.png"));
    // The operations have ended, yet the flag stays off: it stands for files that are in the
    // cache, not for a finished attempt.
    EXPECT_FALSE(store_->frameThumbnailDownloadCompleteCacheFlag()) << "the downloads failed";
    SPXReachability::resetForTesting();
    platform::net::Reachability::resetForTesting();
}

// The store's preloads write frame, stamp and font images before any picker that shows them
// exists: the store registers their scopes itself when it is made, so that a preloaded file is
// kept (the disk cache drops a file written to a scope it does not know). A relaunch knows only
// the cache's top folders, not these nested scopes.
TEST(DecoListScopesTest, TheStoreRegistersItsImageScopesWhenMade) {
    TQDiskCache::resetForTesting();
    auto cache = TQDiskCache::sharedDiskCache();
    const std::vector<std::string> scopes = {"TQURLImage/Stamp", "TQURLImage/Frame", "TQURLImage/Font"};
    // Shows that the reset cache does not know the scopes, so finding them afterwards must be the
    // store's doing.
    for (const auto& scope : scopes) ASSERT_FALSE(cache->isValidScope(scope)) << scope << " known before the store";
    auto store = std::make_shared<SPXPostDecoList>();
    for (const auto& scope : scopes) EXPECT_TRUE(cache->isValidScope(scope)) << scope;
    // A preloaded file now lands in the frame scope.
    const auto file = snapora::testing::makeTempDir("preload") / "frame.png";
    snapora::testing::writeFile(file, "png");
    const auto url = platform::foundation::URL::URLWithString("http://127.0.0.1:9/res/frame/f1.png");
    // Success of the call is checked together with a lookup, so a file that was accepted but then
    // dropped would be noticed.
    EXPECT_TRUE(cache->setFileWithPath_forRemoteURL_scope(file.string(), url, "TQURLImage/Frame"));
    EXPECT_TRUE(cache->isCachedForRemoteURL_scope(url, "TQURLImage/Frame"));
}
