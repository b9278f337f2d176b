#include <gtest/gtest.h>

#include <filesystem>

#include "decorations/SPXCamStampModels.h"
#include "decorations/SPXDateClockStampMaker.h"
#include "decorations/SPXDecoClock.h"
#include "decorations/SPXPostDecoList.h"
#include "foundation/UIImageSPXAdditions+Remote.h"
#include "net/SPXClient.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"

using platform::dispatch::RunLoop;
using platform::foundation::Date;
using platform::foundation::Locale;
using snapora::testing::TestContentServer;

namespace {

std::filesystem::path catalogueRoot() { return snapora::testing::binaryDir() / "deco-catalogue"; }

class GeneratedCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Locale::setCurrentLocaleForTesting("en_US");
        Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"en-US"});
        const auto manifest = platform::foundation::JSONSerialization::JSONObjectWithData(
            snapora::testing::readFile(catalogueRoot() / "manifest.json"));
        ASSERT_TRUE(manifest) << "the fixture is drawn at build time into " << catalogueRoot();
        manifest_ = *manifest;
        // The day rules compare with the moment the fixture's dates were placed around.
        SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(static_cast<double>(manifest_["now"].integerValue())));
        SPXPostDecoList::resetSharedObjectForTesting();
    }
    void TearDown() override {
        for (int category = 0; category < 2; ++category) {
            const auto key = SPXClient::stampOverviewUniqueKeyWithCategory(category);
            std::filesystem::remove(SPXClient::stampOverviewSerializePathWithUniqueKey(key));
            SPXClient::removeEtag(SPXClient::stampOverviewEtagWithUniqueKey(key));
        }
        platform::foundation::UserDefaults::standardUserDefaults().removeObjectForKey("QBLastAccessStampParam_shop");
        platform::foundation::UserDefaults::standardUserDefaults().removeObjectForKey("QBLastAccessStampParam_others");
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXClient::resetForTesting();
        SPXDecoClock::setNowForTesting(std::nullopt);
        Locale::setCurrentLocaleForTesting(std::nullopt);
        Locale::setPreferredLanguagesForTesting(std::nullopt);
    }

    platform::foundation::Value manifest_;
    TestContentServer server_{catalogueRoot()};
};

}  // namespace

TEST_F(GeneratedCatalogueTest, TheServedCatalogueFillsTheStoreAndItsImagesAndGlyphMapsLoad) {
    int successes = 0;
    SPXClient::sharedClient()->requestStampOverviewWithSuccess_failure(
        [&](const std::shared_ptr<SPXCamStampListV2>& list) { successes += list ? 1 : 0; },
        [&](const platform::foundation::Error& error) { ADD_FAILURE() << error.domain << " " << error.code; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return successes == 2; }, 10));

    auto store = SPXPostDecoList::sharedObject();
    ASSERT_TRUE(store->isStampDataLoaded());
    int packs = 0;
    for (const auto& category : store->stampCategoryArray()) packs += static_cast<int>(category->sectionList.size());
    EXPECT_EQ(packs, manifest_["packs"].integerValue());
    EXPECT_EQ(store->stampCategoryArray().size(), 8u) << "every slot, the reserved one empty";
    EXPECT_TRUE(store->stampCategoryWithCategoryIndex(1)->sectionList.empty());

    // Each theme category has one package pack whose downloadable day is over.
    for (int slot = 2; slot < SPXCamStampListV2::kSlotCount; ++slot) {
        const auto category = store->stampCategoryWithCategoryIndex(slot);
        EXPECT_EQ(store->validStampSectionListOfCategory(slot).size() + 1, category->sectionList.size()) << slot;
    }

    // The first KIRAKIRA pack is automatic and carries the date and clock stamps.
    const auto kirakira = store->stampSectionWithCategoryIndex_sectionIndex(3, 0);
    ASSERT_TRUE(kirakira && kirakira->stampList);
    std::shared_ptr<SPXCamStampV2> date, clock;
    for (const auto& stamp : *kirakira->stampList) {
        if (stamp->name == "date1") date = stamp;
        if (stamp->name == "clock2") clock = stamp;
    }
    ASSERT_TRUE(date && clock);
    ASSERT_TRUE(date->dateFontURLList());
    EXPECT_EQ(date->dateFontURLList()->size(), 1u);

    // The original and the glyph maps come from the server through the stamp image cache.
    const std::string scope = "TQURLImage/Stamp";
    TQDiskCache::sharedDiskCache()->addScope(scope);
    const auto original = UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(*date->originalURL(), 2, scope);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->size().width, 300);
    const auto glyphMapURLs = *date->dateFontURLList();
    for (const auto& url : glyphMapURLs)
        ASSERT_TRUE(UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(url, 2, scope)) << url.absoluteString();
    SPXDateClockStampMaker::GlyphMapSource maps = [&](const std::string& name) {
        return TQDiskCache::sharedDiskCache()->imageForRemoteURL_scope(date->dateFontURL(name), scope);
    };
    const auto composed = SPXDateClockStampMaker::composeDateStamp(*date, original, maps, SPXDecoClock::now());
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->size().width, 300);
    EXPECT_EQ(composed->size().height, 80);
    // Glyphs were drawn: the composed stamp differs from its plain original somewhere.
    bool differs = false;
    for (int x = 0; x < 300 && !differs; ++x)
        differs = composed->CGImage()->pixelAt(x, 40) != original->CGImage()->pixelAt(x, 40);
    EXPECT_TRUE(differs);

    const auto thumbnail =
        UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(*kirakira->stampList->at(0)->thumbnailURL(), 2, scope);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size().width, 80);
}
