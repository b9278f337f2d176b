/*
 * Downloads images ahead of need into SPXDiskCache and keeps each preload in a process-wide table
 * while it is under way. A request either joins the preload already in the table or adds one and
 * queues its download. operation_data_error then stores a decoded image, publishes the outcome on
 * the object and takes it out of the table. gRegistryMutex guards the table and mutex_ the
 * object's result; the two are not held together.
 */
#include "net/SPXRemoteImageLow.h"

#include <map>

#include "foundation/NSURLSPXAdditions.h"
#include "net/SPXDiskCache.h"
#include "net/SPXImageDownload.h"
#include "net/SPXRemoteImage.h"
#include "net/SPXURLConnectionOperation.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

namespace {

std::mutex gRegistryMutex;
// Owning pointers, so a preload lives on until its result arrives even when the caller drops the
// returned object.
std::map<std::string, std::shared_ptr<SPXRemoteImageLow>, std::less<>> gRegistry;

std::string registryKey(const platform::foundation::URL& url) {
    return NSURLSPXAdditions::SPXRemoteImageKey(url, SPXRemoteImageLow::kScope);
}

}  // namespace

SPXRemoteImageLow::SPXRemoteImageLow(URL url, Priority priority) : mURL_(std::move(url)), mPriority_(priority) {}

std::shared_ptr<platform::dispatch::OperationQueue> SPXRemoteImageLow::preloadQueue() {
    static const auto queue = SPXImageDownload::makeQueue("SPXRemoteImageLow", kMaxConcurrentDownloads);
    return queue;
}

std::shared_ptr<SPXRemoteImageLow> SPXRemoteImageLow::preLoadImageWithURL(const URL& url) {
    return setPreloadURL_withPriority(url, Priority::Low);
}

std::shared_ptr<SPXRemoteImageLow> SPXRemoteImageLow::setPreloadURL_withPriority(const URL& url, Priority priority) {
    std::shared_ptr<SPXRemoteImageLow> preload;
    {
        std::lock_guard lock(gRegistryMutex);
        auto& entry = gRegistry[registryKey(url)];
        // operator[] adds a null entry for a new URL, so a non-null one means a preload is under
        // way. It is returned with the priority it was made with: asking at Normal for a URL
        // already preloading at Low changes nothing.
        if (entry) return entry;
        preload = entry = std::make_shared<SPXRemoteImageLow>(url, priority);
    }
    // Queued after gRegistryMutex is released, because operation_data_error takes that mutex too.
    preload->startDownload();
    return preload;
}

void SPXRemoteImageLow::startDownload() {
    preloadQueue()->addOperation(SPXImageDownload::makeOperation(*this, mURL_, mPriority_));
}

// The queue is shared, so this affects every preload. Requests made while it is suspended still
// enter the table and wait.
void SPXRemoteImageLow::suspendPreloadQueue(bool suspend) { preloadQueue()->setSuspended(suspend); }

void SPXRemoteImageLow::cancelAllOperations() {
    preloadQueue()->cancelAllOperations();
    std::lock_guard lock(gRegistryMutex);
    // Objects still held by callers survive this, but a later request for the same URL makes a new
    // one.
    gRegistry.clear();
}

bool SPXRemoteImageLow::isPreloadingURL(const URL& url) {
    std::lock_guard lock(gRegistryMutex);
    // count() looks without inserting; operator[] would leave a null entry that counts as a
    // preload on the next call.
    return gRegistry.count(registryKey(url)) > 0;
}

void SPXRemoteImageLow::addObserver(const std::weak_ptr<SPXRemoteImageLowObserving>& observer) {
    std::lock_guard lock(mutex_);
    mObservers_.push_back(observer);
}

void SPXRemoteImageLow::removeObserver(const std::shared_ptr<SPXRemoteImageLowObserving>& observer) {
    std::lock_guard lock(mutex_);
    SPXImageDownload::removeObserver(mObservers_, observer);
}

SPXRemoteImageLow::ImagePtr SPXRemoteImageLow::image() const {
    std::lock_guard lock(mutex_);
    return mImage_;
}

std::optional<SPXRemoteImageLow::Error> SPXRemoteImageLow::error() const {
    std::lock_guard lock(mutex_);
    return mError_;
}

void SPXRemoteImageLow::operation_data_error(SPXURLConnectionOperation*, const std::optional<Data>& data,
                                             const std::optional<Error>& error) {
    const auto [image, failure] = SPXImageDownload::readResult(mURL_, data, error);
    if (image) {
        auto cache = SPXDiskCache::sharedDiskCache();
        cache->addScope(std::string(kScope));
        cache->setData_forRemoteURL_scope(data, mURL_, std::string(kScope));
    }
    {
        std::lock_guard lock(mutex_);
        // After a failure the image is null; no error image takes its place here.
        mImage_ = image;
        mError_ = failure;
    }
    callbackObservers();
    std::lock_guard lock(gRegistryMutex);
    // The pointer check protects a newer preload: after cancelAllOperations the same URL may have
    // been requested again, and a late result of the old object must not remove the new entry.
    // Erasing may drop the last reference to this object, so no member is used afterwards.
    if (const auto found = gRegistry.find(registryKey(mURL_)); found != gRegistry.end() && found->second.get() == this) {
        gRegistry.erase(found);
    }
}
