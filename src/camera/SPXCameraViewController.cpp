/*
 * Runs the camera screen: it opens the camera, feeds its frames through a filter chain to the live
 * preview, and takes single photos or split series. Choices made with taps, sliders and menus go
 * into statusManager_; fillFilterParam copies that state into the filter parameters, for the chain
 * in use or for a new one that wireNewChain connects. A shot goes from takePictureAction through
 * takePictureProcess to processProcessedImage_shootInfo and, if it is kept, queueSave, and the
 * larger buffers and disabled controls it needed are put back on the way. viewDidLoad has to run
 * first, since it creates the state, views and camera the other methods use. Interface work
 * belongs on the main queue, while chainMutex_ and faceMutex_ guard the chain's last stage and the
 * face records.
 */
#include "camera/SPXCameraViewController.h"

#include <algorithm>
#include <future>

#include "camera/SPXCameraFocusView.h"
#include "camera/SPXCameraGuideView.h"
#include "camera/SPXSplitshootThumbnailView.h"
#include "catalogue/SPXPostDecoList.h"
#include "filters/FilterFioro.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXOutFocusView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraUtils.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXImageMetadataHelper.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXLocationUpdates.h"
#include "foundation/SPXMath.h"
#include "foundation/SPXSaveFailure.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility+View.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryLastInfo.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "gpu/RastelView.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/Timer.h"
#include "platform/dispatch/WorkMeter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/system/CallCenter.h"
#include "platform/system/MotionManager.h"
#include "platform/system/VolumeButtonWatcher.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/RenderSnapshot.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCommonTooltip.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXGuideTooltipView.h"
#include "ui/SPXSmartTooltip.h"

using platform::dispatch::DispatchQueue;
using platform::foundation::Dictionary;
using platform::foundation::Notification;
using platform::foundation::NotificationCenter;
using platform::graphics::ImageOrientation;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Application;
using platform::ui::View;

namespace {

constexpr double kSaveWait = 30.0;        // the longest a save waits for the photo writer, and its encoding may stand still
constexpr double kMainThreadWait = 10.0;  // the longest runToMainThread waits
constexpr double kSectionWait = 5.0;      // the longest a split section waits for the camera
// Compared with the whole megabytes reported free: 20 still lets a shot through, 19 refuses it.
constexpr std::uint64_t kMinimumFreeMB = 20;
constexpr const char* kAuthorizationDeterminedNotification = "kAVAuthorizationDeterminedVideoCheckNotification";

// Shorthand for actions filed under the camera's tap area without a document. Filter swipes and
// split choices carry a document id, so they call the tracker directly.
void tap(const char* action) { TapsyTracker::didClickWithAreaId_action("cmr_tap", action); }

}  // namespace

// The save queue runs one operation at a time, so photos are written in the order they were taken,
// and queueSave can tell from the operation count whether another save is still waiting. The
// language is remembered so that viewWillAppear notices when it has changed.
SPXCameraViewController::SPXCameraViewController() {
    userLanguage_ = SPXSettings::getQBLanguageCode();
    photoSaveQueue_ = std::make_shared<platform::dispatch::OperationQueue>();
    photoSaveQueue_->setMaxConcurrentOperationCount(1);
}

SPXCameraViewController::~SPXCameraViewController() {
    // Frames may still be flowing: none is reported or processed once this returns, so nothing
    // below goes while a frame reaches it.
    if (camManager_) camManager_->closeFrameDelivery();
    // Needs liveController_ still in place: the delayed requests are filed under the stamp and
    // frame controllers as well as under this object, and are found again by those pointers.
    cancelPendingRequests();
    if (guideView_) guideView_->stopFilterNameAnimation();
    if (liveController_) liveController_->cleanResource();
    forgetAlbumPosition();
    observers_.clear();
    volumeButtonHandler_.reset();
    stopMotionManager();
    removeCallCenterHandler();
    if (countTimer_) countTimer_->invalidate();
    if (camManager_) {
        // The delegate is cleared before the capture is stopped, so that the stop is not reported
        // to an object that is being destroyed.
        camManager_->setCameraManagerDelegate(nullptr);
        camManager_->removeObservers();
        camManager_->stopCameraCapture();
    }
    // The memory kept for the next still (tens of megabytes a shot) goes with the camera, not
    // half a minute later on the screen that follows.
    platform::graphics::PixelMemoryPool::releaseKeptMemory();
}

// The screen has to be owned by a shared pointer, since self() relies on shared_from_this. An
// instance made on the stack would fail at the first callback it sets up.
std::shared_ptr<SPXCameraViewController> SPXCameraViewController::make() {
    return std::make_shared<SPXCameraViewController>();
}

// Hands out a reference to one static value, so a caller sets the preset by assigning to the
// result. setupCameraArea reads it once, when it opens the camera, so a value set after
// viewDidLoad has no effect on that screen. When present it wins over the preset chosen by device
// type.
std::optional<std::string>& SPXCameraViewController::sessionPresetOverride() {
    static std::optional<std::string> preset;
    return preset;
}

// The base class supplies shared_from_this, so the pointer is cast back to this class. It can't be
// used in the constructor or the destructor, when no shared pointer owns the object. Callbacks
// keep the result only as a weak pointer, so a pending timer or notification doesn't keep a closed
// screen alive.
std::shared_ptr<SPXCameraViewController> SPXCameraViewController::self() {
    return std::dynamic_pointer_cast<SPXCameraViewController>(shared_from_this());
}

// ---- Set-up ------------------------------------------------------------------------------------

int SPXCameraViewController::toggleCameraSupportTypeToBack() {
    // The result is a code that setupCameraArea reads: 100 and 102 open the front camera, other
    // values the back one. Support types 1 and 2 therefore give a front code here although the
    // back camera was asked for, while types 3, 5 and 7 give 103 and the rest 101, both back.
    switch (SPXUtility::cameraSupportType()) {
    case 1: return 102;
    case 2: return 100;
    case 3: case 5: case 7: return 103;
    default: return 101;
    }
}

// The counterpart for the front camera, with the same codes. Types 3 and 4 give 103 and 101, which
// setupCameraArea opens as the back camera; the others give 102 or 100, both front.
int SPXCameraViewController::toggleCameraSupportTypeToFront() {
    switch (SPXUtility::cameraSupportType()) {
    case 1: case 5: case 7: return 102;
    case 3: return 103;
    case 4: return 101;
    default: return 100;
    }
}

// The order matters. The shared state is reset for the start type before any set-up reads a ratio
// or mode from it, the filter manager exists before the live controller is given it, and the
// capture view exists before the live controller is built on it. The ratio layout comes after all
// the views it moves.
void SPXCameraViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    view()->setClipsToBounds(true);
    view()->setBackgroundColor(UIColorSPXAdditions::colorWithRGB(0x23282F));
    cameraStartType_ = SPXSettings::getCameraStartType();
    statusManager_ = SPXCameraStatusManager::sharedInstance();
    statusManager_->resetWithCameraStartType(cameraStartType_);
    filterManager_ = std::make_shared<SPXFilterManager>();
    // A writer that was already set before the view loaded is kept; only a missing one is created
    // here.
    if (!assetWriter_) assetWriter_ = SPXAssetWriter::assetWriterWitDelegate(self());
    setupCameraSupportType();
    setupCameraArea();
    setupLiveController();
    setupGuideView();
    setupSliderAndFocusView();
    setupMenuArea();
    // The ratio's layout: the preview's pixel size, the kept part of the camera picture, the
    // sliders, the bars, the out-focus area and the live frame.
    recoverCameraManagerBufferSize();
    // Without animation the frames are set with a duration of 0, so the first layout is in place
    // before the screen shows. The grid and the level still follow 0.05 seconds later.
    updateRatioModeWithAnimation(false);
    registerGesture();
    refreshCameraViewModeWithAnimation(false);
    showOneTouchGuideIfNeeded();
    showOneTouchFocusIfNeeded();
    showTimerCountIfNeeded();
    showGridIfNeededWithAnimation(true);
    turnOnOffFlash();
    // Without a usable camera no session start will be reported, and that report is what normally
    // leads to the first-launch work. It is done here instead, so the live menus are still built.
    if (!SPXUtility::isAvaiableCamera() && isFirstLanuch_) processAfterSessionStart();
}

// The beauty camera, start type 4, remembers its side under a setting of its own, apart from the
// other start types. In both settings 1 means front and any other value means back.
void SPXCameraViewController::setupCameraSupportType() {
    const std::int64_t setting =
        cameraStartType_ == 4 ? SPXSettings::getBeautyCameraStartType() : SPXSettings::getCommonCameraStartType();
    cameraSupportType_ = setting == 1 ? toggleCameraSupportTypeToFront() : toggleCameraSupportTypeToBack();
}

// Builds the bottom layer of the screen, the preview, and then opens the camera that fills it. The
// support code from setupCameraSupportType must be set by now, since it decides which side is
// opened.
void SPXCameraViewController::setupCameraArea() {
    const unsigned ratio = statusManager_->getCameraPreviewRatio();
    captureView_ = std::make_shared<View>(SPXCameraViewLayout::captureViewFrameWithPreviewRatio(ratio));
    captureView_->setBackgroundColor(platform::graphics::Color::clear());
    captureView_->setClipsToBounds(true);
    // Order 0 is the lowest place, so the frame overlay, stamps, guides and sliders that follow
    // all lie above the preview.
    addSubView_atOrder(captureView_, 0);

    liveFilterView_ = RastelMake<RastelView>(SPXCameraViewLayout::liveFilterViewFrameForCameraPreviewRatio(ratio));
    liveFilterView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    liveFilterView_->setFillMode(2);
    liveFilterView_->setBackgroundColor(platform::graphics::Color::clear());
    captureView_->addSubview(liveFilterView_);

    statusManager_->setDevicePositionMode(1);
    auto position = platform::capture::CaptureDevicePosition::Back;
    // The state's position mode and the position handed to the camera change together: mode 0 is
    // front, mode 1 is back. Filter parameters, flash and exposure read the mode later and would
    // treat the picture as the other camera's if the two differed.
    if (cameraSupportType_ == 100 || cameraSupportType_ == 102) {
        statusManager_->setDevicePositionMode(0);
        position = platform::capture::CaptureDevicePosition::Front;
    }
    // The photo preset is the default, device types 5 and 6 get 640x480, and the override, applied
    // last, wins over both.
    std::string preset = platform::capture::kAVCaptureSessionPresetPhoto;
    const int type = SPXUtility::deviceType();
    if (type == 5 || type == 6) preset = platform::capture::kAVCaptureSessionPreset640x480;
    if (sessionPresetOverride()) preset = *sessionPresetOverride();

    camManager_ = SPXCamManager::initWithSessionPreset_cameraPosition(preset, position);
    // The screen goes on without a camera manager, so its layout and menus still work. The pointer
    // stays null from here on, which is why its users test it first.
    if (!camManager_) {
        platform::foundation::log("SPXCameraViewController: the camera could not be opened");
    } else {
        camManager_->setCameraManagerDelegate(self());
        camManager_->setCameraBackgroundView(captureView_);
        camManager_->resetFrameRate_completion(0, nullptr);
        camManager_->setOutputImageOrientation(1);
        if (RastelVideoCamera::isFrontFacingCameraPresent()) camManager_->setHorizontallyMirrorFrontFacingCamera(true);
        // The preview works on a limited buffer. takePictureAction raises the size for a shot, and
        // recoverCameraManagerBufferSize applies this same limit again afterwards.
        camManager_->setSampleBufferSize(SPXCameraUtils::limitedFrameBufferSizeWithVideoOutputSize(camManager_->videoOutputSize()));
    }
    clearFaceRecords();
    filterFioro_ = std::make_shared<FilterFioro>();
    // The veil outside the ratio's crop takes the skin's background colour.
    if (auto mask = SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(30)->alpha(0.8f))) {
        filterFioro_->updateMaskColor(*mask);
    }
    // The manager starts observing before the capture starts, so that the start itself is
    // observed.
    if (camManager_) camManager_->addObservers();
    startMotionManager();
    if (camManager_) camManager_->startCameraCapture();
}

std::shared_ptr<SPXLiveController> SPXCameraViewController::newLiveController(
    const std::shared_ptr<platform::ui::View>& parentView) {
    return SPXLiveController::create(parentView, self());
}

// Returns at once when the controller exists, so processAfterSessionStart can call it again
// without building a second set of menus. This screen is the delegate for all six roles, and they
// are set before the sub-controllers are asked for.
void SPXCameraViewController::setupLiveController() {
    if (liveController_) return;
    liveController_ = newLiveController(captureView_);
    const auto me = self();
    SPXLiveController::Delegates delegates;
    delegates.hub = me;
    delegates.filter = me;
    delegates.stamp = me;
    delegates.frame = me;
    delegates.splitShoot = me;
    delegates.fx = me;
    liveController_->setDelegate(delegates);
    liveController_->setLiveFilterManager(filterManager_);
    liveController_->liveSplitShootController()->setSectionManager(sectionManager_);
    // The frame overlay and the stamp layers go into the main view, not into the capture view.
    // That fixes their stacking at orders 1 to 3 above the preview, and it is why
    // getDecoratedImage_vignettingAreaRect has to convert screen positions into photo pixels.
    if (auto frame = liveController_->liveFrameController()) {
        if (auto overlay = frame->frameImageView()) addSubView_atOrder(overlay, 1);
    }
    if (auto stamp = liveController_->liveStampController()) {
        if (auto canvas = stamp->stickerCanvas()) addSubView_atOrder(canvas, 2);
        if (auto gestures = stamp->gestureView()) addSubView_atOrder(gestures, 3);
    }
}

void SPXCameraViewController::registerGesture() {
    viewfinderGestures_ = std::make_shared<SPXCameraViewfinderGestures>(self());
    viewfinderGestures_->registerGesture();
    setupGalleryGesture();
}

std::optional<Rect> SPXCameraViewController::focusViewFrame() {
    if (!cameraFocusView_) return std::nullopt;
    return cameraFocusView_->frame();
}

// Works through the possible meanings of a tap in order of precedence: the stamp canvas, closing a
// menu, one-touch shooting, and last of all focusing. Each step that claims the tap returns, so a
// tap that closes a list does not also move the focus.
void SPXCameraViewController::handleSingleTap(platform::ui::TapGestureRecognizer& tap) {
    // The stamp menu's canvas takes the taps meanwhile.
    if (auto stamp = liveController_ ? liveController_->liveStampController() : nullptr; stamp && stamp->isStampMode()) return;
    // Menus 1 and 3 are not closed yet, only the focus mark and the sliders are put away; the menu
    // itself closes further down, and only if the tap fell on the preview. With any other menu
    // value hideMenuView runs at once, wherever the tap was.
    const std::uint32_t menu = statusManager_->currentShowingToastMenuName();
    if (menu == 1 || menu == 3) {
        if (cameraFocusView_) cameraFocusView_->showFocusView(false);
        if (zoomSlider_) zoomSlider_->deactivate();
        if (exposureSlider_) exposureSlider_->deactivate();
    } else {
        hideMenuView(nullptr);
    }
    // Only taps on the preview band count, and none while the curtain is closed.
    const unsigned ratio = statusManager_->cameraRatio();
    // The preview band in the main view's coordinates. With a top curtain of 60 points and a
    // preview 480 points high, taps from y = 60 to y = 540 count, both ends included.
    const float top = SPXCameraViewLayout::curtainTopSize(ratio).height;
    const float y = tap.locationInView(view().get()).y;
    if (y < top || y > top + SPXCameraViewLayout::previewSizeWithCameraRatio(ratio).height || isShowingShutter()) return;
    // One-touch shooting comes before the menu check below, so with it on a tap takes the picture
    // even if a list is open; handleTakeButton hides the menus itself.
    if (statusManager_->oneTouchMode() == 1) {
        handleTakeButton();
        return;
    }
    if (menu == 1 || menu == 3 || menu == 4) {
        hideToastMenuWithAnimation(true);
        return;
    }
    if (exposureSlider_) exposureSlider_->activate();
    if (zoomSlider_) zoomSlider_->activate();
    // With a circle or band, the tap also moves the sharp area there (the overlay reports the
    // end of the tap: the state takes the geometry and the chain is rebuilt).
    const int type = statusManager_->outFocusingType();
    auto fx = liveController_ ? liveController_->liveFXController() : nullptr;
    if (auto overlay = fx ? fx->outFocusView() : nullptr; overlay && (type == 0 || type == 1)) {
        // The overlay is placed again just below the zoom slider, so that the out-focus area does
        // not cover it. The superview test is needed because a view can only be inserted relative
        // to one of its siblings.
        if (zoomSliderView_ && zoomSliderView_->superview() == view()) view()->insertSubview_belowSubview(overlay, zoomSliderView_);
        overlay->changeOutFocusCenterWithTapGesture(tap);
    }
    // focusToPoint_focusType expects capture-view coordinates, unlike the band test above, which
    // used the main view's. Type 1 marks a focus the user asked for and keeps the mark on screen
    // longer.
    focusToPoint_focusType(tap.locationInView(captureView_.get()), 1);
    if (auto camera = camManager_ ? camManager_->inputCamera() : nullptr; camera && camera->isFocusPointOfInterestSupported())
        TapsyTracker::didClickWithAreaId_action("cmr_tap", "focus");
}

// Moves one filter forward. With the filter list open it follows the list, otherwise it draws a
// random filter. The swipe also turns off the tooltip that teaches it, even if no filter changes
// in the end.
void SPXCameraViewController::handleSwipeLeft() {
    SPXTooltipManager::setDisableSmartTooltipCameraFilterSwipe();
    auto filters = liveController_ ? liveController_->liveFilterController() : nullptr;
    if (!filters) return;
    if (!filterManager_) return;
    std::shared_ptr<SPXFilterModel> model;
    // In the list the step stops at the end: with 40 filters, index 39 gives next = 40, which is
    // not below the count, so the swipe does nothing.
    if (statusManager_->currentShowingToastMenuName() == 1) {
        // With the list open: its next entry, no wrap past the last.
        const int next = filterManager_->filterIndexForFilterID(statusManager_->selectedFilterId()) + 1;
        if (next >= filterManager_->numberOfFilters()) return;
        model = filterManager_->filterModelAtIndex(next);
    } else {
        // The argument tells the manager which camera is in use, 1 for back and 0 for front.
        model = filterManager_->nextRandomFilterModelWithRandomVignettingWeight(statusManager_->devicePositionMode() == 1 ? 1 : 0);
    }
    if (!model) return;
    filters->changeFilterToModel_randomForward(model, true);
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_tap", "flicksetfilter", model->filterName());
}

