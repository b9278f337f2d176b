// SPXImageEditViewController: the still-photo editor screen. It owns the edit record, the stage
// (zooming canvas, photo, frame, sticker and brush canvases, covers), the floating controls and
// the change snapshot; Next composes the photo at the saved resolution, writes it with its
// metadata to the photo library and hands it on (to a calling app or to the router).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "beauty/SPXBeautyImageEditViewController.h"
#include "decorations/SPXPostStampHistoryTableViewController.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXStageEditPhotoView.h"
#include "editkit/SPXStagePhotoGridView.h"
#include "editor/SPXImageEditComposer.h"
#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterManager.h"
#include "foundation/SPXAssetWriter.h"
#include "foundation/SPXImageMetadataHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "share/SPXSharePageViewController.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXFrameTableState.h"
#include "ui/SPXStampTableState.h"

class SPXOutFocusView;
class SPXStickerCanvas;

namespace platform::dispatch {
class DispatchSemaphore;
}
namespace platform::ui {
class Button;
class ViewController;
class ImageView;
class View;
}  // namespace platform::ui

class SPXImageEditChangeManager;
class SPXImageEditContext;
class SPXImageEditStatusManager;
class SPXImageFilterHelper;
class SPXFilterManager;
class SPXImageBeautyHelper;
class SPXStaticFilterController;
class SPXStaticFrameController;
class SPXStaticController;
class SPXStrokeLabel;
class SPXProgressView;
class SPXImageEditViewController;

// The editor reports to the router; every method is optional.
class SPXImageEditViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Editor = SPXImageEditViewController;

    virtual ~SPXImageEditViewControllerDelegate() = default;
    virtual void imageEditViewController_didFinishEditingImage_resolutionImage_isEdited(Editor* editor,
                                                                                       const ImagePtr& image,
                                                                                       const ImagePtr& resolutionImage,
                                                                                       bool isEdited) {
        (void)editor, (void)image, (void)resolutionImage, (void)isEdited;
    }
    virtual void initializePostContainerViewController() {}
    virtual void imageEditViewControllerDidClose_isAnimated(Editor* editor, bool animated) { (void)editor, (void)animated; }
    virtual void imageEditViewControllerDidCancel(Editor* editor) { (void)editor; }
    virtual void imageEditViewController_didFinishDECommentImage(Editor* editor, const ImagePtr& image) {
        (void)editor, (void)image;
    }
    virtual void imageEditViewControllerDidTapFilterSettingButton_filterManager_filterTableView(
        Editor* editor, const std::shared_ptr<SPXFilterManager>& filterManager,
        const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& filterTableView) {
        (void)editor, (void)filterManager, (void)filterTableView;
    }
    virtual void imageEditViewControllerDidPopView(Editor* editor) { (void)editor; }
    virtual void imageEditViewControllerDidSelectBeautyMode(Editor* editor) { (void)editor; }
};


