// SPXGalleryMediaInfo: one photo picked in the gallery. asset() is the photo-library asset
// (platform::photos::Asset or platform::photos::AssetsLibraryAsset) or nullptr.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gallery/SPXGalleryConfig.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"

class SPXGalleryControllerContract;

class SPXGalleryMediaInfoContract : public platform::foundation::Object {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Progress = std::function<void(double fraction)>;
    using Completion = std::function<void(ImagePtr image, const platform::foundation::Dictionary& info)>;

    std::string className() const override { return "SPXGalleryMediaInfo"; }
    virtual bool hasAsset() const { return asset() != nullptr; }
    virtual std::shared_ptr<platform::foundation::Object> asset() const { return nullptr; }
    virtual ImagePtr fullScreenImage() const { return nullptr; }
    // Loads the full-resolution photo; the completion's info holds "PHImageFileUTIKey".
    virtual void fullResolutionImageWithProgressHandler_completionBlock(Progress progress, Completion completion) {
        (void)progress;
        if (completion) completion(nullptr, {});
    }

    // initWithALAsset:
    using ALAssetMaker = std::function<std::shared_ptr<SPXGalleryMediaInfoContract>(
        std::shared_ptr<platform::foundation::Object> asset)>;
    static ALAssetMaker& alAssetMaker() {
        static ALAssetMaker slot;
        return slot;
    }
};

// The platform picker's info dictionary, as the gallery forwards it.
struct SPXImagePickerInfo {
    std::shared_ptr<platform::graphics::Image> originalImage;  // UIImagePickerControllerOriginalImage
    std::optional<std::string> referenceURL;                   // UIImagePickerControllerReferenceURL
};

class SPXGalleryControllerDelegate {
public:
    virtual ~SPXGalleryControllerDelegate() = default;
    virtual void galleryController_didFinishPickingMediaWithInfos(
        SPXGalleryControllerContract* gallery, const std::vector<std::shared_ptr<SPXGalleryMediaInfoContract>>& infos) {
        (void)gallery, (void)infos;
    }
    virtual void galleryControllerDidCancel(SPXGalleryControllerContract* gallery) { (void)gallery; }
    virtual void galleryController_shareImage(SPXGalleryControllerContract* gallery,
                                              const std::shared_ptr<platform::graphics::Image>& image) {
        (void)gallery, (void)image;
    }
    virtual void galleryController_didDeletePhotoFromGallery(SPXGalleryControllerContract* gallery) { (void)gallery; }
    virtual void imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ViewController* picker,
                                                                     const SPXImagePickerInfo& info) {
        (void)picker, (void)info;
    }
    virtual void imagePickerControllerDidCancel(platform::ui::ViewController* picker) { (void)picker; }
};

// SPXGalleryController: the photo picker door. The router makes one per album entry.
class SPXGalleryControllerContract : public platform::foundation::Object {
public:
    std::string className() const override { return "SPXGalleryController"; }
    virtual void launchGalleryWithConfig(const std::shared_ptr<SPXGalleryConfig>& config) { (void)config; }
    // Opens the picker on a library photo (an Asset or an AssetsLibraryAsset, or nullptr) at an
    // index (-1 for none), on the remembered screens, or on the newest photo (the camera's road).
    virtual void launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(
        const std::shared_ptr<SPXGalleryConfig>& config, const std::shared_ptr<platform::foundation::Object>& asset,
        std::int32_t index, bool useAlbumState, bool shouldShowImageEnd) {
        (void)config, (void)asset, (void)index, (void)useAlbumState, (void)shouldShowImageEnd;
    }
    // YES: a cancel of the older picker stores its last screen in the camera state.
    virtual void setShouldSaveLastState(bool flag) { (void)flag; }
    // The picker's navigation controller.
    virtual std::shared_ptr<platform::ui::NavigationController> imagePickerController() const { return nullptr; }

    // initWithDelegate:
    using Maker = std::function<std::shared_ptr<SPXGalleryControllerContract>(
        std::weak_ptr<SPXGalleryControllerDelegate> delegate)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }
};