// Moves one filter back: through the open list, or through the random filters already visited.
// Passing false tells the filter controller that the change goes backwards.
void SPXCameraViewController::handleSwipeRight() {
    auto filters = liveController_ ? liveController_->liveFilterController() : nullptr;
    if (!filters) return;
    if (!filterManager_) return;
    std::shared_ptr<SPXFilterModel> model;
    if (statusManager_->currentShowingToastMenuName() == 1) {
        const int previous = filterManager_->filterIndexForFilterID(statusManager_->selectedFilterId()) - 1;
        // At the first entry, index 0, the previous index is -1 and the swipe is dropped without
        // wrapping to the end of the list.
        if (previous < 0) return;
        model = filterManager_->filterModelAtIndex(previous);
    } else {
        model = filterManager_->prevRandomFilterModelWithSwipeRight();
        // With no earlier random filter to return to, the swipe falls back to the filter with ID
        // 0, so it still has an effect.
        if (!model) model = filterManager_->filterModelForFilterID(0);
    }
    if (!model) return;
    filters->changeFilterToModel_randomForward(model, false);
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_tap", "flicksetfilter", model->filterName());
}

void SPXCameraViewController::handleSwipeDown() {
    // A swipe over the out-focus area moves the area; it never switches cameras.
    if (!isOutFocusLayerShowing()) toggleCamera();
}

// The common path for zoom changes. The scale is clamped once, in the state, and the slider is
// then set from the state rather than from the argument, so a value outside the limits never shows
// there.
void SPXCameraViewController::changeZoomScale_transform(float scale, const platform::ui::Transform3D& transform) {
    statusManager_->setLiveZoomScale(std::clamp(scale, SPXCameraViewfinderGestures::kMinZoom, SPXCameraViewfinderGestures::kMaxZoom));
    if (zoomSlider_) {
        zoomSlider_->setValue(statusManager_->liveZoomScale());
        zoomSlider_->updateValueLabel();
    }
    checkResetStatus();
    // The stamps grow with the preview.
    if (auto stamp = liveController_ ? liveController_->liveStampController() : nullptr) {
        platform::ui::Transaction::begin();
        platform::ui::Transaction::setAnimationDuration(0.025);
        stamp->zoomCanvas(transform);
        platform::ui::Transaction::commit();
    }
    // A zoom change only alters a parameter of the chain in use, so the chain is updated and not
    // rebuilt.
    updateFilter(false);
}

// Sets the state and the stamp canvas back to 1 with implicit animations off, so the stamps jump
// into place rather than shrink. The slider and the filter parameters are not touched here.
void SPXCameraViewController::resetZoomScale() {
    statusManager_->setLiveZoomScale(1);
    if (auto stamp = liveController_ ? liveController_->liveStampController() : nullptr) {
        platform::ui::Transaction::begin();
        platform::ui::Transaction::setDisableActions(true);
        stamp->resetZoom();
        platform::ui::Transaction::commit();
    }
}

// Takes a point in capture-view coordinates and converts it, since the stamp canvas has its own. A
// missing controller, canvas or capture view means no stamp is hit.
bool SPXCameraViewController::stickerCanvasHandlesPoint(Point point) {
    auto stamp = liveController_ ? liveController_->liveStampController() : nullptr;
    auto canvas = stamp ? stamp->stickerCanvas() : nullptr;
    if (!canvas || !captureView_) return false;
    return stamp->stickerCanvasCheckHandleLayerAtPoint(captureView_->convertPoint_toView(point, canvas.get()));
}

void SPXCameraViewController::handleStickerPanGesture(platform::ui::PanGestureRecognizer& pan) {
    if (auto stamp = liveController_ ? liveController_->liveStampController() : nullptr) stamp->stickerCanvasHandlePanGesture(pan);
}

void SPXCameraViewController::handleLongPressGesture(platform::ui::LongPressGestureRecognizer& press) {
    auto stamp = liveController_ ? liveController_->liveStampController() : nullptr;
    if (!stamp) return;
    stamp->stickerCanvasHandleLongPressGesture(press);
}

float SPXCameraViewController::liveZoomScale() { return statusManager_->liveZoomScale(); }

int SPXCameraViewController::outFocusingType() { return statusManager_->outFocusingType(); }

// Focuses and exposes at a point given in capture-view coordinates, then shows the mark there. The
// point of interest is computed from the preview's size, the sensor format's size and the camera
// side, because the preview may show only part of the picture and the front camera's is mirrored.
void SPXCameraViewController::focusToPoint_focusType(platform::graphics::Point point, int focusType) {
    if (!camManager_ || !captureView_) return;
    std::optional<Size> aperture;
    bool pointable = false;
    if (auto camera = camManager_->inputCamera()) {
        const auto dims = camera->activeFormat().dimensions;
        // A format without positive dimensions leaves the aperture empty, so the conversion gets
        // no size rather than a zero one.
        if (dims.width > 0 && dims.height > 0) aperture = Size(static_cast<float>(dims.width), static_cast<float>(dims.height));
        pointable = camera->isFocusPointOfInterestSupported() || camera->isExposurePointOfInterestSupported();
    }
    // A camera that takes no point of interest (a fixed-focus front camera) keeps its settings
    // and its subject-area watch; the mark still shows where the user touched.
    if (pointable) {
        const bool front = camManager_->cameraPosition() == platform::capture::CaptureDevicePosition::Front;
        const Point interest =
            SPXCameraViewfinderGestures::pointOfInterestForPoint(point, captureView_->bounds().size, aperture, front);
        // Modes 1 and 1 with the watch on: the camera focuses once at this point and then watches
        // the subject. When the scene there changes, subjectAreaDidChange returns to continuous
        // focus through changeToContinuousAutoFocus, which passes 2, 2 and no watch.
        camManager_->focusWithMode_exposeMode_devicePoint_monitorSubjectAreaChange(1, 1, interest, true);
    }
    beginFocusAnimationWithPoint_focusType(point, focusType);
}

// Shows the focus mark at a point in capture-view coordinates. The mark lives in the main view, so
// the point is converted first. Nothing is shown while the curtain is closed, since the mark would
// lie over it.
void SPXCameraViewController::beginFocusAnimationWithPoint_focusType(Point point, int focusType) {
    if (!cameraFocusView_ || !captureView_ || isShowingShutter()) return;
    const Point onScreen = captureView_->convertPoint_toView(point, view().get());
    // With one-touch shooting on, the mark doubles as the pointer the user drags, so it moves to
    // the point and stays there.
    if (statusManager_->oneTouchMode() == 1) cameraFocusView_->setCenter(onScreen);
    cameraFocusView_->showFocusView(true);
    cameraFocusView_->beginFocusAnimationWithPoint_focusType(onScreen, focusType);
    auto& loop = platform::dispatch::RunLoop::main();
    // A hide still pending from an earlier focus is dropped, or it would take the new mark away
    // too soon. The new hide comes after 2.25 seconds for a focus the user asked for and after 1.1
    // seconds for a continuous one.
    loop.cancelPreviousPerformRequests(cameraFocusView_.get(), "hideFocusView");
    std::weak_ptr<SPXCameraFocusView> mark = cameraFocusView_;
    loop.performAfterDelay(cameraFocusView_.get(), "hideFocusView", [mark] {
        if (auto view = mark.lock()) view->hideFocusView();
    }, focusType == 1 ? 2.25 : 1.1);
}

void SPXCameraViewController::liveController_didChangeDecoStatus(SPXLiveController*, bool decorated) {
    isDecorated_ = decorated;
    if (cameraBottomMenuView_) cameraBottomMenuView_->reloadDecoButtonImage(decorated);
}

// Returning true lets the tapped layout take effect now. Returning false holds it back: the
// alert's stop button changes the layout itself later, and cancel leaves the running series as it
// was.
bool SPXCameraViewController::splitShootController_shouldTapSplitShootThumbnailIndex(SPXSplitShootController& controller,
                                                                                     std::int32_t index) {
    // There is nothing to give up when the layout stays the same or when no section has been
    // taken. With the next shot at index 2, two sections exist already and the user is asked.
    if (index == statusManager_->splitshootIndex() || statusManager_->splitshootNextShootIndex() <= 0) return true;
    auto alert = SPXCustomAlertView::initWithStyle(2);
    std::weak_ptr<SPXSplitShootController> weakController =
        std::dynamic_pointer_cast<SPXSplitShootController>(controller.shared_from_this());
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("alert_splitshoot_giveup"), SPXLocalizedString("alert_cancel"), nullptr,
        SPXLocalizedString("alert_stop"),
        [weakController, index] {
            if (auto c = weakController.lock()) c->changeSplitshootIndex(index);
        },
        true);
    return false;
}

void SPXCameraViewController::splitShootController_didSelectSplitShootIndex(SPXSplitShootController&, std::int32_t index) {
    changeSplitshootIndex(index);
    checkResetStatus();
    if (cameraBottomMenuView_) cameraBottomMenuView_->updateSplitshootThumbnail();
}

void SPXCameraViewController::splitShootControllerWillAppearMenu(SPXSplitShootController&) { hideResetButtonWithAnimation(true); }

void SPXCameraViewController::splitShootControllerWillDisAppearMenu(SPXSplitShootController&) {}

// Switches the split layout. The new index has to be in the state before resetSplitshoot runs,
// because the crop that method computes is the shape of the new layout's first section.
void SPXCameraViewController::changeSplitshootIndex(std::int32_t index) {
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_tap", "splitselect", std::to_string(index));
    const bool changed = statusManager_->splitshootIndex() != index;
    statusManager_->setSplitshootIndex(index);
    // Choosing the current layout again keeps the sections already taken; only a real change drops
    // them.
    if (changed) resetSplitshoot();
    refreshCameraViewModeWithAnimation(true);
    if (auto thumbs = cameraBottomMenuView_ ? cameraBottomMenuView_->splitshootThumbnailView() : nullptr)
        thumbs->updateOrientation(deviceOrientation_);
    processAfterChangeRatio();
}

// The guide view covers the whole screen with the grid, the level, the countdown and the curtain.
// It takes no touches itself, so they reach the views below it.
void SPXCameraViewController::setupGuideView() {
    guideView_ = std::make_shared<SPXCameraGuideView>(view()->bounds());
    guideView_->setUserInteractionEnabled(false);
    addSubView_atOrder(guideView_, 4);
    guideView_->updateShutterFrameWithCameraPreviewRatio(statusManager_->getCameraPreviewRatio());
}

// Builds the two sliders, each in a clear container, at orders 6 and 7, and the focus mark above
// them. The containers start with empty frames; updateZoomSliderFrameWithAnimation and
// updateExposureSliderFrameWithAnimation place them for the ratio.
void SPXCameraViewController::setupSliderAndFocusView() {
    const float screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float w = 0.4f * screenWidth;
    zoomSliderView_ = std::make_shared<View>(Rect{});
    zoomSliderView_->setUserInteractionEnabled(false);
    zoomSliderView_->setBackgroundColor(platform::graphics::Color::clear());
    addSubView_atOrder(zoomSliderView_, 6);
    // The slider is centred and takes 40% of the width: on a screen 375 points wide it is 150
    // points long and starts at x = 112.5. Its place inside the container stays the same; only the
    // container moves with the menus.
    zoomSlider_ = SPXCameraZoomSlider::create(Rect((screenWidth - w) / 2, 14, w, 22));
    zoomSlider_->setDelegate(std::static_pointer_cast<SPXCameraZoomSliderDelegate>(self()));
    zoomSliderView_->addSubview(zoomSlider_);

    exposureSliderView_ = std::make_shared<View>(Rect{});
    exposureSliderView_->setUserInteractionEnabled(false);
    exposureSliderView_->setBackgroundColor(platform::graphics::Color::clear());
    addSubView_atOrder(exposureSliderView_, 7);
    exposureSlider_ = SPXCameraExposureSlider::create(Rect{});
    exposureSlider_->setDelegate(std::static_pointer_cast<SPXCameraExposureSliderDelegate>(self()));
    exposureSliderView_->addSubview(exposureSlider_);
    setupFocusView();
}

void SPXCameraViewController::updateZoomSliderFrameWithAnimation(bool animated) {
    if (!zoomSliderView_) return;
    const float h = SPXCameraViewLayout::currentBottomMenuHeightWithCameraPreviewRatio_isSubMenuOpen_isToastMenuOpen(
        statusManager_->getCameraPreviewRatio(), statusManager_->isBottomSubMenuOpen(),
        statusManager_->currentShowingToastMenuName() != 0);
    // The 51-point strip sits directly on top of the bottom menu. With a view 667 points high and
    // a menu of 120, it starts at y = 667 - 120 - 51 = 496, and it moves up when a sub-menu or
    // list makes the menu taller.
    const Rect frame(0, view()->bounds().size.height - h - 51, SPXUtility::screenBoundsFixedToPortraitOrientation().size.width, 51);
    auto container = zoomSliderView_;
    if (animated) View::animateWithDuration_animations(0.3, [container, frame] { container->setFrame(frame); });
    else container->setFrame(frame);
}

// Places the container as a 58-point strip along the right edge, as high as the preview. The
// change is made at once; the animation argument is not used.
void SPXCameraViewController::updateExposureSliderFrameWithAnimation(bool) {
    if (!exposureSliderView_) return;
    const Size screen = SPXUtility::screenBoundsFixedToPortraitOrientation().size;
    const Rect preview = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(statusManager_->getCameraPreviewRatio());
    const float length = 0.34f * screen.height;
    exposureSliderView_->setFrame(Rect(screen.width - 58, preview.origin.y, 58, preview.size.height));
    // Centres the slider in its strip: 22 points wide, so it starts 18 points in, and 34% of the
    // screen height long. On a screen 667 points high that is about 227 points; with a preview 500
    // points high it starts about 137 points down.
    exposureSlider_->setFrame(Rect((58 - 22) / 2.0f, (preview.size.height - length) / 2, 22, length));
    exposureSlider_->setNeedsDisplay();
}

void SPXCameraViewController::showExposureViewMode(bool show) {
    if (!exposureSlider_) return;
    if (show) exposureSlider_->activate();
    else exposureSlider_->hideSliderAnimated(false);
}

void SPXCameraViewController::zoomSlider_didChangeScale_transform(SPXCameraZoomSlider&, float scale,
                                                                  const platform::ui::Transform3D& transform) {
    changeZoomScale_transform(scale, transform);
}

// The sliders give way while menu 2 or 3 is open. The exposure slider uses the same rule.
bool SPXCameraViewController::zoomSliderShouldHide() {
    const std::uint32_t menu = statusManager_->currentShowingToastMenuName();
    return menu == 2 || menu == 3;
}

void SPXCameraViewController::exposureSliderDidTouchDown(SPXCameraExposureSlider&) { hideMenuView(exposureSliderView_); }

// The state is set after changeExposureValue, since it takes exposureValue_ as that method leaves
// it, and the reset button is checked last because it depends on the state.
void SPXCameraViewController::exposureSlider_didValueChanged(SPXCameraExposureSlider&, float exposure) {
    changeExposureValue(exposure);
    statusManager_->setLiveExposure(exposureValue_);
    checkResetStatus();
}

bool SPXCameraViewController::exposureSliderShouldHide() { return zoomSliderShouldHide(); }

// Converts a slider value into the filter's exposure, with a different scale on each side of zero.
// A value of 9 gives 4 and -5.5 gives -4. The back camera gets 0.55 on top, so 0 becomes 0.55 and
// 9 becomes 4.55. The result is kept between -10 and 10.
float SPXCameraViewController::chainExposureForSliderValue(float v, bool backCamera) {
    float e = v > 0 ? 4 * v / 9.0f : 4 * v / 5.5f;
    if (backCamera) e += 0.55f;
    return std::clamp(e, -10.0f, 10.0f);
}

// Exposure works in one of two ways. Where the device can be exposed by hand, the value goes to
// the camera as it is. Otherwise it is converted and applied by the filter chain.
void SPXCameraViewController::changeExposureValue(float value) {
    exposureValue_ = value;
    if (exposureSlider_) exposureSlider_->updateValueLabel();
    // Returning here keeps the two ways apart. fillFilterParam makes the same test and leaves the
    // filter's exposure alone on such a device, so the picture is not brightened twice.
    if (SPXUtility::isAvailableDeviceExposure()) {
        if (camManager_) camManager_->applyManualExposure(exposureValue_);
        return;
    }
    exposureValue_ = chainExposureForSliderValue(value, statusManager_->devicePositionMode() == 1);
    updateFilter(false);
}

// The mark starts hidden in the middle of the screen at order 8, above the sliders and overlays.
void SPXCameraViewController::setupFocusView() {
    cameraFocusView_ = SPXCameraFocusView::create();
    cameraFocusView_->showFocusView(false);
    cameraFocusView_->setCenter(view()->center());
    addSubView_atOrder(cameraFocusView_, 8);
}

// Stacks a view by a fixed order number, whatever the order in which the views are created. It
// looks for the nearest lower number whose view is still in the main view and inserts above it.
// With orders 0 and 1 present and 2 missing, a view of order 3 goes just above order 1.
void SPXCameraViewController::addSubView_atOrder(const std::shared_ptr<View>& subview, unsigned order) {
    subViewDic_[order] = subview;
    std::shared_ptr<View> below;
    for (int o = static_cast<int>(order) - 1; o >= 0 && !below; --o) {
        auto it = subViewDic_.find(static_cast<unsigned>(o));
        // The table holds its views weakly, so an entry may refer to a view that is gone. One that
        // lives on but was moved elsewhere is skipped as well, since it cannot serve as a sibling
        // to insert above.
        if (it != subViewDic_.end()) below = it->second.lock();
        if (below && below->superview() != view()) below.reset();
    }
    if (below) view()->insertSubview_aboveSubview(subview, below);
    else view()->insertSubview_atIndex(subview, 0);
}

// ---- Running and closing ----------------------------------------------------------------------

void SPXCameraViewController::viewWillAppear(bool animated) {
    // Prepares the screen before it shows. After an ordinary absence it starts from a closed
    // curtain with disabled buttons. After a modal screen over a running session, marked by
    // isMaintainSessionMode_, the curtain stays open and only the sliders are put away.
    SPXBaseViewController::viewWillAppear(animated);
    requestCheckNewMarkAfterDelay(2.0);
    Application::sharedApplication().setStatusBarHidden(true);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden_animated(true, false);
    if (camManager_) camManager_->resumeCameraCapture();
    addVolumeButtonHandler();
    if (isMaintainSessionMode_) {
        if (zoomSlider_) zoomSlider_->deactivate();
        if (exposureSlider_) exposureSlider_->deactivate();
    } else {
        SPXActivityHUD::dismiss();
        isTakingPicture_ = false;
        if (zoomSlider_) {
            // A zoom or exposure kept in the state is shown on its slider again, while a neutral
            // value, 1 for zoom and 0 for exposure, resets the slider and leaves it inactive.
            if (statusManager_->liveZoomScale() != 1) {
                zoomSlider_->refreshWithLiveZoomScale(statusManager_->liveZoomScale());
                zoomSlider_->activate();
            } else {
                zoomSlider_->resetWithActivate(false);
            }
        }
        if (exposureSlider_) {
            if (statusManager_->liveExposure() != 0) {
                exposureSlider_->refreshWithLiveExposureValue(statusManager_->liveExposure());
                exposureSlider_->activate();
            } else {
                exposureSlider_->resetWithActivate(false);
            }
        }
        // The buttons come back when the curtain opens: showShutter_animated_isToForce enables
        // them in its hide completion, once a session start has led there.
        enableButtons(false);
        showShutter_animated(true, false);
    }
    if (cameraBottomMenuView_ && cameraBottomMenuView_->splitshootThumbnailView())
        cameraBottomMenuView_->splitshootThumbnailView()->updateSectionsLayout();
    if (userLanguage_ != SPXSettings::getQBLanguageCode()) {
        userLanguage_ = SPXSettings::getQBLanguageCode();
        if (liveController_) liveController_->updateMenuText();
    }
    setupGalleryAssetLoader();
    // While the intro lies over the camera the volume button must not take a picture, so the
    // handler added above is removed again.
    if (!SPXSettings::isFirstCameraIntroViewShowed() && !introView_) {
        removeVolumeButtonhandler();
        addIntroView();
    }
}

