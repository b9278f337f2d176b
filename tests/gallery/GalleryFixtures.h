// Small photo libraries for the gallery tests: photo records made in memory, and a folder library
// with albums written to the test home (emptied before and after each test).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gallery/SPXAsset.h"
#include "gallery/SPXAssetCollection.h"
#include "platform/photos/Asset.h"
#include "platform/photos/AssetCollection.h"
#include "platform/photos/PhotoFixtures.h"

namespace gallerytest {

// A library photo that exists only in memory.
inline std::shared_ptr<platform::photos::Asset> photo(const std::string& identifier, int width = 400, int height = 300) {
    platform::photos::AssetRecord record;
    record.localIdentifier = identifier;
    record.relativePath = identifier + ".jpg";
    record.storedWidth = width;
    record.storedHeight = height;
    return std::make_shared<platform::photos::Asset>(record);
}

inline std::shared_ptr<SPXAsset> wrap(const std::string& identifier, std::optional<std::string> album = std::nullopt,
                                      int width = 400, int height = 300) {
    return std::make_shared<SPXAsset>(photo(identifier, width, height), std::move(album));
}

inline std::shared_ptr<SPXAssetCollection> album(const std::string& identifier, const std::string& title,
                                                 platform::photos::AssetCollectionType type =
                                                     platform::photos::AssetCollectionType::Album,
                                                 long subtype = platform::photos::kAssetCollectionSubtypeAlbumRegular,
                                                 long estimate = 0) {
    return std::make_shared<SPXAssetCollection>(
        std::make_shared<platform::photos::AssetCollection>(identifier, title, type, subtype, title, estimate));
}

// A collection whose list holds n photos "<prefix>-<i>", wrapped for the collection's album.
inline std::shared_ptr<SPXAssetCollection> filled(std::shared_ptr<SPXAssetCollection> collection, const std::string& prefix,
                                                  int n) {
    SPXAssetCollection::Assets assets;
    for (int i = 0; i < n; ++i) assets.push_back(wrap(prefix + "-" + std::to_string(i), collection->localIdentifier()));
    collection->setAssets(assets);
    return collection;
}

}  // namespace gallerytest
