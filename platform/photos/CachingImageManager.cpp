/*
 * Delivers scaled images of assets through a shared thumbnail cache and fills that cache ahead of
 * time with worker threads. A request that can be cached looks in memory first, then in the whole
 * cache, and decodes the file last. Workers take jobs from a queue guarded by jobsMutex_ and store
 * their results under the same keys that requests use, which is how the early work pays off.
 * Asynchronous answers reach the handler on the main queue, where a cancellation is checked one
 * last time.
 */
#include "platform/photos/CachingImageManager.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/ImageSource.h"
#include "platform/photos/Asset.h"
#include "platform/photos/PhotoLibrary.h"

namespace platform::photos {

using foundation::Dictionary;

namespace {

// "PHImageFileOrientationKey" answers the image orientation (up, down, left, right and their
// mirrored kinds, 0 to 7) that the delivered image carries, as callers re-make the image with it;
// the EXIF number (1 to 8) names other turns under the same integers.
int orientationValue(int exifOrientation) {
    return static_cast<int>(graphics::imageOrientationFromExif(exifOrientation));
}

std::filesystem::path fileOf(const AssetRecord& record) {
    return PhotoLibrary::sharedPhotoLibrary()->store()->fileOfAsset(record);
}

// Describes a finished answer. Other outcomes start from this dictionary and change it: the quick
// preview sets the degraded flag, a cancelled request adds the cancelled key and a failed decode
// adds an error.
Dictionary finalInfo(const AssetRecord& record, const std::filesystem::path& file) {
    return Dictionary{{kImageResultIsDegradedKey, false},
                      {kImageFileURLKey, foundation::URL::fileURLWithPath(file.string()).absoluteString()},
                      {kImageFileUTIKey, record.uti},
                      {kImageFileOrientationKey, orientationValue(record.exifOrientation)}};
}

std::shared_ptr<graphics::Image> imageOf(const std::shared_ptr<graphics::Bitmap>& bitmap, const AssetRecord& record) {
    if (!bitmap) return nullptr;
    // The turn travels with the image as its orientation; the pixels stay as they are stored,
    // which is why keyFor works with the stored size.
    return graphics::Image::imageWithCGImage(bitmap, 1, graphics::imageOrientationFromExif(record.exifOrientation));
}

}  // namespace

CachingImageManager::CachingImageManager() : CachingImageManager(ThumbnailCache::shared()) {}

CachingImageManager::CachingImageManager(std::shared_ptr<ThumbnailCache> cache) : cache_(std::move(cache)) {
    // Threads start in the body, once every member is built, because work() uses the mutex, the
    // queue and the cache straight away.
    for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { work(); });
}

// Queued jobs are dropped, but a job already running is finished before its join returns. The flag
// is set under the lock so that a worker about to sleep cannot miss it, and the wake-up must come
// before the joins or they would wait for sleeping threads.
CachingImageManager::~CachingImageManager() {
    {
        std::lock_guard lock(jobsMutex_);
        stopping_ = true;
        jobs_.clear();
    }
    jobsChanged_.notify_all();
    for (auto& worker : workers_) worker.join();
}

// The key holds the resulting size and not the requested one, so targets that lead to the same
// pixels share an entry within a content mode. Stored 4000 x 3000 with a limit of 400 gives k =
// 0.1 and a key for 400 x 300.
ThumbnailKey CachingImageManager::keyFor(const AssetRecord& record, graphics::Size targetSize,
                                         ImageContentMode contentMode) {
    // The size the scaled decode makes: the stored bitmap shrunk to the request's limit.
    const int limit = pixelLimitForTarget(record.pixelWidth(), record.pixelHeight(), targetSize, contentMode);
    int w = record.storedWidth;
    int h = record.storedHeight;
    // The limit binds the longer side, which a quarter turn does not change, so a limit worked out
    // from the upright size also fits the stored one.
    const int longSide = std::max(w, h);
    if (longSide > limit && longSide > 0) {
        const double k = double(limit) / longSide;
        w = std::max(1, static_cast<int>(std::lround(w * k)));
        // A very thin picture could round to 0 here: 4000 x 3 at k = 0.1 gives 0.3, which is
        // raised to 1.
        h = std::max(1, static_cast<int>(std::lround(h * k)));
    }
    return ThumbnailKey::forRecord(record, w, h, static_cast<int>(contentMode));
}

// Uses the same limit as keyFor. The two must change together, or bitmaps would be stored under
// keys for another size.
std::shared_ptr<graphics::Bitmap> CachingImageManager::makeThumbnail(const std::filesystem::path& file,
                                                                    const AssetRecord& record, graphics::Size targetSize,
                                                                    ImageContentMode contentMode) {
    auto source = graphics::ImageSource::createWithFile(file);
    if (!source) return nullptr;
    const int limit = pixelLimitForTarget(record.pixelWidth(), record.pixelHeight(), targetSize, contentMode);
    return source->createThumbnail(0, {limit, false});
}