void SPXCameraViewController::viewDidAppear(bool animated) {
    // Starts the camera and the services that run only while the screen shows.
    // isMaintainSessionMode_ is cleared at the end of this method, because the choice between
    // applying the flash and starting the session still reads it.
    SPXBaseViewController::viewDidAppear(animated);
    // Back from a modal screen the session kept running: only the flash is applied again.
    if (isMaintainSessionMode_) turnOnOffFlash();
    else upgradeOrStartCamera(true);
    // Removing first keeps each notification registered once, even if the screen appears twice
    // without disappearing in between.
    removeObservers();
    addObservers();
    view()->setHidden(false);
    // The skip flag serves one appearance only. upgradeOrStartCamera clears it when it uses it,
    // and this line drops it when that point was not reached.
    isSkipAVCaptureSessionStartRunning_ = false;
    SPXLocationUpdates::start();
    isMaintainSessionMode_ = false;
    importKeptShots();
}

void SPXCameraViewController::importKeptShots() {
    if (!assetWriter_) return;
    // Shots the library refused earlier (its folder read-only, say) go in now if it takes them;
    // the recent-photo button then shows the newest.
    std::weak_ptr<SPXCameraViewController> weak = self();
    // The import runs in the background and reports how many photos went in. Nothing is reloaded
    // for zero, and the reload itself moves to the main queue because it changes the button.
    assetWriter_->importKeptPhotos([weak](std::size_t imported) {
        if (imported == 0) return;
        DispatchQueue::main()->async([weak] {
            if (auto s = weak.lock()) s->loadAssetLibrary();
        });
    });
}

void SPXCameraViewController::viewWillDisappear(bool animated) {
    SPXBaseViewController::viewWillDisappear(animated);
    // A modal screen that keeps the session leaves the curtain open, so the live preview is there
    // at once on return.
    if (!isMaintainSessionMode_) showShutter_animated(true, true);
    removeVolumeButtonhandler();
    if (isMaintainSessionMode_ && camManager_) camManager_->pauseCameraCapture();
    if (!isMaintainSessionMode_) SPXPostDecoList::sharedObject()->removeAllDeletedCacheImage();
    // Sends the flash mode for off to the camera and leaves the chosen mode in the state, so
    // viewDidAppear can apply it again.
    turnOnOffFlash(false);
}

void SPXCameraViewController::viewDidDisappear(bool animated) {
    SPXBaseViewController::viewDidDisappear(animated);
    // With a kept session the camera was only paused in viewWillDisappear and can resume quickly;
    // in every other case it is stopped here.
    if (!isMaintainSessionMode_ && camManager_) camManager_->stopCameraCapture();
    removeObservers();
    cancelAllTimer();
    hideMenuView();
    SPXLocationUpdates::stop();
}

void SPXCameraViewController::didReceiveMemoryWarning() {
    SPXBaseViewController::didReceiveMemoryWarning();
    if (liveController_) liveController_->handleReceiveMemoryWarning();
}

// Registers for the application's life-cycle notifications and for the answer to the camera
// permission. The handlers hold the screen weakly, so a notification that arrives late finds
// nothing to call.
void SPXCameraViewController::addObservers() {
    auto& center = NotificationCenter::defaultCenter();
    std::weak_ptr<SPXCameraViewController> weak = self();
    // Ties a notification name to a member function without arguments and keeps the returned token
    // in observers_. Clearing that list is what ends these registrations.
    auto on = [&](const char* name, void (SPXCameraViewController::*handler)()) {
        observers_.push_back(center.addObserver(name, nullptr, [weak, handler](const Notification&) {
            if (auto s = weak.lock()) (s.get()->*handler)();
        }));
    };
    on(platform::ui::kUIApplicationWillResignActiveNotification, &SPXCameraViewController::willReceiveResignActiveNotification);
    on(platform::ui::kUIApplicationDidEnterBackgroundNotification, &SPXCameraViewController::didEnterBackgroundNotification);
    on(platform::ui::kUIApplicationDidBecomeActiveNotification, &SPXCameraViewController::didReceiveBecomeActiveNotification);
    on(platform::ui::kUIApplicationWillEnterForegroundNotification, &SPXCameraViewController::willEnterForegroundNotification);
    // The answer to the permission request can arrive on another thread, so the reaction moves to
    // the main queue. upgradeOrStartCamera returned early while the question was open, and this is
    // where the start continues.
    observers_.push_back(center.addObserver(kAuthorizationDeterminedNotification, nullptr, [weak](const Notification&) {
        DispatchQueue::main()->async([weak] {
            auto s = weak.lock();
            if (!s) return;
            // The permission was just refused: the privacy text, whether or not there is a camera.
            if (SPXUtility::cameraAuthStatus() == 3) s->upgradeOrStartCamera(true);
            else s->showNotAvailableCameraAlertWithKey("privacy_camera_off_alert");
        });
    }));
    addObserversToAVCaptureDevice();
    if (camManager_) camManager_->addObservers();
}

void SPXCameraViewController::removeObservers() {
    observers_.clear();
    removeObserversFromAVCaptureDevice();
    if (camManager_) camManager_->removeObservers();
}

// A tap focus watches its subject: when the scene changes the camera goes back to continuous
// focus. The watch follows the camera in use, so a switch moves it to the new one.
void SPXCameraViewController::addObserversToAVCaptureDevice() {
    // The previous watch is dropped first, so there is one at most. Without a camera none is set.
    removeObserversFromAVCaptureDevice();
    auto camera = camManager_ ? camManager_->inputCamera() : nullptr;
    if (!camera) return;
    std::weak_ptr<SPXCameraViewController> weak = self();
    // Passing the camera as the sender limits the watch to this device; the same notification from
    // another camera is ignored.
    subjectAreaObserver_ = NotificationCenter::defaultCenter().addObserver(
        platform::capture::kAVCaptureDeviceSubjectAreaDidChangeNotification, camera.get(), [weak](const Notification&) {
            auto run = [weak] {
                if (auto s = weak.lock()) s->subjectAreaDidChange();
            };
            if (DispatchQueue::main()->isCurrent()) run();
            else DispatchQueue::main()->async(run);
        });
    subjectAreaCamera_ = camera;
}

void SPXCameraViewController::removeObserversFromAVCaptureDevice() {
    subjectAreaObserver_ = {};
    subjectAreaCamera_.reset();
}

// Shuts the camera down before the application loses the screen. The curtain closes without
// animation, since an animated one might not finish in time. didReceiveBecomeActiveNotification
// does the reverse.
void SPXCameraViewController::willReceiveResignActiveNotification() {
    if (camManager_) camManager_->setEnterBackgroundMode(true);
    showShutter_animated(true, false);
    removeCallCenterHandler();
    if (camManager_) {
        camManager_->pauseCameraCapture();
        camManager_->stopCameraCapture();
    }
    isMaintainSessionMode_ = false;
    // Unhooks the filter chain from the camera and the preview, so no frame is drawn until
    // prepareFilter asks for a new chain when the application is active again.
    removeAllTargets();
    hideMenuView();
    forgetAlbumPosition();
}

void SPXCameraViewController::didEnterBackgroundNotification() {
    showShutter_animated_isToForce(true, false, true);
    if (camManager_) camManager_->setEnterBackgroundMode(true);
}

// Brings back what willReceiveResignActiveNotification took down: the session, the filter chain
// and the volume and call handlers. The old face records are cleared first, because the faces in
// view may have changed meanwhile.
void SPXCameraViewController::didReceiveBecomeActiveNotification() {
    if (camManager_) {
        camManager_->setEnterBackgroundMode(false);
        camManager_->resumeCameraCapture();
        camManager_->startCameraCapture();
    }
    clearFaceDetectInfo(true);
    prepareFilter();
    addVolumeButtonHandler();
    addCallCenterHander();
    // The alert is still up, so the camera was refused before the application went inactive. The
    // screen closes instead of checking again behind the alert.
    if (notAvailableCameraAlertView_) {
        goToHomeForce(true);
        return;
    }
    SPXActivityHUD::dismiss();
    if (!SPXSettings::isDirectEditMode()) upgradeOrStartCamera(true);
    // A photo taken elsewhere meanwhile becomes the recent-photo button's.
    if (galleryAssetLoader_) galleryAssetLoader_->loadRecentAssets();
    importKeptShots();
}

void SPXCameraViewController::willEnterForegroundNotification() {
    if (camManager_) camManager_->setEnterBackgroundMode(false);
    // Without a camera no session start ever enables the buttons.
    if (!SPXUtility::isCameraSupport()) enableButtons(true);
    showShutter_animated_isToForce(true, false, true);
    requestStampDataAfterDelay(0.3);
    if (auto frame = liveController_ ? liveController_->liveFrameController() : nullptr) {
        // The call is filed under the frame controller's address, so cancelPendingRequests finds
        // it when the camera closes. It holds the controller weakly in case that is gone half a
        // second later.
        std::weak_ptr<SPXLiveFrameController> weakFrame = frame;
        platform::dispatch::RunLoop::main().performAfterDelay(frame.get(), "handleNetworkActiveNotification", [weakFrame] {
            if (auto alive = weakFrame.lock()) alive->handleNetworkActiveNotification();
        }, 0.5);
    }
    requestCheckNewMarkAfterDelay(2.0);
}

// The new marks are asked for once the screen has settled; a newer request replaces a pending one.
void SPXCameraViewController::requestCheckNewMarkAfterDelay(double delay) {
    std::weak_ptr<SPXCameraViewController> weak = self();
    auto& loop = platform::dispatch::RunLoop::main();
    loop.cancelPreviousPerformRequests(this, "checkNewMark");
    loop.performAfterDelay(this, "checkNewMark", [weak] {
        if (auto s = weak.lock()) s->checkNewMark();
    }, delay);
}

// The stamp catalogue's news are asked for a moment after the camera runs; the request is filed
// under the stamp controller so that closing the camera cancels it.
void SPXCameraViewController::requestStampDataAfterDelay(double delay) {
    auto stamp = liveController_ ? liveController_->liveStampController() : nullptr;
    if (!stamp) return;
    std::weak_ptr<SPXLiveStampController> weak = stamp;
    auto& loop = platform::dispatch::RunLoop::main();
    loop.cancelPreviousPerformRequests(stamp.get(), "requestStampData");
    loop.performAfterDelay(stamp.get(), "requestStampData", [weak] {
        if (auto s = weak.lock()) s->requestStampData();
    }, delay);
}

// Delayed calls are filed under the object they concern, so this screen, the stamp controller and
// the frame controller each need a cancel of their own. It must run while those controllers still
// exist.
void SPXCameraViewController::cancelPendingRequests() {
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    if (auto stamp = liveController_ ? liveController_->liveStampController() : nullptr)
        platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(stamp.get());
    if (auto frame = liveController_ ? liveController_->liveFrameController() : nullptr)
        platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(frame.get());
}

// The frame catalogue's news are asked for a moment after the first session start, filed under
// the frame controller so that closing the camera cancels the request.
void SPXCameraViewController::requestFrameDataAfterDelay(double delay) {
    auto frame = liveController_ ? liveController_->liveFrameController() : nullptr;
    if (!frame) return;
    std::weak_ptr<SPXLiveFrameController> weak = frame;
    auto& loop = platform::dispatch::RunLoop::main();
    loop.cancelPreviousPerformRequests(frame.get(), "requestFrameData");
    loop.performAfterDelay(frame.get(), "requestFrameData", [weak] {
        if (auto f = weak.lock()) f->requestFrameData();
    }, delay);
}

// Decides what a wish to start the camera leads to: wait for the permission, explain that it is
// refused, carry on with a running session, or start one. It can be called repeatedly, as happens
// when the screen appears and when the application becomes active.
void SPXCameraViewController::upgradeOrStartCamera(bool) {
    const long status = SPXUtility::cameraAuthStatusWithRequest();
    // Status 0 means the user has not answered yet. The permission notification registered in
    // addObservers calls this method again after the answer.
    if (status == 0) return;
    if (status != 3) {
        showNotAvailableCameraAlert();
        return;
    }
    if (isSkipAVCaptureSessionStartRunning_) {
        isSkipAVCaptureSessionStartRunning_ = false;
        return;
    }
    // A running session will not report another start, so the work that follows a start is done
    // directly. Otherwise startCameraCapture leads to the start report, which does it.
    if (camManager_ && camManager_->isRunning()) {
        processAfterSessionStart();
        return;
    }
    if (camManager_) camManager_->startCameraCapture();
}

// Opens the screen for use once the session runs. The first time it also loads the live
// decorations from the state and schedules the catalogue requests; later starts only open the
// curtain and apply the flash and focus again.
void SPXCameraViewController::processAfterSessionStart() {
    view()->layer()->removeAllAnimations();
    isEnterBackground_ = false;
    if (isFirstLanuch_) {
        // Cleared before the work below, because rotateAllMenuView returns at once while the flag
        // is set, and updateRatioModeWithAnimation leaves the frame controller alone.
        isFirstLanuch_ = false;
        setupLiveController();
        liveController_->reloadFromCameraStatus();
        if (auto fx = liveController_->liveFXController()) fx->showAndHideOutfocusView();
        requestStampDataAfterDelay(0.5);
        requestFrameDataAfterDelay(0.8);
        rotateAllMenuView(deviceOrientation_);
        // The settings write and the frame list need no interface, so they run in the background
        // and don't delay the opening curtain.
        DispatchQueue::global(platform::dispatch::Priority::Background)->async([] {
            if (!SPXSettings::shouldHideHomeCameraButtonNewmark()) SPXSettings::setShouldHideHomeCameraButtonNewmark_isSync(true, true);
            SPXPostDecoList::sharedObject()->loadFrameJSONV4();
        });
        // A look, vignetting or zoom kept from the last visit shows the reset button at once.
        checkResetStatus();
    }
    // The hide is forced, because a curtain still in the middle of closing would otherwise refuse
    // it and stay shut. Without a usable camera it stays closed.
    if (SPXUtility::isAvaiableCamera()) showShutter_animated_isToForce(false, true, true);
    turnOnOffFlash();
    changeToContinuousAutoFocus();
}

void SPXCameraViewController::showNotAvailableCameraAlert() {
    showNotAvailableCameraAlertWithKey(SPXUtility::isCameraSupport() ? "privacy_camera_off_alert" : "restrictions_camera_off_alert");
}

void SPXCameraViewController::showNotAvailableCameraAlertWithKey(const char* key) {
    // One alert at a time: a second refusal while the first is on screen adds nothing.
    // goToHomeForce clears the pointer, after which a new alert can be shown.
    if (notAvailableCameraAlertView_) return;
    notAvailableCameraAlertView_ = SPXCustomAlertView::init();
    std::weak_ptr<SPXCameraViewController> weak = self();
    notAvailableCameraAlertView_->showMessage_withButtonText_action_animated(SPXLocalizedString(key), SPXLocalizedString("OK"), [weak] {
        if (auto s = weak.lock()) s->goToHomeForce(false);
    }, true);
}

// Leaves the camera when it cannot be used. With force the alert is hidden too, because nobody
// tapped its button; without it, the call comes from that button.
void SPXCameraViewController::goToHomeForce(bool force) {
    shouldGoToHomeWithCameraCloseModeType(cameraStartType_ == 10 ? 1 : 2);
    if (force && notAvailableCameraAlertView_) notAvailableCameraAlertView_->hideAlerView();
    notAvailableCameraAlertView_.reset();
    SPXSettings::setCameraStartType_isSync(2, true);
    // Leaves right away instead of waiting for a session stop. The call takes the close mode and
    // sets it back to 0, so the stop report that still arrives later only closes the curtain and
    // does not tell the owner a second time.
    onSessionStopped();
}

void SPXCameraViewController::shouldGoToHomeWithCameraCloseModeType(int type) {
    // A next index above 0 means at least one section has been taken. The countdown is cancelled
    // before the question appears, so no picture is taken behind the alert.
    if (statusManager_->isSplitShootMode() && statusManager_->splitshootNextShootIndex() > 0) {
        // A split series under way is given up only when the user says so.
        cancelAllTimer();
        auto alert = SPXCustomAlertView::initWithStyle(2);
        std::weak_ptr<SPXCameraViewController> weak = self();
        alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
            SPXLocalizedString("alert_splitshoot_giveup"), SPXLocalizedString("alert_cancel"), nullptr,
            SPXLocalizedString("alert_stop"),
            [weak, type] {
                if (auto s = weak.lock()) {
                    s->resetSplitshoot();
                    s->goToHomeWithCameraCloseModeType(type);
                }
            },
            true);
        return;
    }
    goToHomeWithCameraCloseModeType(type);
}

// Starts closing and ignores touches until it is done. The close mode has to be stored before
// cleanupForClose, since onSessionStopped reads it to know whom to tell and ends the ignoring for
// modes 1 and 2.
void SPXCameraViewController::goToHomeWithCameraCloseModeType(int type) {
    Application::sharedApplication().beginIgnoringInteractionEvents();
    cancelPendingRequests();
    cameraCloseModeType_ = type;
    if (type == 1) {
        SPXTooltipManager::setDisableSmartTooltipReturnHome();
        if (SPXSettings::isHomeNewMarkChecked()) SPXSettings::setHomeNewMarkChecked_isSync(false, true);
    }
    cleanupForClose();
}

// Takes the screen out of service: session, timers, menus, delayed requests, observers and the
// split series. Whether or not the camera runs, it leads to onSessionStopped, which finishes the
// closing. It also runs when the owner declines a shot; the close mode is then 0 and the curtain
// simply closes.
void SPXCameraViewController::cleanupForClose() {
    if (camManager_ && camManager_->isRunning()) {
        stopMotionManager();
        camManager_->stopCameraCapture();
    } else {
        // A session that is not running sends no stop report, so the call is posted by hand.
        // Posting it lets the rest of this method finish before the owner is told.
        std::weak_ptr<SPXCameraViewController> weak = self();
        DispatchQueue::main()->async([weak] {
            if (auto s = weak.lock()) s->onSessionStopped();
        });
    }
    cancelAllTimer();
    hideMenuView();
    cancelPendingRequests();
    observers_.clear();
    removeObserversFromAVCaptureDevice();
    if (liveController_) liveController_->cleanResource();
    resetSplitshoot();
}

