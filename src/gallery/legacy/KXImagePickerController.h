// KXImagePickerController: the older picker's root: a navigation controller that owns the
// configuration and one library object (of the class the configuration names), builds the
// stack of screens for each way the host opens it (album list; album list with the last album's
// or the camera roll's thumbnails; album list, thumbnails and viewer on a photo; the system
// picker when access is refused), presents itself from the configuration's parent screen, and
// offers the host relabelling and steering. Results reach the configuration's
// KXImagePickerDelegate. It also carries the gallery door's click mapping as class operations.
// KXLastGroupURL (the album whose thumbnails were left last; none for the camera roll) is
// process-wide.
// Main thread.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "platform/ui/AnimationDelegate.h"
#include "platform/ui/NavigationController.h"

class KXAssetsLibrary;
class KXAssetsViewController;
class KXConfig;
class KXAsset;
class KXPhotoViewController;
namespace platform::graphics {
class Image;
}
namespace platform::photos {
class AssetsLibraryAsset;
}
class KXImagePickerDelegate;
class KXMediaInfo;

class KXImagePickerController : public platform::ui::NavigationController {
public:
    static constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

    // initWithConfig:
    static std::shared_ptr<KXImagePickerController> initWithConfig(std::shared_ptr<KXConfig> config);
    explicit KXImagePickerController(std::shared_ptr<KXConfig> config);
    ~KXImagePickerController() override;
    std::string className() const override { return "KXImagePickerController"; }

    void updateGalleryForLanguageCode(const std::string& languageCode);
    void showGalleryImagePicker() { showGalleryImagePicker(true); }
    void showGalleryImagePicker(bool withThumbnails);
    void showGalleryEndWithALAsset_groupURL_atIndex(std::shared_ptr<platform::photos::AssetsLibraryAsset> asset,
                                                    std::optional<platform::foundation::URL> groupURL,
                                                    std::uint32_t index);
    void showUIImagePicker();
    void show();
    void didGetAccessable(bool accessible);

    // ---- Steering ----
    // With albums, thumbnails and a viewer on the stack: back to the thumbnails, laid out for the
    // current orientation at their last place.
    void showGalleryAlbums();
    void reloadGalleryEnd();
    std::uint32_t currentIndexOfPhotoScrollView() const;
    // The top viewer moves to index and reloads (a refused move back to page 0 is let through).
    void scrollPhotoScrollViewToIndex(std::uint32_t index);
    // The top viewer's paging view refuses moves back to page 0 unless enabled.
    void enableSetContentOffsetOfPagingScrollView(bool enable);
    void reloadAllGalleryData();
    // The selected item holding that very library asset, looked up again; nullptr when none does.
    std::shared_ptr<KXAsset> updateGalleryAssetForALAsset(const std::shared_ptr<platform::photos::AssetsLibraryAsset>& asset);
    // The viewer over the picks, opened by the bottom-most picker screen (nullptr without one).
    std::shared_ptr<KXPhotoViewController> showPhotoViewControllerUsingSelectedSection_selectedSectionDataSource(
        std::uint32_t row, const std::optional<std::vector<std::shared_ptr<KXAsset>>>& assets);
    // The viewers among controllers let go of their data sources.
    static void cleanUpViewControllers(const std::vector<std::shared_ptr<platform::ui::ViewController>>& controllers);

    // ---- Window ----
    float speedOfWindowLayerAnimation() const;
    void resumeWindowLayerAnimationIfNeeded();
    // A 0.5 s push from the right on the application window's layer under the key "slideRight",
    // animating the window's next change, with the delegate (may be null).
    static void addRightTransitionAnimationToWindowLayer(std::weak_ptr<platform::ui::AnimationDelegate> delegate);

