#include <gtest/gtest.h>

#include <map>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXFontManager.h"
#include "catalogue/SPXFontStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostTextHistory.h"
#include "net/SPXClient.h"
#include "net/SPXDiskData.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"

namespace {

platform::foundation::Value json(std::string_view text) {
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(text);
    EXPECT_TRUE(value);
    return value.value_or(platform::foundation::Value());
}

std::shared_ptr<SPXCamStampListV2> catalogue(std::string_view text) { return std::make_shared<SPXCamStampListV2>(json(text)); }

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

// Stores and fonts that leave their overview lose their banner (from "TQURLImage/Stamp", where
// the shop caches it) and their font file (from the persistent store's "fonts"); kept ones and
// a missing side delete nothing.
TEST(SPXPostDecoListCleanUpTest, VanishedStoresAndFontsLoseTheirFiles) {
    setenv("SNAPORA_RESOURCE_BASE", "http://127.0.0.1:9/res", 1);
    platform::net::ServerConfiguration::resetForTesting();
    TQDiskCache::resetForTesting();
    SPXDiskData::resetForTesting();
    auto cache = TQDiskCache::sharedDiskCache();
    cache->addScope("TQURLImage/Stamp");
    auto fontStore = SPXDiskData::sharedDiskData();
    fontStore->addScope("fonts");

    auto oldStores = std::make_shared<SPXCamStoreList>(json(R"({"stores":[{"id":5,"banner":"b5"},{"id":7,"banner":"b7"}]})"));
    auto newStores = std::make_shared<SPXCamStoreList>(json(R"({"stores":[{"id":7,"banner":"b7"},{"id":8,"banner":"b8"}]})"));
    std::vector<platform::foundation::URL> banners;
    for (const auto& store : oldStores->storeList) {
        banners.push_back(*store->bannerURL());
        ASSERT_TRUE(cache->setData_forRemoteURL_scope(platform::foundation::Data{1}, banners.back(), "TQURLImage/Stamp"));
    }
    auto oldFonts = std::make_shared<SPXCamFontList>(json(R"({"fonts":[
        {"id":3,"fileName":"Round","fontFormatType":"OTF"},{"id":4,"fileName":"Square","fontFormatType":"TTF"}]})"));
    auto newFonts = std::make_shared<SPXCamFontList>(json(R"({"fonts":[{"id":4,"fileName":"Square","fontFormatType":"TTF"}]})"));
    std::vector<platform::foundation::URL> fontFiles;
    for (const auto& font : oldFonts->list) {
        fontFiles.push_back(*font->fontURL());
        ASSERT_TRUE(fontStore->setData_forRemoteURL_scope(platform::foundation::Data{1}, fontFiles.back(), "fonts"));
    }

    SPXPostDecoList::removeUselessStoreListData_newData(oldStores, nullptr);
    SPXPostDecoList::removeUselessFontData_newData(nullptr, newFonts);
    SPXPostDecoList::waitForCleanUpForTesting();
    EXPECT_TRUE(cache->isCachedForRemoteURL_scope(banners[0], "TQURLImage/Stamp")) << "nothing without both lists";
    EXPECT_TRUE(fontStore->isCachedForRemoteURL_scope(fontFiles[0], "fonts"));

    SPXPostDecoList::removeUselessStoreListData_newData(oldStores, newStores);
    SPXPostDecoList::removeUselessFontData_newData(oldFonts, newFonts);
    SPXPostDecoList::waitForCleanUpForTesting();
    EXPECT_FALSE(cache->isCachedForRemoteURL_scope(banners[0], "TQURLImage/Stamp"));
    EXPECT_TRUE(cache->isCachedForRemoteURL_scope(banners[1], "TQURLImage/Stamp"));
    EXPECT_FALSE(fontStore->isCachedForRemoteURL_scope(fontFiles[0], "fonts"));
    EXPECT_TRUE(fontStore->isCachedForRemoteURL_scope(fontFiles[1], "fonts"));
}

// An older font overview kept as a property list is read once into the keyed archive, which
// replaces it.
TEST(SPXPostDecoListCleanUpTest, AnOlderFontListIsConvertedToItsArchive) {
    const std::string K = SPXClient::localeAndMcc();
    const std::string legacy = SPXClient::dataFilePathWithFileName("font_overview_" + K + ".plist");
    ASSERT_TRUE(platform::foundation::PropertyListSerialization::writeToFile_atomically(
        json(R"({"fonts":[{"id":3,"fileName":"Round","fontFormatType":"OTF"}]})"), legacy, true));
    auto list = SPXPostDecoList::loadFontListCache();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->list.size(), 1u);
    EXPECT_EQ(list->list[0]->fontId, 3);
    auto& files = platform::foundation::FileManager::defaultManager();
    EXPECT_FALSE(files.fileExistsAtPath(legacy));
    EXPECT_TRUE(files.fileExistsAtPath(SPXClient::fontOverviewSerializePath(K)));
    auto again = SPXPostDecoList::loadFontListCache();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->list.size(), 1u);
}

