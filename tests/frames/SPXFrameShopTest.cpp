// The frame list's shop tab: the weighted banner draw and the pool it draws from, the banner
// header's geometry and its removal, the pack rows (sample count and places, title width, badge,
// new mark) and a row tap reported to the delegate once with the banners kept.
#include <gtest/gtest.h>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "frames/SPXFrameShopController.h"
#include "net/TQDiskCache.h"
#include "net/TQURLImageButton.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

using platform::ui::IndexPath;

namespace spx_frame_shop_test {

// SHOP: 51 with banners weighted 1, 1 and 2 and a new mark 10 days old; 52 with one banner, no
// end date (unlimited) and two samples; 53 expired (its banners never count).
std::string shopCatalogue() {
    // Pack 51 names five samples, one more than the four thumbnails the row test expects, so that
    // test also sees the surplus dropped.
    return R"({"categories":[{"id":"SHOP","sectionSummaries":[
        {"sectionId":51,"name":"Weighted","downloadableDate":"2060-01-01T00:00:00+0000","newMarkDate":"2030-05-01T12:00:00+0000",
         "bannerImages":[{"bannerImage":"a","rate":1},{"bannerImage":"b","rate":1},{"bannerImage":"c","rate":2}],
         "representativeFrameNames":["s0","s1","s2","s3","s4"],"representativeFrameNamesForShop":["s0","s1","s2","s3","s4"]},
        {"sectionId":52,"name":"Single","downloadableDate":"2099-12-31T15:00:00+0000","newMarkDate":"2030-06-01T12:00:00+0000",
         "bannerImages":[{"bannerImage":"d","rate":1}],
         "representativeFrameNames":["t0","t1"],"representativeFrameNamesForShop":["t0","t1"]},
        {"sectionId":53,"name":"Gone","downloadableDate":"2001-01-01T00:00:00+0000",
         "bannerImages":[{"bannerImage":"e","rate":5}],"representativeFrameNames":["u0"]}]}]})";
}

// Each banner is named after its index in rates, so a drawn "2" means the third weight.
std::vector<std::shared_ptr<SPXCamFrameBannerImage>> pool(const std::vector<float>& rates) {
    std::vector<std::shared_ptr<SPXCamFrameBannerImage>> list;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        auto banner = std::make_shared<SPXCamFrameBannerImage>();
        banner->bannerImageName = std::to_string(i);
        banner->rate = rates[i];
        list.push_back(banner);
    }
    return list;
}

// Logs each report as the pack's id plus its origin, such as "52 row". Comparing the whole list
// checks the id, the origin and the number of calls at once.
struct ShopEvents : SPXShopControllerDelegate {
    std::vector<std::string> calls;
    void didSelectFrameProduct_fromBanner(const std::shared_ptr<SPXCamFrameSection>& section, bool fromBanner) override {
        calls.push_back(std::to_string(section->sectionId) + (fromBanner ? " banner" : " row"));
    }
};

// Gives each test a shop over the same three packs at a fixed time. The events and owner members
// are built before SetUp runs, so they exist when the shop is created from them.
class SPXFrameShopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset here as well as in TearDown, because an earlier test in the same process may have
        // left records in the shared objects.
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        // On-sale checks and new marks compare dates with this clock, so pinning it keeps the
        // results independent of the day the tests run.
        SPXDecoClock::setNowForTesting(platform::foundation::Date::withTimeIntervalSince1970(1904558400));  // 2030-05-11 12:00
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(shopCatalogue());
        // A fatal failure here leaves SetUp before the dereference below, and the test body is
        // then skipped.
        ASSERT_TRUE(value);
        SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
        // Created last, so the catalogue is already in the shared list whenever the shop reads it.
        shop = SPXFrameShopController::initWithDelegate_andViewController(events, owner);
    }
    void TearDown() override {
        SPXDecoClock::setNowForTesting(std::nullopt);
        TQDiskCache::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
    }
    std::shared_ptr<platform::ui::ViewController> owner = std::make_shared<platform::ui::ViewController>();
    std::shared_ptr<ShopEvents> events = std::make_shared<ShopEvents>();
    std::shared_ptr<SPXFrameShopController> shop;
};

}  // namespace spx_frame_shop_test
using namespace spx_frame_shop_test;

