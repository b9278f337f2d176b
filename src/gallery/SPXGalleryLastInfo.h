// SPXGalleryLastInfo: where the gallery's picker was left, for the next picker of the process:
// the screen on top (0 album list, 1 thumbnails, 2 photo view), the photo shown and its index
// counted from the end of its list, the album shown, and each album's thumbnail scroll offset.
// Nothing is written to disk. Main thread.
// Tests: tests/gallery/SPXGalleryConfigTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"

class SPXAsset;
class SPXAssetCollection;

enum SPXGalleryViewState : std::int32_t {
    SPXGalleryViewStateAlbumList = 0,
    SPXGalleryViewStateThumbnails = 1,
    SPXGalleryViewStatePhotoView = 2,
};

class SPXGalleryLastInfo : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXGalleryLastInfo"; }

    // Forgets album, photo and index and sets the photo view as the state; keeps the restore
    // flag and the scroll positions.
    void resetAssetAndStateInfo();
    void saveScrollPosition_assetCollection(float offset, const SPXAssetCollection& collection);
    // -1 when the album was never scrolled.
    float scrollPositionOfAssetColletion(const SPXAssetCollection& collection) const;

    bool shouldUseStateBeforeClose() const { return shouldUseStateBeforeClose_; }
    void setShouldUseStateBeforeClose(bool flag) { shouldUseStateBeforeClose_ = flag; }
    const std::shared_ptr<SPXAsset>& asset() const { return asset_; }
    void setAsset(std::shared_ptr<SPXAsset> asset) { asset_ = std::move(asset); }
    std::int32_t assetIndex() const { return assetIndex_; }
    void setAssetIndex(std::int32_t index) { assetIndex_ = index; }
    std::int32_t state() const { return state_; }
    void setState(std::int32_t state) { state_ = state; }
    const std::optional<std::string>& assetCollectionLocalIdentifier() const { return collectionIdentifier_; }
    void setAssetCollectionLocalIdentifier(std::optional<std::string> id) { collectionIdentifier_ = std::move(id); }
    const std::map<std::string, float>& scrollPositionDict() const { return scrollPositions_; }

private:
    bool shouldUseStateBeforeClose_ = false;
    std::shared_ptr<SPXAsset> asset_;
    std::int32_t assetIndex_ = -1;
    std::int32_t state_ = SPXGalleryViewStatePhotoView;
    std::optional<std::string> collectionIdentifier_;
    std::map<std::string, float> scrollPositions_;
};
