#include "platform/graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/NamedImageCache.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"

namespace platform::graphics {

namespace fs = std::filesystem;

// ---- Orientation ---------------------------------------------------------------------------

int exifOrientationFromImageOrientation(ImageOrientation orientation) {
    static constexpr int kExif[] = {1, 3, 8, 6, 2, 4, 5, 7};
    int index = static_cast<int>(orientation);
    return index >= 0 && index < 8 ? kExif[index] : 1;
}

ImageOrientation imageOrientationFromExif(int exif) {
    switch (exif) {
    case 2: return ImageOrientation::UpMirrored;
    case 3: return ImageOrientation::Down;
    case 4: return ImageOrientation::DownMirrored;
    case 5: return ImageOrientation::LeftMirrored;
    case 6: return ImageOrientation::Right;
    case 7: return ImageOrientation::RightMirrored;
    case 8: return ImageOrientation::Left;
    default: return ImageOrientation::Up;
    }
}

bool isQuarterTurn(ImageOrientation orientation) {
    switch (orientation) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
        return true;
    default:
        return false;
    }
}

namespace {

// The transform that turns a bitmap of the orientation upright inside a y-up box of the shown
// size (w, h); the bitmap is then drawn into (0, 0, h, w) for quarter turns, else (0, 0, w, h).
AffineTransform orientationTransform(ImageOrientation orientation, CGFloat w, CGFloat h) {
    constexpr CGFloat kPi = 3.14159265358979323846f;
    AffineTransform t = AffineTransform::identity();
    switch (orientation) {
    case ImageOrientation::Down:
    case ImageOrientation::DownMirrored:
        t = t.translatedBy(w, h).rotatedBy(kPi);
        break;
    case ImageOrientation::Left:
    case ImageOrientation::LeftMirrored:
        t = t.translatedBy(w, 0).rotatedBy(kPi / 2);
        break;
    case ImageOrientation::Right:
    case ImageOrientation::RightMirrored:
        t = t.translatedBy(0, h).rotatedBy(-kPi / 2);
        break;
    default:
        break;
    }
    switch (orientation) {
    case ImageOrientation::UpMirrored:
    case ImageOrientation::DownMirrored:
        t = t.translatedBy(w, 0).scaledBy(-1, 1);
        break;
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
        t = t.translatedBy(h, 0).scaledBy(-1, 1);
        break;
    default:
        break;
    }
    return t;
}

// The stored pixel shown at (x, y) of an upright image of size (w, h), for each EXIF layout.
void storedPixelFor(ImageOrientation o, int x, int y, int w, int h, int& u, int& v) {
    switch (o) {
    case ImageOrientation::Up: u = x; v = y; break;
    case ImageOrientation::UpMirrored: u = w - 1 - x; v = y; break;
    case ImageOrientation::Down: u = w - 1 - x; v = h - 1 - y; break;
    case ImageOrientation::DownMirrored: u = x; v = h - 1 - y; break;
    case ImageOrientation::LeftMirrored: u = y; v = x; break;
    case ImageOrientation::Right: u = y; v = w - 1 - x; break;
    case ImageOrientation::RightMirrored: u = h - 1 - y; v = w - 1 - x; break;
    case ImageOrientation::Left: u = h - 1 - y; v = x; break;
    }
}

CGFloat scaleFromFileName(const fs::path& path) {
    std::string stem = path.stem().string();
    if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) return 2;
    if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) return 3;
    return 1;
}

// A missing file answers nothing quietly, as before; what is there but no image file is logged.
std::optional<foundation::Data> readWholeFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    return ImageSource::readImageFile(path, "Image");
}

// The named-image cache. Every image handed out is found again by its name while someone holds
// it (weak entries, so one picture is never decoded twice); besides, the most recently asked
// images are held by the cache itself, least recent dropped first, while their bitmaps stay within
// a byte budget. Names of images nobody holds any more are swept as the table grows.
constexpr std::size_t kDefaultNamedCacheLimit = 48u << 20;  // a screenful of skin art and icons several times over

struct NamedEntry {
    std::weak_ptr<Image> image;
    bool kept = false;
    std::list<std::string>::iterator recent;  // in gNamedRecent when kept
};

std::mutex gNamedMutex;
std::unordered_map<std::string, NamedEntry> gNamedCache;
std::list<std::string> gNamedRecent;                          // kept names, most recent first
std::unordered_map<std::string, std::shared_ptr<Image>> gNamedKept;
std::size_t gNamedKeptBytes = 0;
std::size_t gNamedLimit = 0;                                   // 0: the default
std::size_t gNamedSweepAt = 256;

