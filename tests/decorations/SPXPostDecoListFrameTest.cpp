/*
 * Checks what happens to frames when a catalogue is installed over an older one or over expired
 * download records, and how packs and stores are looked up afterwards. The deletion tests put a
 * small file in the disk cache for each image URL, install a catalogue, wait for the background
 * clean-up and then ask the cache what is left. Images of replaced frames go right after the
 * install, while those of an expired pack wait in a queue until termination. The lookup tests
 * install small catalogues and compare the answers field by field.
 */
#include <gtest/gtest.h>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "net/SPXClient.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"

namespace {

// As with any parse that may fail here, a bad literal fails the expectation and yields a list
// built from an empty Value instead of a crash.
std::shared_ptr<SPXCamFrameListV4> frames(std::string_view text) {
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(text);
    EXPECT_TRUE(value);
    return std::make_shared<SPXCamFrameListV4>(value.value_or(platform::foundation::Value()));
}

}  // namespace

// A new overview deletes the cached images of the frames it dropped from the categories it
// names, by type (7, 9 or 11 files), and nothing of the frames it keeps or of other categories.
TEST(SPXPostDecoListFrameTest, VanishedFramesLoseTheirCachedImages) {
    setenv("SNAPORA_RESOURCE_BASE", "http://127.0.0.1:9/res", 1);
    platform::net::ServerConfiguration::resetForTesting();
    // These tests have no fixture, so each one that looks at cached files resets the shared cache
    // itself, before fetching it and adding the scope.
    TQDiskCache::resetForTesting();
    auto cache = TQDiskCache::sharedDiskCache();
    const std::string scope = "TQURLImage/Frame";
    cache->addScope(scope);
    auto store = std::make_shared<SPXPostDecoList>();
    store->setFrameDataV4_preload(frames(R"({"categories":[
        {"id":"SHOP","sectionSummaries":[{"sectionId":1,"downloadType":"AUTO","frames":[{"name":"shop"}]}]},
        {"id":"SIMPLE","sectionSummaries":[{"sectionId":3,"downloadType":"AUTO","frames":[
            {"name":"kept"},{"name":"single"},{"name":"both","type":"BOTH"},{"name":"separated","type":"SEPARATED"}]}]}]})"),
                                  false);
    // Holds the first overview's frame objects, because the second install replaces them in the
    // store and their image URLs are still needed for the checks.
    std::vector<std::shared_ptr<SPXCamFrameV4>> held;
    for (const auto& frame : store->totalFrameListV4_isLoadRepresentative(*store->frameDataV4(), true)) {
        held.push_back(frame);
        for (const auto& url : frame->cachedImageURLs())
            ASSERT_TRUE(cache->setData_forRemoteURL_scope(platform::foundation::Data{1}, url, scope));
    }
    // One frame from SHOP and four from SIMPLE. A shorter list would let the loop below pass
    // without looking at some of the types.
    ASSERT_EQ(held.size(), 5u);

    // Only SIMPLE is named, and it keeps "kept" (moved to another pack).
    store->setFrameDataV4_preload(frames(R"({"categories":[{"id":"SIMPLE","sectionSummaries":[
        {"sectionId":4,"downloadType":"AUTO","frames":[{"name":"kept"}]}]}]})"),
                                  false);
    // Deletion runs in the background, so the cache may be asked only after this wait; earlier, a
    // file about to be deleted could still be found.
    SPXPostDecoList::waitForCleanUpForTesting();
    for (const auto& frame : held) {
        SCOPED_TRACE(*frame->name);
        const bool gone = frame->name != "kept" && frame->name != "shop";
        std::size_t cached = 0;
        for (const auto& url : frame->cachedImageURLs()) cached += cache->isCachedForRemoteURL_scope(url, scope) ? 1 : 0;
        // Compares counts instead of a single file: a dropped frame must have lost each of its
        // images, and a remaining one must not have lost even one.
        EXPECT_EQ(cached, gone ? 0u : frame->cachedImageURLs().size());
    }
    EXPECT_EQ(store->sectionFrameInfo(4)->frameList->at(0)->name, "kept");
    EXPECT_FALSE(store->sectionFrameInfo(3)) << "the SIMPLE category was replaced";
}

