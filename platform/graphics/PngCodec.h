// platform::graphics::PngCodec: PNG decoding and encoding on libpng, the codec under ImageSource
// and ImageDestination.
// Reproduced: every PNG colour type and bit depth decodes to premultiplied ARGB32 (palette and
//   transparency chunks expanded, 16-bit samples reduced, interlacing undone); encoding writes
//   8-bit RGBA (RGB when every pixel is opaque, grey for grey bitmaps) with the alpha undone
//   exactly, so premultiplied pixels survive an encode and decode unchanged.
// Bad input: a corrupt, truncated or oversized file answers nullptr with one line in the
//   system log; libpng's errors never end the process.
// Tests: tests/platform/graphics/ImageFileTest.cpp; every colour type and depth people's files
//   bring, against libpng's own reader, through the photo library:
//   tests/platform/photos/PhotoFileKindsTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Bitmap.h"

namespace platform::graphics {

class PngCodec {
public:
    struct Info {
        int width = 0;
        int height = 0;
        bool hasAlpha = false;
    };

    static bool looksLikePng(const std::uint8_t* data, std::size_t size);
    static std::optional<Info> readInfo(const std::uint8_t* data, std::size_t size);
    static std::shared_ptr<Bitmap> decode(const std::uint8_t* data, std::size_t size);
    // Decodes the picture shrunk to width x height (at most its own size) without holding it
    // whole: rows are read one at a time and area-averaged into the target as they come, so a
    // small file that unpacks to a huge picture costs only the target's memory, and a picture
    // past the bitmap's pixel bound is still shown reduced. An interlaced picture up to
    // kMaxInterlacedPixels is held whole and area-resampled; a larger one is read pass by pass,
    // each pixel added to the target cell it falls in (8 bytes of sums per target pixel,
    // which become its 4).
    // nullptr, with a log line, for a size canShrink refuses or a damaged file.
    static constexpr long long kMaxInterlacedPixels = 16'000'000;
    // The largest picture decoded to be shrunk: a bound on the work of one decode (a few
    // seconds), not on memory, which the target's size bounds.
    static constexpr long long kMaxShrunkPixels = 1LL << 30;
    static bool canShrink(int width, int height, int targetWidth, int targetHeight);
    static std::shared_ptr<Bitmap> decodeToSize(const std::uint8_t* data, std::size_t size, int width, int height);
    static std::optional<std::vector<std::uint8_t>> encode(const Bitmap& bitmap);
};

}  // namespace platform::graphics
