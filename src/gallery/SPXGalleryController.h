// SPXGalleryController: the gallery door. A caller builds a configuration (SPXGalleryHelper),
// makes a door with its delegate and launches it; the door starts the picker through the
// launcher, turns every picker report into a call of SPXGalleryControllerDelegate (an empty pick
// becomes nil), shows the limit alert, and maps the pickers' clicks to statistics under "agy".
// Below iOS 8 a configuration carrying the older picker's (legacyConfig) launches
// KXImagePickerController on the screens the launch asks for; its picks are converted on a
// global queue under the activity indicator, and a cancel can store the screen it was left on
// in the camera state (shouldSaveLastState).
// Main thread.
// Tests: tests/gallery/SPXGalleryControllerTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gallery/SPXGalleryConfig.h"
#include "gallery/SPXGalleryImagePickerDelegate.h"
#include "gallery/SPXGalleryMediaInfo.h"
#include "gallery/legacy/KXImagePickerDelegate.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationController.h"

class SPXGalleryController;

// The platform picker's info dictionary, as the gallery forwards it.
struct SPXImagePickerInfo {
    std::shared_ptr<platform::graphics::Image> originalImage;  // UIImagePickerControllerOriginalImage
    std::optional<std::string> referenceURL;                   // UIImagePickerControllerReferenceURL
};

class SPXGalleryControllerDelegate {
public:
    virtual ~SPXGalleryControllerDelegate() = default;
    virtual void galleryController_didFinishPickingMediaWithInfos(
        SPXGalleryController* gallery, const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) {
        (void)gallery, (void)infos;
    }
    virtual void galleryControllerDidCancel(SPXGalleryController* gallery) { (void)gallery; }
    virtual void galleryController_shareImage(SPXGalleryController* gallery,
                                              const std::shared_ptr<platform::graphics::Image>& image) {
        (void)gallery, (void)image;
    }
    // The photo the viewer deleted, as it passes it on.
    virtual void galleryController_didDeletePhotoFromGallery(SPXGalleryController* gallery,
                                                             const std::shared_ptr<SPXAsset>& photo) {
        (void)gallery, (void)photo;
    }
    virtual void imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ViewController* picker,
                                                                     const SPXImagePickerInfo& info) {
        (void)picker, (void)info;
    }
    virtual void imagePickerControllerDidCancel(platform::ui::ViewController* picker) { (void)picker; }
};

