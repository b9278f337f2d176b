/*
 * Implements the list-backed sources' album names, removal and index lookup. Removing a photo
 * finds its current index in the data controller and passes through the removal by index, so both
 * ways share the same notice handling. The chosen-photos source copies two vectors when it is
 * built and serves them as one index range.
 */
#include "gallery/SPXGalleryPhotoViewDataSource.h"

#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryCollageInfo.h"
#include "gallery/SPXGalleryLocaleManager.h"

std::optional<std::string> SPXGalleryPhotoViewAssetsDataSource::groupName() const {
    const auto& collection = dataController_->assetCollection();
    if (!collection) return std::nullopt;
    return collection->title();
}

void SPXGalleryPhotoViewAssetsDataSource::removeAssetAtIndex(std::size_t index) {
    dataController_->setShouldNotice(false);
    dataController_->removeAssetAtIndex(index);
    dataController_->setShouldNotice(true);
}

bool SPXGalleryPhotoViewAssetsDataSource::removeAsset(const std::shared_ptr<SPXAsset>& asset) {
    if (!asset) return false;
    // The index is looked up at the moment of removal, since the list may have shifted. A photo no
    // longer listed changes nothing.
    const auto index = dataController_->indexOfAsset(*asset);
    if (!index) return false;
    removeAssetAtIndex(*index);
    return true;
}

SPXGalleryPhotoViewSelectedAssetsDataSource::SPXGalleryPhotoViewSelectedAssetsDataSource() {
    auto manager = SPXGalleryAssetsSelectionManager::sharedInstance();
    selectedAssets_ = manager->selectedAssets();
    if (auto info = manager->collageInfo()) prevSelectedAssets_ = info->prevSelectedAssets;
}

std::shared_ptr<SPXAsset> SPXGalleryPhotoViewSelectedAssetsDataSource::assetAtIndex(std::size_t index) const {
    if (index >= numberOfAssets()) return nullptr;
    // With 2 earlier and 3 selected photos, index 1 is earlier photo 1, index 3 is selected photo
    // 3 - 2 = 1, and index 5 has already returned null.
    if (index < prevSelectedAssets_.size()) return prevSelectedAssets_[index];
    return selectedAssets_[index - prevSelectedAssets_.size()];
}

std::optional<std::string> SPXGalleryPhotoViewSelectedAssetsDataSource::groupName() const {
    return SPXGalleryLocaleManager::localizedStringForKey("gallery_selected_photos_title");
}
