// SPXSkinSettingViewController: the home design screen's class, here with the class-level
// operations through which every reader gets the stored skin and home background.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "crop/SPXImageCropViewController.h"
#include "gallery/SPXGalleryController.h"
#include "home/SPXHomeBackgroundSettingView.h"
#include "home/SPXSkinSettingMenuView.h"
#include "home/SPXSkinSettingSkinSelectView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Color.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXSkinSettingViewControllerDelegate.h"

namespace platform::ui {
class ImageView;
class View;
}
class SPXImageFilterHelper;
class SPXSkinSampleCameraView;
class SPXSkinSampleHomeView;
class SPXSkinSettingViewController;

// The home-background record's keys under QBHomeSettingBgDicKey.
inline constexpr const char* QBHomeSettingBgIndexKey = "QBHomeSettingBgIndexKey";
inline constexpr const char* QBHomeSettingBgBlurKey = "QBHomeSettingBgBlurKey";
inline constexpr const char* QBHomeSettingBgBrightnessKey = "QBHomeSettingBgBrightnessKey";
inline constexpr const char* QBHomeSettingBgIsDarkKey = "QBHomeSettingBgIsDarkKey";

// SPXSkinSettingViewController (class-level part): reads the home-background record that the
// home design screen and the welcome write (SPXSettings' QBHomeSettingBgDicKey) and decides
// whether a picture or colour counts as dark in the current skin, and which text colour goes
// with it. Nothing is cached: every call reads the record and the current skin's colours 30 and
// 57 again. A missing record or key reads as the defaults below.
// The screen itself (the home design screen): two live previews (camera and home) above the
// first menu; the working skin, background id, blur, brightness and pictures live in the screen
// until its back button, the only way out, stores them all and tells the creator whether
// anything changed. The three panels (first menu, skin list, background) slide in and out of the
// menu area; a photo background comes from the gallery's picker through the crop page.
// Main thread (isViewDark renders a view). Tests: tests/home/SPXHomeBackgroundRecordTest.cpp,
// tests/home/SPXSkinSettingViewControllerTest.cpp
class SPXSkinSettingViewController : public SPXBaseViewController,
                                     public SPXSkinSettingMenuViewDelegate,
                                     public SPXSkinSelectViewDelegate,
                                     public SPXHomeBackgroundSettingViewDelegate,
                                     public SPXGalleryControllerDelegate,
                                     public SPXImageCropViewControllerDelegate {
public:
    using Color = platform::graphics::Color;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    SPXSkinSettingViewController();
    ~SPXSkinSettingViewController() override;
    std::string className() const override { return "SPXSkinSettingViewController"; }

    void setDelegate(const std::shared_ptr<SPXSkinSettingViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXSkinSettingViewControllerDelegate> delegate() const { return delegate_.lock(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- Panel callbacks ----
    void skinSettingMenuView_didTapBackButton(SPXSkinSettingMenuView& menu) override;
    void skinSettingMenuView_didTapSkinSelectButton(SPXSkinSettingMenuView& menu) override;
    void skinSettingMenuView_didTapHomeBackgroundButton(SPXSkinSettingMenuView& menu) override;
    void skinSelectView_didTapBackButton(SPXSkinSettingSkinSelectView& view) override;
    void skinSelectView_didSelectSkin(SPXSkinSettingSkinSelectView& view, std::uint32_t skinType) override;
    void skinSelectView_didSelectSkin(std::uint32_t skinType);
    void homeBackgroundSettingViewDismissCurrentPage(SPXHomeBackgroundSettingView& view) override;
    void homeBackgroundSettingViewTapAlbumButton(SPXHomeBackgroundSettingView& view) override;
    void homeBackgroundSettingView_didSelectImageId(SPXHomeBackgroundSettingView& view, std::int64_t imageId) override;
    void homeBackgroundSettingView_didSelectImageId(std::int64_t imageId);
    void homeBackgroundSettingViewDidUpdatePhotoBackground(SPXHomeBackgroundSettingView& view) override;
    void homeBackgroundSettingView_didApplyBlur_brightness(SPXHomeBackgroundSettingView& view, int blur,
                                                           int brightness) override;
    void homeBackgroundSettingView_didApplyBlur_brightness(int blur, int brightness);
    // A new cropped photo (the full picture and its small crop) becomes the background.
    void imageCropViewController_didFinishCropImage_withResolutionImage(const ImagePtr& cropImage,
                                                                        const ImagePtr& resolutionImage);

    // ---- Photo picker and crop page ----
    void galleryController_didFinishPickingMediaWithInfos(
        SPXGalleryController* gallery, const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) override;
    void galleryControllerDidCancel(SPXGalleryController* gallery) override;
    void imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ViewController* picker,
                                                             const SPXImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::ViewController* picker) override;
    void imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(
        SPXImageCropViewController* page, const ImagePtr& cropImage, const ImagePtr& resolutionImage,
        bool beautyTapped) override;

    // ---- Panels ----
    // Slides show in (to x = 0) and hide out (to -W for the first menu, +W otherwise) in 0.3 s,
    // touches ignored meanwhile; hide is hidden once the slide ends.
    void showMenuView_hideMenuView(const std::shared_ptr<platform::ui::View>& show,
                                   const std::shared_ptr<platform::ui::View>& hide);
    // Scrolls the skin list so the new skin highest in the list is at its top; nothing without new skins.
    void scrollToTopMostNewlyAddedSkinCell();

    // ---- State ----
    void setupHomeSettingInfo();
    void updateBackgroundImageWithImageId(std::int64_t imageId);
    void updateSkinSampleView();
    void reloadSubMenuData();
    bool isHomeSettingInfoChanged() const;
    // "S:<skin + 1>,B:NONE" for the skin colour, else ",B:<id>".
    std::string saveDocumentId() const;

    std::uint32_t displaySkinType() const { return displaySkinType_; }
    std::int64_t backgroundImageId() const { return backgroundImageId_; }
    int backgroundBlur() const { return backgroundBlur_; }
    int backgroundBrightness() const { return backgroundBrightness_; }
    const ImagePtr& backgroundFilteredImage() const { return backgroundFilteredImage_; }
    platform::graphics::CGFloat menuHeight() const { return menuHeight_; }
    platform::graphics::Size sampleViewAvailableSize() const { return sampleViewAvailableSize_; }
    const std::shared_ptr<SPXSkinSampleHomeView>& skinSampleHomeView() const { return skinSampleHomeView_; }
    const std::shared_ptr<SPXSkinSampleCameraView>& skinSampleCameraView() const { return skinSampleCameraView_; }
    const std::shared_ptr<platform::ui::View>& settingMenuView() const { return settingMenuView_; }
    const std::shared_ptr<SPXSkinSettingMenuView>& skinSettingMenuView() const { return skinSettingMenuView_; }
    const std::shared_ptr<SPXSkinSettingSkinSelectView>& skinSelectView() const { return skinSelectView_; }
    const std::shared_ptr<SPXHomeBackgroundSettingView>& homeBackgroundSettingView() const { return homeBackgroundSettingView_; }
    const std::shared_ptr<SPXGalleryController>& galleryController() const { return galleryController_; }

    // The background id (SPXHomeBackgroundId): -3 skin colour (also without record or key),
    // -1 photo, 4 simple picture, 5 to 53 colours and patterns.
    static std::int64_t getSkinSettingHomeBackgroundIndex();
    // 0 to 100; 0 without record or key.
    static std::int64_t getSkinSettingHomeBackgroundBlurIndex();
    // -100 to 100; 0 without record or key.
    static std::int64_t getSkinSettingHomeBackgroundBrightnessIndex();
    // 1 dark, 0 light; -1 without record, 0 for a record without the key.
    static std::int64_t getSkinSettingHomeBackgroundIsDark();

    // YES when the view's picture (drawn at scale 1 at its bounds size) has a dominant colour
    // that counts as dark. A nil or empty view is not dark.
    static bool isViewDark(const std::shared_ptr<platform::ui::View>& view);
    // YES when the colour lies nearer (by brightness) to the darker of the skin's colours 30 and
    // 57; a tie counts as nearer to 30; two equally bright keys never give dark.
    static bool isColorDark(const Color& color);
    // Of colours 30 and 57: the lighter for a dark background, the darker for a light one; with
    // equal brightness 30 counts as the lighter.
    static Color getSkinTextColorWithBackgroundDark(bool isDark);

    // The shadows behind the two previews.
    const std::shared_ptr<platform::ui::ImageView>& homeSampleShadowView() const { return skinSampleHomeShadowView_; }
    const std::shared_ptr<platform::ui::ImageView>& cameraSampleShadowView() const { return skinSampleCameraShadowView_; }

protected:
    // The gallery door of the background's album button (initWithDelegate:).
    virtual std::shared_ptr<SPXGalleryController> newGalleryController(std::weak_ptr<SPXGalleryControllerDelegate> delegate);

private:
    void layoutMenu();
    // Builds the two previews' views (the home preview's, and the camera preview's on its sample photo).
    void setSkinSampleView();
    // Lays the menu container out again before the status bar changes its frame.
    void statusBarFrameWillChange();
    // Behind each preview, the skin's shadow picture (colour 56) a little larger than the preview.
    void setupSkinSampleShadowView();
    // YES when the settings root page opened the screen.
    bool isCreatorSettingsPage() const;
    // Opens the crop page over the picker for a picked photo: a library item (media, with its
    // screen-sized picture) or a plain picture.
    void openCropPage(const std::shared_ptr<platform::ui::NavigationController>& picker,
                      const std::shared_ptr<SPXGalleryMediaInfo>& media, const ImagePtr& image);

    std::shared_ptr<platform::ui::ImageView> skinSampleHomeShadowView_, skinSampleCameraShadowView_;
    platform::foundation::ObserverToken statusBarObserver_;
    std::shared_ptr<SPXSkinSampleHomeView> skinSampleHomeView_;
    std::shared_ptr<SPXSkinSampleCameraView> skinSampleCameraView_;
    std::shared_ptr<platform::ui::View> settingMenuView_;
    std::shared_ptr<SPXSkinSettingMenuView> skinSettingMenuView_;
    std::shared_ptr<SPXSkinSettingSkinSelectView> skinSelectView_;
    std::shared_ptr<SPXHomeBackgroundSettingView> homeBackgroundSettingView_;
    std::shared_ptr<SPXGalleryController> galleryController_;
    std::shared_ptr<SPXImageFilterHelper> filterHelper_;
    std::uint32_t displaySkinType_ = 0;
    std::int64_t backgroundImageId_ = -3;
    int backgroundBlur_ = 0;
    int backgroundBrightness_ = 0;
    ImagePtr backgroundPhotoImage_, backgroundPhotoSubImage_, backgroundFilteredImage_;
    bool isBackgroundPhotoImageChanged_ = false;
    platform::graphics::CGFloat menuHeight_ = 295;
    platform::graphics::Size sampleViewAvailableSize_;
    std::weak_ptr<SPXSkinSettingViewControllerDelegate> delegate_;
};
