/*
 * Checks the on-disk store of section details and series lists, together with the stamp lists
 * built from it. Static save functions put parsed JSON into files under one folder; a cache
 * instance then reads a detail from its file and keeps it in memory until it is emptied. Series
 * lists are loaded and removed through static calls, and a removal is tied to the ETag entry of
 * the same id. The last test joins the saved details to the shared section states, because the
 * install status decides which source a stamp list comes from. Files, states and locale are
 * process-wide, so the fixture clears them around the tests.
 */
#include "catalogue/SPXSectionDetailCache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "net/SPXClient.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyListSerialization.h"

using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace spx_section_detail_cache_test {

// Unparsable text or a root that is not an object is reported as a failure and yields an empty
// dictionary, so the calling test carries on instead of crashing on a null value.
Dictionary dictionary(std::string_view json) {
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(json);
    EXPECT_TRUE(value && value->isDictionary()) << json;
    return value && value->asDictionary() ? *value->asDictionary() : Dictionary{};
}

class SectionDetailCacheTest : public ::testing::Test {
protected:
    // The folder outlives the process, so files left by an interrupted run would break the checks
    // that expect a miss first.
    void SetUp() override { std::filesystem::remove_all(SPXSectionDetailCache::folderPath()); }
    void TearDown() override {
        std::filesystem::remove_all(SPXSectionDetailCache::folderPath());
        // The install status set on the shared records of 21 and 22 would otherwise carry over
        // into later tests.
        SPXSectionStateManager::resetSharedObjectForTesting();
        platform::foundation::Locale::setCurrentLocaleForTesting(std::nullopt);
    }
};

}  // namespace spx_section_detail_cache_test
using namespace spx_section_detail_cache_test;

TEST_F(SectionDetailCacheTest, DetailsAreReadFromTheirFileOnceAndThenFromMemory) {
    SPXSectionDetailCache cache;
    EXPECT_FALSE(cache.sectionDetailInfo(7));
    ASSERT_TRUE(SPXSectionDetailCache::saveStampSectionDetail_withData(
        7, dictionary(R"({"id":7,"name":"Seven","version":2,"stamps":[{"id":"a"},{"id":"b"}]})")));
    // The same cache missed on 7 before the save, so this hit also shows that a miss is not
    // remembered.
    auto detail = cache.sectionDetailInfo(7);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->name, "Seven");
    EXPECT_EQ(detail->stampList.size(), 2u);
    // The stamps in the JSON carry just an id, so the 7 has to be handed down from the enclosing
    // detail.
    EXPECT_EQ(detail->stampList[1]->sectionId, 7);
    std::filesystem::remove_all(SPXSectionDetailCache::folderPath());
    EXPECT_EQ(cache.sectionDetailInfo(7), detail) << "kept in memory";
    cache.removeAllObjects();
    EXPECT_FALSE(cache.sectionDetailInfo(7));

    // The older file name with the locale's country is still read.
    platform::foundation::Locale::setCurrentLocaleForTesting("ja_JP");
    // The folder was deleted above, and the file is written directly because the save function
    // takes no file name. The locale ja_JP gives the JP in the name.
    std::filesystem::create_directories(SPXSectionDetailCache::folderPath());
    ASSERT_TRUE(platform::foundation::PropertyListSerialization::writeToFile_atomically(
        Value(dictionary(R"({"id":8,"name":"Old"})")),
        platform::foundation::stringByAppendingPathComponent(SPXSectionDetailCache::folderPath(), "section_detail_8_JP.plist"),
        true));
    ASSERT_TRUE(cache.sectionDetailInfo(8));
    EXPECT_EQ(cache.sectionDetailInfo(8)->name, "Old");
}

TEST_F(SectionDetailCacheTest, SeriesFilesAndTheirETags) {
    EXPECT_FALSE(SPXSectionDetailCache::loadSeriesStampList(5));
    ASSERT_TRUE(SPXSectionDetailCache::saveSeriesStampList_withData(
        5, dictionary(R"({"sectionId":5,"series":[{"title":"S","sectionSummaries":[{"id":5},{"id":6}]}]})")));
    auto series = SPXSectionDetailCache::loadSeriesStampList(5);
    ASSERT_TRUE(series);
    EXPECT_EQ(series->seriesStampList.at(0)->stampList.size(), 2u);

    SPXClient::storeEtagValue_forKey("\"s5\"", "QBSeriesStampInfoKey_5");
    SPXClient::storeEtagValue_forKey("\"s6\"", "QBSeriesStampInfoKey_6");
    // Section 5 has a file and 6 has none. Removing 5 drops its file and its ETag together; an
    // ETag vouches for a stored copy, so it should not outlast the file.
    SPXSectionDetailCache::removeSerieseStampList(5);
    SPXSectionDetailCache::removeSerieseStampList(6);
    EXPECT_FALSE(SPXSectionDetailCache::loadSeriesStampList(5));
    EXPECT_FALSE(SPXClient::storedEtagForKey("QBSeriesStampInfoKey_5"));
    EXPECT_EQ(SPXClient::storedEtagForKey("QBSeriesStampInfoKey_6"), "\"s6\"") << "no file, the entry stays";
    // The fixture does not clear ETags, so the surviving entry is removed by hand.
    SPXClient::removeEtag("QBSeriesStampInfoKey_6");
}

TEST_F(SectionDetailCacheTest, ADownloadedPackagePackListsItsDetailsStamps) {
    SPXPostDecoList store;
    auto package = SPXCamStampSection::make(Value(dictionary(R"({"id":21,"representativeStamps":["r"]})")));
    // This summary brings its own stamps and no detail is saved for 22, so its single stamp below
    // must come from the summary.
    auto automatic = SPXCamStampSection::make(Value(dictionary(R"({"id":22,"downloadType":"AUTO","stamps":[{"id":"x"}]})")));
    ASSERT_TRUE(SPXSectionDetailCache::saveStampSectionDetail_withData(
        21, dictionary(R"({"id":21,"stamps":[{"id":"a"},{"id":"b"},{"id":"c"}]})")));
    EXPECT_TRUE(store.stampListV2WithSection(*package).empty()) << "not installed: the summary has no stamp list";
    // The record is changed in place in the shared manager. The detail file of 21 already existed
    // during the empty answer above, so the status alone turns the result from 0 stamps into 3.
    SPXSectionStateManager::sharedObject()->sectionStateInfo(21)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    EXPECT_EQ(store.stampListV2WithSection(*package).size(), 3u);
    SPXSectionStateManager::sharedObject()->sectionStateInfo(22)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    ASSERT_EQ(store.stampListV2WithSection(*automatic).size(), 1u);
    // The JSON gives this stamp no name, and its id is answered as the name.
    EXPECT_EQ(store.stampListV2WithSection(*automatic)[0]->name, "x");
}
