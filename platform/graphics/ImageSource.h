// platform::graphics::ImageSource: stands in for the phone's image-file reader (an image
// source): the type, size and properties of encoded JPEG, PNG or BMP data, its bitmap, and
// thumbnails decoded at a pixel limit.
// Reproduced: sources over data, over a file, or over a reader called with offsets (read once,
//   on creation); the type as a uniform type identifier ("public.jpeg", "public.png",
//   "com.microsoft.bmp"); one image
//   per file; the properties (see ImageMetadata.h); the full bitmap as stored (orientation not
//   applied; read orientation() for it); thumbnails whose longer side is at most a pixel limit,
//   never enlarged, made from the full image (a JPEG through its DCT scaling, then an exact
//   resize), optionally with the EXIF orientation applied ("with transform"). A JPEG or PNG
//   too large to be decoded whole (past Bitmap::maxPixelCount) still gives thumbnails, reduced
//   as it is read; a thumbnail that would itself pass that bound is answered within
//   PngCodec::kMaxInterlacedPixels, its shape kept.
// Bad input: creation answers nullptr for data that is no JPEG, PNG or BMP; decoding damaged or
//   oversized data answers nullptr with one log line.
// Thread safety: immutable after creation.
// Tests: tests/platform/graphics/ImageFileTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"

namespace platform::graphics {

inline constexpr const char* kUTTypeJPEG = "public.jpeg";
inline constexpr const char* kUTTypePNG = "public.png";
inline constexpr const char* kUTTypeBMP = "com.microsoft.bmp";

class ImageSource {
public:
    struct ThumbnailOptions {
        // The longer side's limit in pixels; 0 means the full size.
        int maxPixelSize = 0;
        // Apply the EXIF orientation so that the thumbnail is upright.
        bool createWithTransform = false;
    };

    // The largest image file read: far above any photo's size, far below what would exhaust
    // memory (a sparse file can claim gigabytes).
    static constexpr std::size_t kMaxFileBytes = 128u << 20;

    static std::shared_ptr<ImageSource> createWithData(foundation::Data data);
    // nullptr, with a log line saying why, for a path that names no regular file (a folder, a
    // FIFO, a device: refused without waiting on it), a file over kMaxFileBytes, or bytes that
    // are no image.
    static std::shared_ptr<ImageSource> createWithFile(const std::filesystem::path& path);
    // The bytes of an image file under the same rules, for readers that decode them otherwise;
    // nullopt with the reason logged, prefixed with `reader`.
    static std::optional<foundation::Data> readImageFile(const std::filesystem::path& path, const std::string& reader);
    // Reads totalSize bytes through the reader, which fills a buffer from an offset and answers
    // how many bytes it gave (0 or fewer on failure, which ends the reading).
    using Reader = std::function<long(std::uint8_t* buffer, std::size_t offset, std::size_t length)>;
    static std::shared_ptr<ImageSource> createWithReader(std::size_t totalSize, const Reader& reader);

    const std::string& type() const { return type_; }
    std::size_t count() const { return 1; }
    const foundation::Data& data() const { return data_; }
    // The file's properties; nullopt for an index other than 0.
    std::optional<foundation::Dictionary> copyProperties(std::size_t index = 0) const;
    // EXIF orientation 1 to 8 (1 when absent).
    int orientation() const;
    std::shared_ptr<Bitmap> createImage(std::size_t index = 0) const;
    std::shared_ptr<Bitmap> createThumbnail(std::size_t index, const ThumbnailOptions& options) const;

    ImageSource(foundation::Data data, std::string type);

private:
    foundation::Data data_;
    std::string type_;
};

// A bitmap resized to exactly width x height pixels with good filtering: an area resample when
// neither side grows (what every cap and thumbnail asks for), a smooth draw otherwise; nullptr
// when either side is not positive.
std::shared_ptr<Bitmap> resizeBitmap(const Bitmap& bitmap, int width, int height);
// The area resample alone (each target pixel the average of the source area it covers, on
// premultiplied values); for a downscale only: nullptr when a side would grow or is not
// positive, or when the memory cannot be had (logged).
std::shared_ptr<Bitmap> areaResampleBitmap(const Bitmap& bitmap, int width, int height);

}  // namespace platform::graphics
