/*
 * Runs the photo editing screen: it builds the layered stage, passes events between stage, grid,
 * menus and tools, and saves the result. The stage is set up before the menus and tools, which
 * work on it through one shared edit context. setEditMode then arranges layers and gestures for
 * the chosen tool, and a finished stage gesture comes back as a new working image that the filter,
 * the frame and the change tracking take up. Next copies its inputs on the main thread, composes
 * on a background queue, and returns to the main queue to save and hand over.
 */
#include "editor/SPXImageEditViewController.h"

#include <algorithm>
#include <cmath>

#include "app/AppDelegate.h"
#include "app/SPXNavigationController.h"
#include "beauty/SPXBeautyStatusManager.h"
#include "beauty/SPXImageBeautyHelper.h"
#include "beauty/SPXImageEditStatusManager.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostStampHistory.h"
#include "catalogue/SPXPostTextHistory.h"
#include "decorations/SPXStaticStampController.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "decorations/brush/SPXBrushDrawingCanvas.h"
#include "decorations/brush/SPXStaticBrushController.h"
#include "decorations/brush/SPXStaticBrushDrawMenuView.h"
#include "decorations/text/SPXStaticTextController.h"
#include "decorations/text/SPXPostTextTableViewController.h"
#include "decorations/text/SPXTextStampMaker.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditUtils.h"
#include "editkit/SPXImageFilterEffect.h"
#include "editkit/SPXSkinManager+EditorTools.h"
#include "editkit/SPXStickerLayerHistory.h"
#include "editor/SPXStaticController.h"
#include "editor/SPXStaticStageController.h"
#include "editor/SPXStaticStageMenuView.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXImageFilterHelper.h"
#include "filters/SPXOutFocusView.h"
#include "filters/SPXStaticFilterController.h"
#include "foundation/NSURLSPXAdditions.h"
#include "foundation/SPXImageMetadataHelper.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXMath.h"
#include "foundation/SPXSaveFailure.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXStateManager.h"
#include "foundation/SPXUtility+TempImage.h"
#include "foundation/SPXUtility+View.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIViewTTCategory.h"
#include "frames/SPXStaticFrameController.h"
#include "frames/SPXStaticFrameTableView.h"
#include "net/SPXDiskCache.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/WorkMeter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RenderSnapshot.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "skin/SPXSkinManager+Editor.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXProgressView.h"
#include "ui/SPXSegmentedControl.h"
#include "ui/SPXStrokeLabel.h"

using platform::dispatch::DispatchQueue;
using platform::foundation::Dictionary;
using platform::foundation::URL;
using platform::foundation::Value;
using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::ui::Application;
using platform::ui::Button;
using platform::ui::ContentMode;
using platform::ui::ImageView;
using platform::ui::Layer;
using platform::ui::View;
using Rect = platform::graphics::Rect;
using Size = platform::graphics::Size;
using Point = platform::graphics::Point;

namespace {

// Seconds the background compose waits for the source file to appear. After that it goes on, and a
// file that is still missing is replaced by the working image.
constexpr double kSourceFileWait = 3.0;
// With less free space than this, saveStep shows an alert and hands the photo over without writing
// it to the library.
constexpr std::uint64_t kLeastFreeMegabytes = 20;
// Seconds between the end of the save spinner and the hand-over, with touches ignored. It is
// longer than the 0.5 second given to the "Saved!" notice, so the notice can be read.
constexpr double kSavedPause = 0.82;
// In the record of a failed save: the alert's text, made from the writer's error.
constexpr const char* kSaveFailureMessageKey = "saveFailureMessage";
// In the same record: the path where the writer kept a photo it could not save.
// didFailEditedImageSaved stores it so that the next save can withdraw that photo.
constexpr const char* kSaveFailureKeptPathKey = "saveFailureKeptPath";
// The decoration preload waits until the opening and the first lists have settled.
constexpr double kDecoPreloadDelay = 6.66;
// The tools' new marks are checked this long after the tools took the photo.
constexpr double kNewMarkDelay = 0.2;

Rect canvasBounds() { return {{0, 0}, SPXImageEditUtils::canvasSize()}; }

void applyColor(const std::shared_ptr<View>& view, std::uint32_t key) {
    if (view) UIViewSkin::applySkin(view, SPXSkinModel::skinModelWithColorKey(key));
}

// A raw bitmap carries no orientation, and the composer takes rows as they lie. An image with
// another orientation is therefore redrawn upright first; taking its bitmap directly would save
// the photo turned. A null image gives null.
std::shared_ptr<const Bitmap> bitmapOf(const std::shared_ptr<Image>& image) {
    if (!image) return nullptr;
    // The bitmap alone, upright.
    auto upright = image->imageOrientation() == platform::graphics::ImageOrientation::Up
                       ? image
                       : UIImageSPXAdditions::fixOrientation(image);
    return upright ? upright->CGImage() : nullptr;
}

}  // namespace

SPXImageEditViewController::SPXImageEditViewController() = default;

// Delayed calls are registered under this object's address, so they are withdrawn before the
// address becomes invalid. The hub was built with the same edit context, and clearing that context
// takes the views away from it as well.
SPXImageEditViewController::~SPXImageEditViewController() {
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    if (staticController_) staticController_->cancelPreviousAllPerformRequest();
    if (editContext_) editContext_->clear();
}

// setupStage accepts a null canvas from here and leaves the stage without one. That is why the
// code below tests stickerCanvas before it uses it.
std::shared_ptr<SPXStickerCanvas> SPXImageEditViewController::newStickerCanvas(const Rect& frame) {
    return SPXStickerCanvas::create(frame);
}

std::shared_ptr<SPXStaticController> SPXImageEditViewController::newStaticController(
    const std::shared_ptr<SPXImageEditContext>& context, std::int32_t editMode) {
    return SPXStaticController::create(context, editMode);
}

std::shared_ptr<SPXOutFocusView> SPXImageEditViewController::newOutFocusView(const Rect& frame, Size imageSize,
                                                                             platform::graphics::CGFloat imageScale) {
    return SPXOutFocusView::create(frame, imageSize, imageScale);
}

// shared_from_this needs a shared_ptr that already owns the object, so this cannot be used in the
// constructor. Set-up that hands out the controller is done in init(), after construction.
std::shared_ptr<SPXImageEditViewController> SPXImageEditViewController::selfPtr() {
    return std::static_pointer_cast<SPXImageEditViewController>(shared_from_this());
}

void SPXImageEditViewController::init() {
    editStatusManager_ = SPXImageEditStatusManager::allocInit();
    editContext_ = std::make_shared<SPXImageEditContext>();
    // The aliasing constructor gives a pointer to one of the controller's interfaces that shares
    // the controller's own count. A shared_ptr made from plain this would start a second count and
    // delete the controller twice. setupStage does the same for its delegates.
    assetWriter_ = SPXAssetWriter::assetWriterWitDelegate(std::shared_ptr<SPXAssetWriterDelegate>(selfPtr(), this));
    beautyHelper_ = std::make_shared<SPXImageBeautyHelper>(SPXImageEditUtils::canvasSize());
    // The count starts at zero. setSaveSourceImage signals it once the source file's path is in
    // place, and the compose started by handleNext waits on it when the file is not there yet.
    downloadSignal_ = std::make_shared<platform::dispatch::DispatchSemaphore>(0);
    // The cache posts on the thread that wrote; the editor answers on the main queue.
    std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
    // Both closures hold the editor weakly, so the notification centre does not keep a closed
    // editor alive, and a notice that reaches the main queue too late is dropped.
    diskCacheObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        SPXDiskCache::kWriteFailedNotification, nullptr, [weak](const platform::foundation::Notification& notification) {
            platform::dispatch::DispatchQueue::main()->async([weak, notification] {
                if (auto self = weak.lock()) self->handleDiskCacheWriteFailedNotification(notification);
            });
        });
}

std::shared_ptr<SPXImageMetadataHelper> SPXImageEditViewController::metadataHelper() {
    return editStatusManager_ ? editStatusManager_->metadataHelper() : nullptr;
}

// ---- Set-up -------------------------------------------------------------------------------------

void SPXImageEditViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    applyColor(view(), 32);
    isAleadyShared_ = false;
    isFirstStagePhotoAction_ = true;
    isSkipForAnimation_ = false;
    // The ratio is judged from the crop image's size, so the working image has to be set before
    // the view loads; setCropImage_resetFaceRecognition fills in that size.
    isImageSizeRatioOverLimit_ = SPXUtility::isImageSizeRatioOverLimit(cropImageSize_);
    SPXPostTextTableViewController::resetTablePosition();
    // The order of the next steps matters. setupViews measures the zoom label by the canvas made
    // here, setupStaticController reads the stage view's centre and the shared context, and
    // updateViewWithImageSize returns early while the covers do not exist.
    setupStage();
    setupViews();
    filterManager_ = std::make_shared<SPXFilterManager>();
    filterHelper_ = std::make_shared<SPXImageFilterHelper>(SPXImageFilterHelper::catalogueWithFilterManager(filterManager_, nullptr));
    setupStaticController();
    updateViewWithImageSize(cropImageSize_);
    // Mode 2 is the collage, which has no photo to bring in and chooses its first menu in
    // setInitialEditMode. The other modes run the photo's opening, which ends in finishOpening.
    if (hubEditMode() == 2)
        setInitialEditMode();
    else
        transitFromInitToNormal();
    // Remembered so that dismissSharePageViewController can notice a language change made in the
    // meantime and renew the menu texts.
    userLanguage_ = SPXSettings::getQBLanguageCode();
}

void SPXImageEditViewController::setupStaticController() {
    staticController_ = newStaticController(editContext_, hubEditMode());
    // The filter tool gets the helper and the manager that the editor itself keeps, before the
    // menus are built. Both sides must work on the same helper, because its filter values are read
    // and applied from here as well.
    if (auto filter = staticFilterTool()) {
        filter->setFilterHelper(filterHelper_);
        filter->setFilterManager(filterManager_);
    }
    staticController_->setupMenuView(view());
    // This record is made before the opening runs, since transitFromInitToNormal writes the crop
    // rectangle and the layer transform into it without testing for null.
    changeManager_ = std::make_shared<SPXImageEditChangeManager>();
    changeManager_->imageLayerPosition = stageView_->center();
}

// Null while the hub does not exist yet, or when the hub has no such tool. Callers test the answer
// each time and do not store it.
std::shared_ptr<SPXStaticFilterController> SPXImageEditViewController::staticFilterTool() const {
    return staticController_ ? staticController_->staticFilterController() : nullptr;
}

std::shared_ptr<SPXStaticFrameController> SPXImageEditViewController::staticFrameTool() const {
    return staticController_ ? staticController_->staticFrameController() : nullptr;
}

void SPXImageEditViewController::setupStage() {
    // The layers are added from bottom to top: photo, edit stage, frame, stickers, drawing, focus
    // view, covers, grid. setEditMode restores this same order, so a new layer needs a place in
    // both lists.
    const Rect frame = canvasBounds();
    auto self = selfPtr();
    editContext_->setEditViewDelegate(std::shared_ptr<SPXImageEditViewDelegate>(self, this));
    // Besides giving the tools a controller, this entry shows that the editor is still in use: the
    // save callbacks return early once clear() has emptied it.
    editContext_->setViewController(self);

    // The views are nested: the canvas view holds the scroll view, which holds the stage view with
    // the layers in it. Zooming scales the stage view as a whole, so photo, frame, stickers and
    // drawing stay in line with each other.
    canvasView_ = std::make_shared<View>(frame);
    applyColor(canvasView_, 32);
    view()->addSubview(canvasView_);

    auto scroll = std::make_shared<SPXCanvasScrollView>(frame);
    scroll->setContentSize(frame.size);
    scroll->setDelegate(std::shared_ptr<platform::ui::ScrollViewDelegate>(self, this));
    scroll->setGestureDelegate(std::shared_ptr<SPXCanvasScrollViewDelegate>(self, this));
    // A zoom of 1 is the resting size. The covers come back when a zoom ends at this minimum, and
    // stamps may be drawn past the canvas only at exactly 1.
    scroll->setMinimumZoomScale(1.0f);
    scroll->setMaximumZoomScale(4.0f);
    // Two fingers scroll, which leaves one finger to the tools. setEditMode lowers this to one
    // finger, and the drawing modes raise it to two again.
    scroll->setRequiredNumberOfTouchesForScroll(2);
    canvasView_->addSubview(scroll);
    editContext_->canvasScrollView = scroll;

    stageView_ = std::make_shared<View>(frame);
    stageView_->setUserInteractionEnabled(true);
    stageView_->setContentMode(ContentMode::ScaleAspectFit);
    scroll->addSubview(stageView_);

    auto photo = std::make_shared<ImageView>(frame);
    photo->setUserInteractionEnabled(true);
    photo->setContentMode(ContentMode::ScaleAspectFit);
    photo->setImage(cropImage());
    stageView_->addSubview(photo);
    editContext_->stagePhotoView = photo;

    // The edit stage holds the photo as a layer that can be moved, turned and cropped. It stays
    // hidden until updateCropEditMode finds the transform segment selected; in other segments the
    // plain photo view below it shows the result.
    auto stage = SPXStageEditPhotoView::create(frame);
    stage->setDelegate(std::shared_ptr<SPXStageEditPhotoViewDelegate>(self, this));
    stage->setEditContext(editContext_);
    // The stage itself takes no touches, so its gestures are given the root view to work on. The
    // grid and the focus view are set up with the same view.
    stage->setGestureView(view());
    stage->setContentMode(ContentMode::ScaleAspectFit);
    stage->setHidden(true);
    stage->setUserInteractionEnabled(false);
    stageView_->addSubview(stage);
    editContext_->stageEditPhotoView = stage;

    auto frameView = std::make_shared<ImageView>(frame);
    frameView->setContentMode(ContentMode::ScaleToFill);
    frameView->setBackgroundColor(platform::graphics::Color::clear());
    frameView->setUserInteractionEnabled(false);
    stageView_->addSubview(frameView);
    editContext_->stageFrameView = frameView;

    // With this flag set no canvas is made, and stickerCanvas stays as the context has it. The
    // empty branch keeps newStickerCanvas from being called at all.
    if (isSkipStickerCanvasInit_) {
    } else if (auto canvas = newStickerCanvas(frame)) {
        canvas->attachToEditContext(*editContext_);
        canvas->setGestureView(view());
        stageView_->addSubview(canvas);
    }
    editContext_->stickerManager = std::make_shared<SPXStickerManager>();
    editContext_->brushDrawingCanvas = SPXBrushDrawingCanvas::create(frame);
    stageView_->addSubview(editContext_->brushDrawingCanvas);
    // The focus view needs the photo's size and scale when it is made. Without a working image it
    // starts with an empty size at scale 1.
    const auto crop = cropImage();
    editContext_->outFocusView = newOutFocusView(frame, crop ? crop->size() : Size{}, crop ? crop->scale() : 1);
    editContext_->outFocusView->setGestureView(view());
    stageView_->addSubview(editContext_->outFocusView);

    // These two views, in the colour of the background, mask what reaches past the photo's edges.
    // updateViewWithImageSize places them left and right of a narrow photo, or above and below a
    // wide one.
    leftTopCover_ = std::make_shared<ImageView>();
    rightBottomCover_ = std::make_shared<ImageView>();
    applyColor(leftTopCover_, 32);
    applyColor(rightBottomCover_, 32);
    stageView_->addSubview(leftTopCover_);
    stageView_->addSubview(rightBottomCover_);

    auto grid = SPXStagePhotoGridView::create(frame);
    grid->setDelegate(std::shared_ptr<SPXStagePhotoGridLayerDelegate>(self, this));
    grid->setCanvasView(view());
    grid->setGestureView(view());
    grid->setHidden(true);
    grid->setUserInteractionEnabled(false);
    stageView_->addSubview(grid);
    editContext_->stagePhotoGridView = grid;
    // Dragging a grid handle never moves the photo.
    if (auto pan = stage->panGesture()) {
        if (grid->handlerPanGesture()) pan->requireGestureRecognizerToFail(grid->handlerPanGesture());
        if (grid->gridPanGesture()) pan->requireGestureRecognizerToFail(grid->gridPanGesture());
    }
}

