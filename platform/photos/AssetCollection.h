// platform::photos::AssetCollection: stands in for the newer photo framework's asset collection
// (PHAssetCollection): the camera roll (a smart album holding every asset) and one album per
// folder directly inside the library.
// Reproduced: local identifier, localised title (the folder's name; "Camera Roll"), type and
//   subtype, estimated asset count, and the fetches by type and subtype and by identifiers.
// Left out: moments and collection lists (later callers).
// Tests: tests/platform/photos/PhotoLibraryTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/photos/FetchResult.h"

namespace platform::photos {

enum class AssetCollectionType { Album = 1, SmartAlbum = 2, Moment = 3 };

// The subtypes this library has; kAssetCollectionSubtypeAny matches every one.
inline constexpr long kAssetCollectionSubtypeAlbumRegular = 2;
inline constexpr long kAssetCollectionSubtypeSmartAlbumUserLibrary = 209;
inline constexpr long kAssetCollectionSubtypeAny = 0x7fffffffL;

class AssetCollection : public foundation::Object {
public:
    static constexpr const char* kCameraRollIdentifier = "CAMERA-ROLL-0000-0000-0000-000000000000/L0/040";

    AssetCollection(std::string localIdentifier, std::string title, AssetCollectionType type, long subtype,
                    std::string albumFolder, long estimatedAssetCount);

    const std::string& localIdentifier() const { return localIdentifier_; }
    const std::string& localizedTitle() const { return title_; }
    AssetCollectionType assetCollectionType() const { return type_; }
    long assetCollectionSubtype() const { return subtype_; }
    long estimatedAssetCount() const { return estimatedAssetCount_; }
    // The album's folder relative to the library; "" for the camera roll.
    const std::string& albumFolder() const { return albumFolder_; }
    bool isCameraRoll() const { return localIdentifier_ == kCameraRollIdentifier; }

    static std::shared_ptr<FetchResult<AssetCollection>> fetchAssetCollectionsWithType_subtype_options(
        AssetCollectionType type, long subtype, const FetchOptions* options);
    static std::shared_ptr<FetchResult<AssetCollection>> fetchAssetCollectionsWithLocalIdentifiers_options(
        const std::vector<std::string>& identifiers, const FetchOptions* options);

private:
    std::string localIdentifier_;
    std::string title_;
    AssetCollectionType type_;
    long subtype_;
    std::string albumFolder_;
    long estimatedAssetCount_;
};

}  // namespace platform::photos
