// platform::graphics::BmpCodec: BMP ("BM") documents decoded through OpenCV's image codecs, for
// pictures other apps hand over as Windows bitmaps. The codec library is opened on the first
// decode, not at the process's start.
// Reproduced: the 1, 4, 8, 16, 24 and 32-bit forms OpenCV reads, bottom-up and top-down rows;
//   32-bit pixels keep their alpha, the others are opaque; the result is premultiplied ARGB32.
// Bad input: anything that is not a readable BMP, or whose header names a size above the
//   bitmap limit (checked before decoding), answers nullptr with one line in the system log;
//   so does every decode when the codec library cannot be opened.
// Tests: tests/platform/graphics/ImageFileTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/Bitmap.h"

namespace platform::graphics {

class BmpCodec {
public:
    struct Info {
        long long width = 0;
        long long height = 0;
    };

    static bool looksLikeBmp(const std::uint8_t* data, std::size_t size);
    // The picture's size from its info header alone; nullopt when there is no header to read.
    static std::optional<Info> readInfo(const std::uint8_t* data, std::size_t size);
    // The whole picture. The codec library holds it whole (and once more in its own layout), so
    // there is no cheaper way to a smaller one: callers that shrink it bound its size first.
    static std::shared_ptr<Bitmap> decode(const std::uint8_t* data, std::size_t size);
};

}  // namespace platform::graphics