// Needs no fixture, since drawWithRandom works on the list it is given. The target is random %
// total + 1, and the first record whose running sum reaches it is drawn. With weights 1, 1, 2 the
// total is 4, so random 7 gives target 4; the sums run 1, 2, 4 and record 2 is drawn.
TEST(SPXFrameShopDrawTest, WeightsAreSummedWithTruncationAndAZeroTotalTakesTheFirst) {
    // The sum is truncated at each step: 0.5, 0.5, 2 runs 0, 0, 2, so targets 1 and 2 both land on
    // record 2. Untruncated sums of 0.5, 1, 3 would give target 1 to record 1. Weights of 0.5 and
    // 0.5 total 0, where a remainder cannot be taken, so the first record is the answer whatever
    // the random number.
    struct Case {
        const char* name;
        std::vector<float> rates;
        std::uint32_t random;
        std::string drawn;
    } cases[] = {
        {"1,1,2 target 1", {1, 1, 2}, 0, "0"},
        {"1,1,2 target 2", {1, 1, 2}, 1, "1"},
        {"1,1,2 target 3", {1, 1, 2}, 2, "2"},
        {"1,1,2 target 4", {1, 1, 2}, 7, "2"},
        {"0.5,0.5,2: the halves truncate away", {0.5f, 0.5f, 2}, 0, "2"},
        {"0.5,0.5,2 target 2", {0.5f, 0.5f, 2}, 1, "2"},
        {"a zero total draws nothing", {0.5f, 0.5f}, 12345, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case because the draw removes its pick from the list.
        auto records = pool(c.rates);
        auto drawn = SPXFrameShopController::drawWithRandom(records, c.random);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(*drawn->bannerImageName, c.drawn);
        EXPECT_EQ(records.size(), c.rates.size() - 1) << "the drawn record leaves the pool";
    }
    std::vector<std::shared_ptr<SPXCamFrameBannerImage>> empty;
    // An empty pool gives null, unlike a zero total, which still gives a record.
    EXPECT_FALSE(SPXFrameShopController::drawWithRandom(empty, 3));
}

TEST_F(SPXFrameShopTest, BannersComeFromPacksStillOnSaleAndNeedTwoRecords) {
    auto category = SPXPostDecoList::sharedObject()->frameCategoryWithCategoryIndex(0);
    ASSERT_TRUE(category);
    // The constant 3 also exposes an expired pack that slips in: with e counted, the second draw
    // would have total 8 and target 4, and the sums 1, 2, 3, 8 over a, b, d, e would pick e
    // instead of a.
    shop->setRandomSourceForTesting([] { return 3u; });
    // Pool a, b, c, d (e is expired); total 5: target 4 draws c, then 4 of a, b, d (total 3) draws a.
    const auto two = shop->promotionBannerWithCamFrameCategory(category);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(*two[0]->bannerImageName, "c");
    EXPECT_EQ(*two[1]->bannerImageName, "a");

    // One record among all packs: no header.
    auto single = std::make_shared<SPXCamFrameCategory>();
    // Index 1 is pack 52, whose only banner is d; pack 51 alone would already supply three.
    single->sectionList = {category->sectionList[1]};
    EXPECT_TRUE(shop->promotionBannerWithCamFrameCategory(single).empty());
}

TEST_F(SPXFrameShopTest, HeaderHoldsTwoBannersAtTheirPlacesAndGoesWithFewer) {
    auto table = shop->tableView();
    // No random source is set in this test, so it assumes nothing about which banners are drawn;
    // the tap below takes its expected id from the banner shown.
    shop->updatePromotionBanner(SPXPostDecoList::sharedObject()->frameCategoryWithCategoryIndex(0));
    auto header = table->tableHeaderView();
    ASSERT_TRUE(header);
    EXPECT_FLOAT_EQ(header->frame().size.height, 142);
    ASSERT_TRUE(table->leftBannerButton() && table->rightBannerButton());
    // The two buttons leave 10 points on each side of a 320-point width and 8 between them: 10 +
    // 146 = 156, then 164 + 146 = 310.
    EXPECT_EQ(table->leftBannerButton()->frame(), (platform::graphics::Rect{10, 10, 146, 121}));
    EXPECT_EQ(table->rightBannerButton()->frame(), (platform::graphics::Rect{164, 10, 146, 121}));
    // The separator starts half a point above the header's bottom edge, 142 - 0.5.
    EXPECT_FLOAT_EQ(header->viewWithTag(SPXFrameShopTableView::kSeparatorTag)->frame().origin.y, 141.5f);
    // The title's centre sits at 403/480 of the button's height, about 101.59 of 121 points.
    EXPECT_NEAR(table->leftBannerButton()->customTitleLabel()->center().y, 121.0f * 403 / 480, 0.01);

    // A banner tap reports the pack from the banner and keeps the banners once.
    const auto shown = table->leftBannerButton()->bannerInfo();
    ASSERT_TRUE(shown);
    table->leftBannerButton()->didClicked();
    EXPECT_EQ(events->calls, (std::vector<std::string>{std::to_string(shown->sectionId) + " banner"}));
    // A tap holds off one refresh only: this call leaves the header alone, and the identical call
    // after it removes it.
    shop->updatePromotionBanner(nullptr);
    EXPECT_TRUE(table->tableHeaderView()) << "the refresh after a tap keeps the banners";
    shop->updatePromotionBanner(nullptr);
    EXPECT_FALSE(table->tableHeaderView()) << "fewer than two banners remove the header";
    EXPECT_FALSE(table->leftBannerButton());
}

TEST_F(SPXFrameShopTest, RowsListPacksOnSaleAndATapIsCountedAndReportedOnce) {
    auto table = shop->tableView();
    ASSERT_EQ(table->tableView_numberOfRowsInSection(*table, 0), 2) << "the expired pack is not listed";
    EXPECT_FLOAT_EQ(*table->tableView_heightForRowAtIndexPath(*table, IndexPath::indexPathForRow_inSection(0, 0)), 112);
    // Indexes count listed packs only, so 2 is past the end and does not reach the expired pack
    // 53.
    EXPECT_FALSE(table->getFrameSectionFromIndex(2));
    table->tableView_didSelectRowAtIndexPath(*table, IndexPath::indexPathForRow_inSection(1, 0));
    EXPECT_EQ(events->calls, (std::vector<std::string>{"52 row"}));
    // The flag set by a row tap is what lets the next refresh leave the banners in place.
    EXPECT_TRUE(shop->isSkipUpdatingPromotionBanner());
}

TEST_F(SPXFrameShopTest, PackRowShowsItsSamplesBadgeAndNewMark) {
    struct Width {
        // The count includes the large first thumbnail. By the places checked below, the small
        // ones are 51 wide and start at 98, 163, 228 and so on. In 320 points three of them fit,
        // the last ending at 279, while a fourth would end at 344. At 414 the count stays 5,
        // although a sixth view would end at 409.
        float width;
        int count;
    } widths[] = {{320, 4}, {375, 5}, {414, 5}};
    for (const auto& w : widths) EXPECT_EQ(SPXFrameProductCell::maxRepresentativeFramesForShopForWidth(w.width), w.count) << w.width;

    auto table = shop->tableView();
    std::vector<std::int64_t> told;
    // Set before any row is built, because the listener is called while the cell is being made.
    table->setNewMarkListener([&told](std::int64_t row) { told.push_back(row); });
    auto first = std::dynamic_pointer_cast<SPXFrameProductCell>(
        table->tableView_cellForRowAtIndexPath(*table, IndexPath::indexPathForRow_inSection(0, 0)));
    ASSERT_TRUE(first);
    const auto& views = first->thumbnailViewArray();
    ASSERT_EQ(views.size(), 4u);
    // The large thumbnail shares its bottom edge with the small ones: 11 + 91 and 64 + 38 are both
    // 102.
    EXPECT_EQ(views[0]->frame(), (platform::graphics::Rect{16, 11, 68, 91}));
    // The step is 65 points, a 51-point thumbnail and a 14-point gap.
    const float xs[] = {98, 163, 228};
    for (int i = 1; i < 4; ++i) EXPECT_EQ(views[static_cast<std::size_t>(i)]->frame(), (platform::graphics::Rect{xs[i - 1], 64, 51, 38}));
    // Only an upper bound: a short title may be narrower, but from x 98 none may run past 285.
    EXPECT_LE(first->titleLabel()->frame().size.width, 187);
    EXPECT_FLOAT_EQ(first->titleLabel()->frame().origin.x, 98);
    EXPECT_TRUE(first->limitedMarkView()->image()) << "a pack with an end date carries the badge";
    EXPECT_FALSE(first->newmark()->isHidden()) << "news of 10 days ago";
    EXPECT_EQ(told, (std::vector<std::int64_t>{0}));

    // The second pack: unlimited (no badge), news in the future (no mark).
    auto second = std::dynamic_pointer_cast<SPXFrameProductCell>(
        table->tableView_cellForRowAtIndexPath(*table, IndexPath::indexPathForRow_inSection(1, 0)));
    EXPECT_FALSE(second->limitedMarkView()->image());
    EXPECT_TRUE(second->newmark()->isHidden());

    // 15 days after the day of the news it is gone.
    SPXDecoClock::setNowForTesting(platform::foundation::Date::withTimeIntervalSince1970(1904558400 + 15 * 86400.0));
    // Judges the existing cell again by the moved clock without rebuilding its row; a null
    // delegate must be accepted.
    first->updateNewMarkState_atSection_withEventDelegate(*table->getFrameSectionFromIndex(0), 0, nullptr);
    EXPECT_TRUE(first->newmark()->isHidden());
}