void SPXCameraViewController::clearFaceDetectInfo(bool force) {
    if (camManager_) camManager_->clearFaceInfo(force);
    clearFaceRecords();
}

// The lock is needed because face reports write these records while fillFilterParam reads them,
// possibly on another thread.
void SPXCameraViewController::clearFaceRecords() {
    std::lock_guard lock(faceMutex_);
    faceCount_ = 0;
    for (auto& info : faceDetectInfo_) info = SPXFaceDetectInfo{};
}

// Carries out the close that was asked for, once the session has stopped. Modes 1 and 2 were set
// by goToHomeWithCameraCloseModeType, which began to ignore touches, so both end that before the
// owner is told. Mode 0 means nobody asked to close, and only the curtain shuts.
void SPXCameraViewController::onSessionStopped() {
    // A stop that arrives while a shot is being captured is not a wish to close, so it is passed
    // over.
    if (cameraCaptureOn_) return;
    auto owner = delegate();
    const int mode = cameraCloseModeType_;
    // Set back before the owner is called, so that a second stop report falls into mode 0 instead
    // of closing twice.
    cameraCloseModeType_ = 0;
    switch (mode) {
    case 1:
        Application::sharedApplication().endIgnoringInteractionEvents();
        if (owner) owner->cameraViewControllerDidTapGo2Home(this);
        break;
    case 2:
        Application::sharedApplication().endIgnoringInteractionEvents();
        if (owner) owner->cameraViewControllerDidTapCameraClose(this);
        break;
    case 3:
        if (owner) owner->cameraViewControllerDidTapClose(this);
        break;
    case 5:
        if (owner) owner->cameraViewControllerDidChangeSkinColor(this);
        break;
    case 0:
        showShutter_animated(true, true);
        break;
    default: break;
    }
}

// ---- Capture device reports --------------------------------------------------------------------

void SPXCameraViewController::cameraManager_didDetectedFace_faceCount(SPXCamManager*, const SPXFaceDetectInfo* faces,
                                                                      int count) {
    {
        // The lock covers only the copy. updateFilter below leads to fillFilterParam, which takes
        // the same mutex, so holding it longer would block the thread on itself. At most five
        // faces are kept: with a count of 7 the first five are copied and the rest dropped.
        std::lock_guard lock(faceMutex_);
        faceCount_ = std::clamp(count, 0, 5);
        for (int i = 0; i < faceCount_; ++i) faceDetectInfo_[i] = faces[i];
    }
    // While a shot is captured the chain keeps the parameters it was built with, so new faces wait
    // in the records until the next update.
    if (!cameraCaptureOn_) updateFilter(false);
}

void SPXCameraViewController::cameraManager_didNotDetectedFace_faceCount(SPXCamManager*, SPXFaceDetectInfo, int) {
    clearFaceRecords();
    if (!cameraCaptureOn_) updateFilter(false);
}

// Follows each session start. The report can come on any thread, so the work moves to the main
// queue unless it is there already. The filter chain is asked for before processAfterSessionStart
// opens the curtain.
void SPXCameraViewController::cameraManager_didReceiveSessionStartNotification(SPXCamManager*, const Notification&) {
    std::weak_ptr<SPXCameraViewController> weak = self();
    auto run = [weak] {
        if (auto s = weak.lock()) {
            s->prepareFilter();
            s->processAfterSessionStart();
        }
    };
    if (DispatchQueue::main()->isCurrent()) run();
    else DispatchQueue::main()->async(run);
}

void SPXCameraViewController::cameraManager_didReceiveSessionStopNotification(SPXCamManager*, const Notification&) {
    std::weak_ptr<SPXCameraViewController> weak = self();
    auto run = [weak] {
        if (auto s = weak.lock()) s->onSessionStopped();
    };
    if (DispatchQueue::main()->isCurrent()) run();
    else DispatchQueue::main()->async(run);
}

// Runs after the camera has switched. The state's position goes first, because the flash, the
// filter parameters and the menus below read it. The side is also stored, 2 for back, so the next
// start opens the same camera.
void SPXCameraViewController::cameraManager_didChangeToBackCamera(SPXCamManager*, int) {
    cameraSupportType_ = toggleCameraSupportTypeToBack();
    statusManager_->setDevicePositionMode(1);
    if (topMenuView_) topMenuView_->reloadButtons();
    SPXSettings::setCommonCameraStartType_isSync(2, true);
    turnOnOffFlash();
    showTimerCountIfNeeded();
    // The new camera may deliver another picture size, so the buffer, the preview's pixel size and
    // the crop are worked out again before the chain is rebuilt at the end.
    recoverCameraManagerBufferSize();
    addObserversToAVCaptureDevice();
    prepareFilter();
}

// The same steps for the front camera: position mode 0 in the state and 1 in the settings, the
// value setupCameraSupportType takes for front. The subject watch moves to the new device as well.
void SPXCameraViewController::cameraManager_didChangeToFrontCamera(SPXCamManager*, int) {
    cameraSupportType_ = toggleCameraSupportTypeToFront();
    statusManager_->setDevicePositionMode(0);
    if (topMenuView_) topMenuView_->reloadButtons();
    SPXSettings::setCommonCameraStartType_isSync(1, true);
    turnOnOffFlash();
    showTimerCountIfNeeded();
    recoverCameraManagerBufferSize();
    addObserversToAVCaptureDevice();
    prepareFilter();
}

// Does nothing: the recent-photo loader stores the identifier of the photo it shows. Storing the
// new photo's identifier here, before the loader runs, would make it skip the new photo.
void SPXCameraViewController::assetWriter_didAcquireAssetIdentifier(const std::shared_ptr<SPXAssetWriter>&,
                                                                    const std::optional<std::string>&) {}

int SPXCameraViewController::faceCount() const {
    std::lock_guard lock(faceMutex_);
    return faceCount_;
}

// ---- Live chain --------------------------------------------------------------------------------

std::shared_ptr<RastelOutput> SPXCameraViewController::cameraOutput() const {
    // The pointer is copied under the lock, so a caller keeps the stage alive even if wireNewChain
    // replaces it a moment later.
    std::lock_guard lock(chainMutex_);
    return cameraOutput_;
}

// Copies the current choices into the parameter block before each filter update. Methods that
// change a setting therefore only write the state and ask for an update. The screen pixel size is
// not set here; the layout and shutter methods set it.
void SPXCameraViewController::fillFilterParam() {
    auto& p = filterFioroParam_;
    p.performanceDeviceType = SPXUtility::getDevicePerformanceType();
    // The filter counts the other way round from the state: 0 is the back camera here, while the
    // state's position mode uses 1 for back.
    p.cameraPosition = statusManager_->devicePositionMode() == 1 ? 0 : 1;
    p.viewMode = deviceOrientation_;
    p.vignetteType = statusManager_->selectedVignettingId();
    p.vignettingPower = 1.0f;
    p.outFocusType = statusManager_->outFocusingType();
    p.outFocusPower = 0.7f;
    p.outFocusCenter = statusManager_->outFocusCenter();
    p.outFocusRadius = statusManager_->outFocusRadius();
    p.outFocusPointA = statusManager_->outFocusP1();
    p.outFocusPointB = statusManager_->outFocusP2();
    p.isCaptureOn = cameraCaptureOn_;
    p.opacityRatio = 100.0f;
    p.vignetteRect = statusManager_->vignettingAreaRect();
    if (!SPXUtility::isAvailableDeviceExposure()) p.exposure = exposureValue_;
    p.frameBufferSize = camManager_ ? camManager_->sampleBufferSize() : Size{};
    auto model = filterManager_ ? filterManager_->filterModelForFilterID(statusManager_->selectedFilterId()) : nullptr;
    p.patternId = model ? model->patternId() : 0;
    // The pattern is square for the 1:1 ratio, value 0, and as tall as the buffer otherwise. A 960
    // by 1280 buffer gives 960 by 960 or 960 by 1280.
    p.patternSize = {p.frameBufferSize.width,
                     statusManager_->getCameraPreviewRatio() == 0 ? p.frameBufferSize.width : p.frameBufferSize.height};
    p.zoomScale = statusManager_->liveZoomScale();
    // Held to the end of the method, so the count and the faces copied belong to the same report.
    // Entries past the count keep old values and have to be read together with faceCount.
    std::lock_guard lock(faceMutex_);
    p.faceCount = faceCount_;
    for (int i = 0; i < faceCount_; ++i) {
        p.faceRect[i] = faceDetectInfo_[i].rect;
        p.faceRollAngle[i] = faceDetectInfo_[i].rollAngle;
        p.faceYawAngle[i] = faceDetectInfo_[i].yawAngle;
    }
}

// The central point for filter changes. With isNew false the chain stays and gets new parameters;
// with true a chain for the selected filter is built and handed to wireNewChain.
void SPXCameraViewController::updateFilter_strategyBlock_completionBlockBlock(bool isNew, const Block& strategy,
                                                                              Block completion) {
    // While a shot is captured its chain stays wired: a rebuild asked meanwhile (a look chosen a
    // moment before the shutter, reported late) would unhook the stage the capture waits on and
    // the shot would be lost. The rebuild that resumes the preview after the shot reads the
    // current choices, so nothing asked now is missed.
    if (isNew && cameraCaptureOn_ && !buildingShotChain_) return;
    fillFilterParam();
    // The strategy runs after the state has been copied in, so whatever it sets in the parameters
    // is not overwritten.
    if (strategy) strategy();
    if (!SPXUtility::isAvaiableCamera() || !filterFioro_) return;
    if (!isNew) {
        filterFioro_->updateFioroFilter_completion(&filterFioroParam_, std::move(completion));
        return;
    }
    std::weak_ptr<SPXCameraViewController> weak = self();
    // Remembered now, because cameraCaptureOn_ may have changed by the time the chain is ready.
    // The wiring has to match the purpose the chain was built for.
    const bool captureOn = filterFioroParam_.isCaptureOn;
    filterFioro_->setFioroFilter_filerParam_completion(
        statusManager_->selectedFilterId(), &filterFioroParam_,
        [weak, captureOn, completion = std::move(completion)](const FilterFioro::Stage& start, const FilterFioro::Stage& end) {
            if (auto s = weak.lock()) s->wireNewChain(start, end, captureOn, completion);
        });
}

// Connects a finished chain as camera, first stage, last stage, preview. The old links are removed
// first, or the camera would go on feeding the previous chain as well.
void SPXCameraViewController::wireNewChain(const std::shared_ptr<RastelOutput>& start,
                                           const std::shared_ptr<RastelOutput>& end, bool captureOn,
                                           const Block& completion) {
    removeAllTargets();
    if (!camManager_ || !start || !end) return;
    if (RastelVideoCamera::isFrontFacingCameraPresent()) camManager_->setHorizontallyMirrorFrontFacingCamera(true);
    if (auto input = std::dynamic_pointer_cast<RastelInput>(start)) camManager_->addTarget(input);
    // A chain built for a shot is not linked to the preview, since its output goes to the photo.
    // The preview is linked again by the chain that follows the shot.
    if (!captureOn) end->addTarget(liveFilterView_);
    {
        // The new last stage has to be in place before the completion runs: the shutter's
        // completion calls cameraOutput() to find the stage it captures from.
        std::lock_guard lock(chainMutex_);
        cameraOutput_ = end;
    }
    if (completion) completion();
}

void SPXCameraViewController::removeAllTargets() {
    if (camManager_) camManager_->removeAllTargets();
    if (auto output = cameraOutput()) output->removeAllTargets();
    // The purge comes last, so that framebuffers freed by removing the links can be released with
    // the others.
    RastelContext::sharedFramebufferCache()->purgeAllUnassignedFramebuffers();
}

// Works out which part of the camera picture is kept, as fractions of the buffer. With a 960 by
// 1280 buffer, the full 3:4 ratio keeps everything, (0, 0, 1, 1). A square keeps 960 by 960: the y
// origin is 160 / 1280 = 0.125 and the height 960 / 1280 = 0.75.
void SPXCameraViewController::updateVignettingAreaRect() {
    Size buffer = camManager_ ? camManager_->sampleBufferSize() : Size{};
    if (!(buffer.width > 0 && buffer.height > 0)) buffer = {3, 4};
    const unsigned ratio = statusManager_->cameraRatio();
    float r;
    if (ratio == 1) {
        r = buffer.width / buffer.height;
    } else {
        const Size preview = SPXCameraViewLayout::previewSizeWithCameraRatio(ratio);
        r = preview.width / preview.height;
    }
    if (statusManager_->isSplitShootMode()) {
        // In a split series the crop takes the shape of the next section: the preview's ratio
        // times the section's width over its height. A section of full width and half height turns
        // 0.75 into 1.5, so a 960 by 1280 buffer keeps 960 by 640, starting at y = 0.25.
        const auto points = sectionManager_->sectionPointsRateAtSplitShootIndex_sectionIndex(
            statusManager_->splitshootIndex(), nextSectionIndex());
        const float height = points.bottomRight.y - points.topRight.y;
        if (height > 0) r *= (points.topRight.x - points.topLeft.x) / height;
    }
    auto landscape = [](std::int32_t o) { return o == 3 || o == 4; };
    // Orientations 3 and 4 are the landscape ones. If the phone has turned between upright and
    // sideways since the series began, the shape is turned as well: 1.5 becomes about 0.67. A turn
    // from 3 to 4 changes nothing.
    if (landscape(statusManager_->currentDeviceOrientation()) != landscape(statusManager_->splitshootStartOrientation())) {
        r = 1 / r;
    }
    const Size kept = sectionManager_->maxSizeInSize_ratio(buffer, r);
    statusManager_->setVignettingAreaRect(Rect((buffer.width - kept.width) / 2 / buffer.width,
                                               (buffer.height - kept.height) / 2 / buffer.height,
                                               kept.width / buffer.width, kept.height / buffer.height));
}

std::int32_t SPXCameraViewController::nextSectionIndex() const {
    if (!statusManager_->isSplitShootMode()) return 0;
    const std::int32_t section = sectionManager_->sectionIndexAtSplitShootIndex_orientation_shootIndex(
        statusManager_->splitshootIndex(), statusManager_->splitshootStartOrientation(),
        statusManager_->splitshootNextShootIndex());
    // A lookup that finds no section gives a negative value; the first section is used then, so
    // callers always get a valid starting index.
    return std::max(section, 0);
}

void SPXCameraViewController::startSplitShootInterval() {
    // With a timer set, the next section of a series starts its own countdown, so the user need
    // not touch the phone between sections. Without a timer the next press of the shutter takes
    // it.
    if (statusManager_->timerMode() != 0) handleTakeButton();
}

// ---- Shutter -----------------------------------------------------------------------------------

int SPXCameraViewController::timerCountWithTimerMode(std::uint32_t mode) {
    // Seconds for each timer mode: 1 is 3, 2 is 5, 3 is 10. Mode 0 and unknown modes give 0, which
    // means no countdown.
    switch (mode) {
    case 1: return 3;
    case 2: return 5;
    case 3: return 10;
    default: return 0;
    }
}

// Called for the shutter button, a one-touch tap, the volume button and the next section of a
// timed series. The isTakingPicture_ test makes a second press during a shot harmless.
void SPXCameraViewController::handleTakeButton() {
    hideMenuView();
    if (isTakingPicture_) return;
    // A countdown starts only if none is running. A press during one finds currentTimerNumer_ at 1
    // or more and takes the picture at once; takePictureAction then cancels the rest of the
    // countdown.
    if (statusManager_->timerMode() != 0 && currentTimerNumer_ < 1) {
        startTimer();
        return;
    }
    takePictureAction();
}

// killTimer must run before the count is set, because it puts a running countdown's count back to
// 0.
void SPXCameraViewController::startTimer() {
    cleanPreviewArea();
    killTimer();
    currentTimerNumer_ = timerCountWithTimerMode(statusManager_->timerMode());
    if (cameraBottomMenuView_) cameraBottomMenuView_->showTimer_isShow(currentTimerNumer_, false);
    if (guideView_) guideView_->updateTimerCount_animation(currentTimerNumer_, true);
    std::weak_ptr<SPXCameraViewController> weak = self();
    countTimer_ = platform::dispatch::Timer::scheduledTimer(1.0, true, [weak] {
        if (auto s = weak.lock()) s->updateCounter();
    });
}

// Called once a second. With timer mode 1 the display starts at 3, shows 2 and then 1, and the
// picture is taken at the third call, three seconds after the press.
void SPXCameraViewController::updateCounter() {
    --currentTimerNumer_;
    if (currentTimerNumer_ <= 0) {
        killTimer();
        takePictureAction();
        return;
    }
    if (cameraBottomMenuView_) cameraBottomMenuView_->showTimer_isShow(currentTimerNumer_, false);
    if (guideView_) guideView_->updateTimerCount_animation(currentTimerNumer_, true);
}

// Does nothing to the count and buttons when no timer exists, so it can be called freely. In
// either case the bottom menu shows the full count of the chosen mode again, ready for the next
// press.
void SPXCameraViewController::killTimer() {
    if (countTimer_) {
        countTimer_->invalidate();
        countTimer_.reset();
        currentTimerNumer_ = 0;
        enableButtons(true);
    }
    showTimerCountIfNeeded();
}

void SPXCameraViewController::addVolumeButtonHandler() {
    if (!SPXUtility::isOSVersionOverIOS7_1_0()) return;
    // Dropping the old watcher first keeps one at most, so one press does not take two pictures.
    // The method is called each time the screen appears and the application becomes active.
    removeVolumeButtonhandler();
    std::weak_ptr<SPXCameraViewController> weak = self();
    volumeButtonHandler_ = platform::system::VolumeButtonWatcher::create([weak] {
        auto s = weak.lock();
        // An alert over the camera waits for its answer: the volume button does not shoot behind it.
        if (s && !s->isCoveredByAlert()) s->handleTakeButton();
    });
}

void SPXCameraViewController::removeVolumeButtonhandler() { volumeButtonHandler_.reset(); }

bool SPXCameraViewController::isCoveredByAlert() const {
    auto window = SPXUtility::currentTopWindow();
    if (!window) return false;
    // The window's own view that holds the camera's screen: only what lies above it covers it.
    std::shared_ptr<View> screen = isViewLoaded() ? const_cast<SPXCameraViewController*>(this)->view() : nullptr;
    while (screen && screen->superview() && screen->superview() != window) screen = screen->superview();
    if (screen && screen->superview() != window) screen.reset();
    // Subviews are listed from back to front, so views count only after the camera's own has been
    // passed. If the camera's view is not in this window, there is nothing to pass and any visible
    // alert counts.
    bool above = !screen;
    for (const auto& sub : window->subviews()) {
        if (sub == screen) {
            above = true;
            continue;
        }
        // An answered alert has gone to alpha 0 at once, though it still fades on screen.
        if (above && std::dynamic_pointer_cast<SPXCustomAlertView>(sub) && !sub->isHidden() && sub->alpha() >= 0.01f)
            return true;
    }
    return false;
}

