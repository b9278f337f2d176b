/*
 * Drives the stamp menu over the live camera canvas. Button taps either act on the canvas and its
 * sticker manager (undo, trash) or open a screen (decoration picker, gallery, brush); later
 * callbacks put the chosen stamp on the canvas. A result is usually handled in a fixed order:
 * dismiss the screen, check the item, record it in a history, update the canvas, create the layer.
 * The trash tap counter lives on the canvas and several other buttons reset it. Objects come from
 * create(), because init() needs a shared owner to wire the gestures.
 */
#include "camera/SPXLiveStampMenuView.h"

#include "camera/SPXLiveFrameController.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostStampHistory.h"
#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXStampIdNumber.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/SPXStickerManager.h"
#include "decorations/brush/SPXPostBrushStampViewController.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXStickerLayer.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "gallery/SPXGalleryHelper.h"
#include "net/SPXRemoteDecoPreLoader.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"

using namespace platform::ui;

// The screen controller is held weakly, while canvas and manager are shared. Gestures cannot be
// wired here: shared_from_this() has no owner to return during construction, so that work waits
// for init().
SPXLiveStampMenuView::SPXLiveStampMenuView(const Rect& frame, const std::shared_ptr<ViewController>& viewController,
                                           const std::shared_ptr<SPXStickerCanvas>& canvas,
                                           const std::shared_ptr<SPXStickerManager>& manager)
    : SPXStickerMenuView(frame), viewController_(viewController), canvas_(canvas), manager_(manager) {
    tableState_.moveToSectionId = 0;
}

std::shared_ptr<SPXLiveStampMenuView> SPXLiveStampMenuView::create(const Rect& frame,
                                                                   const std::shared_ptr<ViewController>& viewController,
                                                                   const std::shared_ptr<SPXStickerCanvas>& canvas,
                                                                   const std::shared_ptr<SPXStickerManager>& manager) {
    auto menu = std::make_shared<SPXLiveStampMenuView>(frame, viewController, canvas, manager);
    menu->init();
    return menu;
}

void SPXLiveStampMenuView::init() {
    SPXStickerMenuView::init();
    auto self = std::static_pointer_cast<SPXLiveStampMenuView>(shared_from_this());
    std::weak_ptr<SPXLiveStampMenuView> weak = self;
    bindButtonActions(weak);
    setExclusiveTouch(true);
    // Buttons centred on y 53.5.
    const float stickerHeight = stickerButton_->frame().size.height;
    // The five buttons get one top edge, worked out from the sticker button's height: a height of
    // 40 gives 53.5 - 20 = 33.5. A button of another height would share that top but not the
    // centre line.
    for (const auto& button : {stickerButton_, photoButton_, drawButton_, undoButton_, trashButton_}) {
        const Rect f = button->frame();
        button->setFrame(Rect(f.origin.x, 53.5f - stickerHeight / 2, f.size.width, f.size.height));
    }
    auto target = std::static_pointer_cast<platform::foundation::Object>(self);
    std::weak_ptr<SPXStickerCanvas> weakCanvas = canvas_;
    // Makes a new recogniser on each call, because a recogniser belongs to a single view and
    // handleLongPressGesture tells the trash button apart by recognizer.view(). The handler holds
    // a weak pointer: the menu owns its recognisers, so a strong one would form a cycle.
    auto longPress = [&] {
        auto press = std::make_shared<LongPressGestureRecognizer>(target, "handleLongPressGesture:",
                                                                  [weak](GestureRecognizer& recognizer) {
                                                                      if (auto menu = weak.lock())
                                                                          menu->handleLongPressGesture(recognizer);
                                                                  });
        press->setMinimumPressDuration(0.3);
        return press;
    };
    // One-finger drags that start on the menu or on a button go straight to the canvas, so the
    // menu does not swallow them.
    auto canvasPan = [&] {
        auto pan = std::make_shared<PanGestureRecognizer>(
            std::static_pointer_cast<platform::foundation::Object>(canvas_), "handlePanGesture:",
            [weakCanvas](GestureRecognizer& recognizer) {
                if (auto canvas = weakCanvas.lock()) canvas->handlePanGesture(recognizer);
            });
        pan->setMinimumNumberOfTouches(1);
        pan->setMaximumNumberOfTouches(1);
        return pan;
    };
    auto tap = std::make_shared<TapGestureRecognizer>(target, "handleTapGesture:", [weak](GestureRecognizer& recognizer) {
        if (auto menu = weak.lock()) menu->handleTapGesture(recognizer);
    });
    tap->setDelegate(std::static_pointer_cast<GestureRecognizerDelegate>(self));
    // Kept so that gestureRecognizer_shouldReceiveTouch can pick this one out by address; the long
    // presses and pans are not limited to the tap area.
    tapRecognizer_ = tap;
    addGestureRecognizer(tap);
    addGestureRecognizer(longPress());
    if (canvas_) addGestureRecognizer(canvasPan());
    // Covers the subviews present at this moment. A view added to the menu later gets neither
    // recogniser unless it is wired separately.
    for (const auto& view : subviews()) {
        view->addGestureRecognizer(longPress());
        if (canvas_) view->addGestureRecognizer(canvasPan());
    }
}

