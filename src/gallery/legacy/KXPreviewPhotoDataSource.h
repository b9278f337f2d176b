// KXPreviewPhotoDataSource: the older picker's viewer data source of one library asset, used
// while the picker reopens on a photo and the album is still loading (the viewer is then in its
// preview state). Main thread.
#pragma once

#include <memory>

#include "gallery/legacy/KXPhotoViewDataSource.h"
#include "platform/photos/AssetsLibraryAsset.h"

class KXPreviewPhotoDataSource : public KXPhotoViewDataSource {
public:
    explicit KXPreviewPhotoDataSource(std::shared_ptr<platform::photos::AssetsLibraryAsset> asset);

    std::int64_t numberOfAssetSections() override { return 1; }
    std::int64_t numberOfAssetsAtSection(std::int64_t section) override { return section == 0 ? 1 : 0; }
    std::shared_ptr<KXAsset> assetWithSection_row(std::int64_t section, std::int64_t row) override;
    std::int64_t numberOfAssets() override { return 1; }
    bool isAssetsFullyLoaded() override { return false; }

private:
    std::shared_ptr<KXAsset> asset_;
};