// Device orientations 3 and 4, the sideways ones, map to Left and Right, and 2 to Down. Anything
// else, including 0 before the first reading, counts as upright.
ImageOrientation SPXCameraViewController::imageOrientationFromDeviceOrientation(int orientation) {
    switch (orientation) {
    case 2: return ImageOrientation::Down;
    case 3: return ImageOrientation::Left;
    case 4: return ImageOrientation::Right;
    default: return ImageOrientation::Up;
    }
}

ImageOrientation SPXCameraViewController::imageOrientationForShot(std::int32_t deviceOrientation) {
    // A shot held upside down is stored upright.
    const ImageOrientation orientation = imageOrientationFromDeviceOrientation(deviceOrientation);
    return orientation == ImageOrientation::Down ? ImageOrientation::Up : orientation;
}

// ---- Ratio -------------------------------------------------------------------------------------

void SPXCameraViewController::changeNextRatioMode() {
    // During a series the ratio does not change here: the alert's stop button first drops the
    // sections taken, since their shape belongs to the old ratio, and then makes the change.
    // Cancel keeps both.
    if (statusManager_->isSplitShootMode() && statusManager_->splitshootNextShootIndex() > 0) {
        cancelAllTimer();
        auto alert = SPXCustomAlertView::initWithStyle(2);
        std::weak_ptr<SPXCameraViewController> weak = self();
        alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
            SPXLocalizedString("alert_splitshoot_giveup"), SPXLocalizedString("alert_cancel"), nullptr,
            SPXLocalizedString("alert_stop"),
            [weak] {
                if (auto s = weak.lock()) {
                    s->resetSplitshoot();
                    s->setRatioModeToNext();
                    s->processAfterChangeRatio();
                }
            },
            true);
        return;
    }
    setRatioModeToNext();
    processAfterChangeRatio();
    refocusOnOutFocusArea();
}

void SPXCameraViewController::refocusOnOutFocusArea() {
    // Only types 0 and 1, the circle and the band, have a centre to focus on; for other types the
    // focus is left alone.
    const std::int32_t type = statusManager_->outFocusingType();
    if (type != 0 && type != 1) return;
    auto fx = liveController_ ? liveController_->liveFXController() : nullptr;
    auto overlay = fx ? fx->outFocusView() : nullptr;
    if (!overlay) return;
    // The area shows briefly where it now lies, and the camera focuses on its centre.
    if (zoomSliderView_ && zoomSliderView_->superview() == view()) view()->insertSubview_belowSubview(overlay, zoomSliderView_);
    else view()->addSubview(overlay);
    overlay->showOutFocusingLayer();
    overlay->hideOutFocusingLayerAfterDelay(0.5);
    if (captureView_) focusToPoint_focusType(view()->convertPoint_toView(overlay->centerPointInOutfocusView(), captureView_.get()), 1);
}

// Steps up and down through the ratios rather than round them. With 9:16 support the order is 0,
// 1, 2, 1, 0: from 1 the previous ratio decides, 0 leading on to 2 and 2 leading back to 0.
// Without support it alternates between 0 and 1.
void SPXCameraViewController::setRatioModeToNext() {
    const std::uint32_t r = statusManager_->cameraRatio();
    std::uint32_t next = 0;
    switch (r) {
    case 2:
        tap("ratiofullbutton");
        next = 1;
        break;
    case 1:
        tap("ratio34button");
        next = SPXCameraUtils::is9_16RatioSupport() && statusManager_->prevCameraRatio() == 0 ? 2 : 0;
        break;
    case 0:
        tap("ratio11button");
        next = 1;
        break;
    default: break;
    }
    // Stored only after the switch above, which reads the previous ratio to tell the direction.
    statusManager_->setPrevCameraRatio(r);
    statusManager_->setCameraRatio(next);
    SPXSettings::setRatioMode_isSync(next, true);
}

// Lays the screen out again for a new ratio or split layout. Touches are ignored for 0.3 seconds,
// as long as the frames take to move, so nothing is tapped halfway.
void SPXCameraViewController::processAfterChangeRatio() {
    Application::sharedApplication().beginIgnoringInteractionEvents();
    hideMenuView(nullptr);
    showOneTouchGuideIfNeeded();
    showTimerCountIfNeeded();
    if (guideView_) {
        // The grid and level come back after the re-layout (updateRatioModeWithAnimation).
        guideView_->showGrid_animation(false, false);
        guideView_->showInclinometer_isTemporary(false, true);
        guideView_->updateShutterFrameWithCameraPreviewRatio(statusManager_->getCameraPreviewRatio());
    }
    updateRatioModeWithAnimation(true);
    refreshCameraViewModeWithAnimation(true);
    // The block does not depend on the screen, so touches come back even if the camera is closed
    // during the animation.
    DispatchQueue::main()->after(0.3, [] { Application::sharedApplication().endIgnoringInteractionEvents(); });
}

void SPXCameraViewController::refreshCameraViewModeWithAnimation(bool animated) {
    updateZoomSliderFrameWithAnimation(animated);
    updateExposureSliderFrameWithAnimation(animated);
    updateResetButtonFrameWithAnimation(animated);
    if (topMenuView_) topMenuView_->updateRatioMode();
    if (cameraBottomMenuView_) {
        cameraBottomMenuView_->updateRatioMode(statusManager_->cameraRatio());
        cameraBottomMenuView_->updateViewWithAnimation(animated);
    }
    if (liveController_) {
        if (auto menu = liveController_->toastMenuSubWithName(statusManager_->currentShowingToastMenuName())) menu->updateExtraButtons();
        // The stamp controller is not told of the ratio: its menu's answer only stores its own
        // fold state again, which changes nothing.
        if (auto split = liveController_->liveSplitShootController()) split->invalidateCameraRatio();
    }
}

// Moves the preview to the frame of the current ratio and updates what depends on it: the
// out-focus overlay, the live frame, the preview's pixel size and the crop.
void SPXCameraViewController::updateRatioModeWithAnimation(bool animated) {
    // In split mode the old frame is taken to be that of ratio 1, whatever ratio was used before.
    const unsigned previous = statusManager_->isSplitShootMode() ? 1 : statusManager_->prevCameraRatio();
    const unsigned ratio = statusManager_->getCameraPreviewRatio();
    const Rect oldFrame = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(previous);
    const Rect newFrame = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(ratio);
    // Smaller in either direction counts as shrinking. Together with nine it decides when the crop
    // changes: from 1:1 to 3:4 both are false and the crop changes now; from 3:4 to 1:1 only
    // shrink is true and the crop waits until the frame has moved.
    const bool shrink = newFrame.size.width < oldFrame.size.width || newFrame.size.height < oldFrame.size.height;
    const bool nine = previous == 2 || ratio == 2;
    if (auto fx = liveController_ ? liveController_->liveFXController() : nullptr) fx->updateOutFocusViewForRatio();
    // Every re-layout (the beauty switch's forced 1:1 too) gives the live frame the ratio. Before
    // the first session start completes the live decorations the frame menu is not built, and
    // building it would take the state's ratio anyway: it is not built here for the ratio alone.
    if (auto frame = liveController_ && !isFirstLanuch_ ? liveController_->liveFrameController() : nullptr)
        frame->setRatioMode(statusManager_->cameraRatio());
    const double duration = animated ? 0.3 : 0;
    auto captureView = captureView_;
    auto liveView = liveFilterView_;
    if (captureView && liveView) {
        View::animateWithDuration_delay_options_animations_completion(
            duration, 0, platform::ui::kViewAnimationOptionCurveEaseIn,
            [captureView, liveView, ratio] {
                captureView->setFrame(SPXCameraViewLayout::captureViewFrameWithPreviewRatio(ratio));
                liveView->setFrame(SPXCameraViewLayout::liveFilterViewFrameForCameraPreviewRatio(ratio));
            },
            nullptr);
    }
    if (camManager_) {
        // Uses the size the ratio will have, not the view's own frame, so the pixel size is right
        // even though the animation is still running.
        filterFioroParam_.screenPixelSize = SPXCameraUtils::limitedPreviewSizeWithPreviewSize_frameBufferSize(
            SPXCameraViewLayout::captureViewFrameWithPreviewRatio(ratio).size, camManager_->sampleBufferSize());
    }
    // The grid and level come back once the preview has its new frame; the crop follows the
    // preview before the animation when it grows without 9:16 or shrinks with 9:16 involved.
    std::weak_ptr<SPXCameraViewController> weak = self();
    // The extra 0.05 seconds let the animation end first. The screen is looked up again then,
    // because it may have been closed meanwhile.
    DispatchQueue::main()->after(duration + 0.05, [weak, later = shrink != nine] {
        auto s = weak.lock();
        if (!s) return;
        s->showGridIfNeededWithAnimation(true);
        s->showInclinometerIfNeeded();
        if (later) s->updateViewFinderCropArea(true);
    });
    if (shrink == nine) updateViewFinderCropArea(true);
}

// ---- Top bar actions ---------------------------------------------------------------------------

void SPXCameraViewController::cameraTopMenuView_didTapHomeButton(SPXCameraTopMenuView2*) {
    tap(cameraStartType_ != 10 ? "closebutton" : "gotohome");
    // Start type 10 goes home with close mode 1, all others close with mode 2, and the tracked
    // action differs in the same way.
    shouldGoToHomeWithCameraCloseModeType(cameraStartType_ != 10 ? 2 : 1);
}

void SPXCameraViewController::cameraTopMenuView_didTapCameraToggleButton(SPXCameraTopMenuView2*) { toggleCamera(); }

// Switches between front and back. With a guide view the switch is only prepared here: the curtain
// closes first, and its completion reaches didShowShutter, which does the switching. The three
// tests keep a shot or a switch already under way from being disturbed.
void SPXCameraViewController::toggleCamera() {
    if (!camManager_ || isTakingPicture_ || isTogglingCamera_) return;
    if (!guideView_) {
        camManager_->toggleCamera();
        tap("togglecamerabutton");
        return;
    }
    // A countdown does not run on across the switch; the buttons wait for the curtain to open.
    cancelAllTimer();
    enableButtons(false);
    hideMenuView(nullptr);
    // The switch happens behind the closed curtain (didShowShutter).
    isTogglingCamera_ = true;
    // isTogglingCamera_ has to be set before this call, because didShowShutter looks at it when
    // the curtain has closed and would do nothing without it.
    showShutter_animated(true, true);
}

// Turns the running screen into the beauty camera: front side and 1:1 ratio, stored as settings
// and then taken into the state. A split series is dropped before the new layout is applied.
void SPXCameraViewController::changeBeautyCameraMode() {
    SPXSettings::setCameraStartType_isSync(4, false);
    SPXSettings::setBeautyCameraStartType_isSync(1, false);
    SPXSettings::setRatioMode_isSync(0, true);
    cameraStartType_ = 4;
    statusManager_->resetWithCameraStartType(4);
    if (sectionManager_) sectionManager_->resetSplitshoot();
    cameraSupportType_ = toggleCameraSupportTypeToFront();
    processAfterChangeRatio();
    // The beauty camera shoots with the front camera.
    if (statusManager_->devicePositionMode() == 1) toggleCamera();
}

// Goes back to the ordinary camera, start type 10. The side is looked up in the common setting
// again, since the beauty camera keeps its own. The camera in use is not switched here, only the
// support code is.
void SPXCameraViewController::changeDirectCameraMode() {
    SPXSettings::setCameraStartType_isSync(10, true);
    cameraStartType_ = 10;
    cameraSupportType_ = SPXSettings::getCommonCameraStartType() == 1 ? toggleCameraSupportTypeToFront()
                                                                       : toggleCameraSupportTypeToBack();
    processAfterChangeRatio();
}

void SPXCameraViewController::cameraTopMenuView_didTapRatioButton(SPXCameraTopMenuView2*) {
    changeNextRatioMode();
    const std::uint32_t ratio = statusManager_->cameraRatio();
    // The tooltip numbers 0 to 2 are the ratio values themselves, so the ratio is passed on
    // directly; other values show none.
    if (ratio <= 2) SPXGuideTooltipView::showTooltip_view(static_cast<std::int32_t>(ratio), view());
}

// Steps through off, 3, 5 and 10 seconds and back to off. The table is indexed by the mode being
// left: from mode 0 it reports timer3 and shows tooltip 8, while the new mode becomes 1.
void SPXCameraViewController::cameraTopMenuView_didTapTimerButton(SPXCameraTopMenuView2*) {
    static const struct {
        const char* action;
        std::int32_t tooltip;
    } steps[] = {{"timer3", 8}, {"timer5", 9}, {"timer10", 10}, {"timeroff", 7}};
    const std::uint32_t mode = statusManager_->timerMode();
    // Guards the table below, which has four entries; a mode outside 0 to 3 leaves the button
    // without effect.
    if (mode > 3) return;
    const std::uint32_t next = (mode + 1) % 4;
    statusManager_->setTimerMode(next);
    tap(steps[mode].action);
    SPXGuideTooltipView::showTooltip_view(steps[mode].tooltip, view());
    if (cameraBottomMenuView_) cameraBottomMenuView_->showTimer_isShow(timerCountWithTimerMode(next), true);
}

// Steps through automatic, on, off and always on, the values 0 to 3. Tooltip and tracked action
// name the mode being entered. The new mode goes to the state, the settings, the camera and the
// top bar together, so none of them shows an old one.
void SPXCameraViewController::cameraTopMenuView_didTapFlashButton(SPXCameraTopMenuView2*) {
    const std::uint32_t mode = statusManager_->flashMode();
    std::uint32_t next = mode;
    switch (mode) {
    case 0:
        next = 1;
        tap("flashon");
        SPXGuideTooltipView::showTooltip_view(3, view());
        break;
    case 1:
        next = 2;
        tap("flashoff");
        SPXGuideTooltipView::showTooltip_view(4, view());
        break;
    case 2:
        next = 3;
        tap("flashalways");
        SPXGuideTooltipView::showTooltip_view(6, view());
        break;
    case 3:
        // With the silent shutter on, the step to automatic is left out. Since turning silence on
        // also sets the flash to off, the button then alternates between 2 and 3.
        if (statusManager_->muteMode() != 0) {
            next = 2;
            tap("flashoff");
            SPXGuideTooltipView::showTooltip_view(4, view());
        } else {
            next = 0;
            tap("flashauto");
            SPXGuideTooltipView::showTooltip_view(5, view());
        }
        break;
    default: break;
    }
    statusManager_->setFlashMode(next);
    SPXSettings::setFlashMode_isSync(next, true);
    if (camManager_) camManager_->setBackCameraFlashMode(next);
    if (topMenuView_) topMenuView_->showFlashStatusWithFlashMode(next);
}

void SPXCameraViewController::cameraTopMenuView_didTapGridButton(SPXCameraTopMenuView2*) {
    switch (statusManager_->gridMode()) {
    case 0:
        statusManager_->setGridMode(1);
        SPXSettings::setGridViewMode_isSync(1, true);
        tap("gridon");
        showGridIfNeededWithAnimation(true);
        SPXGuideTooltipView::showTooltip_view(15, view());
        break;
    case 1:
        statusManager_->setGridMode(0);
        // The settings keep off as 2, while the state keeps it as 0. The mirror, silent and
        // one-touch switches store their off value in the same way.
        SPXSettings::setGridViewMode_isSync(2, true);
        tap("gridoff");
        if (guideView_) guideView_->showGrid_animation(false, true);
        SPXGuideTooltipView::showTooltip_view(16, view());
        break;
    default: break;  // an out-of-range stored mode stalls the button
    }
}

// Only the state and the setting change. The live picture stays mirrored; whether the photo is
// flipped back is decided when it is finished, by isMirrorModeOff.
void SPXCameraViewController::cameraTopMenuView_didTapFlipButton(SPXCameraTopMenuView2*) {
    const bool on = statusManager_->frontMirrorMode() != 1;
    statusManager_->setFrontMirrorMode(on ? 1 : 0);
    SPXSettings::setSelfCameraFlipMode_isSync(on ? 1 : 2, true);
    SPXGuideTooltipView::showTooltip_view(on ? 17 : 18, view());
    tap(on ? "reversesaveon" : "reversesaveoff");
}

void SPXCameraViewController::cameraTopMenuView_didTapMuteButton(SPXCameraTopMenuView2*) {
    if (statusManager_->muteMode() != 0) {
        statusManager_->setMuteMode(0);
        SPXSettings::setSilentCameraMode_isSync(2, true);
        SPXGuideTooltipView::showTooltip_view(14, view());
        tap("silentoff");
        return;
    }
    statusManager_->setMuteMode(1);
    SPXSettings::setSilentCameraMode_isSync(1, true);
    SPXGuideTooltipView::showTooltip_view(13, view());
    tap("silenton");
    // A silent shutter never fires the flash.
    statusManager_->setFlashMode(2);
    SPXSettings::setFlashMode_isSync(2, true);
    if (camManager_) camManager_->setBackCameraFlashMode(2);
    if (topMenuView_) topMenuView_->showFlashStatusWithFlashMode(2);
}

// Turns shooting by a tap on the preview on or off. The focus mark becomes a pointer that stays
// visible and can be dragged, and handleSingleTap reads the new mode at the next tap.
void SPXCameraViewController::cameraTopMenuView_didTapOneTouchButton(SPXCameraTopMenuView2*) {
    const bool on = statusManager_->oneTouchMode() == 0;
    statusManager_->setOneTouchMode(on ? 1 : 0);
    SPXSettings::setOneTouchMode_isSync(on ? 1 : 2, true);
    tap(on ? "touchonbutton" : "touchoffbutton");
    showOneTouchFocus(on);
    if (guideView_) {
        if (on) guideView_->showOneTouchGuideWithAnimation(true);
        else guideView_->hideOneTouchGuideWithAnimation(true);
    }
    SPXGuideTooltipView::showTooltip_view(on ? 11 : 12, view());
    // One-touch shooting and the stamp menu's canvas both want the taps on the preview.
    if (on && !isOneTouchAvailable()) hideToastMenuWithAnimation(true);
}

// Applies the chosen flash mode to the camera and the top bar, or off, value 2, when the current
// camera has no flash or the caller asks for off. The choice in the state stays, so it returns
// after a switch back to a camera with a flash.
void SPXCameraViewController::turnOnOffFlash(bool on) {
    if (!camManager_) return;
    const bool usable = SPXCameraUtils::isAvailableFlash(statusManager_->devicePositionMode());
    const std::uint32_t mode = usable && on ? statusManager_->flashMode() : 2;
    camManager_->setBackCameraFlashMode(mode);
    if (topMenuView_) topMenuView_->showFlashStatusWithFlashMode(mode);
}

