/*
 * Holds one bitmap with its properties and encodes them into a memory buffer as JPEG or PNG.
 * Either add call replaces what was held before, and finalize() must come last, since later
 * additions no longer reach the buffer. For JPEG the pixels are encoded first and the metadata is
 * then merged into the finished bytes.
 */
#include "platform/graphics/ImageDestination.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"

namespace platform::graphics {

using foundation::Dictionary;
using foundation::Value;

namespace {

constexpr float kDefaultQuality = 0.9f;

bool hasExifContent(const Dictionary& properties) {
    for (const char* group : {kImagePropertyExifDictionary, kImagePropertyTIFFDictionary, kImagePropertyGPSDictionary}) {
        auto it = properties.find(group);
        if (it != properties.end() && it->second.count() > 0) return true;
    }
    // An orientation needs EXIF even when all three groups are absent or empty.
    return properties.find(kImagePropertyOrientation) != properties.end();
}

}  // namespace

Dictionary mergedProperties(const Dictionary& a, const Dictionary& b) {
    Dictionary result = a;
    for (const auto& [key, value] : b) {
        auto existing = result.find(key);
        // Merging {TIFF: {Make: A, Model: B}} with {TIFF: {Model: C}} keeps Make A and takes Model
        // C. When either side is not a dictionary, b's value replaces a's whole value.
        if (existing != result.end() && existing->second.isDictionary() && value.isDictionary()) {
            existing->second = Value(mergedProperties(*existing->second.asDictionary(), *value.asDictionary()));
        } else {
            result[key] = value;
        }
    }
    return result;
}

std::shared_ptr<ImageDestination> ImageDestination::createWithData(const std::string& type, std::size_t count) {
    if ((type != kUTTypeJPEG && type != kUTTypePNG) || count != 1) {
        foundation::log("ImageDestination: cannot write " + std::to_string(count) + " image(s) of type " + type);
        return nullptr;
    }
    return std::make_shared<ImageDestination>(type);
}

void ImageDestination::addImage(std::shared_ptr<const Bitmap> bitmap, const Dictionary& properties) {
    bitmap_ = std::move(bitmap);
    properties_ = properties;
}

void ImageDestination::addImageFromSource(const ImageSource& source, std::size_t index, const Dictionary& properties) {
    bitmap_ = source.createImage(index);
    Dictionary own = source.copyProperties(index).value_or(Dictionary{});
    // Facts of the old file; the new one gets its own.
    for (const char* key : {kImagePropertyPixelWidth, kImagePropertyPixelHeight, kImagePropertyColorModel,
                            kImagePropertyDepth, kImagePropertyHasAlpha}) {
        own.erase(key);
    }
    properties_ = mergedProperties(own, properties);
}

bool ImageDestination::finalize() {
    // A repeated call encodes nothing and repeats the first outcome, because data_ is filled only
    // on success.
    if (finalized_) return !data_.empty();
    finalized_ = true;
    if (!bitmap_) {
        foundation::log("ImageDestination: no image to write");
        return false;
    }
    // PNG returns from this branch, so the properties, quality included, have no effect on it.
    if (type_ == kUTTypePNG) {
        auto png = PngCodec::encode(*bitmap_);
        if (!png) return false;
        data_ = std::move(*png);
        return true;
    }
    float quality = kDefaultQuality;
    if (auto it = properties_.find(kImageDestinationLossyCompressionQuality); it != properties_.end()) {
        quality = it->second.floatValue();
    }
    auto jpeg = JpegCodec::encode(*bitmap_, quality);
    if (!jpeg) return false;
    if (hasExifContent(properties_)) {
        // The pixel size goes into a copy, so properties_ stays as the caller gave it. Looking up
        // the Exif key creates the group when only TIFF, GPS or orientation data is present.
        Dictionary metadata = properties_;
        Value& exif = metadata[kImagePropertyExifDictionary];
        if (!exif.isDictionary()) exif = Value(Dictionary{});
        (*exif.asDictionary())["PixelXDimension"] = bitmap_->width();
        (*exif.asDictionary())["PixelYDimension"] = bitmap_->height();
        auto written = ImageMetadata::write(*jpeg, metadata);
        // Failed metadata fails the whole call: data_ stays empty although the pixels were
        // encoded.
        if (!written) return false;
        jpeg = std::move(written);
    }
    data_ = std::move(*jpeg);
    return true;
}

}  // namespace platform::graphics
