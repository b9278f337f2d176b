/*
 * Runs the client, the decoration store and the image cache against a catalogue drawn at build
 * time and served by a local content server. Requests are answered through the main run loop, so a
 * test starts them, runs the loop until its callbacks have fired, and only then reads the store or
 * the delegate. Pictures are then loaded by the URLs the decoded models give, under a disk cache
 * scope that is added first. The clock, the locale, the store and the client are shared by the
 * whole process, so the fixture pins or resets them around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "decorations/SPXDateClockStampMaker.h"
#include "net/SPXCampaignList.h"
#include "net/SPXClient.h"
#include "net/SPXClientDelegate.h"
#include "net/TQDiskCache.h"
#include "net/UIImageSPXAdditions+Remote.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using platform::dispatch::RunLoop;
using platform::foundation::Date;
using platform::foundation::Locale;
using snapora::testing::TestContentServer;

namespace generated_catalogue_test {

// Serves both as the root of the content server and as the place the tests read files from
// directly, so the expected numbers and the served answers come from the same drawing.
std::filesystem::path catalogueRoot() { return snapora::testing::binaryDir() / "deco-catalogue"; }

// Pins the clock and the locale before a test and undoes everything process-wide afterwards.
// Googletest builds a new fixture object for each test, so each one also gets its own server.
class GeneratedCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixed so that the results do not follow the language and region of the machine running
        // the tests.
        Locale::setCurrentLocaleForTesting("en_US");
        Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"en-US"});
        const auto manifest = platform::foundation::JSONSerialization::JSONObjectWithData(
            snapora::testing::readFile(catalogueRoot() / "manifest.json"));
        // A fatal failure in SetUp makes googletest skip the test body, so a missing fixture is
        // reported once here. TearDown still runs.
        ASSERT_TRUE(manifest) << "the fixture is drawn at build time into " << catalogueRoot();
        manifest_ = *manifest;
        // The day rules compare with the moment the fixture's dates were placed around.
        SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(static_cast<double>(manifest_["now"].integerValue())));
        // Comes after the clock and the locale are pinned, so a store created by the test starts
        // out under both.
        SPXPostDecoList::resetSharedObjectForTesting();
    }
    void TearDown() override {
        // Covers both stamp overview categories, 0 and 1. The archive and its ETag go together: an
        // ETag kept without its archive could get a later request answered as unchanged, with no
        // stored list to fall back on.
        for (int category = 0; category < 2; ++category) {
            const auto key = SPXClient::stampOverviewUniqueKeyWithCategory(category);
            // Removing a file that does not exist is no error, so this also suits the tests that
            // never ask for stamps.
            std::filesystem::remove(SPXClient::stampOverviewSerializePathWithUniqueKey(key));
            SPXClient::removeEtag(SPXClient::stampOverviewEtagWithUniqueKey(key));
        }
        platform::foundation::UserDefaults::standardUserDefaults().removeObjectForKey("QBLastAccessStampParam_shop");
        platform::foundation::UserDefaults::standardUserDefaults().removeObjectForKey("QBLastAccessStampParam_others");
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXClient::resetForTesting();
        // Passing nullopt lifts the pinned moment, and the two locale settings below are lifted
        // the same way, so later tests in the process do not inherit them.
        SPXDecoClock::setNowForTesting(std::nullopt);
        Locale::setCurrentLocaleForTesting(std::nullopt);
        Locale::setPreferredLanguagesForTesting(std::nullopt);
    }

    // Holds the moment the fixture's dates were placed around and the pack counts the tests
    // compare with.
    platform::foundation::Value manifest_;
    // Built with the fixture object, so the server exists before SetUp starts and outlives
    // TearDown.
    TestContentServer server_{catalogueRoot()};
};

}  // namespace generated_catalogue_test
using namespace generated_catalogue_test;

TEST_F(GeneratedCatalogueTest, TheServedCatalogueFillsTheStoreAndItsImagesAndGlyphMapsLoad) {
    // The success callback is expected twice for this one request. A null list is not counted, so
    // it would show up as the wait below running out.
    int successes = 0;
    SPXClient::sharedClient()->requestStampOverviewWithSuccess_failure(
        [&](const std::shared_ptr<SPXCamStampListV2>& list) { successes += list ? 1 : 0; },
        [&](const platform::foundation::Error& error) { ADD_FAILURE() << error.domain << " " << error.code; });
    // The condition ends the wait as soon as both lists are in; the limit is only there to stop a
    // hang.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return successes == 2; }, snapora::testing::kHangLimit));

    auto store = SPXPostDecoList::sharedObject();
    ASSERT_TRUE(store->isStampDataLoaded());
    int packs = 0;
    // Adds up the packs over every slot, so a pack listed in two categories counts twice, which is
    // why the manifest's count of such packs is added on the other side.
    for (const auto& category : store->stampCategoryArray()) packs += static_cast<int>(category->sectionList.size());
    // Installing runs the expiry: each theme category's package pack whose downloadable day is
    // over (one in each of the six) has left. The shop's packs are listed twice (in the shop and,
    // hidden until installed, in a theme category).
    EXPECT_EQ(packs + 6, manifest_["packs"].integerValue() + manifest_["shopPacksListedInCategories"].integerValue());
    EXPECT_EQ(store->stampCategoryArray().size(), 8u) << "every slot, the reserved one empty";
    EXPECT_TRUE(store->stampCategoryWithCategoryIndex(1)->sectionList.empty());

    // What is left is all valid.
    for (int slot = 2; slot < SPXCamStampListV2::kSlotCount; ++slot) {
        const auto category = store->stampCategoryWithCategoryIndex(slot);
        // Equal sizes mean that the validity filter found nothing more to drop in this slot after
        // the expiry.
        EXPECT_EQ(store->validStampSectionListOfCategory(slot).size(), category->sectionList.size()) << slot;
    }

    // The first KIRAKIRA pack is automatic and carries the date and clock stamps.
    const auto kirakira = store->stampSectionWithCategoryIndex_sectionIndex(3, 0);
    // Both the section and its stamp list may be absent, and the lines below dereference them, so
    // a failure has to stop the test here.
    ASSERT_TRUE(kirakira && kirakira->stampList);
    // Its stamps by slot and pack index are the pack's own; past the last pack there are none.
    EXPECT_EQ(store->stampListWithCategoryIndex_sectionIndex(3, 0), *kirakira->stampList);
    // The comparison above would also hold for two empty lists; this rules that out.
    EXPECT_FALSE(store->stampListWithCategoryIndex_sectionIndex(3, 0).empty());
    EXPECT_TRUE(store->stampListWithCategoryIndex_sectionIndex(
                         3, static_cast<int>(store->stampCategoryWithCategoryIndex(3)->sectionList.size()))
                    .empty());
    // Found by name, so the test does not depend on where the two stamps stand in the pack.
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
    // Added before the first load that names it, since the loads and the cache lookup below all
    // use this scope.
    TQDiskCache::sharedDiskCache()->addScope(scope);
    const auto original = UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(*date->originalURL(), 2, scope);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->size().width, 300);
    const auto glyphMapURLs = *date->dateFontURLList();
    // Loading each glyph map also puts it in the disk cache. The composing step below looks the
    // maps up there, so it has to come after this loop.
    for (const auto& url : glyphMapURLs)
        ASSERT_TRUE(UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(url, 2, scope)) << url.absoluteString();
    // Turns a glyph map's name into its URL through the stamp and takes the image from the cache.
    // It captures local variables by reference, so it must not outlive this test.
    SPXDateClockStampMaker::GlyphMapSource maps = [&](const std::string& name) {
        return TQDiskCache::sharedDiskCache()->imageForRemoteURL_scope(date->dateFontURL(name), scope);
    };
    // Composes for the pinned moment, so the same date is drawn on every run.
    const auto composed = SPXDateClockStampMaker::composeDateStamp(*date, original, maps, SPXDecoClock::now());
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->size().width, 300);
    EXPECT_EQ(composed->size().height, 80);
    // Glyphs were drawn: the composed stamp differs from its plain original somewhere.
    bool differs = false;
    // Walks along row 40, halfway down the 80 pixel high stamp, and stops at the first pixel that
    // differs. One is enough to show that something was drawn over the original.
    for (int x = 0; x < 300 && !differs; ++x)
        differs = composed->CGImage()->pixelAt(x, 40) != original->CGImage()->pixelAt(x, 40);
    EXPECT_TRUE(differs);

    const auto thumbnail =
        UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(*kirakira->stampList->at(0)->thumbnailURL(), 2, scope);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size().width, 80);
}

namespace generated_catalogue_test {

// One delegate for four requests, with a field for each answer so they may arrive in any order.
// Errors are not kept: a failed request still raises the count and leaves a null pointer, so the
// test stops at the assertion for that answer and does not wait for the time limit.
class ShopRequester : public platform::foundation::Object, public SPXClientDelegate {
public:
    void client_didGetCameraCampaignList_error(SPXClient&, const std::shared_ptr<SPXCampaignList>& list,
                                               const std::optional<platform::foundation::Error>&) override {
        campaigns = list;
        ++calls;
    }
    void client_didGetStoreOverview_error(SPXClient&, const std::shared_ptr<SPXCamStoreList>& list,
                                          const std::optional<platform::foundation::Error>&) override {
        stores = list;
        ++calls;
    }
    void client_didGetStoreDetail_error(SPXClient&, const std::shared_ptr<SPXCamStampCategory>& detail,
                                        const std::optional<platform::foundation::Error>&) override {
        storeDetail = detail;
        ++calls;
    }
    void client_didGetCameraFontList_error(SPXClient&, const std::shared_ptr<SPXCamFontList>& list,
                                           const std::optional<platform::foundation::Error>&) override {
        fonts = list;
        ++calls;
    }
    std::shared_ptr<SPXCampaignList> campaigns;
    std::shared_ptr<SPXCamStoreList> stores;
    std::shared_ptr<SPXCamStampCategory> storeDetail;
    std::shared_ptr<SPXCamFontList> fonts;
    // Counts answers of every kind, failed ones included.
    int calls = 0;
};

}  // namespace generated_catalogue_test

TEST_F(GeneratedCatalogueTest, TheServedShopSideDecodesAndItsPicturesAreThere) {
    auto requester = std::make_shared<ShopRequester>();
    auto client = SPXClient::sharedClient();
    // All four requests are started before the loop runs, and the one wait below covers them
    // together.
    client->getStoreOverviewWithDelegate(requester);
    client->getStoreDetailWithDelegate_storeId(requester, 501);
    client->getCameraFontListWithDelegate(requester);
    client->getCameraCampaignListWithDelegate(requester);
    // One answer for each of the four requests.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return requester->calls == 4; }, snapora::testing::kHangLimit));

    ASSERT_TRUE(requester->stores);
    ASSERT_EQ(requester->stores->storeList.size(), 3u);
    const auto& first = requester->stores->storeList[0];
    // The three summaries here are matched by three full sections in the store detail further
    // down.
    EXPECT_EQ(first->sectionSummaries.size(), 3u);
    // The first store's packs were marked new yesterday; the others hold none.
    platform::foundation::Calendar calendar("gregorian");
    platform::foundation::DateComponents fortnight;
    // The window for counting as updated is 14 days, so a mark set yesterday falls well inside it.
    fortnight.day = 14;
    EXPECT_TRUE(SPXCamStoreList::hasUpdatedWithSectionSummary_calendar_dateComponents(first->sectionSummaries, calendar,
                                                                                      fortnight));
    EXPECT_FALSE(SPXCamStoreList::hasUpdatedWithSectionSummary_calendar_dateComponents(
        requester->stores->storeList[1]->sectionSummaries, calendar, fortnight));
    ASSERT_TRUE(requester->storeDetail);
    ASSERT_EQ(requester->storeDetail->sectionList.size(), 3u);
    // Ties the two answers together: the detail asked for by id 501 opens with the same pack as
    // the first store in the overview.
    EXPECT_EQ(requester->storeDetail->sectionList[0]->sectionId, first->sectionSummaries[0]->sectionId);
    ASSERT_TRUE(requester->fonts);
    ASSERT_EQ(requester->fonts->list.size(), 2u);
    ASSERT_TRUE(requester->campaigns);
    ASSERT_EQ(requester->campaigns->list().size(), 2u);
    // The client also archives the campaign list it receives, so it can be read back here without
    // a second request.
    auto archivedCampaigns = SPXPostDecoList::loadCampaignListCache();
    ASSERT_TRUE(archivedCampaigns);
    EXPECT_EQ(archivedCampaigns->list().size(), 2u);
    // Campaign pictures are cached under a scope of their own, apart from the stamp scope used
    // below.
    TQDiskCache::sharedDiskCache()->addScope("campaigns");
    EXPECT_TRUE(UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(
        *requester->campaigns->list()[0].imageURL(), 2, "campaigns"));

    const std::string scope = "TQURLImage/Stamp";
    TQDiskCache::sharedDiskCache()->addScope(scope);
    EXPECT_TRUE(UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(*first->bannerURL(), 2, scope));
    EXPECT_TRUE(UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(*first->representativeURL(), 2, scope));
    for (const auto& url : requester->fonts->list[1]->previewURLs())
        EXPECT_TRUE(UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(url, 2, scope)) << url.absoluteString();
}

TEST_F(GeneratedCatalogueTest, TheServedFrameCatalogueLoadsWithItsDetailAndImages) {
    // Kept apart from the list itself, so a null list ends the wait at once and fails at the
    // assertion after it.
    bool done = false;
    std::shared_ptr<SPXCamFrameListV4> others;
    SPXClient::sharedClient()->requestFrameOverviewWithSuccess_failure(
        [&](const std::shared_ptr<SPXCamFrameListV4>& list) {
            others = list;
            done = true;
        },
        [&](const platform::foundation::Error& error) { ADD_FAILURE() << error.domain << " " << error.code; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, snapora::testing::kHangLimit));
    ASSERT_TRUE(others);
    auto store = SPXPostDecoList::sharedObject();
    // The request fills the shared store as well as handing a list to the callback; the pack below
    // is taken from the store.
    ASSERT_TRUE(store->isFrameDataLoaded());

    // The first package pack of the shop has a detail on the server.
    std::shared_ptr<SPXCamFrameSection> package;
    // The check on package keeps the first match, so later packs of the same download type do not
    // replace it.
    for (const auto& pack : store->frameCategoryWithCategoryIndex(0)->sectionList)
        if (pack->downloadType == 1 && !package) package = pack;
    ASSERT_TRUE(package);
    // Records that an answer came separately from what it held, so a failed request ends the wait
    // with a null detail.
    struct DetailRequester : platform::foundation::Object, SPXClientDelegate {
        void client_didGetFrameSectionDetail_error(SPXClient&, const std::shared_ptr<SPXCamFrameSectionDetail>& received,
                                                   const std::optional<platform::foundation::Error>&) override {
            detail = received;
            answered = true;
        }
        std::shared_ptr<SPXCamFrameSectionDetail> detail;
        bool answered = false;
    };
    auto requester = std::make_shared<DetailRequester>();
    SPXClient::sharedClient()->getFrameSectionDetailWithDelegate_sectionId_apiType(requester, package->sectionId, true);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return requester->answered; }, snapora::testing::kHangLimit));
    ASSERT_TRUE(requester->detail);
    // Fatal, because the frame at index 1 is read below.
    ASSERT_EQ(requester->detail->frameList.size(), 3u);

    const std::string scope = "TQURLImage/Frame";
    TQDiskCache::sharedDiskCache()->addScope(scope);
    const auto& frame = requester->detail->frameList[1];  // the "BOTH" frame
    for (const auto& url : frame->thumbnailURLs())
        EXPECT_TRUE(UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(url, 2, scope)) << url.absoluteString();
    for (const auto& url : frame->combineThumbnailURLs())
        EXPECT_TRUE(UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(url, 2, scope)) << url.absoluteString();
}

// A package pack's detail names its picture by its representative stamp; the server has it.
TEST_F(GeneratedCatalogueTest, APackageDetailsPictureIsServed) {
    // Reads the served file straight from disk, so this test checks the decoding and the pictures
    // without going through a request for the detail.
    const auto served = platform::foundation::JSONSerialization::JSONObjectWithData(
        snapora::testing::readFile(catalogueRoot() / "v2" / "stamp" / "section" / "1001.json"));
    ASSERT_TRUE(served);
    // The file wraps the detail in a "result" object, and the model is built from that inner
    // object.
    const SPXCamStampSectionDetail detail((*served)["result"]);
    // The model holds the address as optional text, so both its presence and its parsing are
    // checked before the load.
    ASSERT_TRUE(detail.representativeImageURL);
    const auto url = platform::foundation::URL::URLWithString(*detail.representativeImageURL);
    ASSERT_TRUE(url);
    const std::string scope = "TQURLImage/Stamp";
    TQDiskCache::sharedDiskCache()->addScope(scope);
    EXPECT_TRUE(UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(*url, 1, scope)) << url->absoluteString();

    // Its promotion banner is shaped as the shop's banner buttons (5:4), dark where the shop
    // writes the pack's name in white.
    const auto bannerURL = platform::foundation::URL::URLWithString(SPXClient::getBaseResURL() + "/stamp/1001/banner1001.jpg");
    ASSERT_TRUE(bannerURL);
    const auto banner = UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(*bannerURL, 1, scope);
    ASSERT_TRUE(banner && banner->CGImage());
    const auto pixels = banner->CGImage();
    // 5:4 is 1.25. The cast matters, since whole-number division would turn 600 by 480 into 1.
    EXPECT_NEAR(static_cast<double>(pixels->width()) / pixels->height(), 1.25, 0.01);
    // Samples a quarter of the way across and about 84% of the way down. The multiplication comes
    // first: for a height of 480 this gives row 403, while 403 / 480 on its own would be 0 in
    // whole numbers.
    const auto under = pixels->pixelAt(pixels->width() / 4, pixels->height() * 403 / 480);
    // Takes the brightest of the three low bytes and ignores the top one, so a strong single
    // colour counts as light too. For example 0xFF203040 gives 0x40, which is 64 and passes the
    // limit of 140.
    const std::uint32_t light = std::max({(under >> 16) & 0xFFu, (under >> 8) & 0xFFu, under & 0xFFu});
    EXPECT_LT(light, 140u) << std::hex << under << ": white captions would not read here";
}