// ---- Calls -------------------------------------------------------------------------------------

void SPXCameraViewController::addCallCenterHander() {
    // Each time the application becomes active a new call centre is created, as the old one was
    // removed when it went inactive.
    callCenter_ = std::make_shared<platform::system::CallCenter>();
    std::weak_ptr<SPXCameraViewController> weak = self();
    // Call events come on the call centre's queue; the screen's work happens on the main queue.
    callCenter_->setCallEventHandler([weak](const platform::system::Call&) {
        DispatchQueue::main()->async([weak] {
            auto s = weak.lock();
            // A call can send several events. The first one handled removes the call centre, so
            // those still waiting on the main queue find it gone and don't stop the camera again.
            if (!s || !s->callCenter_) return;
            s->updateVignettingAreaRect();
            s->removeCallCenterHandler();
            if (s->camManager_) {
                s->camManager_->pauseCameraCapture();
                s->camManager_->stopCameraCapture();
            }
            s->isMaintainSessionMode_ = false;
            s->removeAllTargets();
        });
    });
}

void SPXCameraViewController::removeCallCenterHandler() {
    if (callCenter_) callCenter_->setCallEventHandler(nullptr);
    callCenter_.reset();
}

// ---- Motion and orientation --------------------------------------------------------------------

namespace {

// The running average of the accelerometer readings. It lives outside the controller, so a camera
// screen opened later continues from the last values instead of from zero; the mutex is there
// because instances share it.
struct Smoothed {
    std::mutex mutex;
    float x = 0, y = 0, z = 0;
};

Smoothed& smoothed() {
    static Smoothed value;
    return value;
}

}  // namespace

// Starts the readings that tell how the phone is held. An earlier manager is stopped first, so
// there is only one source. The handler runs on the main queue because a change of orientation
// turns the menus.
void SPXCameraViewController::startMotionManager() {
    stopMotionManager();
    motionManager_ = std::make_shared<platform::system::MotionManager>();
    motionManager_->setDeviceMotionUpdateInterval(0.1);
    if (!motionManager_->isAccelerometerAvailable()) return;
    std::weak_ptr<SPXCameraViewController> weak = self();
    motionManager_->startAccelerometerUpdatesToQueue_withHandler(
        platform::dispatch::OperationQueue::mainQueue(),
        [weak](const std::optional<platform::system::AccelerometerData>& data, const std::optional<platform::foundation::Error>&) {
            auto s = weak.lock();
            if (s && data) s->handleReceiveAccelerationData(data->acceleration);
        });
}

void SPXCameraViewController::stopMotionManager() {
    if (!motionManager_) return;
    motionManager_->stopAccelerometerUpdates();
    motionManager_.reset();
}

platform::system::Acceleration SPXCameraViewController::smoothOutAcceleration(const platform::system::Acceleration& a) {
    Smoothed& s = smoothed();
    std::lock_guard lock(s.mutex);
    s.x = static_cast<float>(a.x * (1.0 / 3.0) + s.x * (2.0 / 3.0));
    s.y = static_cast<float>(a.y * (1.0 / 3.0) + s.y * (2.0 / 3.0));
    s.z = static_cast<float>(a.z * (1.0 / 3.0) + s.z * (2.0 / 3.0));
    return {s.x, s.y, s.z};
}

void SPXCameraViewController::resetSmoothedAccelerationForTesting() {
    Smoothed& s = smoothed();
    std::lock_guard lock(s.mutex);
    s.x = s.y = s.z = 0;
}

void SPXCameraViewController::handleReceiveAccelerationData(const platform::system::Acceleration& a) {
    // The level gets the raw reading so that it follows the hand at once; only the orientation
    // below uses the smoothed one.
    if (guideView_ && statusManager_->inclinometerMode() == 1) guideView_->updateAccelerometerValue(a.x, a.y, a.z);
    const platform::system::Acceleration s = smoothOutAcceleration(a);
    int o;
    // An axis must reach 0.75 before the orientation changes. Held at 45 degrees both axes read
    // about 0.71, no branch applies and the last orientation stays, so the menus don't flicker
    // between two positions. Before the first decision, when it is 0, upright is assumed.
    if (s.x >= 0.75) o = 4;
    else if (s.x <= -0.75) o = 3;
    else if (s.y <= -0.75) o = 1;
    else if (s.y >= 0.75) o = 2;
    else o = deviceOrientation_ == 0 ? 1 : deviceOrientation_;
    // Stops here as long as nothing changed, so the menus and overlays are not turned with every
    // reading.
    if (o == deviceOrientation_) return;
    deviceOrientation_ = o;
    statusManager_->setCurrentDeviceOrientation(o);
    didChangeOrientation(o);
}

void SPXCameraViewController::didChangeOrientation(int orientation) {
    rotateAllMenuView(orientation);
    // Upside down the smart tooltips keep their last layout.
    if (orientation != 2) {
        for (const auto& sub : view()->subviews()) {
            if (auto tooltip = std::dynamic_pointer_cast<SPXSmartTooltip>(sub)) tooltip->rotateDeviceOrientationSmartTooltip(orientation);
        }
    }
    if (auto frame = liveController_ ? liveController_->liveFrameController() : nullptr)
        frame->handleOrientationChange_ratioMode(orientation, statusManager_->cameraRatio());
    if (auto stamp = liveController_ ? liveController_->liveStampController() : nullptr) stamp->stickerCanvasSetOrientation(orientation);
}

void SPXCameraViewController::rotateAllMenuView(int orientation) {
    // Before the first session start the live menus are not built, so nothing turns.
    // processAfterSessionStart calls again with the orientation reached by then, and the
    // difference from prevDeviceOrientation_ is made up at that point.
    if (isFirstLanuch_ || orientation == prevDeviceOrientation_) return;
    // The thumbnail turns from the orientation the menus had to the state's current one.
    if (cameraBottomMenuView_ && cameraBottomMenuView_->splitshootThumbnailView())
        cameraBottomMenuView_->splitshootThumbnailView()->updateOrientation(prevDeviceOrientation_);
    updateViewFinderCropArea(false);
    // The transform is computed from both the new and the previous orientation, so the previous
    // one must not be overwritten until after this line.
    const auto transform = SPXUtility::makeTransformForOrientation_currentOrientation(orientation, prevDeviceOrientation_);
    prevDeviceOrientation_ = orientation;
    if (topMenuView_) topMenuView_->rotateAllMenuView_withTransform(orientation, transform);
    if (cameraBottomMenuView_) cameraBottomMenuView_->rotateAllMenuView_withTransform(orientation, transform);
    if (guideView_) guideView_->updateRotationWithTransform(transform);
    if (zoomSlider_) zoomSlider_->rotateLabel_withTransform(orientation, transform);
    if (exposureSlider_) exposureSlider_->rotateLabel_withTransform(orientation, transform);
    updateShootPreviewFrame();
    SPXCommonTooltip::sharedObject()->didChangedOrientation(orientation);
}

// Recomputes the kept area and passes it on. A ratio change asks for a new chain, while a turn of
// the phone only needs new parameters.
void SPXCameraViewController::updateViewFinderCropArea(bool rebuild) {
    updateVignettingAreaRect();
    if (rebuild) prepareFilter();
    else updateFilter(false);
}

// Flashes the preview white when the shot is taken. The veil is a local view kept alive by the
// capture view and the animation blocks, and it removes itself after half a second. It takes no
// touches.
void SPXCameraViewController::beginTakePictureFlashAnimation() {
    if (!captureView_) return;
    auto veil = std::make_shared<View>(captureView_->bounds());
    veil->setBackgroundColor(platform::graphics::Color::whiteColor());
    veil->setAlpha(0.7f);
    veil->setUserInteractionEnabled(false);
    captureView_->addSubview(veil);
    View::animateWithDuration_delay_options_animations_completion(
        0.5, 0, platform::ui::kViewAnimationOptionCurveEaseOut, [veil] { veil->setAlpha(0); },
        [veil](bool) { veil->removeFromSuperview(); });
}

// Starts a shot. It locks the controls, records everything that describes the shot in an info
// object, raises the buffers to photo size and asks for a chain built for capture. The capture
// itself follows in takePictureProcess once that chain is wired.
void SPXCameraViewController::takePictureAction() {
    if (isTakingPicture_ || !camManager_) return;
    const bool split = statusManager_->isSplitShootMode();
    // The number of shots in the series: the layout's sections, at least 1, or 1 outside split
    // mode. The last shot is the one with i == n - 1.
    const int n = split ? std::max(sectionManager_->numberOfSectionsAtSplitshootIndex(statusManager_->splitshootIndex()), 1) : 1;
    const int i = statusManager_->splitshootNextShootIndex();
    if (i >= n) return;
    isTakingPicture_ = true;
    // Touches stay off until releaseTakeActionHolding, so every way a shot can end has to reach
    // that method.
    view()->setUserInteractionEnabled(false);
    // Downloads of decorations wait while the shot is processed.
    SPXRemoteDecoPreLoader::sharedPreLoader()->suspendAllQueues(true);
    tap(n == i + 1 ? "shutterbutton" : "splitshutterbutton");
    // Nothing else moves while the shot is taken: buttons, countdown, a gallery pull, menus,
    // the one-touch pointer, running animations.
    enableButtons(false);
    cancelAllTimer();
    if (viewfinderGestures_) cancelGesture(viewfinderGestures_->cameraPanGesture());
    hideMenuView();
    showOneTouchFocus(false);
    hideToastMenuWithAnimation(true);
    cleanPreviewArea();
    view()->layer()->removeAllAnimations();
    updateUseLiveFilter();
    // Must be set before the chain is asked for: it goes into the parameters as isCaptureOn, keeps
    // wireNewChain from linking the preview, and makes later rebuilds wait.
    cameraCaptureOn_ = true;
    // The orientation of the first shot holds for the whole series. Section order, section shape
    // and the merged photo are all based on it, even if the phone turns later.
    if (statusManager_->isFirstShoot()) statusManager_->setSplitshootStartOrientation(statusManager_->currentDeviceOrientation());
    if (auto frame = liveController_ ? liveController_->liveFrameController() : nullptr; frame && frame->isFrameEdited() && !split)
        frame->saveHistoryFrame();

    // A snapshot of the shot. The state moves on before the picture arrives, its next shoot index
    // for one, so the later steps read index, section, orientation and crop from here.
    auto info = std::make_shared<SPXCameraShootInfo>();
    // From the press on, a quit waits for this shot to be written or kept, for as long as each
    // step of its way (each holding a work meter's scope while it works) moves.
    platform::dispatch::WorkMeter::Scope working;
    info->setPendingHold(SPXAssetWriter::holdPendingPhoto());
    info->setShootIndex(i);
    info->setSectionIndex(split ? std::max(sectionManager_->sectionIndexAtSplitShootIndex_orientation_shootIndex(
                                               statusManager_->splitshootIndex(), statusManager_->splitshootStartOrientation(), i),
                                           0)
                                : 0);
    info->setSplitShootIndex(statusManager_->splitshootIndex());
    info->setIsSplitShootMode(statusManager_->isSplitShootMode());
    info->setSplitshootStartOrientation(statusManager_->splitshootStartOrientation());
    info->setIsLastShootOfCurrentSplitShoot(i == n - 1);
    info->setCurrentShootOrientation(statusManager_->currentDeviceOrientation());

    const unsigned ratio = statusManager_->cameraRatio();
    // A silent shot is taken from the video stream, so its buffer is as large as the video output.
    // An ordinary shot uses the high-resolution still size. Either way the wanted pixel size is
    // then limited by the ratio.
    if (statusManager_->muteMode() != 0) {
        camManager_->setSampleBufferSize(camManager_->videoOutputSize());
        filterFioroParam_.screenPixelSize =
            SPXCameraUtils::maxMuteResolutionImageSizeWithBufferSize_cameraRatio(camManager_->sampleBufferSize(), ratio);
    } else {
        camManager_->setSampleBufferSize(camManager_->getHighResolutionImageSize());
        filterFioroParam_.screenPixelSize =
            SPXCameraUtils::maxResolutionImageSizeWithBufferSize_cameraRatio(camManager_->sampleBufferSize(), ratio);
    }
    if (split) {
        // Each section is captured at its own shape, at most as large as the full capture allows.
        const bool portrait = info->splitshootStartOrientation() == 1 || info->splitshootStartOrientation() == 2;
        // Split sizes are given for an upright series. For one begun sideways, width and height
        // are exchanged, and exchanged again for the section below, so the section is cut from an
        // upright image size.
        auto turned = [portrait](Size size) { return portrait ? size : Size{size.height, size.width}; };
        // The merged photo's size is fixed by the first shot, so that all sections of the series
        // are measured against the same image.
        if (statusManager_->isFirstShoot()) {
            statusManager_->setSaveImageSize(turned(SPXCameraUtils::limitedSplitshootSaveSizeWithRatio(ratio)));
        }
        const Size section = turned(sectionManager_->getSectionRectAtSplitShootIndex_sectionIndex_imageSize_scale(
                                        info->splitShootIndex(), info->sectionIndex(), statusManager_->saveImageSize(), 1.0f)
                                        .size);
        Size shotSize = section;
        if (section.height > 0) {
            // The largest area of the section's shape that the capture can give. With 2448 by 3264
            // available, a 1500 by 1000 section allows 2448 by 1632, so the section's own size is
            // used. A 3000 by 2000 section exceeds that and is reduced to 2448 by 1632.
            const Size m = SPXMath::maxSizeInSize_innerRatio(filterFioroParam_.screenPixelSize, section.width / section.height);
            if (section.width >= m.width) shotSize = m;
        }
        filterFioroParam_.screenPixelSize = shotSize;
    }
    // Must come before the next shoot index moves on: the crop is computed for the section that
    // index points to, and that still has to be the one being shot.
    updateVignettingAreaRect();
    info->setCurrentShootVignettingAreaRect(statusManager_->vignettingAreaRect());
    // The section being shot stops pulsing and shows as taken (after the last one, all of them).
    if (split && cameraBottomMenuView_ && cameraBottomMenuView_->splitshootThumbnailView())
        cameraBottomMenuView_->splitshootThumbnailView()->updateSectionsLayoutWithForceEnded(true);
    // Already points to the following section while this one is captured. With three sections the
    // index goes 0, 1, 2 and back to 0 after the last shot, ready for a new series.
    statusManager_->setSplitshootNextShootIndex(i < n - 1 ? i + 1 : 0);

    std::weak_ptr<SPXCameraViewController> weak = self();
    // Lets this one rebuild through, although cameraCaptureOn_ is already set and others are
    // turned away. It is cleared as soon as the call returns.
    buildingShotChain_ = true;
    prepareFilter([weak, info] {
        auto s = weak.lock();
        if (!s) return;
        // Asks the last stage to hold on to its next frame, which is the one a silent shot reads
        // back as an image. It has to be asked once the new chain is wired, and before the picture
        // is taken.
        if (auto output = s->cameraOutput()) output->useNextFrameForImageCapture();
        DispatchQueue::main()->async([weak, info] {
            platform::dispatch::WorkMeter::Scope working;
            if (auto s2 = weak.lock()) {
                s2->beginTakePictureFlashAnimation();
                s2->takePictureProcess(info);
            }
        });
    });
    buildingShotChain_ = false;
}

// Takes the picture through the chain that takePictureAction had built. A silent shot reads the
// current frame, an ordinary one asks the camera for a still; both end in
// processProcessedImage_shootInfo on the main queue.
void SPXCameraViewController::takePictureProcess(const std::shared_ptr<SPXCameraShootInfo>& info) {
    const ImageOrientation orientation = imageOrientationForShot(info->currentShootOrientation());
    auto output = cameraOutput();
    // Without an output the shot is reported as a missing image, so the failure path releases the
    // controls instead of leaving the screen locked.
    if (!output || !camManager_) {
        processProcessedImage_shootInfo(nullptr, info);
        return;
    }
    if (statusManager_->muteMode() != 0) {
        // A frame from the stream has no capture metadata. Clearing the last shot's makes
        // currentCaptureMetaData create new data instead of describing this photo with the
        // previous one's.
        lastCaptureMetadata_.reset();
        ImagePtr image;
        // The framebuffer belongs to the processing queue, so it is read there. The call waits, so
        // the image is filled in when it returns.
        RastelRunOnProcessingQueueSync([&] { image = output->imageFromCurrentFramebufferWithOrientation(orientation); });
        processProcessedImage_shootInfo(image, info);
        return;
    }
    // Frees unused framebuffers before the still goes through the filters, which needs large ones
    // of its own.
    RastelContext::sharedFramebufferCache()->purgeAllUnassignedFramebuffers();
    std::weak_ptr<SPXCameraViewController> weak = self();
    std::weak_ptr<SPXCamManager> weakCamera = camManager_;
    camManager_->capturePhotoAsImageProcessedUpToFilter_withOrientation_withCompletionHandler(
        output, orientation,
        [weak, weakCamera, info](std::shared_ptr<platform::graphics::Image> image,
                                 const std::optional<platform::foundation::Error>& error) {
            platform::dispatch::WorkMeter::Scope working;
            if (!image || error) {
                platform::foundation::log("capturePhotoAsImageProcessedUpToFilter error = " +
                                          (error ? error->localizedDescription() : std::string("(null)")) + ", " +
                                          (image ? "image" : "(null)"));
                image.reset();
            }
            std::optional<Dictionary> metadata;
            // The metadata is read in the callback, before the next capture can replace it, and
            // travels with the image to the main queue.
            if (auto camera = weakCamera.lock()) metadata = camera->currentCaptureMetadata();
            const auto param = FilterFioroCurrentParam();
            // A zoomed photo is brought to the length of the buffer's longer side: with a 3024 by
            // 4032 buffer the limit is 4032. Split sections are left alone, as they already have
            // the size the merged photo needs.
            if (image && param.zoomScale != 1.0f && !info->isSplitShootMode()) {
                image = UIImageSPXAdditions::forceResizeWithMaxLength(
                    image, std::max(param.frameBufferSize.width, param.frameBufferSize.height));
            }
            // The owner does interface work in the hand-over: the whole processing runs on main.
            DispatchQueue::main()->async([weak, info, image, metadata] {
                platform::dispatch::WorkMeter::Scope working;
                auto s = weak.lock();
                if (!s) return;
                s->lastCaptureMetadata_ = metadata;
                s->processProcessedImage_shootInfo(image, info);
            });
        });
}

// ---- Shutter curtain ---------------------------------------------------------------------------

bool SPXCameraViewController::isShowingShutter() const {
    // Only a fully closed curtain counts. While it fades in or out the alpha is below 1 and taps
    // are accepted.
    return guideView_ && guideView_->shutterView() && guideView_->shutterView()->alpha() == 1.0f;
}

