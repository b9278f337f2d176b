/*
 * Builds its single section up front, from the picked assets and a localized title chosen by the
 * kind of selection, then answers rows straight from that section's list.
 */
#include "gallery/legacy/KXSelectedSectionDataSource.h"

#include "gallery/legacy/KXUtility.h"

KXSelectedSectionDataSource::KXSelectedSectionDataSource(bool isImageSelection,
                                                         const std::vector<std::shared_ptr<KXAsset>>& selectedAssets,
                                                         const std::string& bundleName)
    : selectedSection_(std::make_shared<KXAssetSection>()) {
    selectedSection_->assets() = selectedAssets;
    selectedSection_->setSectionName(KXUtility::localizedStringForKey_bundleName(
        isImageSelection ? "gallery_selected_photos_title" : "gallery_selected_videos_title", bundleName));
}

// The section number is ignored, so any section gives the same rows; a negative row or one past
// the end gives null.
std::shared_ptr<KXAsset> KXSelectedSectionDataSource::assetWithSection_row(std::int64_t, std::int64_t row) {
    const auto& assets = selectedSection_->assets();
    return row >= 0 && row < static_cast<std::int64_t>(assets.size()) ? assets[static_cast<std::size_t>(row)] : nullptr;
}
