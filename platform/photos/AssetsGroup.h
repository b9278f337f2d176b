// platform::photos::AssetsGroup: stands in for the older assets library's group
// (ALAssetsGroup): the camera roll or one album of the folder library, as it was when the
// group was handed out.
// Reproduced: the properties "ALAssetsGroupPropertyName", "ALAssetsGroupPropertyType",
//   "ALAssetsGroupPropertyPersistentID" and "ALAssetsGroupPropertyURL"; a filter (all assets,
//   photos only, videos only); the number of assets under the filter; enumeration oldest first
//   or, with kEnumerationReverse, newest first, synchronous on the caller's thread, with a last
//   call for no asset at index kNotFound unless the block set *stop; the poster image.
// Tests: tests/platform/photos/AssetsLibraryTest.cpp
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Bitmap.h"
#include "platform/photos/PhotoStore.h"

namespace platform::photos {

class AssetsLibraryAsset;

enum class AssetsFilter { AllAssets, AllPhotos, AllVideos };

inline constexpr const char* kAssetsGroupPropertyName = "ALAssetsGroupPropertyName";
inline constexpr const char* kAssetsGroupPropertyType = "ALAssetsGroupPropertyType";
inline constexpr const char* kAssetsGroupPropertyPersistentID = "ALAssetsGroupPropertyPersistentID";
inline constexpr const char* kAssetsGroupPropertyURL = "ALAssetsGroupPropertyURL";

class AssetsGroup : public foundation::Object {
public:
    static constexpr unsigned kEnumerationReverse = 2;
    static constexpr std::size_t kNotFound = std::numeric_limits<long>::max();

    using AssetBlock = std::function<void(std::shared_ptr<AssetsLibraryAsset> asset, std::size_t index, bool* stop)>;

    AssetsGroup(std::shared_ptr<PhotoStore> store, unsigned type, std::string persistentID, std::string name,
                std::vector<AssetRecord> records);

    foundation::Value valueForProperty(std::string_view property) const;
    void setAssetsFilter(AssetsFilter filter) { filter_ = filter; }
    std::size_t numberOfAssets() const { return filtered().size(); }
    // The newest asset's square thumbnail under the filter; nullptr for an empty group.
    std::shared_ptr<graphics::Bitmap> posterImage() const;
    void enumerateAssetsUsingBlock(const AssetBlock& block) const { enumerateAssetsWithOptions_usingBlock(0, block); }
    void enumerateAssetsWithOptions_usingBlock(unsigned options, const AssetBlock& block) const;

private:
    std::vector<AssetRecord> filtered() const;

    std::shared_ptr<PhotoStore> store_;
    unsigned type_;
    std::string persistentID_;
    std::string name_;
    std::vector<AssetRecord> records_;
    AssetsFilter filter_ = AssetsFilter::AllAssets;
};

}  // namespace platform::photos
