/*
 * Builds the row of five stamp-mode buttons and runs what they trigger in the photo editor. A tap
 * goes from a button to its action method, which opens the decoration picker or the gallery,
 * forwards to the delegate, or deletes on the sticker canvas. Items picked from the lists are
 * placed by placeItem, while a gallery photo passes through the shape crop and border steps before
 * it is staged. The canvas's clear count is shared state: Trash raises it, Stamp and Photo reset
 * it. init must run on an object already owned by a shared_ptr, which create ensures.
 */
#include "decorations/SPXStaticStampMenuView.h"

#include <cmath>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostStampHistory.h"
#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "decorations/SPXSkinManager+Decorations.h"
#include "decorations/SPXStampIdNumber.h"
#include "decorations/SPXStickerCanvas.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "foundation/UIViewTTCategory.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "frames/SPXStaticFrameController.h"
#include "gallery/SPXGalleryHelper.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXBaseNavigationController.h"
#include "ui/SPXCustomAlertView.h"

using namespace platform::ui;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::graphics::Size;

// ---- Base menu ----

SPXStickerMenuView::SPXStickerMenuView(const Rect& frame) : SPXStampMenuViewContract(frame) {}

// Creates the buttons, which are null until this has run; the title, trash and binding methods
// dereference them without a check.
void SPXStickerMenuView::init() {
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // Five 47-wide buttons take 235 and 7 more are set aside, and the rest is split into six
    // whole-number gaps. At width 320 the gap is 78 / 6 = 13, so the buttons start at x = 16, 76,
    // 136, 196 and 256. At width 375, 133 / 6 is cut to 22 and the first starts at 25.
    const float gap = std::trunc((width - 235 - 7) / 6);
    auto make = [&](int index) {
        auto button = UIButtonSPXAdditions::createTextButton();
        button->setFrame(Rect(gap + 3 + index * (gap + 47), 24, 47, 59));
        addSubview(button);
        return button;
    };
    stickerButton_ = make(0);
    photoButton_ = make(1);
    drawButton_ = make(2);
    // Kept as the base for the widened French frame, so that repeated calls of updateMenuText()
    // don't widen or shift the button further each time.
    drawFrame_ = drawButton_->frame();
    undoButton_ = make(3);
    trashButton_ = make(4);
    SPXSkinManager::setEditStampButtonSticker(stickerButton_);
    SPXSkinManager::setEditStampButtonPhoto(photoButton_);
    SPXSkinManager::setEditStampButtonDraw(drawButton_);
    // Undo and Delete start disabled. This class never enables them itself; undoButton() and
    // trashButton() hand them out so that the owner can.
    undoButton_->setEnabled(false);
    SPXSkinManager::setEditStampButtonUndo(undoButton_);
    trashButton_->setEnabled(false);
    SPXSkinManager::setEditStampButtonTrash(trashButton_);
    updateMenuText();
}

void SPXStickerMenuView::updateMenuText() {
    stickerButton_->setTitle_forState(SPXLocalizedString("Stamp"), kControlStateNormal);
    photoButton_->setTitle_forState(SPXLocalizedString("Photo"), kControlStateNormal);
    drawButton_->setTitle_forState(SPXLocalizedString("Brush Draw"), kControlStateNormal);
    undoButton_->setTitle_forState(SPXLocalizedString("Undo"), kControlStateNormal);
    // The French layout adds 2 points on each side of the draw button, 47 becoming 51, so its
    // centre stays where it was.
    if (SPXSettings::getQBLanguageCode() == "fr") {
        drawButton_->setFrame(Rect(drawFrame_.origin.x - 2, drawFrame_.origin.y, 51, drawFrame_.size.height));
        trashButton_->setTitleEdgeInsets(EdgeInsets{39, -2, 0, -1});
    } else {
        // Set again on each call, so the French insets don't remain on the trash button after a
        // language change.
        trashButton_->setTitleEdgeInsets(EdgeInsets{39, 1, 0, 0});
    }
    trashButton_->setTitle_forState(SPXLocalizedString("Delete"), kControlStateNormal);
}

// Records the state for isTrashOpen() and swaps the button's skin; it deletes nothing and doesn't
// enable the button.
void SPXStickerMenuView::setTrashOpen(bool open) {
    trashOpen_ = open;
    if (open)
        SPXSkinManager::setEditStampButtonTrashOpen(trashButton_);
    else
        SPXSkinManager::setEditStampButtonTrash(trashButton_);
}

