// platform::photos::AssetsLibraryAsset: stands in for the older assets library's asset
// (ALAsset), a snapshot of one file of the folder library.
// Reproduced: the properties "ALAssetPropertyType" ("ALAssetTypePhoto", "ALAssetTypeVideo"),
//   "ALAssetPropertyOrientation" (0-7, the image orientation of the file's EXIF orientation),
//   "ALAssetPropertyDate", "ALAssetPropertyLocation" ({"latitude", "longitude", "altitude"}),
//   "ALAssetPropertyAssetURL", "ALAssetPropertyRepresentations" (the file's type) and, for a
//   video, "ALAssetPropertyDuration" (seconds, probed by the movie reader on first ask; 0 for a
//   file that cannot be read); any other property is null. The default representation is the file itself. The square thumbnail
//   (kThumbnailPixels square, the upright picture's centre) and the aspect-ratio thumbnail (its
//   longer side kAspectThumbnailPixels), made from the file on each call; nullptr for a file
//   that cannot be decoded (a movie gives none here).
// Tests: tests/platform/photos/AssetsLibraryTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"
#include "platform/photos/PhotoStore.h"

namespace platform::photos {

class AssetRepresentation;

inline constexpr const char* kAssetPropertyType = "ALAssetPropertyType";
inline constexpr const char* kAssetPropertyOrientation = "ALAssetPropertyOrientation";
inline constexpr const char* kAssetPropertyDate = "ALAssetPropertyDate";
inline constexpr const char* kAssetPropertyLocation = "ALAssetPropertyLocation";
inline constexpr const char* kAssetPropertyDuration = "ALAssetPropertyDuration";
inline constexpr const char* kAssetPropertyAssetURL = "ALAssetPropertyAssetURL";
inline constexpr const char* kAssetPropertyRepresentations = "ALAssetPropertyRepresentations";
inline constexpr const char* kAssetTypePhoto = "ALAssetTypePhoto";
inline constexpr const char* kAssetTypeVideo = "ALAssetTypeVideo";
inline constexpr const char* kAssetTypeUnknown = "ALAssetTypeUnknown";

class AssetsLibraryAsset : public foundation::Object {
public:
    AssetsLibraryAsset(std::shared_ptr<PhotoStore> store, AssetRecord record);

    foundation::Value valueForProperty(std::string_view property) const;
    std::shared_ptr<AssetRepresentation> defaultRepresentation() const;
    foundation::URL assetURL() const;
    static constexpr int kThumbnailPixels = 158;
    static constexpr int kAspectThumbnailPixels = 320;
    std::shared_ptr<graphics::Bitmap> thumbnail() const;
    std::shared_ptr<graphics::Bitmap> aspectRatioThumbnail() const;
    const AssetRecord& record() const { return record_; }

private:
    std::shared_ptr<PhotoStore> store_;
    AssetRecord record_;
    mutable std::optional<double> duration_;  // a video's, once probed
};

}  // namespace platform::photos