// Leaves out a strip 63 wide on the right and everything from y 63 down. On a screen 320 wide,
// (256, 62) is inside, while (257, 10) and (100, 63) are outside. The width is the portrait
// screen's, not that of the menu's own frame.
bool SPXLiveStampMenuView::isInTapArea(platform::graphics::Point point) const {
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    return point.x < width - 63 && point.y < 63;
}

bool SPXLiveStampMenuView::gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer, Touch& touch) {
    if (&recognizer != tapRecognizer_.get()) return true;
    return isInTapArea(touch.locationInView(this));
}

void SPXLiveStampMenuView::handleTapGesture(GestureRecognizer& recognizer) {
    if (recognizer.state() != GestureRecognizerState::Ended || !canvas_) return;
    // The finger may have moved since the touch was accepted, so the end position is tested again
    // before the canvas sees the tap.
    if (isInTapArea(recognizer.locationInView(this))) canvas_->handleTapGesture(recognizer);
}

// A press on the trash button is sorted at Began: if the canvas finds nothing to handle under the
// finger, the clear-all prompt opens; otherwise it is an ordinary canvas press. Later states from
// that button reach the canvas only while it is touching, so a press that opened the prompt does
// not send it an end without a beginning. Presses from other views are passed on in every state.
void SPXLiveStampMenuView::handleLongPressGesture(GestureRecognizer& recognizer) {
    if (!canvas_) return;
    if (recognizer.view().get() == trashButton_.get()) {
        if (recognizer.state() == GestureRecognizerState::Began) {
            if (!canvas_->checkHandleLayerAtPoint(recognizer.locationInView(canvas_.get()))) {
                stickerMenuViewDidTapTrashLongPress(recognizer);
                return;
            }
        } else if (!canvas_->isTouching()) {
            return;
        }
    }
    canvas_->handleLongPressGesture(recognizer);
}

// The counter is cleared before the touching check, so even a tap that is then ignored breaks a
// run of trash taps. Writing 0 also lifts the negative value left by stickerMenuViewDidTapTrash,
// which lets the five-tap prompt appear again.
void SPXLiveStampMenuView::stickerMenuViewDidTapSticker(Button*) {
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "stickerbutton");
    if (canvas_) canvas_->setAllClearCount(0);
    if (canvas_ && canvas_->isTouching()) return;
    if (canvas_) canvas_->deselectLayer();
    SPXPostDecoList::sharedObject()->decoPreloadThread();
    presentDecoPicker_animated(false, true);
}

void SPXLiveStampMenuView::handleShopButton(bool animated) {
    if (canvas_) canvas_->setAllClearCount(0);
    if (canvas_ && canvas_->isTouching()) return;
    presentDecoPicker_animated(true, animated);
    if (canvas_) canvas_->deselectLayer();
    SPXPostDecoList::sharedObject()->decoPreloadThread();
}

