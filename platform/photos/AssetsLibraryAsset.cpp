/*
 * Answers property, thumbnail and representation requests for one asset. Most properties come from
 * the record copied in at construction, so later changes in the store do not show here. A video's
 * duration and both thumbnails are read from the file, whose path the store works out from that
 * record.
 */
#include "platform/photos/AssetsLibraryAsset.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Image.h"
#include "platform/media/URLAsset.h"
#include "platform/graphics/ImageSource.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/AssetsLibrary.h"

namespace platform::photos {

using foundation::Dictionary;
using foundation::Value;

AssetsLibraryAsset::AssetsLibraryAsset(std::shared_ptr<PhotoStore> store, AssetRecord record)
    : store_(std::move(store)), record_(std::move(record)) {}

foundation::URL AssetsLibraryAsset::assetURL() const { return AssetsLibrary::assetURLForRecord(record_); }

Value AssetsLibraryAsset::valueForProperty(std::string_view property) const {
    if (property == kAssetPropertyType) {
        switch (record_.mediaType) {
        case MediaType::Image:
            return kAssetTypePhoto;
        case MediaType::Video:
            return kAssetTypeVideo;
        default:
            return kAssetTypeUnknown;
        }
    }
    if (property == kAssetPropertyOrientation) {
        return static_cast<int>(graphics::imageOrientationFromExif(record_.exifOrientation));
    }
    if (property == kAssetPropertyDate) return record_.creationDate;
    if (property == kAssetPropertyLocation) {
        // A missing location gives a null value, so it cannot be mistaken for the point at
        // latitude 0, longitude 0.
        if (!record_.location) return {};
        return Dictionary{{"latitude", record_.location->latitude},
                          {"longitude", record_.location->longitude},
                          {"altitude", record_.location->altitude}};
    }
    if (property == kAssetPropertyAssetURL) return assetURL().absoluteString();
    if (property == kAssetPropertyRepresentations) return foundation::Array{record_.uti};
    if (property == kAssetPropertyDuration && record_.mediaType == MediaType::Video) {
        if (!duration_) {
            const double seconds = media::URLAsset::assetWithURL(store_->fileOfAsset(record_).string())->duration().seconds();
            // Unknown, infinite or negative lengths become 0. That 0 is remembered too, so a file
            // that cannot be read is probed only once per asset object.
            duration_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
        }
        return *duration_;
    }
    return {};
}

std::shared_ptr<AssetRepresentation> AssetsLibraryAsset::defaultRepresentation() const {
    return std::make_shared<AssetRepresentation>(store_->fileOfAsset(record_), record_, assetURL());
}

std::shared_ptr<graphics::Bitmap> AssetsLibraryAsset::aspectRatioThumbnail() const {
    auto source = graphics::ImageSource::createWithFile(store_->fileOfAsset(record_));
    if (!source) return nullptr;
    return source->createThumbnail(0, {kAspectThumbnailPixels, true});
}

std::shared_ptr<graphics::Bitmap> AssetsLibraryAsset::thumbnail() const {
    auto source = graphics::ImageSource::createWithFile(store_->fileOfAsset(record_));
    if (!source) return nullptr;
    // Decode with the shorter side at the thumbnail size, then take the centre square.
    const int w = record_.pixelWidth(), h = record_.pixelHeight();
    // Guards the division by the shorter side below.
    if (w <= 0 || h <= 0) return nullptr;
    const int longer = std::max(w, h), shorter = std::min(w, h);
    // The decoder's limit binds the longer side, so it is scaled up to leave the shorter one at
    // the thumbnail size. For 4000 x 3000 it is 158 * 4000 / 3000 = 210.67, rounded up to 211,
    // which leaves about 158 for the shorter side.
    const int limit = static_cast<int>(std::ceil(static_cast<double>(kThumbnailPixels) * longer / shorter));
    auto bitmap = source->createThumbnail(0, {limit, true});
    if (!bitmap) return nullptr;
    // Measured on the decoded bitmap and not taken from the constant, so the square stays inside
    // it even if the decode comes out smaller.
    const int side = std::min(bitmap->width(), bitmap->height());
    graphics::Rect square((bitmap->width() - side) / 2, (bitmap->height() - side) / 2, side, side);
    return bitmap->croppedToRect(square);
}

}  // namespace platform::photos