std::size_t namedLimit() { return gNamedLimit ? gNamedLimit : kDefaultNamedCacheLimit; }

std::size_t imageBytes(const Image& image) {
    const auto& bitmap = image.CGImage();
    return bitmap ? bitmap->bytesPerRow() * static_cast<std::size_t>(bitmap->height()) : 0;
}

// With gNamedMutex held.
void unkeepNamed(NamedEntry& entry, const std::string& name) {
    if (!entry.kept) return;
    auto kept = gNamedKept.find(name);
    if (kept != gNamedKept.end()) {
        gNamedKeptBytes -= imageBytes(*kept->second);
        gNamedKept.erase(kept);
    }
    gNamedRecent.erase(entry.recent);
    entry.kept = false;
}

// With gNamedMutex held: name becomes the most recent kept image, then the least recent go until
// the budget holds (an image larger than the whole budget is not kept at all).
void keepNamed(const std::string& name, NamedEntry& entry, const std::shared_ptr<Image>& image) {
    unkeepNamed(entry, name);
    gNamedRecent.push_front(name);
    entry.recent = gNamedRecent.begin();
    entry.kept = true;
    gNamedKept[name] = image;
    gNamedKeptBytes += imageBytes(*image);
    while (gNamedKeptBytes > namedLimit() && !gNamedRecent.empty()) {
        const std::string oldest = gNamedRecent.back();
        unkeepNamed(gNamedCache[oldest], oldest);
    }
    if (gNamedCache.size() >= gNamedSweepAt) {
        for (auto it = gNamedCache.begin(); it != gNamedCache.end();) {
            if (!it->second.kept && it->second.image.expired()) it = gNamedCache.erase(it);
            else ++it;
        }
        gNamedSweepAt = std::max<std::size_t>(256, gNamedCache.size() * 2);
    }
}

// Candidate files for a named image: "@Nx" variants first for the screen's scale.
std::vector<fs::path> namedCandidates(const fs::path& base) {
    std::vector<fs::path> candidates;
    std::string ext = base.extension().string();
    std::string lowerExt = ext;
    std::transform(lowerExt.begin(), lowerExt.end(), lowerExt.begin(), ::tolower);
    bool knownExt = lowerExt == ".png" || lowerExt == ".jpg" || lowerExt == ".jpeg";
    fs::path stemPath = knownExt ? base.parent_path() / base.stem() : base;
    std::vector<std::string> exts = knownExt ? std::vector<std::string>{ext} : std::vector<std::string>{".png", ".jpg"};
    std::string stem = stemPath.filename().string();
    bool hasScaleSuffix = scaleFromFileName(fs::path(stem + ".x")) != 1;
    int screen = static_cast<int>(std::lround(foundation::DeviceProfile::current().screenScale));
    std::vector<std::string> suffixes;
    if (hasScaleSuffix) {
        suffixes = {""};
    } else if (screen >= 3) {
        suffixes = {"@3x", "@2x", ""};
    } else if (screen == 2) {
        suffixes = {"@2x", "", "@3x"};
    } else {
        suffixes = {"", "@2x", "@3x"};
    }
    for (const std::string& e : exts) {
        for (const std::string& suffix : suffixes) {
            candidates.push_back(stemPath.parent_path() / (stem + suffix + e));
        }
    }
    return candidates;
}

}  // namespace

// ---- Creation ------------------------------------------------------------------------------

Image::Image(std::shared_ptr<const Bitmap> bitmap, CGFloat scale, ImageOrientation orientation)
    : bitmap_(std::move(bitmap)), scale_(scale > 0 ? scale : 1), orientation_(orientation) {}

std::shared_ptr<Image> Image::imageWithCGImage(std::shared_ptr<const Bitmap> bitmap, CGFloat scale,
                                               ImageOrientation orientation) {
    if (!bitmap) return nullptr;
    return std::make_shared<Image>(std::move(bitmap), scale, orientation);
}

