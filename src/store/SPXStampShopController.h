// SPXStampShopController: the stamp shop front shown on the stamp picker's shop tab (and on a
// store page): two promotion banners drawn by weighted chance, a button per store with its new
// mark, and the shop category's stamp sets; taps go to the delegate.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "store/SPXShopController.h"
#include "store/SPXStampShopTableView.h"

class SPXCamStampBannerImage;
class SPXCamStampCategory;
class SPXCamStoreList;

// The draw: rates are summed with truncation at every step (1.5 and 1.5 give 2); rates of 0 or
// below are left out of the sum; a zero total takes the first image. A pool of fewer than two
// images gives no banners. A banner or row tap keeps the banners once; a row or store-button tap
// keeps the store buttons once.
// Main thread. Tests: tests/store/SPXStampShopTest.cpp
class SPXStampShopController : public SPXShopController {
public:
    using BannerPtr = std::shared_ptr<SPXCamStampBannerImage>;

    // initWithDelegate:andViewController:
    static std::shared_ptr<SPXStampShopController> initWithDelegate_andViewController(
        const std::shared_ptr<SPXShopControllerDelegate>& delegate,
        const std::shared_ptr<platform::ui::ViewController>& controller);
    std::string className() const override { return "SPXStampShopController"; }

    // Made on first access in the owner's view (zero frame; the owner sizes it).
    const std::shared_ptr<SPXStampShopTableView>& tableView();
    bool isLiveStampMode() const { return isLiveStampMode_; }
    void setIsLiveStampMode(bool flag) { isLiveStampMode_ = flag; }

    void updatePromotionBanner(const std::shared_ptr<SPXCamStampCategory>& category);
    void updateStoreButton(const std::shared_ptr<SPXCamStoreList>& list);
    bool updateStoreNewmark();
    std::vector<BannerPtr> promotionBannerWithCamStampCategory(const std::shared_ptr<SPXCamStampCategory>& category);
    // One image drawn by weight and removed from the pool; the random source may be given.
    BannerPtr randomBannerImageWithBannerImagesArray(std::vector<BannerPtr>& pool);
    static BannerPtr drawWithThreshold(std::vector<BannerPtr>& pool, std::uint32_t random);
    // Integer total of the pool's positive rates, truncated at every step.
    static std::int64_t totalRate(const std::vector<BannerPtr>& pool);

private:
    std::shared_ptr<SPXStampShopTableView> tableView_;
    bool isLiveStampMode_ = false;
    std::mt19937 random_{std::random_device{}()};
};
