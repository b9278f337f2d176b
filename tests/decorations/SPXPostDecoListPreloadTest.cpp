#include <gtest/gtest.h>

#include "decorations/SPXCamStampModels.h"
#include "decorations/SPXPostDecoList.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"

using platform::foundation::UserDefaults;

namespace {

class DecoListPreloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        TQDiskCache::resetForTesting();
        setenv("SNAPORA_RESOURCE_BASE", "http://127.0.0.1:9/res", 1);
        platform::net::ServerConfiguration::resetForTesting();
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"categories":[
            {"id":"SHOP","sectionSummaries":[{"id":1,"representativeStamps":["r1"],"downloadableDate":"2099-01-01T00:00:00+0000"}]},
            {"id":"KIRAKIRA","sectionSummaries":[{"id":3,"downloadType":"AUTO","stamps":[{"id":"a"},
                {"id":"d","stampType":"DATE","details":[{"index":0,"format":"yyyy","font":"digits"}]}]}]}]})");
        store_->setStampDataV2_preload(std::make_shared<SPXCamStampListV2>(*value), false);
        ASSERT_TRUE(store_->isStampDataLoaded());
    }
    void TearDown() override {
        store_->setPreloadQueueSuspendedForTesting(false);
        EXPECT_TRUE(store_->waitForPreloadForTesting(10));
        SPXPostDecoList::setAvailableDiskSpaceMByteForTesting(std::nullopt);
        SPXRemoteDecoPreLoader::resetForTesting();
    }
    std::shared_ptr<SPXPostDecoList> store_ = std::make_shared<SPXPostDecoList>();
};

}  // namespace

TEST_F(DecoListPreloadTest, StartsAreDroppedWhenFullOrShortOfSpace) {
    store_->setPreloadQueueSuspendedForTesting(true);
    SPXPostDecoList::setAvailableDiskSpaceMByteForTesting(99);
    store_->decoPreloadThread();
    EXPECT_EQ(store_->preloadOperationCountForTesting(), 0u) << "99 MB free";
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
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("StampOriginalDownloadComplete"));

    store_->setPreloadQueueSuspendedForTesting(true);
    store_->decoPreloadThread();
    EXPECT_EQ(store_->preloadOperationCountForTesting(), 0u) << "every flag set: nothing queued";
}