// Goes over the direct subviews and skips those that aren't buttons. It switches user interaction
// rather than the enabled state, so a disabled Undo or Delete is still disabled after the menu is
// unlocked.
void SPXStickerMenuView::setEnabled(bool enabled) {
    for (const auto& view : subviews())
        if (std::dynamic_pointer_cast<Button>(view)) view->setUserInteractionEnabled(enabled);
}

// Returns false before init() has built the buttons. The trash button can stand for the whole menu
// because setEnabled() gives all five the same value.
bool SPXStickerMenuView::isEnabled() const { return trashButton_ && trashButton_->isUserInteractionEnabled(); }

// Removes a blink that may still be running before applying the new setting, so repeated calls
// begin from the same state.
void SPXStickerMenuView::animateButtonForNewMark(bool show) {
    UIViewTTCategory::removeBlinkAnimation(stickerButton_.get());
    UIViewTTCategory::blinkAnimation(stickerButton_.get(), show);
}

// ---- Editor menu ----

SPXStaticStampMenuView::SPXStaticStampMenuView(const Rect& frame, const std::shared_ptr<SPXImageEditContext>& context)
    : SPXStickerMenuView(frame), editContext_(context) {
    tableState_.moveToSectionId = 0;  // a new menu starts with every field 0
}

// Construction and init() are separate because init() calls shared_from_this(), which works only
// once a shared_ptr owns the object; inside the constructor it would throw std::bad_weak_ptr.
std::shared_ptr<SPXStaticStampMenuView> SPXStaticStampMenuView::create(
    const Rect& frame, const std::shared_ptr<SPXImageEditContext>& context) {
    auto menu = std::make_shared<SPXStaticStampMenuView>(frame, context);
    menu->init();
    return menu;
}

// The button is null if the menu is destroyed without init() having run.
SPXStaticStampMenuView::~SPXStaticStampMenuView() {
    if (stickerButton_) UIViewTTCategory::removeBlinkAnimation(stickerButton_.get());
}

// The base init has to come first, since the tap bindings and the long press below attach to
// buttons it creates.
void SPXStaticStampMenuView::init() {
    SPXStickerMenuView::init();
    auto self = std::static_pointer_cast<SPXStaticStampMenuView>(shared_from_this());
    // The callbacks capture this weak pointer; a strong one would let the menu's own buttons and
    // recognizer keep the menu alive.
    std::weak_ptr<SPXStaticStampMenuView> weak = self;
    setExclusiveTouch(true);
    bindButtonActions(weak);
    auto press = std::make_shared<LongPressGestureRecognizer>(
        std::static_pointer_cast<platform::foundation::Object>(self), "stickerMenuViewDidTapTrashLongPress:",
        [weak](GestureRecognizer& recognizer) {
            if (auto menu = weak.lock()) menu->stickerMenuViewDidTapTrashLongPress(recognizer);
        });
    press->setDelegate(std::static_pointer_cast<GestureRecognizerDelegate>(self));
    // Holding Delete for 0.3 seconds asks to clear all, without the repeated taps that
    // stickerMenuViewDidTapTrash() counts.
    press->setMinimumPressDuration(0.3);
    trashButton_->addGestureRecognizer(press);
    trashLongPress_ = press;
}

// An object that doesn't implement the frame table delegate interface casts to null, which clears
// the delegate instead of keeping the previous one.
void SPXStaticStampMenuView::setFrameDelegate(const std::shared_ptr<platform::foundation::Object>& frameTool) {
    frameDelegate_ = std::dynamic_pointer_cast<SPXPostFrameTableViewControllerDelegate>(frameTool);
}

// Looked up anew on each call because the menu holds the context weakly. The result is null when
// the context is gone or its canvas is of another type, so callers check it.
std::shared_ptr<SPXStickerCanvas> SPXStaticStampMenuView::canvas() const {
    auto context = editContext();
    return context ? std::dynamic_pointer_cast<SPXStickerCanvas>(context->stickerCanvas) : nullptr;
}

std::shared_ptr<ViewController> SPXStaticStampMenuView::editorScreen() const {
    auto context = editContext();
    return context ? context->viewController() : nullptr;
}

void SPXStaticStampMenuView::dismissPicker() {
    if (auto screen = editorScreen()) screen->dismissViewControllerAnimated_completion(true);
}

// ---- Buttons ----