void SPXImageEditViewController::setupViews() {
    // The button closures below hold the editor weakly. A strong pointer would make a ring, editor
    // to button to closure to editor, and the screen would never be freed.
    std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
    backButton_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    backButton_->setFrame({{7, 7}, {32, 32}});
    backButton_->setHidden(true);
    backButton_->addTarget_action_forControlEvents(
        weak, "handleBack",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handleBack();
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setEditButtonClose(backButton_);
    {
        // After the dodge the back button can lie over a sticker's handle: its long press then
        // belongs to the sticker canvas.
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
            weak, "handleLongPressGesture:", [weak](platform::ui::GestureRecognizer& recognizer) {
                if (auto self = weak.lock()) self->handleLongPressGesture(recognizer);
            });
        press->setMinimumPressDuration(0.3);
        // The long press runs beside the button's own touch. If it cancelled touches in the view,
        // holding the back button for 0.3 second would swallow the tap that should leave the
        // editor.
        press->setCancelsTouchesInView(false);
        backButton_->addGestureRecognizer(press);
    }
    view()->addSubview(backButton_);

    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The width is the sum of two 38-point buttons and the half-point line between them: 38 + 0.5
    // + 38 = 76.5. The box sits 6.5 points from the right edge, since it starts 83 points before
    // it.
    zoomBox_ = std::make_shared<ImageView>(Rect{{width - 83, 7}, {76.5f, 32}});
    zoomBox_->setTag(99);
    zoomBox_->setUserInteractionEnabled(true);
    zoomBox_->setHidden(true);
    SPXSkinManager::setEditZoomBox(zoomBox_);
    view()->addSubview(zoomBox_);
    // One maker serves both buttons, and zoomIn travels with each closure, so the handlers know
    // the direction without asking which button was touched. A tap makes one step; a press of 0.2
    // second starts the repeated zoom.
    auto makeZoomButton = [&](bool zoomIn) {
        auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame(zoomIn ? Rect{{38.5f, 0}, {38, 32}} : Rect{{0, 0}, {38, 32}});
        button->addTarget_action_forControlEvents(
            weak, "handleZoomInOut:",
            [weak, zoomIn](platform::ui::Control&, platform::ui::Event*) {
                if (auto self = weak.lock()) self->handleZoomInOut(zoomIn);
            },
            platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside);
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
            weak, "handleContinuousZoomInOut:", [weak, zoomIn](platform::ui::GestureRecognizer& recognizer) {
                if (auto self = weak.lock()) self->handleContinuousZoomInOut(zoomIn, recognizer);
            });
        press->setMinimumPressDuration(0.2);
        button->addGestureRecognizer(press);
        setZoomButtonSkin(button, zoomIn, false);
        zoomBox_->addSubview(button);
        return button;
    };
    zoomOutButton_ = makeZoomButton(false);
    // The canvas opens at its smallest zoom, so there is nothing to zoom out to yet.
    // updateZoomButtons enables the button as soon as the scale grows.
    zoomOutButton_->setEnabled(false);
    auto separator = std::make_shared<ImageView>(Rect{{38, 0.5f}, {0.5f, 31}});
    applyColor(separator, 40);
    zoomBox_->addSubview(separator);
    zoomInButton_ = makeZoomButton(true);

    // The label covers the whole canvas and centres its text, so the scale appears over the middle
    // of the photo. It falls back to the plain canvas size when there is no canvas view.
    zoomScaleLabel_ = std::make_shared<SPXStrokeLabel>(canvasView_ ? canvasView_->frame() : canvasBounds());
    zoomScaleLabel_->setFont(platform::graphics::Font::systemFontOfSize(26));
    UIViewSkin::applySkin(zoomScaleLabel_, SPXSkinModel::skinModelWithColorKey(32));
    zoomScaleLabel_->setBackgroundColor(platform::graphics::Color::clear());
    zoomScaleLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    zoomScaleLabel_->setStrokeColor(platform::graphics::Color::rgb(0, 0, 0, 0.3f));
    zoomScaleLabel_->setHidden(true);
    view()->addSubview(zoomScaleLabel_);

    // This view spans the screen from set-up on, so it must not take touches; otherwise the editor
    // beneath it could not be used.
    networkErrorView_ = SPXProgressView::initWithFrame(SPXUtility::screenBoundsFixedToPortraitOrientation());
    networkErrorView_->setUserInteractionEnabled(false);
    view()->addSubview(networkErrorView_);
}

// ---- Zoom -----------------------------------------------------------------------------------------

void SPXImageEditViewController::setZoomButtonSkin(const std::shared_ptr<Button>& button, bool zoomIn, bool pressed) {
    if (!button) return;
    // The icon in colour key 57, or in key 10 while a long press zooms with it.
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName(std::string(zoomIn ? "stamp_btn_zoomin" : "stamp_btn_zoomout"))
                                      ->color(pressed ? 10 : 57));
}

// Gives the next multiple of 0.5 above the zoom. 1.2 makes t = 1.7, whose fraction is not below
// 0.5, so the answer is 1.5; 1.7 makes 2.2 and the answer is 2. A zoom already on a step moves a
// full half: 1.5 gives 2. The limit is not looked at here.
float SPXImageEditViewController::zoomInTarget(float zoom) {
    const float t = zoom + 0.5f;
    const float f = std::floor(t);
    return t - f < 0.5f ? f : f + 0.5f;
}

float SPXImageEditViewController::zoomOutTarget(float zoom) {
    const float t = zoom - 0.5f;
    const float f = std::floor(t);
    const float d = t - f;
    // Without this case a whole t would round back up to where it came from: 1.5 makes t = 1.0,
    // and f + 0.5 would be 1.5 again, so the button would do nothing.
    if (d == 0) return t;
    return d <= 0.5f ? f + 0.5f : f + 1;
}

bool SPXImageEditViewController::isCanvas(const platform::ui::ScrollView& scrollView) const {
    return editContext_ && editContext_->canvasScrollView.get() == &scrollView;
}

// The scale to one decimal, as the label shows it: 2.34 becomes 2.3. Steps that start from this
// value land on tidy numbers after a pinch has left the canvas at an arbitrary scale. Without a
// canvas the answer is 1.
float SPXImageEditViewController::roundedZoom() const {
    auto scroll = editContext_->canvasScrollView;
    return scroll ? std::round(10 * scroll->zoomScale()) / 10 : 1.0f;
}

void SPXImageEditViewController::updateZoomButtons(float zoom) {
    auto scroll = editContext_->canvasScrollView;
    // setupViews makes the zoom-out button before the zoom-in button, so a test of the latter
    // covers both.
    if (!scroll || !zoomInButton_) return;
    zoomInButton_->setEnabled(zoom < scroll->maximumZoomScale());
    zoomOutButton_->setEnabled(zoom > scroll->minimumZoomScale());
}

void SPXImageEditViewController::showZoomScaleLabel_animated(bool show, bool animated) {
    if (!zoomScaleLabel_) return;
    // A hide queued by an earlier zoom would otherwise take away the label that is being shown
    // now. The queued call is found by its name, so every place that schedules it must use the
    // same string.
    if (show) platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "hideZoomScaleLabel");
    auto label = zoomScaleLabel_;
    if (!animated) {
        label->setHidden(!show);
        label->setAlpha(1.0f);
        return;
    }
    // The label must be visible during the fade in both directions. A fade-out therefore hides it
    // in the completion, not before; the closures hold the label itself, so it outlives the
    // animation even if the editor closes.
    label->setHidden(false);
    View::animateWithDuration_animations_completion(
        0.3, [label, show] { label->setAlpha(show ? 1.0f : 0.0f); },
        [label, show](bool) {
            if (!show) label->setHidden(true);
        });
}

void SPXImageEditViewController::handleZoomInOut(bool zoomIn) {
    auto scroll = editContext_->canvasScrollView;
    if (!scroll) return;
    // Both buttons are enabled first and then the one whose limit the target reaches is disabled.
    // This way a step away from a limit opens the opposite button without a separate test.
    zoomInButton_->setEnabled(true);
    zoomOutButton_->setEnabled(true);
    const float z = roundedZoom();
    float target = zoomIn ? zoomInTarget(z) : zoomOutTarget(z);
    if (zoomIn && target >= scroll->maximumZoomScale()) zoomInButton_->setEnabled(false);
    if (!zoomIn && target <= scroll->minimumZoomScale()) {
        target = scroll->minimumZoomScale();
        zoomOutButton_->setEnabled(false);
    }
    // With the maximum of 4 set in setupStage, a step in from 4.0 aims at 4.5 and ends here, the
    // button already disabled. Downwards the target was raised to the minimum above, so that
    // direction passes.
    if (target > scroll->maximumZoomScale() || target < scroll->minimumZoomScale()) return;
    char text[16];
    std::snprintf(text, sizeof text, "x%0.1f", target);
    zoomScaleLabel_->setText(text);
    showZoomScaleLabel_animated(true, true);
    // Nothing here schedules the label's hiding or moves the stickers. The scroll view's callbacks
    // do both: scrollViewDidEndZooming_withView_atScale queues the hide and passes the new scale
    // to the sticker canvas.
    scroll->setZoomScale_animated(target, true);
}

void SPXImageEditViewController::handleContinuousZoomInOut(bool zoomIn, platform::ui::GestureRecognizer& press) {
    auto canvas = editContext_->stickerCanvas;
    auto& loop = platform::dispatch::RunLoop::main();
    const auto state = press.state();
    if (state == platform::ui::GestureRecognizerState::Began) {
        // A handle of a sticker can lie under the zoom box. A press that starts on it belongs to
        // the sticker, so no zoom begins.
        if (canvas && canvas->checkHandleLayerAtPoint(press.locationInView(canvas.get()))) return;
        loop.cancelPreviousPerformRequests(this, "hideZoomScaleLabel");
        // A repeat left from an earlier press is withdrawn before a new one is queued. Otherwise
        // two chains would run and the zoom would go twice as fast, or in both directions at once.
        loop.cancelPreviousPerformRequests(this, "handleZoomScale:");
        showZoomScaleLabel_animated(true, true);
        std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
        // This starts a chain: handleZoomScale makes one step and queues itself again under the
        // same name. It goes on until the press ends and cancels that name, or until a step falls
        // outside the limits.
        loop.performAfterDelay(this, "handleZoomScale:", [weak, zoomIn] {
            if (auto self = weak.lock()) self->handleZoomScale(zoomIn);
        }, 0.1);
        setZoomButtonSkin(zoomIn ? zoomInButton_ : zoomOutButton_, zoomIn, true);
        return;
    }
    if (canvas && canvas->isTouching()) return;
    // The chain is stopped by name, and the label goes a second later. A new press or a new label
    // cancels this hide, so a quick second press keeps the label in view.
    if (state == platform::ui::GestureRecognizerState::Ended || state == platform::ui::GestureRecognizerState::Cancelled) {
        setZoomButtonSkin(zoomIn ? zoomInButton_ : zoomOutButton_, zoomIn, false);
        loop.cancelPreviousPerformRequests(this, "handleZoomScale:");
        std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
        loop.performAfterDelay(this, "hideZoomScaleLabel", [weak] {
            if (auto self = weak.lock()) self->hideZoomScaleLabel();
        }, 1.0);
    }
}

void SPXImageEditViewController::handleZoomScale(bool zoomIn) {
    auto scroll = editContext_->canvasScrollView;
    if (!scroll) return;
    zoomInButton_->setEnabled(true);
    zoomOutButton_->setEnabled(true);
    const float z = roundedZoom();
    float target = zoomIn ? z + 0.1f : z - 0.1f;
    // At the lower limit the step is rounded to a whole number. With a minimum of 1, a step from
    // 1.0 gives 0.9 and is set back to 1, so it passes the range check below instead of breaking
    // the chain.
    if (!zoomIn && target <= scroll->minimumZoomScale()) {
        zoomOutButton_->setEnabled(false);
        target = std::round(target);
    }
    // The same at the upper limit, cut downwards: from 4.0 the step gives 4.1 and floor returns 4.
    // Rounding to whole numbers fits here because the limits set in setupStage are whole numbers.
    if (zoomIn && target >= scroll->maximumZoomScale()) {
        zoomInButton_->setEnabled(false);
        target = std::floor(target);
    }
    if (target > scroll->maximumZoomScale() || target < scroll->minimumZoomScale()) return;
    char text[16];
    std::snprintf(text, sizeof text, "x%0.1f", target);
    zoomScaleLabel_->setText(text);
    // Each step is set without animation, since the next one follows after 0.05 second and a
    // longer animation would be overtaken by it. At 0.1 a step this makes about 2 units of zoom
    // per second.
    scroll->setZoomScale_animated(target, false);
    std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
    platform::dispatch::RunLoop::main().performAfterDelay(this, "handleZoomScale:", [weak, zoomIn] {
        if (auto self = weak.lock()) self->handleZoomScale(zoomIn);
    }, 0.05);
}

void SPXImageEditViewController::syncStickerCanvas(bool withZoom) {
    auto scroll = editContext_->canvasScrollView;
    auto canvas = editContext_->stickerCanvas;
    if (!scroll) return;
    // Clipping is switched on again here because bringCanvasViewToFront turns it off at zoom 1.
    // Once the canvas moves, the enlarged stage must not spread over the menus.
    scroll->setClipsToBounds(true);
    if (!canvas) return;
    // While a zoom is running the offset alone is passed on (scrollViewDidZoom gives false); the
    // scale follows when the zoom ends or the canvas scrolls. The handles are laid out last, after
    // both values are in place.
    if (withZoom) canvas->setZoomScale(scroll->zoomScale());
    canvas->setScrollContentOffset(scroll->contentOffset());
    canvas->processZoomScaleHandlingLayer();
}

void SPXImageEditViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    if (isCanvas(scrollView)) syncStickerCanvas(true);
}

void SPXImageEditViewController::scrollViewDidZoom(platform::ui::ScrollView& scrollView) {
    // A subclass or a tool may bring other scroll views to this delegate, so each callback first
    // makes sure that the sender is the editor's canvas.
    if (!isCanvas(scrollView)) return;
    const float z = scrollView.zoomScale();
    if (isShowZoomScaleLabel_) showZoomScaleLabel_animated(true, false);
    updateZoomButtons(z);
    // The text changes while the scale lies within the limits. If a pinch stretches beyond them,
    // the label keeps the last value it showed inside the range.
    if (z >= scrollView.minimumZoomScale() && z <= scrollView.maximumZoomScale() && zoomScaleLabel_) {
        char text[16];
        std::snprintf(text, sizeof text, "x%0.1f", z);
        zoomScaleLabel_->setText(text);
    }
    syncStickerCanvas(false);
    // The covers are sized for the photo at rest, so they are hidden while the scale changes. They
    // return when a zoom ends at the minimum.
    showCoverImageView(false);
}

void SPXImageEditViewController::scrollViewDidEndZooming_withView_atScale(platform::ui::ScrollView& scrollView,
                                                                         View*, platform::graphics::CGFloat) {
    if (!isCanvas(scrollView)) return;
    // The zoom has ended, so this time the sticker canvas gets the scale as well as the offset,
    // and its handles are laid out for the final size.
    syncStickerCanvas(true);
    const float z = scrollView.zoomScale();
    if (z == scrollView.minimumZoomScale()) showCoverImageView(true);
    if (isShowZoomScaleLabel_) {
        std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
        platform::dispatch::RunLoop::main().performAfterDelay(this, "hideZoomScaleLabel", [weak] {
            if (auto self = weak.lock()) self->hideZoomScaleLabel();
        }, 1.0);
    }
    // resetZoomScale_animated switches the label off for its own zoom. That holds for one zoom:
    // here it is switched on again, so the next pinch shows its scale.
    isShowZoomScaleLabel_ = true;
    if (z > scrollView.minimumZoomScale() && staticController_) staticController_->handlePinchGesture();
}

void SPXImageEditViewController::scrollViewWillBeginDecelerating(platform::ui::ScrollView& scrollView) {
    if (!isCanvas(scrollView)) return;
    syncStickerCanvas(true);
    showCoverImageView(false);
}

void SPXImageEditViewController::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) {
    if (!isCanvas(scrollView)) return;
    syncStickerCanvas(true);
    // A scroll that comes to rest at zoom 1 shows the photo in its normal place, so the covers fit
    // again. At a larger scale they would lie across the picture and stay hidden.
    if (scrollView.zoomScale() == 1.0f) showCoverImageView(true);
}

std::optional<bool> SPXImageEditViewController::gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                                                                    platform::ui::Touch&) {
    auto canvas = editContext_->stickerCanvas;
    // While the sticker canvas turns and scales a layer, the pinch belongs to that layer. Letting
    // it through would zoom the whole canvas under the sticker. Every other recognizer still gets
    // its touches.
    if (dynamic_cast<platform::ui::PinchGestureRecognizer*>(&recognizer) && canvas && canvas->isPinchAndRotateMode())
        return false;
    return true;
}

void SPXImageEditViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    // Back from a screen that showed the bars (the share page): the editor has none.
    Application::sharedApplication().setStatusBarHidden(true);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden_animated(true, false);
    navigationItem()->setHidesBackButton(true);
    // While this is set, checkSaveImageChanged reports nothing to save. Clearing it on each
    // appearance lets changes made after a return from the share page count again.
    isAleadyShared_ = false;
    std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
    // The observer is replaced on each appearance and dropped in viewWillDisappear, so the preload
    // and the new-mark check start only while the editor is the screen in view.
    becomeActiveObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::ui::kUIApplicationDidBecomeActiveNotification, nullptr, [weak](const platform::foundation::Notification&) {
            if (auto self = weak.lock()) self->didReceiveBecomeActiveNotification();
        });
    if (backButton_) backButton_->setUserInteractionEnabled(true);
}

void SPXImageEditViewController::viewDidAppear(bool animated) {
    SPXBaseViewController::viewDidAppear(animated);
    // handleNext and handleBack suspend these queues before they save or leave. Showing the editor
    // again is what lets the downloads go on.
    SPXRemoteDecoPreLoader::sharedPreLoader()->suspendAllQueues(false);
}

