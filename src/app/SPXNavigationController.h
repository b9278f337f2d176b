// SPXNavigationController: the root view controller of the window and the one router between the
// screens. It owns the stack (the home screen always at the root), holds the current camera (at
// most one; dropped whenever the user leaves it for good and made anew when a camera entry is
// chosen again), the first-launch skin chooser and the photo picker, and it is the delegate of
// nearly every screen: each reports its result here and the router decides, by the camera start
// type (SPXSettings getCameraStartType, 1-10), which screen comes next. Every start type the
// router writes is synchronised at once.
//
// The screens the router opens are made by its protected factory members (newHomeViewController
// and the others); tests override them in a subclass to hand in doubles.
//
// Threads: main thread, except the album-manager results and the gallery's full-resolution load,
// which are moved to the main queue here; the square source image of an external edit is drawn
// on a global queue and handed to the editor on the main queue.
// Tests: tests/app/SPXNavigationControllerTest.cpp, SPXNavigationFlowsTest.cpp,
// SPXNavigationStoreTest.cpp, SPXEditEntryTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "camera/SPXCameraViewController.h"
#include "crop/SPXImageCropViewController.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "editor/SPXBoardSelectionViewController.h"
#include "editor/SPXImageEditViewController.h"
#include "foundation/SPXAlbumManager.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "gallery/SPXGalleryController.h"
#include "gallery/SPXPhotoAlbumAlertView.h"
#include "gallery/SPXPhotoAlbumAlertView.h"
#include "home/SPXHomeViewController.h"
#include "home/SPXHomeViewController.h"
#include "home/SPXSkinSettingViewController.h"
#include "home/SPXWelcomeSkinViewController.h"
#include "home/SPXWelcomeSkinViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/ui/NavigationController.h"
#include "settings/SettingsPageViewController.h"
#include "settings/SettingsPageViewController.h"
#include "share/SPXSharePageViewController.h"
#include "share/SPXSharePageViewController.h"
#include "store/SPXFrameDownloadViewController.h"
#include "store/SPXStampDownloadViewController.h"
#include "store/SPXStampStoreTableViewController.h"
#include "ui/SPXFrameTableState.h"
#include "ui/SPXStampTableState.h"

class SPXCollageImageEditViewController;
class SPXFontDownloadViewController;
class SPXPostShopViewController;

