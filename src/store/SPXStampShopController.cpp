/*
 * Chooses what the shop front displays and passes taps on to the delegate, while the table it owns
 * does the drawing. A category's banner images are pooled, two are drawn by weight and handed to
 * the table together with a tap callback; the store list goes to the table in the same way. Taps
 * set one-shot flags that the next banner or store-button update uses up. The view controller has
 * to be set before the table is first asked for, because the table joins that controller's view
 * only when it is made.
 */
#include "store/SPXStampShopController.h"

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"

std::shared_ptr<SPXStampShopController> SPXStampShopController::initWithDelegate_andViewController(
    const std::shared_ptr<SPXShopControllerDelegate>& delegate, const std::shared_ptr<platform::ui::ViewController>& controller) {
    auto shop = std::make_shared<SPXStampShopController>();
    shop->setDelegate(delegate);
    shop->setViewController(controller);
    shop->setIsSkipUpdatingPromotionBanner(false);
    return shop;
}

const std::shared_ptr<SPXStampShopTableView>& SPXStampShopController::tableView() {
    if (tableView_) return tableView_;
    tableView_ = SPXStampShopTableView::initWithFrame(platform::graphics::Rect());
    if (auto owner = viewController()) owner->view()->addSubview(tableView_);
    // The controller owns the table and the table owns this callback, so a strong pointer here
    // would keep both alive for good.
    std::weak_ptr<SPXStampShopController> weakSelf = std::static_pointer_cast<SPXStampShopController>(shared_from_this());
    tableView_->setItemSelectCallback([weakSelf](const SPXStampShopTableView::SectionPtr& section) {
        auto self = weakSelf.lock();
        if (!self || !section) return;
        self->setIsSkipUpdatingPromotionBanner(true);
        self->setIsRequireUpdateStoreButtn(false);
        if (auto delegate = self->delegate()) delegate->didSelectStampProduct_fromBanner(section, false);
    });
    return tableView_;
}

std::int64_t SPXStampShopController::totalRate(const std::vector<BannerPtr>& pool) {
    std::int64_t total = 0;
    // Null entries and rates of 0 or below add nothing, so a pool made up of such entries totals 0
    // and the draw then takes index 0.
    for (const auto& banner : pool)
        if (banner && banner->rate > 0) total = static_cast<std::int64_t>(static_cast<float>(total) + banner->rate);
    return total;
}

SPXStampShopController::BannerPtr SPXStampShopController::drawWithThreshold(std::vector<BannerPtr>& pool, std::uint32_t random) {
    if (pool.empty()) return nullptr;
    const std::int64_t total = totalRate(pool);
    std::size_t taken = 0;
    if (total > 0) {
        // The threshold lies between 1 and the total. With rates 2 and 3 the total is 5; a random
        // value of 12 gives 12 % 5 + 1 = 3, the running sums are 2 and 5, and the second image is
        // taken.
        const std::int64_t threshold = static_cast<std::int64_t>(random % static_cast<std::uint64_t>(total)) + 1;
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < pool.size(); ++i) {
            if (!pool[i] || pool[i]->rate <= 0) continue;
            // This must truncate exactly as totalRate does. The last running sum then equals the
            // total, so some image always reaches the threshold.
            sum = static_cast<std::int64_t>(static_cast<float>(sum) + pool[i]->rate);
            if (sum >= threshold) {
                taken = i;
                break;
            }
        }
    }
    BannerPtr banner = pool[taken];
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(taken));
    return banner;
}

SPXStampShopController::BannerPtr SPXStampShopController::randomBannerImageWithBannerImagesArray(std::vector<BannerPtr>& pool) {
    return drawWithThreshold(pool, static_cast<std::uint32_t>(random_()));
}

std::vector<SPXStampShopController::BannerPtr> SPXStampShopController::promotionBannerWithCamStampCategory(
    const std::shared_ptr<SPXCamStampCategory>& category) {
    std::vector<BannerPtr> pool;
    if (category)
        for (const auto& section : category->sectionList)
            if (section && !section->isDownloadableDateExpired())
                for (const auto& banner : section->bannerImages)
                    if (banner) pool.push_back(banner);
    // The table needs a left and a right image, so a single one is not used; the table treats an
    // empty result as a reason to leave an existing header alone.
    if (pool.size() < 2) return {};
    // Each draw removes its image from the pool, so the second draw works on a new total and
    // cannot pick the same entry again.
    auto first = randomBannerImageWithBannerImagesArray(pool);
    auto second = randomBannerImageWithBannerImagesArray(pool);
    return {first, second};
}

void SPXStampShopController::updatePromotionBanner(const std::shared_ptr<SPXCamStampCategory>& category) {
    if (isSkipUpdatingPromotionBanner()) {
        setIsSkipUpdatingPromotionBanner(false);
        return;
    }
    std::weak_ptr<SPXStampShopController> weakSelf = std::static_pointer_cast<SPXStampShopController>(shared_from_this());
    tableView()->updateBanner_buttonCallback(promotionBannerWithCamStampCategory(category),
                                             [weakSelf](const std::shared_ptr<SPXCamStampSection>& section) {
                                                 // The click is reported before the checks, so it is
                                                 // counted even if the controller is gone; a null
                                                 // section is reported as id 0.
                                                 TapsyTracker::didClickWithAreaId_action_documentId(
                                                     std::string("cmr_ssd"), std::string("promotion"),
                                                     std::to_string(section ? section->sectionId : 0));
                                                 auto self = weakSelf.lock();
                                                 if (!self || !section) return;
                                                 self->setIsSkipUpdatingPromotionBanner(true);
                                                 if (auto delegate = self->delegate())
                                                     delegate->didSelectStampProduct_fromBanner(section, true);
                                             });
}

void SPXStampShopController::updateStoreButton(const std::shared_ptr<SPXCamStoreList>& list) {
    // A row or store-button tap keeps the buttons once.
    if (!isRequireUpdateStoreButtn()) {
        setIsRequireUpdateStoreButtn(true);
        return;
    }
    std::weak_ptr<SPXStampShopController> weakSelf = std::static_pointer_cast<SPXStampShopController>(shared_from_this());
    tableView()->updateHeaderViewWithStoreList_buttonCallback(list, [weakSelf](const std::shared_ptr<SPXCamStore>& store) {
        auto self = weakSelf.lock();
        if (!self || !store) return;
        self->setIsRequireUpdateStoreButtn(false);
        // A store-button tap has no second object to pass along, so the delegate gets null there.
        if (auto delegate = self->delegate()) delegate->didSelectStampStore_fromButton(store, nullptr);
    });
}

bool SPXStampShopController::updateStoreNewmark() { return tableView()->updateStoreNewmark(); }
