/*
 * Answers image requests by decoding the asset's file down to a pixel limit, and data requests by
 * reading the file whole. A request takes an ID, copies the record and finds the file on the
 * caller's thread; the slow part then runs either right there or on a global queue, with the
 * handler called on the main queue. Cancelling only leaves a mark under the shared mutex: a
 * running decode goes on, and the mark is looked at when an answer is about to be delivered. The
 * final answer consumes the mark, so it must stay the last step of a request.
 */
#include "platform/photos/ImageManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

// "PHImageFileOrientationKey" answers the image orientation (up, down, left, right and their
// mirrored kinds, 0 to 7) that the delivered image carries, as callers re-make the image with it;
// the EXIF number (1 to 8) names other turns under the same integers.
int orientationValue(int exifOrientation) {
    return static_cast<int>(graphics::imageOrientationFromExif(exifOrientation));
}

// The starting info of an answer, built from the record alone. Callers overwrite entries
// afterwards: the quick pass sets the degraded flag, and the final image replaces the orientation.
Dictionary fileInfo(const AssetRecord& record, const std::filesystem::path& file) {
    return Dictionary{{kImageResultIsDegradedKey, false},
                      {kImageFileURLKey, foundation::URL::fileURLWithPath(file.string()).absoluteString()},
                      {kImageFileUTIKey, record.uti},
                      {kImageFileOrientationKey, orientationValue(record.exifOrientation)}};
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
    // The work has two stages: the outer call does the slow part and returns a closure, and the
    // second call runs that closure, which delivers the answer.
    if (synchronous) {
        work()();
        return;
    }
    dispatch::DispatchQueue::global()->async([work = std::move(work)] {
        // work() is evaluated here, on the background thread, before the post; only the closure it
        // returns runs on the main queue.
        dispatch::DispatchQueue::main()->async(work());
    });
}

}  // namespace

ImageManager& ImageManager::defaultManager() {
    static ImageManager manager;
    return manager;
}

// The limit applies to the longer side. For 4000 x 3000 shown and a 400 x 400 target the factors
// are 0.1 and 0.133: fit takes the smaller and gives 400, fill takes the larger and gives 533.
int ImageManager::pixelLimitForTarget(int shownWidth, int shownHeight, graphics::Size targetSize, ImageContentMode mode) {
    int longSide = std::max(shownWidth, shownHeight);
    // A target without a positive size, such as kImageManagerMaximumSize, means the whole image;
    // this also keeps the divisions below away from zero.
    if (targetSize.width <= 0 || targetSize.height <= 0 || shownWidth <= 0 || shownHeight <= 0) return longSide;
    double fx = targetSize.width / shownWidth;
    double fy = targetSize.height / shownHeight;
    double k = mode == ImageContentMode::AspectFill ? std::max(fx, fy) : std::min(fx, fy);
    k = std::min(k, 1.0);
    // Rounding could reach 0 for a tiny target, so the result is held at one pixel or more.
    return std::max(1, static_cast<int>(std::lround(longSide * k)));
}

ImageRequestID ImageManager::nextID() {
    std::lock_guard lock(requests_->mutex);
    // Incremented before it is returned, so the first ID is 1 and 0 is never issued. IDs count per
    // manager: cancel a request on the manager that issued it.
    return ++requests_->lastID;
}

bool ImageManager::takeCancelled(ImageRequestID requestID) { return requests_->take(requestID); }

void ImageManager::cancelImageRequest(ImageRequestID requestID) {
    std::lock_guard lock(requests_->mutex);
    // Only issued IDs are marked; a mark on a future ID would cancel a request not yet made.
    if (requestID > 0 && requestID <= requests_->lastID) requests_->cancelled.insert(requestID);
}

bool ImageManager::isCancelled(ImageRequestID requestID) { return requests_->contains(requestID); }