// A normal opening reuses the saved place if isMaintainPosition is set, and otherwise starts at
// tab 3. Shop mode forces tab 1 and clears the flag, so the next normal opening goes back to tab 3
// instead of landing on the shop's tab.
void SPXLiveStampMenuView::presentDecoPicker_animated(bool shop, bool animated) {
    // The number tells the delegate which screen is about to open: 0 here, 1 for the gallery and 2
    // for the brush screen.
    if (auto d = delegate()) d->willAppearModalView(0);
    if (!tableState_.isMaintainPosition) {
        tableState_.isMaintainPosition = true;
        tableState_.selectedTabIndex = 3;
        tableState_.moveToSectionId = -1;
    }
    if (shop) {
        tableState_.isMaintainPosition = false;
        tableState_.selectedTabIndex = 1;
        tableState_.moveToSectionId = -1;
    }
    auto self = std::static_pointer_cast<SPXLiveStampMenuView>(shared_from_this());
    auto frame = liveFrame_.lock();
    // If the frame controller is gone, the picker gets a null frame delegate and a default frame
    // state, and the ratio below is left alone.
    auto picker = std::make_shared<SPXPostShopViewController>(
        std::static_pointer_cast<SPXPostStampTableViewControllerDelegate>(self), tableState_,
        std::static_pointer_cast<SPXPostFrameTableViewControllerDelegate>(frame), frame ? frame->tableState() : SPXFrameTableState{});
    if (frame)
        if (auto frames = std::dynamic_pointer_cast<SPXPostFrameTableViewController>(picker->frameTableViewController()))
            frames->frameRatio = frame->imageMode();
    if (auto list = picker->stampTableViewController()) {
        if (shop) list->setIsShopStampMode(true);
        list->setIsLiveStampMode(true);
    }
    if (auto screen = viewController_.lock()) screen->presentViewController_animated_completion(picker, animated, nullptr);
}

// ---- Picker results ----

bool SPXLiveStampMenuView::postProcessForStampTableViewController_didFinishWithStamp(List* list, const Item& item) {
    // Every stamp result passes through here first. The dismissal comes before the item check, so
    // a picker closed without a choice still goes away, and the caller then stops on true.
    if (auto screen = viewController_.lock()) screen->dismissViewControllerAnimated_completion(true);
    if (!item) return true;
    if (list && list->isShopStampMode())
        if (auto d = delegate()) d->handleStampMode(true);
    return false;
}

// Reads the image from the canvas, so one of the canvas's update calls has to come first. Dividing
// by the zoom turns the frame size into canvas units: a 320 by 400 frame at zoom 2 gives the point
// (80, 100). A zoom of 0 is taken as 1 to avoid dividing by zero.
void SPXLiveStampMenuView::createAtTheCentre() {
    if (!canvas_) return;
    const float z = canvas_->zoomScale() == 0 ? 1.0f : canvas_->zoomScale();
    const Rect frame = canvas_->frame();
    canvas_->createNewLayerWithImage_atPoint_animation(
        canvas_->stickerImage(), platform::graphics::Point(frame.size.width / z / 2, frame.size.height / z / 2), true);
}

void SPXLiveStampMenuView::postStampTableViewController_didFinishWithStamp(List* list, const Item& item) {
    // The picker is closing: its images no longer need the preloader.
    SPXRemoteDecoPreLoader::sharedPreLoader()->suspendAllQueues(true);
    if (auto d = delegate()) d->checkNewMark();
    if (postProcessForStampTableViewController_didFinishWithStamp(list, item)) return;
    // Only an SPXCamStampV2 goes further; an item of another type leaves history and canvas
    // unchanged, although the picker has already been dismissed.
    auto stamp = std::dynamic_pointer_cast<SPXCamStampV2>(item);
    if (!stamp || !canvas_) return;
    SPXPostStampHistory::sharedHistory()->addStamp(stamp);
    canvas_->updateWithStamp(stamp);
    createAtTheCentre();
}

void SPXLiveStampMenuView::postStampTableViewController_didFinishWithDateStamp_image(List* list, const Item& item,
                                                                                    const ImagePtr& image) {
    // The picker is closing: its images no longer need the preloader.
    SPXRemoteDecoPreLoader::sharedPreLoader()->suspendAllQueues(true);
    if (auto d = delegate()) d->checkNewMark();
    if (postProcessForStampTableViewController_didFinishWithStamp(list, item)) return;
    auto stamp = std::dynamic_pointer_cast<SPXCamStampV2>(item);
    if (!stamp || !canvas_) return;
    SPXPostStampHistory::sharedHistory()->addStamp(stamp);
    canvas_->updateWithDateStamp_dateImage(stamp, image);
    createAtTheCentre();
}

void SPXLiveStampMenuView::postStampTableViewController_didFinishWithClockStamp_image(List* list, const Item& item,
                                                                                     const ImagePtr& image) {
    postStampTableViewController_didFinishWithDateStamp_image(list, item, image);
}