void SPXImageEditViewController::viewWillDisappear(bool animated) {
    SPXBaseViewController::viewWillDisappear(animated);
    // The frame marks and folds are written whenever the editor leaves the screen, not only when
    // the app goes to the background: a process ended meanwhile keeps them.
    SPXStateManager::sharedInstance()->saveFrameState();
    becomeActiveObserver_ = {};
}

void SPXImageEditViewController::didReceiveMemoryWarning() {
    if (staticController_) staticController_->handleReceiveMemoryWarning();
    SPXBaseViewController::didReceiveMemoryWarning();
}

void SPXImageEditViewController::didReceiveBecomeActiveNotification() {
    performDecoPreloadThread();
    if (staticController_) staticController_->checkNewMark();
}

void SPXImageEditViewController::performDecoPreloadThread() { SPXPostDecoList::sharedObject()->decoPreloadThread(); }

void SPXImageEditViewController::updateViewWithImageSize(Size size) {
    // Sizes that are not positive are refused here, because the ratio divides by the height. The
    // test of the first cover also stands for the second: setupStage makes the two together.
    if (size.width <= 0 || size.height <= 0 || !leftTopCover_) return;
    const Size canvas = SPXImageEditUtils::canvasSize();
    const Size fitted = SPXMath::maxSizeInSize_innerRatio(canvas, size.width / size.height);
    const float gx = (canvas.width - fitted.width) / 2, gy = (canvas.height - fitted.height) / 2;
    // On a 320 x 400 canvas, 300 x 400 is the narrower shape: gx is 10, and the covers are strips
    // 10 wide at x 0 and x 310. A 320 x 240 photo takes the other branch: gy is 80, and the strips
    // lie at y 0 and y 320.
    if (size.width / size.height < canvas.width / canvas.height) {
        leftTopCover_->setFrame({{0, 0}, {gx, fitted.height}});
        rightBottomCover_->setFrame({{canvas.width - gx, 0}, {gx, fitted.height}});
    } else {
        leftTopCover_->setFrame({{0, 0}, {fitted.width, gy}});
        rightBottomCover_->setFrame({{0, canvas.height - gy}, {fitted.width, gy}});
    }
    if (editContext_->stageFrameView) editContext_->stageFrameView->setFrame({{gx, gy}, fitted});
    SPXTextStampMaker::setDisplayImageSize(fitted);
}

void SPXImageEditViewController::transitFromInitToNormal() {
    auto grid = editContext_->stagePhotoGridView;
    auto stage = editContext_->stageEditPhotoView;
    auto transformTool = staticController_ ? staticController_->staticStageController() : nullptr;
    // The grid must know the image size before a crop mode is applied, since the crop rectangle
    // read a few lines below has to belong to this photo.
    if (grid) grid->setCropImageSize(cropImageSize_);
    if (transformTool) {
        transformTool->changeCropMode_isForce(SPXStageCropModeFree, true);
    } else if (grid) {
        grid->updateCropRectWithCropMode_isForce(SPXStageCropModeFree, true);
    }
    // From here on the record describes the state at opening. The hub is given it in
    // isImageChanged and compares its tools with it, so later steps must not write to it without
    // meaning to set a new starting point.
    if (grid) changeManager_->cropRect = grid->cropRect();
    if (stage && cropImage()) {
        // The stage first takes the photo and then lays it into the crop rectangle; the other way
        // round the layout would be made for the previous picture. Without a grid the whole canvas
        // counts as the crop.
        stage->setSourceImageForSaving_restore(cropImage(), false);
        stage->resetStagePhotoView_animation(grid ? grid->cropRect() : canvasBounds(), false);
    }
    changeManager_->imageLayerTransform = SPXStageEditPhotoView::editImageLayerDefaultTransform();
    updateLayoutWithCropImage();
    removeOldImages();
    checkSaveImageChanged();

    auto menu = staticController_ ? staticController_->mainMenu() : nullptr;
    // The board opens directly on the stamp tool, with no entrance animation, so the back button
    // appears at once through finishOpening. The other modes reach finishOpening in the completion
    // of their animation.
    if (isBoardMode()) {
        if (menu) menu->setSelectedSegmentIndex(SPXEditMenuSegmentStamp);
        setEditMode(SPXEditToolModeStamp);
        std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
        // The filter tool and the thumbnails get the photo 0.2 second later, so that their work
        // does not hold up the first picture of the screen. The name lets handleBack or the
        // destructor withdraw the call.
        platform::dispatch::RunLoop::main().performAfterDelay(
            this, "openingTools",
            [weak] {
                auto self = weak.lock();
                if (!self) return;
                if (auto filter = self->staticFilterTool()) filter->setCropImage(self->cropImage());
                if (self->filterHelper_) self->filterHelper_->setThumbnailImage(self->cropImage());
            },
            0.2);
        checkNewMarkLater();
        finishOpening();
    } else {
        if (menu) menu->setSelectedSegmentIndex(SPXEditMenuSegmentNone);
        // While this is set, setEditMode returns at once, so a menu event during the entrance
        // cannot rearrange views that are still moving.
        isSkipForAnimation_ = true;
        showCoverImageView(false);
        std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
        // The photo starts where it stood before the editor opened; a camera photo wider than tall
        // starts turned a quarter. It settles into the canvas, then the transform segment opens.
        auto photo = editContext_->stagePhotoView;
        auto scroll = editContext_->canvasScrollView;
        const Rect initial = initialCanvasRect();
        // Without a starting rectangle, or when one of the views is missing, nothing is moved. The
        // animation call still runs, because its completion opens the transform segment and shows
        // the back button.
        const bool moves = initial.size.width > 0 && initial.size.height > 0 && canvasView_ && photo && scroll;
        const auto restingTransform = photo ? photo->transform() : platform::graphics::AffineTransform::identity();
        if (moves) {
            // The nested views are set one by one to the starting rectangle. The canvas view takes
            // its place on the screen, while the views inside it start at the origin of their
            // parent, hence inner with the same size at 0, 0.
            canvasView_->setFrame(initial);
            const Rect inner{{0, 0}, initial.size};
            scroll->setFrame(inner);
            stageView_->setFrame(inner);
            photo->setFrame(inner);
            view()->bringSubviewToFront(canvasView_);
            if (cropImageSize_.width > cropImageSize_.height && !isAlbumImage()) {
                const float s = SPXImageEditUtils::defaultImageLayerScaleWithImageSize_reduceScale(initial.size, nullptr);
                photo->setTransform(platform::graphics::AffineTransform::makeScale(s, s).rotatedBy(float(M_PI / 2)));
            }
        }
        const bool overLimit = isImageSizeRatioOverLimit_;
        auto canvas = canvasView_;
        auto stageView = stageView_;
        View::animateWithDuration_animations_completion(
            0.3,
            [moves, canvas, scroll, stageView, photo, restingTransform, overLimit] {
                if (!moves) return;
                canvas->setFrame(canvasBounds());
                scroll->setFrame(canvas->bounds());
                stageView->setFrame(canvas->bounds());
                photo->setTransform(overLimit ? restingTransform.scaledBy(0.9f, 0.9f) : restingTransform);
                // Bounds and centre are used here instead of the frame. The photo may carry a
                // scale, and a frame is computed through the transform, so setting it would give
                // the view a wrong size.
                photo->setBounds(canvas->bounds());
                photo->setCenter({canvas->bounds().size.width / 2, canvas->bounds().size.height / 2});
            },
            [weak, overLimit](bool) {
                auto self = weak.lock();
                if (!self) return;
                // The flag has to fall before the segment is selected below; a setEditMode caused
                // by that selection would otherwise be ignored, and the editor would open without
                // a tool.
                self->isSkipForAnimation_ = false;
                // An over-limit photo shrank to nine tenths during the entrance. The photo view
                // now drops that scale, and further down the edit stage is told to lay the photo
                // out for its invalid ratio.
                if (overLimit && self->editContext_->stagePhotoView)
                    self->editContext_->stagePhotoView->setTransform(platform::graphics::AffineTransform::identity());
                if (auto hubMenu = self->staticController_ ? self->staticController_->mainMenu() : nullptr)
                    hubMenu->setSelectedSegmentIndex(SPXEditMenuSegmentTransform);
                if (self->isImageSizeRatioOverLimit_ && self->editContext_->stageEditPhotoView)
                    self->editContext_->stageEditPhotoView->updateStagePhotoViewWithInvalidRatio(true);
                self->finishOpening();
            });
        // This call is due 0.1 second before the 0.3 second entrance ends, so the tools begin to
        // fill while the photo settles. It tests for the hub because it uses it several times
        // without asking again.
        platform::dispatch::RunLoop::main().performAfterDelay(
            this, "openingTools",
            [weak] {
                auto self = weak.lock();
                if (!self || !self->staticController_) return;
                if (auto filter = self->staticFilterTool()) filter->setCropImage(self->cropImage());
                if (self->filterHelper_) self->filterHelper_->setThumbnailImage(self->cropImage());
                self->staticController_->reloadFrameTableView();
                self->checkNewMarkLater();
                self->staticController_->animateMainMenu();
            },
            0.2);
    }
}

void SPXImageEditViewController::checkNewMarkLater() {
    std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
    platform::dispatch::RunLoop::main().performAfterDelay(
        this, "checkNewMark",
        [weak] {
            if (auto self = weak.lock(); self && self->staticController_) self->staticController_->checkNewMark();
        },
        kNewMarkDelay);
}

void SPXImageEditViewController::finishOpening() {
    if (canvasView_) UIViewSPXAdditions::removeShadowBorderViewsAtTop_bottom(canvasView_.get(), false, true);
    if (staticController_) staticController_->addShadowBorder();
    // A photo with transparent areas is flattened onto the stage's background once, so every tool
    // and the save work on what the stage shows.
    if (isTransparentBackground()) {
        // The flattened picture goes both to the view and to the working image. If only the view
        // took it, the next tool would start from the transparent version again.
        if (auto stage = editContext_->stageEditPhotoView) {
            if (auto flat = stage->renderInStageEditPhotoView()) {
                if (editContext_->stagePhotoView) editContext_->stagePhotoView->setImage(flat);
                setCropImage(flat);
            }
        }
    }
    SPXActivityHUD::dismiss();
    // The back button stays hidden while the photo settles into the canvas.
    if (backButton_) backButton_->setHidden(false);
    if (isStartPreload()) {
        std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
        platform::dispatch::RunLoop::main().performAfterDelay(
            this, "performDecoPreloadThread",
            [weak] {
                if (auto self = weak.lock()) self->performDecoPreloadThread();
            },
            kDecoPreloadDelay);
    }
}

// ---- Working images -----------------------------------------------------------------------------

void SPXImageEditViewController::setCropImage_resetFaceRecognition(const ImagePtr& image, bool reset) {
    if (!image) return;
    // This is where a new working image spreads: the stored size, the filter thumbnails and the
    // hub's tools take it together. Setting the value alone would leave the tools showing the
    // previous photo. A null image changes nothing.
    setCropImageValue(image);
    cropImageSize_ = image->size();
    if (filterHelper_) filterHelper_->setThumbnailImage(image);
    if (staticController_) staticController_->updateCropImage(image);
    // The beauty screen's result comes in with reset false, so face recognition is left as it is.
    // A render of the stage comes with true, because crop, turn and movement put the faces in
    // other places.
    if (reset && editStatusManager_) {
        if (auto beauty = editStatusManager_->beautyStatusManager()) beauty->resetFaceRecognition();
    }
    // The calling app may ask that nothing be written to the library.
    if (auto app = AppDelegate::shared(); app && app->callbackURL() && app->callbackURL()->query()) {
        const auto query = queryToDictionary(*app->callbackURL()->query());
        if (query.count("decommentId") || (query.count("isNoSave") && query.at("isNoSave") == "YES")) isNoSave_ = true;
    }
}

void SPXImageEditViewController::setSaveSourceImage(const ImagePtr& image) {
    if (!image) return;
    setSaveSourceImageValue(nullptr);
    // The source file is a JPEG, which holds no transparency: transparent parts are written over
    // the stage's background, as the stage shows them (over the colour it starts with when the
    // stage cannot be read here), not over the encoder's black.
    const platform::graphics::Color under = platform::dispatch::isMainThread() ? stageGeometry().backgroundColor
                                                                               : SPXImageEditStageGeometry{}.backgroundColor;
    const std::string path = SPXUtility::createSourceImage(UIImageSPXAdditions::imageFlattenedOntoColor(image, under));
    // The source size is kept in pixels, points times scale: 1000 x 750 points at scale 2 are 2000
    // x 1500. composeInput compares it with the shown image, which it measures in the same way.
    const Size pixels{image->size().width * image->scale(), image->size().height * image->scale()};
    SPXTextStampMaker::setSourceImageSize(pixels);
    // An opaque photo needs no copy in memory, as its file holds everything, and
    // transparentSaveSource_ becomes null. A photo with transparency is kept upright as a bitmap,
    // so that it can later be drawn over the background colour of that moment.
    std::shared_ptr<const Bitmap> transparent = image->CGImage();
    if (transparent && transparent->isOpaque()) transparent = nullptr;
    if (transparent) transparent = bitmapOf(image);
    std::weak_ptr<platform::foundation::Object> weak = shared_from_this();
    auto signal = downloadSignal_;
    // Path, size and transparent source change together on the main thread, so no reader there
    // sees a mixture of two photos. The signal comes last and is given even when the editor is
    // gone, so that a waiting compose is not left to its time-out.
    auto apply = [weak, path, pixels, signal, transparent] {
        if (auto self = std::static_pointer_cast<SPXImageEditViewController>(weak.lock())) {
            self->sourceImagePath_ = path;
            self->saveSourceImageSize_ = pixels;
            self->transparentSaveSource_ = transparent;
        }
        if (signal) signal->signal();
    };
    if (platform::dispatch::isMainThread()) {
        apply();
    } else {
        DispatchQueue::main()->async(apply);
    }
}

void SPXImageEditViewController::updateLayoutWithCropImage() {
    if (!cropImage() || !editContext_->stagePhotoView) return;
    editContext_->stagePhotoView->setImage(cropImage());
    // The covers follow the grid's crop rectangle, not the image's own size, since the crop is
    // what the stage shows of the photo.
    if (auto grid = editContext_->stagePhotoGridView) updateViewWithImageSize(grid->cropRect().size);
    updateImageMode();
    if (staticController_) staticController_->updateCropImage(cropImage());
}

void SPXImageEditViewController::removeOldImages() {
    SPXPostStampHistory::sharedHistory()->removeOldImage();
    SPXPostBrushHistory::sharedHistory()->removeOldImage();
    SPXPostTextHistory::sharedHistory()->removeOldImage();
}

namespace {
std::shared_ptr<Image> imageFromFile(const std::string& path) {
    // An empty path, a missing file and data that cannot be decoded all give null, so callers can
    // simply fall back to their next source.
    if (path.empty()) return nullptr;
    auto data = platform::foundation::FileManager::defaultManager().contentsAtPath(path);
    auto bitmap = data ? platform::graphics::JpegCodec::decode(data->data(), data->size()) : nullptr;
    return bitmap ? Image::imageWithCGImage(bitmap) : nullptr;
}
}  // namespace

SPXImageEditViewController::ImagePtr SPXImageEditViewController::getResolutionCropImage(const ImagePtr& source) {
    if (!source) return nullptr;
    // This takes the same road as the save, but the input has no filter, frame or stickers. The
    // beauty screen therefore gets the photo cropped, mirrored and turned, without decorations
    // that it would otherwise retouch as well.
    SPXImageEditComposeInput input;
    input.source = bitmapOf(source);
    input.isHorizontalFlipped = isHorizontalFlippedImage_;
    input.isVerticalFlipped = isVerticalFlippedImage_;
    input.rotatedAngle = rotatedAngle_;
    input.stage = stageGeometry();
    // The crop render's own size: nothing is scaled beyond it.
    input.maxLength = 1 << 15;
    auto rendered = SPXImageEditComposer::compose(input);
    return rendered ? Image::imageWithCGImage(rendered) : nullptr;
}

std::shared_ptr<platform::foundation::Object> SPXImageEditViewController::beautyHelper() { return beautyHelper_; }

SPXImageEditViewController::ImagePtr SPXImageEditViewController::cropImageForBeauty() {
    // A source with transparent parts is drawn over the stage's background of the moment, as
    // the stage shows it; its file has them over the colour of the time it was written.
    auto source = transparentSaveSource_ ? Image::imageWithCGImage(transparentSaveSource_) : imageFromFile(sourceImagePath_);
    // When there is neither a transparent source nor a readable file, the stage's own picture
    // serves, so beauty can still open. All three choices are shaped below by the same flips, turn
    // and crop.
    if (!source) source = editContext_->stageEditPhotoView ? editContext_->stageEditPhotoView->cropSourceImage() : nullptr;
    auto shaped = getResolutionCropImage(source);
    // The long side is limited to 1280 pixels after shaping, so a small crop of a large photo
    // keeps its detail: a 2560 x 1920 crop becomes 1280 x 960.
    return shaped ? UIImageSPXAdditions::resizeWithMaxLength(shaped, 1280) : nullptr;
}