class SPXNavigationController : public platform::ui::NavigationController,
                                public platform::ui::NavigationControllerDelegate,
                                public SPXCameraViewControllerDelegate,
                                public SPXImageCropViewControllerDelegate,
                                public SPXHomeViewControllerDelegate,
                                public SPXImageEditViewControllerDelegate,
                                public SPXBoardSelectionViewControllerDelegate,
                                public SPXSettingsPageViewControllerDelegate,
                                public SPXPostStampTableViewControllerDelegate,
                                public SPXStampStoreTableViewControllerDelegate,
                                public SPXPostFrameTableViewControllerDelegate,
                                public SPXAlbumManagerDelegate,
                                public SPXSharePageViewNavigationDelegate,
                                public SPXStampDownloadViewControllerDelegate,
                                public SPXFrameDownloadViewControllerDelegate,
                                public SPXWelcomeSkinViewControllerDelegate,
                                public SPXGalleryControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using ViewControllerPtr = std::shared_ptr<platform::ui::ViewController>;

    static constexpr const char* kGoToDirectCameraAnimationID = "goToDirectCamera";
    static constexpr const char* kGo2HomeAnimationID = "cameraViewControllerDidTapGo2Home";
    static constexpr const char* kZipDownloadCompleteNotification = "ZipDownloadCompleteNotification";
    static constexpr double kFlipDuration = 0.5;
    static constexpr std::uint32_t kLetterboxColor = 0x666666;

    SPXNavigationController();
    ~SPXNavigationController() override;
    std::string className() const override { return "SPXNavigationController"; }

    // ---- Data ----
    const std::shared_ptr<SPXHomeViewController>& homeViewController() const { return homeViewController_; }
    const std::shared_ptr<SPXCameraViewController>& cameraViewController() const { return cameraViewController_; }
    void setCameraViewController(std::shared_ptr<SPXCameraViewController> camera);
    const std::shared_ptr<SPXWelcomeSkinViewController>& welcomeSkinViewController() const {
        return welcomeSkinViewController_;
    }
    void setWelcomeSkinViewController(std::shared_ptr<SPXWelcomeSkinViewController> welcome) {
        welcomeSkinViewController_ = std::move(welcome);
    }
    const std::shared_ptr<SPXPhotoAlbumAlertView>& photoAlbumAlertView() const { return photoAlbumAlertView_; }
    const std::shared_ptr<SPXGalleryController>& galleryController() const { return galleryController_; }
    const std::shared_ptr<SPXGalleryMediaInfo>& mediaInfo() const { return mediaInfo_; }
    void setMediaInfo(std::shared_ptr<SPXGalleryMediaInfo> info) { mediaInfo_ = std::move(info); }
    bool isStartPreload() const { return isStartPreload_; }
    // Whether another app waits for the result (the application delegate holds a callback URL);
    // the crop page then hides its share button. The application delegate sets it.
    void setCallerWaitingQuery(std::function<bool()> query) { callerWaiting_ = std::move(query); }

    // What the user sees: what the router presents (presentations from screens on its stack are
    // hosted by the router, the root), else the top screen or what it presents.
    std::shared_ptr<platform::ui::ViewController> visibleViewController() const;

    // ---- Life of the view ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- Router operations ----
    void setupCameraViewController();
    void setupWelcomeSkinViewController();
    void registerNotifications();
    void SPXReachabilityChanged(const platform::foundation::Notification& notification);
    bool isCameraViewControllerVisible() const;
    bool isEnableEditingStatus() const;
    ViewControllerPtr checkViewController() const;
    void checkSkipAVCaptureSession();
    void dismissAlertView();
    void dismissToBaseView();
    void moveToCamera(bool animated);
    void goToDirectCamera(bool animated);
    void animationDidStop_finished_context(const std::string& animationID, bool finished, void* context);
    void showAlbum(bool hideStatusBar);
    void checkAccessAlbumAssets();
    void updatePhotoAlbumAlertView();

    // ---- Orientation ----
    unsigned supportedInterfaceOrientations() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) override;
    platform::ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const {
        return platform::ui::InterfaceOrientation::Portrait;
    }
    void willRotateToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to, double duration) override;

    // ---- Editor entry ----
    void moveToEditViewWithImage_pickerController(const ImagePtr& image, const ViewControllerPtr& picker);
    void moveToEditViewWithImage_isTransparentBackground_pickerController(const ImagePtr& image, bool transparent,
                                                                         const ViewControllerPtr& picker);
    void setupMetadataInMetadataHelper(const std::shared_ptr<SPXImageMetadataHelper>& helper);
    void launchWithEditImage_needCrop_adjustImageToSquare(const ImagePtr& image, bool needCrop, bool adjustToSquare);
    // The same with need crop and square on, and with square on; offered, nothing calls them.
    void launchWithEditImage(const ImagePtr& image) { launchWithEditImage_needCrop_adjustImageToSquare(image, true, true); }
    void launchWithEditImage_needCrop(const ImagePtr& image, bool needCrop) {
        launchWithEditImage_needCrop_adjustImageToSquare(image, needCrop, true);
    }
    static ImagePtr makeValidEditImage(const ImagePtr& image);
    static ImagePtr makeValidSourceImage(const ImagePtr& image);
    // The initial canvas of a picked photo: the largest rectangle of the image's ratio centred on
    // the portrait screen.
    static platform::graphics::Rect initialCanvasRectForImageSize(platform::graphics::Size imageSize);

    // ---- Camera requested by another app ----
    void ExternalCalledToBeautyProfileCamera(bool animated);
    void ExternalCalledToCamera(bool animated);

    // ---- Store pages, pickers, deep links ----
    bool handlePresentViewController(const platform::foundation::URL& url);
    static std::int64_t handleOpenURLForStampStoreID(const platform::foundation::URL& url);
    static std::int64_t handleOpenURLForStampSectionID(const platform::foundation::URL& url);
    static std::int64_t handleOpenURLForFrameSectionID(const platform::foundation::URL& url);
    static std::int64_t handleOpenURLForFontID(const platform::foundation::URL& url);
    static std::optional<std::string> handleOpenURLForStampCategory(const platform::foundation::URL& url);
    static std::optional<std::string> handleOpenURLForFrameCategory(const platform::foundation::URL& url);
    void homeViewControllerDidTapShop_category_sectionId_animated(SPXHomeViewController* sender,
                                                                  const std::string& category,
                                                                  std::int64_t sectionId, bool animated);
    void presentFrameList_animated(const std::string& category, bool animated);
    void presentStampStore_animated(std::int64_t storeId, bool animated);
    void presentFrameDetail_animated(std::int64_t sectionId, bool animated);
    void presentFontDetail_animated(std::int64_t fontId, bool animated);
    void dismissViewControllerForStamp();
    void dismissViewControllerForFrame();
    void dismissViewControllerForFontDetail();
    void dismissViewControllerForDetailPage();
    void downloadCompleteNotification(const platform::foundation::Notification& notification);
    bool isObservingDownloadComplete() const { return downloadObserver_.isActive(); }
    // Dismisses the screens presented over the router when a download completes (once), for a
    // detail page opened by another screen; stop forgets that.
    void observeDownloadComplete();
    void stopObservingDownloadComplete() { downloadObserver_.reset(); }

    // ---- Style menu (no screen sends it) ----
    void styleMenuViewControllerDidHandleBackButton(platform::ui::ViewController* controller);

    // ---- SPXCameraViewControllerDelegate ----
    void cameraViewController_didFinishResolutionCapturedImage(SPXCameraViewController* camera,
                                                               const ImagePtr& image) override;
    bool cameraViewController_shouldCountinueAfterCapture(SPXCameraViewController* camera,
                                                          const ImagePtr& image) override;
    void cameraViewControllerDidTapFilterSettingButton_filterManager_filterMenuView(
        SPXCameraViewController* camera, const std::shared_ptr<SPXFilterManager>& filterManager,
        const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& filterMenuView) override;
    void cameraViewControllerDidTapSettingButton(SPXCameraViewController* camera) override;
    void cameraViewControllerDidPopView(SPXCameraViewController* camera) override;
    void imagePickerController_didFinishSelectImage(const std::shared_ptr<platform::ui::NavigationController>& picker,
                                                    const ImagePtr& image) override;
    void imagePickerController_didFinishSelectGalleryMediaInfo_withFullScreenImage(
        const std::shared_ptr<platform::ui::NavigationController>& picker,
        const std::shared_ptr<SPXGalleryMediaInfo>& mediaInfo, const ImagePtr& fullScreenImage) override;
    void cameraViewController_didFinishEditedImage(SPXCameraViewController* camera,
                                                   const platform::foundation::Dictionary& info) override;
    void cameraViewController_didFailEditedImage(SPXCameraViewController* camera,
                                                 const platform::foundation::Dictionary& info) override;
    void cameraViewControllerDidTapCameraClose(SPXCameraViewController* camera) override;
    void cameraViewControllerDidTapGo2Home(SPXCameraViewController* camera) override;
    void cameraViewControllerDidChangeSkinColor(SPXCameraViewController* camera) override;
    void cameraViewControllerDidTapSkinSettingButton(SPXCameraViewController* camera) override;

    // ---- SPXGalleryControllerDelegate ----
    void galleryController_didFinishPickingMediaWithInfos(
        SPXGalleryController* gallery,
        const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) override;
    void galleryController_shareImage(SPXGalleryController* gallery, const ImagePtr& image) override;
    void galleryControllerDidCancel(SPXGalleryController* gallery) override;
    void galleryController_didDeletePhotoFromGallery(SPXGalleryController* gallery,
                                                     const std::shared_ptr<SPXAsset>& photo) override;
    void imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ViewController* picker,
                                                             const SPXImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::ViewController* picker) override;

    // ---- SPXImageCropViewControllerDelegate ----
    void imageCropViewController_didFinishCropImage_withResolutionImage_isBeautyButtonTapped(
        SPXImageCropViewController* page, const ImagePtr& cropImage, const ImagePtr& resolutionImage,
        bool beautyTapped) override;
    void imageCropViewController_shareImageWithoutEditing_resolutionImage_previewHeight(
        SPXImageCropViewController* page, const ImagePtr& image, const ImagePtr& resolutionImage,
        float previewHeight) override;
    void imageCropViewController_didFinishResolutionImage(SPXImageCropViewController* page,
                                                          const ImagePtr& image) override;

    // ---- SPXBoardSelectionViewControllerDelegate ----
    void boardSelectionViewController_didFinishCapturingBoardImage_withResolutionImage(
        SPXBoardSelectionViewController* chooser, const ImagePtr& boardImage,
        const ImagePtr& resolutionImage) override;
    void boardSelectionViewControllerDidCancel(SPXBoardSelectionViewController* chooser) override;

    // ---- SPXImageEditViewControllerDelegate ----
    void imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(SPXImageEditViewController* editor,
                                                                               const ImagePtr& image,
                                                                               const ImagePtr& resolutionImage,
                                                                               bool isEdited) override;
    void initializePostContainerViewController() override {}
    void imageEditViewControllerDidClose_isAnimated(SPXImageEditViewController* editor, bool animated) override;
    void imageEditViewControllerDidTapFilterSettingButton_filterManager_filterTableView(
        SPXImageEditViewController* editor, const std::shared_ptr<SPXFilterManager>& filterManager,
        const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& filterTableView) override;
    void imageEditViewControllerDidPopView(SPXImageEditViewController* editor) override;
    void imageEditViewControllerDidSelectBeautyMode(SPXImageEditViewController* editor) override;

    // ---- SPXSharePageViewNavigationDelegate ----
    void dismissSharePageViewController_animated(SPXSharePageViewController* page, bool animated) override;
    void popSharePageViewController_animated(SPXSharePageViewController* page, bool animated) override;

    // ---- SPXAlbumManagerDelegate ----
    void albumManager_didFinishEditedImageSaved(SPXAlbumManager& manager,
                                                const platform::foundation::Dictionary& info) override;
    void albumManager_didFailEditedImageSaved(SPXAlbumManager& manager,
                                              const platform::foundation::Dictionary& info) override;

    // ---- SPXHomeViewControllerDelegate ----
    void homeViewControllerDidTapCamera(SPXHomeViewController* sender) override;
    void homeViewControllerDidTapAlbum(SPXHomeViewController* sender) override;
    void homeViewControllerDidTapBeauty(SPXHomeViewController* sender) override;
    void homeViewControllerDidTapBeautyFromAlbum(SPXHomeViewController* sender) override;
    void homeViewControllerDidTapDraw(SPXHomeViewController* sender) override;
    void homeViewControllerDidTapShop_animated_stampGoods(SPXHomeViewController* sender, bool animated,
                                                         bool stampGoods) override;
    void homeViewControllerDidTapCollage(SPXHomeViewController* sender) override;
    void homeViewControllerDidTapSettings(SPXHomeViewController* sender) override;
    void homeViewControllerDidTapStyleSetting(SPXHomeViewController* sender) override;
    void homeViewControllerDidTapDirectCamera(SPXHomeViewController* sender) override;
    void homeViewControllerDidTapShop_animated_sectionID(SPXHomeViewController* sender, bool animated,
                                                        std::int64_t sectionID) override;

    // ---- SPXSettingsPageViewControllerDelegate ----
    void settingsPageViewController_willCloseWithSkinChange(SettingsPageViewController* page,
                                                            bool changed) override;
    void didTapBack(SettingsPageViewController* page) override;

    // ---- SPXWelcomeSkinViewControllerDelegate ----
    void welcomeSkinViewControllerDidTapSelectButton() override;

    // ---- Picker and store results ----
    void postStampTableViewController_didFinishWithStamp(SPXPostStampTableViewController* list,
                                                         const Item& stamp) override;
    void postStampTableViewController_didFinishWithDateStamp_image(SPXPostStampTableViewController* list,
                                                                  const Item& stamp, const ImagePtr& image) override;
    void postStampTableViewController_didFinishWithClockStamp_image(SPXPostStampTableViewController* list,
                                                                   const Item& stamp, const ImagePtr& image) override;
    void postStampTableViewController_didFinishWithPhotoStamp(SPXPostStampTableViewController* list,
                                                              const Item& stamp) override;
    void postStampTableViewController_didFinishWithBrushStamp(SPXPostStampTableViewController* list,
                                                              const Item& stamp) override;
    void postStampTableViewController_didFinishWithExternalStamp_withSectionId(SPXPostStampTableViewController* list,
                                                                              const Item& stamp,
                                                                              std::int32_t sectionId) override;
    void postFrameTableViewController_didFinishWithFrame_positionInfo(SPXPostFrameTableViewController* list,
                                                                      const std::shared_ptr<platform::foundation::Object>& frame,
                                                                      std::int32_t tab, std::int32_t section,
                                                                      std::int32_t row) override;
    void stampStoreTableViewController_didFinishWithStamp(SPXStampStoreTableViewController* page,
                                                          const std::shared_ptr<platform::foundation::Object>& stamp) override;
    void stampDownloadViewControllerTapClose(SPXStampDownloadViewController* page) override;
    void frameDownloadViewControllerTapClose(SPXFrameDownloadViewController* page) override;

    // Screens below the home and settings areas open these through the router: the settings
    // pages push the home design screen, and the share page pushes the settings root. Each pushes
    // the screen with the asker as its delegate on `navigation`, the stack the asker stands on
    // (this one when null), which is the gallery's picker when the share page was opened from the
    // photo viewer. The settings root learns of this router, so its home design row reaches it
    // from there.
    void pushSkinSettingViewController(const std::shared_ptr<SPXSkinSettingViewControllerDelegate>& delegate,
                                       const std::shared_ptr<platform::ui::NavigationController>& navigation = nullptr);
    void pushSettingsPageViewControllerFromShare(const std::shared_ptr<SPXSettingsPageViewControllerDelegate>& delegate,
                                                 const std::shared_ptr<platform::ui::NavigationController>& navigation = nullptr);

    // Whether the photo-access check ran in this process (it runs once).
    static void resetForTesting();