void SPXLiveStampMenuView::postStampTableViewController_didFinishWithPhotoStamp(List* list, const Item& item) {
    if (postProcessForStampTableViewController_didFinishWithStamp(list, item)) return;
    // Photo, brush and external stamps are handled by id rather than as stamp objects; an item
    // that yields no id ends the call here.
    const auto id = SPXStampIdNumber::idOf(item);
    if (!id || !canvas_) return;
    SPXPostStampHistory::sharedHistory()->addPhotoStampId(*id);
    canvas_->updateWithPhotoStampInHistory(*id);
    createAtTheCentre();
}

void SPXLiveStampMenuView::postStampTableViewController_didFinishWithBrushStamp(List* list, const Item& item) {
    if (postProcessForStampTableViewController_didFinishWithStamp(list, item)) return;
    const auto id = SPXStampIdNumber::idOf(item);
    if (!id || !canvas_) return;
    SPXPostBrushHistory::sharedHistory()->addStampNumber(*id);
    canvas_->updateWithBrushStamp(*id);
    // Brush stamps do not go through createAtTheCentre: the canvas makes the sticker itself and
    // gets no position from here.
    canvas_->createNewStickerWithAnimation(true);
}

void SPXLiveStampMenuView::postStampTableViewController_didFinishWithExternalStamp_withSectionId(
    List* list, const Item& item, std::int32_t sectionId) {
    if (postProcessForStampTableViewController_didFinishWithStamp(list, item)) return;
    const auto id = SPXStampIdNumber::idOf(item);
    if (!id || !canvas_) return;
    auto h = SPXPostStampHistory::sharedHistory();
    const auto bundle = h->externalBundleId(sectionId);
    // A section with no known bundle id is still tracked, with the text "(null)" in its place.
    TapsyTracker::didClickWithAreaId_action_documentId("cmr_stp", "pastesticker", "_appcorp_" + bundle.value_or("(null)"));
    h->addExternalStampId_withSectionId(*id, sectionId);
    canvas_->updateWithPhotoStampInHistory(*id);
    createAtTheCentre();
}

void SPXLiveStampMenuView::postStampTableViewController_didFinishWithTableState(List* list,
                                                                               const SPXStampTableState& state) {
    // A shop picker's final place is not stored, so the flag cleared when it was opened stays
    // cleared and the next normal opening starts at tab 3.
    if (list && list->isShopStampMode()) return;
    tableState_ = state;
}

// Pops a layer list from the manager and tries to leave the selection on the layer that the undo
// changed. The current layers are captured before the pop so that both lists can be compared; if
// no changed layer is found, the canvas selects the next one.
void SPXLiveStampMenuView::stickerMenuViewDidTapUndo(Button*) {
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "undobutton");
    if (!canvas_ || !manager_) return;
    canvas_->setAllClearCount(0);
    if (canvas_->isTouching()) return;
    // Copied before deselecting and popping, because the comparison at the end needs the selected
    // layer as it was before the undo.
    auto kept = SPXStickerLayer::copylayer(canvas_->selectingLayer());
    canvas_->deselectLayer();
    const auto before = canvas_->stickerLayersIncludeBrushDraw();
    auto popped = manager_->popLayers();
    if (!popped) return;
    auto changed = SPXStickerManager::getChangedLayer_withNewLayer(before, *popped);
    canvas_->setStickerLayers(*popped);
    if (changed)
        canvas_->selectLayer(changed);
    else
        canvas_->selectNextLayer();
    auto selected = canvas_->selectingLayer();
    if (selected && SPXStickerLayer::isStatusChanged_compareLayer(kept, selected)) canvas_->resetLayerName(selected);
}

// Deletes the selected layer on each tap until the count reaches five with more than one layer
// left. From a count of 0 with eight layers, taps one to four delete one each, and tap five, with
// four left, opens the prompt instead. If only one layer is left by then, the tap deletes as
// usual.
void SPXLiveStampMenuView::stickerMenuViewDidTapTrash(Button*) {
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "deletebutton");
    if (!canvas_ || canvas_->isTouching()) return;
    if (canvas_->allClearCount() >= 0) canvas_->setAllClearCount(canvas_->allClearCount() + 1);
    if (canvas_->allClearCount() >= 5 && canvas_->layersCount() > 1) {
        // A negative count is not raised by further taps, so the prompt does not return on the
        // next one; it can come back once another button has set the count to 0.
        canvas_->setAllClearCount(-18);
        if (!canvas_->isTouching()) showClearAllPrompt(true);
        return;
    }
    if (!canvas_->selectingLayer()) return;
    if (auto parent = canvas_->superview()) parent->bringSubviewToFront(canvas_);
    canvas_->trashLayerWithNextSelection(true);
}