// SPXImageEditViewController: the editor screen. The properties the router sets before showing
// it are kept here; saveSourceImage may be set after it is shown and from another thread.
// Threads: everything on the main thread except setSaveSourceImage (any thread: the file is
// written there, the fields are set on main) and the compose step of Next, which runs on a global
// queue from values taken on the main thread before.
class SPXImageEditViewController : public SPXBaseViewController,
                                   public SPXImageEditViewDelegate,
                                   public platform::ui::ScrollViewDelegate,
                                   public SPXCanvasScrollViewDelegate,
                                   public SPXAssetWriterDelegate,
                                   public SPXStageEditPhotoViewDelegate,
                                   public SPXStagePhotoGridLayerDelegate,
                                   public SPXBeautyImageEditViewControllerDelegate,
                                   public SPXBeautyImageEditViewControllerDataSource,
                                   public SPXSharePageViewControllerDelegate,
                                   public SPXPostStampHistoryTableViewControllerDelegate {
public:
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using Rect = platform::graphics::Rect;
    using Size = platform::graphics::Size;
    using Point = platform::graphics::Point;
    using Dictionary = platform::foundation::Dictionary;

    // Construct, then init() (the edit status and the record are made there).
    SPXImageEditViewController();
    ~SPXImageEditViewController() override;
    void init();
    std::string className() const override { return "SPXImageEditViewController"; }

    void setDelegate(const std::shared_ptr<SPXImageEditViewControllerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXImageEditViewControllerDelegate> delegate() const { return delegate_.lock(); }

    // ---- What the router sets before showing it ----
    void setIsAlbumImage(bool value) { isAlbumImage_ = value; }
    bool isAlbumImage() const { return isAlbumImage_; }
    ImagePtr saveSourceImage() const {
        std::lock_guard<std::mutex> lock(sourceMutex_);
        return saveSourceImage_;
    }
    const ImagePtr& cropImage() const { return cropImage_; }
    void setIsTransparentBackground(bool value) { isTransparentBackground_ = value; }
    bool isTransparentBackground() const { return isTransparentBackground_; }
    void setIsStartPreload(bool value) { isStartPreload_ = value; }
    bool isStartPreload() const { return isStartPreload_; }
    void setIsBoardMode(bool value) { isBoardMode_ = value; }
    bool isBoardMode() const { return isBoardMode_; }
    void setEditSaveFromType(std::int64_t type) { editSaveFromType_ = type; }
    std::int64_t editSaveFromType() const { return editSaveFromType_; }
    void setInitialCanvasRect(const platform::graphics::Rect& rect) { initialCanvasRect_ = rect; }
    const platform::graphics::Rect& initialCanvasRect() const { return initialCanvasRect_; }
    // The hub's filter tool, handed with beautyHelper() to the beauty screen, which shows and
    // retouches the photo with the filter chosen here.
    virtual std::shared_ptr<platform::foundation::Object> staticFilterController();
    // A stamp or frame shop link followed while the editor shows: the stamp or frame tool opens
    // its list with the router's record as it is.
    virtual void presentStampList(const SPXStampTableState& state);
    virtual void presentFrameList(const SPXFrameTableState& state);

    // ---- Life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The hub's tools drop what they can load again (the frame tool its caches).
    void didReceiveMemoryWarning() override;
    // Back in the foreground: the decoration images not yet cached are preloaded again and the
    // tools' new marks checked.
    void didReceiveBecomeActiveNotification();
    // A decoration file the disk cache could not write (main thread): on the frame segment, when
    // the file is a thumbnail or full-size image of a frame of the catalogue (for the photo's
    // current shape) and the frame images are not all downloaded yet, the low-storage alert.
    void handleDiskCacheWriteFailedNotification(const platform::foundation::Notification& notification);
    void performDecoPreloadThread();

    // ---- Working images ----
    virtual void setCropImage(const ImagePtr& image) { setCropImage_resetFaceRecognition(image, true); }
    void setCropImage_resetFaceRecognition(const ImagePtr& image, bool reset);
    virtual void setSaveSourceImage(const ImagePtr& image);
    const std::string& sourceImagePath() const { return sourceImagePath_; }
    Size saveSourceImageSize() const { return saveSourceImageSize_; }
    virtual void updateLayoutWithCropImage();
    virtual void removeOldImages();
    // The photo as it was before the edits (the share page's "before"): the file kept when beauty
    // finished, else the stage's source; transparent parts over what the stage showed under them.
    virtual ImagePtr editSourceImage();
    // editStatusManager().metadataHelper()
    virtual std::shared_ptr<SPXImageMetadataHelper> metadataHelper();
    // Applies (clockwise) or undoes the stage's turn and mirrors on an image.
    ImagePtr makeStagePhotoViewImage_clockwise(const ImagePtr& image, bool clockwise) const;

    virtual ImagePtr cropImageForBeauty();
    // The bridge to the beauty engine, made with the canvas size when the editor starts.
    virtual std::shared_ptr<platform::foundation::Object> beautyHelper();
    const std::shared_ptr<SPXImageBeautyHelper>& imageBeautyHelper() const { return beautyHelper_; }
    // The source shaped like the stage (mirrors, turn, crop) at the source's resolution.
    ImagePtr getResolutionCropImage(const ImagePtr& source);
    const std::string& editSourceImagePath() const { return editSourceImagePath_; }

    // ---- Returns from the beauty and share screens ----
    ImagePtr croppedSaveSourceImageForBeautyController(platform::ui::ViewController* beauty) override;
    ImagePtr cropSourceImageForBeautyController(platform::ui::ViewController* beauty) override;
    // A beautified image becomes the new source; nil (cancelled) changes nothing of the edit.
    void beautyImageEditViewController_didFinishBeautifyingImage(platform::ui::ViewController* beauty,
                                                                const ImagePtr& image) override;
    void dismissSharePageViewController(platform::ui::ViewController* page) override;
    // A photo stamp chosen in the photo-stamp history that the gallery opened over the editor:
    // first in the history, the canvas in stamp mode, the stamp placed with its animation, the
    // gallery closed.
    void postPhotoStampHistoryTableViewController_didFinishWithPhotoStamp(SPXPostStampHistoryTableViewController* history,
                                                                          std::int64_t stampId) override;
    void postStampHistoryTableViewControllerDidDismissViewController() override {}
    // The photo-stamp history the gallery's album bar opens: its chosen stamp comes here.
    std::shared_ptr<platform::ui::ViewController> photoStampHistoryViewControllerForMenubar(
        std::weak_ptr<SPXPostStampHistoryTableViewControllerDelegate> menubar) override;

    // ---- Change tracking ----
    void saveChangeManagerStatus();
    bool isImageChanged();
    bool isStickerEdited() const;
    bool isSaveImageChanged() const { return isSaveImageChanged_; }
    bool isNoSave() const { return isNoSave_; }
    bool isAleadyShared() const { return isAleadyShared_; }

    // ---- Next: compose and save ----
    void handleNext() override;
    void showSaveProgress_isDisplaySaveText(bool show, bool displaySaveText);
    // The values the compose step works from, taken now (main thread).
    virtual SPXImageEditComposeInput composeInput();
    virtual void didFinishEditedImageSaved(const Dictionary& info);
    virtual void didFailEditedImageSaved(const Dictionary& info);
    void actionAfterEditedImageSaved(const Dictionary& info);

    // ---- Leaving and hand-back ----
    void handleBack();
    void showExitAlertView();
    void dismissCurrentPage();
    // NO when a calling app took the image (the caller stops), YES otherwise.
    bool share(const ImagePtr& image);
    bool sendToOtherApp_image(const platform::foundation::URL& callbackURL, const ImagePtr& image);
    std::optional<platform::foundation::URL> sendToAppUrl_imageHeight(const platform::foundation::URL& callbackURL,
                                                                      float imageHeight);
    static std::string sendToVomoUrl(const std::string& query);
    // The name of the pasteboard the messenger reads.
    static std::string messengerPasteboardName();
    // Splits at "&" and "=" first, then decodes each piece ("+" as a space); a part without "="
    // is skipped; a later key replaces an earlier one.
    static std::map<std::string, std::string> queryToDictionary(const std::string& query);

    // ---- Rotate, flip, reset ----
    float rotatedAngle() const { return rotatedAngle_; }
    bool isHorizontalFlippedImage() const { return isHorizontalFlippedImage_; }
    bool isVerticalFlippedImage() const { return isVerticalFlippedImage_; }
    std::int32_t rotationCount() const { return rotationCount_; }
    // The state changes behind the rotate and flip buttons: a quarter turn (count, angle, the
    // stage's image layer, the image mode, kept in the state manager too, and the out-focus
    // points); a mirror across the axis the turn leaves horizontal.
    void rotateImage();
    void flipImage();
    // Set when the view loads, cleared when the stage performs its first transform.
    bool isFirstStagePhotoAction() const { return isFirstStagePhotoAction_; }
    // The transform stage as it stands (what the compose step draws through).
    SPXImageEditStageGeometry stageGeometry() const;
    // What the stage shows under the photo's transparent parts: its background of the moment, or
    // the colour it starts with for a working image flattened when the editor opened (and off the
    // main thread, where the stage cannot be read).
    platform::graphics::Color shownBackgroundColor() const;
    // The stage's look for the hub's current segment: transform (stage and grid) or normal.
    void updateCropEditMode(bool flag);
    void updateStageResetButton();
    bool isFreeCropRatioChanged() const;
    virtual void processEditMode(std::int32_t mode);
    const std::shared_ptr<SPXStaticController>& staticController() const { return staticController_; }

    // ---- Stage and grid events ----
    void stageEditPhotoViewDidBeginGesture(SPXStageEditPhotoView& stage) override;
    void stageEditPhotoViewDidEndGesture(SPXStageEditPhotoView& stage) override;
    void stageEditPhotoViewDidPreProcessing(SPXStageEditPhotoView& stage) override;
    void stageEditPhotoView_didPostProcessingWithResultImage(SPXStageEditPhotoView& stage, const ImagePtr& image) override;
    void stageEditPhotoViewDidBeginLongPress(SPXStageEditPhotoView& stage) override;
    void stageEditPhotoViewDidEndLongPress(SPXStageEditPhotoView& stage) override;
    void stageEditPhotoViewDidTouchedMenu(SPXStageEditPhotoView& stage) override;
    // A double tap on the stage works the transform menu's fit and fill button.
    void stageEditPhotoViewDidDoubleTap(SPXStageEditPhotoView& stage) override;
    void stageEditPhotoViewDidStopRotateAnimation(SPXStageEditPhotoView& stage) override;
    void stageEditPhotoViewDidStopFlipAnimation(SPXStageEditPhotoView& stage) override;
    void stagePhotoGridLayerDidBeginGesture(SPXStagePhotoGridView& grid) override;
    void stagePhotoGridLayerDidChangeGesture_newGridRect(SPXStagePhotoGridView& grid, const Rect& rect) override;
    void stagePhotoGridLayerDidEndGesture_withFromGridRect_toGridRect(SPXStagePhotoGridView& grid, const Rect& from,
                                                                     const Rect& to) override;
    void stagePhotoGridLayerShouldCompleteGesture(SPXStagePhotoGridView& grid) override;
    std::vector<Point> stagePhotoGridLayerPointsOfImageLayerVertex(SPXStagePhotoGridView& grid) override;

    // ---- SPXImageEditViewDelegate ----
    void showCoverImageView(bool show) override;
    void showNetworkErrorView() override;
    void checkSaveImageChanged() override;
    void setEditMode(std::int32_t mode) override;
    void resetZoomScale_animated(bool deselect, bool animated) override;
    void bringCanvasViewToFront() override;
    void bringEditMenuViewToFront() override;
    void showDiskAlerView() override;
    void checkStickerAtPoint(Point point) override;
    void handleEditMenuChanged() override;
    void staticControllerdidSelectBeautyMenu(SPXStaticController* hub) override;
    Size calculateEditImageSize() override;
    std::int32_t getCurrentImageMode() override { return imageMode_; }
    void changeStagePhotoView(const ImagePtr& image) override;
    // The transform stage's photo (a thumbnail 65 points high), composed as the stage shows it.
    ImagePtr getDisplayImage(bool thumbnail) override;
    // The image shaped like the stage and composed with the filter, the frame and the stamps at
    // the screen's scale; any thread (the stage is read on the main thread).
    virtual ImagePtr displayStageImage(const ImagePtr& image);
    void displayCommonIcon(bool display) override;
    _SPXImageEditInfo getImageEditInfo() override { return {}; }
    void changeAlphaOfBackButton(float alpha) override;
    void enableNextButton(bool enable) override;
    void showFilterSettingView() override;
    void hideFilterSettingView() override;
    void handleRotateButton() override;
    void handleFlipButton() override;
    void handleResetButton() override;
    void updateImageMode() override;
    void updateStageWithIsReset(bool isReset) override;
    void updateStageViewScale(float scale) override;

    // ---- Zoom controls ----
    // The next multiple of 0.5 above / below a zoom already rounded to one decimal.
    static float zoomInTarget(float zoom);
    static float zoomOutTarget(float zoom);
    void handleZoomInOut(bool zoomIn);
    void handleContinuousZoomInOut(bool zoomIn, platform::ui::GestureRecognizer& press);
    void handleZoomScale(bool zoomIn);
    // The zoom button's look: normal, or pressed while a long press zooms with it.
    static void setZoomButtonSkin(const std::shared_ptr<platform::ui::Button>& button, bool zoomIn, bool pressed);
    // Long press on the back button.
    void handleLongPressGesture(platform::ui::GestureRecognizer& press);
    void resetZoomScale(bool deselect) { resetZoomScale_animated(deselect, true); }
    void showZoomScaleLabel_animated(bool show, bool animated);
    void hideZoomScaleLabel() { showZoomScaleLabel_animated(false, true); }
    const std::shared_ptr<platform::ui::Button>& zoomInButton() const { return zoomInButton_; }
    const std::shared_ptr<platform::ui::Button>& zoomOutButton() const { return zoomOutButton_; }
    const std::shared_ptr<SPXStrokeLabel>& zoomScaleLabel() const { return zoomScaleLabel_; }
    const std::shared_ptr<SPXProgressView>& networkErrorView() const { return networkErrorView_; }
    const std::shared_ptr<platform::ui::ImageView>& zoomBox() const { return zoomBox_; }

    // ---- Scroll view delegate ----
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidZoom(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndZooming_withView_atScale(platform::ui::ScrollView& scrollView, platform::ui::View* view,
                                                  platform::graphics::CGFloat scale) override;
    void scrollViewWillBeginDecelerating(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
    std::optional<bool> gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                                             platform::ui::Touch& touch) override;
    std::optional<std::shared_ptr<platform::ui::View>> viewForZoomingInScrollView(platform::ui::ScrollView& scrollView) override;
    bool respondsToSelector(std::string_view selector) const override;

    // ---- Photo writer ----
    void assetWriter_didAcquireAssetIdentifier(const std::shared_ptr<SPXAssetWriter>& writer,
                                               const std::optional<std::string>& identifier) override {
        (void)writer, (void)identifier;
    }

    // ---- Views ----
    const std::shared_ptr<SPXImageEditContext>& editContext() const { return editContext_; }
    const std::shared_ptr<SPXImageEditChangeManager>& changeManager() const { return changeManager_; }
    const std::shared_ptr<SPXImageFilterHelper>& filterHelper() const { return filterHelper_; }
    const std::shared_ptr<platform::ui::View>& canvasView() const { return canvasView_; }
    const std::shared_ptr<platform::ui::View>& stageView() const { return stageView_; }
    const std::shared_ptr<platform::ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<platform::ui::ImageView>& leftTopCoverImageView() const { return leftTopCover_; }
    const std::shared_ptr<platform::ui::ImageView>& rightBottomCoverImageView() const { return rightBottomCover_; }
    void updateViewWithImageSize(Size size);
    std::int32_t hubEditMode() const override { return isBoardMode() ? 3 : 0; }
    // The sticker canvas is left out of the stage (a subclass brings its own).
    void setIsSkipStickerCanvasInit(bool skip) { isSkipStickerCanvasInit_ = skip; }
    // The save never waits for a source file.
    void setIsUnCheckSourceImagePath(bool uncheck) { isUnCheckSourceImagePath_ = uncheck; }

    // The hub's filter and frame tools (nullptr when the hub's mode has none).
    std::shared_ptr<SPXStaticFilterController> staticFilterTool() const;
    std::shared_ptr<SPXStaticFrameController> staticFrameTool() const;

protected:
    std::shared_ptr<SPXImageEditViewController> selfPtr();
    // The sticker canvas the stage puts over the photo (tests hand in a canvas of their own).
    virtual std::shared_ptr<SPXStickerCanvas> newStickerCanvas(const platform::graphics::Rect& frame);
    // The hub of the edit tools (tests hand in a hub that makes tools of their own).
    virtual std::shared_ptr<SPXStaticController> newStaticController(const std::shared_ptr<SPXImageEditContext>& context,
                                                                     std::int32_t editMode);
    // The out-focus and vignette overlay over the stage (tests hand in an overlay of their own).
    virtual std::shared_ptr<SPXOutFocusView> newOutFocusView(const platform::graphics::Rect& frame,
                                                             platform::graphics::Size imageSize,
                                                             platform::graphics::CGFloat imageScale);
    virtual void setupStage();
    // Runs instead of the start transition when the hub works in edit mode 2.
    virtual void setInitialEditMode() {}
    // Counts a tap on the back button (the filter and frame segments count theirs).
    virtual void sendTapsyForBackButton();
    void setupViews();
    bool isCanvas(const platform::ui::ScrollView& scrollView) const;
    float roundedZoom() const;
    void updateZoomButtons(float zoom);
    void syncStickerCanvas(bool withZoom);
    void setupStaticController();
    void transitFromInitToNormal();
    // The end of the opening: shadow borders, a transparent photo flattened onto the stage's
    // background, the HUD gone, the back button shown, the decoration preload started later.
    void finishOpening();
    // The hub's tools check their new marks a moment after the opening.
    void checkNewMarkLater();
    // The frame strip keeps its first visible row when it next lays out its turned thumbnails.
    void markFrameStripTurned();
    void finishStageImage(const ImagePtr& image);
    bool isStageUntouched() const;
    void handOver(const ImagePtr& editing, const ImagePtr& result, bool isEdited);
    void saveStep(const ImagePtr& editing, const ImagePtr& result, bool isEdited, const SPXAssetWriter::PendingHold& hold);

protected:
    // Keep the value only (the setters above also prepare the screen with it).
    void setSaveSourceImageValue(const ImagePtr& image) {
        std::lock_guard<std::mutex> lock(sourceMutex_);
        saveSourceImage_ = image;
    }
    void setCropImageValue(const ImagePtr& image) { cropImage_ = image; }

private:
    std::weak_ptr<SPXImageEditViewControllerDelegate> delegate_;
    mutable std::mutex sourceMutex_;
    ImagePtr saveSourceImage_;
    ImagePtr cropImage_;
    bool isAlbumImage_ = false;
    bool isTransparentBackground_ = false;
    bool isStartPreload_ = false;
    bool isBoardMode_ = false;
    std::int64_t editSaveFromType_ = 0;
    platform::graphics::Rect initialCanvasRect_{};
    std::shared_ptr<SPXImageEditStatusManager> editStatusManager_;
    platform::foundation::ObserverToken becomeActiveObserver_;
    platform::foundation::ObserverToken diskCacheObserver_;
    std::shared_ptr<SPXImageEditContext> editContext_;
    std::shared_ptr<SPXAssetWriter> assetWriter_;
    std::shared_ptr<SPXImageBeautyHelper> beautyHelper_;
    std::shared_ptr<SPXImageEditChangeManager> changeManager_;
    std::shared_ptr<SPXFilterManager> filterManager_;
    std::shared_ptr<SPXImageFilterHelper> filterHelper_;
    std::shared_ptr<platform::dispatch::DispatchSemaphore> downloadSignal_;

    std::shared_ptr<platform::ui::View> canvasView_;
    std::shared_ptr<platform::ui::View> stageView_;
    std::shared_ptr<platform::ui::ImageView> leftTopCover_;
    std::shared_ptr<platform::ui::ImageView> rightBottomCover_;
    std::shared_ptr<platform::ui::Button> backButton_;
    std::shared_ptr<platform::ui::ImageView> zoomBox_;
    std::shared_ptr<platform::ui::Button> zoomInButton_;
    std::shared_ptr<platform::ui::Button> zoomOutButton_;
    std::shared_ptr<SPXStaticController> staticController_;
    std::shared_ptr<SPXStrokeLabel> zoomScaleLabel_;
    std::shared_ptr<SPXProgressView> networkErrorView_;
    bool isShowZoomScaleLabel_ = true;

    std::string sourceImagePath_;
    // The save source as given, kept only when it has transparent parts: composed from it, the
    // saved photo shows them over the stage's background as it stands at Next (white, or black
    // after a tap on the stage), where the source file has them over the starting white.
    std::shared_ptr<const platform::graphics::Bitmap> transparentSaveSource_;
    std::string editSourceImagePath_;
    std::string userLanguage_;
    Size saveSourceImageSize_{};
    Size cropImageSize_{};

    float rotatedAngle_ = 0;
    float preRotatedAngle_ = 0;
    std::int32_t rotationCount_ = 0;
    bool isHorizontalFlippedImage_ = false;
    bool isVerticalFlippedImage_ = false;
    bool isPreHorizontalFlippedImage_ = false;
    bool isPreVerticalFlippedImage_ = false;
    std::int32_t imageMode_ = 0;
    bool isAleadyShared_ = false;
    bool isSaveImageChanged_ = false;
    // The file the writer kept when this editor's last save was refused: the next save replaces
    // it, so a ✓ again after the failure gives one photo, not the kept one and a second.
    std::string keptPhotoPath_;
    bool isNoSave_ = false;
    bool isImageSizeRatioOverLimit_ = false;
    bool isSkipForAnimation_ = false;
    bool isFirstStagePhotoAction_ = true;
    bool isUnCheckSourceImagePath_ = false;
    bool isSkipStickerCanvasInit_ = false;
    bool isComposing_ = false;
    bool isShowingProgress_ = false;
};