// Closes or opens the curtain together with the controls that fade along with it: the focus mark,
// the top bar and, on closing, the sliders. Closing also ends a running countdown. What has to
// wait until the movement is over happens in the two completions.
void SPXCameraViewController::showShutter_animated_isToForce(bool show, bool animated, bool force) {
    if (!guideView_) return;
    // An animated opening is ignored while another movement runs, unless it is forced or a camera
    // switch is under way. Closing is never refused.
    if (!show && animated && isShutterAnimating_ && !force && !isTogglingCamera_) return;
    isShutterAnimating_ = true;
    std::weak_ptr<SPXCameraViewController> weak = self();
    const double duration = animated ? 0.3 : 0;
    auto focus = cameraFocusView_;
    if (show) {
        cancelAllTimer();
        guideView_->showShutterViewWithAnimation_completion(animated, [weak] {
            auto s = weak.lock();
            if (!s) return;
            // Without camera support no session start will open the curtain and enable the
            // buttons, so the controls are released here.
            if (!SPXUtility::isCameraSupport()) s->releaseTakeActionHolding();
            s->didShowShutter(true);
            s->isShutterAnimating_ = false;
        });
        if (focus) View::animateWithDuration_animations_completion(duration, [focus] { focus->setAlpha(0); }, nullptr);
        if (auto top = topMenuView_) View::animateWithDuration_animations_completion(duration, [top] { top->setAlpha(0); }, nullptr);
        auto exposure = exposureSlider_;
        auto zoom = zoomSlider_;
        View::animateWithDuration_animations_completion(duration, [exposure, zoom] {
            if (exposure) exposure->setAlpha(0);
            if (zoom) zoom->setAlpha(0);
        }, nullptr);
    } else {
        // Only when the curtain is open do the buttons work again. The sliders end deactivated and
        // appear when the user next touches the preview.
        guideView_->hideShutterViewWithAnimation_completion(animated, [weak] {
            auto s = weak.lock();
            if (!s) return;
            s->enableButtons(true);
            s->isShutterAnimating_ = false;
            if (s->exposureSlider_) s->exposureSlider_->deactivate();
            if (s->zoomSlider_) s->zoomSlider_->deactivate();
        });
        if (focus) View::animateWithDuration_animations_completion(duration, [focus] { focus->setAlpha(1); }, nullptr);
        if (auto top = topMenuView_) View::animateWithDuration_animations_completion(duration, [top] { top->setAlpha(1); }, nullptr);
    }
}

// The middle part of a camera switch, run once the curtain is closed. For any other closing
// isTogglingCamera_ is false and nothing happens.
void SPXCameraViewController::didShowShutter(bool shown) {
    if (!isTogglingCamera_ || !shown || !camManager_) return;
    isTogglingCamera_ = false;
    // The closed curtain gets drawn before the switch holds the main thread.
    platform::dispatch::RunLoop::main().runFor(0.1);
    // The subject watch belongs to the camera being left. The report of the finished switch sets a
    // new one for the camera then in use.
    removeObserversFromAVCaptureDevice();
    camManager_->toggleCamera();
    tap("togglecamerabutton");
    std::weak_ptr<SPXCameraViewController> weak = self();
    // The curtain opens 0.3 seconds after the switch, giving the new camera time to deliver
    // pictures. The exposure slider takes up the value kept in the state, and is reset if that is
    // 0.
    DispatchQueue::main()->after(0.3, [weak] {
        if (auto s = weak.lock()) {
            s->showShutter_animated(false, true);
            s->changeToContinuousAutoFocus();
            if (auto exposure = s->exposureSlider_) {
                const float live = s->statusManager_->liveExposure();
                if (live != 0) exposure->refreshWithLiveExposureValue(live);
                else exposure->resetWithActivate(false);
            }
        }
    });
}

void SPXCameraViewController::showTimerCountIfNeeded() {
    const std::uint32_t mode = statusManager_->timerMode();
    // Only shows the count of a chosen timer; with mode 0 it changes nothing, and hiding a count
    // is left to others.
    if (cameraBottomMenuView_ && mode != 0) cameraBottomMenuView_->showTimer_isShow(timerCountWithTimerMode(mode), true);
}

void SPXCameraViewController::showOneTouchGuideIfNeeded() {
    if (guideView_ && statusManager_->oneTouchMode() == 1) guideView_->showOneTouchGuideWithAnimation(true);
}

void SPXCameraViewController::showGridIfNeededWithAnimation(bool animated) {
    if (guideView_ && statusManager_->gridMode() == 1) guideView_->showGrid_animation(true, animated);
}

void SPXCameraViewController::showInclinometerIfNeeded() {
    if (guideView_ && statusManager_->inclinometerMode() == 1) guideView_->showInclinometer_isTemporary(true, false);
}

// The indicator's point for a continuous focus: the out-focus area's centre with a circle or
// line, else the viewfinder's centre (capture-view coordinates).
platform::graphics::Point SPXCameraViewController::continuousFocusViewPoint() {
    const std::int32_t type = statusManager_->outFocusingType();
    auto fx = liveController_ ? liveController_->liveFXController() : nullptr;
    auto overlay = fx ? fx->outFocusView() : nullptr;
    if (overlay && (type == 0 || type == 1)) return view()->convertPoint_toView(overlay->centerPointInOutfocusView(), captureView_.get());
    const Size size = captureView_->bounds().size;
    return {size.width / 2, size.height / 2};
}

// Puts the camera back to continuous focus, on the middle of the out-focus area if there is a
// circle or band, otherwise on the middle of the picture. Runs after a session start, after a
// camera switch and when the watched subject has changed.
void SPXCameraViewController::changeToContinuousAutoFocus() {
    if (!camManager_ || !captureView_) return;
    // The user is dragging the one-touch pointer: it decides the focus.
    if (auto pan = viewfinderGestures_ ? viewfinderGestures_->oneTouchFocusPanGesture() : nullptr;
        pan && pan->state() == platform::ui::GestureRecognizerState::Changed)
        return;
    const std::int32_t type = statusManager_->outFocusingType();
    const Point point = continuousFocusViewPoint();
    // The sensor's centre is (0.5, 0.5) for either camera and any ratio, so the conversion from
    // view coordinates is needed only when an out-focus area gives another point.
    Point interest{0.5f, 0.5f};
    if (type == 0 || type == 1) {
        std::optional<Size> aperture;
        if (auto camera = camManager_->inputCamera()) {
            const auto dims = camera->activeFormat().dimensions;
            if (dims.width > 0 && dims.height > 0) aperture = Size(static_cast<float>(dims.width), static_cast<float>(dims.height));
        }
        const bool front = camManager_->cameraPosition() == platform::capture::CaptureDevicePosition::Front;
        interest = SPXCameraViewfinderGestures::pointOfInterestForPoint(point, captureView_->bounds().size, aperture, front);
    }
    // Modes 2 and 2 are the continuous ones. The subject watch is turned off, because a camera
    // that refocuses by itself needs no signal to do so.
    camManager_->focusWithMode_exposeMode_devicePoint_monitorSubjectAreaChange(2, 2, interest, false);
    beginFocusAnimationWithPoint_focusType(point, 0);
}

void SPXCameraViewController::subjectAreaDidChange() { changeToContinuousAutoFocus(); }

void SPXCameraViewController::cameraManager_didChangeAdjustingFocus(SPXCamManager*, const Dictionary& change) {
    // Continuous focus began adjusting by itself: the indicator shows where.
    auto camera = camManager_ ? camManager_->inputCamera() : nullptr;
    if (!camera || !captureView_ || !cameraFocusView_) return;
    if (camera->focusMode() != platform::capture::CaptureFocusMode::ContinuousAutoFocus) return;
    const auto found = change.find(platform::capture::kKeyValueChangeNewKey);
    // Only the start of an adjustment counts, a new value of 1, and only while no mark is showing.
    // A mark from the user's own tap is therefore not moved to the centre.
    if (found == change.end() || found->second.integerValue() != 1 || !cameraFocusView_->isHidden()) return;
    beginFocusAnimationWithPoint_focusType(continuousFocusViewPoint(), 0);
}

// ---- One-touch focus ---------------------------------------------------------------------------

void SPXCameraViewController::showOneTouchFocus(bool show) {
    // Makes the focus mark a lasting pointer or an ordinary one. Its drag gesture is enabled only
    // with it, so that otherwise drags on the preview keep their usual meaning. A shot hides the
    // pointer, and recoverGuideAfterCapturePhoto brings it back.
    if (cameraFocusView_) {
        cameraFocusView_->setAlwaysShowing(show);
        cameraFocusView_->showFocusView(show);
        cameraFocusView_->showOneTouchFocusView(show);
    }
    if (auto pan = viewfinderGestures_ ? viewfinderGestures_->oneTouchFocusPanGesture() : nullptr) pan->setEnabled(show);
}

void SPXCameraViewController::showOneTouchFocusIfNeeded() {
    if (statusManager_->oneTouchMode() == 1) showOneTouchFocus(true);
}

// ---- Shot processing ---------------------------------------------------------------------------

void SPXCameraViewController::runToMainThread(const Block& block) {
    // On the main thread the block runs directly, because queueing it and waiting would make the
    // thread wait for itself.
    if (DispatchQueue::main()->isCurrent()) {
        block();
        return;
    }
    // The semaphore is shared with the queued block, so it still exists if the wait gives up
    // first. The block then runs later all the same, so whatever it captures must outlive this
    // call.
    auto done = std::make_shared<platform::dispatch::DispatchSemaphore>(0);
    DispatchQueue::main()->async([block, done] {
        block();
        done->signal();
    });
    if (!done->wait(kMainThreadWait)) platform::foundation::log("runToMainThread: the main thread did not answer in time");
}

bool SPXCameraViewController::checkAvailableDiskSpace() {
    if (SPXUtility::getAvailableDiskSpaceMByte() >= kMinimumFreeMB) return true;
    // The shot pipeline may ask from its save queue: the alert goes to the main queue.
    DispatchQueue::main()->async([] {
        SPXCustomAlertView::init()->showMessage_animated(
            SPXLocalizedString("Unable to automatically save image due to lack of storage."), true);
    });
    return false;
}

void SPXCameraViewController::showSaveFailureAlert(const std::optional<platform::foundation::Error>& error) {
    // One alert for a run of failed shots (shots queued before the first failed fail in turn): a
    // new one only once the last has been dismissed.
    static std::weak_ptr<SPXCustomAlertView> shown;
    if (auto alert = shown.lock(); alert && alert->superview()) return;
    auto alert = SPXCustomAlertView::init();
    alert->showMessage_animated(SPXSaveFailure::alertMessage(error), true);
    shown = alert;
}

bool SPXCameraViewController::isMirrorModeOff() const {
    // True only for the front camera with mirroring turned off. The live picture is mirrored
    // regardless, so the photo then has to be flipped back.
    return camManager_ && camManager_->cameraPosition() == platform::capture::CaptureDevicePosition::Front &&
           statusManager_->frontMirrorMode() == 0;
}

bool SPXCameraViewController::isNeedDecoImage() const {
    // The flip is done while the decorated image is drawn, so a photo without frame or stamps goes
    // that way too when mirroring is off.
    if (isMirrorModeOff()) return true;
    if (!liveController_) return false;
    const auto frame = liveController_->liveFrameController();
    const auto stamp = liveController_->liveStampController();
    return (frame && frame->isFrameEdited()) || (stamp && stamp->stickerCanvasLayersCount() > 0);
}

// Draws the finished photo: the picture, flipped back if needed, then the frame and on top of it
// the stamps. Frame and stamps are placed by working out how many photo pixels one screen point
// covers. Without a bitmap or a drawing context the image comes back unchanged.
SPXCameraViewController::ImagePtr SPXCameraViewController::getDecoratedImage_vignettingAreaRect(const ImagePtr& image,
                                                                                              Rect vr) {
    if (!image || !image->CGImage()) return image;
    const auto& bitmap = *image->CGImage();
    const float W = static_cast<float>(bitmap.width()), H = static_cast<float>(bitmap.height());
    // A bitmap context of the picture's pixels, origin at the bottom left as the bitmap is drawn.
    auto context = platform::graphics::BitmapContext::create(static_cast<int>(W), static_cast<int>(H));
    if (!context) return image;
    context->setShouldAntialias(false);
    context->setInterpolationQuality(platform::graphics::InterpolationQuality::None);
    context->saveGState();
    if (isMirrorModeOff()) {
        // The flip must be left to right as the photo is seen, but the bitmap may be stored on its
        // side. For a 3024 by 4032 bitmap with an upright size of 3024 by 4032, x is flipped.
        // Turned, its size is 4032 by 3024, the widths differ, and flipping y in the bitmap gives
        // the same effect.
        if (W == image->size().width) {
            context->translateCTM(W, 0);
            context->scaleCTM(-1, 1);
        } else {
            context->translateCTM(0, H);
            context->scaleCTM(1, -1);
        }
    }
    context->drawImage(Rect(0, 0, W, H), bitmap);
    // The stamps are drawn as they were seen, never mirrored.
    context->restoreGState();

    // Screen points to photo pixels: the part of the preview the shot keeps, fitted into the
    // live view (the camera buffer being 3:4), spans the whole photo.
    const Rect preview = liveFilterView_ ? liveFilterView_->frame() : Rect();
    // The vignetting rectangle holds fractions of a 3:4 buffer, so its ratio is multiplied by 0.75
    // to get the real shape. A square crop, 1 wide and 0.75 high, gives 1 / 0.75 * 0.75 = 1. In a
    // 375 by 500 view that fits as 375 by 375, and a 3024-pixel photo has about 8.06 pixels to a
    // point.
    const Size fit = vr.size.height > 0 ? SPXMath::maxSizeInSize_innerRatio(preview.size, vr.size.width / vr.size.height * 0.75f)
                                        : Size();
    // The frame over the photo, its view centred on the kept part (never in split shooting).
    auto frame = liveController_ ? liveController_->liveFrameController() : nullptr;
    if (frame && frame->isFrameEdited() && !statusManager_->isSplitShootMode() && fit.width > 0 && fit.height > 0) {
        auto overlay = frame->frameImageView();
        auto snapshot = overlay ? platform::ui::RenderSnapshot::capture(*overlay->layer()) : nullptr;
        if (snapshot) {
            const float fx = W / fit.width, fy = H / fit.height;
            const Size size = overlay->frame().size;
            context->saveGState();
            context->setInterpolationQuality(platform::graphics::InterpolationQuality::High);
            context->translateCTM(0, H);
            context->scaleCTM(1, -1);
            context->scaleCTM(fx, fy);
            // The context is already scaled to screen points here, so the photo is W / fx points
            // wide. Half the difference from the overlay's size centres the overlay on the photo.
            context->translateCTM((W / fx - size.width) / 2, (H / fy - size.height) / 2);
            snapshot->render(*context);
            context->restoreGState();
        }
    }
    auto stamp = liveController_ ? liveController_->liveStampController() : nullptr;
    if (stamp && stamp->stickerCanvasLayersCount() > 0 && fit.width > 0 && fit.height > 0) {
        if (auto canvas = stamp->stickerCanvas()) {
            const float fx = W / fit.width, fy = H / fit.height;
            const float z = statusManager_->liveZoomScale();
            const Rect layerFrame = canvas->layer()->frame();
            context->saveGState();
            context->setInterpolationQuality(platform::graphics::InterpolationQuality::High);
            // The layer draws y down: flip the Quartz-style context first.
            context->translateCTM(0, H);
            context->scaleCTM(1, -1);
            // Moves the origin to where the canvas starts relative to the kept part. With the
            // canvas and preview both at y = 60, a preview 500 points high and a crop starting at
            // 0.125, that is 60 - 122.5 = -62.5 points, multiplied by the pixels per point.
            context->translateCTM(fx * (layerFrame.minX() - (preview.origin.x + vr.origin.x * preview.size.width)),
                                  fy * (layerFrame.minY() - (preview.origin.y + vr.origin.y * preview.size.height)));
            // The live zoom enlarged the canvas on screen, so the stamps are drawn enlarged by the
            // same factor and keep their place on the picture.
            context->scaleCTM(fx * z, fy * z);
            stamp->stickerCanvasRenderInContext(*context);
            context->restoreGState();
        }
    }
    // Keeps the scale and orientation of the original, since the pixels were drawn in the bitmap's
    // own direction.
    return platform::graphics::Image::imageWithCGImage(context->makeImage(), image->scale(), image->imageOrientation());
}

// The image must not be null here. For a still, the camera's own metadata is used, with its
// orientation replaced by that of the image as it is saved; without it, new metadata is made from
// the image.
Dictionary SPXCameraViewController::currentCaptureMetaData(const ImagePtr& image) {
    SPXImageMetadataHelper helper;
    if (lastCaptureMetadata_) {
        Dictionary metadata = helper.extractImageMetadataFromDictionary(*lastCaptureMetadata_);
        metadata["Orientation"] = static_cast<std::int64_t>(helper.metaDataOrientationWithImageOrientation(
            static_cast<long>(image->imageOrientation())));
        return metadata;
    }
    return helper.createNewImageMetadataWithImage_imageType(image, 0).value_or(Dictionary{});
}

// Returns from photo size to preview size: the limited buffer, the matching screen pixels and the
// crop. The buffer has to be set first, as the other two are computed from it.
void SPXCameraViewController::recoverCameraManagerBufferSize() {
    if (!camManager_) return;
    camManager_->setSampleBufferSize(SPXCameraUtils::limitedFrameBufferSizeWithVideoOutputSize(camManager_->videoOutputSize()));
    const Size viewSize = captureView_ ? captureView_->frame().size : Size{};
    filterFioroParam_.screenPixelSize =
        SPXCameraUtils::limitedPreviewSizeWithPreviewSize_frameBufferSize(viewSize, camManager_->sampleBufferSize());
    updateVignettingAreaRect();
}

// Puts the live preview back after a shot. The sizes are restored before the chain is built for
// them, and the camera resumes only in the completion, so no frame arrives before the new chain is
// connected.
void SPXCameraViewController::resumeCameraAfterCapturePhoto() {
    recoverCameraManagerBufferSize();
    clearFaceDetectInfo(false);
    std::weak_ptr<SPXCamManager> weakCamera = camManager_;
    prepareFilter([weakCamera] {
        if (auto camera = weakCamera.lock()) camera->resumeCameraCapture();
    });
}

// Gives back what takePictureAction took: touches, the shutter and the buttons. A failed shot, a
// finished split section and a photo handed to the writer all end here, so calling it more than
// once has to stay harmless.
void SPXCameraViewController::releaseTakeActionHolding() {
    view()->setUserInteractionEnabled(true);
    SPXActivityHUD::dismiss();
    isTakingPicture_ = false;
    enableButtons(true);
}

void SPXCameraViewController::takeActionFailProcess() {
    if (statusManager_->isSplitShootMode()) {
        // The series starts over: its thumbnail shows no section taken and the chain crops as
        // for a first shot.
        resetSplitshoot();
        if (auto thumbs = cameraBottomMenuView_ ? cameraBottomMenuView_->splitshootThumbnailView() : nullptr) thumbs->updateSectionsLayout();
        updateViewFinderCropArea(false);
    }
    // Comes after the series has been reset, so the user can't press the shutter before the next
    // index is back at 0.
    releaseTakeActionHolding();
}

