// platform::graphics::Bitmap: stands in for the phone's bitmap image (CGImage): immutable pixels
// shared by every image, context snapshot and file codec that hands them around.
// Reproduced: width, height, bytes per row, bits per component and pixel, alpha and byte-order
//   facts, a copy of or direct read access to the pixel bytes, creation from caller memory (which
//   is copied, so nothing has to be kept alive afterwards), and the crop to an integral pixel
//   rectangle (CGImageCreateWithImageInRect: the rectangle made integral and intersected with the
//   bitmap first).
// Pixel layout: ARGB32 is 8-bit premultiplied alpha first in a 32-bit little-endian word, that is
//   bytes B, G, R, A in memory, rows packed (bytes per row = 4 x width); this is the layout the
//   system's pixel code reads. Gray8 is one byte of grey level per pixel (used for masks, where
//   the grey level is the coverage: white shows, black hides), rows padded to 4 bytes.
// Size limit: no bitmap larger than maxPixelCount() pixels (default 100 megapixels) is made;
//   factories answer nullptr for empty or oversized bitmaps and log one line for the latter.
// Thread safety: immutable after creation; share freely between threads.
// Tests: tests/platform/graphics/BitmapTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/PixelMemory.h"

namespace platform::graphics {

class Bitmap : public std::enable_shared_from_this<Bitmap> {
    struct Token {};

public:
    enum class Format { ARGB32, Gray8 };

    // Adopts pixel bytes laid out as described above (stride = strideForWidth). Answers nullptr
    // when a side is not positive, the pixel count is above the limit, or data is too short.
    static std::shared_ptr<Bitmap> create(int width, int height, Format format,
                                          std::vector<std::uint8_t> data);
    // Adopts a block of pixel memory (at least strideForWidth x height bytes) holding the rows; a
    // pooled block goes back to its pool when the bitmap is destroyed. Answers nullptr like create.
    static std::shared_ptr<Bitmap> createWithMemory(int width, int height, Format format, PixelMemory memory);
    // Uninitialised memory for a width x height bitmap of the format (from the pixel memory
    // pool); empty for an unacceptable size or when the memory cannot be had (logged).
    static PixelMemory allocatePixels(int width, int height, Format format);
    // Copies rows of another memory block with its own bytes per row into a new bitmap.
    static std::shared_ptr<Bitmap> createWithPixels(int width, int height, Format format,
                                                    const std::uint8_t* pixels, std::size_t bytesPerRow);
    // A bitmap of one premultiplied colour value repeated (0xAARRGGBB), mostly for tests.
    static std::shared_ptr<Bitmap> createFilled(int width, int height, std::uint32_t argb);

    // Bytes per row the layout uses for a width.
    static std::size_t strideForWidth(int width, Format format);

    // The largest number of pixels a bitmap may hold; decoders check it before allocating.
    static std::size_t maxPixelCount();
    static void setMaxPixelCount(std::size_t count);
    // True when a width x height bitmap is allowed (both sides positive, within the limit).
    static bool isAcceptableSize(long long width, long long height);

    int width() const { return width_; }
    int height() const { return height_; }
    Format format() const { return format_; }
    std::size_t bytesPerRow() const { return stride_; }
    int bitsPerComponent() const { return 8; }
    int bitsPerPixel() const { return format_ == Format::ARGB32 ? 32 : 8; }
    bool hasAlpha() const { return format_ == Format::ARGB32; }
    const std::uint8_t* data() const { return bytes_; }
    std::size_t dataSize() const { return size_; }
    // A copy of the pixel bytes (CGDataProviderCopyData).
    std::vector<std::uint8_t> copyData() const { return std::vector<std::uint8_t>(bytes_, bytes_ + size_); }

    // The premultiplied pixel at (x, y) from the top-left as 0xAARRGGBB; grey bitmaps answer an
    // opaque grey. Out-of-range coordinates answer 0.
    std::uint32_t pixelAt(int x, int y) const;

    // True when every pixel has full alpha.
    bool isOpaque() const;

    // The part inside rect (pixels, origin top-left) after making it integral (origin floored,
    // far edges ceiled) and intersecting it with the bitmap; nullptr when nothing is left.
    std::shared_ptr<Bitmap> croppedToRect(const Rect& rect) const;

    // The same pixels as ARGB32 (grey levels become opaque greys); this bitmap itself when it
    // already is ARGB32.
    std::shared_ptr<const Bitmap> asARGB32() const;

    // Use the factories; the token keeps construction to them.
    Bitmap(Token, int width, int height, Format format, std::size_t stride,
           std::vector<std::uint8_t> data);
    Bitmap(Token, int width, int height, Format format, std::size_t stride, PixelMemory memory);

private:
    int width_;
    int height_;
    Format format_;
    std::size_t stride_;
    // The bytes live in one of the two; bytes_ and size_ describe whichever holds them.
    std::vector<std::uint8_t> vector_;
    PixelMemory memory_;
    const std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// Premultiplies one straight colour channel by alpha, rounding to nearest.
inline std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((channel * alpha + 127) / 255);
}
// Undoes premultiply, rounding to nearest; 0 for a fully transparent pixel.
inline std::uint8_t unpremultiply(std::uint8_t channel, std::uint8_t alpha) {
    if (alpha == 0) return 0;
    unsigned v = (channel * 255u + alpha / 2u) / alpha;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

}  // namespace platform::graphics