void SPXStaticStampMenuView::stickerMenuViewDidTapSticker(Button* sender) {
    // A null sender means the action was called from code rather than by a button, so no click is
    // reported.
    if (sender) TapsyTracker::didClickWithAreaId_action("cmr_stp", "stickerbutton");
    auto c = canvas();
    // The reset comes before the touch check, so a tap that is otherwise ignored still ends a run
    // of Delete taps.
    if (c) c->setAllClearCount(0);
    if (c && c->isTouching()) return;
    // A missing canvas doesn't prevent the picker from opening; only the layer deselection depends
    // on it.
    presentDecoPicker();
    if (c) c->deselectLayer();
}

// Chooses between the stamp list alone and the full picker with frames. Both receive the saved
// tableState_ and report back to this menu as their delegate.
void SPXStaticStampMenuView::presentDecoPicker() {
    auto screen = editorScreen();
    auto self = std::static_pointer_cast<SPXStaticStampMenuView>(shared_from_this());
    // The collage editor (the editor whose tool hub is in collage mode) offers the stamp list alone,
    // in a navigation controller of its own.
    if (auto editor = std::dynamic_pointer_cast<SPXImageEditViewDelegate>(screen); editor && editor->hubEditMode() == 2) {
        auto stamps = std::make_shared<SPXPostStampTableViewController>(tableState_);
        stamps->setIsOnlyShowStampList(true);
        stamps->setDelegate(std::static_pointer_cast<SPXPostStampTableViewControllerDelegate>(self));
        auto navigation = SPXBaseNavigationController::initWithRootViewController(stamps);
        SPXSkinManager::setCommonNavigationTitleBar(navigation->navigationBar());
        // The screen can't be null in this branch: casting a null screen gives a null editor, and
        // the condition would have failed.
        screen->presentViewController_animated_completion(navigation, true, nullptr);
        return;
    }
    // The frame list opens where the frame tool last left it, over the photo being edited.
    auto frameTool = std::dynamic_pointer_cast<SPXStaticFrameController>(frameDelegate_.lock());
    // If the frame delegate is gone or isn't an SPXStaticFrameController, the frame list gets a
    // default table state.
    auto picker = std::make_shared<SPXPostShopViewController>(std::static_pointer_cast<SPXPostStampTableViewControllerDelegate>(self),
                                                              tableState_, frameDelegate_,
                                                              frameTool ? frameTool->tableState() : SPXFrameTableState{});
    // The photo view has to be handed over before the picker is presented, and only when both the
    // frame list and the edit context exist.
    if (auto frames = std::dynamic_pointer_cast<SPXPostFrameTableViewController>(picker->frameTableViewController()))
        if (auto context = editContext()) frames->stagePhotoView = context->stagePhotoView;
    if (screen) screen->presentViewController_animated_completion(picker, true, nullptr);
}

void SPXStaticStampMenuView::stickerMenuViewDidTapPhoto(Button*) {
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "photobutton");
    auto c = canvas();
    if (c) c->setAllClearCount(0);
    // While a finger is still on the canvas the tap opens nothing, though the click is reported
    // and the clear count is already 0.
    if (c && c->isTouching()) return;
    auto self = std::static_pointer_cast<SPXStaticStampMenuView>(shared_from_this());
    auto config = SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(
        editorScreen(), std::static_pointer_cast<SPXGalleryControllerDelegate>(self), true);
    // The stamp crop setup is added to the configuration only when the photo stamp history holds
    // at least one entry.
    if (SPXPostStampHistory::sharedHistory()->photoStampHistoryListCount() > 0) config = SPXGalleryHelper::setupCropToStampConfig(config);
    // Stored in a member so that the controller outlives this method while the user picks; a
    // second tap replaces the earlier one.
    galleryController_ = newGalleryController(std::static_pointer_cast<SPXGalleryControllerDelegate>(self));
    galleryController_->setShouldSaveLastState(true);
    galleryController_->launchGalleryWithConfig(config);
    if (c) c->deselectLayer();
}

std::shared_ptr<SPXGalleryController> SPXStaticStampMenuView::newGalleryController(
    std::weak_ptr<SPXGalleryControllerDelegate> delegate) {
    return SPXGalleryController::initWithDelegate(std::move(delegate));
}

// Drawing belongs to the delegate, so without one the tap does nothing.
void SPXStaticStampMenuView::stickerMenuViewDidTapDraw(Button*) {
    if (auto d = delegate()) d->handleDrawButton();
}

// The menu keeps no undo history of its own; the click is reported even if no delegate is there to
// handle it.
void SPXStaticStampMenuView::stickerMenuViewDidTapUndo(Button*) {
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "undobutton");
    if (auto d = delegate()) d->handleUndoButton();
}

