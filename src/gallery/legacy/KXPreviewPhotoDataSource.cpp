/*
 * Wraps one library asset in a KXAsset at construction, passing no group persist ID, and answers
 * null for every position but section 0, row 0.
 */
#include "gallery/legacy/KXPreviewPhotoDataSource.h"

#include "gallery/legacy/KXAsset.h"

KXPreviewPhotoDataSource::KXPreviewPhotoDataSource(std::shared_ptr<platform::photos::AssetsLibraryAsset> asset)
    : asset_(std::make_shared<KXAsset>()) {
    asset_->setALAsset_groupPersistID(std::move(asset), std::nullopt);
}

std::shared_ptr<KXAsset> KXPreviewPhotoDataSource::assetWithSection_row(std::int64_t section, std::int64_t row) {
    return section == 0 && row == 0 ? asset_ : nullptr;
}
