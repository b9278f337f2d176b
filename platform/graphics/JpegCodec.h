// platform::graphics::JpegCodec: JPEG decoding and encoding on libjpeg-turbo, the codec under
// ImageSource and ImageDestination.
// Reproduced: decoding baseline and progressive, colour, grey and CMYK files to premultiplied
//   ARGB32 bitmaps (always opaque); decoding at a reduced size with the codec's DCT scaling for
//   thumbnails (only the scales libjpeg-turbo accelerates), and straight to a size through an
//   area resample that runs beside the decoder; encoding at a quality from 0 to 1 as the phone gives it (1 is the best; at 0.9
//   and above chroma is kept at full resolution).
// Bad input: a corrupt, truncated or oversized file (Bitmap::maxPixelCount) answers nullptr with
//   one line in the system log; the library's fatal errors never end the process.
// Metadata is not handled here: ImageMetadata reads and writes it.
// Tests: tests/platform/graphics/ImageFileTest.cpp; grey, CMYK and YCCK files (Adobe's inverted
//   inks or plain) under EXIF turns, against libjpeg's own decode, through the photo library:
//   tests/platform/photos/PhotoFileKindsTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {

class JpegCodec {
public:
    struct Info {
        int width = 0;
        int height = 0;
        int components = 0;
    };

    // True when the bytes start like a JPEG file.
    static bool looksLikeJpeg(const std::uint8_t* data, std::size_t size);

    // The frame size from the header alone; nullopt when the header cannot be read.
    static std::optional<Info> readInfo(const std::uint8_t* data, std::size_t size);

    // Decodes the whole image. With minLongSide > 0 the codec decodes at the smallest of its
    // scales (n/8) whose longer side is still at least minLongSide, so a caller can shrink the
    // result exactly afterwards.
    static std::shared_ptr<Bitmap> decode(const std::uint8_t* data, std::size_t size, int minLongSide = 0);

    // Decodes to exactly width x height (neither larger than the image): the codec's reduced
    // decode, then one area resample. On a large picture the resample (AreaResampler) runs row
    // by row beside the decoder as the rows arrive, so it adds little to the decode's own time.
    // nullptr, with a log line, for a size larger than the image or a file that fails.
    static std::shared_ptr<Bitmap> decodeToSize(const std::uint8_t* data, std::size_t size, int width, int height);

    // Encodes an ARGB32 bitmap (colour values over black where it is not opaque) or a grey
    // bitmap. Quality is clamped to 0..1. nullopt only when the bitmap is unusable.
    static std::optional<std::vector<std::uint8_t>> encode(const Bitmap& bitmap, CGFloat quality);
};

}  // namespace platform::graphics