// Deletes the selected layer, but turns to the clear-all prompt after repeated taps. From a count
// of 0, taps one to four raise it to 4 and delete as usual; the fifth makes it 5 and, if at least
// two layers remain, shows the prompt instead of deleting.
void SPXStaticStampMenuView::stickerMenuViewDidTapTrash(Button*) {
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "deletebutton");
    auto c = canvas();
    if (!c || c->isTouching()) return;
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->bringCanvasViewToFront();
    // The count rises even when no layer is selected. A negative count is left alone, which is how
    // the prompt stays off after it has been shown once.
    if (c->allClearCount() >= 0) c->setAllClearCount(c->allClearCount() + 1);
    if (c->allClearCount() >= 5 && c->layersCount() >= 2) {
        // Being below zero, this value stops the counting above, so later taps simply delete.
        // Tapping Stamp or Photo sets the count back to 0 and makes the prompt possible again.
        c->setAllClearCount(-18);
        showClearAllPrompt(true);
        return;
    }
    // The delegate is told after the layer has been deleted, and only if there was a selected
    // layer to delete.
    if (c->selectingLayer()) {
        c->trashLayerWithNextSelection(true);
        if (auto d = delegate()) d->handleTrashButton();
    }
}

void SPXStaticStampMenuView::stickerMenuViewDidTapTrashLongPress(GestureRecognizer& recognizer) {
    // A long press recognizer reports several states during one press; acting on Began alone shows
    // a single prompt per press.
    if (recognizer.state() != GestureRecognizerState::Began) return;
    showClearAllPrompt(false);
}

// Serves both the repeated taps and the long press. The flag matters only for Cancel: after taps
// it carries out the deletion that the fifth tap skipped, after a long press it leaves the layers
// as they are.
void SPXStaticStampMenuView::showClearAllPrompt(bool fromTap) {
    TapsyTracker::didClickWithAreaId_action("cmr_stp", "clearallbutton");
    auto c = canvas();
    // The long press relies on this check, as its handler makes none; the tap handler has already
    // made the same one.
    if (c && c->isTouching()) return;
    std::weak_ptr<SPXStaticStampMenuView> weak = std::static_pointer_cast<SPXStaticStampMenuView>(shared_from_this());
    auto alert = SPXCustomAlertView::initWithStyle(2);
    alert->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        SPXLocalizedString("Would you like to clear all?"), SPXLocalizedString("Cancel"),
        [weak, fromTap] {
            TapsyTracker::didClickWithAreaId_action("cmr_stc", "cancel");
            auto menu = weak.lock();
            auto c = menu ? menu->canvas() : nullptr;
            // A tap that reached the prompt still deletes the selected layer.
            if (fromTap && c && c->selectingLayer()) c->trashLayerWithNextSelection(true);
        },
        SPXLocalizedString("alert_clear_all"),
        [weak] {
            // The alert can outlive the menu, so both actions lock the weak pointer when they run
            // and look up the canvas then, not when the prompt is built.
            auto menu = weak.lock();
            if (!menu) return;
            auto context = menu->editContext();
            if (auto editor = context ? context->editViewDelegate() : nullptr) editor->bringCanvasViewToFront();
            TapsyTracker::didClickWithAreaId_action("cmr_stc", "clearall");
            if (auto c = menu->canvas()) c->trashAllLayers();
        },
        true);
}

// ---- Picker results ----

void SPXStaticStampMenuView::placeItem(const std::function<void()>& recordHistory,
                                       const std::function<void(SPXStickerCanvas&)>& stage) {
    // The order matters: the delegate checks its menu first, the history entry is written before
    // staging because photo stamps are staged by their id in that history, and the sticker is
    // created last from what was staged. Without a canvas, the history entry and edit mode 7 still
    // take effect. Both callbacks run before this returns, so callers may capture locals by
    // reference.
    if (auto d = delegate()) d->checkCurrentMenu();
    recordHistory();
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->setEditMode(7);
    if (auto c = canvas()) {
        stage(*c);
        c->createNewStickerWithAnimation(true);
    }
}

namespace {

std::shared_ptr<SPXPostStampHistory> stampHistory() { return SPXPostStampHistory::sharedHistory(); }

}  // namespace

