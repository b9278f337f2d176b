#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/foundation/Log.h"

namespace platform::graphics {

namespace {

std::atomic<std::size_t> gMaxPixelCount{100u * 1000u * 1000u};

}  // namespace

std::size_t Bitmap::strideForWidth(int width, Format format) {
    if (width <= 0) return 0;
    std::size_t w = static_cast<std::size_t>(width);
    if (format == Format::ARGB32) return w * 4;
    return (w + 3) & ~static_cast<std::size_t>(3);
}

std::size_t Bitmap::maxPixelCount() { return gMaxPixelCount.load(); }

void Bitmap::setMaxPixelCount(std::size_t count) { gMaxPixelCount.store(count); }

bool Bitmap::isAcceptableSize(long long width, long long height) {
    if (width <= 0 || height <= 0) return false;
    // Sides above 2^20 are refused outright so the product below cannot overflow.
    if (width > (1LL << 20) || height > (1LL << 20)) return false;
    return static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) <=
           maxPixelCount();
}

Bitmap::Bitmap(Token, int width, int height, Format format, std::size_t stride, std::vector<std::uint8_t> data)
    : width_(width), height_(height), format_(format), stride_(stride), vector_(std::move(data)) {
    bytes_ = vector_.data();
    size_ = vector_.size();
}

Bitmap::Bitmap(Token, int width, int height, Format format, std::size_t stride, PixelMemory memory)
    : width_(width), height_(height), format_(format), stride_(stride), memory_(std::move(memory)) {
    bytes_ = memory_.data();
    size_ = stride * static_cast<std::size_t>(height);
}

PixelMemory Bitmap::allocatePixels(int width, int height, Format format) {
    if (!isAcceptableSize(width, height)) {
        if (width > 0 && height > 0) {
            foundation::log("Bitmap: refusing a " + std::to_string(width) + " x " + std::to_string(height) +
                            " bitmap (beyond the pixel limit)");
        }
        return {};
    }
    PixelMemory memory = PixelMemory::allocate(strideForWidth(width, format) * static_cast<std::size_t>(height));
    if (!memory) {
        foundation::log("Bitmap: no memory for a " + std::to_string(width) + " x " + std::to_string(height) +
                        " bitmap");
    }
    return memory;
}

std::shared_ptr<Bitmap> Bitmap::createWithMemory(int width, int height, Format format, PixelMemory memory) {
    if (width <= 0 || height <= 0 || memory.empty()) return nullptr;
    if (!isAcceptableSize(width, height)) return create(width, height, format, {});
    const std::size_t stride = strideForWidth(width, format);
    if (memory.size() < stride * static_cast<std::size_t>(height)) return nullptr;
    return std::make_shared<Bitmap>(Token{}, width, height, format, stride, std::move(memory));
}

std::shared_ptr<Bitmap> Bitmap::create(int width, int height, Format format,
                                       std::vector<std::uint8_t> data) {
    if (width <= 0 || height <= 0) return nullptr;
    if (!isAcceptableSize(width, height)) {
        foundation::log("Bitmap: refusing a " + std::to_string(width) + " x " +
                        std::to_string(height) + " bitmap (beyond the pixel limit)");
        return nullptr;
    }
    std::size_t stride = strideForWidth(width, format);
    if (data.size() < stride * static_cast<std::size_t>(height)) return nullptr;
    data.resize(stride * static_cast<std::size_t>(height));
    return std::make_shared<Bitmap>(Token{}, width, height, format, stride, std::move(data));
}

std::shared_ptr<Bitmap> Bitmap::createWithPixels(int width, int height, Format format,
                                                 const std::uint8_t* pixels, std::size_t bytesPerRow) {
    if (!pixels || width <= 0 || height <= 0) return nullptr;
    if (!isAcceptableSize(width, height)) return create(width, height, format, {});
    std::size_t stride = strideForWidth(width, format);
    std::size_t rowBytes = format == Format::ARGB32 ? static_cast<std::size_t>(width) * 4
                                                    : static_cast<std::size_t>(width);
    if (bytesPerRow < rowBytes) return nullptr;
    PixelMemory memory = allocatePixels(width, height, format);
    if (!memory) return nullptr;
    if (bytesPerRow == stride && rowBytes == stride) {
        std::memcpy(memory.data(), pixels, stride * static_cast<std::size_t>(height));
    } else {
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = memory.data() + stride * y;
            std::memcpy(row, pixels + bytesPerRow * y, rowBytes);
            // Grey rows are padded to 4 bytes; the padding is kept defined.
            if (stride > rowBytes) std::memset(row + rowBytes, 0, stride - rowBytes);
        }
    }
    return createWithMemory(width, height, format, std::move(memory));
}

std::shared_ptr<Bitmap> Bitmap::createFilled(int width, int height, std::uint32_t argb) {
    if (!isAcceptableSize(width, height)) return create(width, height, Format::ARGB32, {});
    std::vector<std::uint8_t> data(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < data.size(); i += 4) {
        data[i + 0] = argb & 0xFF;
        data[i + 1] = (argb >> 8) & 0xFF;
        data[i + 2] = (argb >> 16) & 0xFF;
        data[i + 3] = (argb >> 24) & 0xFF;
    }
    return create(width, height, Format::ARGB32, std::move(data));
}

std::uint32_t Bitmap::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* row = bytes_ + stride_ * y;
    if (format_ == Format::Gray8) {
        std::uint32_t g = row[x];
        return 0xFF000000u | (g << 16) | (g << 8) | g;
    }
    const std::uint8_t* p = row + 4 * x;
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

bool Bitmap::isOpaque() const {
    if (format_ == Format::Gray8) return true;
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* row = bytes_ + stride_ * y;
        for (int x = 0; x < width_; ++x) {
            if (row[4 * x + 3] != 255) return false;
        }
    }
    return true;
}

std::shared_ptr<Bitmap> Bitmap::croppedToRect(const Rect& rect) const {
    Rect r = rect.integral().intersection(Rect(0, 0, static_cast<CGFloat>(width_), static_cast<CGFloat>(height_)));
    if (r.isNull() || r.isEmpty()) return nullptr;
    int x0 = static_cast<int>(r.minX());
    int y0 = static_cast<int>(r.minY());
    int w = static_cast<int>(r.width());
    int h = static_cast<int>(r.height());
    std::size_t bpp = format_ == Format::ARGB32 ? 4 : 1;
    return createWithPixels(w, h, format_, bytes_ + stride_ * y0 + bpp * x0, stride_);
}

std::shared_ptr<const Bitmap> Bitmap::asARGB32() const {
    if (format_ == Format::ARGB32) return shared_from_this();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width_) * height_ * 4);
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* row = bytes_ + stride_ * y;
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(width_) * 4 * y;
        for (int x = 0; x < width_; ++x) {
            dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = row[x];
            dst[4 * x + 3] = 255;
        }
    }
    return create(width_, height_, Format::ARGB32, std::move(out));
}

}  // namespace platform::graphics
