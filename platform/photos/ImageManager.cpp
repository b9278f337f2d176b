#include "platform/photos/ImageManager.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/ImageSource.h"
#include "platform/photos/Asset.h"
#include "platform/photos/PhotoLibrary.h"

namespace platform::photos {

using foundation::Data;
using foundation::Dictionary;
using foundation::Error;
using foundation::Value;

namespace {

Dictionary fileInfo(const AssetRecord& record, const std::filesystem::path& file) {
    return Dictionary{{kImageResultIsDegradedKey, false},
                      {kImageFileURLKey, foundation::URL::fileURLWithPath(file.string()).absoluteString()},
                      {kImageFileUTIKey, record.uti},
                      {kImageFileOrientationKey, record.exifOrientation}};
}

Value errorValue(const Error& error) {
    return Value(Dictionary{{"domain", error.domain}, {"code", error.code}, {"userInfo", error.userInfo}});
}

Error unreadable(const std::filesystem::path& file) {
    return Error(foundation::kCocoaErrorDomain, foundation::kFileReadUnknownError,
                 Dictionary{{foundation::kFilePathErrorKey, file.string()},
                            {foundation::kLocalizedDescriptionKey, "The asset's image cannot be read."}});
}

// Runs the work now (synchronous) or on a background queue with its answer on the main queue.
void run(bool synchronous, std::function<std::function<void()>()> work) {
    if (synchronous) {
        work()();
        return;
    }
    dispatch::DispatchQueue::global()->async([work = std::move(work)] {
        dispatch::DispatchQueue::main()->async(work());
    });
}

}  // namespace

ImageManager& ImageManager::defaultManager() {
    static ImageManager manager;
    return manager;
}

int ImageManager::pixelLimitForTarget(int shownWidth, int shownHeight, graphics::Size targetSize, ImageContentMode mode) {
    int longSide = std::max(shownWidth, shownHeight);
    if (targetSize.width <= 0 || targetSize.height <= 0 || shownWidth <= 0 || shownHeight <= 0) return longSide;
    double fx = targetSize.width / shownWidth;
    double fy = targetSize.height / shownHeight;
    double k = mode == ImageContentMode::AspectFill ? std::max(fx, fy) : std::min(fx, fy);
    k = std::min(k, 1.0);
    return std::max(1, static_cast<int>(std::lround(longSide * k)));
}

ImageRequestID ImageManager::nextID() {
    std::lock_guard lock(mutex_);
    return ++lastID_;
}

bool ImageManager::takeCancelled(ImageRequestID requestID) {
    std::lock_guard lock(mutex_);
    return cancelled_.erase(requestID) > 0;
}

void ImageManager::cancelImageRequest(ImageRequestID requestID) {
    std::lock_guard lock(mutex_);
    if (requestID > 0 && requestID <= lastID_) cancelled_.insert(requestID);
}

ImageRequestID ImageManager::requestImageForAsset_targetSize_contentMode_options_resultHandler(
    const Asset& asset, graphics::Size targetSize, ImageContentMode contentMode, const ImageRequestOptions& options,
    ImageHandler resultHandler) {
    ImageRequestID id = nextID();
    AssetRecord record = asset.record();
    auto file = PhotoLibrary::sharedPhotoLibrary()->store()->fileOfAsset(record);
    run(options.synchronous, [this, id, record, file, targetSize, contentMode, handler = std::move(resultHandler)] {
        Dictionary info = fileInfo(record, file);
        std::shared_ptr<graphics::Image> image;
        if (auto source = graphics::ImageSource::createWithFile(file)) {
            int limit = pixelLimitForTarget(record.pixelWidth(), record.pixelHeight(), targetSize, contentMode);
            if (auto bitmap = source->createThumbnail(0, {limit, false})) {
                image = graphics::Image::imageWithCGImage(std::move(bitmap), 1,
                                                          graphics::imageOrientationFromExif(source->orientation()));
            }
        }
        if (!image) info[kImageErrorKey] = errorValue(unreadable(file));
        return std::function<void()>([this, id, image, info, handler]() mutable {
            if (takeCancelled(id)) {
                image.reset();
                info[kImageCancelledKey] = true;
            }
            if (handler) handler(image, info);
        });
    });
    return id;
}

ImageRequestID ImageManager::requestImageDataForAsset_options_resultHandler(const Asset& asset,
                                                                           const ImageRequestOptions& options,
                                                                           DataHandler resultHandler) {
    ImageRequestID id = nextID();
    AssetRecord record = asset.record();
    auto file = PhotoLibrary::sharedPhotoLibrary()->store()->fileOfAsset(record);
    run(options.synchronous, [this, id, record, file, handler = std::move(resultHandler)] {
        Dictionary info = fileInfo(record, file);
        auto data = foundation::FileManager::defaultManager().contentsAtPath(file.string());
        if (!data) info[kImageErrorKey] = errorValue(unreadable(file));
        auto orientation = graphics::imageOrientationFromExif(record.exifOrientation);
        return std::function<void()>([this, id, data, info, orientation, record, handler]() mutable {
            if (takeCancelled(id)) {
                data.reset();
                info[kImageCancelledKey] = true;
            }
            if (handler) handler(data, record.uti, orientation, info);
        });
    });
    return id;
}

}  // namespace platform::photos