// The delegate is notified and the picker closed before the item is examined, so an item of an
// unexpected type still closes the picker but places nothing.
void SPXStaticStampMenuView::postStampTableViewController_didFinishWithStamp(List*, const Item& item) {
    if (auto d = delegate()) d->handleDidUpdateNewMark();
    dismissPicker();
    auto stamp = std::dynamic_pointer_cast<SPXCamStampV2>(item);
    if (!stamp) return;
    placeItem([&] { stampHistory()->addStamp(stamp); },
              [&](SPXStickerCanvas& c) { c.updateWithStamp(stamp); });
}

// Takes the same path as a plain stamp, except that the image supplied by the list is staged
// together with it. Only the stamp is written to the history.
void SPXStaticStampMenuView::postStampTableViewController_didFinishWithDateStamp_image(List*, const Item& item,
                                                                                      const ImagePtr& image) {
    if (auto d = delegate()) d->handleDidUpdateNewMark();
    dismissPicker();
    auto stamp = std::dynamic_pointer_cast<SPXCamStampV2>(item);
    if (!stamp) return;
    placeItem([&] { stampHistory()->addStamp(stamp); },
              [&](SPXStickerCanvas& c) { c.updateWithDateStamp_dateImage(stamp, image); });
}

void SPXStaticStampMenuView::postStampTableViewController_didFinishWithClockStamp_image(List* list, const Item& item,
                                                                                       const ImagePtr& image) {
    // A clock stamp is staged exactly like a date stamp.
    postStampTableViewController_didFinishWithDateStamp_image(list, item, image);
}

void SPXStaticStampMenuView::postStampTableViewController_didFinishWithPhotoStamp(List*, const Item& item) {
    dismissPicker();
    // Photo, brush and external stamps arrive as wrapped ids. An item without an id ends here,
    // with the picker already closed and no history entry made.
    const auto id = SPXStampIdNumber::idOf(item);
    if (!id) return;
    placeItem([&] { stampHistory()->addPhotoStampId(*id); },
              [&](SPXStickerCanvas& c) { c.updateWithPhotoStampInHistory(*id); });
}

void SPXStaticStampMenuView::postStampTableViewController_didFinishWithBrushStamp(List*, const Item& item) {
    dismissPicker();
    const auto id = SPXStampIdNumber::idOf(item);
    if (!id) return;
    // Brush stamps are recorded in a history of their own, apart from the stamp history used by
    // the other kinds.
    placeItem([&] { SPXPostBrushHistory::sharedHistory()->addStampNumber(*id); },
              [&](SPXStickerCanvas& c) { c.updateWithBrushStamp(*id); });
}

// Works like a photo stamp and is staged through the same canvas call, but the section id is
// stored with the stamp id.
void SPXStaticStampMenuView::postStampTableViewController_didFinishWithExternalStamp_withSectionId(
    List*, const Item& item, std::int32_t sectionId) {
    dismissPicker();
    const auto id = SPXStampIdNumber::idOf(item);
    if (!id) return;
    placeItem(
        [&] {
            auto h = stampHistory();
            // The bundle id is only needed for the click report. When the section has none, the
            // reported document id is \"_appcorp_(null)\" and the stamp is still added.
            const auto bundle = h->externalBundleId(sectionId);
            TapsyTracker::didClickWithAreaId_action_documentId("cmr_stp", "pastesticker",
                                                               "_appcorp_" + bundle.value_or("(null)"));
            h->addExternalStampId_withSectionId(*id, sectionId);
        },
        [&](SPXStickerCanvas& c) { c.updateWithPhotoStampInHistory(*id); });
}

void SPXStaticStampMenuView::postStampTableViewController_didFinishWithTableState(List*,
                                                                                 const SPXStampTableState& state) {
    // Passed to the next picker that presentDecoPicker() builds, which carries the list's state
    // from one opening to the next.
    tableState_ = state;
}

// ---- Photo-stamp road ----

void SPXStaticStampMenuView::galleryController_didFinishPickingMediaWithInfos(
    SPXGalleryController* gallery, const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) {
    TapsyTracker::didClickWithAreaId_action("cmr_pts", "photoselect");
    // Only the first picked entry is used. An empty selection, a null entry or one without an
    // asset returns quietly and leaves the gallery open.
    auto first = infos.empty() ? nullptr : infos.front();
    if (!first || !first->hasAsset()) return;
    auto image = first->fullScreenImage();
    if (!image) {
        // No picture at all is no small picture: the photo cannot be opened, and the picker stays.
        SPXGalleryHelper::showCannotBeOpenedAlert();
        return;
    }
    // Both sides of the screen-sized image must reach 200.
    if (image->size().width >= 200 && image->size().height >= 200) {
        goToShapeCropView_imagePickerController(image, gallery ? gallery->imagePickerController() : nullptr);
        return;
    }
    SPXCustomAlertView::init()->showMessage_animated(SPXLocalizedString("Less than 200px in width or height"), true);
}

