// SPXGalleryImagePickerDelegate: what the screens of the gallery's own picker tell the gallery
// door. Every sender passes the picker's root navigation controller. The last three are optional.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gallery/SPXGalleryMediaInfo.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"

class SPXAsset;

// Callbacks receive the picker as a raw pointer, which gives the receiver no ownership. One
// receiver can tell pickers apart by it.
class SPXGalleryImagePickerDelegate {
public:
    using Picker = platform::ui::NavigationController;
    using MediaInfos = std::vector<std::shared_ptr<SPXGalleryMediaInfo>>;

    // Virtual, so an implementation can be destroyed through a pointer to this interface.
    virtual ~SPXGalleryImagePickerDelegate() = default;
    // The vector is passed by reference; a receiver that needs the infos after the call copies it,
    // which shares the info objects.
    virtual void galleryImagePickerController_didFinishPickingMediaWithInfos(Picker* picker, const MediaInfos& infos) = 0;
    virtual void galleryImagePickerController_shareImage(Picker* picker,
                                                         const std::shared_ptr<platform::graphics::Image>& image) = 0;
    virtual void galleryImagePickerControllerDidCancel(Picker* picker) = 0;
    // Has an empty body, so an implementation that ignores the limit need not override it.
    virtual void galleryImagePickerControllerDidReachMaxLimit(Picker* picker) { (void)picker; }
    virtual void galleryImagePickerController_didClickWithAreaId_action(Picker* picker, const std::string& areaId,
                                                                        const std::string& action) {
        (void)picker, (void)areaId, (void)action;
    }
    // SPXAsset is only forward declared here, so an override that uses the asset includes its
    // header.
    virtual void galleryImagePickerController_didDeletePhotoFromImagePicker(Picker* picker,
                                                                            const std::shared_ptr<SPXAsset>& asset) {
        (void)picker, (void)asset;
    }
};
