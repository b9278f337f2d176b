/*
 * Gives callers one shared image object per URL, filled from the disk cache or by a download. The
 * imageWithURL variants all end in imageFor, which looks in a process-wide table, makes a missing
 * object and, when the cache has no image, calls startDownload. The download's outcome comes back
 * through operation_data_error, which decodes, postprocesses, caches and then publishes image and
 * error together. gRegistryMutex guards the table, while each object's mutex_ guards its own
 * changing fields, so readers may poll image() and error() from other threads during a download.
 */
#include "net/SPXRemoteImage.h"

#include <algorithm>
#include <map>

#include "foundation/NSURLSPXAdditions.h"
#include "net/SPXClient.h"
#include "net/SPXImageDownload.h"
#include "net/SPXURLConnectionOperation.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

namespace {

std::mutex gRegistryMutex;
// Weak entries let an object go once its last holder drops it; the table alone keeps nothing
// alive.
std::map<std::string, std::weak_ptr<SPXRemoteImage>, std::less<>> gRegistry;

// The base may occur anywhere in the URL, not just at its start. The empty check matters because
// find("") answers position 0, which would put every URL in the resource scope when no base is
// set.
std::string scopeForURL(const platform::foundation::URL& url) {
    const std::string base = SPXClient::getBaseResURL();
    const bool isResource = !base.empty() && url.absoluteString().find(base) != std::string::npos;
    return isResource ? SPXRemoteImage::kResourceScope : SPXRemoteImage::kRegistryScope;
}

}  // namespace

// mScope_ is worked out from mURL_, not from the parameter, which has been moved from by then.
// This relies on mURL_ being declared before mScope_ in the class.
SPXRemoteImage::SPXRemoteImage(URL url, std::optional<std::string> errorImageName, Postprocessor postprocessor,
                               Priority priority)
    : mURL_(std::move(url)),
      mScope_(scopeForURL(mURL_)),
      mErrorImageName_(std::move(errorImageName)),
      mPostprocessor_(std::move(postprocessor)),
      mPriority_(priority) {}

std::shared_ptr<SPXRemoteImage> SPXRemoteImage::imageFor(const URL& url, std::optional<std::string> errorImageName,
                                                         Postprocessor postprocessor, Priority priority) {
    // The key uses kRegistryScope even for resource URLs, so the table key does not depend on the
    // cache scope chosen for the object.
    const std::string key = NSURLSPXAdditions::SPXRemoteImageKey(url, kRegistryScope);
    // Held from lookup to insertion, so two threads asking for the same URL at once cannot both
    // create an object and download it twice.
    std::lock_guard lock(gRegistryMutex);
    // lock() gives null for a new key and for an object already gone; both lead to a fresh object
    // below. A live one is returned as it stands: made with Normal priority, it stays Normal when
    // a later call asks for Low, and that call's error image name and postprocessor are dropped.
    if (auto existing = gRegistry[key].lock()) return existing;
    auto image = std::make_shared<SPXRemoteImage>(url, std::move(errorImageName), std::move(postprocessor), priority);
    // Written without mutex_, since no other thread can reach the object before it enters the
    // table.
    image->mImage_ = TQDiskCache::sharedDiskCache()->imageForRemoteURL_scope(url, image->mScope_);
    gRegistry[key] = image;
    if (!image->mImage_) image->startDownload();
    return image;
}

std::shared_ptr<platform::dispatch::OperationQueue> SPXRemoteImage::downloadQueue() {
    static const auto queue = SPXImageDownload::makeQueue("SPXRemoteImage", kMaxConcurrentDownloads);
    return queue;
}

void SPXRemoteImage::startDownload() {
    auto operation = SPXImageDownload::makeOperation(*this, mURL_, mPriority_);
    {
        // Stored before the operation is queued. The other way round, a quick download could run
        // operation_data_error first, and its reset of mOperation_ would be undone here.
        std::lock_guard lock(mutex_);
        mOperation_ = operation;
    }
    downloadQueue()->addOperation(operation);
}

std::shared_ptr<SPXRemoteImage> SPXRemoteImage::imageWithURL(const URL& url) {
    return imageFor(url, std::nullopt, nullptr, Priority::Normal);
}

