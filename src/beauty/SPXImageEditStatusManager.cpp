/*
 * Keeps one shared holder for the current edit's beauty status and metadata helpers. init gives it
 * a fresh pair and clear drops both, after which the getters answer null until init or a setter
 * fills them again. The mutex guards the two pointers, not the objects they point to.
 */
#include "beauty/SPXImageEditStatusManager.h"

#include "beauty/SPXBeautyStatusManager.h"
#include "foundation/SPXImageMetadataHelper.h"

namespace {
std::shared_ptr<SPXImageEditStatusManager>& sharedSlot() {
    static std::shared_ptr<SPXImageEditStatusManager> instance = [] {
        auto made = std::make_shared<SPXImageEditStatusManager>();
        made->init();
        return made;
    }();
    return instance;
}
}  // namespace

std::shared_ptr<SPXImageEditStatusManager> SPXImageEditStatusManager::sharedManager() { return sharedSlot(); }

// Makes no second instance: it resets the shared one, so everyone using sharedManager sees the new
// pair.
std::shared_ptr<SPXImageEditStatusManager> SPXImageEditStatusManager::allocInit() {
    auto shared = sharedSlot();
    shared->init();
    return shared;
}

void SPXImageEditStatusManager::init() {
    // Both helpers are built before the lock is taken, so it is held just for the swap. Callers
    // that fetched the old ones keep them alive.
    std::shared_ptr<SPXBeautyStatusManager> beauty = std::make_shared<SPXBeautyStatusManager>();
    auto metadata = std::make_shared<SPXImageMetadataHelper>();
    std::lock_guard<std::mutex> lock(mutex_);
    beautyStatusManager_ = std::move(beauty);
    metadataHelper_ = std::move(metadata);
}

void SPXImageEditStatusManager::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    beautyStatusManager_.reset();
    metadataHelper_.reset();
}

std::shared_ptr<SPXBeautyStatusManager> SPXImageEditStatusManager::beautyStatusManager() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return beautyStatusManager_;
}

void SPXImageEditStatusManager::setBeautyStatusManager(const std::shared_ptr<SPXBeautyStatusManager>& manager) {
    std::lock_guard<std::mutex> lock(mutex_);
    beautyStatusManager_ = manager;
}

std::shared_ptr<SPXImageMetadataHelper> SPXImageEditStatusManager::metadataHelper() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return metadataHelper_;
}

void SPXImageEditStatusManager::setMetadataHelper(const std::shared_ptr<SPXImageMetadataHelper>& helper) {
    std::lock_guard<std::mutex> lock(mutex_);
    metadataHelper_ = helper;
}
