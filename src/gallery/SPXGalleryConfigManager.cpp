/*
 * Makes the shared manager on first use under a mutex; after a reset, the next call makes a new
 * one with default state.
 */
#include "gallery/SPXGalleryConfigManager.h"

#include <mutex>

namespace {
std::mutex managerMutex;
std::shared_ptr<SPXGalleryConfigManager> shared;
}  // namespace

std::shared_ptr<SPXGalleryConfigManager> SPXGalleryConfigManager::sharedInstance() {
    std::lock_guard lock(managerMutex);
    if (!shared) shared = std::make_shared<SPXGalleryConfigManager>();
    return shared;
}

void SPXGalleryConfigManager::resetForTesting() {
    std::lock_guard lock(managerMutex);
    shared.reset();
}