void SPXLiveStampMenuView::stickerMenuViewDidTapTrashLongPress(GestureRecognizer& recognizer) {
    // A long press reports several states; acting on Began alone keeps one press from opening more
    // than one prompt.
    if (recognizer.state() != GestureRecognizerState::Began || (canvas_ && canvas_->isTouching())) return;
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "clearallbutton");
    showClearAllPrompt(false);
}

// fromTap marks a prompt that took the place of a normal delete: cancelling it carries out that
// delete on the selected layer, while cancelling after a long press changes nothing. Both actions
// hold the canvas weakly, so an open alert does not keep it alive.
void SPXLiveStampMenuView::showClearAllPrompt(bool fromTap) {
    std::weak_ptr<SPXStickerCanvas> weakCanvas = canvas_;
    SPXCustomAlertView::initWithStyle(2)
        ->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
            SPXLocalizedString("Would you like to clear all?"), SPXLocalizedString("Cancel"),
            [weakCanvas, fromTap] {
                TapsyTracker::didClickWithAreaId_action("cmr_spc", "cancel");
                auto canvas = weakCanvas.lock();
                if (fromTap && canvas && canvas->selectingLayer()) canvas->trashLayerWithNextSelection(true);
            },
            SPXLocalizedString("alert_clear_all"),
            [weakCanvas] {
                TapsyTracker::didClickWithAreaId_action("cmr_spc", "clearall");
                auto canvas = weakCanvas.lock();
                if (!canvas) return;
                if (auto parent = canvas->superview()) parent->bringSubviewToFront(canvas);
                canvas->trashAllLayers();
            },
            true);
}

// ---- Photo-stamp road ----

void SPXLiveStampMenuView::dismissPresented() {
    if (auto screen = viewController_.lock()) screen->dismissViewControllerAnimated_completion(true);
}

// Starts the photo-stamp path. The pick comes back through
// galleryController_didFinishPickingMediaWithInfos, goes on to the shape crop, and ends in
// borderViewController_didFinishStampImage_withScale.
void SPXLiveStampMenuView::stickerMenuViewDidTapPhoto(Button*) {
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "photobutton");
    if (canvas_) canvas_->setAllClearCount(0);
    if (canvas_ && canvas_->isTouching()) return;
    if (auto d = delegate()) d->willAppearModalView(1);
    auto self = std::static_pointer_cast<SPXLiveStampMenuView>(shared_from_this());
    auto config = SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(
        viewController_.lock(), std::static_pointer_cast<SPXGalleryControllerDelegate>(self), true);
    if (SPXPostStampHistory::sharedHistory()->photoStampHistoryListCount() > 0) config = SPXGalleryHelper::setupCropToStampConfig(config);
    // Held in a member so that the menu keeps the gallery beyond this call; a later tap replaces
    // it.
    galleryController_ = newGalleryController(std::static_pointer_cast<SPXGalleryControllerDelegate>(self));
    galleryController_->setShouldSaveLastState(true);
    galleryController_->launchGalleryWithConfig(config);
    if (canvas_) canvas_->deselectLayer();
}

std::shared_ptr<SPXGalleryController> SPXLiveStampMenuView::newGalleryController(
    std::weak_ptr<SPXGalleryControllerDelegate> delegate) {
    return SPXGalleryController::initWithDelegate(std::move(delegate));
}

void SPXLiveStampMenuView::stickerMenuViewDidTapDraw(Button*) {
    if (auto d = delegate()) d->willAppearModalView(2);
    // The maker works on a context of this menu's canvas alone: no editor, no photo background.
    auto context = std::make_shared<SPXImageEditContext>();
    context->stickerManager = manager_;
    if (canvas_) canvas_->attachToEditContext(*context);
    auto screen = SPXPostBrushStampViewController::create(context);
    if (auto controller = viewController_.lock()) controller->presentViewController_animated_completion(screen, true);
    if (canvas_) canvas_->deselectLayer();
}