// A downloaded package frame pack whose valid period and downloadable day are over leaves the
// catalogue with its record; its detail frames' images are deleted at termination.
TEST(SPXPostDecoListFrameTest, ExpiredFramePacksLeaveAndTheirImagesGoAtTermination) {
    setenv("SNAPORA_RESOURCE_BASE", "http://127.0.0.1:9/res", 1);
    platform::net::ServerConfiguration::resetForTesting();
    TQDiskCache::resetForTesting();
    SPXFrameSectionStateManager::resetSharedObjectForTesting();
    auto cache = TQDiskCache::sharedDiskCache();
    const std::string scope = "TQURLImage/Frame";
    cache->addScope(scope);
    auto states = SPXFrameSectionStateManager::sharedObject();
    auto state = states->sectionStateInfo(40);
    state->downloadStatus = SPXSectionDownloadStatusDownloaded;
    // The epoch puts the end of the valid period decades before the real clock, which this test
    // uses. Together with the downloadable day in 2015 below, both conditions for leaving the
    // catalogue are met.
    state->useValidDate = platform::foundation::Date::withTimeIntervalSince1970(0);
    auto store = std::make_shared<SPXPostDecoList>();
    auto detail = std::make_shared<SPXCamFrameSectionDetail>(
        *platform::foundation::JSONSerialization::JSONObjectWithData(R"({"sectionId":40,"frames":[{"name":"gone"}]})"));
    // The detail must be known before the catalogue is installed: the expiry runs during the
    // install, and the frames whose images it queues come from here.
    store->setFrameSectionDetailInfo(detail);
    for (const auto& url : detail->frameList[0]->cachedImageURLs())
        ASSERT_TRUE(cache->setData_forRemoteURL_scope(platform::foundation::Data{1}, url, scope));

    store->setFrameDataV4_preload(frames(R"({"categories":[{"id":"SIMPLE","sectionSummaries":[
        {"sectionId":40,"downloadableDate":"2015-01-01T00:00:00+0000","representativeFrameNames":["gone"]},
        {"sectionId":41,"downloadType":"AUTO","frames":[{"name":"stays"}]}]}]})"),
                                  false);
    EXPECT_FALSE(store->sectionFrameInfo(40));
    EXPECT_TRUE(store->sectionFrameInfo(41));
    EXPECT_EQ(store->deletedFrameList().size(), 7u) << "a single-image frame: two base images and five samples";
    // A separate manager reads the saved file, so the count does not depend on what the shared one
    // holds in memory.
    SPXFrameSectionStateManager reread;
    EXPECT_EQ(reread.count(), 0u) << "the record left the saved file";

    // Up to here the seven URLs are only queued. The notification starts their deletion, and the
    // wait lets it finish before the cache is asked.
    store->willTerminateNotification();
    SPXPostDecoList::waitForCleanUpForTesting();
    for (const auto& url : detail->frameList[0]->cachedImageURLs()) EXPECT_FALSE(cache->isCachedForRemoteURL_scope(url, scope));
    EXPECT_TRUE(store->deletedFrameList().empty());
    SPXFrameSectionStateManager::resetSharedObjectForTesting();
}