namespace {

// Pictures handed over or pasted (another app's 100-megapixel picture) are decoded straight to
// the largest size within this many pixels, keeping their shape, without holding them whole; one
// that cannot be decoded so (an interlaced PNG, a progressive JPEG or a BMP that large: their
// codecs hold the picture whole first) is refused with a log line like any unreadable image. The
// bound is the one the PNG codec holds interlaced pictures to.
constexpr long long kMaxDecodedPixels = PngCodec::kMaxInterlacedPixels;

// The size a width x height picture is decoded to within kMaxDecodedPixels, keeping its shape;
// nullopt when it fits as it is.
std::optional<std::pair<int, int>> boundedSize(long long width, long long height) {
    if (width <= 0 || height <= 0 || width * height <= kMaxDecodedPixels) return std::nullopt;
    const double k = std::sqrt(static_cast<double>(kMaxDecodedPixels) / (static_cast<double>(width) * height));
    return std::pair{std::max(1, static_cast<int>(width * k)), std::max(1, static_cast<int>(height * k))};
}

std::shared_ptr<Bitmap> refuseTooLarge(const char* kind, long long width, long long height) {
    foundation::log(std::string("Image: a ") + kind + " of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is held whole to decode it; refused past " + std::to_string(kMaxDecodedPixels) +
                    " pixels");
    return nullptr;
}

}  // namespace

std::shared_ptr<Image> Image::imageWithData(const foundation::Data& data, CGFloat scale) {
    if (JpegCodec::looksLikeJpeg(data.data(), data.size())) {
        const auto info = JpegCodec::readInfo(data.data(), data.size());
        const auto bounded = info ? boundedSize(info->width, info->height) : std::nullopt;
        std::shared_ptr<Bitmap> bitmap = bounded ? JpegCodec::decodeToSize(data.data(), data.size(), bounded->first, bounded->second)
                                                 : JpegCodec::decode(data.data(), data.size());
        if (!bitmap) return nullptr;
        int exif = ImageMetadata::orientation(data.data(), data.size());
        return imageWithCGImage(std::move(bitmap), scale, imageOrientationFromExif(exif));
    }
    if (PngCodec::looksLikePng(data.data(), data.size())) {
        const auto info = PngCodec::readInfo(data.data(), data.size());
        if (const auto bounded = info ? boundedSize(info->width, info->height) : std::nullopt) {
            return imageWithCGImage(PngCodec::decodeToSize(data.data(), data.size(), bounded->first, bounded->second), scale);
        }
        return imageWithCGImage(PngCodec::decode(data.data(), data.size()), scale);
    }
    if (BmpCodec::looksLikeBmp(data.data(), data.size())) {
        const auto info = BmpCodec::readInfo(data.data(), data.size());
        if (info && boundedSize(info->width, info->height)) return imageWithCGImage(refuseTooLarge("BMP", info->width, info->height), scale);
        return imageWithCGImage(BmpCodec::decode(data.data(), data.size()), scale);
    }
    foundation::log("Image: data of " + std::to_string(data.size()) + " bytes is not a JPEG, PNG or BMP image");
    return nullptr;
}

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::string& path) {
    std::optional<foundation::Data> bytes = readWholeFile(path);
    if (!bytes) return nullptr;
    return imageWithData(*bytes, scaleFromFileName(path));
}

std::vector<std::shared_ptr<Image>> Image::imagesWithContentsOfFiles(const std::vector<std::string>& paths) {
    std::vector<std::shared_ptr<Image>> images(paths.size());
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < paths.size(); ++i)
        workers.emplace_back([&images, &paths, i] { images[i] = imageWithContentsOfFile(paths[i]); });
    if (!paths.empty()) images[0] = imageWithContentsOfFile(paths[0]);
    for (auto& worker : workers) worker.join();
    return images;
}

std::shared_ptr<Image> Image::imageNamed(std::string_view name) {
    if (name.empty()) return nullptr;
    std::string key(name);
    {
        std::lock_guard<std::mutex> lock(gNamedMutex);
        auto it = gNamedCache.find(key);
        if (it != gNamedCache.end()) {
            if (auto image = it->second.image.lock()) {
                keepNamed(key, it->second, image);
                return image;
            }
        }
    }
    fs::path base = key.front() == '/' ? fs::path(key) : fs::path(foundation::Bundle::mainBundle()->resourcePath()) / key;
    std::shared_ptr<Image> image;
    for (const fs::path& candidate : namedCandidates(base)) {
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) continue;
        image = imageWithContentsOfFile(candidate.string());
        break;
    }
    if (!image) return nullptr;
    std::lock_guard<std::mutex> lock(gNamedMutex);
    NamedEntry& entry = gNamedCache[key];
    // Another thread may have decoded the same name meanwhile: its image is the one answered.
    if (auto earlier = entry.image.lock()) image = earlier;
    else entry.image = image;
    keepNamed(key, entry, image);
    return image;
}