std::shared_ptr<SPXRemoteImage> SPXRemoteImage::imageWithURL_withPriority(const URL& url, Priority priority) {
    return imageFor(url, std::nullopt, nullptr, priority);
}

std::shared_ptr<SPXRemoteImage> SPXRemoteImage::imageWithURL_errorImageName(const URL& url,
                                                                            std::optional<std::string> errorImageName) {
    return imageFor(url, std::move(errorImageName), nullptr, Priority::Normal);
}

std::shared_ptr<SPXRemoteImage> SPXRemoteImage::imageWithURL_errorImageName_postprocessor(
    const URL& url, std::optional<std::string> errorImageName, Postprocessor postprocessor) {
    return imageFor(url, std::move(errorImageName), std::move(postprocessor), Priority::Normal);
}

std::shared_ptr<SPXRemoteImage> SPXRemoteImage::imageWithURL_resizeType(const URL& url, const std::string&) {
    return imageWithURL(url);
}

std::shared_ptr<SPXRemoteImage> SPXRemoteImage::imageWithURL_resizeType_errorImageName(
    const URL& url, const std::string&, std::optional<std::string> errorImageName) {
    return imageWithURL_errorImageName(url, std::move(errorImageName));
}

std::shared_ptr<SPXRemoteImage> SPXRemoteImage::imageWithURL_resizeType_errorImageName_postprocessor(
    const URL& url, const std::string&, std::optional<std::string> errorImageName, Postprocessor postprocessor) {
    return imageWithURL_errorImageName_postprocessor(url, std::move(errorImageName), std::move(postprocessor));
}

void SPXRemoteImage::addObserver(const std::shared_ptr<platform::foundation::Object>& observer) {
    // Observers are held weakly, so adding one does not extend its life. Adding the same one twice
    // makes two entries.
    if (!observer) return;
    std::lock_guard lock(mutex_);
    mObservers_.push_back(observer);
}

void SPXRemoteImage::removeObserver(const std::shared_ptr<platform::foundation::Object>& observer) {
    std::lock_guard lock(mutex_);
    SPXImageDownload::removeObserver(mObservers_, observer);
}

void SPXRemoteImage::keepConnection() {
    std::lock_guard lock(mutex_);
    mKeepConnection_ = true;
}

bool SPXRemoteImage::keepsConnection() const {
    std::lock_guard lock(mutex_);
    return mKeepConnection_;
}

SPXRemoteImage::ImagePtr SPXRemoteImage::image() const {
    std::lock_guard lock(mutex_);
    return mImage_;
}

std::optional<SPXRemoteImage::Error> SPXRemoteImage::error() const {
    std::lock_guard lock(mutex_);
    return mError_;
}

SPXRemoteImage::ImagePtr SPXRemoteImage::errorImage() const {
    // Without a name the result is null and the postprocessor is not run, so image() stays null
    // after a failed download.
    if (!mErrorImageName_) return nullptr;
    auto image = platform::graphics::Image::imageNamed(*mErrorImageName_);
    return mPostprocessor_ ? mPostprocessor_(image) : image;
}

void SPXRemoteImage::operation_data_error(SPXURLConnectionOperation*, const std::optional<Data>& data,
                                          const std::optional<Error>& error) {
    auto [image, failure] = SPXImageDownload::readResult(mURL_, data, error);
    if (image) {
        // Runs before mutex_ is taken, so a slow postprocessor does not block readers, and one
        // that calls image() on this object does not deadlock. The cache gets the downloaded
        // bytes, not the postprocessed image.
        if (mPostprocessor_) image = mPostprocessor_(image);
        TQDiskCache::sharedDiskCache()->setData_forRemoteURL_scope(data, mURL_, mScope_);
    }
    // A separate test, not an else: a postprocessor that returns null also leads to the error
    // image.
    if (!image) image = errorImage();
    {
        // Image and error change under one lock, and the finished operation is let go with them.
        std::lock_guard lock(mutex_);
        mImage_ = image;
        mError_ = failure;
        mOperation_.reset();
    }
    callbackObservers();
}
