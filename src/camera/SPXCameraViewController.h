// SPXCameraViewController: the shooting screen: the camera area with the live preview through
// the filter engine's chain, the session's life with the application, the shutter with its
// self-timer, and the shot processing that hands the photo to the owner and saves it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "camera/SPXCamManager.h"
#include "camera/SPXCameraBottomMenuView.h"
#include "camera/SPXCameraExposureSlider.h"
#include "camera/SPXCameraIntroView.h"
#include "camera/SPXCameraShootInfo.h"
#include "camera/SPXCameraToastMenuView.h"
#include "camera/SPXCameraTopMenuView2.h"
#include "camera/SPXCameraViewfinderGestures.h"
#include "camera/SPXCameraZoomSlider.h"
#include "camera/SPXFaceDetectInfo.h"
#include "camera/SPXLiveController.h"
#include "camera/SPXLiveFXController.h"
#include "camera/SPXLiveFilterController.h"
#include "camera/SPXLiveFrameController.h"
#include "camera/SPXLiveStampController.h"
#include "camera/SPXSplitShootController.h"
#include "camera/SPXSplitShootSectionManager.h"
#include "decorations/SPXPostStampHistoryTableViewController.h"
#include "filters/FilterFioroParam.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterManager.h"
#include "foundation/SPXAssetWriter.h"
#include "gallery/KXGestureController.h"
#include "gallery/SPXGalleryAssetLoader.h"
#include "gallery/SPXGalleryController.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXFrameTableState.h"
#include "ui/SPXSkinSettingViewControllerDelegate.h"
#include "ui/SPXStampTableState.h"

class FilterFioro;
class RastelOutput;
class RastelView;
class SPXCameraStatusManager;
class SPXCameraFocusView;
class SPXCameraGuideView;
class SPXCustomAlertView;
class SPXFilterManager;
class SPXFilterModel;
class SPXLiveFilterMenuView;
class SPXOutFocusView;
class SPXSplitShootSectionManager;
class SPXCameraViewController;
namespace platform::dispatch {
class OperationQueue;
class Timer;
}  // namespace platform::dispatch
namespace platform::system {
class CallCenter;
class MotionManager;
class VolumeButtonWatcher;
struct Acceleration;
}

// The camera reports to the router; every method is optional. Close, go-home and skin-change
// are reported only after the capture session stopped.
class SPXCameraViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Camera = SPXCameraViewController;

    virtual ~SPXCameraViewControllerDelegate() = default;
    virtual void cameraViewControllerDidTapClose(Camera* camera) { (void)camera; }
    virtual void cameraViewController_didFinishResolutionCapturedImage(Camera* camera, const ImagePtr& image) {
        (void)camera, (void)image;
    }
    virtual bool cameraViewController_shouldCountinueAfterCapture(Camera* camera, const ImagePtr& image) {
        (void)camera, (void)image;
        return true;
    }
    virtual void cameraViewControllerDidTapFilterSettingButton_filterManager_filterMenuView(
        Camera* camera, const std::shared_ptr<SPXFilterManager>& filterManager,
        const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& filterMenuView) {
        (void)camera, (void)filterManager, (void)filterMenuView;
    }
    virtual void cameraViewControllerDidTapSettingButton(Camera* camera) { (void)camera; }
    virtual void cameraViewControllerDidPopView(Camera* camera) { (void)camera; }
    virtual void imagePickerController_didFinishSelectImage(
        const std::shared_ptr<platform::ui::NavigationController>& picker, const ImagePtr& image) {
        (void)picker, (void)image;
    }
    virtual void imagePickerController_didFinishSelectGalleryMediaInfo_withFullScreenImage(
        const std::shared_ptr<platform::ui::NavigationController>& picker,
        const std::shared_ptr<SPXGalleryMediaInfo>& mediaInfo, const ImagePtr& fullScreenImage) {
        (void)picker, (void)mediaInfo, (void)fullScreenImage;
    }
    virtual void cameraViewController_didFinishEditedImage(Camera* camera, const platform::foundation::Dictionary& info) {
        (void)camera, (void)info;
    }
    virtual void cameraViewController_didFailEditedImage(Camera* camera, const platform::foundation::Dictionary& info) {
        (void)camera, (void)info;
    }
    virtual void cameraViewControllerDidTapCameraClose(Camera* camera) { (void)camera; }
    virtual void cameraViewControllerDidTapGo2Home(Camera* camera) { (void)camera; }
    virtual void cameraViewControllerDidChangeSkinColor(Camera* camera) { (void)camera; }
    virtual void cameraViewControllerDidTapSkinSettingButton(Camera* camera) { (void)camera; }
};