void SPXLiveStampMenuView::galleryController_didFinishPickingMediaWithInfos(
    SPXGalleryController* gallery, const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) {
    TapsyTracker::didClickWithAreaId_action("cmr_pts", "photoselect");
    // Only the first pick counts. An empty list, a null entry or one without an asset is ignored,
    // and nothing is dismissed.
    auto first = infos.empty() ? nullptr : infos.front();
    if (!first || !first->hasAsset()) return;
    auto image = first->fullScreenImage();
    if (!image) {
        // No picture at all is no small picture: the photo cannot be opened, and the picker stays.
    SPXActivityHUD::dismiss();
        SPXGalleryHelper::showCannotBeOpenedAlert();
        return;
    }
    // Both sides of the screen-sized image must reach 200.
    if (image->size().width >= 200 && image->size().height >= 200) {
        goToShapeCropView_imagePickerController(image, gallery ? gallery->imagePickerController() : nullptr);
        return;
    }
    SPXActivityHUD::dismiss();
    SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("Less than 200px in width or height"), true);
}

void SPXLiveStampMenuView::galleryControllerDidCancel(SPXGalleryController*) {
    TapsyTracker::didClickWithAreaId_action("cmr_pta", "cancelbutton");
    dismissPresented();
}

void SPXLiveStampMenuView::imagePickerController_didFinishPickingMediaWithInfo(ViewController* picker,
                                                                               const SPXImagePickerInfo& info) {
    TapsyTracker::didClickWithAreaId_action("cmr_pts", "photoselect");
    auto navigation = picker ? std::dynamic_pointer_cast<NavigationController>(picker->shared_from_this()) : nullptr;
    goToShapeCropView_imagePickerController(info.originalImage, navigation);
}

void SPXLiveStampMenuView::imagePickerControllerDidCancel(ViewController*) {
    TapsyTracker::didClickWithAreaId_action("cmr_pts", "cancelbutton");
    dismissPresented();
}

// Sets up the shape crop and pushes it on the picker's own navigation stack. That push is the only
// way the screen is shown here, so the step needs a non-null picker to continue.
void SPXLiveStampMenuView::goToShapeCropView_imagePickerController(const ImagePtr& image,
                                                                   const std::shared_ptr<NavigationController>& picker) {
    if (!image) return;
    auto crop = SPXImageShapeCropViewController::create();
    crop->setDelegate(std::static_pointer_cast<SPXImageShapeCropViewControllerDelegate>(
        std::static_pointer_cast<SPXLiveStampMenuView>(shared_from_this())));
    // Pixels, not points: an image of 1000 by 750 at scale 2 gives 2000 by 1500. The size comes
    // from the image as picked, before the resize below.
    crop->setEditImageSize(platform::graphics::Size(image->size().width * image->scale(), image->size().height * image->scale()));
    crop->setIsLiveStampMode(true);
    crop->setOriginalImage(UIImageSPXAdditions::resizeImageMaximum2560(image));
    if (picker) picker->pushViewController_animated(crop, true);
}

void SPXLiveStampMenuView::borderViewController_willSaveImageShapeCropFrameAtIndex_frameWidth(
    SPXBorderViewController*, std::int32_t index, float width) {
    // Remembered so that the previousSelected getters can offer the same border again, until
    // resetImageShapeCropFrame sets both values to 0.
    setImageShapeCropFrame(index, width);
}

void SPXLiveStampMenuView::borderViewController_didFinishStampImage_withScale(SPXBorderViewController*,
                                                                              const ImagePtr& image, float scale) {
    // Comes first so that the screens close even if no image was delivered.
    dismissPresented();
    if (!image || !canvas_) return;
    SPXPostStampHistory::sharedHistory()->addPhotoStampImage_withScale(image, scale);
    canvas_->updateWithPhotoStamp_scale(image, scale);
    createAtTheCentre();
}

void SPXLiveStampMenuView::handleShowMenu() {
    if (isShowNewMark_) animateButtonForNewMark(true);
}

void SPXLiveStampMenuView::setGesturesEnabled(bool enabled) {
    // Covers the same two levels that init wired, the menu and its direct subviews; without the
    // second loop, presses and drags on the buttons would stay active.
    for (const auto& recognizer : gestureRecognizers()) recognizer->setEnabled(enabled);
    for (const auto& view : subviews())
        for (const auto& recognizer : view->gestureRecognizers()) recognizer->setEnabled(enabled);
}

void SPXLiveStampMenuView::resetImageShapeCropFrame() {
    shapeCropFrameIndex_ = 0;
    shapeCropFrameWidth_ = 0;
}