SPXImageEditViewController::ImagePtr SPXImageEditViewController::croppedSaveSourceImageForBeautyController(
    platform::ui::ViewController*) {
    return imageFromFile(sourceImagePath_);
}

SPXImageEditViewController::ImagePtr SPXImageEditViewController::cropSourceImageForBeautyController(
    platform::ui::ViewController*) {
    auto stage = editContext_->stageEditPhotoView;
    return stage ? stage->cropSourceImage() : nullptr;
}

void SPXImageEditViewController::beautyImageEditViewController_didFinishBeautifyingImage(platform::ui::ViewController* beauty,
                                                                                        const ImagePtr& image) {
    if (auto status = editStatusManager_ ? editStatusManager_->beautyStatusManager() : nullptr)
        status->setFirstBeautyStartAnimation(true);
    TapsyTracker::updateEditMode(0);
    auto stage = editContext_->stageEditPhotoView;
    auto grid = editContext_->stagePhotoGridView;
    // A null image means that the beauty screen was cancelled; the branch at the end restores the
    // filter's source. With an image, the retouched picture becomes the new source and the steps
    // below rebuild the editor around it.
    if (image) {
        // The photo before beauty, kept for the share page's "before": a JPEG, so transparent
        // parts are written over what the stage showed under them, not the encoder's black.
        if (editSourceImagePath_.empty() && stage && stage->cropSourceImage())
            editSourceImagePath_ = SPXUtility::createEditSourceImage(
                UIImageSPXAdditions::imageFlattenedOntoColor(stage->cropSourceImage(), shownBackgroundColor()));
        sourceImagePath_ = SPXUtility::createSourceImage(UIImageSPXAdditions::imageFlattenedOntoColor(image, shownBackgroundColor()));
        // The new file now holds the photo. If the earlier transparent bitmap stayed, composeInput
        // would prefer it to the file, and the save would lose the retouch.
        transparentSaveSource_ = nullptr;
        saveSourceImageSize_ = {image->size().width * image->scale(), image->size().height * image->scale()};
        setCropImage_resetFaceRecognition(image, false);
        if (stage) stage->setSourceImageForSaving_restore(image, false);
        if (filterHelper_) filterHelper_->setResolutionlImage(image);
        if (auto filter = staticFilterTool()) filter->reloadFilterTableViewWithCropImage(cropImage());
        // Read before the count is cleared: after an odd number of quarter turns the frame strip
        // has to be told further down that the photo's shape changed.
        const std::int32_t turns = rotationCount_;
        rotationCount_ = 0;
        // The retouched image already has the turn, the flips and the crop drawn into it
        // (cropImageForBeauty). The state goes back to zero so that the next render or save does
        // not apply them a second time.
        preRotatedAngle_ = rotatedAngle_ = 0;
        isHorizontalFlippedImage_ = isVerticalFlippedImage_ = false;
        isPreHorizontalFlippedImage_ = isPreVerticalFlippedImage_ = false;
        if (grid) {
            grid->setCropImageSize(image->size());
            if (grid->isCropSizeRatioChanged()) {
                const std::int32_t mode = UIImageSPXAdditions::calculateImageRatio(image->size());
                if (auto transformTool = staticController_ ? staticController_->staticStageController() : nullptr)
                    if (transformTool->menuView()) transformTool->menuView()->updateCropMode(mode);
                grid->updateCropRectWithCropMode_isForce(mode, true);
            }
        }
        // Read after the grid has taken the new size and perhaps a new crop mode. Covers, focus
        // view and stage are all laid out from this one value, so they cannot disagree.
        const Rect crop = grid ? grid->cropRect() : canvasBounds();
        updateViewWithImageSize(crop.size);
        showCoverImageView(false);
        if (auto outFocus = editContext_->outFocusView) outFocus->updateOutFocusViewWithRect_isReset(crop, true);
        if (stage) stage->resetStagePhotoView_animation(crop, false);
        changeManager_->imageLayerTransform = SPXStageEditPhotoView::editImageLayerDefaultTransform();
        updateStageResetButton();
        if (turns % 2 != 0) markFrameStripTurned();
        if (auto frame = staticFrameTool()) frame->resetFrameImage();
        auto finish = [this](const ImagePtr& shown) {
            checkSaveImageChanged();
            if (editContext_->stagePhotoView) editContext_->stagePhotoView->setImage(shown);
        };
        // With a filter in use the retouched photo goes through it before it is shown; without one
        // it is shown directly. Both ways end in finish, which also brings the Next button up to
        // date.
        if (auto filter = staticFilterTool(); filter && filter->isFilterEdited()) {
            filter->applyFilterWithImage_completion(image, finish);
            filter->waitUntilAllFilterOperationsAreFinished();
            filter->reloadFilterTableViewWithCropImage(image);
        } else {
            finish(image);
        }
    } else if (auto filter = staticFilterTool(); filter && filterHelper_ && filter->isFilterEdited()) {
        // The beauty screen showed its previews through the filter tool, which made each preview
        // the filter helper's source. Cancelled, the photo is the working image again: the effect
        // and manual renders that follow start from it, not from the retouch left behind.
        filter->waitUntilAllFilterOperationsAreFinished();
        filterHelper_->setOriginalImage(cropImage());
    }
    if (staticController_) staticController_->setBeautyButtonSelected(false);
    if (beauty) {
        beauty->dismissViewControllerAnimated_completion(
            true, [] { Application::sharedApplication().endIgnoringInteractionEvents(); });
    }
}

void SPXImageEditViewController::dismissSharePageViewController(platform::ui::ViewController*) {
    // Set before checkSaveImageChanged at the end, which then finds nothing to save: the photo has
    // just been shared. The next appearance of the editor clears it.
    isAleadyShared_ = true;
    const std::string language = SPXSettings::getQBLanguageCode();
    if (!language.empty() && language != userLanguage_) {
        userLanguage_ = language;
        if (staticController_) staticController_->updateMenuText();
    }
    if (staticController_) staticController_->checkNewMark();
    if (staticController_ && staticController_->currentSegment() == SPXEditMenuSegmentBrush) {
        if (auto brush = staticController_->staticBrushController(); brush && brush->staticBrushDrawMenuView())
            brush->staticBrushDrawMenuView()->showSubmenu();
    }
    // The share page may have changed what the filter helper holds: re-apply the chosen filter
    // with its stored values to the working image, touches ignored while it runs.
    if (auto filter = staticFilterTool(); filter && filterHelper_) {
        const std::int32_t row = filter->filterTableSelectedIndex();
        const std::vector<float> details = filterHelper_->getFilterDetailsForSelectedRow(row);
        // Filters store different numbers of values. A missing one counts as 0 and a fraction is
        // cut off, so a filter with two values passes those two and then 0, 0.
        auto value = [&details](std::size_t i) { return i < details.size() ? static_cast<int>(details[i]) : 0; };
        filterHelper_->applyFilterWithIndex_completion(row, value(0), value(1), value(2), value(3),
                                                       [](const ImagePtr&) {}, cropImage(), false, true);
    }
    checkSaveImageChanged();
}

SPXImageEditViewController::ImagePtr SPXImageEditViewController::editSourceImage() {
    // The choices go in order: the photo kept from before beauty, then the stage's source, and the
    // working image when there is no stage to ask. The first one keeps "before" free of the
    // retouch even after several beauty passes.
    if (auto kept = imageFromFile(editSourceImagePath_)) return kept;
    auto stage = editContext_ ? editContext_->stageEditPhotoView : nullptr;
    if (!stage || !stage->cropSourceImage()) return cropImage();
    // Transparent parts as the stage showed them, so "before" agrees with the flattened "after".
    return UIImageSPXAdditions::imageFlattenedOntoColor(stage->cropSourceImage(), shownBackgroundColor());
}

platform::graphics::Color SPXImageEditViewController::shownBackgroundColor() const {
    // Every render of the stage draws the photo's transparent parts over the background of the
    // moment, a working image flattened when the editor opened included (the tap that changes
    // the background renders again), so the stage's colour is what they show.
    if (!platform::dispatch::isMainThread()) return SPXImageEditStageGeometry{}.backgroundColor;
    return stageGeometry().backgroundColor;
}

SPXImageEditViewController::ImagePtr SPXImageEditViewController::makeStagePhotoViewImage_clockwise(
    const ImagePtr& image, bool clockwise) const {
    const float angle = clockwise ? rotatedAngle_ : -rotatedAngle_;
    // With no turn and no flip the same image is returned, not a copy. Otherwise the work starts
    // from a new image over the same bitmap, with its scale and orientation kept.
    if (!image || (angle == 0 && !isHorizontalFlippedImage_ && !isVerticalFlippedImage_)) return image;
    ImagePtr result = Image::imageWithCGImage(image->CGImage(), image->scale(), image->imageOrientation());
    // Forward, the flips come first and the turn last. Backward, the opposite turn has to come
    // first and the flips after it, since undoing steps runs in reverse order. A flip followed by
    // -90 degrees is undone by +90 degrees and then the flip.
    if (!clockwise && angle != 0) result = UIImageSPXAdditions::rotate(result, angle);
    if (isHorizontalFlippedImage_) result = UIImageSPXAdditions::flipHorizontal(result);
    if (isVerticalFlippedImage_) result = UIImageSPXAdditions::flipVertical(result);
    if (clockwise && angle != 0) result = UIImageSPXAdditions::rotate(result, angle);
    return result;
}

// ---- The stage ----------------------------------------------------------------------------------

SPXImageEditStageGeometry SPXImageEditViewController::stageGeometry() const {
    // Everything is read from live views, so this belongs on the main thread. Without a stage the
    // sizes stay zero; compose then refuses to draw from a source and answers null.
    SPXImageEditStageGeometry geometry;
    auto stage = editContext_ ? editContext_->stageEditPhotoView : nullptr;
    if (!stage) return geometry;
    geometry.stageSize = stage->stagePhotoViewFrame().size;
    geometry.borderRect = stage->currentCropModeBorderRect();
    const auto& layer = stage->editImageLayer();
    geometry.layerBoundsSize = layer->bounds().size;
    geometry.layerPosition = layer->position();
    geometry.layerAnchor = layer->anchorPoint();
    geometry.layerTransform = layer->transform();
    if (auto background = stage->bgColorView() ? stage->bgColorView()->backgroundColor() : std::nullopt)
        geometry.backgroundColor = *background;
    return geometry;
}

bool SPXImageEditViewController::isFreeCropRatioChanged() const {
    auto stage = editContext_->stageEditPhotoView;
    auto grid = editContext_->stagePhotoGridView;
    if (!stage || !grid || !stage->cropSourceImage()) return false;
    const Size size = stage->cropSourceImage()->size();
    // The height is tested before the division, so an empty image counts as unchanged.
    return size.height > 0 && grid->isFreeCropRatioChangedWithRatio(size.width / size.height);
}

bool SPXImageEditViewController::isStageUntouched() const {
    auto stage = editContext_->stageEditPhotoView;
    auto grid = editContext_->stagePhotoGridView;
    auto scroll = editContext_->canvasScrollView;
    if (!stage) return true;
    // Compared with the scroll view's centre, where the photo layer rests before anyone moves it.
    // Without a scroll view the position is not judged.
    const bool centred = !scroll || stage->isEditImageLayerPositionEqualsTo(scroll->center());
    // All of these must hold: resting scale, centred layer, and neither the preset nor the free
    // crop ratio changed. The flips and turn kept in this class are not looked at here;
    // updateStageResetButton and handleNext test them beside this call.
    return stage->isEditImageLayerDefaultTransform() && centred && !(grid && grid->isCropSizeRatioChanged()) &&
           !isFreeCropRatioChanged();
}

void SPXImageEditViewController::updateStageResetButton() {
    auto transformTool = staticController_ ? staticController_->staticStageController() : nullptr;
    auto menu = transformTool ? transformTool->menuView() : nullptr;
    if (!menu || !menu->resetButton()) return;
    // Reset is offered as soon as one thing differs from the start. The angle can be compared with
    // 0 exactly, because rotateImage returns to a true zero at every fourth turn.
    const bool untouched = rotatedAngle_ == 0 && !isHorizontalFlippedImage_ && !isVerticalFlippedImage_ && isStageUntouched();
    menu->resetButton()->setEnabled(!untouched);
}

void SPXImageEditViewController::handleRotateButton() {
    // The turn is animated on the edit stage, which lies below the photo and the frame in the
    // transform segment. Both are hidden so that it can be seen; finishStageImage shows them again
    // with the new picture.
    if (editContext_->stagePhotoView) editContext_->stagePhotoView->setHidden(true);
    if (editContext_->stageFrameView) editContext_->stageFrameView->setHidden(true);
    resetZoomScale_animated(true, false);
    markFrameStripTurned();
    if (auto stage = editContext_->stageEditPhotoView) stage->setIsEditMode(false);
    showCoverImageView(false);
    rotateImage();
}

void SPXImageEditViewController::rotateImage() {
    ++rotationCount_;
    // Each tap takes a quarter turn off the angle: 0, -π/2, -π, -3π/2. The fourth tap sets exactly
    // 0 instead of -2π, so no rounding error collects and the tests against 0 elsewhere work.
    rotatedAngle_ = rotationCount_ % 4 == 0 ? 0.0f : static_cast<float>(double(rotatedAngle_) - M_PI / 2);
    if (auto stage = editContext_->stageEditPhotoView) stage->rotateEditImageLayer();
    // Mode 0 is a square crop, which a quarter turn leaves square. Modes 1 (taller than wide) and
    // 2 (wider than tall) change places. updateImageMode sets the same codes from the grid's crop.
    imageMode_ = imageMode_ == 0 ? 0 : (imageMode_ == 1 ? 2 : 1);
    // The frame tool and its strip read the turned photo's mode from the state manager.
    SPXStateManager::sharedInstance()->setImageEditMode(imageMode_);
    // The focus points belong to places in the photo, so they turn with it. flipImage does the
    // same for a mirror.
    if (auto filter = staticFilterTool()) filter->rotateOutFocusingPoints();
}

void SPXImageEditViewController::handleFlipButton() {
    if (editContext_->stagePhotoView) editContext_->stagePhotoView->setHidden(true);
    if (editContext_->stageFrameView) editContext_->stageFrameView->setHidden(true);
    resetZoomScale_animated(true, false);
    if (auto stage = editContext_->stageEditPhotoView) stage->setIsEditMode(false);
    showCoverImageView(false);
    flipImage();
}

void SPXImageEditViewController::flipImage() {
    // The tap mirrors left and right as seen on screen. The flags, however, describe the unturned
    // photo, which is flipped before it is turned. After a quarter turn the screen's horizontal
    // runs along the photo's vertical, so the other flag has to change.
    if (SPXImageEditUtils::isRotatedEvenTimes(rotatedAngle_)) {
        isHorizontalFlippedImage_ = !isHorizontalFlippedImage_;
    } else {
        isVerticalFlippedImage_ = !isVerticalFlippedImage_;
    }
    if (auto stage = editContext_->stageEditPhotoView) stage->flipEditImageLayer();
    if (auto filter = staticFilterTool()) filter->flipOutFocusingPoints();
}

void SPXImageEditViewController::handleResetButton() {
    if (auto transformTool = staticController_ ? staticController_->staticStageController() : nullptr) {
        transformTool->changeCropMode_isForce(SPXStageCropModeFree, true);
    } else if (auto grid = editContext_->stagePhotoGridView) {
        grid->updateCropRectWithCropMode_isForce(SPXStageCropModeFree, true);
    }
    // This comes after the crop mode was set, because it reads the grid's crop rectangle and lays
    // out the covers, the focus view and the stage from it.
    updateStageWithIsReset(true);
}

void SPXImageEditViewController::updateStageWithIsReset(bool isReset) {
    auto stage = editContext_->stageEditPhotoView;
    auto grid = editContext_->stagePhotoGridView;
    // A reset undoes an odd number of quarter turns; a transform keeps the turn as it was.
    const bool stripTurns = !isReset || rotationCount_ % 2 != 0;
    if (isReset) {
        resetZoomScale_animated(true, true);
        rotationCount_ = 0;
        rotatedAngle_ = preRotatedAngle_ = 0;
        isHorizontalFlippedImage_ = isVerticalFlippedImage_ = false;
        isPreHorizontalFlippedImage_ = isPreVerticalFlippedImage_ = false;
        if (auto photo = editContext_->stagePhotoView) {
            photo->setHidden(true);
            // A running animation could still write its end values over the reset. It is removed
            // first, then the transform is set to identity, and the frame is set last, since it is
            // only meaningful without a transform.
            photo->layer()->removeAllAnimations();
            photo->setTransform(platform::graphics::AffineTransform::identity());
            if (canvasView_) photo->setFrame(canvasView_->bounds());
        }
        if (editContext_->stageFrameView) editContext_->stageFrameView->setHidden(true);
    }
    const Rect crop = grid ? grid->cropRect() : canvasBounds();
    updateViewWithImageSize(crop.size);
    showCoverImageView(true);
    if (auto outFocus = editContext_->outFocusView) outFocus->updateOutFocusViewWithRect_isReset(crop, isReset);
    if (stage) {
        if (isReset) {
            // A reset puts the photo back into the crop with an animation. After a mere change of
            // crop the other branch moves only the background and the border, and the photo keeps
            // the place the person gave it.
            stage->resetStagePhotoView_animation(crop, true);
        } else {
            stage->updateBGColorViewFrame();
            stage->updateCurrentCropModeBorderRect(crop);
            stage->updateStagePhotoViewWithInvalidRatio(false);
        }
        stage->setIsEditMode(true);
    }
    if (grid) grid->updateGridViewWithAnimation(true);
    updateStageResetButton();
    if (stripTurns) markFrameStripTurned();
    // The image mode has to be renewed before the frame tool redraws, as that tool reads the mode
    // from the state manager and would otherwise take the frame for the former shape.
    updateImageMode();
    if (auto frame = staticFrameTool()) frame->resetFrameImage();
    checkSaveImageChanged();
}