protected:
    // ---- Settings screens the router makes (tests override these in a subclass) ----
    // The settings root, opened from home and from the camera.
    virtual std::shared_ptr<SettingsPageViewController> newSettingsPageViewController();
    // The home design screen, opened from home and from the camera.
    virtual std::shared_ptr<SPXSkinSettingViewController> newSkinSettingViewController();
    // ---- End of the settings screens ----
    // ==== Screen factories ====
    // The router makes every screen it opens through one of these members, and sets the delegate
    // and what else the flow needs afterwards. Each answers a new screen that is not shown yet.
    // Tests override them in a subclass of the router to hand in doubles of the screens.
    virtual std::shared_ptr<SPXHomeViewController> newHomeViewController();
    virtual std::shared_ptr<SPXWelcomeSkinViewController> newWelcomeSkinViewController();
    virtual std::shared_ptr<SPXCameraViewController> newCameraViewController();
    virtual std::shared_ptr<SPXImageEditViewController> newImageEditViewController();
    virtual std::shared_ptr<SPXSharePageViewController> newSharePageViewController();
    virtual std::shared_ptr<SPXBoardSelectionViewController> newBoardSelectionViewController();
    virtual std::shared_ptr<SPXImageCropViewController> newImageCropViewController();
    virtual std::shared_ptr<SPXCollageImageEditViewController> newCollageImageEditViewController();
    // The photo-access guide laid over the router's view.
    virtual std::shared_ptr<SPXPhotoAlbumAlertView> newPhotoAlbumAlertView(const platform::graphics::Rect& frame);
    // The gallery door of the album road (initWithDelegate:).
    virtual std::shared_ptr<SPXGalleryController> newGalleryController(std::weak_ptr<SPXGalleryControllerDelegate> delegate);
    // ==== End of screen factories ====
    // The decoration picker the store roads open (initWithStampDelegate:stampTableState:frameDelegate:frameTableState:).
    virtual std::shared_ptr<SPXPostShopViewController> newPostShopViewController(
        std::weak_ptr<SPXPostStampTableViewControllerDelegate> stampDelegate, std::optional<SPXStampTableState> stampTableState,
        std::weak_ptr<SPXPostFrameTableViewControllerDelegate> frameDelegate, std::optional<SPXFrameTableState> frameTableState);
    // The font page of the store roads (initWithFontId:).
    virtual std::shared_ptr<SPXFontDownloadViewController> newFontDownloadViewController(std::int64_t fontId);
    // The stamp pack page of the store roads (initWithSectionId:saleType:).
    virtual std::shared_ptr<SPXStampDownloadViewController> newStampDownloadViewController(std::int64_t sectionId,
                                                                                           std::optional<std::string> saleType);
    // The frame pack page of the store roads (initWithSectionId:saleType:).
    virtual std::shared_ptr<SPXFrameDownloadViewController> newFrameDownloadViewController(std::int64_t sectionId,
                                                                                           std::optional<std::string> saleType);
    // A stamp store page opened over the router (initWithTableState:).
    virtual std::shared_ptr<SPXStampStoreTableViewController> newStampStoreTableViewController(const SPXStampStoreTableState& state);

