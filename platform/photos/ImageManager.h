// platform::photos::ImageManager: stands in for the newer photo framework's image manager
// (PHImageManager): images of assets at a target size, and their file data.
// Reproduced: a target size in pixels, fitted (aspect fit) or covered (aspect fill) by the
//   image's shown size, never larger than the file (kImageManagerMaximumSize gives the whole
//   image); the image keeps the file's orientation (its bitmap as stored, decoded at a reduced
//   size); synchronous requests answer on the caller's thread before the call returns,
//   asynchronous ones on the main queue; the info dictionary with "PHImageResultIsDegradedKey"
//   (NO for a final image), "PHImageFileURLKey", "PHImageFileUTIKey", "PHImageFileOrientationKey" (the image
//   orientation, 0 to 7, as the delivered image carries it, not the EXIF number) and, on failure,
//   "PHImageErrorKey"; a cancelled request answers a nil image with "PHImageCancelledKey" and
//   nothing more. An asynchronous request in the opportunistic delivery mode answers twice: a
//   degraded image first (a quick decode at an eighth of the size, "PHImageResultIsDegradedKey"
//   YES), then the final one; the high-quality and fast modes answer once. A request with a
//   progress handler gets the fraction of the file read (0 to 1, on a background queue for an
//   asynchronous request, on the caller's thread for a synchronous one); the handler may stop
//   the request, which then answers as cancelled. A vanished file answers a nil image with the
//   error key.
// Left out: network access (every photo is on the disk).
// Tests: tests/platform/photos/PhotoLibraryTest.cpp
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/Error.h"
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

enum class ImageRequestOptionsDeliveryMode { Opportunistic = 0, HighQualityFormat = 1, FastFormat = 2 };
enum class ImageRequestOptionsResizeMode { None = 0, Fast = 1, Exact = 2 };
enum class ImageRequestOptionsVersion { Current = 0, Unadjusted = 1, Original = 2 };

struct ImageRequestOptions {
    // progress 0 to 1; setting *stop cancels the request.
    using ProgressHandler = std::function<void(double progress, const std::optional<foundation::Error>& error,
                                               bool* stop, const foundation::Dictionary& info)>;
    bool synchronous = false;
    bool networkAccessAllowed = false;
    ImageRequestOptionsDeliveryMode deliveryMode = ImageRequestOptionsDeliveryMode::Opportunistic;
    ImageRequestOptionsResizeMode resizeMode = ImageRequestOptionsResizeMode::Fast;
    ImageRequestOptionsVersion version = ImageRequestOptionsVersion::Current;
    ProgressHandler progressHandler;
};

using ImageRequestID = std::int32_t;

class ImageManager {
public:
    virtual ~ImageManager() = default;
    using ImageHandler = std::function<void(std::shared_ptr<graphics::Image> image, const foundation::Dictionary& info)>;
    using DataHandler = std::function<void(std::optional<foundation::Data> data, const std::string& dataUTI,
                                           graphics::ImageOrientation orientation, const foundation::Dictionary& info)>;

    static ImageManager& defaultManager();

    virtual ImageRequestID requestImageForAsset_targetSize_contentMode_options_resultHandler(
        const Asset& asset, graphics::Size targetSize, ImageContentMode contentMode, const ImageRequestOptions& options,
        ImageHandler resultHandler);
    ImageRequestID requestImageDataForAsset_options_resultHandler(const Asset& asset, const ImageRequestOptions& options,
                                                                  DataHandler resultHandler);
    void cancelImageRequest(ImageRequestID requestID);

    // The longer side, in pixels, of the image a request for this shown size would answer.
    static int pixelLimitForTarget(int shownWidth, int shownHeight, graphics::Size targetSize, ImageContentMode mode);

protected:
    ImageRequestID nextID();
    bool takeCancelled(ImageRequestID requestID);
    bool isCancelled(ImageRequestID requestID);
    // The thread's decode of one request: the final image (limit: longer side in pixels), or the
    // error; the progress handler is called as the file is read.
    struct Decoded {
        std::shared_ptr<graphics::Image> image;
        std::optional<foundation::Error> error;
        bool stopped = false;
    };
    static Decoded decode(const std::filesystem::path& file, int exifOrientation, int limit,
                          const ImageRequestOptions::ProgressHandler& progress);

    // The requests' bookkeeping, shared with answers on their way (which may outlive the
    // manager: a screen's caching manager goes with the screen).
    struct Requests {
        std::mutex mutex;
        ImageRequestID lastID = 0;
        std::set<ImageRequestID> cancelled;
        bool take(ImageRequestID id) {
            std::lock_guard lock(mutex);
            return cancelled.erase(id) > 0;
        }
        bool contains(ImageRequestID id) {
            std::lock_guard lock(mutex);
            return cancelled.count(id) > 0;
        }
    };
    const std::shared_ptr<Requests>& requests() const { return requests_; }

private:
    std::shared_ptr<Requests> requests_ = std::make_shared<Requests>();
};

}  // namespace platform::photos
