#include "platform/photos/AssetCollection.h"

#include <algorithm>
#include <map>

#include "platform/photos/PhotoLibrary.h"

namespace platform::photos {

namespace {

// Every collection of the shared library: the camera roll first, then the albums by folder.
std::vector<std::shared_ptr<AssetCollection>> allCollections() {
    auto store = PhotoLibrary::sharedPhotoLibrary()->store();
    auto assets = store->assets();
    std::map<std::string, long> counts;
    for (const auto& a : assets) counts[a.albumIdentifier] += 1;

    std::vector<std::shared_ptr<AssetCollection>> result;
    result.push_back(std::make_shared<AssetCollection>(AssetCollection::kCameraRollIdentifier, "Camera Roll",
                                                       AssetCollectionType::SmartAlbum,
                                                       kAssetCollectionSubtypeSmartAlbumUserLibrary, "",
                                                       static_cast<long>(assets.size())));
    for (const auto& album : store->albums()) {
        result.push_back(std::make_shared<AssetCollection>(album.localIdentifier, album.title, AssetCollectionType::Album,
                                                           kAssetCollectionSubtypeAlbumRegular, album.relativePath,
                                                           counts[album.localIdentifier]));
    }
    return result;
}

}  // namespace

AssetCollection::AssetCollection(std::string localIdentifier, std::string title, AssetCollectionType type, long subtype,
                                 std::string albumFolder, long estimatedAssetCount)
    : localIdentifier_(std::move(localIdentifier)),
      title_(std::move(title)),
      type_(type),
      subtype_(subtype),
      albumFolder_(std::move(albumFolder)),
      estimatedAssetCount_(estimatedAssetCount) {}

std::shared_ptr<FetchResult<AssetCollection>> AssetCollection::fetchAssetCollectionsWithType_subtype_options(
    AssetCollectionType type, long subtype, const FetchOptions*) {
    auto collections = allCollections();
    std::erase_if(collections, [&](const auto& c) {
        return c->assetCollectionType() != type ||
               (subtype != kAssetCollectionSubtypeAny && c->assetCollectionSubtype() != subtype);
    });
    return std::make_shared<FetchResult<AssetCollection>>(std::move(collections));
}

std::shared_ptr<FetchResult<AssetCollection>> AssetCollection::fetchAssetCollectionsWithLocalIdentifiers_options(
    const std::vector<std::string>& identifiers, const FetchOptions*) {
    auto collections = allCollections();
    std::erase_if(collections, [&](const auto& c) {
        return std::find(identifiers.begin(), identifiers.end(), c->localIdentifier()) == identifiers.end();
    });
    return std::make_shared<FetchResult<AssetCollection>>(std::move(collections));
}

}  // namespace platform::photos
