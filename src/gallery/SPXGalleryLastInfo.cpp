/*
 * Resets the remembered place and keeps scroll offsets by collection key, so collections with
 * equal keys share the offset saved last.
 */
#include "gallery/SPXGalleryLastInfo.h"

#include "gallery/SPXAssetCollection.h"

void SPXGalleryLastInfo::resetAssetAndStateInfo() {
    collectionIdentifier_.reset();
    asset_.reset();
    assetIndex_ = -1;
    // With the asset gone, a restore in this state shows the newest photo.
    state_ = SPXGalleryViewStatePhotoView;
}

void SPXGalleryLastInfo::saveScrollPosition_assetCollection(float offset, const SPXAssetCollection& collection) {
    scrollPositions_[collection.key()] = offset;
}

float SPXGalleryLastInfo::scrollPositionOfAssetColletion(const SPXAssetCollection& collection) const {
    auto it = scrollPositions_.find(collection.key());
    return it == scrollPositions_.end() ? -1.0f : it->second;
}