// A font the server withdraws leaves the text system, the text history and the text stamps made
// in it before its file goes; a kept font keeps all three. Its name is read from its file when
// its state has none.
TEST(SPXPostDecoListCleanUpTest, AWithdrawnFontIsUnregisteredAndLeavesTheTextHistory) {
    SPXDiskData::resetForTesting();
    SPXFontStateManager::resetSharedObjectForTesting();
    SPXPostTextHistory::resetSharedHistoryForTesting();
    auto fontStore = SPXDiskData::sharedDiskData();
    fontStore->addScope("fonts");
    auto oldFonts = std::make_shared<SPXCamFontList>(json(R"({"fonts":[
        {"id":3,"fileName":"Lobster","fontFormatType":"OTF"},{"id":4,"fileName":"Square","fontFormatType":"TTF"}]})"));
    auto newFonts = std::make_shared<SPXCamFontList>(json(R"({"fonts":[{"id":4,"fileName":"Square","fontFormatType":"TTF"}]})"));
    const auto withdrawn = oldFonts->list[0];
    const std::string name = "LobsterTwo-BoldItalic";  // the fixture file's PostScript name
    const std::string bytes = snapora::testing::readFile(snapora::testing::fixturePath("fonts/Lobster.otf"));
    ASSERT_TRUE(fontStore->setData_forRemoteURL_scope(platform::foundation::Data(bytes.begin(), bytes.end()),
                                                      *withdrawn->fontURL(), "fonts"));
    ASSERT_TRUE(SPXFontManager::loadFontWithURL(withdrawn->fontURL()));
    auto history = SPXPostTextHistory::sharedHistory();
    history->setUserHash("snapora");
    history->addFont_englishFont_fontId_fontURL("Kept", "Square-Regular", 4, std::nullopt);
    history->addFont_englishFont_fontId_fontURL("Lobster", name, 3, withdrawn->fontURL()->absoluteString());
    auto image = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(8, 8, 0xff000000u));
    const auto inWithdrawn = history->addStampImage_fontText_fontName_fontId_fontURL_fontSize(image, "a", name, 3, std::nullopt, 20);
    const auto inKept = history->addStampImage_fontText_fontName_fontId_fontURL_fontSize(image, "b", "Square-Regular", 4, std::nullopt, 20);
    ASSERT_TRUE(inWithdrawn && inKept);

    SPXPostDecoList::removeUselessFontData_newData(oldFonts, newFonts);
    EXPECT_FALSE(SPXFontManager::checkFontRegisted(name)) << "the withdrawn font stays registered";
    EXPECT_EQ(history->fontList(), std::vector<std::string>{"Kept"});
    EXPECT_EQ(history->stampList(), std::vector<std::int64_t>{*inKept});
    SPXPostDecoList::waitForCleanUpForTesting();
    EXPECT_FALSE(fontStore->isCachedForRemoteURL_scope(*withdrawn->fontURL(), "fonts"));
    SPXPostTextHistory::resetSharedHistoryForTesting();
    SPXFontStateManager::resetSharedObjectForTesting();
    SPXDiskData::resetForTesting();
}

// A stored font file is taken out of the text system; one not registered, or a URL with no
// stored file, is logged.
TEST(SPXPostDecoListCleanUpTest, UnregisteringAFontByItsURL) {
    SPXDiskData::resetForTesting();
    auto fontStore = SPXDiskData::sharedDiskData();
    fontStore->addScope("fonts");
    const auto url = *platform::foundation::URL::URLWithString("http://f/3.otf");
    const std::string bytes = snapora::testing::readFile(snapora::testing::fixturePath("fonts/Lobster.otf"));
    ASSERT_TRUE(fontStore->setData_forRemoteURL_scope(platform::foundation::Data(bytes.begin(), bytes.end()), url, "fonts"));
    ASSERT_TRUE(SPXFontManager::loadFontWithURL(url));
    {
        snapora::testing::LogCapture log;
        SPXPostDecoList::unregisterFont(url);
        EXPECT_FALSE(SPXFontManager::checkFontRegisted("LobsterTwo-BoldItalic"));
        EXPECT_FALSE(log.contains("Failed to unregist font from postDeco"));
    }
    for (const auto& again : {url, *platform::foundation::URL::URLWithString("http://f/none.otf")}) {
        snapora::testing::LogCapture log;
        SPXPostDecoList::unregisterFont(again);
        EXPECT_TRUE(log.contains("Failed to unregist font from postDeco: ")) << again.absoluteString();
    }
    SPXDiskData::resetForTesting();
}