// ---- Stage and grid events ----------------------------------------------------------------------

void SPXImageEditViewController::stageEditPhotoViewDidBeginGesture(SPXStageEditPhotoView&) {
    if (auto grid = editContext_->stagePhotoGridView) {
        // An update of the grid's picture that is still pending would show the photo in its old
        // place. It is withdrawn when a gesture begins, and the end of the gesture asks for a new
        // one.
        grid->cancleImageUpdate();
        grid->showGrid(true);
    }
}

void SPXImageEditViewController::stageEditPhotoViewDidEndGesture(SPXStageEditPhotoView&) {
    if (auto grid = editContext_->stagePhotoGridView) {
        grid->updateImage();
        grid->showGrid(false);
    }
}

void SPXImageEditViewController::stageEditPhotoViewDidPreProcessing(SPXStageEditPhotoView&) {
    if (editContext_->stagePhotoView) editContext_->stagePhotoView->setHidden(true);
    isFirstStagePhotoAction_ = false;
    // Turning and leaving are closed while the stage renders, so that no second change starts on a
    // picture that is about to be replaced. The callback with the rendered image opens both again.
    if (staticController_) staticController_->enableEventForRotaition(false);
    if (backButton_) backButton_->setUserInteractionEnabled(false);
}

void SPXImageEditViewController::stageEditPhotoView_didPostProcessingWithResultImage(SPXStageEditPhotoView&,
                                                                                     const ImagePtr& image) {
    if (!image) return;
    if (auto grid = editContext_->stagePhotoGridView) grid->setHidden(false);
    if (editContext_->stagePhotoView) {
        editContext_->stagePhotoView->setHidden(false);
        editContext_->stagePhotoView->setImage(image);
    }
    // The rendered crop becomes the working image before the filter is applied, so the filter's
    // thumbnails and its full effect start from the same picture.
    setCropImage_resetFaceRecognition(image, true);
    if (auto filter = staticFilterTool(); filter && filter->isFilterEdited()) {
        std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
        // The filter may answer later, so the editor is held weakly. Until then the photo view
        // shows the unfiltered crop that was set above; finishStageImage then replaces it.
        filter->applyFilteredImage_completion(image, [weak](const ImagePtr& filtered) {
            if (auto self = weak.lock()) self->finishStageImage(filtered);
        });
    } else {
        finishStageImage(image);
    }
    updateStageResetButton();
    if (staticController_) staticController_->enableEventForRotaition(true);
    if (backButton_) backButton_->setUserInteractionEnabled(true);
}

void SPXImageEditViewController::finishStageImage(const ImagePtr& image) {
    checkSaveImageChanged();
    if (auto photo = editContext_->stagePhotoView) {
        photo->setImage(image);
        photo->setHidden(false);
    }
    // Frame and stickers may have been hidden by a turn, a flip, a reset or a drag on the grid.
    // They return here, after the photo has its new picture, so they are not seen over the old
    // one.
    if (editContext_->stageFrameView) editContext_->stageFrameView->setHidden(false);
    if (editContext_->stickerCanvas) editContext_->stickerCanvas->setHidden(false);
    if (auto frame = staticFrameTool()) frame->resetFrameImage();
}

void SPXImageEditViewController::stageEditPhotoViewDidBeginLongPress(SPXStageEditPhotoView& stage) {
    stage.setHidden(true);
    if (auto grid = editContext_->stagePhotoGridView) grid->setHidden(true);
}

void SPXImageEditViewController::stageEditPhotoViewDidEndLongPress(SPXStageEditPhotoView& stage) {
    stage.setHidden(false);
    if (auto grid = editContext_->stagePhotoGridView) grid->setHidden(false);
}

void SPXImageEditViewController::stageEditPhotoViewDidTouchedMenu(SPXStageEditPhotoView&) {
    if (auto grid = editContext_->stagePhotoGridView) grid->updateImageImmediately();
}

void SPXImageEditViewController::stageEditPhotoViewDidStopRotateAnimation(SPXStageEditPhotoView&) {
    if (auto grid = editContext_->stagePhotoGridView) updateViewWithImageSize(grid->cropRect().size);
    updateStageResetButton();
    if (auto frame = staticFrameTool()) frame->setFrameImage();
}

void SPXImageEditViewController::stageEditPhotoViewDidStopFlipAnimation(SPXStageEditPhotoView& stage) {
    stageEditPhotoViewDidStopRotateAnimation(stage);
}

void SPXImageEditViewController::stagePhotoGridLayerDidBeginGesture(SPXStagePhotoGridView&) {
    // Frame and stickers are laid out for the crop before the drag. They are hidden while the
    // rectangle changes, and finishStageImage shows them when the stage has rendered the new crop.
    if (editContext_->stageFrameView) editContext_->stageFrameView->setHidden(true);
    if (editContext_->stickerCanvas) editContext_->stickerCanvas->setHidden(true);
    if (auto stage = editContext_->stageEditPhotoView) stage->preProcessForGridView();
}

void SPXImageEditViewController::stagePhotoGridLayerDidChangeGesture_newGridRect(SPXStagePhotoGridView&,
                                                                                const Rect& rect) {
    // The border follows every step of the drag without a render. The photo layer is fitted once,
    // at the end of the gesture, when the start and end rectangles are known.
    if (auto stage = editContext_->stageEditPhotoView) stage->updateCurrentCropModeBorderRect(rect);
}

void SPXImageEditViewController::stagePhotoGridLayerDidEndGesture_withFromGridRect_toGridRect(SPXStagePhotoGridView& grid,
                                                                                             const Rect& from,
                                                                                             const Rect& to) {
    // The mode is taken from the final crop first, so the frame tool already knows the new shape
    // when the stage's render leads to finishStageImage.
    updateImageMode();
    if (auto stage = editContext_->stageEditPhotoView) stage->zoomScaleFromRect_toRect(from, to);
    updateViewWithImageSize(grid.cropRect().size);
    if (auto outFocus = editContext_->outFocusView) outFocus->updateOutFocusViewWithRect_isReset(grid.cropRect(), false);
}

void SPXImageEditViewController::stageEditPhotoViewDidDoubleTap(SPXStageEditPhotoView&) {
    auto transformTool = staticController_ ? staticController_->staticStageController() : nullptr;
    if (transformTool && transformTool->menuView()) transformTool->menuView()->updateFitFillStatus();
}

void SPXImageEditViewController::stagePhotoGridLayerShouldCompleteGesture(SPXStagePhotoGridView&) {
    if (auto stage = editContext_->stageEditPhotoView) stage->completeGesture();
}

std::vector<Point> SPXImageEditViewController::stagePhotoGridLayerPointsOfImageLayerVertex(SPXStagePhotoGridView&) {
    auto stage = editContext_->stageEditPhotoView;
    return stage ? stage->pointsOfImageLayerVertex() : std::vector<Point>{};
}

void SPXImageEditViewController::updateStageViewScale(float scale) {
    auto stage = stageView_;
    if (!stage) return;
    // Each begin needs its end. The return for a missing stage stands before the begin, and the
    // completion ends the span without needing the editor, so closing the screen during the
    // animation does not leave touches blocked.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    View::animateWithDuration_animations_completion(
        0.2, [stage, scale] { stage->setTransform(platform::graphics::AffineTransform::makeScale(scale, scale)); },
        [](bool) { Application::sharedApplication().endIgnoringInteractionEvents(); });
}

// ---- Change tracking ----------------------------------------------------------------------------

bool SPXImageEditViewController::isStickerEdited() const {
    auto canvas = editContext_ ? editContext_->stickerCanvas : nullptr;
    // Drawings count as sticker layers here, so a stroke alone makes the photo edited.
    // composeInput asks this before it captures the canvas.
    return canvas && !canvas->stickerLayersIncludeBrushDraw().empty();
}

void SPXImageEditViewController::saveChangeManagerStatus() {
    if (!changeManager_) return;
    // Makes the present state the one that later changes are measured against. isImageChanged
    // compares the same four fields, so a field added here needs its comparison there.
    changeManager_->isHorizontalFlippedImage = isHorizontalFlippedImage_;
    changeManager_->isVerticalFlippedImage = isVerticalFlippedImage_;
    changeManager_->rotatedAngle = rotatedAngle_;
    changeManager_->isImageSizeRatioOverLimit = isImageSizeRatioOverLimit_;
    // The hub's part: the sticker layers, then the transform, filter, frame and brush tools.
    if (staticController_) staticController_->saveChangeManagerStatus(*changeManager_);
}

bool SPXImageEditViewController::isImageChanged() {
    if (!changeManager_) return false;
    if (staticController_ && staticController_->isImageChanged(*changeManager_)) return true;
    if (isHorizontalFlippedImage_ != changeManager_->isHorizontalFlippedImage ||
        isVerticalFlippedImage_ != changeManager_->isVerticalFlippedImage ||
        rotatedAngle_ != changeManager_->rotatedAngle ||
        isImageSizeRatioOverLimit_ != changeManager_->isImageSizeRatioOverLimit)
        return true;
    // A retouch and a free crop are asked for directly, beside the comparison with the record. The
    // retouch mark is cleared by handleNext once an edited photo goes into the compose.
    if (auto beauty = editStatusManager_ ? editStatusManager_->beautyStatusManager() : nullptr;
        beauty && beauty->isBeautified())
        return true;
    return isFreeCropRatioChanged();
}

void SPXImageEditViewController::checkSaveImageChanged() {
    // This flag decides three things: the look of the Next button, whether handleBack asks before
    // leaving, and whether saveStep writes a file. After a change to the edit state this method
    // has to run, or all three stay out of date.
    isSaveImageChanged_ = !isAleadyShared_ && isImageChanged();
    if (auto next = staticController_ ? staticController_->nextButton() : nullptr) {
        if (isSaveImageChanged_) {
            SPXSkinManager::setEditGNBMenuButtonNextOK(next);
        } else {
            SPXSkinManager::setEditGNBMenuButtonNextDone(next);
        }
    }
}

// ---- Next ---------------------------------------------------------------------------------------

void SPXImageEditViewController::showSaveProgress_isDisplaySaveText(bool show, bool displaySaveText) {
    if (show) {
        // The flag makes repeated calls harmless to the count of ignored touches: a second show or
        // a second hide returns before it can begin or end another span. The order of early
        // returns in the save road relies on this.
        if (isShowingProgress_) return;
        isShowingProgress_ = true;
        Application::sharedApplication().beginIgnoringInteractionEvents();
        SPXActivityHUD::dismiss();
        SPXActivityHUD::showInCenter(view());
        return;
    }
    if (!isShowingProgress_) return;
    isShowingProgress_ = false;
    if (displaySaveText) {
        // After a successful save the spinner turns into a short notice instead of vanishing.
        // Touches are given back in the same call, and didFinishEditedImageSaved blocks them again
        // for its pause.
        SPXActivityHUD::dismissWithSaved_afterDelay(SPXLocalizedString("Saved!"), 0.5f);
    } else {
        SPXActivityHUD::dismiss();
    }
    Application::sharedApplication().endIgnoringInteractionEvents();
}

SPXImageEditComposeInput SPXImageEditViewController::composeInput() {
    SPXImageEditComposeInput input;
    // This reads views and tools, so it runs on the main thread; the result holds copies and
    // snapshots that the background compose can use while the screen goes on changing.
    input.sourcePath = sourceImagePath_;
    input.isHorizontalFlipped = isHorizontalFlippedImage_;
    input.isVerticalFlipped = isVerticalFlippedImage_;
    input.rotatedAngle = rotatedAngle_;
    input.stage = stageGeometry();
    // The stage cropped the working image; the source covers the same photo at more pixels.
    input.maxLength = SPXImageEditUtils::editedResolutionSaveMaxLength();

    auto photoView = editContext_->stagePhotoView;
    auto shown = photoView ? photoView->image() : nullptr;
    // The sizes are compared in pixels: 450 x 300 points at scale 2 match a 900 x 600 source. The
    // shown picture then has as many pixels as the source could give, so it is used as it stands.
    if (shown && shown->size().width * shown->scale() == saveSourceImageSize_.width &&
        shown->size().height * shown->scale() == saveSourceImageSize_.height) {
        input.stageImage = bitmapOf(shown);
    }
    // No file was ever written and the shown image does not serve, so the photo is taken from the
    // stage. This keeps the input from being without any source.
    if (sourceImagePath_.empty() && !input.stageImage) input.source = bitmapOf(editSourceImage());
    // The stage shows the photo's transparent parts over its background of the moment (its
    // renders after a tap on it draw them so, whether or not the working image was flattened
    // when the editor opened), as compose draws them; the source file has them over the colour
    // of the time it was written.
    if (transparentSaveSource_ && !input.stageImage) {
        input.source = transparentSaveSource_;
        input.sourcePath.clear();
    }

    if (auto filter = staticFilterTool(); filter && filter->isFilterEdited()) {
        // The effect is copied now, so a filter chosen while the compose runs does not change the
        // photo being saved.
        auto effect = filter->filterEffectCopy();
        std::weak_ptr<SPXStaticFilterController> weakFilter = filter;
        // The tool is held weakly because the compose may outlive the editor. If the tool has gone
        // or gives nothing, null is returned and compose keeps the unfiltered photo.
        input.filter = [weakFilter, effect](const std::shared_ptr<Bitmap>& photo) -> std::shared_ptr<Bitmap> {
            auto tool = weakFilter.lock();
            auto filtered = tool ? tool->getFilteredSourceImage_filterEffect(Image::imageWithCGImage(photo), effect) : nullptr;
            auto bitmap = filtered ? filtered->CGImage() : nullptr;
            return bitmap ? std::const_pointer_cast<Bitmap>(bitmap) : nullptr;
        };
    }
    if (auto frame = staticFrameTool(); frame && frame->isFrameEdited() && editContext_->stageFrameView) {
        input.frameLayer = platform::ui::RenderSnapshot::capture(*editContext_->stageFrameView->layer());
        input.frameViewSize = editContext_->stageFrameView->frame().size;
    }
    if (auto canvas = editContext_->stickerCanvas; canvas && isStickerEdited()) {
        // Only the item and drawing layers: the border and handles are hidden while captured.
        const auto items = canvas->stickerLayersIncludeBrushDraw();
        // Each layer is stored with its own hidden state, because some may be hidden already.
        // Setting all of them visible after the capture would bring up a border or handles that
        // were not showing.
        std::vector<std::pair<std::shared_ptr<Layer>, bool>> others;
        for (const auto& layer : canvas->layer()->sublayers()) {
            if (std::find(items.begin(), items.end(), layer) == items.end()) others.emplace_back(layer, layer->isHidden());
        }
        for (auto& [layer, hidden] : others) layer->setHidden(true);
        input.stickerLayer = platform::ui::RenderSnapshot::capture(*canvas->layer());
        for (auto& [layer, hidden] : others) layer->setHidden(hidden);
        // The canvas size sets the scale of the stickers in the saved photo, and the scroll view's
        // size sets how far they are moved to stay centred, so the composer needs both.
        input.canvasSize = SPXImageEditUtils::canvasSize();
        if (editContext_->canvasScrollView) input.scrollViewSize = editContext_->canvasScrollView->frame().size;
    }
    return input;
}