void SPXCameraViewController::cameraManager_didFinishEditedImageSaved(const Dictionary& info) {
    std::weak_ptr<SPXCameraViewController> weak = self();
    DispatchQueue::main()->async([weak, info] {
        auto s = weak.lock();
        if (auto owner = s ? s->delegate() : nullptr) owner->cameraViewController_didFinishEditedImage(s.get(), info);
    });
}

void SPXCameraViewController::cameraManager_didFailEditedImageSaved(const Dictionary& info) {
    std::weak_ptr<SPXCameraViewController> weak = self();
    DispatchQueue::main()->async([weak, info] {
        auto s = weak.lock();
        if (auto owner = s ? s->delegate() : nullptr) owner->cameraViewController_didFailEditedImage(s.get(), info);
    });
}

// Starts the series over: first section next, no section images kept. The crop is computed last
// because it depends on the index just set. The filter is not told; a caller that needs the new
// crop in the preview updates it.
void SPXCameraViewController::resetSplitshoot() {
    statusManager_->setSplitshootNextShootIndex(0);
    sectionManager_->removeAllSectionImages();
    updateVignettingAreaRect();
}

void SPXCameraViewController::recoverGuideAfterCapturePhoto() {
    runToMainThread([this] {
        showTimerCountIfNeeded();
        showOneTouchFocusIfNeeded();
        if (auto thumbs = cameraBottomMenuView_ ? cameraBottomMenuView_->splitshootThumbnailView() : nullptr) thumbs->updateSectionsLayout();
    });
}

void SPXCameraViewController::cancelGesture(const std::shared_ptr<platform::ui::GestureRecognizer>& recognizer) {
    // Disabling a recogniser that has begun cancels it.
    if (!recognizer || recognizer->state() == platform::ui::GestureRecognizerState::Possible) return;
    // Switched straight back on, so the recogniser is ready for the next gesture.
    recognizer->setEnabled(false);
    recognizer->setEnabled(true);
}

// Turns a captured image into a saved photo. The preview is restored first, so the camera is live
// again while the image is decorated, merged if it ends a series, offered to the owner, encoded
// and queued. Each early return either releases the controls or closes the screen.
void SPXCameraViewController::processProcessedImage_shootInfo(ImagePtr image,
                                                              const std::shared_ptr<SPXCameraShootInfo>& info) {
    // Cleared before the preview is resumed: the rebuild in resumeCameraAfterCapturePhoto would
    // otherwise be refused as one asked for during a capture, or be built without a link to the
    // preview.
    cameraCaptureOn_ = false;
    resumeCameraAfterCapturePhoto();
    recoverGuideAfterCapturePhoto();
    // A missing image and a full disk end the same way. For the latter checkAvailableDiskSpace has
    // already queued its message.
    if (!image || !checkAvailableDiskSpace()) {
        takeActionFailProcess();
        return;
    }
    // The crop comes from the shot's own record, since the state already holds the one for the
    // next shot.
    if (isNeedDecoImage()) image = getDecoratedImage_vignettingAreaRect(image, info->currentShootVignettingAreaRect());
    if (!image) {
        takeActionFailProcess();
        return;
    }
    if (statusManager_->isSplitShootMode()) {
        sectionManager_->addSectionImage_shootIndex(image, info->shootIndex());
        if (!info->isLastShootOfCurrentSplitShoot()) {
            // The next section is shot once the camera runs again (bounded: a camera that never
            // comes back ends the series through the failure path).
            const bool running = platform::dispatch::RunLoop::main().runUntil(
                [this] { return camManager_ && camManager_->isRunning(); }, kSectionWait);
            if (!running) {
                platform::foundation::log("SPXCameraViewController: the camera did not run again for the next section");
                takeActionFailProcess();
                return;
            }
            // The controls are released before the next section starts, because handleTakeButton
            // does nothing while isTakingPicture_ is set.
            releaseTakeActionHolding();
            startSplitShootInterval();
            return;
        }
        // The last section completes the series: the images collected under their shoot indices
        // are merged into one, at the size fixed by the first shot. A merge without result takes
        // the failure path.
        info->setAllShootImagesArray(sectionManager_->sectionImagesArray());
        image = sectionManager_->mergeImages(statusManager_->saveImageSize(), info->splitShootIndex(),
                                             info->splitshootStartOrientation(), info->allShootImagesArray(), 1.0f);
        // Both references to the section images are dropped as soon as the merged photo exists, so
        // their memory is not held while it is encoded.
        info->setAllShootImagesArray({});
        sectionManager_->removeAllSectionImages();
        if (!image) {
            takeActionFailProcess();
            return;
        }
    }
    auto owner = delegate();
    if (owner) owner->cameraViewController_didFinishResolutionCapturedImage(this, image);
    // Without an owner the answer is no. The owner has then taken over the image or doesn't want
    // it saved, and the screen closes without queueing a save.
    const bool keep = owner && owner->cameraViewController_shouldCountinueAfterCapture(this, image);
    if (!keep) {
        cleanupForClose();
        return;
    }
    // A fresh key ties this photo to its thumbnail. The state remembers it and queueSave gives the
    // same one to the writer.
    const std::string key = platform::foundation::UUID::create().UUIDString();
    statusManager_->setRecentPhotoThumbnailKey(key);
    Dictionary metadata = currentCaptureMetaData(image);
    // From the finished image on, a quit that gives up on this shot keeps it for the next start:
    // the image encoded with its metadata (the image is shared, not copied; it is encoded only
    // then). Until the image is finished (a still not yet through the filter chain) there is
    // nothing to keep.
    SPXAssetWriter::setKeepableInput(info->pendingHold(), [image, metadata] {
        auto jpeg = platform::graphics::imageJPEGRepresentation(*image, 1.0f);
        return jpeg && SPXAssetWriter::keepPhotoForNextStart(*jpeg, metadata);
    });
    // The photo is encoded and the recent-photo button's thumbnail drawn on two workers at once
    // (on a full-size still each takes about as long as the other) while this thread draws the
    // preview. The save needs only the encoded photo, so it is queued as soon as that is ready;
    // the thumbnail is shown right after, in this same turn of the main loop, before anything the
    // save sends to the main thread (its saving pie's stop, a failure's thumbnail) can run.
    const auto priority = platform::dispatch::Priority::High;
    // The promise is shared with the worker, so it survives if this method stops waiting and
    // returns before the encoding is done.
    auto encoded = std::make_shared<std::promise<std::optional<platform::foundation::Data>>>();
    auto data = encoded->get_future();
    DispatchQueue::global(priority)->async([encoded, image] {
        platform::dispatch::WorkMeter::Scope working;
        encoded->set_value(platform::graphics::imageJPEGRepresentation(*image, 1.0f));
    });
    auto thumbnail = std::make_shared<std::promise<ImagePtr>>();
    auto drawn = thumbnail->get_future();
    DispatchQueue::global(priority)->async([thumbnail, image] {
        platform::dispatch::WorkMeter::Scope working;
        thumbnail->set_value(recentPhotoThumbnail(image));
    });
    showPreviewAfterShoot(image);
    std::optional<platform::foundation::Data> photo;
    // Waited for as long as the encoding moves (a busy machine may take long over it); only one
    // that stopped moving gives up.
    if (platform::dispatch::WorkMeter::waitWhileMoving(
            [&data](double seconds) {
                return data.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
            },
            kSaveWait))
        photo = data.get();
    // Empty when the encoder gave nothing or stopped moving. The image is also withdrawn from the
    // pending shot, so a quit does not try to keep it for the next start.
    if (!photo) {
        // Nothing is saved: the button keeps the library's newest photo, without a saving pie.
        SPXAssetWriter::setKeepableInput(info->pendingHold(), nullptr);
        takeActionFailProcess();
        return;
    }
    queueSave(std::move(*photo), std::move(metadata), key, info->pendingHold());
    // The thumbnail gets at most 30 seconds; if it is late or empty, the button keeps its picture
    // and no saving pie starts. The photo is already queued, so its save does not depend on this.
    updateRecentPhoto(drawn.wait_for(std::chrono::duration<double>(kSaveWait)) == std::future_status::ready ? drawn.get()
                                                                                                           : nullptr);
}

// Queues one photo for writing. The operation gives the photo to the writer, releases the controls
// and then waits for the writer's answer, so that the next save does not begin too early. The
// screen is held weakly but the writer strongly, so a photo is still saved after the camera has
// closed.
void SPXCameraViewController::queueSave(platform::foundation::Data data, Dictionary metadata, std::string key,
                                        std::shared_ptr<void> pendingHold) {
    std::weak_ptr<SPXCameraViewController> weak = self();
    auto writer = assetWriter_;
    auto queue = photoSaveQueue_;
    std::weak_ptr<platform::dispatch::OperationQueue> weakQueue = queue;
    // The shot stays pending while it waits in the queue and until its save is through.
    queue->addOperationWithBlock([weak, writer, weakQueue, data = std::move(data), metadata = std::move(metadata),
                                  key = std::move(key), pendingHold = std::move(pendingHold)]() mutable {
        platform::dispatch::WorkMeter::Scope working;
        // Shared with the writer's completion, which may come after the wait below has given up
        // and still needs something to signal.
        auto done = std::make_shared<platform::dispatch::DispatchSemaphore>(0);
        if (writer) {
            writer->savePhotoData_metaData_photoKey_completion(
                data, metadata, key,
                [weak, done](const std::optional<std::string>&, const std::optional<platform::foundation::Error>& error) {
                    if (error) {
                        platform::foundation::log("SPXCameraViewController: the photo was not saved: " + error->localizedDescription());
                        // The button showed the failed shot: back to the library's newest photo.
                        // The person is told why, as the editor tells of a save that failed; a
                        // photo the writer kept goes into the library once it can.
                        DispatchQueue::main()->async([weak, error] {
                            showSaveFailureAlert(error);
                            auto s = weak.lock();
                            if (s && s->cameraBottomMenuView_) s->cameraBottomMenuView_->loadRecentPhotoThumbnailFromRecentAsset();
                        });
                    }
                    done->signal();
                });
            // The writer's own pending photo keeps it from here: keeping the shot too would put it
            // into the library twice (a quit between the two may still keep both, never neither).
            SPXAssetWriter::setHandedOver(pendingHold);
        } else {
            // With no writer there is nothing to wait for, so the wait below ends at once.
            done->signal();
        }
        // The user can shoot again as soon as the writer has the photo; only this queue waits for
        // the result.
        runToMainThread([weak] {
            if (auto s = weak.lock()) s->releaseTakeActionHolding();
        });
        if (!done->wait(kSaveWait)) platform::foundation::log("SPXCameraViewController: the photo writer did not answer in time");
        // The saving pie stops with the last queued save.
        auto queue = weakQueue.lock();
        // The operation now running is still in the count, so a value below 2 means no other save
        // is waiting.
        if (!queue || queue->operationCount() < 2) {
            // Queued, not waited for: the main thread may itself be waiting for this queue.
            DispatchQueue::main()->async([weak] {
                auto s = weak.lock();
                if (s && s->cameraBottomMenuView_) s->cameraBottomMenuView_->stopRecentPhotoAnimation();
            });
        }
        // The save's work is done: a quit waiting for it goes on (the main thread it asked for
        // above has answered).
        pendingHold.reset();
    });
}

SPXCameraViewController::ImagePtr SPXCameraViewController::recentPhotoThumbnail(const ImagePtr& image) {
    if (!image) return nullptr;
    // A 156-pixel square at the photo's scale, cut from its centre.
    const long side = static_cast<long>(156.0f / std::max(image->scale(), 1.0f));
    // The side is 156 divided by the photo's scale, in whole points: 156 at scale 1, 78 at scale
    // 2, 52 at scale 3. A scale below 1 is treated as 1.
    return UIImageSPXAdditions::thumbnailImage_transparentBorder_cornerRadius_interpolationQuality(
        image, side, 0, 0, platform::graphics::InterpolationQuality::High);
}

// The older picker's album position and the gallery's remembered screens go together, so the next
// album opens afresh.
void SPXCameraViewController::forgetAlbumPosition() {
    if (statusManager_) statusManager_->resetAlbumStatus();
    if (auto last = SPXGalleryConfigManager::lastInfo()) last->resetAssetAndStateInfo();
}

// Shows the new photo on the recent-photo button and starts its saving pie, which queueSave stops
// with the last save. The remembered album position is dropped even if there is no thumbnail.
void SPXCameraViewController::updateRecentPhoto(const ImagePtr& thumbnail) {
    runToMainThread([this, thumbnail] {
        forgetAlbumPosition();
        if (!cameraBottomMenuView_ || !thumbnail) return;
        cameraBottomMenuView_->updateAssetThumbnail(thumbnail);
        cameraBottomMenuView_->startRecentPhotoAnimation();
    });
}

// ---- Preview after a split shoot ---------------------------------------------------------------

void SPXCameraViewController::setupShootPreview() {
    // Builds the two views once and leaves them in place, invisible, until hideShootPreview has
    // removed them. A preview that is still there is used again for the next photo.
    if (shootPreviewShadowView_) return;
    shootPreviewShadowView_ = std::make_shared<View>(view()->bounds());
    shootPreviewShadowView_->setUserInteractionEnabled(false);
    shootPreviewShadowView_->setBackgroundColor(platform::graphics::Color::black());
    shootPreviewShadowView_->setAlpha(0);
    // Orders 12 and 13 lie above everything placed by the set-up methods, whose highest is 8, so
    // the shadow covers the whole preview and the photo lies on the shadow.
    addSubView_atOrder(shootPreviewShadowView_, 12);
    shootPreviewImageView_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    shootPreviewImageView_->setAlpha(0);
    auto layer = shootPreviewImageView_->layer();
    layer->setShadowColor(platform::graphics::Color::rgbHex(0x000000));
    layer->setShadowOpacity(0.85f);
    layer->setShadowOffset({0, 0});
    layer->setShadowRadius(2.0f);
    addSubView_atOrder(shootPreviewImageView_, 13);
}

// Shows the merged photo for two seconds after a split series; a tap hides it sooner. Single shots
// and missing images are passed over.
void SPXCameraViewController::showPreviewAfterShoot(const ImagePtr& image) {
    if (!statusManager_->isSplitShootMode() || !image) return;
    runToMainThread([this, image] {
        setupShootPreview();
        shootPreviewShadowView_->setFrame(
            SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(statusManager_->getCameraPreviewRatio()));
        const float screenScale = platform::ui::Screen::mainScreen()->scale();
        const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
        // One photo pixel covers one screen pixel before scaling: 1200 by 1600 on a screen of
        // scale 2 gives 600 by 800 points. updateShootPreviewFrame then shrinks it with a
        // transform.
        shootPreviewImageView_->setBounds(Rect(0, 0, image->size().width / screenScale, image->size().height / screenScale));
        shootPreviewImageView_->setCenter({screen.midX(), screen.midY()});
        shootPreviewImageView_->setBackgroundImage_forState(image, platform::ui::kControlStateNormal);
        std::weak_ptr<SPXCameraViewController> weak = self();
        // The button may be left from the previous preview with its action attached. Removing it
        // first keeps a tap from hiding twice.
        shootPreviewImageView_->removeTarget_action_forControlEvents(nullptr, "hideShootPreview", platform::ui::kControlEventTouchUpInside);
        shootPreviewImageView_->addTarget_action_forControlEvents(
            weak, "hideShootPreview",
            [weak](platform::ui::Control&, platform::ui::Event*) {
                if (auto s = weak.lock()) s->hideShootPreview();
            },
            platform::ui::kControlEventTouchUpInside);
        updateShootPreviewFrame();
        auto shadow = shootPreviewShadowView_;
        auto button = shootPreviewImageView_;
        View::animateWithDuration_delay_options_animations_completion(
            0.3, 0, platform::ui::kViewAnimationOptionCurveEaseIn,
            [shadow, button] {
                shadow->setAlpha(0.6f);
                button->setAlpha(1.0f);
            },
            nullptr);
        // A newer preview restarts the 2-second hide.
        const std::uint64_t generation = ++shootPreviewGeneration_;
        DispatchQueue::main()->after(2.0, [weak, generation] {
            auto s = weak.lock();
            if (s && s->shootPreviewGeneration_ == generation) s->hideShootPreview();
        });
    });
}

// Turns the preview to the way the phone is held and fits it to 90% of the screen. It is called
// when the preview appears and whenever the menus turn, and returns if there is no preview or no
// image.
void SPXCameraViewController::updateShootPreviewFrame() {
    if (!shootPreviewImageView_) return;
    auto image = shootPreviewImageView_->backgroundImageForState(platform::ui::kControlStateNormal);
    if (!image) return;
    const float angle = SPXUtility::invertAngleFromDeviceRotation(deviceOrientation_);
    Size size = image->size();
    // Held sideways, the turned image takes up its height as width, so the two are exchanged
    // before the fit is computed.
    if (deviceOrientation_ == 3 || deviceOrientation_ == 4) std::swap(size.width, size.height);
    if (size.width <= 0 || size.height <= 0) return;
    const float screenScale = platform::ui::Screen::mainScreen()->scale();
    const Size fit = SPXMath::maxSizeInSize_innerRatio(SPXUtility::screenBoundsFixedToPortraitOrientation().size,
                                                       size.width / size.height);
    // For a 1200 by 1600 image at screen scale 2, on a 375 by 667 screen, the fit is 375 by 500,
    // so s = 375 / 600 * 0.9 = 0.5625. Held sideways the fit is 375 by 281.25 and s = 375 / 800 *
    // 0.9, about 0.42.
    const float s = fit.width / (size.width / screenScale) * 0.9f;
    shootPreviewImageView_->layer()->setTransform(
        platform::ui::Transform3D::makeRotation(angle, 0, 0, 1).scaled(s, s, 1));
}

void SPXCameraViewController::hideShootPreview() {
    if (!shootPreviewImageView_) return;
    runToMainThread([this] {
        auto shadow = shootPreviewShadowView_;
        auto button = shootPreviewImageView_;
        if (!button) return;
        // Raising the number makes a two-second hide that is still pending do nothing, after a tap
        // has already hidden the preview.
        ++shootPreviewGeneration_;
        std::weak_ptr<SPXCameraViewController> weak = self();
        View::animateWithDuration_animations_completion(
            0.2,
            [shadow, button] {
                if (shadow) shadow->setAlpha(0);
                button->setAlpha(0);
            },
            [weak, shadow, button](bool) {
                if (shadow) shadow->removeFromSuperview();
                button->removeFromSuperview();
                auto s = weak.lock();
                // The members are cleared only if they still hold the button that was faded out.
                // Once they are empty, setupShootPreview builds new views for the next series.
                if (s && s->shootPreviewImageView_ == button) {
                    s->shootPreviewImageView_.reset();
                    s->shootPreviewShadowView_.reset();
                }
            });
    });
}