void Image::clearNamedImageCache() {
    std::lock_guard<std::mutex> lock(gNamedMutex);
    gNamedCache.clear();
    gNamedRecent.clear();
    gNamedKept.clear();
    gNamedKeptBytes = 0;
}

namespace NamedImageCache {

std::size_t keptBytes() {
    std::lock_guard<std::mutex> lock(gNamedMutex);
    return gNamedKeptBytes;
}

std::size_t limit() {
    std::lock_guard<std::mutex> lock(gNamedMutex);
    return namedLimit();
}

void setLimitForTesting(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(gNamedMutex);
    gNamedLimit = bytes;
    while (gNamedKeptBytes > namedLimit() && !gNamedRecent.empty()) {
        const std::string oldest = gNamedRecent.back();
        unkeepNamed(gNamedCache[oldest], oldest);
    }
}

}  // namespace NamedImageCache

// ---- Queries -------------------------------------------------------------------------------

Size Image::size() const {
    CGFloat w = bitmap_->width() / scale_;
    CGFloat h = bitmap_->height() / scale_;
    return isQuarterTurn(orientation_) ? Size{h, w} : Size{w, h};
}

std::shared_ptr<Image> Image::resizableImageWithCapInsets(const EdgeInsets& insets, ImageResizingMode mode) const {
    auto copy = std::make_shared<Image>(bitmap_, scale_, orientation_);
    copy->capInsets_ = insets;
    copy->resizingMode_ = mode;
    copy->resizable_ = true;
    return copy;
}

std::shared_ptr<const Bitmap> Image::uprightBitmap() const {
    if (orientation_ == ImageOrientation::Up) return bitmap_;
    std::shared_ptr<const Bitmap> source = bitmap_->asARGB32();
    bool quarter = isQuarterTurn(orientation_);
    int w = quarter ? source->height() : source->width();
    int h = quarter ? source->width() : source->height();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int u = 0, v = 0;
            storedPixelFor(orientation_, x, y, w, h, u, v);
            std::memcpy(&pixels[(static_cast<std::size_t>(y) * w + x) * 4],
                        source->data() + source->bytesPerRow() * v + 4 * u, 4);
        }
    }
    return Bitmap::create(w, h, Bitmap::Format::ARGB32, std::move(pixels));
}

// ---- Drawing -------------------------------------------------------------------------------

void Image::drawInRect(const Rect& rect, BlendMode mode, CGFloat alpha) const {
    std::shared_ptr<BitmapContext> context = getCurrentContext();
    if (context) drawInRect(*context, rect, mode, alpha);
}

void Image::drawAtPoint(Point point, BlendMode mode, CGFloat alpha) const {
    drawInRect(Rect(point, size()), mode, alpha);
}

void Image::drawInRect(BitmapContext& context, const Rect& rect, BlendMode mode, CGFloat alpha) const {
    context.saveGState();
    context.setBlendMode(mode);
    context.setAlpha(alpha);
    if (resizable_) {
        drawNineSlice(context, rect.standardized());
    } else {
        drawOriented(context, rect.standardized());
    }
    context.restoreGState();
}

void Image::drawOriented(BitmapContext& context, const Rect& rect) const {
    CGFloat w = rect.width(), h = rect.height();
    context.saveGState();
    // To a y-up box of the rectangle, then turn the stored bitmap upright inside it.
    context.translateCTM(rect.minX(), rect.maxY());
    context.scaleCTM(1, -1);
    context.concatCTM(orientationTransform(orientation_, w, h));
    context.drawImage(isQuarterTurn(orientation_) ? Rect(0, 0, h, w) : Rect(0, 0, w, h), *bitmap_);
    context.restoreGState();
}

