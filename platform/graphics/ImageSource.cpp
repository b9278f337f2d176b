#include "platform/graphics/ImageSource.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <cstring>
#include <iterator>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"

namespace platform::graphics {

ImageSource::ImageSource(foundation::Data data, std::string type) : data_(std::move(data)), type_(std::move(type)) {}

std::shared_ptr<ImageSource> ImageSource::createWithData(foundation::Data data) {
    if (JpegCodec::looksLikeJpeg(data.data(), data.size())) {
        return std::make_shared<ImageSource>(std::move(data), kUTTypeJPEG);
    }
    if (PngCodec::looksLikePng(data.data(), data.size())) {
        return std::make_shared<ImageSource>(std::move(data), kUTTypePNG);
    }
    if (BmpCodec::looksLikeBmp(data.data(), data.size())) {
        return std::make_shared<ImageSource>(std::move(data), kUTTypeBMP);
    }
    foundation::log("ImageSource: " + std::to_string(data.size()) + " bytes are not a JPEG, PNG or BMP image");
    return nullptr;
}

std::optional<foundation::Data> ImageSource::readImageFile(const std::filesystem::path& path, const std::string& reader) {
    foundation::Error error;
    auto data = foundation::FileManager::defaultManager().contentsOfRegularFileAtPath(path.string(), kMaxFileBytes, &error);
    if (!data) foundation::log(reader + ": cannot read " + path.string() + ": " + error.localizedDescription());
    return data;
}

std::shared_ptr<ImageSource> ImageSource::createWithFile(const std::filesystem::path& path) {
    auto data = readImageFile(path, "ImageSource");
    if (!data) return nullptr;
    return createWithData(std::move(*data));
}

std::shared_ptr<ImageSource> ImageSource::createWithReader(std::size_t totalSize, const Reader& reader) {
    if (!reader || totalSize == 0) return nullptr;
    foundation::Data data(totalSize);
    std::size_t offset = 0;
    while (offset < totalSize) {
        long got = reader(data.data() + offset, offset, std::min<std::size_t>(totalSize - offset, 1 << 16));
        if (got <= 0) break;
        offset += static_cast<std::size_t>(got);
    }
    data.resize(offset);
    return createWithData(std::move(data));
}

std::optional<foundation::Dictionary> ImageSource::copyProperties(std::size_t index) const {
    if (index != 0) return std::nullopt;
    return ImageMetadata::read(data_.data(), data_.size());
}

int ImageSource::orientation() const {
    return type_ == kUTTypeJPEG ? ImageMetadata::orientation(data_.data(), data_.size()) : 1;
}

std::shared_ptr<Bitmap> ImageSource::createImage(std::size_t index) const {
    if (index != 0) return nullptr;
    if (type_ == kUTTypeJPEG) return JpegCodec::decode(data_.data(), data_.size());
    if (type_ == kUTTypeBMP) return BmpCodec::decode(data_.data(), data_.size());
    return PngCodec::decode(data_.data(), data_.size());
}

namespace {

// The size a picture of w x h takes when its longer side is held to limit (never enlarged).
std::pair<int, int> thumbnailSize(int w, int h, int limit) {
    const int longSide = std::max(w, h);
    if (longSide <= limit) return {w, h};
    const double k = double(limit) / longSide;
    return {std::max(1, static_cast<int>(std::lround(w * k))), std::max(1, static_cast<int>(std::lround(h * k)))};
}

// A picture too large to be decoded whole is answered reduced, within the pixels a picture that
// cannot be shrunk as it is read may be held whole at (and the bitmap's bound), its shape kept.
std::pair<int, int> decodableSize(int w, int h) {
    if (Bitmap::isAcceptableSize(w, h)) return {w, h};
    const double bound = static_cast<double>(
        std::min<long long>(PngCodec::kMaxInterlacedPixels, static_cast<long long>(Bitmap::maxPixelCount())));
    const double k = std::sqrt(bound / (static_cast<double>(w) * h));
    return {std::max(1, static_cast<int>(w * k)), std::max(1, static_cast<int>(h * k))};
}

}  // namespace

std::shared_ptr<Bitmap> ImageSource::createThumbnail(std::size_t index, const ThumbnailOptions& options) const {
    if (index != 0) return nullptr;
    const int limit = std::max(0, options.maxPixelSize);
    std::shared_ptr<Bitmap> bitmap;
    if (type_ == kUTTypeJPEG && limit > 0) {
        // The full image's size decides the thumbnail's, so the reduced decode ends at the same
        // size as a full decode followed by a resize would.
        auto info = JpegCodec::readInfo(data_.data(), data_.size());
        if (!info) return JpegCodec::decode(data_.data(), data_.size());  // logs why it fails
        const auto [tw, th] = thumbnailSize(info->width, info->height, limit);
        const auto [w, h] = decodableSize(tw, th);
        bitmap = JpegCodec::decodeToSize(data_.data(), data_.size(), w, h);
    } else if (type_ == kUTTypePNG && limit > 0) {
        // Rows are shrunk as they are read: a small file of a huge picture costs the thumbnail's
        // memory only.
        auto info = PngCodec::readInfo(data_.data(), data_.size());
        if (!info) return PngCodec::decode(data_.data(), data_.size());  // logs why it fails
        const auto [tw, th] = thumbnailSize(info->width, info->height, limit);
        const auto [w, h] = decodableSize(tw, th);
        bitmap = PngCodec::decodeToSize(data_.data(), data_.size(), w, h);
    } else {
        // A BMP is decoded whole before it is shrunk: past the bound an interlaced PNG is held
        // to, it is refused rather than held whole for a thumbnail.
        if (const auto info = BmpCodec::readInfo(data_.data(), data_.size());
            limit > 0 && type_ == kUTTypeBMP && info && info->width * info->height > PngCodec::kMaxInterlacedPixels) {
            foundation::log("ImageSource: a BMP of " + std::to_string(info->width) + " x " + std::to_string(info->height) +
                            " pixels is too large to shrink");
            return nullptr;
        }
        bitmap = createImage(0);
        if (bitmap && limit > 0) {
            const auto [w, h] = thumbnailSize(bitmap->width(), bitmap->height(), limit);
            if (w != bitmap->width() || h != bitmap->height()) bitmap = resizeBitmap(*bitmap, w, h);
        }
    }
    if (!bitmap) return nullptr;
    if (options.createWithTransform) {
        ImageOrientation o = imageOrientationFromExif(orientation());
        if (o != ImageOrientation::Up) {
            auto upright = Image::imageWithCGImage(bitmap, 1, o)->uprightBitmap();
            return std::const_pointer_cast<Bitmap>(upright);
        }
    }
    return bitmap;
}

std::shared_ptr<Bitmap> areaResampleBitmap(const Bitmap& bitmap, int width, int height) {
    if (width <= 0 || height <= 0 || width > bitmap.width() || height > bitmap.height()) return nullptr;
    const int type = bitmap.format() == Bitmap::Format::ARGB32 ? CV_8UC4 : CV_8UC1;
    const cv::Mat source(bitmap.height(), bitmap.width(), type, const_cast<std::uint8_t*>(bitmap.data()),
                         bitmap.bytesPerRow());
    PixelMemory memory = Bitmap::allocatePixels(width, height, bitmap.format());
    if (!memory) return nullptr;
    const std::size_t stride = Bitmap::strideForWidth(width, bitmap.format());
    cv::Mat target(height, width, type, memory.data(), stride);
    if (width == bitmap.width() && height == bitmap.height()) {
        source.copyTo(target);
    } else {
        cv::resize(source, target, target.size(), 0, 0, cv::INTER_AREA);
    }
    if (bitmap.format() == Bitmap::Format::Gray8 && stride > static_cast<std::size_t>(width)) {
        for (int y = 0; y < height; ++y) std::memset(memory.data() + stride * y + width, 0, stride - width);
    }
    return Bitmap::createWithMemory(width, height, bitmap.format(), std::move(memory));
}

std::shared_ptr<Bitmap> resizeBitmap(const Bitmap& bitmap, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    if (width <= bitmap.width() && height <= bitmap.height()) {
        // The result is ARGB32 whatever came in, as a drawn one is.
        auto argb = bitmap.asARGB32();
        return argb ? areaResampleBitmap(*argb, width, height) : nullptr;
    }
    auto context = BitmapContext::create(width, height);
    if (!context) return nullptr;
    // Bilinear sampling has no aliasing down to half size; the convolution filter is kept for a
    // side that shrinks more while the other grows.
    bool mild = width * 2 >= bitmap.width() && height * 2 >= bitmap.height();
    context->setInterpolationQuality(mild ? InterpolationQuality::Low : InterpolationQuality::High);
    context->setBlendMode(BlendMode::Copy);
    context->drawImage(Rect(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)), bitmap);
    return context->makeImage();
}

}  // namespace platform::graphics