void SPXImageEditViewController::handleNext() {
    // A second tap on Next is ignored while a photo is being composed. The flag falls in the block
    // that brings the result back to the main queue.
    if (isComposing_) return;
    if (staticController_) staticController_->initDetailMenuView();
    if (auto frame = staticFrameTool(); frame && frame->isFrameEdited()) frame->saveHistoryFrame();
    showSaveProgress_isDisplaySaveText(true, false);
    if (auto canvas = editContext_->stickerCanvas) {
        if (auto border = canvas->handlingBorderLayer()) border->setHidden(true);
        if (auto handles = canvas->handlerImageView()) handles->setHidden(true);
    }
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_mnu", "savebutton",
                                                       editSaveFromType() == 2 ? "drawmode" : "cameraroll");
    TapsyTracker::updateEditMode(0);
    SPXRemoteDecoPreLoader::sharedPreLoader()->suspendAllQueues(true);
    // Zoom and selection are reset before composeInput captures the stickers, so the snapshot is
    // taken from a canvas whose scale is 1 and on which no layer is selected.
    resetZoomScale_animated(true, true);

    // Every input of the compose step is taken here, on the main thread.
    const ImagePtr editing = cropImage();
    // Without a working image there is nothing to compose. The spinner is closed again so that
    // touches come back.
    if (!editing) {
        showSaveProgress_isDisplaySaveText(false, false);
        return;
    }
    // The record moves to the state being saved, but isSaveImageChanged_ is not computed again
    // here. saveStep still reads the earlier answer to decide whether this photo is written.
    saveChangeManagerStatus();
    // The mark is read before the block below clears it, as it helps decide whether the short road
    // may be taken.
    bool beautified = false;
    if (auto beauty = editStatusManager_ ? editStatusManager_->beautyStatusManager() : nullptr) beautified = beauty->isBeautified();
    const bool edited = staticController_ ? staticController_->isImageEdited() : isStickerEdited();
    // The photo can skip the compose when no tool has an edit, the stage is at rest and the flips
    // and turn equal those of the last edited Next. A flip already saved thus does not force a new
    // compose; the flip is then applied directly by turn.
    const bool unchanged = !edited &&
                           preRotatedAngle_ == rotatedAngle_ &&
                           isPreHorizontalFlippedImage_ == isHorizontalFlippedImage_ &&
                           isPreVerticalFlippedImage_ == isVerticalFlippedImage_ && isStageUntouched() &&
                           !isImageSizeRatioOverLimit_ && !beautified;
    SPXImageEditComposeInput input = composeInput();
    if (!unchanged) {
        // These values are renewed after the input has been taken and after unchanged has been
        // decided. Renewed earlier, a new flip would compare equal to itself and the photo would
        // count as unchanged.
        preRotatedAngle_ = rotatedAngle_;
        isPreHorizontalFlippedImage_ = isHorizontalFlippedImage_;
        isPreVerticalFlippedImage_ = isVerticalFlippedImage_;
        if (auto beauty = editStatusManager_ ? editStatusManager_->beautyStatusManager() : nullptr) beauty->setBeautified(false);
    }
    // After a share, or when the check is switched off, the file is not waited for, and the work
    // starts straight away with what is there.
    const bool waitForSource = !isAleadyShared_ && !isUnCheckSourceImagePath_;
    const std::string path = sourceImagePath_;
    // The source with its own transparency, where the stage shows it over its background of the
    // moment: the source file has it over the colour of the time it was written.
    const bool transparentSource = input.source && input.source == transparentSaveSource_;
    // The semaphore, the path and the images are copied into the background block, which therefore
    // does not touch the editor's own fields while the main thread may change them.
    auto signal = downloadSignal_;
    // The unchanged photo is handed over with its current mirrors and turn.
    auto turn = [h = isHorizontalFlippedImage_, v = isVerticalFlippedImage_, a = rotatedAngle_](ImagePtr image) {
        if (!image || (a == 0 && !h && !v)) return image;
        // Flips first and the turn last, the order makeStagePhotoViewImage_clockwise uses, because
        // the flags describe the unturned photo. In the other order a flip after a quarter turn
        // would mirror the wrong axis.
        if (h) image = UIImageSPXAdditions::flipHorizontal(image);
        if (v) image = UIImageSPXAdditions::flipVertical(image);
        if (a != 0) image = UIImageSPXAdditions::rotate(image, a);
        return image;
    };

    isComposing_ = true;
    // From the ✓ on, a quit waits for this photo (as long as its compose moves) until the writer
    // holds it: the hold goes with the compose to the main thread and into the save.
    SPXAssetWriter::PendingHold hold = SPXAssetWriter::holdPendingPhoto();
    std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
    DispatchQueue::global()->async([weak, input, unchanged, waitForSource, path, signal, editing, turn,
                                    transparentSource, hold]() mutable {
        platform::dispatch::WorkMeter::Scope working;
        auto& files = platform::foundation::FileManager::defaultManager();
        // The wait is entered only when the file is not there, and it blocks this background
        // thread, not the screen. Whether it was signalled or timed out is not asked: a file that
        // still cannot be read is handled below.
        if (waitForSource && (path.empty() || !files.fileExistsAtPath(path)) && signal) {
            (void)signal->wait(kSourceFileWait);
        }
        ImagePtr result;
        if (unchanged) {
            ImagePtr source;
            if (input.stageImage) {
                source = Image::imageWithCGImage(input.stageImage);
            } else if (transparentSource) {
                source = Image::imageWithCGImage(input.source);
            } else if (!path.empty()) {
                auto data = files.contentsAtPath(path);
                auto bitmap = data ? platform::graphics::JpegCodec::decode(data->data(), data->size()) : nullptr;
                if (bitmap) source = Image::imageWithCGImage(bitmap);
                else platform::foundation::log("SPXImageEditViewController: the source file cannot be read; the working image serves");
            }
            // A source that could not be read gives way to the working image, which has fewer
            // demands on the disk and is already in memory. The mirrors and the turn are applied
            // to whichever was taken.
            result = turn(source ? source : editing);
        } else {
            auto composed = SPXImageEditComposer::compose(input);
            // The second attempt is made only when the source was to come from a file. With a
            // bitmap already in the input, running the same compose again would give the same
            // null.
            if (!composed && !input.sourcePath.empty() && !input.source) {
                // The source file is missing or unreadable: the working image serves.
                platform::foundation::log("SPXImageEditViewController: the source file cannot be read; the working image serves");
                input.sourcePath.clear();
                input.source = bitmapOf(editing);
                composed = SPXImageEditComposer::compose(input);
            }
            if (composed) result = Image::imageWithCGImage(composed);
        }
        // What the stage shows under the photo shows through its transparent parts in the saved
        // file and on the share page too: the JPEG would otherwise turn them black.
        if (result) result = UIImageSPXAdditions::imageFlattenedOntoColor(result, input.stage.backgroundColor);
        // The hold moves with the result to the main queue, so it lives until saveStep has passed
        // the photo to the writer. Only this block touches the editor again, and it does so after
        // locking the weak pointer.
        DispatchQueue::main()->async([weak, editing, result, unchanged, hold = std::move(hold)] {
            auto self = weak.lock();
            // If the editor was closed in the meantime, the result is dropped: nothing is saved
            // and the delegate is not called.
            if (!self || !self->editContext_ || !self->editContext_->viewController()) return;
            self->isComposing_ = false;
            // Both the compose and the working image failed to give a picture. The spinner is
            // closed without the "Saved!" notice, and the editor stays open with its edits.
            if (!result) {
                self->showSaveProgress_isDisplaySaveText(false, false);
                return;
            }
            // The calling app asked for no copy in the library, so the photo goes straight to the
            // hand-over, with neither the space check nor the writer involved.
            if (self->isNoSave_) {
                self->handOver(editing, result, !unchanged);
                self->showSaveProgress_isDisplaySaveText(false, false);
                return;
            }
            self->saveStep(editing, result, !unchanged, hold);
        });
    });
}

// The hold keeps the quit waiting until the writer has the photo (its own hold from the call on).
void SPXImageEditViewController::saveStep(const ImagePtr& editing, const ImagePtr& result, bool isEdited,
                                          const SPXAssetWriter::PendingHold&) {
    // Nothing has changed since the last save or share, so a second copy in the library is
    // avoided. The photo is still handed over, since the person asked to go on.
    if (!isSaveImageChanged_) {
        handOver(editing, result, isEdited);
        showSaveProgress_isDisplaySaveText(false, false);
        return;
    }
    if (SPXUtility::getAvailableDiskSpaceMByte() < kLeastFreeMegabytes) {
        // The alert is put on the main queue, so it appears after the hand-over below has run and
        // lies over whatever screen that opened.
        DispatchQueue::main()->async([] {
            auto alert = SPXCustomAlertView::initWithFrame(SPXUtility::screenBoundsFixedToPortraitOrientation());
            alert->showMessage_animated(SPXLocalizedString("Unable to automatically save image due to lack of storage."),
                                        true);
        });
        handOver(editing, result, isEdited);
        showSaveProgress_isDisplaySaveText(false, false);
        return;
    }
    setIsAlbumImage(false);
    // The record travels through the writer's completion to didFinishEditedImageSaved or
    // didFailEditedImageSaved, so both have the images of this save even if the editor's working
    // image changes meanwhile.
    Dictionary record{{"editingImage", Value(std::static_pointer_cast<platform::foundation::Object>(editing))},
                      {"resolutionSaveImage", Value(std::static_pointer_cast<platform::foundation::Object>(result))},
                      {"isEdited", Value(isEdited)}};
    auto helper = metadataHelper();
    auto metadata = helper ? helper->createNewImageMetadataWithImage_imageType(result, SPXImageMetadataTypeEdited)
                           : std::nullopt;
    auto jpeg = result->CGImage() ? platform::graphics::JpegCodec::encode(*result->CGImage(), 1.0f) : std::nullopt;
    // A result without a bitmap and a failed encoding take the same failure road as a refused
    // write. The record has no message then, and the alert uses its general text.
    if (!jpeg) {
        didFailEditedImageSaved(record);
        return;
    }
    // This save replaces the photo an earlier refused save of this editor left kept (the writer
    // lets it go once this one is staged; a failure before that keeps it, and its path here).
    if (!keptPhotoPath_.empty()) assetWriter_->withdrawKeptPhoto(keptPhotoPath_);
    std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
    assetWriter_->savePhotoData_metaData_photoKey_completion(
        *jpeg, metadata, std::nullopt, [weak, record](const auto&, const auto& error) {
            auto self = weak.lock();
            if (!self) return;
            // The failed record is a copy with two more entries; the captured one stays as it was.
            // The kept path is added only when the writer reports one, so its absence means that
            // no photo was left behind.
            if (error) {
                // The alert tells why, and whether the writer kept the photo for the library.
                Dictionary failed = record;
                failed[kSaveFailureMessageKey] = Value(SPXSaveFailure::alertMessage(error));
                if (auto kept = error->userInfo.find(SPXAssetWriter::kKeptPhotoPathKey); kept != error->userInfo.end())
                    failed[kSaveFailureKeptPathKey] = kept->second;
                self->didFailEditedImageSaved(failed);
            } else {
                // The earlier kept photo has been replaced by this save. Its path is forgotten so
                // that the next save does not try to withdraw it again.
                self->keptPhotoPath_.clear();
                self->didFinishEditedImageSaved(record);
            }
        });
}

void SPXImageEditViewController::handOver(const ImagePtr& editing, const ImagePtr& result, bool isEdited) {
    // share answers false when the photo has gone to the app that called, and the page is then
    // already closing. Calling the delegate as well would open the next screen over it.
    if (!share(result)) return;
    if (auto owner = delegate()) {
        owner->imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(this, editing, result, isEdited);
    }
}

void SPXImageEditViewController::didFinishEditedImageSaved(const Dictionary& info) {
    // The writer may call from another thread. The method calls itself again on the main queue, so
    // everything below can use views; the editor is held weakly on the way.
    if (!platform::dispatch::isMainThread()) {
        std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
        DispatchQueue::main()->async([weak, info] {
            if (auto self = weak.lock()) self->didFinishEditedImageSaved(info);
        });
        return;
    }
    if (!editContext_ || !editContext_->viewController()) return;
    showSaveProgress_isDisplaySaveText(false, true);
    // The spinner's own span has just ended, and this begins a new one for the pause, so that no
    // tap can change the photo before it is handed over. actionAfterEditedImageSaved ends it, or
    // the closure does so itself when the editor is gone.
    Application::sharedApplication().beginIgnoringInteractionEvents();
    std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
    platform::dispatch::RunLoop::main().performAfterDelay(
        this, "actionAfterEditedImageSaved:",
        [weak, info] {
            if (auto self = weak.lock()) {
                self->actionAfterEditedImageSaved(info);
            } else {
                Application::sharedApplication().endIgnoringInteractionEvents();
            }
        },
        kSavedPause);
}

void SPXImageEditViewController::actionAfterEditedImageSaved(const Dictionary& info) {
    auto imageOf = [&info](const char* key) -> ImagePtr {
        auto it = info.find(key);
        // A missing entry and an entry of another type both give null, so the calls below need no
        // check of their own.
        return it == info.end() ? nullptr : std::dynamic_pointer_cast<Image>(it->second.asObject());
    };
    const ImagePtr result = imageOf("resolutionSaveImage");
    const auto edited = info.find("isEdited");
    if (share(result)) {
        if (auto owner = delegate()) {
            owner->imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(
                this, imageOf("editingImage"), result, edited != info.end() && edited->second.boolValue());
        }
    }
    // The photo is now saved and handed over, so it counts as shared. checkSaveImageChanged then
    // clears the unsaved flag and gives the Next button its other look.
    isAleadyShared_ = true;
    checkSaveImageChanged();
    Application::sharedApplication().endIgnoringInteractionEvents();
}

void SPXImageEditViewController::didFailEditedImageSaved(const Dictionary& info) {
    if (!platform::dispatch::isMainThread()) {
        std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
        DispatchQueue::main()->async([weak, info] {
            if (auto self = weak.lock()) self->didFailEditedImageSaved(info);
        });
        return;
    }
    // The path is taken before the test of the context, so it is recorded even when no alert can
    // be shown. The editor needs it for the next attempt.
    if (const auto kept = info.find(kSaveFailureKeptPathKey); kept != info.end() && kept->second.asString())
        keptPhotoPath_ = *kept->second.asString();
    if (!editContext_ || !editContext_->viewController()) return;
    showSaveProgress_isDisplaySaveText(false, false);
    const auto message = info.find(kSaveFailureMessageKey);
    auto alert = SPXCustomAlertView::initWithFrame(SPXUtility::screenBoundsFixedToPortraitOrientation());
    alert->showMessage_animated(message != info.end() && message->second.asString() ? *message->second.asString()
                                                                                   : SPXSaveFailure::alertMessage(std::nullopt),
                                true);
}

// ---- Leaving and hand-back ----------------------------------------------------------------------

void SPXImageEditViewController::sendTapsyForBackButton() {
    if (auto menu = staticController_ ? staticController_->mainMenu() : nullptr) {
        if (menu->selectedSegmentIndex() == SPXEditMenuSegmentFrame) TapsyTracker::didClickWithAreaId_action("cmr_frm", "cancelbutton");
        if (menu->selectedSegmentIndex() == SPXEditMenuSegmentFilter) TapsyTracker::didClickWithAreaId_action("cmr_flt", "cancelbutton");
    }
}

void SPXImageEditViewController::handleBack() {
    // Renders that are still queued would finish for a screen that is about to close. They are
    // stopped before the delayed calls, and this happens even if the person then decides to stay.
    if (filterHelper_) filterHelper_->cancelAllOpeations();
    // Without a name this withdraws every delayed call of the editor, among them the tools'
    // opening, the preload and the label's hide. The label is therefore hidden directly a few
    // lines below.
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    if (staticController_) {
        staticController_->cancelPreviousAllPerformRequest();
        staticController_->removeBrushMenuSmartTooltip();
    }
    // Its delayed hide was just cancelled with the rest.
    if (zoomScaleLabel_ && !zoomScaleLabel_->isHidden()) showZoomScaleLabel_animated(false, false);
    sendTapsyForBackButton();
    // With unsaved changes the method ends at the question. The steps that follow here for an
    // unchanged photo are then made by the alert's exit button, in showExitAlertView.
    if (isSaveImageChanged_) {
        showExitAlertView();
        return;
    }
    SPXRemoteDecoPreLoader::sharedPreLoader()->suspendAllQueues(true);
    if (staticController_) staticController_->updateNewMark();
    if (auto owner = delegate()) owner->initializePostContainerViewController();
    dismissCurrentPage();
}

void SPXImageEditViewController::showExitAlertView() {
    auto alert = SPXCustomAlertView::initWithStyle(2);
    std::weak_ptr<SPXImageEditViewController> weak = selfPtr();
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Cancel and exit"), SPXLocalizedString("alert_cancel"),
        [] { TapsyTracker::didClickWithAreaId_action("cmr_ccl", "no"); }, SPXLocalizedString("alert_exit"),
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            SPXRemoteDecoPreLoader::sharedPreLoader()->suspendAllQueues(true);
            TapsyTracker::didClickWithAreaId_action("cmr_ccl", "yes");
            auto app = AppDelegate::shared();
            // When another app handed the photo over, the way out leads back to that app.
            // Otherwise the delegate prepares its container again. The page is dismissed after
            // either.
            if (app && app->pasteboardURL()) {
                app->cancelAndBackToFamilyApp();
            } else if (auto owner = self->delegate()) {
                owner->initializePostContainerViewController();
            }
            self->dismissCurrentPage();
        },
        true);
}

void SPXImageEditViewController::dismissCurrentPage() {
    TapsyTracker::updateEditMode(0);
    // The stage's gestures are switched off first, so a finger still on the photo cannot start a
    // new render while the page slides away.
    if (auto stage = editContext_->stageEditPhotoView) stage->setGesturesEnabled(false);
    auto navigation = navigationController();
    // Inside the app's own navigation controller the delegate is told and does the closing. In any
    // other navigation controller the editor takes itself off the stack.
    if (std::dynamic_pointer_cast<SPXNavigationController>(navigation)) {
        if (auto owner = delegate()) owner->imageEditViewControllerDidClose_isAnimated(this, true);
    } else if (navigation) {
        navigation->popViewControllerAnimated(true);
    }
}

