#include <gtest/gtest.h>

#include <map>

#include "decorations/SPXCamStampModels.h"
#include "decorations/SPXPostDecoList.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"

namespace {

std::shared_ptr<SPXCamStampListV2> catalogue(std::string_view text) {
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(text);
    EXPECT_TRUE(value);
    return std::make_shared<SPXCamStampListV2>(value.value_or(platform::foundation::Value()));
}

}  // namespace

// A new stamp overview deletes the cached images of the stamps it dropped from the categories
// it names: thumbnail and original, and a date stamp's glyph maps too. Stamps kept by name
// (also when moved to another pack), other categories and an overview without any stamp
// delete nothing.
TEST(SPXPostDecoListCleanUpTest, VanishedStampsLoseTheirCachedImages) {
    setenv("SNAPORA_RESOURCE_BASE", "http://127.0.0.1:9/res", 1);
    platform::net::ServerConfiguration::resetForTesting();
    TQDiskCache::resetForTesting();
    auto cache = TQDiskCache::sharedDiskCache();
    const std::string scope = "TQURLImage/Stamp";
    cache->addScope(scope);
    auto store = std::make_shared<SPXPostDecoList>();
    store->setStampDataV2_preload(catalogue(R"({"categories":[
        {"id":"SHOP","sectionSummaries":[{"id":1,"downloadType":"AUTO","stamps":[{"id":"shop"}]}]},
        {"id":"KIRAKIRA","sectionSummaries":[
            {"id":20,"downloadType":"AUTO","stamps":[{"id":"moved"},{"id":"gone"},
                {"id":"date","stampType":"DATE","details":[{"font":"digits"},{"font":"months"}]},
                {"id":"clock","stampType":"TIME","details":[{"font":"hands"}]}]},
            {"id":21,"downloadType":"AUTO","stamps":[{"id":"kept"}]}]}]})"),
                                  false);
    // Every file of every held stamp is cached, glyph maps of both kinds included.
    std::map<std::string, std::vector<platform::foundation::URL>> files;
    for (const auto& stamp : store->totalStampListV2_includeRepresentative(*store->mStampDataV2(), true)) {
        auto& urls = files[*stamp->name];
        urls = {*stamp->thumbnailURL(), *stamp->originalURL()};
        if (auto glyphs = stamp->dateFontURLList()) urls.insert(urls.end(), glyphs->begin(), glyphs->end());
        for (const auto& url : urls) ASSERT_TRUE(cache->setData_forRemoteURL_scope(platform::foundation::Data{1}, url, scope));
    }
    ASSERT_EQ(files.size(), 6u);
    ASSERT_EQ(files["date"].size(), 4u);
    ASSERT_EQ(files["clock"].size(), 3u);
    auto cachedCount = [&](const std::string& name) {
        std::size_t count = 0;
        for (const auto& url : files[name]) count += cache->isCachedForRemoteURL_scope(url, scope) ? 1 : 0;
        return count;
    };

    // Only KIRAKIRA is named; "moved" now lies in pack 22.
    store->setStampDataV2_preload(catalogue(R"({"categories":[{"id":"KIRAKIRA","sectionSummaries":[
        {"id":21,"downloadType":"AUTO","stamps":[{"id":"kept"}]},
        {"id":22,"downloadType":"AUTO","stamps":[{"id":"moved"}]}]}]})"),
                                  false);
    SPXPostDecoList::waitForCleanUpForTesting();
    const struct {
        const char* name;
        std::size_t cached;
    } rows[] = {
        {"shop", 2},   // another category
        {"kept", 2},   // still listed
        {"moved", 2},  // listed under another pack
        {"gone", 0},
        {"date", 0},   // thumbnail, original and both glyph maps
        {"clock", 1},  // thumbnail and original; only date stamps' glyph maps go
    };
    for (const auto& row : rows) EXPECT_EQ(cachedCount(row.name), row.cached) << row.name;

    // An overview whose categories hold no stamp at all deletes nothing.
    store->setStampDataV2_preload(catalogue(R"({"categories":[{"id":"KIRAKIRA","sectionSummaries":[]}]})"), false);
    SPXPostDecoList::waitForCleanUpForTesting();
    EXPECT_EQ(cachedCount("kept"), 2u);
    EXPECT_EQ(cachedCount("moved"), 2u);
}
