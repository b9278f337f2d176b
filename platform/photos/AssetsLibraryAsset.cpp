#include "platform/photos/AssetsLibraryAsset.h"

#include "platform/graphics/Image.h"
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
        if (!record_.location) return {};
        return Dictionary{{"latitude", record_.location->latitude},
                          {"longitude", record_.location->longitude},
                          {"altitude", record_.location->altitude}};
    }
    if (property == kAssetPropertyAssetURL) return assetURL().absoluteString();
    if (property == kAssetPropertyRepresentations) return foundation::Array{record_.uti};
    return {};
}

std::shared_ptr<AssetRepresentation> AssetsLibraryAsset::defaultRepresentation() const {
    return std::make_shared<AssetRepresentation>(store_->fileOfAsset(record_), record_, assetURL());
}

}  // namespace platform::photos
