// SPXImageFrameHelper: turns a frame item and its part images into one overlay image of a photo's
// shape (the composer), and gathers those part images from the disk cache or the content server
// (the loader), with an in-memory cache of the strip's thumbnail overlays.
//
// Composer: stateless. The canvas keeps one side of the base image and takes the frame size's
// aspect ratio (see the source for each rendering type). Everything is drawn in a y-up space
// whose origin is the canvas's bottom-left corner; crops are cut in the part's own top-left
// pixels, made integral first. Stickers are scaled by q (the aspect change of the base) and
// anchored at the corners, edge middles or centre of the canvas (also for ATTACH, whose canvas
// is the photo's shape). A missing base or a frame size that is not finite and positive gives
// nil; a missing part leaves its piece undrawn; an unknown rendering type answers the bare base.
//
// Loader: every part is read from TQDiskCache scope "TQURLImage/Frame" or fetched with two
// synchronous tries (status below 400, body exactly as long as the announced length, no error,
// and bytes that decode as an image; the identity encoding is asked for so body and length
// match), twice over: four requests at most; only accepted bytes are cached. A
// full-size part counts only when it encodes as JPEG; one missing part fails the whole overlay.
// Thumbnails: composed once per frame name, kept in frameThumbsCache; the asynchronous road
// admits at most four loads past the disk at a time, in request order.
// Threads: the synchronous operations block and may run on any thread but the main one; the
// thumbnail cache is guarded by a lock.
// Tests: tests/frames/SPXImageFrameHelperTest.cpp, SPXImageFrameLoaderTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {
class Image;
class BitmapContext;
}  // namespace platform::graphics
namespace platform::dispatch {
class DispatchQueue;
class DispatchSemaphore;
}  // namespace platform::dispatch

class SPXCamFrameV4;

// How a frame's overlay is built from its parts.
enum SPXFrameRenderingType : std::int32_t {
    SPXFrameRenderingTypeStretch = 0,
    SPXFrameRenderingTypeNinePatch = 1,
    SPXFrameRenderingTypeAttach = 2,
    SPXFrameRenderingTypePatternAndMasking = 3,
    SPXFrameRenderingTypeNinePatchAndPattern = 4,
};

// The nine anchors of a sticker.
enum SPXFrameStickerPosition : std::int32_t {
    SPXFrameStickerPositionLT = 0,
    SPXFrameStickerPositionLC,
    SPXFrameStickerPositionLB,
    SPXFrameStickerPositionRT,
    SPXFrameStickerPositionRC,
    SPXFrameStickerPositionRB,
    SPXFrameStickerPositionTC,
    SPXFrameStickerPositionBC,
    SPXFrameStickerPositionCC,
};

class SPXImageFrameHelper : public platform::foundation::Object {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Size = platform::graphics::Size;
    using Rect = platform::graphics::Rect;
    using URL = platform::foundation::URL;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    // Part images by the last path component of their URL; the base under the frame's name.
    using SourceImages = std::map<std::string, ImagePtr>;
    using Completion = std::function<void(const ImagePtr&)>;

    static constexpr const char* kDiskCacheScope = "TQURLImage/Frame";
    static constexpr int kThumbnailLoadSlots = 4;

    SPXImageFrameHelper();
    ~SPXImageFrameHelper() override;
    std::string className() const override { return "SPXImageFrameHelper"; }

    // ---- Composer ----
    // sizeType 1 composes at full size; any other value composes a thumbnail (thumbnail part
    // URLs, margins times 130/640).
    ImagePtr getFrameImageWithCamFrame_sizeType_frameSize_sourceImages(const SPXCamFrameV4& frame, int sizeType,
                                                                       Size frameSize, const SourceImages& sourceImages) const;
    // The ratio a photo of this size needs: STRETCH and NINE_PATCH decide with 1.142, ATTACH
    // with 1.3 (2 wide, 1 tall, 0 near square); other frames keep the ratio given.
    static int getConvertedFrameRatio_size_originalRatio(const SPXCamFrameV4& frame, Size size, int originalRatio);
    // The y-up rectangle of a sticker of stickerSize at an anchor code in a box; empty for codes
    // outside 0-8.
    static Rect getStickerPositionRect_stickerSize_imageSize(int position, Size stickerSize, Size boxSize);
    // The key of a part image: the last path component of its URL.
    static std::string keyForURL(const URL& url);

    // ---- Loader ----
    // One synchronous download with one retry; the accepted bytes go to the disk cache.
    ImagePtr requestFrameImageForURL(const URL& url);
    // The disk cache first, then up to two downloads; a valid (JPEG-encodable) image or nil.
    ImagePtr imageFromRemote2RetryWithImageURL(const URL& url);
    ImagePtr getFrameOriginalImagesFromCache_ratio_size(const SPXCamFrameV4& frame, int ratio, Size size);
    ImagePtr getFrameOriginalImagesFromRemote_ratio_size(const SPXCamFrameV4& frame, int ratio, Size size);
    // The memory cache only (ratio and size are not read).
    ImagePtr getFrameThumbImagesFromCache_ratio_size(const SPXCamFrameV4& frame, int ratio, Size size) const;
    ImagePtr getFrameThumbImagesFromDisk_ratio_size(const SPXCamFrameV4& frame, int ratio, Size size);
    ImagePtr getFrameThumbImagesFromRemote_ratio_size(const SPXCamFrameV4& frame, int ratio, Size size);
    // The thumbnail from disk, else behind the four load slots from disk or the server; the
    // completion runs on the main queue with the overlay or nil.
    void applyFrameThumbnailImage_ratio_size_completion(const std::shared_ptr<SPXCamFrameV4>& frame, int ratio, Size size,
                                                        Completion completion);
    // Builds the catalogue's thumbnails from the disk cache on a global queue (STRETCH frames and
    // those already cached are skipped; nothing is downloaded).
    void cachePreLoadWithRatio_size(int ratio, Size size);

    // frameThumbsCache
    void removeAllFrameThumbs();
    std::size_t frameThumbsCount() const;
    void setFrameThumb(const std::string& name, const ImagePtr& image);

    // Whether an image is a usable full-size part: present and JPEG-encodable.
    static bool isValidImage(const ImagePtr& image);

private:
    enum class Source { Cache, Remote };
    ImagePtr composeFromParts(const SPXCamFrameV4& frame, int ratio, Size size, bool thumbnail, Source source);
    ImagePtr diskImage(const URL& url) const;

    mutable std::mutex thumbsLock_;
    std::map<std::string, ImagePtr> frameThumbsCache_;
    std::shared_ptr<platform::dispatch::DispatchQueue> dQueue_;
    std::shared_ptr<platform::dispatch::DispatchSemaphore> exeSignal_;
};
