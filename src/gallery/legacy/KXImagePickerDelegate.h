// KXImagePickerDelegate: what the older picker's screens and library tell its host (the gallery
// door): the picked items (KXMediaInfo records, or with the collage library the KXAsset records
// themselves), cancel, share, the limits, click statistics, the viewer's position and the camera
// roll's newest photos. The first argument is the picker root (nullptr from a screen outside a
// picker). Optional methods do nothing by default; optional questions answer nullopt when the
// host does not answer them. Main thread.
// Not declared: a report of album photos refreshed after a date, which the library never sends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"
#include "platform/photos/AssetsLibraryAsset.h"

class KXImagePickerController;

// The host is also the picker's navigation delegate and, when access is refused, the system
// picker's delegate: those are its own platform delegate interfaces (asked for by type).
class KXImagePickerDelegate {
public:
    using Items = std::vector<std::shared_ptr<platform::foundation::Object>>;

    virtual ~KXImagePickerDelegate() = default;

    virtual void kxImagePickerController_didFinishPickingMediaWithInfos(KXImagePickerController* picker,
                                                                        const Items& infos) = 0;
    virtual void kxImagePickerController_didSelectAssetWithInfos(KXImagePickerController*, const Items&) {}
    virtual void kxImagePickerController_shareImage(KXImagePickerController* picker,
                                                    const std::shared_ptr<platform::graphics::Image>& image) = 0;
    virtual void kxImagePickerControllerDidCancel(KXImagePickerController* picker) = 0;
    virtual void kxImagePickerControllerDidSelectOverPlayTimeVideo(KXImagePickerController*) {}
    virtual void kxImagePickerControllerDidReachMaxLimit(KXImagePickerController*) {}
    virtual void kxImagePickerController_didClickWithAreaId_action(KXImagePickerController*, const std::string&,
                                                                   const std::string&) {}
    virtual void kxImagePickerController_didMoveOnGalleryEnd_assetsCount(KXImagePickerController*, std::int32_t,
                                                                         std::int32_t) {}
    // Whether the host takes the camera roll's newest photos (the report is made only then).
    virtual bool respondsToDidSavedAlbumAssetsRefreshedWithLastAssets() const { return false; }
    virtual void kxImagePickerController_didSavedAlbumAssetsRefreshedWithLastAssets(
        KXImagePickerController*, const std::vector<std::shared_ptr<platform::photos::AssetsLibraryAsset>>&) {}
    // Whether the host takes the ratio question below (without it every photo may be selected).
    virtual bool respondsToShouldSelectAssetForRatio() const { return false; }
    // Shorter side / longer side of a photo about to be selected; NO refuses it.
    virtual std::optional<bool> kxImagePickerController_shouldSelectAssetForRatio(KXImagePickerController*, float) {
        return std::nullopt;
    }
};