ImageRequestID CachingImageManager::requestImageForAsset_targetSize_contentMode_options_resultHandler(
    const Asset& asset, graphics::Size targetSize, ImageContentMode contentMode, const ImageRequestOptions& options,
    ImageHandler resultHandler) {
    const AssetRecord& record = asset.record();
    // Whole images, requests that follow the reading and files without a size are not cached.
    const bool cacheable = targetSize.width > 0 && targetSize.height > 0 && !options.progressHandler &&
                           record.storedWidth > 0 && record.storedHeight > 0;
    if (!cacheable) {
        return ImageManager::requestImageForAsset_targetSize_contentMode_options_resultHandler(
            asset, targetSize, contentMode, options, std::move(resultHandler));
    }
    const ImageRequestID id = nextID();
    const ThumbnailKey key = keyFor(record, targetSize, contentMode);
    const auto file = fileOf(record);

    // The blocks below hold the shared request state themselves and do not capture this object, so
    // a pending request can outlive the manager.
    auto requests = this->requests();
    if (auto bitmap = cache_->memoryBitmapForKey(key)) {
        ++counts_->hits;
        auto image = imageOf(bitmap, record);
        if (options.synchronous) {
            if (resultHandler) resultHandler(image, finalInfo(record, file));
        } else {
            // Posted even though the image is ready, so a caller on the main thread has the
            // request ID before its handler runs.
            dispatch::DispatchQueue::main()->async([requests, id, image, info = finalInfo(record, file),
                                                    handler = std::move(resultHandler)]() mutable {
                // True when the request was cancelled while this block waited; taking the ID also
                // clears the mark. The handler is still called, without an image.
                if (requests->take(id)) {
                    image.reset();
                    info[kImageCancelledKey] = true;
                }
                if (handler) handler(image, info);
            });
        }
        return id;
    }

    // Works from copies and shared pointers, without this object, so makeThumbnail and
    // pixelLimitForTarget must stay callable without an instance.
    auto answer = [cache = cache_, counts = counts_, record, file, key, targetSize, contentMode](
                      bool degradedFirst, const std::function<void(std::shared_ptr<graphics::Image>, Dictionary)>& deliver) {
        // The cache is asked again because a worker or another request may have stored the bitmap
        // in the meantime.
        if (auto bitmap = cache->bitmapForKey(key)) {
            ++counts->hits;
            deliver(imageOf(bitmap, record), finalInfo(record, file));
            return;
        }
        if (degradedFirst) {
            const int limit = pixelLimitForTarget(record.pixelWidth(), record.pixelHeight(), targetSize, contentMode);
            if (auto source = graphics::ImageSource::createWithFile(file)) {
                // A preview at an eighth of the limit, for example 50 for 400, and at least 1 for
                // limits below 8. It is not stored in the cache, and if it fails the full decode
                // still follows.
                if (auto quick = source->createThumbnail(0, {std::max(1, limit / 8), false})) {
                    Dictionary info = finalInfo(record, file);
                    info[kImageResultIsDegradedKey] = true;
                    deliver(imageOf(quick, record), info);
                }
            }
        }
        auto bitmap = makeThumbnail(file, record, targetSize, contentMode);
        ++counts->decodes;
        Dictionary info = finalInfo(record, file);
        if (bitmap) {
            // Only a successful decode is stored, so a file that failed is tried again on the next
            // request.
            cache->store(key, bitmap);
        } else {
            info[kImageErrorKey] = Dictionary{{"domain", foundation::kCocoaErrorDomain},
                                              {"code", foundation::kFileReadUnknownError}};
        }
        deliver(imageOf(bitmap, record), info);
    };

    if (options.synchronous) {
        // No preview is asked for, so the handler runs once, on the calling thread, before this
        // method returns. That is also why capturing by reference works here.
        answer(false, [&](std::shared_ptr<graphics::Image> image, Dictionary info) {
            if (resultHandler) resultHandler(std::move(image), info);
        });
        // Clears any cancel mark for this ID, since the answer has already been delivered.
        takeCancelled(id);
        return id;
    }
    const bool degradedFirst = options.deliveryMode == ImageRequestOptionsDeliveryMode::Opportunistic;
    // Shared because several blocks hold the handler and an opportunistic request may call it
    // twice.
    auto handler = std::make_shared<ImageHandler>(std::move(resultHandler));
    dispatch::DispatchQueue::global()->async([requests, id, handler, answer, degradedFirst] {
        // A request cancelled before its turn reads no file, yet its handler still gets one call.
        // The mark is only looked at here and is removed on the main queue.
        if (requests->contains(id)) {
            dispatch::DispatchQueue::main()->async([requests, id, handler] {
                requests->take(id);
                if (*handler) (*handler)(nullptr, Dictionary{{kImageCancelledKey, true}});
            });
            return;
        }
        answer(degradedFirst, [requests, id, handler](std::shared_ptr<graphics::Image> image, Dictionary info) {
            const bool degraded = info[kImageResultIsDegradedKey].boolValue();
            dispatch::DispatchQueue::main()->async([requests, id, handler, image, info, degraded]() mutable {
                if (degraded) {
                    // Only looks at the mark and leaves it in place. Taking it here would let the
                    // final delivery pass as if nothing had been cancelled.
                    if (!requests->contains(id) && *handler) (*handler)(image, info);
                    return;
                }
                if (requests->take(id)) {
                    image.reset();
                    info[kImageCancelledKey] = true;
                }
                if (*handler) (*handler)(image, info);
            });
        });
    });
    return id;
}

