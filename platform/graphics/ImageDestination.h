// platform::graphics::ImageDestination: stands in for the phone's image-file writer (an image
// destination): encodes one image as JPEG or PNG into a data buffer, with metadata.
// Reproduced: creation for a type ("public.jpeg" or "public.png", nullptr for others) and an
//   image count (1); adding a bitmap with a properties dictionary, or image 0 of a source with
//   the source's own metadata merged under the given properties (the pixels are decoded and
//   encoded again in the destination's type); the lossy quality from the properties key
//   "kCGImageDestinationLossyCompressionQuality" (0 to 1; 0.9 when absent); finalising once.
//   JPEG metadata is written with Exiv2 (see ImageMetadata.h); "{Exif}" PixelXDimension and
//   PixelYDimension are set to the encoded size whenever EXIF is written.
// Bad input: finalize() answers false (one log line) when no image was added or encoding fails.
// Thread safety: one thread at a time.
// Tests: tests/platform/graphics/ImageFileTest.cpp
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"

namespace platform::graphics {

class ImageSource;

inline constexpr const char* kImageDestinationLossyCompressionQuality = "kCGImageDestinationLossyCompressionQuality";

class ImageDestination {
public:
    static std::shared_ptr<ImageDestination> createWithData(const std::string& type, std::size_t count = 1);

    void addImage(std::shared_ptr<const Bitmap> bitmap, const foundation::Dictionary& properties = {});
    void addImageFromSource(const ImageSource& source, std::size_t index, const foundation::Dictionary& properties = {});
    // Encodes; true when data() holds the file.
    bool finalize();
    const foundation::Data& data() const { return data_; }
    const std::string& type() const { return type_; }

    explicit ImageDestination(std::string type) : type_(std::move(type)) {}

private:
    std::string type_;
    std::shared_ptr<const Bitmap> bitmap_;
    foundation::Dictionary properties_;
    foundation::Data data_;
    bool finalized_ = false;
};

// Merges b into a: sub-dictionaries key by key, other values replaced.
foundation::Dictionary mergedProperties(const foundation::Dictionary& a, const foundation::Dictionary& b);

}  // namespace platform::graphics