bool SPXImageEditViewController::share(const ImagePtr& image) {
    auto app = AppDelegate::shared();
    // true means that the caller should go on with the normal hand-over. That is so when no other
    // app is waiting, and also when the photo could not be sent to it.
    if (!app || !app->callbackURL()) return true;
    // The URL is copied because cleanCallbackURL removes it from the app delegate while it is
    // still in use here. It is cleared whether or not the sending worked, so a later photo is not
    // sent to the same caller again.
    const URL callback = *app->callbackURL();
    const bool sent = sendToOtherApp_image(callback, image);
    app->cleanCallbackURL();
    SPXSettings::setDirectEditMode(false);
    SPXSettings::setExternalCalledType_isSync(6168, true);
    if (sent) {
        dismissCurrentPage();
        return false;
    }
    return true;
}

bool SPXImageEditViewController::sendToOtherApp_image(const URL& callbackURL, const ImagePtr& image) {
    const auto crop = cropImage();
    auto target = sendToAppUrl_imageHeight(callbackURL, crop ? crop->size().height : 0);
    // Everything that can refuse is tested before the pasteboard is touched, so a failed attempt
    // leaves the person's copied content as it was.
    if (!target || !image || !Application::sharedApplication().canOpenURL(*target)) return false;
    // The messenger reads a pasteboard with an agreed name, so the general one stays untouched for
    // it. Other apps get the photo through the general pasteboard.
    auto pasteboard = NSURLSPXAdditions::isCalledFromVomo(callbackURL)
                          ? platform::system::Pasteboard::pasteboardWithName_create(messengerPasteboardName(), true)
                          : platform::system::Pasteboard::generalPasteboard();
    if (!pasteboard) return false;
    pasteboard->setPersistent(true);
    auto bitmap = bitmapOf(image);
    auto jpeg = bitmap ? platform::graphics::JpegCodec::encode(*bitmap, 1.0f) : std::nullopt;
    if (jpeg) pasteboard->setData_forPasteboardType(*jpeg, "public.jpeg");
    // The other app is opened after the data is in place, because it may read the pasteboard as
    // soon as it comes to the front.
    Application::sharedApplication().openURL(*target);
    return true;
}

std::optional<URL> SPXImageEditViewController::sendToAppUrl_imageHeight(const URL& callbackURL, float) {
    if (NSURLSPXAdditions::isCalledFromVomo(callbackURL)) {
        // The messenger gets an address made for pasting, with the caller's query carried along;
        // for other apps the callback is used unchanged.
        return URL::URLWithString(sendToVomoUrl(callbackURL.query().value_or("")));
    }
    return callbackURL;
}

std::string SPXImageEditViewController::messengerPasteboardName() {
    // The name is used twice: to fill the pasteboard and inside the address sent to the messenger.
    // Both must come from this method, or the messenger would look in the wrong place. The fixed
    // identifier serves when the bundle gives none.
    auto bundle = platform::foundation::Bundle::mainBundle();
    std::string identifier = bundle ? bundle->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue() : "";
    if (identifier.empty()) identifier = "jp.snapora.velmo";
    return identifier + ".pasteboard";
}

std::string SPXImageEditViewController::sendToVomoUrl(const std::string& query) {
    // The caller's query follows the pasteboard name after an "&": a query of "a=1" ends the
    // address with "&a=1", and an empty one leaves the "&" at the end.
    return "vomo://msg/image/paste=" + messengerPasteboardName() + "&" + query;
}

std::map<std::string, std::string> SPXImageEditViewController::queryToDictionary(const std::string& query) {
    const auto decode = [](std::string piece) {
        // Plus signs become spaces before the percent signs are decoded, so an encoded "%2B"
        // survives as a real plus. A piece with a broken percent code is kept as it is.
        for (char& c : piece) {
            if (c == '+') c = ' ';
        }
        return platform::foundation::stringByRemovingPercentEncoding(piece).value_or(piece);
    };
    std::map<std::string, std::string> result;
    std::size_t start = 0;
    // Parts are cut at "&" before anything is decoded, so an encoded "&" or "=" inside a value
    // does not split it. "a=1&b&c=x=y" gives a = "1" and c = "x"; b has no "=" and is left out.
    // When a key comes twice, the later value stays.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string part = query.substr(start, end - start);
        const std::size_t equals = part.find('=');
        if (equals != std::string::npos) {
            std::string value = part.substr(equals + 1);
            // A second "=" ends the value, as splitting at every "=" does.
            if (auto more = value.find('='); more != std::string::npos) value.resize(more);
            result[decode(part.substr(0, equals))] = decode(value);
        }
        // For the last part end is the length of the query, so start moves one past it and the
        // loop stops. An empty query runs once and adds nothing.
        start = end + 1;
    }
    return result;
}

// ---- Services to the tools ----------------------------------------------------------------------

void SPXImageEditViewController::showCoverImageView(bool show) {
    if (!leftTopCover_) return;
    // In the transform segment the part of the photo outside the crop has to stay visible, so a
    // request to show the covers is turned into hiding them. Callers can therefore pass true
    // without asking which segment is open.
    if (staticController_ && staticController_->currentSegment() == SPXEditMenuSegmentTransform) show = false;
    leftTopCover_->setHidden(!show);
    rightBottomCover_->setHidden(!show);
    if (show) {
        // The covers must lie over the stickers to mask them, and the grid over the covers so that
        // its handles can still be seen and reached.
        stageView_->bringSubviewToFront(leftTopCover_);
        stageView_->bringSubviewToFront(rightBottomCover_);
        if (editContext_->stagePhotoGridView) stageView_->bringSubviewToFront(editContext_->stagePhotoGridView);
    }
}

void SPXImageEditViewController::showNetworkErrorView() {
    if (!networkErrorView_) return;
    // Menus and panels may have been brought forward since set-up, so the notice is raised each
    // time it is shown.
    if (view()) view()->bringSubviewToFront(networkErrorView_);
    networkErrorView_->setViewType_withText_withText2(2, SPXLocalizedString("Network Error"), std::nullopt);
    networkErrorView_->showWithDuration(3.0f);
}

std::shared_ptr<platform::ui::ViewController> SPXImageEditViewController::photoStampHistoryViewControllerForMenubar(
    std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> menubar) {
    return SPXPostStampHistoryTableViewController::photoStampHistoryForReceiver_menubar(
        std::static_pointer_cast<SPXImageEditViewController>(shared_from_this()), std::move(menubar));
}

void SPXImageEditViewController::postPhotoStampHistoryTableViewController_didFinishWithPhotoStamp(
    SPXPostStampHistoryTableViewController*, std::int64_t stampId) {
    SPXPostStampHistory::sharedHistory()->addPhotoStampId(stampId);
    // The mode is set before the stamp is placed, as setEditMode rearranges the layers and
    // gestures that the new sticker will use.
    setEditMode(7);
    if (auto canvas = editContext_->stickerCanvas) {
        canvas->updateWithPhotoStampInHistory(stampId);
        canvas->createNewStickerWithAnimation(true);
    }
    dismissViewControllerAnimated_completion(true);
}

void SPXImageEditViewController::setEditMode(std::int32_t mode) {
    // During the photo's entrance the views are moved by the animation, and a change of mode would
    // interfere with it. The call is dropped, not kept for later; the entrance selects a segment
    // itself when it ends.
    if (isSkipForAnimation_) return;
    if (auto canvas = editContext_->stickerCanvas) canvas->setAllClearCount(0);
    // The method first takes every tool's touches and scrolling away and then lets processEditMode
    // give back what the mode needs. A new mode thus starts from the same state, whatever was open
    // before it.
    if (auto brush = editContext_->brushDrawingCanvas) brush->setUserInteractionEnabled(false);
    if (auto scroll = editContext_->canvasScrollView) {
        scroll->setGesturesEnabled(false);
        scroll->setScrollEnabled(false);
        scroll->setClipsToBounds(true);
        scroll->setRequiredNumberOfTouchesForScroll(1);
    }
    if (canvasView_) canvasView_->setHidden(false);
    if (backButton_) backButton_->setHidden(false);
    if (auto stage = editContext_->stageEditPhotoView) stage->setIsEditMode(false);
    updateStageResetButton();
    // While a stamp is handled the canvas lies over the menus (bringCanvasViewToFront). Sending it
    // back lets the menus take touches again.
    view()->sendSubviewToBack(canvasView_);
    // Each view is brought to the front in turn, so the last in the list ends on top. Null
    // entries, for instance a stage without a sticker canvas, are skipped.
    for (const std::shared_ptr<View>& layer :
         {std::static_pointer_cast<View>(editContext_->stagePhotoView), std::static_pointer_cast<View>(editContext_->stageEditPhotoView),
          std::static_pointer_cast<View>(editContext_->stageFrameView), std::static_pointer_cast<View>(editContext_->stickerCanvas),
          std::static_pointer_cast<View>(editContext_->brushDrawingCanvas), std::static_pointer_cast<View>(editContext_->outFocusView),
          std::static_pointer_cast<View>(leftTopCover_), std::static_pointer_cast<View>(rightBottomCover_),
          std::static_pointer_cast<View>(editContext_->stagePhotoGridView)}) {
        if (layer) stageView_->bringSubviewToFront(layer);
    }
    showCoverImageView(true);
    bringEditMenuViewToFront();
    if (auto transformTool = staticController_ ? staticController_->staticStageController() : nullptr)
        transformTool->shouldHideCropRatioPopupView(true);
    // This comes last because some modes raise a layer or hide the back button again, and the
    // general steps above would undo that.
    processEditMode(mode);
}

void SPXImageEditViewController::processEditMode(std::int32_t mode) {
    auto canvas = editContext_->stickerCanvas;
    auto outFocus = editContext_->outFocusView;
    auto hideOutFocus = [&] {
        if (!outFocus) return;
        outFocus->setGesturesEnabled(false);
        outFocus->setHidden(true);
    };
    // The zoom box is hidden for every mode at first; the stamp mode and two of the drawing modes
    // show it again below.
    if (zoomBox_) zoomBox_->setHidden(true);
    switch (mode) {
        case SPXEditToolModeNone:
            if (canvas) canvas->setGesturesEnabled(false);
            hideOutFocus();
            break;
        case SPXEditToolModeTransform:
            updateCropEditMode(false);
            if (canvas) canvas->setGesturesEnabled(false);
            break;
        case SPXEditToolModeFilter:
        case SPXEditToolModeFrame:
            // updateCropEditMode shows the focus view whenever the transform segment is not
            // selected. hideOutFocus therefore has to come after it here, or the focus view would
            // stay over the photo and take part in its gestures.
            updateCropEditMode(false);
            if (canvas) canvas->setGesturesEnabled(false);
            hideOutFocus();
            break;
        case SPXEditToolModeFilterManual:
        case SPXEditToolModeFrameDetail:
            if (backButton_) backButton_->setHidden(true);
            if (canvas) canvas->setGesturesEnabled(false);
            hideOutFocus();
            break;
        case SPXEditToolModeDetailPanel:
            if (backButton_) backButton_->setHidden(true);
            if (auto stage = editContext_->stageEditPhotoView) stage->setGesturesEnabled(false);
            if (canvas) canvas->setGesturesEnabled(false);
            hideOutFocus();
            break;
        case SPXEditToolModeOutFocus: {
            // The overlay follows the filter tool's effects; while their vignette differs from
            // the overlay's, it only takes that vignette and stays as it is.
            auto effects = filterHelper_ ? filterHelper_->filterEffects() : nullptr;
            if (outFocus && effects && effects->vignettingType != outFocus->vignettingType()) {
                outFocus->setVignettingType(effects->vignettingType);
                break;
            }
            if (outFocus && effects) outFocus->changeOutFocusingType(effects->outFocusingType);
            if (auto scroll = editContext_->canvasScrollView) {
                scroll->setGesturesEnabled(false);
                scroll->setScrollEnabled(false);
            }
            if (auto stage = editContext_->stageEditPhotoView) stage->setGesturesEnabled(false);
            // Called before the focus view is set up below, since it shows the back button and
            // hides the edit stage and the grid, which must not lie over the focus view.
            updateCropEditMode(false);
            if (canvas) canvas->setGesturesEnabled(false);
            if (outFocus) {
                outFocus->setGesturesEnabled(true);
                outFocus->setHidden(false);
                stageView_->bringSubviewToFront(outFocus);
            }
            break;
        }
        case SPXEditToolModeStamp:
        case SPXEditToolModeBrush:
        case SPXEditToolModeBrushNoBack:
        case SPXEditToolModeBrushClosed: {
            // Drawing needs one finger for the stroke, so there the canvas scrolls with two. For
            // stamps the one finger set by setEditMode stays.
            if (auto scroll = editContext_->canvasScrollView) {
                scroll->setGesturesEnabled(mode != SPXEditToolModeOutFocus);
                scroll->setScrollEnabled(mode != SPXEditToolModeOutFocus);
                if (mode != SPXEditToolModeStamp && mode != SPXEditToolModeOutFocus) scroll->setRequiredNumberOfTouchesForScroll(2);
            }
            if (zoomBox_ && (mode == SPXEditToolModeStamp || mode == SPXEditToolModeBrush || mode == SPXEditToolModeBrushClosed)) {
                zoomBox_->setHidden(false);
                view()->bringSubviewToFront(zoomBox_);
            }
            if (auto stage = editContext_->stageEditPhotoView) stage->setGesturesEnabled(false);
            updateCropEditMode(false);
            // This must stand after updateCropEditMode, which shows the back button in every
            // segment.
            if (mode == SPXEditToolModeBrushNoBack && backButton_) backButton_->setHidden(true);
            if (mode == SPXEditToolModeStamp) {
                if (canvas) canvas->setGesturesEnabled(true);
                hideOutFocus();
                // The drawing layer is raised first and the sticker canvas after it, so in the
                // stamp mode the stickers lie on top and take the touches. The drawing modes below
                // raise them in the opposite order.
                if (auto brush = editContext_->brushDrawingCanvas) stageView_->bringSubviewToFront(brush);
                if (canvas) stageView_->bringSubviewToFront(canvas);
                // The covers mask stamps that reach past the photo (not while the hub jumps
                // between segments, which lays the stage out itself).
                if (!staticController_ || !staticController_->isTeleport()) {
                    for (const std::shared_ptr<View>& layer :
                         {std::static_pointer_cast<View>(leftTopCover_), std::static_pointer_cast<View>(rightBottomCover_),
                          std::static_pointer_cast<View>(editContext_->stagePhotoGridView)}) {
                        if (layer) stageView_->bringSubviewToFront(layer);
                    }
                }
            } else if (mode == SPXEditToolModeOutFocus) {
                if (canvas) canvas->setGesturesEnabled(false);
                if (outFocus) {
                    outFocus->setHidden(false);
                    stageView_->bringSubviewToFront(outFocus);
                }
            } else {
                if (canvas) canvas->setGesturesEnabled(false);
                hideOutFocus();
                if (auto brush = editContext_->brushDrawingCanvas) brush->setUserInteractionEnabled(true);
                // A stroke is drawn over the covers, past the photo's edge too, as the finger goes.
                if (canvas) stageView_->bringSubviewToFront(canvas);
                if (auto brush = editContext_->brushDrawingCanvas) stageView_->bringSubviewToFront(brush);
            }
            break;
        }
        default: break;
    }
}

void SPXImageEditViewController::updateCropEditMode(bool flag) {
    auto stage = editContext_->stageEditPhotoView;
    auto grid = editContext_->stagePhotoGridView;
    auto outFocus = editContext_->outFocusView;
    // The hub's selected segment decides here, not the mode passed to processEditMode. A caller
    // has to make sure that the segment has changed before it asks for the new layout.
    const std::int32_t segment = staticController_ ? staticController_->currentSegment() : SPXEditMenuSegmentNone;
    if (segment == SPXEditMenuSegmentTransform) {
        if (outFocus) outFocus->setHidden(true);
        if (stage) {
            stage->setIsEditMode(true);
            stage->setHidden(false);
        }
        if (grid) {
            grid->setGesturesEnabled(true);
            grid->setHidden(false);
        }
        updateStageResetButton();
        if (backButton_) backButton_->setHidden(false);
        // This differs from the order in setEditMode in one place: the edit stage goes under the
        // photo view. The photo therefore covers it at rest, and a gesture, turn or flip has to
        // hide the photo view before the stage can be seen.
        for (const std::shared_ptr<View>& layer :
             {std::static_pointer_cast<View>(stage), std::static_pointer_cast<View>(editContext_->stagePhotoView),
              std::static_pointer_cast<View>(editContext_->stageFrameView), std::static_pointer_cast<View>(editContext_->stickerCanvas),
              std::static_pointer_cast<View>(editContext_->brushDrawingCanvas), std::static_pointer_cast<View>(outFocus),
              std::static_pointer_cast<View>(leftTopCover_), std::static_pointer_cast<View>(rightBottomCover_),
              std::static_pointer_cast<View>(grid)}) {
            if (layer) stageView_->bringSubviewToFront(layer);
        }
        return;
    }
    if (outFocus) outFocus->setHidden(false);
    // Outside the transform segment the edit stage and the grid are both hidden and deaf to
    // gestures, so a drag meant for a sticker or a stroke cannot move the photo.
    if (stage) {
        stage->setGesturesEnabled(false);
        stage->setHidden(true);
        stage->setIsEditMode(false);
    }
    if (grid) {
        grid->setGesturesEnabled(false);
        grid->setHidden(true);
    }
    updateStageResetButton();
    if (backButton_) backButton_->setHidden(false);
    // With flag set, the tool of the open segment is asked to choose its own mode afterwards. The
    // calls from processEditMode pass false, since they are already carrying out a chosen mode.
    if (flag) {
        if (segment == SPXEditMenuSegmentFilter) {
            if (auto filter = staticFilterTool()) filter->updateEditMode();
        } else if (segment == SPXEditMenuSegmentFrame) {
            if (auto frame = staticFrameTool()) frame->updateEditMode();
        }
    }
}