void CachingImageManager::startCachingImagesForAssets_targetSize_contentMode_options(
    const std::vector<std::shared_ptr<Asset>>& assets, graphics::Size targetSize, ImageContentMode contentMode,
    const ImageRequestOptions& options) {
    (void)options;
    if (targetSize.width <= 0 || targetSize.height <= 0) return;
    {
        std::lock_guard lock(jobsMutex_);
        for (const auto& asset : assets) {
            if (!asset || asset->record().storedWidth <= 0 || asset->record().storedHeight <= 0) continue;
            std::string text = keyFor(asset->record(), targetSize, contentMode).text();
            // Only waiting jobs are compared. A thumbnail that is being made or is already cached
            // can be queued again, and work() then checks the cache before it decodes.
            bool queued = std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.keyText == text; });
            if (queued) continue;
            jobs_.push_back(Job{asset->record(), fileOf(asset->record()), targetSize, contentMode, std::move(text)});
        }
    }
    jobsChanged_.notify_all();
}

void CachingImageManager::stopCachingImagesForAssets_targetSize_contentMode_options(
    const std::vector<std::shared_ptr<Asset>>& assets, graphics::Size targetSize, ImageContentMode contentMode,
    const ImageRequestOptions& options) {
    (void)options;
    std::vector<std::string> texts;
    for (const auto& asset : assets) {
        if (asset) texts.push_back(keyFor(asset->record(), targetSize, contentMode).text());
    }
    std::lock_guard lock(jobsMutex_);
    // Jobs are matched by key, so the size and mode have to lead to the same key as when caching
    // started. A job that a worker has already taken runs to its end.
    std::erase_if(jobs_, [&](const Job& j) { return std::find(texts.begin(), texts.end(), j.keyText) != texts.end(); });
    // The queue may now be empty, which is half of what waitUntilIdle waits for.
    jobsChanged_.notify_all();
}

void CachingImageManager::stopCachingImagesForAllAssets() {
    std::lock_guard lock(jobsMutex_);
    jobs_.clear();
    jobsChanged_.notify_all();
}

// Counts waiting jobs only; those the workers are busy with have already left the queue.
std::size_t CachingImageManager::pendingJobCount() {
    std::lock_guard lock(jobsMutex_);
    return jobs_.size();
}

std::size_t CachingImageManager::takenJobCount() {
    std::lock_guard lock(jobsMutex_);
    // Goes up as each job is taken and is not lowered again, so it is a running total for this
    // manager.
    return taken_;
}

void CachingImageManager::waitUntilIdle() {
    std::unique_lock lock(jobsMutex_);
    // Both tests are needed: a worker removes its job before decoding, so the queue is already
    // empty while the last job is still running.
    jobsChanged_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
}

void CachingImageManager::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(jobsMutex_);
            jobsChanged_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Checked before the queue is touched, because a stop also wakes workers when there is
            // no job to take.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Raised under the same lock as the removal, so waitUntilIdle cannot see an empty
            // queue with no running job in between.
            ++running_;
            ++taken_;
        }
        const ThumbnailKey key = keyFor(job.record, job.targetSize, job.contentMode);
        // The lookup and decode run without the lock, so other workers and callers can use the
        // queue in the meantime.
        if (!cache_->bitmapForKey(key)) {
            if (auto bitmap = makeThumbnail(job.file, job.record, job.targetSize, job.contentMode)) {
                ++counts_->decodes;
                cache_->store(key, bitmap);
            }
        }
        {
            std::lock_guard lock(jobsMutex_);
            --running_;
        }
        // Wakes waitUntilIdle after each job; workers woken along with it find no job and go back
        // to sleep.
        jobsChanged_.notify_all();
    }
}

}  // namespace platform::photos
