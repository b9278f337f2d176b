// SPXFrameShopController: the frame list's shop tab: the table of the shop category's packs and
// its two promotion banners, drawn by weight from the banners of every pack whose download date
// has not passed. A row or banner tap goes to the delegate (the frame list, which opens the pack's
// detail pages) and keeps the banners at the next refresh.
// The draw: weights are summed with truncation toward zero after every addition (0.5 and 0.5 make
// 0); a record is drawn for target = random % total + 1 at the first running sum reaching it; a
// total of 0 or less draws nothing and takes the first record.
// Main thread only. Tests: tests/frames/SPXFrameShopTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "frames/SPXFrameShopTableView.h"
#include "store/SPXShopController.h"

class SPXCamFrameBannerImage;
class SPXCamFrameCategory;

class SPXFrameShopController : public SPXShopController {
public:
    using BannerPtr = std::shared_ptr<SPXCamFrameBannerImage>;

    // initWithDelegate:andViewController:
    static std::shared_ptr<SPXFrameShopController> initWithDelegate_andViewController(
        const std::shared_ptr<SPXShopControllerDelegate>& delegate,
        const std::shared_ptr<platform::ui::ViewController>& controller);
    std::string className() const override { return "SPXFrameShopController"; }

    // Made on first access in the owner's view (zero frame; the owner sizes it).
    const std::shared_ptr<SPXFrameShopTableView>& tableView();
    const std::shared_ptr<SPXFrameShopTableView>& existingTableView() const { return tableView_; }

    void updatePromotionBanner(const std::shared_ptr<SPXCamFrameCategory>& category);
    std::vector<BannerPtr> promotionBannerWithCamFrameCategory(const std::shared_ptr<SPXCamFrameCategory>& category);
    BannerPtr randomBannerImageWithBannerImagesArray(std::vector<BannerPtr>& pool);
    // The record a random number draws (removed from the pool); nil for an empty pool.
    static BannerPtr drawWithRandom(std::vector<BannerPtr>& pool, std::uint32_t random);
    static std::int64_t totalRate(const std::vector<BannerPtr>& pool);
    // The frame shop has no store buttons.
    void updateStoreButton() {}
    void updateStoreNewmark() {}
    // Tests replace the random source.
    void setRandomSourceForTesting(std::function<std::uint32_t()> source) { randomSource_ = std::move(source); }

private:
    std::shared_ptr<SPXFrameShopTableView> tableView_;
    std::mt19937 random_{std::random_device{}()};
    std::function<std::uint32_t()> randomSource_;
};
