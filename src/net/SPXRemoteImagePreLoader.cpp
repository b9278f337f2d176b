/*
 * Keeps one preload per URL text in mRemoteImageDic_. requestImage looks for the file on disk
 * first, then starts a preload, stores it and registers this object as its observer; the callback
 * erases the entry, after which the URL can be requested again. mutex_ guards the map, while
 * gSharedMutex guards just the shared pointer.
 */
#include "net/SPXRemoteImagePreLoader.h"

#include "net/SPXDiskCache.h"
#include "platform/foundation/FileManager.h"

namespace {

std::mutex gSharedMutex;
std::shared_ptr<SPXRemoteImagePreLoader> gShared;

}  // namespace

std::shared_ptr<SPXRemoteImagePreLoader> SPXRemoteImagePreLoader::sharedPreLoader() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::make_shared<SPXRemoteImagePreLoader>();
    return gShared;
}

void SPXRemoteImagePreLoader::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

void SPXRemoteImagePreLoader::requestImage(const URL& url) {
    const auto path = SPXDiskCache::sharedDiskCache()->pathForRemoteURL_scope(url, std::string(SPXRemoteImageLow::kScope));
    // The disk is checked before mutex_ is taken, so file access does not hold up other callers.
    if (path && platform::foundation::FileManager::defaultManager().fileExistsAtPath(*path)) return;
    std::lock_guard lock(mutex_);
    // operator[] inserts a null entry for a new URL; a non-null one means that a preload is
    // already kept.
    auto& entry = mRemoteImageDic_[url.absoluteString()];
    if (entry) return;
    entry = SPXRemoteImageLow::preLoadImageWithURL(url);
    // shared_from_this needs an owning shared_ptr, as sharedPreLoader provides.
    entry->addObserver(std::static_pointer_cast<SPXRemoteImagePreLoader>(shared_from_this()));
}

void SPXRemoteImagePreLoader::requestImage_resizeType(const URL& url, const std::string&) { requestImage(url); }

void SPXRemoteImagePreLoader::remoteImageLow_didLoadImage_error(const std::shared_ptr<SPXRemoteImageLow>& image,
                                                                const std::shared_ptr<platform::graphics::Image>&,
                                                                const std::optional<platform::foundation::Error>&) {
    if (!image) return;
    std::lock_guard lock(mutex_);
    mRemoteImageDic_.erase(image->url().absoluteString());
}

std::shared_ptr<SPXRemoteImageLow> SPXRemoteImagePreLoader::remoteImageForURL(const URL& url) const {
    std::lock_guard lock(mutex_);
    const auto found = mRemoteImageDic_.find(url.absoluteString());
    return found == mRemoteImageDic_.end() ? nullptr : found->second;
}