    // ---- Kept for the host ----
    // Cleared each time the picker comes on screen; nothing in the picker sets it.
    const std::optional<platform::foundation::Date>& savedAlbumAssetsRefreshedMonitoringDate() const {
        return savedAlbumAssetsRefreshedMonitoringDate_;
    }
    void setSavedAlbumAssetsRefreshedMonitoringDate(std::optional<platform::foundation::Date> date) {
        savedAlbumAssetsRefreshedMonitoringDate_ = date;
    }
    bool disableUpdatingForNotification() const { return disableUpdatingForNotification_; }
    void setDisableUpdatingForNotification(bool flag) { disableUpdatingForNotification_ = flag; }
    // Set by the viewer's send-to-album button while it hands the pick over.
    bool didSelectedSendToVomoAlbum() const { return didSelectedSendToVomoAlbum_; }
    void setDidSelectedSendToVomoAlbum(bool flag) { didSelectedSendToVomoAlbum_ = flag; }
    void viewDidAppear(bool animated) override;

    // ---- Class-level entries kept for hosts of the library; this system's picker has no
    // editor, crop or filter screens of its own, so they do nothing ----
    static void resolveEditedImage_originalAssetURL(const std::shared_ptr<platform::graphics::Image>& image,
                                                    const std::optional<platform::foundation::URL>& originalAssetURL);
    static void editWithSnapora(const std::shared_ptr<platform::graphics::Image>& image);
    static void showCropViewController_cropSize_bundleName_imagePickerDelegate_navigationController(
        const std::shared_ptr<platform::graphics::Image>& image, platform::graphics::Size cropSize, const std::string& bundleName,
        const std::weak_ptr<KXImagePickerDelegate>& delegate, const std::shared_ptr<platform::ui::NavigationController>& navigation);
    static void
    showFilterPhotoViewController_maxSize_bundleName_imagePickerDelegate_navigationController_imageEndPresentStyle_canMultiSelect_hiddenEditMode_isSupportedRedesign_editingMediaInfo(
        const std::shared_ptr<platform::graphics::Image>& image, std::int32_t maxSize, const std::string& bundleName,
        const std::weak_ptr<KXImagePickerDelegate>& delegate, const std::shared_ptr<platform::ui::NavigationController>& navigation,
        std::int32_t imageEndPresentStyle, bool canMultiSelect, bool hiddenEditMode, bool isSupportedRedesign,
        const std::shared_ptr<KXMediaInfo>& editingMediaInfo);
    // The long form with present style 1, single selection, edit mode shown, no redesign and no
    // media info.
    static void showFilterPhotoViewController_maxSize_bundleName_imagePickerDelegate_navigationController(
        const std::shared_ptr<platform::graphics::Image>& image, std::int32_t maxSize, const std::string& bundleName,
        const std::weak_ptr<KXImagePickerDelegate>& delegate, const std::shared_ptr<platform::ui::NavigationController>& navigation);

    // ---- The gallery door's click mapping ----
    static void sendTapsyDidClickWithAreaId_action(const std::string& areaId, const std::string& action);
    static void sendCollageTapsyDidClickWithAreaId_action(const std::string& areaId, const std::string& action);

    const std::shared_ptr<KXConfig>& pickerConfig() const { return pickerConfig_; }
    const std::shared_ptr<KXAssetsLibrary>& assetsLibrary() const { return assetsLibrary_; }

    // The process-wide last album.
    static std::optional<platform::foundation::URL>& lastGroupURL();

    bool shouldAutorotate() override;
    unsigned supportedInterfaceOrientations() override;

private:
    void present(bool animated);
    void loadGroup(const std::shared_ptr<KXAssetsViewController>& assets, const std::shared_ptr<KXPhotoViewController>& photo,
                   std::uint32_t startIndex, const std::optional<platform::foundation::URL>& groupURL);
    void loadSavedPhotosGroup(const std::shared_ptr<KXAssetsViewController>& assets,
                              const std::shared_ptr<KXPhotoViewController>& photo, std::uint32_t startIndex);

    std::shared_ptr<KXConfig> pickerConfig_;
    std::shared_ptr<KXAssetsLibrary> assetsLibrary_;
    std::optional<platform::foundation::Date> savedAlbumAssetsRefreshedMonitoringDate_;
    bool disableUpdatingForNotification_ = false;
    bool didSelectedSendToVomoAlbum_ = false;
};
