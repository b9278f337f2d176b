// platform::photos::ImageManager: stands in for the newer photo framework's image manager
// (PHImageManager): images of assets at a target size, and their file data.
// Reproduced: a target size in pixels, fitted (aspect fit) or covered (aspect fill) by the
//   image's shown size, never larger than the file (kImageManagerMaximumSize gives the whole
//   image); the image keeps the file's orientation (its bitmap as stored, decoded at a reduced
//   size); synchronous requests answer on the caller's thread before the call returns,
//   asynchronous ones once on the main queue; the info dictionary with "PHImageResultIsDegradedKey"
//   (NO), "PHImageFileURLKey", "PHImageFileUTIKey", "PHImageFileOrientationKey" and, on failure,
//   "PHImageErrorKey"; a cancelled request answers a nil image with "PHImageCancelledKey".
// Left out: degraded first results, caching, progress and network access (later callers).
// Tests: tests/platform/photos/PhotoLibraryTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform::photos {

class Asset;

enum class ImageContentMode { AspectFit = 0, AspectFill = 1 };

inline constexpr graphics::Size kImageManagerMaximumSize{-1, -1};

inline constexpr const char* kImageResultIsDegradedKey = "PHImageResultIsDegradedKey";
inline constexpr const char* kImageCancelledKey = "PHImageCancelledKey";
inline constexpr const char* kImageErrorKey = "PHImageErrorKey";
inline constexpr const char* kImageFileURLKey = "PHImageFileURLKey";
inline constexpr const char* kImageFileUTIKey = "PHImageFileUTIKey";
inline constexpr const char* kImageFileOrientationKey = "PHImageFileOrientationKey";

struct ImageRequestOptions {
    bool synchronous = false;
    bool networkAccessAllowed = false;
};

using ImageRequestID = std::int32_t;

class ImageManager {
public:
    using ImageHandler = std::function<void(std::shared_ptr<graphics::Image> image, const foundation::Dictionary& info)>;
    using DataHandler = std::function<void(std::optional<foundation::Data> data, const std::string& dataUTI,
                                           graphics::ImageOrientation orientation, const foundation::Dictionary& info)>;

    static ImageManager& defaultManager();

    ImageRequestID requestImageForAsset_targetSize_contentMode_options_resultHandler(
        const Asset& asset, graphics::Size targetSize, ImageContentMode contentMode, const ImageRequestOptions& options,
        ImageHandler resultHandler);
    ImageRequestID requestImageDataForAsset_options_resultHandler(const Asset& asset, const ImageRequestOptions& options,
                                                                  DataHandler resultHandler);
    void cancelImageRequest(ImageRequestID requestID);

    // The longer side, in pixels, of the image a request for this shown size would answer.
    static int pixelLimitForTarget(int shownWidth, int shownHeight, graphics::Size targetSize, ImageContentMode mode);

private:
    ImageRequestID nextID();
    bool takeCancelled(ImageRequestID requestID);

    std::mutex mutex_;
    ImageRequestID lastID_ = 0;
    std::set<ImageRequestID> cancelled_;
};

}  // namespace platform::photos
