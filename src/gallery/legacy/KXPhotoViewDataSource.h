// KXPhotoViewDataSource: what the older picker's photo viewer pages through: sectioned assets
// (the album of the thumbnails screen, the picked items, or one previewed asset), numbered
// 0..n-1 across sections in section order. Optional answers default to none.
// Main thread.
// Left out: the crop data source (a single assetWithSection_row); nothing consumes it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KXAsset;
class KXAssetGroup;

class KXPhotoViewDataSource {
public:
    virtual ~KXPhotoViewDataSource() = default;
    virtual std::int64_t numberOfAssetSections() = 0;
    virtual std::int64_t numberOfAssetsAtSection(std::int64_t section) = 0;
    virtual std::shared_ptr<KXAsset> assetWithSection_row(std::int64_t section, std::int64_t row) = 0;
    virtual std::int64_t numberOfAssets() = 0;
    virtual bool isAssetsFullyLoaded() { return true; }
    virtual std::shared_ptr<KXAssetGroup> assetGroup() { return nullptr; }
    virtual std::optional<std::string> groupName() { return std::nullopt; }
    // The viewer deleted this asset from the library.
    virtual void removeAsset(const std::shared_ptr<KXAsset>&) {}
};