// The launches, the last-state flag and the picker accessor are virtual: the screens' tests
// stand a door of their own in for the gallery.
class SPXGalleryController : public platform::foundation::Object,
                             public SPXGalleryImagePickerDelegate,
                             public platform::ui::NavigationControllerDelegate,
                             public platform::ui::ImagePickerControllerDelegate,
                             public KXImagePickerDelegate {
public:
    using Picker = platform::ui::NavigationController;

    static constexpr std::uint32_t kNoIndex = 2147483647u;
    static constexpr int kLimitAlertCount = 9;

    // initWithDelegate:
    static std::shared_ptr<SPXGalleryController> initWithDelegate(std::weak_ptr<SPXGalleryControllerDelegate> delegate);
    // The classes the older picker's configurations name (its libraries and menu bars).
    static void registerClasses();

    explicit SPXGalleryController(std::weak_ptr<SPXGalleryControllerDelegate> delegate) : delegate_(std::move(delegate)) {}
    std::string className() const override { return "SPXGalleryController"; }

    virtual void launchGalleryWithConfig(const std::shared_ptr<SPXGalleryConfig>& config);
    void launchGalleryWithConfig_asset_atIndex_useAlbumState(const std::shared_ptr<SPXGalleryConfig>& config,
                                                             const std::shared_ptr<platform::foundation::Object>& asset,
                                                             std::int32_t index, bool useAlbumState) {
        launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(config, asset, index, useAlbumState, false);
    }
    // Opens the picker on a library photo (an Asset or an AssetsLibraryAsset, or nullptr) at an
    // index (-1 for none), on the remembered screens, or on the newest photo (the camera's road).
    virtual void launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(
        const std::shared_ptr<SPXGalleryConfig>& config, const std::shared_ptr<platform::foundation::Object>& asset,
        std::int32_t index, bool useAlbumState, bool shouldShowImageEnd);
    // The media infos of the collage's photos, in collage order, and its slot count.
    void launchGalleryWithConfig_selectedCollageImageMoldels_layoutCount(
        const std::shared_ptr<SPXGalleryConfig>& config,
        const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& collageMediaInfos, std::uint32_t layoutCount);

    // ---- SPXGalleryImagePickerDelegate ----
    void galleryImagePickerController_didFinishPickingMediaWithInfos(Picker* picker, const MediaInfos& infos) override;
    void galleryImagePickerController_shareImage(Picker* picker,
                                                 const std::shared_ptr<platform::graphics::Image>& image) override;
    void galleryImagePickerControllerDidCancel(Picker* picker) override;
    void galleryImagePickerControllerDidReachMaxLimit(Picker* picker) override;
    void galleryImagePickerController_didClickWithAreaId_action(Picker* picker, const std::string& areaId,
                                                                const std::string& action) override;
    void galleryImagePickerController_didDeletePhotoFromImagePicker(Picker* picker,
                                                                    const std::shared_ptr<SPXAsset>& asset) override;

    // ---- KXImagePickerDelegate (the older picker) ----
    void kxImagePickerController_didFinishPickingMediaWithInfos(KXImagePickerController* picker,
                                                                const Items& infos) override;
    void kxImagePickerController_shareImage(KXImagePickerController* picker,
                                            const std::shared_ptr<platform::graphics::Image>& image) override;
    void kxImagePickerControllerDidCancel(KXImagePickerController* picker) override;
    void kxImagePickerControllerDidReachMaxLimit(KXImagePickerController* picker) override;
    void kxImagePickerController_didClickWithAreaId_action(KXImagePickerController* picker, const std::string& areaId,
                                                           const std::string& action) override;
    // The older picker's last screen into the camera state (only when that picker reported last).
    void saveCurrentStateOfGallery();
    // The current index of the last screen on the reporting picker's stack when that screen is
    // a viewer (this gallery's or the older picker's), else kNoIndex.
    std::uint32_t currentIndexOfAssetEnd() const;

    // ---- The system image picker (access refused): forwarded to the delegate unchanged ----
    void imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ImagePickerController& picker,
                                                             const platform::foundation::Dictionary& info) override;
    void imagePickerControllerDidCancel(platform::ui::ImagePickerController& picker) override;

    // ---- Navigation delegate: bar styling ----
    void navigationController_willShowViewController_animated(platform::ui::NavigationController& navigationController,
                                                              const std::shared_ptr<platform::ui::ViewController>& shown,
                                                              bool animated) override;

    // ---- The funnel ----
    void picker_didFinishPickingMediaWithInfos(Picker* picker, const MediaInfos& infos);
    void picker_shareImage(Picker* picker, const std::shared_ptr<platform::graphics::Image>& image);
    void pickerDidCancel(Picker* picker);
    void pickerDidReachMaxLimit(Picker* picker);
    void picker_didClickWithAreaId_action_canMultiSelect(Picker* picker, const std::string& areaId,
                                                         const std::string& action, bool canMultiSelect);

    // The click tables: single-select pickers and multi-select (collage) ones. Pairs outside
    // the tables record nothing.
    static void sendTapsyDidClickWithAreaId_action(const std::string& areaId, const std::string& action);
    static void sendCollageTapsyDidClickWithAreaId_action(const std::string& areaId, const std::string& action);

    // ---- Accessors ----
    // The picker's navigation controller.
    virtual std::shared_ptr<platform::ui::NavigationController> imagePickerController() const;
    bool shouldSaveLastState() const { return shouldSaveLastState_; }
    // YES: a cancel of the older picker stores its last screen in the camera state.
    virtual void setShouldSaveLastState(bool flag) { shouldSaveLastState_ = flag; }
    std::shared_ptr<SPXGalleryControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXGalleryControllerDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void launchCustomPicker(const std::shared_ptr<SPXGalleryConfig>& config);
    // Below iOS 8: the older picker, its screens chosen by opener.
    void launchLegacyPicker(const std::shared_ptr<SPXGalleryConfig>& config,
                            const std::function<void(KXImagePickerController&)>& opener);
    void storePicker(Picker* picker);

    std::weak_ptr<SPXGalleryControllerDelegate> delegate_;
    std::weak_ptr<platform::ui::NavigationController> imagePickerController_;
    bool shouldSaveLastState_ = false;
};
