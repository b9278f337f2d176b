/*
 * Runs the shop tab: it creates the pack table on demand, draws two different banner records by
 * weight and passes taps to the delegate. A refresh gathers the banners of the unexpired packs
 * into a pool, draws twice from it and gives the result to the table. Row and banner taps both set
 * a skip flag that the next refresh consumes, so the banners the user just saw stay in place once.
 */
#include "frames/SPXFrameShopController.h"

#include "catalogue/SPXCamFrameModels.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<SPXFrameShopController> SPXFrameShopController::initWithDelegate_andViewController(
    const std::shared_ptr<SPXShopControllerDelegate>& delegate, const std::shared_ptr<platform::ui::ViewController>& controller) {
    auto shop = std::make_shared<SPXFrameShopController>();
    shop->setDelegate(delegate);
    shop->setViewController(controller);
    shop->setupIndicatorView();
    shop->setIsSkipUpdatingPromotionBanner(false);
    return shop;
}

const std::shared_ptr<SPXFrameShopTableView>& SPXFrameShopController::tableView() {
    if (tableView_) return tableView_;
    // Later calls return this same table. Without a view controller it is still created, but no
    // view receives it.
    tableView_ = SPXFrameShopTableView::initWithFrame(platform::graphics::Rect());
    if (auto owner = viewController()) owner->view()->addSubview(tableView_);
    // The controller owns the table and the table owns this callback, so a strong capture would
    // keep both alive for good.
    std::weak_ptr<SPXFrameShopController> weakSelf = std::static_pointer_cast<SPXFrameShopController>(shared_from_this());
    tableView_->setItemSelectCallback([weakSelf](const SPXFrameShopTableView::SectionPtr& section) {
        auto self = weakSelf.lock();
        if (!self || !section) return;
        // Set before the delegate runs, so that a refresh triggered from inside the call already
        // keeps the banners.
        self->setIsSkipUpdatingPromotionBanner(true);
        if (auto delegate = self->delegate()) delegate->didSelectFrameProduct_fromBanner(section, false);
    });
    return tableView_;
}

std::int64_t SPXFrameShopController::totalRate(const std::vector<BannerPtr>& pool) {
    std::int64_t total = 0;
    for (const auto& banner : pool)
        if (banner) total = static_cast<std::int64_t>(static_cast<float>(total) + banner->rate);
    return total;
}

SPXFrameShopController::BannerPtr SPXFrameShopController::drawWithRandom(std::vector<BannerPtr>& pool, std::uint32_t random) {
    if (pool.empty()) return nullptr;
    const std::int64_t total = totalRate(pool);
    std::size_t taken = 0;
    // No target without a positive total: the first record, and no modulo by zero.
    if (total > 0) {
        // The target lies between 1 and total. With rates 3, 1 and 2 the total is 6; random 10
        // gives 10 % 6 + 1 = 5, the running sums are 3, 4 and 6, and the third record is taken.
        const std::int64_t target = static_cast<std::int64_t>(random % static_cast<std::uint64_t>(total)) + 1;
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < pool.size(); ++i) {
            if (!pool[i]) continue;
            sum = static_cast<std::int64_t>(static_cast<float>(sum) + pool[i]->rate);
            if (target <= sum) {
                taken = i;
                break;
            }
        }
    }
    BannerPtr banner = pool[taken];
    // Removing the record keeps a second draw from the same pool from returning it again.
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(taken));
    return banner;
}

SPXFrameShopController::BannerPtr SPXFrameShopController::randomBannerImageWithBannerImagesArray(std::vector<BannerPtr>& pool) {
    return drawWithRandom(pool, randomSource_ ? randomSource_() : static_cast<std::uint32_t>(random_()));
}

std::vector<SPXFrameShopController::BannerPtr> SPXFrameShopController::promotionBannerWithCamFrameCategory(
    const std::shared_ptr<SPXCamFrameCategory>& category) {
    std::vector<BannerPtr> pool;
    if (category)
        for (const auto& pack : std::vector<std::shared_ptr<SPXCamFrameSection>>(category->sectionList))
            if (pack && !pack->isDownloadableDateExpired())
                for (const auto& banner : pack->bannerImages)
                    if (banner) pool.push_back(banner);
    // Two banners or none: a single candidate gives an empty result, and the table then removes
    // its header.
    if (pool.size() <= 1) return {};
    auto first = randomBannerImageWithBannerImagesArray(pool);
    auto second = randomBannerImageWithBannerImagesArray(pool);
    return {first, second};
}

void SPXFrameShopController::updatePromotionBanner(const std::shared_ptr<SPXCamFrameCategory>& category) {
    // The flag works once: this refresh clears it and leaves the banners alone, and the following
    // one draws again. Returning here also avoids creating the table.
    if (isSkipUpdatingPromotionBanner()) {
        setIsSkipUpdatingPromotionBanner(false);
        return;
    }
    std::weak_ptr<SPXFrameShopController> weakSelf = std::static_pointer_cast<SPXFrameShopController>(shared_from_this());
    tableView()->updateBanner_buttonCallback(promotionBannerWithCamFrameCategory(category),
                                             [weakSelf](const std::shared_ptr<SPXCamFrameSection>& section) {
                                                 auto self = weakSelf.lock();
                                                 if (!self || !section) return;
                                                 self->setIsSkipUpdatingPromotionBanner(true);
                                                 if (auto delegate = self->delegate())
                                                     delegate->didSelectFrameProduct_fromBanner(section, true);
                                             });
}