// SPXCameraViewController: the camera screen. It is also the delegate of the home design screen
// that it opens.
// Main thread, except the chain's wiring and completions (processing queue) and the save
// operations (the save queue, one at a time). Close, go-home and skin-change are reported only
// after the capture session stopped.
// Tests: tests/camera/SPXCameraViewControllerTest.cpp
class SPXCameraViewController : public SPXBaseViewController,
                                public SPXSkinSettingViewControllerDelegate,
                                public SPXCamManagerDelegate,
                                public SPXAssetWriterDelegate,
                                public SPXLiveControllerDelegate,
                                public SPXLiveFilterControllerDelegate,
                                public SPXLiveFXControllerDelegate,
                                public SPXLiveStampControllerDelegate,
                                public SPXLiveFrameControllerDelegate,
                                public SPXSplitShootControllerDelegate,
                                public SPXCameraViewfinderGesturesHost,
                                public SPXCameraTopMenuView2Delegate,
                                public SPXCameraBottomMenuViewDelegate,
                                public SPXCameraToastMenuViewDelegate,
                                public SPXCameraZoomSliderDelegate,
                                public SPXCameraExposureSliderDelegate,
                                public SPXCameraIntroViewDelegate,
                                public SPXGalleryControllerDelegate,
                                public KXGestureControllerDelegate,
                                public SPXGalleryAssetLoaderDelegate,
                                public SPXPostStampHistoryTableViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Block = std::function<void()>;

    SPXCameraViewController();
    ~SPXCameraViewController() override;
    static std::shared_ptr<SPXCameraViewController> make();
    std::string className() const override { return "SPXCameraViewController"; }

    void setDelegate(const std::shared_ptr<SPXCameraViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXCameraViewControllerDelegate> delegate() const { return delegate_.lock(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The live frame drops its thumbnail cache.
    void didReceiveMemoryWarning() override;

    // ---- Set-up ----
    // Camera support type 100-103 (front/back with or without flash) for a wished side.
    static int toggleCameraSupportTypeToBack();
    static int toggleCameraSupportTypeToFront();
    void setupCameraSupportType();
    void setupCameraArea();
    // The guide overlay (curtain, grid, level, timer digits) at order 4 and the focus indicator
    // at order 8.
    void setupGuideView();
    // The zoom slider's container at order 6, the exposure slider's at order 7, then the focus
    // indicator.
    void setupSliderAndFocusView();
    void setupFocusView();
    // The live decoration hub (once): delegates, filter catalogue, section manager, and the
    // frame overlay, sticker canvas and its gesture view at orders 1, 2 and 3.
    void setupLiveController();
    // Inserts view into the screen's view above the nearest lower order number that holds one.
    void addSubView_atOrder(const std::shared_ptr<platform::ui::View>& view, unsigned order);

    // ---- Running and closing ----
    void addObservers();
    void removeObservers();
    // The subject-area watch on the camera in use (moved to the new camera at a switch).
    void addObserversToAVCaptureDevice();
    void removeObserversFromAVCaptureDevice();
    // The camera whose subject area is watched (nullptr while none is).
    std::shared_ptr<platform::capture::CaptureDevice> subjectAreaCamera() const { return subjectAreaCamera_.lock(); }
    void upgradeOrStartCamera(bool unused);
    void processAfterSessionStart();
    void showNotAvailableCameraAlert();
    void goToHomeForce(bool force);
    void shouldGoToHomeWithCameraCloseModeType(int type);
    void goToHomeWithCameraCloseModeType(int type);
    void cleanupForClose();
    void clearFaceDetectInfo(bool force);
    void willReceiveResignActiveNotification();
    void didEnterBackgroundNotification();
    void didReceiveBecomeActiveNotification();
    void willEnterForegroundNotification();

    // ---- Ratio ----
    // The ratio cycle 1:1 -> 3:4 -> 9:16 -> 3:4 -> 1:1 (1:1 <-> 3:4 without 9:16); a split series
    // under way asks first.
    void changeNextRatioMode();
    void setRatioModeToNext();
    // Re-lays the whole screen for the state's ratio (menus hidden, guides, curtain, preview,
    // sliders, bars, the showing menu, split layout), touches ignored for 0.3 s.
    void processAfterChangeRatio();
    // The sliders, reset button, bars, the showing menu's extra buttons and the split layout
    // for the ratio.
    void refreshCameraViewModeWithAnimation(bool animated);
    // With the circle or line out-focus on, its area shows for 0.5 s and the camera focuses on
    // its centre (after a ratio change).
    void refocusOnOutFocusArea();
    // The viewfinder and the live view laid out for the preview ratio; the crop follows.
    void updateRatioModeWithAnimation(bool animated);

    // The zoom slider's container: 51 points tall, just above the bottom bar and its open menus.
    void updateZoomSliderFrameWithAnimation(bool animated);
    // The exposure slider's container: 58 points wide along the preview's right edge.
    void updateExposureSliderFrameWithAnimation(bool animated);
    void showExposureViewMode(bool show);

    // ---- Sliders ----
    void zoomSlider_didChangeScale_transform(SPXCameraZoomSlider& slider, float scale,
                                             const platform::ui::Transform3D& transform) override;
    // Both sliders stay hidden while the stamp or frame menu shows.
    bool zoomSliderShouldHide() override;
    void exposureSliderDidTouchDown(SPXCameraExposureSlider& slider) override;
    void exposureSlider_didValueChanged(SPXCameraExposureSlider& slider, float exposure) override;
    bool exposureSliderShouldHide() override;
    // The slider's value on the camera (hardware bias) or through the chain's exposure stage.
    void changeExposureValue(float value);
    // The chain's exposure for a slider value on a camera without hardware bias.
    static float chainExposureForSliderValue(float value, bool backCamera);
    std::shared_ptr<SPXCameraZoomSlider> zoomSlider() override { return zoomSlider_; }
    std::shared_ptr<platform::ui::View> zoomSliderContainer() override { return zoomSliderView_; }
    std::shared_ptr<SPXCameraExposureSlider> exposureSlider() override { return exposureSlider_; }
    std::shared_ptr<platform::ui::View> exposureSliderContainer() override { return exposureSliderView_; }

    // ---- Top bar actions (state step, settings store, device, tooltip, statistics) ----
    void cameraTopMenuView_didTapHomeButton(SPXCameraTopMenuView2* bar) override;
    void cameraTopMenuView_didTapCameraToggleButton(SPXCameraTopMenuView2* bar) override;
    void cameraTopMenuView_didTapRatioButton(SPXCameraTopMenuView2* bar) override;
    void cameraTopMenuView_didTapTimerButton(SPXCameraTopMenuView2* bar) override;
    void cameraTopMenuView_didTapFlashButton(SPXCameraTopMenuView2* bar) override;
    void cameraTopMenuView_didTapGridButton(SPXCameraTopMenuView2* bar) override;
    void cameraTopMenuView_didTapFlipButton(SPXCameraTopMenuView2* bar) override;
    void cameraTopMenuView_didTapMuteButton(SPXCameraTopMenuView2* bar) override;
    void cameraTopMenuView_didTapOneTouchButton(SPXCameraTopMenuView2* bar) override;
    void cameraTopMenuView_didTapMoreButton(SPXCameraTopMenuView2* bar) override;
    void cameraTopMenuView_didLongPressGesture(SPXCameraTopMenuView2* bar, platform::ui::GestureRecognizer& recognizer) override;

    // ---- Menu bars ----
    // The top bar at order 9 and the bottom bar at order 10.
    void setupMenuArea();
    // Both bars' buttons and the single-tap and swipe recognisers.
    void enableButtons(bool enabled);
    const std::shared_ptr<SPXCameraTopMenuView2>& topMenuView() const { return topMenuView_; }
    const std::shared_ptr<SPXCameraBottomMenuView>& cameraBottomMenuView() const { return cameraBottomMenuView_; }
    using Button = platform::ui::Button;
    void bottomMenuView_didTapRecentPhotoButton(SPXCameraBottomMenuView* bar, Button& button) override;
    void bottomMenuView_didTapShopButton(SPXCameraBottomMenuView* bar, Button& button) override;
    void bottomMenuView_didTapTakeButton(SPXCameraBottomMenuView* bar, Button& button) override;
    void bottomMenuView_didTapFilterButton(SPXCameraBottomMenuView* bar, Button& button) override;
    void bottomMenuView_didTapSubMenuButton(SPXCameraBottomMenuView* bar, Button& button) override;
    void bottomMenuView_willSubMenuOpen(SPXCameraBottomMenuView* bar, bool open) override;
    void bottomMenuView_didTapStampButton(SPXCameraBottomMenuView* bar, Button& button) override;
    void bottomMenuView_didTapFrameButton(SPXCameraBottomMenuView* bar, Button& button) override;
    void bottomMenuView_didTapSplitShootButton(SPXCameraBottomMenuView* bar, Button& button) override;
    // -1 -> 0 -> 1 -> 2 (when face out-focus is available, else -1) -> -1.
    void bottomMenuView_didTapOutFocusButton(SPXCameraBottomMenuView* bar, Button& button) override;
    // Off -> a random vignette 1-10; on -> 0.
    void bottomMenuView_didTapVignettingButton(SPXCameraBottomMenuView* bar, Button& button) override;
    // Any touch but on the shutter stops a countdown; the top bar's menu folds.
    void bottomMenuView_didTouched_point_event(SPXCameraBottomMenuView* bar, const std::shared_ptr<platform::ui::View>& touched,
                                               Point point, platform::ui::Event* event) override;
    void bottomMenuView_didLongPressGesture(SPXCameraBottomMenuView* bar, platform::ui::GestureRecognizer& recognizer) override;
    bool bottomMenuView_stampDecorated(SPXCameraBottomMenuView* bar, Button& shopButton) override;
    bool bottomMenuView_frameDecorated(SPXCameraBottomMenuView* bar, Button& shopButton) override;

    // ---- Returns from other screens ----
    // A photo picked through the platform's picker: at least 200 pixels each way (else an alert),
    // at most 2560 on its longer side, handed to the owner.
    void imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ViewController* picker,
                                                             const SPXImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::ViewController* picker) override;
    // A modal screen is about to cover the camera; it keeps its session. keepUnbound: the live
    // stamps and frame are not written back to the camera state.
    void willAppearModalView(bool keepUnbound);
    // A changed skin closes the camera (close mode 5); an unchanged one only leaves the skin screen.
    void skinSettingViewController_didCloseMenuView(SPXSkinSettingViewController* controller, bool changed) override;
    // The shop and filter buttons' new marks.
    void checkNewMark() override;
    void frameDownloadViewControllerTapClose() { showShutter_animated(false, true); }
    void stampDownloadViewControllerTapClose() { showShutter_animated(false, true); }
    // Pan to the gallery: refused while a picture is being taken or the out-focus area is edited.
    bool gestureController_shouldBeginGesture() { return !isTakingPicture_ && !isOutFocusLayerShowing(); }
    void gestureControllerDidSelectGallery();
    // ---- Gallery: the pull-up gesture and the recent-photo loader ----
    bool gestureController_shouldBeginGesture(KXGestureController& controller,
                                              platform::ui::PanGestureRecognizer& gesture) override;
    void gestureControllerDidSelectGallery(KXGestureController& controller) override;
    virtual std::shared_ptr<KXGestureController> galleryGestureController() { return galleryGestureController_; }
    void setupGalleryGesture();
    void setupGalleryAssetLoader();
    // The album over the camera on the newest photo, in the photo view.
    void openRecentPhotoAlbum();
    // The album over the camera (kept paused behind it), opened on asset at index, on the screens
    // it was left on (lastAlbumState), or on the newest photo (shouldShowImageEnd); a cancel
    // saves the screen it was left on.
    void presentAlbum_atIndex_lastAlbumState_shouldShowImageEnd(const std::shared_ptr<platform::foundation::Object>& asset,
                                                                std::int32_t index, bool lastAlbumState,
                                                                bool shouldShowImageEnd);
    // A photo picked in the album: its full-screen image to the owner, or, under the minimum
    // size, the helper's alert and the camera started again.
    virtual void goToCropView_imagePickerController(const std::shared_ptr<SPXGalleryMediaInfo>& mediaInfo,
                                                    const std::shared_ptr<platform::ui::NavigationController>& picker);
    // The recent-photo button follows the library's newest photo: a forced load or another photo
    // replaces the thumbnail; the photo already shown, or an empty library, only stops the pie.
    virtual void loadAssetLibrary();
    // The full frame list through the live frame controller (logged while its slot is empty).
    virtual void presentFrameList(const SPXFrameTableState& state);
    // The full stamp list over the camera, in its shop mode, at the state's place.
    virtual void presentStampList(const SPXStampTableState& state);
    void galleryAssetsLoader_didLoadRecentAssets_forceLoad(SPXGalleryAssetLoader& loader,
                                                          const std::vector<std::shared_ptr<SPXGalleryRecentAsset>>& assets,
                                                          bool forceLoad) override;
    unsigned numberOfAssetsForGalleryAssetsLoader(SPXGalleryAssetLoader& loader) override;
    const std::shared_ptr<SPXGalleryAssetLoader>& galleryAssetLoader() const { return galleryAssetLoader_; }
    bool isMaintainSessionMode() const { return isMaintainSessionMode_; }

    // ---- First-launch intro ----
    // Over the screen until swiped past its last page; the volume shutter is off meanwhile.
    void addIntroView();
    void cameraIntroViewDidEndScroll(SPXCameraIntroView& intro) override;
    const std::shared_ptr<SPXCameraIntroView>& introView() const { return introView_; }

    // ---- Pop-up menus and the reset button ----
    // The container of a menu name (1 filters, 2 stamps, 3 frames, 4 split layouts), made on first use.
    std::shared_ptr<SPXCameraToastMenuView> toastMenuViewWithName(std::uint32_t name);
    // Hides every other container, then shows the named one.
    void showToastMenu_animation(std::uint32_t name, bool animated);
    // Both do nothing while the showing menu refuses to hide.
    void hideToastMenuWithAnimation(bool animated);
    void hideToastMenu_animation(std::uint32_t name, bool animated);
    void hideMenuView(const std::shared_ptr<platform::ui::View>& sender);
    void hideMenuView() override { hideMenuView(nullptr); }
    void cleanPreviewArea();
    // The camera deviates from its plain state: shows the reset button unless a pop-up menu shows.
    bool isDeviatingFromPlainState();
    void checkResetStatus();
    void showResetButtonWithAnimation(bool animated);
    void hideResetButtonWithAnimation(bool animated);
    void updateResetButtonFrameWithAnimation(bool animated);
    void tapResetButton();
    void resetStatus();
    const std::shared_ptr<Button>& resetButton() const { return resetButton_; }
    void toastMenuView_willShowMenu(SPXCameraToastMenuView& view, std::uint32_t menuName) override;
    void toastMenuView_willHideMenu(SPXCameraToastMenuView& view, std::uint32_t menuName) override;
    void toastMenuView_didTouched_point(SPXCameraToastMenuView& view, platform::ui::Event* event, Point point) override;
    void toastMenuView_didTapCloseButton(SPXCameraToastMenuView& view, platform::ui::Button& button) override;
    void toastMenuView_didHideMenu(SPXCameraToastMenuView& view, std::uint32_t menuName) override;
    // The state's flash mode on the back camera while on and the camera has a flash; off otherwise.
    void turnOnOffFlash(bool on);
    void turnOnOffFlash() { turnOnOffFlash(true); }
    // Switches cameras (the capture device reports the new one).
    void toggleCamera();
    // The router switches the open camera to the beauty camera (start type 4: front camera,
    // 1:1, series reset) or back to the direct camera (start type 10).
    virtual void changeBeautyCameraMode();
    virtual void changeDirectCameraMode();

    // ---- Calls ----
    // The first call event pauses and stops the session; becoming active starts it again.
    void addCallCenterHander();
    void removeCallCenterHandler();

    // ---- Motion and orientation ----
    void startMotionManager();
    void stopMotionManager();
    // Two thirds of the previous smoothed value plus a third of the reading, per axis; one
    // smoothed value for the whole process.
    static platform::system::Acceleration smoothOutAcceleration(const platform::system::Acceleration& a);
    static void resetSmoothedAccelerationForTesting();
    // The orientation from the smoothed reading (thresholds 0.75 g); a device between positions
    // or lying flat keeps the orientation in force.
    void handleReceiveAccelerationData(const platform::system::Acceleration& a);
    void didChangeOrientation(int orientation);
    void rotateAllMenuView(int orientation);
    // 2 -> down, 3 -> left, 4 -> right, else up.
    static platform::graphics::ImageOrientation imageOrientationFromDeviceOrientation(int orientation);
    // A white veil over the viewfinder fading out in 0.5 s.
    void beginTakePictureFlashAnimation();
    // The ratio's crop again; the chain rebuilt or only updated.
    void updateViewFinderCropArea(bool rebuild);

    // ---- Live chain ----
    void updateFilter_strategyBlock_completionBlockBlock(bool isNew, const Block& strategy, Block completion);
    void updateFilter(bool isNew) { updateFilter_strategyBlock_completionBlockBlock(isNew, nullptr, nullptr); }
    void prepareFilter(Block completion) { updateFilter_strategyBlock_completionBlockBlock(true, nullptr, std::move(completion)); }
    void prepareFilter() { prepareFilter(nullptr); }
    void removeAllTargets();
    // The centred crop of the camera picture kept by the current ratio (fractions of the buffer).
    void updateVignettingAreaRect();

    // ---- Shutter ----
    void handleTakeButton();
    void startTimer();
    void killTimer();
    void cancelAllTimer() { killTimer(); }
    void updateCounter();
    static int timerCountWithTimerMode(std::uint32_t mode);
    void takePictureAction();
    void takePictureProcess(const std::shared_ptr<SPXCameraShootInfo>& shootInfo);
    // Image orientation for a device orientation: 3 -> left, 4 -> right, else up.
    static platform::graphics::ImageOrientation imageOrientationForShot(std::int32_t deviceOrientation);
    // A volume-button press takes a picture while the screen holds the watcher.
    void addVolumeButtonHandler();
    void removeVolumeButtonhandler();
    // An alert of the app stands over the screen, seen and waiting for its answer: on the top
    // window above the view that holds the camera's screen, neither hidden, transparent nor
    // fading away once answered. One left under a screen (unseen, never answerable) holds
    // nothing back.
    bool isCoveredByAlert() const;

    // ---- Shutter curtain ----
    // The curtain counts as showing exactly when its alpha is 1.
    bool isShowingShutter() const;
    // An animated hide is dropped while the curtain still moves, unless forced or switching cameras.
    void showShutter_animated_isToForce(bool show, bool animated, bool force);
    virtual void showShutter_animated(bool show, bool animated) { showShutter_animated_isToForce(show, animated, false); }
    void didShowShutter(bool shown);
    bool isShutterAnimating() const { return isShutterAnimating_; }
    // Re-applying the modes to the guide.
    void showTimerCountIfNeeded();
    void showGridIfNeededWithAnimation(bool animated);
    void showInclinometerIfNeeded();
    void showOneTouchGuideIfNeeded();
    // Focus back to continuous auto focus at the viewfinder's centre (or the out-focus centre);
    // nothing while the one-touch pointer is dragged.
    void changeToContinuousAutoFocus();
    // The scene under a tap focus changed (the camera watches it after a tap).
    void subjectAreaDidChange();
    // Continuous focus began adjusting: the indicator shows where, unless it already shows.
    void cameraManager_didChangeAdjustingFocus(SPXCamManager* manager, const platform::foundation::Dictionary& change) override;
    // The one-touch pointer: the focus mark always shown with its handle, its pan enabled.
    void showOneTouchFocus(bool show);
    void showOneTouchFocusIfNeeded();

    // ---- Shot processing ----
    void processProcessedImage_shootInfo(ImagePtr image, const std::shared_ptr<SPXCameraShootInfo>& shootInfo);
    ImagePtr getDecoratedImage_vignettingAreaRect(const ImagePtr& image, platform::graphics::Rect vignettingAreaRect);
    platform::foundation::Dictionary currentCaptureMetaData(const ImagePtr& image);
    void resumeCameraAfterCapturePhoto();
    void recoverCameraManagerBufferSize();
    // The timer count, the one-touch pointer and the split thumbnails back after a shot.
    void recoverGuideAfterCapturePhoto();
    // Cancels a recogniser that has begun (disabled and enabled again).
    static void cancelGesture(const std::shared_ptr<platform::ui::GestureRecognizer>& recognizer);
    void releaseTakeActionHolding();
    // A shot without an image: a split series starts over; the shutter is released.
    void takeActionFailProcess();
    // The photo-library service's reports of an edited image's save, passed to the owner on the
    // main queue. Nothing in the system sends them yet: the library service has no camera
    // delegate, since the older save road that would report is not built.
    void cameraManager_didFinishEditedImageSaved(const platform::foundation::Dictionary& info);
    void cameraManager_didFailEditedImageSaved(const platform::foundation::Dictionary& info);
    bool checkAvailableDiskSpace();
    // A shot the library did not take: the alert "Unable to save image" with the cause the error
    // tells and, when the writer kept the photo, that it will be added (SPXSaveFailure), unless
    // one still shows. Main thread.
    static void showSaveFailureAlert(const std::optional<platform::foundation::Error>& error);
    // The writer's kept shots offered to the library again (when the camera appears and when the
    // app comes back); the recent-photo button reloads when any went in.
    void importKeptShots();
    bool isMirrorModeOff() const;
    bool isNeedDecoImage() const;
    // The kept shot's thumbnail (recentPhotoThumbnail) on the recent-photo button with the saving
    // pie running; the album position is forgotten.
    void updateRecentPhoto(const ImagePtr& thumbnail);
    // The older picker's album position (the status manager's) and the gallery's remembered screens.
    void forgetAlbumPosition();
    // The recent-photo button's picture of a shot: a 156-pixel square at the photo's scale, cut
    // from its centre, drawn at high quality. Thread-safe; nullptr without an image.
    static ImagePtr recentPhotoThumbnail(const ImagePtr& image);
    // A split series' merged photo over the screen for 2 s (a touch hides it sooner); a single
    // shot shows none.
    void showPreviewAfterShoot(const ImagePtr& image);
    void setupShootPreview();
    void updateShootPreviewFrame();
    void hideShootPreview();
    const std::shared_ptr<platform::ui::Button>& shootPreviewImageView() const { return shootPreviewImageView_; }
    // Runs block on the main thread: at once there, else waits for it (bounded).
    static void runToMainThread(const Block& block);

    // ---- Capture device reports ----
    void cameraManager_didDetectedFace_faceCount(SPXCamManager* manager, const SPXFaceDetectInfo* faces,
                                                 int faceCount) override;
    void cameraManager_didNotDetectedFace_faceCount(SPXCamManager* manager, SPXFaceDetectInfo info,
                                                    int faceCount) override;
    void cameraManager_didReceiveSessionStartNotification(SPXCamManager* manager, const Notification& n) override;
    void cameraManager_didReceiveSessionStopNotification(SPXCamManager* manager, const Notification& n) override;
    void cameraManager_didChangeToBackCamera(SPXCamManager* manager, int type) override;
    void cameraManager_didChangeToFrontCamera(SPXCamManager* manager, int type) override;
    void assetWriter_didAcquireAssetIdentifier(const std::shared_ptr<SPXAssetWriter>& writer,
                                               const std::optional<std::string>& identifier) override;

    // ---- Viewfinder gestures (their host) ----
    void registerGesture();
    std::shared_ptr<platform::ui::View> screenView() override { return view(); }
    std::shared_ptr<platform::ui::View> captureView() override { return captureView_; }
    std::optional<platform::graphics::Rect> focusViewFrame() override;
    // One-touch mode shoots; otherwise the camera focuses at the tapped point.
    void handleSingleTap(platform::ui::TapGestureRecognizer& tap) override;
    // Swipes left and right step through the live filters (the filter picker's), down switches
    // cameras.
    void handleSwipeLeft() override;
    void handleSwipeRight() override;
    void handleSwipeDown() override;
    void changeZoomScale_transform(float scale, const platform::ui::Transform3D& transform) override;
    // The viewfinder's long press and stamp pan go to the live stamp canvas.
    bool stickerCanvasHandlesPoint(Point point) override;
    void handleStickerPanGesture(platform::ui::PanGestureRecognizer& pan) override;
    void handleLongPressGesture(platform::ui::LongPressGestureRecognizer& press) override;
    float liveZoomScale() override;
    // Focus and exposure at a capture-view point (type 1 a tap, 2 the one-touch pointer at rest).
    void focusToPoint_focusType(Point point, int focusType) override;
    // Shows the focus mark closing in on a point of the capture view (types 0 automatic, 1 tap,
    // 2 the one-touch pointer) and hides it again 1.1 s (2.25 s after a tap) later; nothing while
    // the shutter curtain shows.
    void beginFocusAnimationWithPoint_focusType(Point point, int focusType);
    int outFocusingType() override;
    const std::shared_ptr<SPXCameraViewfinderGestures>& viewfinderGestures() const { return viewfinderGestures_; }

    // ---- Live decoration answers ----
    void liveController_didChangeDecoStatus(SPXLiveController* controller, bool decorated) override;
    // A layout other than the current one during a series asks first.
    bool splitShootController_shouldTapSplitShootThumbnailIndex(SPXSplitShootController& controller,
                                                               std::int32_t index) override;
    void splitShootController_didSelectSplitShootIndex(SPXSplitShootController& controller, std::int32_t index) override;
    void splitShootControllerWillAppearMenu(SPXSplitShootController& controller) override;
    void splitShootControllerWillDisAppearMenu(SPXSplitShootController& controller) override;
    // The live controllers' answers that need no controller of their own: the filter list's
    // (a long press at a catalogue index sets that look), the out-focus type, and the stamp and
    // frame menus. The owners' delegate methods call these.
    void liveFilterControllerWillAppearMenu();
    void liveFilterControllerWillChangeToFilterModel_randomForward(const std::string& filterName, bool forward);
    void liveFilterControllerDidChangeFilterIndex() override;
    void liveFilterController_didLongpressAtIndex(long index);
    void FXController_didChangeOutFocusType(std::int32_t type);
    // ---- Live filter controller ----
    void liveFilterControllerWillAppearMenu(SPXLiveFilterController* controller) override;
    void liveFilterControllerWillDisAppearMenu(SPXLiveFilterController* controller) override;
    void liveFilterControllerWillChangeToFilterModel_randomForward(const std::shared_ptr<SPXFilterModel>& model,
                                                                   bool forward) override;
    // The owner opens the order editor with the menu view as its delegate.
    void liveFilterControllerDidTapFilterSettingButton_menuView(SPXLiveFilterController* controller,
                                                                const std::shared_ptr<SPXLiveFilterMenuView>& menuView) override;
    void liveFilterController_shouldHideRandomButton(SPXLiveFilterController* controller, bool hide) override;
    void liveFilterControllerDidPopView(SPXLiveFilterController* controller) override;
    void liveFilterController_didLongpressAtIndex(SPXLiveFilterController* controller, std::uint64_t index) override;
    // Records the use of the applied look before a shot (look 0 is not counted).
    void updateUseLiveFilter();
    // ---- Live out-focus controller ----
    void FXController_willMenuAppear(SPXLiveFXController* controller, bool appear) override;
    // The overlay takes the screen's view for points and gestures and goes to order 5.
    void FXController_didOutfocusViewInit(SPXLiveFXController* controller,
                                          const std::shared_ptr<SPXOutFocusView>& outFocusView) override;
    // While the area is dragged its blur is off and the bars fade over a transparent background.
    void FXController_didBeginOutFocusGesture(SPXLiveFXController* controller,
                                              platform::ui::GestureRecognizer& recognizer) override;
    void FXController_didChangeOutFocusGesture(SPXLiveFXController* controller,
                                               platform::ui::GestureRecognizer& recognizer) override;
    void FXController_didStayOutFocusGesture(SPXLiveFXController* controller,
                                             platform::ui::GestureRecognizer& recognizer) override;
    // Focus at the area's centre, the chain rebuilt with the new geometry, the bars back.
    void FXController_didEndOutFocusGesture(SPXLiveFXController* controller,
                                            platform::ui::GestureRecognizer& recognizer) override;
    void FXController_didChangeOutFocusType(SPXLiveFXController* controller, std::int32_t type) override;
    void FXController_didChangeVignettingType(SPXLiveFXController* controller, std::int32_t type) override;
    // The sharp area shows (circle or band at a non-zero opacity): viewfinder touches edit it.
    bool isOutFocusLayerShowing() override;
    void handleCameraPanGesture(platform::ui::PanGestureRecognizer& pan) override;
    void handleRotationGesture(platform::ui::RotationGestureRecognizer& rotation) override;
    void changeOutFocusWithPinchGesture(platform::ui::PinchGestureRecognizer& pinch) override;
    // ---- Live stamp controller ----
    // A stamp selected while its menu is hidden opens the stamp menu.
    void stickerCanvasDidSelectLayer() override;
    // A pinch on the canvas zooms the preview (or resizes the out-focus area while it shows).
    void processPinchGesture(platform::ui::GestureRecognizer& pinch) override;
    // Capture view, frame overlay, sticker canvas and its gesture view back at orders 0 to 3.
    void sendSubviewToOriginal() override;
    void handleLiveStampButton(platform::ui::Button* sender) override;
    void liveStampControllerDidChangeStampCount(SPXLiveStampController* controller) override;
    // While a stamp is dragged, scaled or turned the canvas lies above everything and the bars
    // fade where the preview shows through them.
    void liveStampControllerDidBeginHandling() override;
    void liveStampControllerDidEndHandling() override;
    void liveStampControllerWillAppearMenu(SPXLiveStampController* controller) override;
    void liveStampControllerWillDisAppearMenu(SPXLiveStampController* controller) override;
    void liveStampController_willEnterStampDetail(SPXLiveStampController* controller, bool enter) override;
    // A photo stamp chosen in the photo-stamp history that the gallery opened over the camera: the
    // live stamp menu places it over the viewfinder and closes the gallery.
    void postPhotoStampHistoryTableViewController_didFinishWithPhotoStamp(SPXPostStampHistoryTableViewController* history,
                                                                          std::int64_t stampId) override;
    void postStampHistoryTableViewControllerDidDismissViewController() override {}
    // The photo-stamp history the gallery's album bar opens: its chosen stamp comes here.
    std::shared_ptr<platform::ui::ViewController> photoStampHistoryViewControllerForMenubar(
        std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> menubar) override;
    // With one-touch shooting, a gesture that ends with no stamp selected shoots (answer YES).
    bool liveStampController_didHandlingGesture(SPXLiveStampController* controller,
                                                platform::ui::GestureRecognizer& gesture) override;
    // The stamp menu's full-screen views: the decoration picker (0) binds the stamp and frame
    // menus to it; every one keeps the session.
    void willAppearModalView(std::int32_t code) override;
    // Not while the stamp menu shows.
    bool isOneTouchAvailable() const;
    // Zoom 1, the stamp canvas unzoomed without animation.
    void resetZoomScale();
    void liveDecorationMenuWillAppear();
    void liveDecorationMenuWillDisAppear();
    void liveFrameControllerDidChangeStatus();
    // Chooses a split-shoot layout (0 none): a changed layout starts its series over.
    void changeSplitshootIndex(std::int32_t index);
    const std::shared_ptr<SPXLiveController>& liveController() const { return liveController_; }
    bool isDecorated() const { return isDecorated_; }

    // ---- Contract ----
    virtual std::int64_t cameraStartType() const { return cameraStartType_; }
    virtual void setIsSkipAVCaptureSessionStartRunning(bool skip) { isSkipAVCaptureSessionStartRunning_ = skip; }
    // Abandons the split series: the next shot index and the section images reset.
    virtual void resetSplitshoot();
    // After each non-final split shot: with a timer mode the next section gets its countdown.
    void startSplitShootInterval();
    // The section the next split shot fills (0 outside split shooting).
    std::int32_t nextSectionIndex() const;

    // ---- State ----
    const std::shared_ptr<SPXCamManager>& camManager() const { return camManager_; }
    const std::shared_ptr<SPXFilterManager>& filterManager() const { return filterManager_; }
    const std::shared_ptr<SPXSplitShootSectionManager>& sectionManager() const { return sectionManager_; }
    const std::shared_ptr<FilterFioro>& filterFioro() const { return filterFioro_; }
    const _tFiterFioroParam& filterFioroParam() const { return filterFioroParam_; }
    const std::shared_ptr<RastelView>& liveFilterView() const { return liveFilterView_; }
    const std::shared_ptr<SPXCameraGuideView>& guideView() const { return guideView_; }
    const std::shared_ptr<SPXCameraFocusView>& cameraFocusView() const { return cameraFocusView_; }
    std::shared_ptr<RastelOutput> cameraOutput() const;
    int faceCount() const;
    bool cameraCaptureOn() const { return cameraCaptureOn_; }
    bool isTakingPicture() const { return isTakingPicture_; }
    int cameraCloseModeType() const { return cameraCloseModeType_; }
    int cameraSupportType() const { return cameraSupportType_; }
    int currentTimerNumer() const { return currentTimerNumer_; }
    int deviceOrientation() const { return deviceOrientation_; }
    void setDeviceOrientation(int orientation) { deviceOrientation_ = orientation; }
    bool isFirstLanuch() const { return isFirstLanuch_; }
    const std::shared_ptr<SPXCustomAlertView>& notAvailableCameraAlertView() const { return notAvailableCameraAlertView_; }
    const std::shared_ptr<platform::dispatch::OperationQueue>& photoSaveQueue() const { return photoSaveQueue_; }
    const std::shared_ptr<SPXAssetWriter>& assetWriter() const { return assetWriter_; }
    void setAssetWriter(std::shared_ptr<SPXAssetWriter> writer) { assetWriter_ = std::move(writer); }
    // The session preset the camera opens with (tests ask for small frames).
    static std::optional<std::string>& sessionPresetOverride();

protected:
    // The gallery door of the album roads (initWithDelegate:).
    virtual std::shared_ptr<SPXGalleryController> newGalleryController(std::weak_ptr<SPXGalleryControllerDelegate> delegate);
    // The live hub over the capture view (a test hands in a hub of its own).
    virtual std::shared_ptr<SPXLiveController> newLiveController(const std::shared_ptr<platform::ui::View>& parentView);

private:
    std::weak_ptr<SPXCameraViewControllerDelegate> delegate_;
    platform::graphics::Point continuousFocusViewPoint();
    std::shared_ptr<SPXCameraViewController> self();
    void requestStampDataAfterDelay(double delay);
    // The one not-available alert with the text of key (nothing while one shows).
    void showNotAvailableCameraAlertWithKey(const char* key);
    void requestFrameDataAfterDelay(double delay);
    void requestCheckNewMarkAfterDelay(double delay);
    // Cancels the pending delayed requests of the screen and of its live stamp and frame controllers.
    void cancelPendingRequests();
    void fadeBarsForOutFocus(float alpha);
    void fillFilterParam();
    // Empties the five face records (under the face lock).
    void clearFaceRecords();
    void wireNewChain(const std::shared_ptr<RastelOutput>& start, const std::shared_ptr<RastelOutput>& end,
                      bool captureOn, const Block& completion);
    void onSessionStopped();
    // pendingHold keeps the shot pending for a quit until the writer has it; its keepable input
    // is cleared once the writer's save call returned (the writer's own save keeps it from then).
    void queueSave(platform::foundation::Data data, platform::foundation::Dictionary metadata, std::string key,
                   std::shared_ptr<void> pendingHold);

    std::shared_ptr<SPXCameraStatusManager> statusManager_;
    std::shared_ptr<SPXFilterManager> filterManager_;
    std::shared_ptr<SPXSplitShootSectionManager> sectionManager_ = std::make_shared<SPXSplitShootSectionManager>();
    std::shared_ptr<SPXLiveController> liveController_;
    std::shared_ptr<SPXCameraViewfinderGestures> viewfinderGestures_;
    bool isDecorated_ = false;
    std::shared_ptr<SPXCamManager> camManager_;
    std::shared_ptr<FilterFioro> filterFioro_;
    _tFiterFioroParam filterFioroParam_;
    std::shared_ptr<platform::ui::View> captureView_;
    std::shared_ptr<RastelView> liveFilterView_;
    std::shared_ptr<SPXCameraGuideView> guideView_;
    std::shared_ptr<SPXCameraFocusView> cameraFocusView_;
    std::shared_ptr<platform::ui::View> zoomSliderView_;
    std::shared_ptr<SPXCameraZoomSlider> zoomSlider_;
    std::shared_ptr<platform::ui::View> exposureSliderView_;
    std::shared_ptr<SPXCameraExposureSlider> exposureSlider_;
    std::shared_ptr<SPXCameraTopMenuView2> topMenuView_;
    std::shared_ptr<SPXCameraBottomMenuView> cameraBottomMenuView_;
    std::shared_ptr<SPXCameraIntroView> introView_;
    std::shared_ptr<SPXGalleryController> galleryController_;
    std::shared_ptr<KXGestureController> galleryGestureController_;
    std::shared_ptr<SPXGalleryAssetLoader> galleryAssetLoader_;
    std::map<std::uint32_t, std::shared_ptr<SPXCameraToastMenuView>> toastMenuDictionary_;
    std::shared_ptr<Button> resetButton_;
    std::shared_ptr<platform::ui::Label> resetLabel_;
    bool isShutterAnimating_ = false;
    bool isTogglingCamera_ = false;
    mutable std::mutex chainMutex_;  // cameraOutput is written on the processing queue
    std::shared_ptr<RastelOutput> cameraOutput_;
    mutable std::mutex faceMutex_;
    SPXFaceDetectInfo faceDetectInfo_[5];
    int faceCount_ = 0;
    bool cameraCaptureOn_ = false;
    bool buildingShotChain_ = false;  // the shot's own rebuild, let through while a capture is on
    float exposureValue_ = 0;
    std::shared_ptr<SPXAssetWriter> assetWriter_;
    std::shared_ptr<platform::ui::View> shootPreviewShadowView_;
    std::shared_ptr<platform::ui::Button> shootPreviewImageView_;
    std::uint64_t shootPreviewGeneration_ = 0;  // a hide scheduled for an older preview is dropped
    std::shared_ptr<platform::dispatch::OperationQueue> photoSaveQueue_;
    std::shared_ptr<platform::dispatch::Timer> countTimer_;
    int currentTimerNumer_ = 0;
    bool isTakingPicture_ = false;
    int cameraCloseModeType_ = 0;
    int cameraSupportType_ = 0;
    std::int64_t cameraStartType_ = 0;
    bool isMaintainSessionMode_ = false;
    bool isSkipAVCaptureSessionStartRunning_ = false;
    bool isFirstLanuch_ = true;
    bool isEnterBackground_ = false;
    int deviceOrientation_ = 1;
    int prevDeviceOrientation_ = 1;
    std::string userLanguage_;
    std::map<unsigned, std::weak_ptr<platform::ui::View>> subViewDic_;
    std::shared_ptr<SPXCustomAlertView> notAvailableCameraAlertView_;
    std::vector<platform::foundation::ObserverToken> observers_;
    platform::foundation::ObserverToken subjectAreaObserver_;
    std::weak_ptr<platform::capture::CaptureDevice> subjectAreaCamera_;
    std::optional<platform::foundation::Dictionary> lastCaptureMetadata_;
    std::shared_ptr<platform::system::VolumeButtonWatcher> volumeButtonHandler_;
    std::shared_ptr<platform::system::CallCenter> callCenter_;
    std::shared_ptr<platform::system::MotionManager> motionManager_;
};