private:
    std::shared_ptr<SPXNavigationController> selfPtr();
    // The first editor on the stack, from the root.
    std::shared_ptr<SPXImageEditViewController> firstEditorOnStack() const;
    std::shared_ptr<SPXImageEditViewController> makeEditor();
    ViewControllerPtr presenter() const;
    void clearScreensOfClass(const std::string& className);
    void pickerResult(SPXPostStampTableViewController* list, bool hasItem, bool dismissWhenEmpty,
                      const char* messageKey);
    void setStatusBarHidden(bool hidden);
    void writeStartType(std::int64_t type);
    void showGuide();

    std::shared_ptr<SPXHomeViewController> homeViewController_;
    std::shared_ptr<SPXCameraViewController> cameraViewController_;
    std::shared_ptr<SPXWelcomeSkinViewController> welcomeSkinViewController_;
    std::shared_ptr<SPXPhotoAlbumAlertView> photoAlbumAlertView_;
    std::shared_ptr<SPXGalleryController> galleryController_;
    std::shared_ptr<SPXGalleryMediaInfo> mediaInfo_;
    bool isStartPreload_ = false;
    std::function<bool()> callerWaiting_;
    platform::foundation::ObserverToken reachabilityObserver_;
    platform::foundation::ObserverToken downloadObserver_;
};