// The detail pages open with a pack's sale type, colours and download type; store links with a
// cached store.
TEST(SPXPostDecoListSectionInfoTest, PacksAndCachedStoresAnswerFromTheStore) {
    SPXPostDecoList::resetSharedObjectForTesting();
    auto store = SPXPostDecoList::sharedObject();
    // The id 9000000003 is larger than 4294967295, the greatest 32-bit value, so the lookup below
    // fails if an id is narrowed anywhere on the way.
    auto stamps = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"categories":[{"id":"SHOP","sectionSummaries":[
        {"id":9000000003,"downloadType":"AUTO","saleType":"FREE","backgroundColor":"#123456","stamps":[{"id":"s"}]}]}]})");
    store->setStampDataV2_preload(std::make_shared<SPXCamStampListV2>(*stamps), false);
    store->setFrameDataV4_preload(frames(R"({"categories":[{"id":"SHOP","sectionSummaries":[
        {"sectionId":77,"downloadType":"AUTO","endBackgroundColor":"#010203","frames":[{"name":"f"}]}]}]})"),
                                  false);
    SPXCamStoreList::registerClasses();
    SPXCamStoreList stores(*platform::foundation::JSONSerialization::JSONObjectWithData(R"({"stores":[{"id":5,"startBgColor":"#0000ff"}]})"));
    // cachedStores takes no store list and is static, so it depends on this archive. The path is
    // built from the current locale and country code, and the same values must hold when it is
    // read back.
    ASSERT_TRUE(platform::foundation::KeyedArchiver::archiveRootObject_toFile(
        stores, SPXClient::storeOverviewSerializePath(SPXClient::localeAndMcc())));

    auto stamp = store->stampSectionInfoWithSectionId(9000000003);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->saleType, "FREE");
    // The six hex digits after the # become one number with red in the highest byte and no alpha:
    // #123456 gives 0x123456.
    EXPECT_EQ(stamp->backgroundColor, 0x123456u);
    EXPECT_EQ(stamp->downloadType, 0);
    EXPECT_FALSE(store->stampSectionInfoWithSectionId(1));
    auto frame = store->frameSectionInfo(77);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->endBackgroundColor, 0x010203u);
    auto cached = SPXPostDecoList::cachedStores();
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached[0]->storeId(), 5);
    EXPECT_EQ(cached[0]->startBGColor(), 0x0000FFu);
    SPXPostDecoList::resetSharedObjectForTesting();
}

// The one-argument total list includes the packages' representative frames; a pack found by
// category and index gives its first n representative frames, none when there is no such pack.
TEST(SPXPostDecoListFrameTest, TotalAndRepresentativeListsByCategoryAndIndex) {
    auto store = std::make_shared<SPXPostDecoList>();
    store->setFrameDataV4_preload(frames(R"({"categories":[{"id":"SIMPLE","sectionSummaries":[
        {"sectionId":3,"downloadType":"AUTO","frames":[{"name":"plain"}]},
        {"sectionId":5,"downloadType":"PACKAGE","downloadableDate":"2099-01-01T00:00:00+0900",
         "representativeFrameNames":["a","b","c"]}]}]})"),
                                  false);
    // A frame without a name becomes an empty string instead of being skipped, so a comparison
    // still notices it.
    const auto names = [](const SPXPostDecoList::FrameList& list) {
        std::vector<std::string> out;
        for (const auto& frame : list) out.push_back(frame->name.value_or(""));
        return out;
    };
    EXPECT_EQ(names(store->totalFrameListV4(*store->frameDataV4())), (std::vector<std::string>{"plain", "a", "b", "c"}));
    // The number by which the store finds the SIMPLE category; the catalogue above fills no other.
    constexpr int kSimple = 3;
    // Two kinds of nothing are kept apart: an empty list means the pack exists but has no
    // representative frames, and nullopt means no pack has that index. The size n is an upper
    // bound, so with a, b and c a request for 2 gives a and b, and a request for 10 gives the
    // three there are.
    const struct {
        int index;
        unsigned n;
        std::optional<std::vector<std::string>> expected;
    } cases[] = {
        {1, 2, std::vector<std::string>{"a", "b"}},
        {1, 10, std::vector<std::string>{"a", "b", "c"}},
        {0, 2, std::vector<std::string>{}},  // an automatic pack has no representative list
        {2, 2, std::nullopt},
        {-1, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const auto found = store->representativeFrameListV4WithCategory_WithSection_fetchSize(kSimple, c.index, c.n);
        // Stops the test on a mismatch, so that the expected list is not read below when it is
        // absent.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) { EXPECT_EQ(names(*found), *c.expected); }
    }
    EXPECT_FALSE(store->representativeFrameListV4WithCategory_WithSection_fetchSize(1, 0, 2)) << "an empty slot";
}