void SPXStaticStampMenuView::galleryControllerDidCancel(SPXGalleryController*) {
    TapsyTracker::didClickWithAreaId_action("cmr_pts", "cancelbutton");
    dismissPicker();
}

// The crop step is given the size of the photo being edited, whereas the gallery road passes the
// size of the picked image. Without an editor it is a default Size.
void SPXStaticStampMenuView::imagePickerController_didFinishPickingMediaWithInfo(ViewController* picker,
                                                                                 const SPXImagePickerInfo& info) {
    TapsyTracker::didClickWithAreaId_action("cmr_pts", "photoselect");
    auto context = editContext();
    auto editor = context ? context->editViewDelegate() : nullptr;
    const Size size = editor ? editor->calculateEditImageSize() : Size();
    // A picker that isn't a navigation controller casts to null, and then no crop step is pushed.
    pushShapeCropStep(info.originalImage, size, dynamic_cast<NavigationController*>(picker));
}

void SPXStaticStampMenuView::imagePickerControllerDidCancel(ViewController*) {
    TapsyTracker::didClickWithAreaId_action("cmr_pts", "cancelbutton");
    dismissPicker();
}

void SPXStaticStampMenuView::goToShapeCropView_imagePickerController(const ImagePtr& image,
                                                                     const std::shared_ptr<NavigationController>& picker) {
    if (!image) return;
    // Multiplies the image's size by its scale to get pixels: 300 by 400 at scale 2 gives 600 by
    // 800.
    const Size pixels(image->size().width * image->scale(), image->size().height * image->scale());
    pushShapeCropStep(image, pixels, picker.get());
}

// Both photo roads end here. The delegate, edit size and image are set before the push, so the
// crop step has them when it appears. This menu is the delegate and gets the later border
// callbacks.
void SPXStaticStampMenuView::pushShapeCropStep(const ImagePtr& image, Size editSize, NavigationController* navigation) {
    auto crop = SPXImageShapeCropViewController::create();
    crop->setDelegate(std::static_pointer_cast<SPXImageShapeCropViewControllerDelegate>(
        std::static_pointer_cast<SPXStaticStampMenuView>(shared_from_this())));
    crop->setEditImageSize(editSize);
    crop->setOriginalImage(UIImageSPXAdditions::resizeImageMaximum2560(image));
    // Without a navigation controller the prepared step is simply released when the method
    // returns.
    if (navigation) navigation->pushViewController_animated(crop, true);
}

// The menu stores neither the frame index nor the width. It passes them to the delegate, and the
// two getters below ask the same delegate for them.
void SPXStaticStampMenuView::borderViewController_willSaveImageShapeCropFrameAtIndex_frameWidth(
    SPXBorderViewController*, std::int32_t index, float width) {
    if (auto d = delegate()) d->staticStampMenuView_willSaveImageShapeCropFrameAtIndex_width(this, index, width);
}

std::int32_t SPXStaticStampMenuView::previousSelectedImageShapeCropFrameIndex() {
    auto d = delegate();
    // Without a delegate the index falls back to 0, as does the width below.
    return d ? d->previousSelectedImageShapeCropFrameIndex() : 0;
}

float SPXStaticStampMenuView::previousSelectedImageShapeCropFrameWidth() {
    auto d = delegate();
    return d ? d->previousSelectedImageShapeCropFrameWidth() : 0;
}

// Ends the photo road. It doesn't go through placeItem because it has a finished image and scale
// instead of an id, and it also resets the editor's zoom before switching to edit mode 7.
void SPXStaticStampMenuView::borderViewController_didFinishStampImage_withScale(SPXBorderViewController*,
                                                                                const ImagePtr& image, float scale) {
    dismissPicker();
    // A null image closes the picker and changes neither the history nor the canvas.
    if (!image) return;
    stampHistory()->addPhotoStampImage_withScale(image, scale);
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) {
        editor->resetZoomScale_animated(false, false);
        editor->setEditMode(7);
    }
    if (auto c = canvas()) {
        // The scale stored in the history is the one staged here, so both hold the same image and
        // scale.
        c->updateWithPhotoStamp_scale(image, scale);
        c->createNewStickerWithAnimation(true);
    }
}
