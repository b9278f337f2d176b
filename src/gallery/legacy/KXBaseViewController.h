// KXBaseViewController: the base of every screen of the older picker (album list, thumbnails,
// viewer): the way to its picker, configuration and library through the navigation stack, the
// picker's texts and images, the title label and the cancel and back bar buttons, the
// configuration's rotation rules, a loading indicator, the click report to the picker's
// delegate, the selection-ratio check, the viewer on the selected items and the camera roll's
// newest-photos report. The accessors answer nil until the screen is in a picker, unless a
// configuration was given to it. Main thread.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
// Left out: a page-disappearance hook that does nothing here and that no screen overrides or calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ViewController.h"

class KXAsset;
class KXAssetsLibrary;
class KXConfig;
class KXImagePickerController;

class KXPhotoViewController;
class KXSelectedSectionDataSource;

class KXBaseViewController : public platform::ui::ViewController {
public:
    KXBaseViewController();

    // ---- Overridden by the screens ----
    virtual std::optional<std::string> tapsyAreaId() const { return std::nullopt; }
    virtual void reloadGalleryData();
    virtual void updateForCurrentLanuage() {}

    // ---- The way to the picker ----
    std::shared_ptr<KXImagePickerController> imagePickerController() const;
    std::shared_ptr<KXAssetsLibrary> assetsLibrary() const;
    std::shared_ptr<KXConfig> pickerConfig() const;
    void setPickerConfig(std::shared_ptr<KXConfig> config) { pickerConfig_ = std::move(config); }
    std::string bundleName() const;
    bool isVomoConfigLoaded() const { return bundleName() == "VomoGallery_VOMOSkin.bundle"; }
    bool isMultipleSelection() const;
    bool hasStampHistory() const;
    bool isImageSelection() const;
    std::shared_ptr<platform::graphics::Image> imageWithRetinaNamed(std::string_view name) const;
    std::string localizedStringForKey(std::string_view key) const;
    std::string pluralsStringForKey_number(std::string_view key, std::int32_t number) const;

    // ---- Bar and actions ----
    void didClickWithAreaId_action(const std::optional<std::string>& areaId, const std::optional<std::string>& action);
    virtual void cancel();
    virtual void back();
    // The title label for the status bar's orientation, or for the given one: bold 17 points in
    // landscape, 20 otherwise.
    void setupNavigationBar();
    void setupNavigationBarWithInterfaceOrientation(platform::ui::InterfaceOrientation orientation);
    void setTitle(const std::string& title);
    void setupRightBarButtonItemAsCancel();
    void setupLeftBarButtonItemAsBack(const std::optional<std::string>& title);

    // ---- Rotation: the configuration's ----
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) override;
    bool shouldAutorotate() override { return true; }
    // Rebuilds the title label for the new orientation (17 points in landscape, 20 in portrait).
    void willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to, double duration) override;
    unsigned supportedInterfaceOrientations() override;

    // ---- Loading indicator ----
    void startAnimatedLoadingIndicator(bool raised);
    void stopAnimatedLoadingIndicator();
    std::shared_ptr<platform::ui::ActivityIndicatorView> loadingIndicator() const { return loadingIndicator_.lock(); }

    // ---- Checks and reports ----
    // Shorter side / longer side asked of the delegate before a photo is selected; YES for a
    // video picker or a delegate that does not answer; NO for an asset without a size.
    // Whether a pick may take the photo: its picture can be decoded (else the alert says it
    // cannot be opened) and the delegate accepts its ratio.
    bool canSelectAsset(KXAsset& asset) const;
    bool canSelectAssetForRatio(KXAsset& asset) const;
    void loadCameraRollLastAssetsAndCallback();

    // ---- The viewer over the picked items ----
    // A data source of the given items, or of the library's selection when none are given.
    std::shared_ptr<KXSelectedSectionDataSource> makeSelectedSectionDataSource(
        const std::optional<std::vector<std::shared_ptr<KXAsset>>>& assets) const;
    // Opens the viewer over the picked items at row: pushed, or presented modally when the
    // configuration's imageEndPresentStyle is 0; nothing (nullptr) with usingEdit.
    std::shared_ptr<KXPhotoViewController> showPhotoViewControllerUsingSelectedAssets_selectedSectionDataSource(
        std::uint32_t row, const std::optional<std::vector<std::shared_ptr<KXAsset>>>& assets);

    bool isDirty() const { return isDirty_; }
    void setIsDirty(bool flag) { isDirty_ = flag; }

protected:
    std::weak_ptr<platform::foundation::Object> weakTarget() { return weak_from_this(); }

private:
    std::shared_ptr<KXConfig> pickerConfig_;
    bool isDirty_ = false;
    std::weak_ptr<platform::ui::ActivityIndicatorView> loadingIndicator_;
};