void Image::drawNineSlice(BitmapContext& context, const Rect& rect) const {
    std::shared_ptr<const Bitmap> upright = uprightBitmap();
    if (!upright) return;
    Size points = size();
    // Caps in points, shrunk together when the rectangle cannot hold both.
    auto fit = [](CGFloat a, CGFloat b, CGFloat room) {
        CGFloat sum = std::max<CGFloat>(0, a) + std::max<CGFloat>(0, b);
        if (sum <= room || sum <= 0) return std::pair<CGFloat, CGFloat>{std::max<CGFloat>(0, a), std::max<CGFloat>(0, b)};
        return std::pair<CGFloat, CGFloat>{std::max<CGFloat>(0, a) * room / sum, std::max<CGFloat>(0, b) * room / sum};
    };
    CGFloat left = std::min(capInsets_.left, points.width), right = std::min(capInsets_.right, points.width - left);
    CGFloat top = std::min(capInsets_.top, points.height), bottom = std::min(capInsets_.bottom, points.height - top);
    auto [dl, dr] = fit(left, right, rect.width());
    auto [dt, db] = fit(top, bottom, rect.height());
    CGFloat srcX[4] = {0, left * scale_, (points.width - right) * scale_, points.width * scale_};
    CGFloat srcY[4] = {0, top * scale_, (points.height - bottom) * scale_, points.height * scale_};
    CGFloat dstX[4] = {rect.minX(), rect.minX() + dl, rect.maxX() - dr, rect.maxX()};
    CGFloat dstY[4] = {rect.minY(), rect.minY() + dt, rect.maxY() - db, rect.maxY()};
    // Inner seams on whole device pixels: two slices that each half-cover one pixel would leave
    // it partly see-through, a faint line across a stretched image at a fractional position.
    const AffineTransform ctm = context.getCTM();
    if (ctm.b == 0 && ctm.c == 0 && ctm.a != 0 && ctm.d != 0) {
        auto snap = [](CGFloat v, CGFloat scale, CGFloat offset, CGFloat low, CGFloat high) {
            const CGFloat snapped = (std::round(v * scale + offset) - offset) / scale;
            return std::clamp(snapped, std::min(low, high), std::max(low, high));
        };
        for (int i : {1, 2}) {
            dstX[i] = snap(dstX[i], ctm.a, ctm.tx, dstX[0], dstX[3]);
            dstY[i] = snap(dstY[i], ctm.d, ctm.ty, dstY[0], dstY[3]);
        }
        dstX[2] = std::max(dstX[2], dstX[1]);
        dstY[2] = std::max(dstY[2], dstY[1]);
    }
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect src(srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]);
            // Caps that cover the whole image leave no middle to stretch: the pixel at the seam
            // stands in for it, as the phone does (a one-point colour square with half-point caps
            // fills any size).
            if (col == 1 && src.width() <= 0 && upright->width() > 0) {
                src.origin.x = std::min(std::floor(srcX[1]), static_cast<CGFloat>(upright->width() - 1));
                src.size.width = 1;
            }
            if (row == 1 && src.height() <= 0 && upright->height() > 0) {
                src.origin.y = std::min(std::floor(srcY[1]), static_cast<CGFloat>(upright->height() - 1));
                src.size.height = 1;
            }
            Rect dst(dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]);
            if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) continue;
            std::shared_ptr<Bitmap> piece = upright->croppedToRect(src);
            if (!piece) continue;
            bool corner = row != 1 && col != 1;
            context.saveGState();
            context.clipToRect(dst);
            if (corner || resizingMode_ == ImageResizingMode::Stretch) {
                context.translateCTM(dst.minX(), dst.maxY());
                context.scaleCTM(1, -1);
                context.drawImage(Rect(0, 0, dst.width(), dst.height()), *piece);
            } else {
                // Tiles at their own point size from the piece's top-left corner.
                CGFloat tileW = piece->width() / scale_, tileH = piece->height() / scale_;
                context.translateCTM(dst.minX(), dst.minY() + tileH);
                context.scaleCTM(1, -1);
                context.drawTiledImage(Rect(0, 0, tileW, tileH), *piece);
            }
            context.restoreGState();
        }
    }
}

// ---- Representations -----------------------------------------------------------------------

std::optional<foundation::Data> imagePNGRepresentation(const Image& image) {
    std::shared_ptr<const Bitmap> upright = image.uprightBitmap();
    if (!upright) return std::nullopt;
    return PngCodec::encode(*upright);
}

std::optional<foundation::Data> imageJPEGRepresentation(const Image& image, CGFloat quality) {
    if (!image.CGImage()) return std::nullopt;
    std::optional<foundation::Data> jpeg = JpegCodec::encode(*image.CGImage(), quality);
    if (!jpeg || image.imageOrientation() == ImageOrientation::Up) return jpeg;
    foundation::Dictionary properties{
        {kImagePropertyOrientation, exifOrientationFromImageOrientation(image.imageOrientation())}};
    return ImageMetadata::write(*jpeg, properties);
}

}  // namespace platform::graphics