void SPXImageEditViewController::resetZoomScale_animated(bool deselect, bool animated) {
    auto scroll = editContext_ ? editContext_->canvasScrollView : nullptr;
    if (scroll) {
        // Zooming back is not the person's zoom: it shows no scale label. A canvas already at 1
        // is not animated at all, since an animated zoom to the scale it has still reports each
        // step, and the label flashed "x1.0" over the photo while the board or a text stamp saved.
        if (scroll->zoomScale() != scroll->minimumZoomScale()) isShowZoomScaleLabel_ = false;
        scroll->setZoomScale_animated(1.0f, animated && scroll->zoomScale() != 1.0f);
    }
    if (auto canvas = editContext_ ? editContext_->stickerCanvas : nullptr) {
        // The sticker canvas gets the final scale directly and does not wait for the scroll view's
        // callbacks, which come step by step during an animation. Code that runs right after this
        // call, such as the capture in composeInput, thus finds it at 1.
        canvas->setZoomScale(1.0f);
        if (scroll) canvas->setScrollContentOffset(scroll->contentOffset());
        canvas->processZoomScaleHandlingLayer();
        if (deselect) canvas->deselectLayer();
    }
}

void SPXImageEditViewController::bringCanvasViewToFront() {
    // The canvas comes over the menus while a stamp is handled; the floating controls stay above it.
    if (canvasView_) view()->bringSubviewToFront(canvasView_);
    if (auto text = staticController_ ? staticController_->staticTextController() : nullptr) {
        if (auto colours = text->textColorMenuView(); colours && colours->superview() == view())
            view()->bringSubviewToFront(colours);
    }
    // The order sets what lies on top: canvas, colour menu, zoom box and finally the back button,
    // which stays reachable above everything else raised here.
    if (zoomBox_) view()->bringSubviewToFront(zoomBox_);
    if (backButton_) view()->bringSubviewToFront(backButton_);
    // Unzoomed, a stamp may be drawn past the canvas; a wide bottom-right cover would then hide
    // what sticks out below the photo.
    auto scroll = editContext_->canvasScrollView;
    // Clipping is off only while the canvas is unzoomed. syncStickerCanvas and setEditMode switch
    // it on again, so a zoomed photo does not spread over the menus.
    if (scroll && scroll->zoomScale() == 1.0f) {
        scroll->setClipsToBounds(false);
        if (rightBottomCover_ && rightBottomCover_->frame().size.width > rightBottomCover_->frame().size.height)
            showCoverImageView(false);
    }
}

void SPXImageEditViewController::bringEditMenuViewToFront() {
    // The menus come first, so the scale label and the back button, raised after them, are not
    // hidden behind a menu.
    if (staticController_) staticController_->bringEditMenuViewToFront(view());
    if (zoomScaleLabel_) view()->bringSubviewToFront(zoomScaleLabel_);
    if (backButton_) view()->bringSubviewToFront(backButton_);
}

void SPXImageEditViewController::markFrameStripTurned() {
    if (auto frame = staticFrameTool(); frame && frame->frameTableView()) frame->frameTableView()->setRotateFrame(true);
}

std::shared_ptr<platform::foundation::Object> SPXImageEditViewController::staticFilterController() {
    return staticFilterTool();
}

void SPXImageEditViewController::presentStampList(const SPXStampTableState& state) {
    if (auto stamp = staticController_ ? staticController_->staticStampController() : nullptr) stamp->presentStampList(state);
}

void SPXImageEditViewController::presentFrameList(const SPXFrameTableState& state) {
    if (auto frame = staticFrameTool()) frame->presentFrameList(state);
}

void SPXImageEditViewController::showDiskAlerView() {
    auto alert = SPXCustomAlertView::initWithFrame(SPXUtility::screenBoundsFixedToPortraitOrientation());
    alert->showMessage_animated(SPXLocalizedString("Unable to download decoration due to lack of storage."), true);
}

void SPXImageEditViewController::handleDiskCacheWriteFailedNotification(const platform::foundation::Notification& notification) {
    // The alert concerns frames, so it is shown only while the frame segment is open. A failed
    // write of any other cached picture passes without notice.
    if (!staticController_ || staticController_->currentSegment() != SPXEditMenuSegmentFrame) return;
    const auto found = notification.userInfo.find("url");
    if (found == notification.userInfo.end()) return;
    const std::string url = found->second.stringValue();
    // A frame has different pictures for square, tall and wide photos. The failed address is
    // compared with those of the present mode, since these are the ones the person is waiting for.
    const std::int32_t mode = getCurrentImageMode();
    auto store = SPXPostDecoList::sharedObject();
    const auto isFrameImage = [&] {
        for (const auto& category : store->frameCategoryArray()) {
            // Categories, sections, frame lists and single frames can each be missing, so every
            // level is tested. The search ends at the first thumbnail or original whose address
            // agrees.
            if (!category) continue;
            for (const auto& section : category->sectionList) {
                if (!section || !section->frameList) continue;
                for (const auto& frame : *section->frameList) {
                    if (!frame) continue;
                    const auto thumbnail = frame->thumbnailURL(mode);
                    if (thumbnail && thumbnail->absoluteString() == url) return true;
                    const auto original = frame->originalURL(mode);
                    if (original && original->absoluteString() == url) return true;
                }
            }
        }
        return false;
    };
    if (!isFrameImage()) return;
    // When all thumbnails and all originals are already in the cache, a failed write costs the
    // person nothing, and no alert is shown.
    if (store->frameThumbnailDownloadCompleteCacheFlag() && store->frameOriginalDownloadCompleteCacheFlag()) return;
    showDiskAlerView();
}

// A long press on the back button that starts on a sticker's handle is the sticker's: the button
// lets go of its highlight. (Handing the press itself over waits for the sticker canvas to take
// one from outside.)
void SPXImageEditViewController::handleLongPressGesture(platform::ui::GestureRecognizer& press) {
    auto canvas = editContext_ ? editContext_->stickerCanvas : nullptr;
    if (!canvas || !backButton_ || press.state() != platform::ui::GestureRecognizerState::Began) return;
    if (canvas->checkHandleLayerAtPoint(press.locationInView(canvas.get()))) backButton_->setHighlighted(false);
}

// The floating controls step aside for a sticker dragged under them: the zoom box and the back
// button swap sides, and return home when the sticker reaches their new place.
void SPXImageEditViewController::checkStickerAtPoint(Point point) {
    auto canvas = editContext_ ? editContext_->stickerCanvas : nullptr;
    // With the zoom box hidden the back button has nothing to change places with, so neither is
    // moved.
    if (!zoomBox_ || zoomBox_->isHidden() || !backButton_ || !view()) return;
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // On a screen 320 wide the zoom box is at 237 or 46 and the back button at 7 or 198. Set
    // aside, the box covers 46 to 122.5 and clears the button at home, which ends at 39; the
    // button set aside ends at 230, before the box at home.
    const float zoomHome = width - 83, zoomAside = 46, backHome = 7, backAside = width - 122;
    const Point p = canvas ? canvas->convertPoint_toView(point, view().get()) : point;
    // The controls react before the sticker reaches them: the sensitive area is 5 points wider on
    // the left and right and 20 points taller above and below than the control itself.
    auto grown = [](const Rect& frame) { return Rect{{frame.origin.x - 5, frame.origin.y - 20}, {frame.size.width + 10, frame.size.height + 40}}; };
    auto contains = [](const Rect& r, Point q) {
        return q.x >= r.origin.x && q.x < r.origin.x + r.size.width && q.y >= r.origin.y && q.y < r.origin.y + r.size.height;
    };
    auto movedTo = [](const std::shared_ptr<View>& v, float x) {
        Rect frame = v->frame();
        frame.origin.x = x;
        return frame;
    };
    Rect zoomFrame = zoomBox_->frame(), backFrame = backButton_->frame();
    bool moved = false;
    if (contains(grown(zoomFrame), p)) {
        // The places are told apart by comparing x exactly, so these controls must be set only to
        // the four values above. A box found anywhere but at home goes home; from home it steps
        // aside, and a button standing aside is sent home with it.
        if (zoomFrame.origin.x != zoomHome) {
            zoomFrame = movedTo(zoomBox_, zoomHome);
        } else {
            zoomFrame = movedTo(zoomBox_, zoomAside);
            if (backFrame.origin.x == backAside) backFrame = movedTo(backButton_, backHome);
        }
        moved = true;
    }
    // backFrame may have been changed a moment ago, so this tests where the button is going, not
    // where it is drawn. If its new place also lies under the sticker, it moves on in the same
    // call.
    if (contains(grown(backFrame), p)) {
        if (backFrame.origin.x != backAside) {
            backFrame = movedTo(backButton_, backAside);
            if (zoomFrame.origin.x == zoomAside) zoomFrame = movedTo(zoomBox_, zoomHome);
        } else {
            backFrame = movedTo(backButton_, backHome);
        }
        moved = true;
    }
    if (!moved) return;
    std::shared_ptr<View> zoomBox = zoomBox_, back = backButton_;
    // Both frames are worked out first and set in one animation, so the two controls cross at the
    // same time. The closure holds the views themselves and does not need the editor.
    View::animateWithDuration_animations(0.3, [zoomBox, back, zoomFrame, backFrame] {
        zoomBox->setFrame(zoomFrame);
        back->setFrame(backFrame);
    });
}

void SPXImageEditViewController::handleEditMenuChanged() {
    // A change of menu brings both controls home. The x values have to agree exactly with zoomHome
    // and backHome in checkStickerAtPoint, which would otherwise take a control at home for one
    // that stands aside.
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    if (backButton_) backButton_->setFrame({{7, 7}, {32, 32}});
    if (zoomBox_) zoomBox_->setFrame({{width - 83, 7}, {76, 32}});
}

void SPXImageEditViewController::staticControllerdidSelectBeautyMenu(SPXStaticController*) {
    if (auto owner = delegate()) owner->imageEditViewControllerDidSelectBeautyMode(this);
}

Size SPXImageEditViewController::calculateEditImageSize() {
    auto source = saveSourceImage();
    // The size is given in pixels, points times scale, and is empty while there is no source
    // image.
    return source ? Size{source->size().width * source->scale(), source->size().height * source->scale()} : Size{};
}

void SPXImageEditViewController::changeStagePhotoView(const ImagePtr& image) {
    if (editContext_->stagePhotoView) editContext_->stagePhotoView->setImage(image);
}

SPXImageEditViewController::ImagePtr SPXImageEditViewController::getDisplayImage(bool thumbnail) {
    ImagePtr image;
    auto take = [&] {
        auto stage = editContext_->stageEditPhotoView;
        image = stage && stage->cropSourceImage() ? stage->cropSourceImage() : cropImage();
    };
    if (platform::dispatch::isMainThread()) {
        take();
    } else {
        // This blocks the calling thread until the main thread has read the image. The main thread
        // must therefore never wait for a thread that is in here, or both would stand still.
        // displayStageImage has the same rule.
        DispatchQueue::main()->sync(take);
    }
    if (!image) return nullptr;
    if (thumbnail && image->size().height > 0) {
        // Thumbnails are 65 points high, whatever their width. A 1000 x 500 photo gives a width of
        // 130, so 130 is the longer side to resize to; a 500 x 1000 photo gives 32.5, and the
        // longer side is 65.
        const float height = 65;
        const float width = image->size().width * height / image->size().height;
        image = UIImageSPXAdditions::resizeWithMaxLength(image, std::max(width, height));
    }
    return displayStageImage(image);
}

SPXImageEditViewController::ImagePtr SPXImageEditViewController::displayStageImage(const ImagePtr& image) {
    if (!image) return nullptr;
    // The stage, the filter, the frame and the stamps are read on the main thread; the drawing
    // runs on the caller's.
    SPXImageEditComposeInput input;
    auto take = [&] { input = composeInput(); };
    if (platform::dispatch::isMainThread()) {
        take();
    } else {
        DispatchQueue::main()->sync(take);
    }
    // The given image takes the place of the editor's own source. The stage image must be cleared
    // too, since compose prefers it, and the caller's picture would be ignored.
    input.sourcePath.clear();
    input.stageImage = nullptr;
    input.source = bitmapOf(image);
    // As many pixels as the screen shows for the image's points; the result keeps those points.
    const float points = std::max(image->size().width, image->size().height);
    // A picture of 500 points on a screen with scale 2 is composed at up to 1000 pixels, enough
    // for it to look sharp and no more. The fraction is rounded up.
    input.maxLength = static_cast<int>(std::ceil(points * platform::ui::Screen::mainScreen()->scale()));
    auto composed = SPXImageEditComposer::compose(input);
    if (!composed || points <= 0) return image;
    // The pixels are divided by the points to find the scale: 1000 pixels for 500 points give 2,
    // so the result measures as many points as the picture that came in. A smaller result keeps
    // scale 1 and is not stretched.
    const float scale = std::max(1.0f, static_cast<float>(std::max(composed->width(), composed->height())) / points);
    return Image::imageWithCGImage(composed, scale, platform::graphics::ImageOrientation::Up);
}

void SPXImageEditViewController::displayCommonIcon(bool display) {
    if (backButton_) backButton_->setHidden(!display);
    const std::int32_t segment = staticController_ ? staticController_->currentSegment() : SPXEditMenuSegmentNone;
    // The zoom box belongs to stamps, drawing and text. In other segments it is left as it is, so
    // that showing the common icons does not bring it up where nothing can be zoomed.
    if (zoomBox_ && (segment == SPXEditMenuSegmentStamp || segment == SPXEditMenuSegmentBrush ||
                     segment == SPXEditMenuSegmentText)) {
        zoomBox_->setHidden(!display);
    }
}

void SPXImageEditViewController::changeAlphaOfBackButton(float alpha) {
    if (backButton_) backButton_->setAlpha(alpha);
}

void SPXImageEditViewController::enableNextButton(bool enable) {
    if (auto next = staticController_ ? staticController_->nextButton() : nullptr) next->setEnabled(enable);
}

void SPXImageEditViewController::showFilterSettingView() {
    auto filter = staticFilterTool();
    auto table = std::dynamic_pointer_cast<SPXFilterEditTableViewControllerDelegate>(filter ? filter->filterTableView() : nullptr);
    if (auto owner = delegate()) owner->imageEditViewControllerDidTapFilterSettingButton_filterManager_filterTableView(this, filterManager_, table);
}

void SPXImageEditViewController::hideFilterSettingView() {
    if (auto owner = delegate()) owner->imageEditViewControllerDidPopView(this);
}

void SPXImageEditViewController::updateImageMode() {
    auto grid = editContext_->stagePhotoGridView;
    if (!grid) return;
    const Size size = grid->cropRect().size;
    // A crop of 300 x 300 gives 0, 300 x 400 gives 1 and 400 x 300 gives 2. The value is stored
    // for the state manager before the hub is told, so tools that react to the call already read
    // the new shape there.
    imageMode_ = size.width == size.height ? 0 : (size.width < size.height ? 1 : 2);
    // The frame tool composes its frames for the shape kept here.
    SPXStateManager::sharedInstance()->setImageEditMode(imageMode_);
    if (staticController_) staticController_->handleImageMode(imageMode_);
}

// ---- Scroll view delegate -----------------------------------------------------------------------

std::optional<std::shared_ptr<View>> SPXImageEditViewController::viewForZoomingInScrollView(platform::ui::ScrollView& scrollView) {
    // The optional is filled with a null view, which is an answer in itself: there is nothing to
    // zoom. An empty optional would leave the question unanswered. Filters, frames and modes with
    // scrolling switched off get the same reply.
    if (!isCanvas(scrollView)) return std::shared_ptr<View>();
    const std::int32_t segment = staticController_ ? staticController_->currentSegment() : SPXEditMenuSegmentNone;
    if (segment == SPXEditMenuSegmentFilter || segment == SPXEditMenuSegmentFrame || !scrollView.isScrollEnabled())
        return std::shared_ptr<View>();
    return stageView_;
}

bool SPXImageEditViewController::respondsToSelector(std::string_view selector) const {
    // The name is compared in its full spelling, colons included. Any other selector gets false,
    // so a further callback that is asked for in this way has to be added here.
    return selector == "scrollViewDidEndZooming:withView:atScale:";
}