// Yields an image, an error, or just the stopped flag when the progress handler ended the read.
ImageManager::Decoded ImageManager::decode(const std::filesystem::path& file, int exifOrientation, int limit,
                                           const ImageRequestOptions::ProgressHandler& progress) {
    Decoded result;
    std::shared_ptr<graphics::ImageSource> source;
    if (progress) {
        // Read through a reader so that the handler hears how much of the file is in.
        std::error_code ec;
        auto total = std::filesystem::file_size(file, ec);
        FILE* f = ec ? nullptr : std::fopen(file.c_str(), "rb");
        if (f) {
            bool stop = false;
            // The reader borrows the open file and the stop flag by reference, so it is valid only
            // inside this block. Once stop is set it returns 0 without calling the handler again.
            auto reader = [&](std::uint8_t* buffer, std::size_t offset, std::size_t length) -> long {
                if (stop || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return 0;
                std::size_t got = std::fread(buffer, 1, length, f);
                // With 250 bytes read at offset 250 of 1000 the fraction is 0.5; an empty file
                // counts as 1 instead of dividing by zero.
                double fraction = total ? double(offset + got) / double(total) : 1.0;
                progress(std::min(fraction, 1.0), std::nullopt, &stop, Dictionary{});
                return stop ? 0 : static_cast<long>(got);
            };
            source = graphics::ImageSource::createWithReader(static_cast<std::size_t>(total), reader);
            std::fclose(f);
            // Checked before decoding, so a partial read is reported neither as an image nor as an
            // unreadable file.
            if (stop) {
                result.stopped = true;
                return result;
            }
        }
    } else {
        source = graphics::ImageSource::createWithFile(file);
    }
    if (source) {
        if (auto bitmap = source->createThumbnail(0, {limit, false})) {
            int orientation = source->orientation();
            // A tag outside 1 to 8 falls back to the record's orientation.
            if (orientation < 1 || orientation > 8) orientation = exifOrientation;
            result.image = graphics::Image::imageWithCGImage(std::move(bitmap), 1,
                                                             graphics::imageOrientationFromExif(orientation));
        }
    }
    if (!result.image) result.error = unreadable(file);
    return result;
}

ImageRequestID ImageManager::requestImageForAsset_targetSize_contentMode_options_resultHandler(
    const Asset& asset, graphics::Size targetSize, ImageContentMode contentMode, const ImageRequestOptions& options,
    ImageHandler resultHandler) {
    ImageRequestID id = nextID();
    AssetRecord record = asset.record();
    auto file = PhotoLibrary::sharedPhotoLibrary()->store()->fileOfAsset(record);
    const int limit = pixelLimitForTarget(record.pixelWidth(), record.pixelHeight(), targetSize, contentMode);
    auto finalInfo = [record, file](const Decoded& decoded) {
        Dictionary info = fileInfo(record, file);
        // The orientation the delivered image carries (the file's own tag wins over the record's).
        if (decoded.image) info[kImageFileOrientationKey] = static_cast<int>(decoded.image->imageOrientation());
        if (decoded.error) info[kImageErrorKey] = errorValue(*decoded.error);
        if (decoded.stopped) info[kImageCancelledKey] = true;
        return info;
    };

    // A synchronous request answers once, even in opportunistic mode, and its handler runs before
    // the caller has the ID.
    if (options.synchronous) {
        Decoded decoded = decode(file, record.exifOrientation, limit, options.progressHandler);
        Dictionary info = finalInfo(decoded);
        auto image = decoded.image;
        if (takeCancelled(id)) {
            image.reset();
            info[kImageCancelledKey] = true;
        }
        if (resultHandler) resultHandler(image, info);
        return id;
    }

    const bool degradedFirst = options.deliveryMode == ImageRequestOptionsDeliveryMode::Opportunistic;
    // The quick and final answers share one handler object, so state kept inside it carries over
    // from the first call to the second.
    auto handler = std::make_shared<ImageHandler>(std::move(resultHandler));
    auto progress = options.progressHandler;
    dispatch::DispatchQueue::global()->async([requests = requests_, id, record, file, limit, degradedFirst, handler,
                                              progress, finalInfo] {
        // Uses contains, not take: the mark must survive for the final answer, which reports the
        // cancellation.
        if (degradedFirst && !requests->contains(id)) {
            // A quick look first: an eighth of the size, decoded through the JPEG's DCT scaling.
            Decoded quick = decode(file, record.exifOrientation, std::max(1, limit / 8), nullptr);
            // A failed quick look stays silent; the full decode below reports the error.
            if (quick.image) {
                Dictionary info = fileInfo(record, file);
                info[kImageResultIsDegradedKey] = true;
                dispatch::DispatchQueue::main()->async([requests, id, handler, image = quick.image, info] {
                    // Checked again because a cancel may arrive while this answer waits in the
                    // main queue.
                    if (!requests->contains(id) && *handler) (*handler)(image, info);
                });
            }
        }
        Decoded decoded = decode(file, record.exifOrientation, limit, progress);
        dispatch::DispatchQueue::main()->async([requests, id, handler, decoded, info = finalInfo(decoded)]() mutable {
            auto image = decoded.image;
            // Taken at delivery, so a cancel counts up to this moment; the handler is still
            // called, without an image.
            if (requests->take(id)) {
                image.reset();
                info[kImageCancelledKey] = true;
            }
            if (*handler) (*handler)(image, info);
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
    run(options.synchronous, [requests = requests_, id, record, file, handler = std::move(resultHandler)] {
        Dictionary info = fileInfo(record, file);
        auto data = foundation::FileManager::defaultManager().contentsAtPath(file.string());
        if (!data) info[kImageErrorKey] = errorValue(unreadable(file));
        // No decode happens here, so the orientation comes from the record rather than from the
        // file's own tag.
        auto orientation = graphics::imageOrientationFromExif(record.exifOrientation);
        return std::function<void()>([requests, id, data, info, orientation, record, handler]() mutable {
            if (requests->take(id)) {
                data.reset();
                info[kImageCancelledKey] = true;
            }
            if (handler) handler(data, record.uti, orientation, info);
        });
    });
    return id;
}

}  // namespace platform::photos
