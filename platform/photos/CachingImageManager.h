// platform::photos::CachingImageManager: stands in for the newer photo framework's caching image
// manager (PHCachingImageManager): an image manager whose requests are answered from a
// thumbnail cache (ThumbnailCache.h) when they can be, and which prepares images ahead.
// Reproduced: start caching images of assets at a target size and content mode (jobs queued on
//   a small pool of worker threads, each decoding with the scaled JPEG decode and an area
//   resize, then keeping the bitmap in memory and on disk), stop caching some (their queued
//   jobs are dropped), stop caching all; requests of the same size and mode find a made image
//   at once (one final result, not degraded), others decode as the plain image manager does
//   and keep their result in the cache. Answers go where the plain manager's go.
// Tests: tests/platform/photos/ThumbnailCacheTest.cpp
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/photos/ImageManager.h"
#include "platform/photos/ThumbnailCache.h"

namespace platform::photos {

class CachingImageManager : public ImageManager {
public:
    static constexpr int kWorkers = 2;

    // Over the shared thumbnail cache, or the one given.
    CachingImageManager();
    explicit CachingImageManager(std::shared_ptr<ThumbnailCache> cache);
    ~CachingImageManager() override;

    bool allowsCachingHighQualityImages() const { return allowsCachingHighQualityImages_; }
    void setAllowsCachingHighQualityImages(bool allows) { allowsCachingHighQualityImages_ = allows; }

    ImageRequestID requestImageForAsset_targetSize_contentMode_options_resultHandler(
        const Asset& asset, graphics::Size targetSize, ImageContentMode contentMode, const ImageRequestOptions& options,
        ImageHandler resultHandler) override;

    void startCachingImagesForAssets_targetSize_contentMode_options(const std::vector<std::shared_ptr<Asset>>& assets,
                                                                    graphics::Size targetSize,
                                                                    ImageContentMode contentMode,
                                                                    const ImageRequestOptions& options);
    void stopCachingImagesForAssets_targetSize_contentMode_options(const std::vector<std::shared_ptr<Asset>>& assets,
                                                                   graphics::Size targetSize,
                                                                   ImageContentMode contentMode,
                                                                   const ImageRequestOptions& options);
    void stopCachingImagesForAllAssets();

    const std::shared_ptr<ThumbnailCache>& cache() const { return cache_; }
    // Jobs queued and not yet started.
    std::size_t pendingJobCount();
    // Jobs the workers have taken from the queue since creation (each is made, or found made).
    std::size_t takenJobCount();
    // Waits until no job is queued or running (tests and benchmarks).
    void waitUntilIdle();
    // Made images found by requests (memory or disk) and made by decoding, since creation.
    std::size_t cacheHitCount() const { return counts_->hits; }
    std::size_t decodeCount() const { return counts_->decodes; }

    // The cache key of a request: the pixel size the request answers (the target, capped by the
    // image, aspect kept) and the mode.
    static ThumbnailKey keyFor(const AssetRecord& record, graphics::Size targetSize, ImageContentMode contentMode);
    // Makes the bitmap of a key (scaled decode, area resize); nullptr for an unreadable file.
    static std::shared_ptr<graphics::Bitmap> makeThumbnail(const std::filesystem::path& file, const AssetRecord& record,
                                                          graphics::Size targetSize, ImageContentMode contentMode);

private:
    struct Job {
        AssetRecord record;
        std::filesystem::path file;
        graphics::Size targetSize;
        ImageContentMode contentMode;
        std::string keyText;
    };
    void work();

    std::shared_ptr<ThumbnailCache> cache_;
    bool allowsCachingHighQualityImages_ = true;
    std::mutex jobsMutex_;
    std::condition_variable jobsChanged_;
    std::deque<Job> jobs_;
    std::size_t running_ = 0;
    std::size_t taken_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    struct Counts {
        std::atomic<std::size_t> hits{0};
        std::atomic<std::size_t> decodes{0};
    };
    // Shared with answers on their way, which may outlive the manager.
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}  // namespace platform::photos
