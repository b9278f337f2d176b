/*
 * Checks the stamp shop's front page without a server: models are built in memory and handed
 * straight to the controller or to a product cell. Banners are drawn at random by weight, and the
 * header is then stacked from the banner row, the store buttons and a closing view, so a change in
 * one part moves those below it. Expected positions are spelled out in points. Taps are reported
 * to a delegate, and after a tap the next update of that part is skipped once. The clock, the
 * section states and the time zone are shared by the process, so the test that changes them puts
 * them back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "net/TQURLImageButton.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Calendar.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "store/SPXStampProductCell.h"
#include "store/SPXStampShopController.h"

using platform::foundation::Date;
using BannerPtr = SPXStampShopController::BannerPtr;

namespace {

// A banner carries the section it promotes, so a tap on it can be reported as that section. The
// draw tests leave the section null, since they look at the rate alone.
BannerPtr banner(float rate, const std::shared_ptr<SPXCamStampSection>& section = nullptr) {
    auto made = std::make_shared<SPXCamStampBannerImage>();
    made->rate = rate;
    made->stampSection = section;
    return made;
}

// Stands in for the shop's owner and notes what it is told. Products are kept as section id and
// origin, so the section passed in must not be null; for stores a count is enough.
struct Recorder : SPXShopControllerDelegate {
    std::vector<std::pair<std::int64_t, bool>> products;
    int stores = 0;
    void didSelectStampProduct_fromBanner(const std::shared_ptr<SPXCamStampSection>& section, bool fromBanner) override {
        products.emplace_back(section->sectionId, fromBanner);
    }
    void didSelectStampStore_fromButton(const std::shared_ptr<SPXCamStore>&, const std::shared_ptr<platform::ui::Button>&) override {
        ++stores;
    }
};

}  // namespace

TEST(SPXStampShopTest, TheBannerDrawWeighsTruncatedRates) {
    {
        std::vector<BannerPtr> pool{banner(1.5f), banner(1.5f)};
        // Each 1.5 is cut to 1 before adding, so the total is 2 and not 3.
        EXPECT_EQ(SPXStampShopController::totalRate(pool), 2);
        // Copied out before the draw, because the draw takes its pick out of the pool and shifts
        // the rest.
        const auto first = pool[0];
        EXPECT_EQ(SPXStampShopController::drawWithThreshold(pool, 0), first) << "threshold 1 takes the first";
    }
    {
        std::vector<BannerPtr> pool{banner(1.5f), banner(1.5f)};
        const auto second = pool[1];
        // Random 1 gives threshold 2. The running sum is 1 after the first image and 2 after the
        // second, so the second is the one to reach it.
        EXPECT_EQ(SPXStampShopController::drawWithThreshold(pool, 1), second) << "threshold 2 takes the second";
        // The drawn image has left the pool, so a further draw from it can't return the same one.
        EXPECT_EQ(pool.size(), 1u);
    }
    {
        // Rates of 0 or below are left out; a zero total takes the first image.
        std::vector<BannerPtr> pool{banner(0), banner(-3), banner(0)};
        EXPECT_EQ(SPXStampShopController::totalRate(pool), 0);
        const auto first = pool[0];
        // With a total of 0 there is nothing to weigh, and the large random number makes no
        // difference.
        EXPECT_EQ(SPXStampShopController::drawWithThreshold(pool, 12345), first);
        std::vector<BannerPtr> mixed{banner(-5), banner(2)};
        const auto positive = mixed[1];
        // The total of the mixed pool is 2, as the -5 is not subtracted. Both possible thresholds,
        // 1 and 2, must therefore land on the positive image. Each round works on a copy because a
        // draw changes the pool.
        for (std::uint32_t random : {0u, 1u}) {
            auto copy = mixed;
            EXPECT_EQ(SPXStampShopController::drawWithThreshold(copy, random), positive);
        }
    }
    // A pool of one shows none; two show both.
    auto shop = std::make_shared<SPXStampShopController>();
    auto category = std::make_shared<SPXCamStampCategory>();
    auto section = std::make_shared<SPXCamStampSection>();
    section->sectionId = 5;
    section->downloadType = 0;
    section->bannerImages = {banner(1, section)};
    category->sectionList = {section};
    EXPECT_TRUE(shop->promotionBannerWithCamStampCategory(category).empty());
    section->bannerImages.push_back(banner(1, section));
    EXPECT_EQ(shop->promotionBannerWithCamStampCategory(category).size(), 2u);
}

TEST(SPXStampShopTest, HeaderLayoutAndTapsAt320Points) {
    platform::dispatch::RunLoop::resetForTesting();
    SPXPostDecoList::resetSharedObjectForTesting();
    auto owner = std::make_shared<platform::ui::ViewController>();
    auto recorder = std::make_shared<Recorder>();
    auto shop = SPXStampShopController::initWithDelegate_andViewController(recorder, owner);
    auto category = std::make_shared<SPXCamStampCategory>();
    auto section = std::make_shared<SPXCamStampSection>();
    section->sectionId = 8;
    section->downloadType = 0;
    section->bannerImages = {banner(1, section), banner(1, section)};
    category->sectionList = {section};
    shop->updatePromotionBanner(category);
    auto table = shop->tableView();
    ASSERT_TRUE(table->leftBannerButton());
    // The left banner ends at 10 + 146 = 156, and 8 points further the right one starts at 164.
    // Its bottom is at 10 + 116.8 = 126.8, from which the positions below follow.
    EXPECT_EQ(table->leftBannerButton()->frame(), platform::graphics::Rect(10, 10, 146, 116.8f));
    EXPECT_EQ(table->rightBannerButton()->frame().origin.x, 164);

    auto stores = std::make_shared<SPXCamStoreList>();
    for (int i = 0; i < 3; ++i) stores->storeList.push_back(SPXCamStore::withStoreID(100 + i));
    shop->updateStoreButton(stores);
    const auto& buttons = table->storeButtonAreaView()->subviews();
    ASSERT_EQ(buttons.size(), 3u);
    // The store area begins 7 points under the banners: 126.8 + 7 = 133.8.
    EXPECT_FLOAT_EQ(table->storeButtonAreaView()->frame().origin.y, 133.8f);
    for (int i = 0; i < 3; ++i) {
        // A button is 60 high with 7 points after it, so the tops are 0, 67 and 134 within the
        // store area.
        EXPECT_FLOAT_EQ(buttons[i]->frame().origin.y, 67.0f * i);
        EXPECT_EQ(buttons[i]->frame().size, platform::graphics::Size(300, 60));
    }
    // The last button's gap counts too: 133.8 + 3 x 67 = 334.8. The header ends half a point
    // lower, at 335.3.
    EXPECT_NEAR(table->tableHeaderView()->viewWithTag(9983)->frame().origin.y, 334.8, 1e-3);
    EXPECT_NEAR(table->tableHeaderView()->frame().size.height, 335.3, 1e-3);

    // A banner tap keeps the banners once; a store tap keeps the buttons once.
    table->leftBannerButton()->didClicked();
    EXPECT_EQ(recorder->products, (std::vector<std::pair<std::int64_t, bool>>{{8, true}}));
    auto shownLeft = table->leftBannerButton()->bannerInfo();
    // Without the tap before it, an update with no category would not have to leave the banner
    // alone. This one is skipped, and being skipped it clears the flag, so the next update counts
    // again.
    shop->updatePromotionBanner(nullptr);
    EXPECT_EQ(table->leftBannerButton()->bannerInfo(), shownLeft);
    EXPECT_FALSE(shop->isSkipUpdatingPromotionBanner());
    table->tapStoreButton(*std::dynamic_pointer_cast<SPXStoreButton>(buttons[1]));
    EXPECT_EQ(recorder->stores, 1);
    EXPECT_FALSE(shop->isRequireUpdateStoreButtn());
    shop->updateStoreButton(std::make_shared<SPXCamStoreList>());
    EXPECT_EQ(table->storeButtonAreaView()->subviews().size(), 3u) << "kept once after a store tap";
    // The same empty list as before, but the one skip is used up, so the buttons go and the
    // closing view moves up to 133.8.
    shop->updateStoreButton(std::make_shared<SPXCamStoreList>());
    EXPECT_TRUE(table->storeButtonAreaView()->subviews().empty());
    EXPECT_NEAR(table->tableHeaderView()->viewWithTag(9983)->frame().origin.y, 126.8 + 7 + 0, 1e-3);
}

TEST(SPXStampShopTest, ProductRowThumbnailsAndNewMarkPeriod) {
    auto cell = SPXStampProductCell::create();
    ASSERT_EQ(cell->thumbnailViewArray().size(), 6u);
    EXPECT_EQ(SPXStampProductCell::maxRepresentativeStampsForShop(), 6);
    EXPECT_EQ(cell->thumbnailViewArray()[0]->frame(), platform::graphics::Rect(12, 14, 86, 86));
    // The small pictures step by 36, 32 wide and 4 apart, so the last one runs from 252 to 284.
    // Their bottom, 68 + 32 = 100, is level with that of the large one, 14 + 86.
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(cell->thumbnailViewArray()[i]->frame(), platform::graphics::Rect(108 + 36.0f * (i - 1), 68, 32, 32));

    SPXSectionStateManager::resetSharedObjectForTesting();
    // The end of the mark's period is a local midnight, so the zone is fixed before the calendar
    // is made and any date is computed.
    setenv("TZ", "Asia/Tokyo", 1);
    const platform::foundation::Calendar calendar("gregorian");
    auto section = std::make_shared<SPXCamStampSection>();
    section->sectionId = 77;
    section->name = "Spring";
    section->newmarkDate = calendar.dateFromComponents({.year = 2015, .month = 3, .day = 1, .hour = 10});
    struct Case {
        int day, hour, minute, second;
        bool shown;
    };
    // The mark starts at the very second of newmarkDate and lasts through the 15th calendar day.
    // It is not 15 times 24 hours, which would run until 10:00 on the 16th.
    for (const Case c : {Case{1, 9, 59, 59, false}, Case{1, 10, 0, 0, true}, Case{15, 23, 59, 59, true}, Case{16, 0, 0, 0, false}}) {
        SPXDecoClock::setNowForTesting(
            calendar.dateFromComponents({.year = 2015, .month = 3, .day = c.day, .hour = c.hour, .minute = c.minute, .second = c.second}));
        std::vector<std::int64_t> told;
        cell->updateCellWithStampSection(*section);
        cell->updateNewMarkState_atSection_withEventDelegate(*section, 4, [&](std::int64_t row) { told.push_back(row); });
        EXPECT_EQ(!cell->newmark()->isHidden(), c.shown) << c.day << " " << c.hour;
        // The callback is called once when the mark shows and not at all otherwise. A new list in
        // each round keeps the counts apart.
        EXPECT_EQ(told.size(), c.shown ? 1u : 0u);
    }
    // Downloaded or already seen: no mark.
    SPXDecoClock::setNowForTesting(calendar.dateFromComponents({.year = 2015, .month = 3, .day = 2}));
    // On 2 March the date alone would show the mark. Storing the section's own mark date in its
    // state is what hides it.
    SPXSectionStateManager::sharedObject()->sectionStateInfo(77)->sectionNewMarkDate = section->newmarkDate;
    cell->updateNewMarkState_atSection_withEventDelegate(*section, 4, nullptr);
    EXPECT_TRUE(cell->newmark()->isHidden());
    // A set limited in time wears the badge; an unlimited one does not.
    EXPECT_TRUE(cell->limitedMarkView()->image());
    EXPECT_EQ(cell->limitedMarkView()->frame(), platform::graphics::Rect(0, 0, 68, 18));
    section->downloadableDate = Date::withTimeIntervalSince1970(4102412400.0);
    // The badge is set when the cell is filled, so the cell has to be filled again after the date
    // changes. As the cell is reused, the old badge must be taken off and not merely left unset.
    cell->updateCellWithStampSection(*section);
    EXPECT_FALSE(cell->limitedMarkView()->image());
    SPXDecoClock::setNowForTesting(std::nullopt);
    SPXSectionStateManager::resetSharedObjectForTesting();
    unsetenv("TZ");
}

// The reverse order of the layout test: store buttons first, banners later. The end result must be
// the same, with the store area pushed from 10 down to 133.8 and its buttons kept.
TEST(SPXStampShopTest, BannersArrivingAfterTheStoreButtonsJoinTheHeader) {
    auto owner = std::make_shared<platform::ui::ViewController>();
    auto shop = SPXStampShopController::initWithDelegate_andViewController(nullptr, owner);
    auto stores = std::make_shared<SPXCamStoreList>();
    for (int i = 0; i < 2; ++i) stores->storeList.push_back(SPXCamStore::withStoreID(200 + i));
    shop->updateStoreButton(stores);
    auto table = shop->tableView();
    ASSERT_TRUE(table->tableHeaderView());
    EXPECT_FLOAT_EQ(table->storeButtonAreaView()->frame().origin.y, 10) << "no banner row yet";

    auto category = std::make_shared<SPXCamStampCategory>();
    auto section = std::make_shared<SPXCamStampSection>();
    section->downloadType = 0;
    section->bannerImages = {banner(1, section), banner(1, section)};
    category->sectionList = {section};
    shop->updatePromotionBanner(category);
    ASSERT_TRUE(table->leftBannerButton());
    // The header already exists when the banners arrive, so they must be added to that view and
    // not just created.
    EXPECT_EQ(table->leftBannerButton()->superview(), table->tableHeaderView());
    EXPECT_FLOAT_EQ(table->storeButtonAreaView()->frame().origin.y, 133.8f);
    EXPECT_EQ(table->storeButtonAreaView()->subviews().size(), 2u) << "the store buttons stay";
}
