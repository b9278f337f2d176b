/*
 * Turns what the sticker canvas and the undo manager report into editor state: the hub's menu and
 * buttons, cover views, scroll clipping, the z-order buttons and undo snapshots. Canvas, manager
 * and screen are looked up through editContext() on each call, so most steps do nothing when the
 * context or one of its parts is missing. A typical edit runs from a canvas callback through
 * changeEditMenu(), which may hand the canvas to another tool, to pushSnapshot(), and
 * handleUndoButton() walks back through those snapshots. initStickerController() has to run before
 * the z-order buttons can exist, and takeDelegates() runs again whenever the tool becomes active,
 * since the tools share one canvas and one manager.
 */
#include "decorations/SPXStaticStickerController.h"

#include <cmath>

#include "decorations/SPXLayerZPositionHelper.h"
#include "decorations/SPXStickerCanvas.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXStaticControllerProtocol.h"
#include "editkit/SPXStickerLayer.h"
#include "filters/SPXImageManualHelper.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"

namespace A = SPXStickerLayerAttributes;
using namespace platform::ui;
using platform::graphics::Point;
using platform::graphics::Rect;

// The z-order buttons ask the canvas through this bridge (the canvas answers their questions).
class SPXStickerZOrderBridge : public SPXLayerZPositionHelperProtocol {
public:
    // Weak, so the bridge does not keep the canvas alive. Once the canvas is gone both questions
    // answer false and a move request is dropped.
    std::weak_ptr<SPXStickerCanvas> canvas;
    bool isSelectedLayerTop() override {
        auto c = canvas.lock();
        return c && c->isSelectedLayerTop();
    }
    bool isSelectedLayerBottom() override {
        auto c = canvas.lock();
        return c && c->isSelectedLayerBottom();
    }
    void sendSelectingLayerOfZPositionTo(const std::string& direction) override {
        if (auto c = canvas.lock()) c->sendSelectingLayerOfZPositionTo(direction);
    }
};

SPXStaticStickerController::~SPXStaticStickerController() {
    // The concrete tool's part is already destroyed here, so nothing that goes through
    // editContext() or controlDelegate() may be called. Cancelling needs only the address, which
    // delayedPerformTarget() gives without a virtual call.
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(delayedPerformTarget());
    zHelper_.reset();
}

void SPXStaticStickerController::initStickerController() {
    // Reaches the concrete tool through virtual calls, so this cannot run from a constructor of
    // this base.
    takeDelegates();
    auto context = editContext();
    if (!context) return;
    zBridge_ = std::make_shared<SPXStickerZOrderBridge>();
    // The bridge keeps the canvas it is given here, whereas canvas() asks the context afresh each
    // time.
    zBridge_->canvas = context->stickerCanvas;
    zHelper_ = SPXLayerZPositionHelper::create(context);
    zHelper_->setProtocol(zBridge_);
}

std::shared_ptr<SPXStickerCanvas> SPXStaticStickerController::canvas() const {
    auto context = editContext();
    // Null both when there is no context and when the context's canvas is of another type; callers
    // check the one result for both cases.
    return context ? std::dynamic_pointer_cast<SPXStickerCanvas>(context->stickerCanvas) : nullptr;
}

std::shared_ptr<SPXStickerManager> SPXStaticStickerController::manager() const {
    auto context = editContext();
    return context ? std::dynamic_pointer_cast<SPXStickerManager>(context->stickerManager) : nullptr;
}

std::shared_ptr<View> SPXStaticStickerController::editorView() const {
    auto context = editContext();
    auto screen = context ? context->viewController() : nullptr;
    return screen ? screen->view() : nullptr;
}

void SPXStaticStickerController::takeDelegates() {
    auto self = stickerControllerSelf();
    // Without a shared pointer to the tool there is nothing to register, and the present delegates
    // stay in place.
    if (!self) return;
    if (auto c = canvas()) c->setDelegate(std::static_pointer_cast<SPXStickerCanvasDelegate>(self));
    if (auto m = manager()) m->setDelegate(std::static_pointer_cast<SPXStickerManagerDelegate>(self));
}

// Each call adds one undo step, so a user action that should undo in one tap must reach this
// exactly once. Nothing is pushed unless both the canvas and the manager are there.
void SPXStaticStickerController::pushSnapshot() {
    auto c = canvas();
    auto m = manager();
    if (c && m) m->pushLayers(c->stickerLayersIncludeBrushDraw());
}

void SPXStaticStickerController::checkSaveImageChanged() {
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
}

void SPXStaticStickerController::setEditMode(std::int32_t mode) {
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->setEditMode(mode);
}

void SPXStaticStickerController::showZButtons(bool show) {
    if (zHelper_) zHelper_->showLayerZPositionButton(show);
}

// Compares with exactly 1.0, so a zoom of 1.01 already counts as zoomed in. With no scroll view
// there is nothing to zoom, hence true.
bool SPXStaticStickerController::isZoomScaleOfCanvasScrollViewMinimum() const {
    auto context = editContext();
    auto scroll = context ? context->canvasScrollView : nullptr;
    return !scroll || scroll->zoomScale() == 1.0f;
}

void SPXStaticStickerController::bringToControlButtonToFront() {
    if (zHelper_) zHelper_->bringLayerZPositionButtonViewToFront();
}

// ---- Tool steps ----

void SPXStaticStickerController::setupView(const std::shared_ptr<View>&) {
    auto context = editContext();
    auto screen = context ? context->viewController() : nullptr;
    auto c = canvas();
    if (screen && c && !detailPanel_) {
        const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
        const float H = Screen::mainScreen()->bounds().size.height;
        // The panel ends where the 160 point menu strip starts. On a screen 800 high its top is
        // 800 - 160 - 34 - 106 = 500 and its bottom 640. showStickerManualView_animated() works
        // out the same open frame, and line up with the 140 margin given to the canvas below, so
        // change them together.
        detailPanel_ = SPXStaticStickerDetailMenuView::create(Rect(0, H - 160 - 34 - 106, W, 140), c, manager());
        detailPanel_->setDelegate(std::static_pointer_cast<SPXStaticStickerDetailMenuViewDelegate>(stickerControllerSelf()));
        detailPanel_->setHidden(true);
        screen->view()->addSubview(detailPanel_);
    }
    if (zHelper_) {
        zHelper_->setupButtons();
        if (auto view = zHelper_->layerZPositionButtonView()) view->setTag(kLayerZPositionButtonViewTag);
    }
    // Matches the height of the open detail panel.
    if (c) c->setAdjustmentDetailMarginHeight(140);
}

void SPXStaticStickerController::handleEditMenuChanged() {
    // Another tool may have been the delegate of the canvas and the manager in the meantime, so
    // both are taken back before anything else.
    takeDelegates();
    if (auto c = canvas()) c->setIsPinchAndRotateMode(false);
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) {
        // Mode 7 is also what the detail panel returns to when it closes or saves; 8 is set while
        // it opens.
        editor->setEditMode(7);
        editor->handleEditMenuChanged();
    }
}

void SPXStaticStickerController::handleEditMenuPreprocessing() {
    if (detailPanel_ && !detailPanel_->isHidden()) {
        // Hidden directly, without the closing animation of showStickerManualView_animated(), so
        // that no completion block is left to run after the tool has been left.
        detailPanel_->setHidden(true);
        auto context = editContext();
        auto scroll = context ? context->canvasScrollView : nullptr;
        if (scroll) scroll->setScrollEnabled(true);
        // The flag tells the panel whether the canvas is at zoom 1; a missing scroll view counts
        // as zoom 1, as in isZoomScaleOfCanvasScrollViewMinimum().
        detailPanel_->closeStickerManualView(!scroll || scroll->zoomScale() == 1.0f);
    }
    showZButtons(false);
}

// Does nothing when the menu already stands on the segment of the layer's kind, not even selecting
// the layer, so callers that need the selection make it themselves. For example, a text layer
// touched in the stamp segment moves the menu to text and is selected there, while a stamp touched
// in the stamp segment changes nothing.
void SPXStaticStickerController::changeEditMenu(const LayerPtr& layer) {
    auto hub = controlDelegate();
    auto c = canvas();
    if (!hub || !layer || !c) return;
    const int segment = hub->getCurrentControlMode();
    const std::string type = A::type(*layer);
    if (type == A::kTypeStamp && segment != SPXEditMenuSegmentStamp) {
        showZButtons(false);
        // The menu moves before the layer is selected, so the selection is reported to whichever
        // tool is the canvas's delegate after the switch. The other two branches keep the same
        // order.
        hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
        c->selectLayer(layer);
    } else if (type == A::kTypeText && segment != SPXEditMenuSegmentText) {
        showZButtons(false);
        hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentText);
        c->selectLayer(layer);
    } else if (type == A::kTypeCollage && segment != SPXEditMenuSegmentCollageLayout &&
               segment != SPXEditMenuSegmentCollageLayoutDetail) {
        showZButtons(false);
        hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentCollageLayout);
        c->selectLayer(layer);
        // The collage tool, now the canvas's delegate, takes the layer as if its handling began.
        if (auto delegate = c->delegate()) delegate->stickerCanvas_didBeginHandlingLayer(c.get(), layer);
    }
}

void SPXStaticStickerController::handleUndoButton() {
    auto c = canvas();
    auto m = manager();
    if (!c || !m) return;
    c->setAllClearCount(0);
    if (c->isTouching()) return;
    // The selected layer as it was, to tell whether the undo changed the layer that ends selected.
    const auto kept = c->selectingLayer() ? SPXStickerLayer::copylayer(c->selectingLayer()) : nullptr;
    // Deselected before the current layers are read, so the list compared with the popped snapshot
    // is taken with nothing selected.
    c->deselectLayer();
    const auto before = c->stickerLayersIncludeBrushDraw();
    auto popped = m->popLayers();
    if (!popped) return;
    // Compared before setStickerLayers() replaces the canvas's layers. The layer that differs
    // becomes the selection, so the user sees what the undo touched; with no such layer the canvas
    // picks the next one.
    auto changed = SPXStickerManager::getChangedLayer_withNewLayer(before, *popped);
    c->setStickerLayers(*popped);
    if (changed)
        c->selectLayer(changed);
    else
        c->selectNextLayer();
    auto selected = c->selectingLayer();
    // Only when a layer was selected before and one is selected now can the two be compared. The
    // copy is needed because the canvas may go on changing the original.
    if (kept && selected && SPXStickerLayer::isStatusChanged_compareLayer(kept, selected)) c->resetLayerName(selected);
    checkSaveImageChanged();
    // The restored layer may be of another kind than the current segment, so the menu follows it.
    // A null selection is ignored there.
    changeEditMenu(selected);
    auto context = editContext();
    auto editor = context ? context->editViewDelegate() : nullptr;
    // The cover views belong only to zoom 1, so at a larger zoom they are left as they are.
    if (editor && isZoomScaleOfCanvasScrollViewMinimum()) editor->showCoverImageView(true);
}

// ---- Detail panel ----

void SPXStaticStickerController::showStickerManualView_animated(bool show, bool animated) {
    auto c = canvas();
    if (!detailPanel_ || !c) return;
    auto panel = detailPanel_;
    // Emptied on opening and on closing alike; stickerCanvas_didFinishGoToAdjustmentLayer() fills
    // it again once the layer has reached its adjustment place.
    panel->changeBounds = Rect();
    c->setAllClearCount(0);
    const float y = Screen::mainScreen()->bounds().size.height - 160;
    // Unhidden for closing too, so that the shrinking is visible; the completion hides the panel
    // again.
    panel->setHidden(false);
    if (show) {
        showZButtons(false);
        panel->openStampDetailAdjustment();
        panel->updateStampManualCloseButton();
        const Rect f = panel->frame();
        // Opening starts from zero height at the top edge of the menu strip and grows upwards. On
        // a screen 800 high the frame goes from y 640, height 0, to y 500, height 140.
        panel->setFrame(Rect(f.origin.x, y, f.size.width, 0));
        // Without clipping the panel's content would show outside the frame while that is still
        // low. Opening switches it off again at the end.
        panel->setClipsToBounds(true);
        setEditMode(8);
    } else {
        panel->setClipsToBounds(true);
        // The selected layer takes the transform, opacity and image stored in the panel before it
        // travels back. Transform and opacity are recorded when the layer arrives for adjustment;
        // a missing image clears the layer's contents.
        if (auto layer = c->selectingLayer()) {
            layer->setTransform(panel->changeAdjustmentTransform);
            layer->setOpacity(panel->changeTransparency);
            layer->setContents(panel->changeImage ? panel->changeImage->CGImage() : nullptr);
        }
        panel->stampManualHelper()->clearHelper();
    }
    const Rect f = panel->frame();
    const Rect target = show ? Rect(f.origin.x, y - 34 - 106, f.size.width, 140) : Rect(f.origin.x, y, f.size.width, 0);
    // The tool is held weakly so a running animation does not prolong its life, while the panel is
    // held strongly because both blocks use it directly.
    std::weak_ptr<SPXStaticStickerController> weak = stickerControllerSelf();
    auto step = [panel, target] { panel->setFrame(target); };
    auto done = [weak, panel, show, animated, target](bool) {
        auto tool = weak.lock();
        auto c = tool ? tool->canvas() : nullptr;
        if (!c) {
            // Touches were switched off before the animation started. With the tool or the canvas
            // gone nobody else would switch them on again, so it is done here, and only when
            // animated, to keep begin and end paired.
            if (animated) Application::sharedApplication().endIgnoringInteractionEvents();
            return;
        }
        if (show) {
            auto context = tool->editContext();
            if (auto editor = context ? context->editViewDelegate() : nullptr) editor->showCoverImageView(false);
            // The last argument passes on the duty to let touches through again: it is true only
            // for an animated run, the only case in which they were blocked. The way back below
            // does the same.
            c->goToAdjustmentLayer_isRequireReleaseIgnoringEvent(true, animated);
            panel->setClipsToBounds(false);
        } else {
            panel->setFrame(target);
            panel->closeStampDetailAdjustment();
            c->comeBackAdjustmentLayer_selectAfterFinished_isRequireReleaseIgnoringEvent(animated, true, animated);
            panel->setHidden(true);
        }
    };
    if (animated) {
        // Must come before the animation, so that no tap reaches the panel or the canvas half way.
        // The unanimated path runs both blocks at once and blocks nothing.
        Application::sharedApplication().beginIgnoringInteractionEvents();
        View::animateWithDuration_delay_options_animations_completion(show ? 0.4 : 0.3, 0,
                                                                     kViewAnimationOptionShowHideTransitionViews, step, done);
    } else {
        step();
        done(true);
    }
}

void SPXStaticStickerController::stickerCanvas_didFinishGoToAdjustmentLayer(SPXStickerCanvas*, const LayerPtr&) {
    // Works on the canvas's selected layer, not on the layer passed in.
    auto c = canvas();
    auto layer = c ? c->selectingLayer() : nullptr;
    if (!detailPanel_ || !layer) return;
    auto& panel = *detailPanel_;
    // Bounds, transform and position come from the canvas's record for the way back, because the
    // layer itself now stands in its adjustment place. Its present transform is kept separately in
    // changeAdjustmentTransform, which closing the panel writes back to it.
    panel.changeBounds = c->comeBackAdjustmentBounds();
    panel.changeTransform = c->comeBackAdjustmentTransform();
    panel.changeAdjustmentTransform = layer->transform();
    panel.changePosition = c->comeBackAdjustmentPostion();
    panel.changeAnchorPoint = layer->anchorPoint();
    panel.changeZoomScale = A::floatValue(*layer, A::kZoomScale);
    panel.changeOriginalScale = A::floatValue(*layer, A::kOriginalScale);
    panel.changeHue = A::floatValue(*layer, A::kHue);
    panel.changeSaturation = A::floatValue(*layer, A::kSaturation);
    panel.changeBrightness = A::floatValue(*layer, A::kBrightness);
    panel.changeTransparency = layer->opacity();
    panel.changeFlip = panel.imageFlipButton()->isSelected();
}

void SPXStaticStickerController::stickerCanvas_didFinishComeBackAdjustmentLayer(SPXStickerCanvas*,
                                                                                const LayerPtr&) {
    if (detailPanel_) detailPanel_->updateStampDetailValue();
    // Taken only once the layer is back in place, so the whole visit to the detail panel becomes
    // one undo step and the snapshot never holds the adjustment placement.
    pushSnapshot();
    checkSaveImageChanged();
}

void SPXStaticStickerController::updateDetailMenuForClosing() {
    setEditMode(7);
    showZButtons(true);
}

void SPXStaticStickerController::updateDetailMenuForSaving() {
    auto c = canvas();
    // Unlike closing, saving brings the z-order buttons back only if a layer is still selected,
    // since they act on the selected layer.
    if (c && c->selectingLayer()) showZButtons(true);
    setEditMode(7);
}

// ---- Canvas delegate ----

void SPXStaticStickerController::stickerCanvas_didSelectLayer_type(SPXStickerCanvas*, const LayerPtr& layer,
                                                                   int) {
    if (auto hub = controlDelegate()) {
        // Delete works for a layer of any kind, while colour and font are switched on only for
        // text. stickerCanvas_didDeselectLayer() undoes the same buttons by the same test, so keep
        // the two in step.
        hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, true);
        if (layer && A::type(*layer) == A::kTypeText)
            hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTextColorAndFont, true);
    }
    showZButtons(true);
}

void SPXStaticStickerController::stickerCanvas_didDeselectLayer(SPXStickerCanvas*, const LayerPtr& layer) {
    if (auto hub = controlDelegate()) {
        hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, false);
        if (layer && A::type(*layer) == A::kTypeText)
            hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTextColorAndFont, false);
    }
    showZButtons(false);
}

void SPXStaticStickerController::stickerCanvas_didCreateNewLayer(SPXStickerCanvas*, const LayerPtr& layer) {
    auto c = canvas();
    if (!c || !layer) return;
    auto hub = controlDelegate();
    const int segment = hub ? hub->getCurrentControlMode() : SPXEditMenuSegmentNone;
    if (c->currentLayerType() == SPXStickerLayerKindText) {
        // The segment is changed before the layer is tagged and selected, so the selection below
        // happens under the matching menu.
        if (hub && segment != SPXEditMenuSegmentText) hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentText);
        TapsyTracker::didClickWithAreaId_action("cmr_txt", "pastesticker");
        // The kind has to be on the layer before selectLayer() and pushSnapshot(): the selection
        // callback reads it to decide on the colour and font button, and changeEditMenu() reads it
        // after an undo.
        A::setString(*layer, A::kType, std::string(A::kTypeText));
        c->setCurrentLayerType(SPXStickerLayerKindText);
    } else {
        // Stamps and brush stamps alike.
        if (hub && segment != SPXEditMenuSegmentStamp) hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentStamp);
        std::string document = layer->name().value_or(std::string());
        // Reduces the layer's name to a bare file name for the statistics: "stamps/cat_o.png"
        // becomes "cat_o.png" and then "cat". A name without a slash is used whole, and a missing
        // name gives an empty string.
        if (auto slash = document.rfind('/'); slash != std::string::npos) document = document.substr(slash + 1);
        for (auto at = document.find("_o.png"); at != std::string::npos; at = document.find("_o.png"))
            document.erase(at, 6);
        TapsyTracker::didClickWithAreaId_action_documentId("cmr_stp", "pastesticker", document);
        A::setString(*layer, A::kType, std::string(A::kTypeStamp));
        c->setCurrentLayerType(SPXStickerLayerKindStamp);
    }
    c->selectLayer(layer);
    // The new layer is one undo step, recorded after it has been tagged and selected.
    pushSnapshot();
    checkSaveImageChanged();
}

// While a layer is handled the scroll view lets it reach past the photo, except at zoom 1.
static void clipWhileHandling(const std::shared_ptr<SPXImageEditContext>& context, const SPXStickerCanvas* canvas) {
    auto scroll = context ? context->canvasScrollView : nullptr;
    if (!scroll) return;
    // Clipping is on by default and goes off only when the canvas is at zoom 1, where a dragged
    // layer may then show beyond the scroll view. At zoom 2, or without a canvas, it stays on.
    // restoreMenusAndCovers() switches it on again after the drop.
    scroll->setClipsToBounds(true);
    if (canvas && canvas->zoomScale() == 1.0f) scroll->setClipsToBounds(false);
}

void SPXStaticStickerController::stickerCanvas_didBeginHandlingLayer(SPXStickerCanvas*, const LayerPtr& layer) {
    auto context = editContext();
    auto editor = context ? context->editViewDelegate() : nullptr;
    // The canvas comes to the front for the time of the drag, which can cover the z-order buttons;
    // they are therefore raised last, after the menu has had its chance to change.
    if (editor) editor->bringCanvasViewToFront();
    clipWhileHandling(context, canvas().get());
    if (editor) editor->showCoverImageView(false);
    changeEditMenu(layer);
    bringToControlButtonToFront();
}

void SPXStaticStickerController::stickerCanvas_didMoveHandlingLayer(SPXStickerCanvas*, const LayerPtr&) {
    // Repeated on every move, so a zoom that changes during the gesture is followed.
    clipWhileHandling(editContext(), canvas().get());
    bringToControlButtonToFront();
}

void SPXStaticStickerController::stickerCanvas_didEndHandlingLayer_stickerChanged(SPXStickerCanvas*,
                                                                                  const LayerPtr&, bool) {
    // Only keeps the buttons on top. The rest of a drop is in finishHandlingLayer(), which this
    // base does not call itself.
    bringToControlButtonToFront();
}

void SPXStaticStickerController::restoreMenusAndCovers() {
    auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) {
        editor->bringEditMenuViewToFront();
        // Hidden first and shown again only at zoom 1, so at any other zoom the covers end up
        // hidden whatever their state was.
        editor->showCoverImageView(false);
        if (isZoomScaleOfCanvasScrollViewMinimum()) editor->showCoverImageView(true);
    }
    if (auto scroll = context ? context->canvasScrollView : nullptr) scroll->setClipsToBounds(true);
}

void SPXStaticStickerController::finishHandlingLayer(const LayerPtr& layer, bool changed) {
    auto c = canvas();
    if (!c) return;
    // Comes before the snapshot, so that the snapshot holds the layer after its reset.
    if (changed) c->resetLayerName();
    restoreMenusAndCovers();
    // Without a layer the menus and covers are still restored, but no undo step is made and the
    // selection stays as it is.
    if (!layer) return;
    // A drop is one undo step even when nothing moved.
    if (A::type(*layer) != A::kTypeCollage) pushSnapshot();
    checkSaveImageChanged();
    auto base = zHelper_ ? zHelper_->layerZPositionBaseButton() : nullptr;
    // Remembered because selecting the layer reports back to the delegate, which shows the z-order
    // buttons anew. Setting the state again afterwards keeps the base button as the user left it.
    const bool baseSelected = base && base->isSelected();
    c->selectLayer(layer);
    if (base) base->setSelected(baseSelected);
    if (zHelper_) zHelper_->refreshLayerZPositionButton();
}

void SPXStaticStickerController::stickerCanvas_didFinishLayerZPositionChange_switchedLayer(SPXStickerCanvas*,
                                                                                           const LayerPtr&,
                                                                                           const LayerPtr&) {
    // A move can make the layer the top or bottom one, so the buttons ask the canvas again.
    if (zHelper_) zHelper_->refreshLayerZPositionButton();
    pushSnapshot();
}

void SPXStaticStickerController::stickerCanvasDidTrashLayer(SPXStickerCanvas*) {
    restoreMenusAndCovers();
    auto c = canvas();
    auto hub = controlDelegate();
    // After a trashing the canvas may have selected another layer. The menu then follows that
    // layer's kind and Delete stays on; with nothing selected Delete goes off.
    if (c && c->selectingLayer()) {
        changeEditMenu(c->selectingLayer());
        if (hub) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, true);
    } else if (hub) {
        hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, false);
    }
    pushSnapshot();
    checkSaveImageChanged();
}

void SPXStaticStickerController::stickerCanvasDidTrashAllLayers(SPXStickerCanvas*) {
    restoreMenusAndCovers();
    if (auto hub = controlDelegate()) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeTrash, false);
    // Clearing everything is recorded as a single step, so one undo brings all layers back.
    pushSnapshot();
    checkSaveImageChanged();
}

std::optional<bool> SPXStaticStickerController::stickerCanvas_shouldReceiveTouch(SPXStickerCanvas*,
                                                                                 Touch& touch) {
    auto c = canvas();
    // Asked first, so that once a finger is on the canvas a second one is accepted even over the
    // menus or a button, as a pinch may need.
    if (c && c->isTouching()) return true;
    if (auto view = editorView()) {
        // The bottom 160 points hold the menus.
        const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
        const float height = Screen::mainScreen()->bounds().size.height;
        const Point at = touch.locationInView(view.get());
        // On a screen 800 high this strip runs from y 640 to 800; a first touch there is left to
        // the menus.
        if (Rect(0, height - 62 - 98, screen.size.width, 160).contains(at)) return false;
    }
    // Buttons lying over the canvas get their own taps.
    if (std::dynamic_pointer_cast<Button>(touch.view())) return false;
    return true;
}

std::optional<bool> SPXStaticStickerController::stickerCanvas_didHandlingGesture(SPXStickerCanvas*,
                                                                                 GestureRecognizer& recognizer) {
    auto context = editContext();
    // The grid needs both of its callbacks and a canvas without a selected layer. This is checked
    // for every event of the gesture, not only for its beginning.
    auto c = canvas();
    if (!context || !context->collageGridPhotoSlotAt || !context->collageGridHandleGesture || !c ||
        c->selectingLayer())
        return false;
    const auto state = recognizer.state();
    if (state == GestureRecognizerState::Began) {
        // The owner of the gesture is decided once, at its beginning; later events only read this
        // flag. It stays set after the gesture ends, until a new beginning gets this far.
        isCollageGridCanvasHandling_ = false;
        const Point at = recognizer.locationInView(c.get());
        const auto photo = context->collageGridPhotoSlotAt(recognizer);
        if (!photo) return false;
        const auto sticker = c->layerAtPoint_reverseSearch(at, true);
        const Point stickerAt = sticker ? sticker->position() : Point();
        const auto distance = [&](Point p) { return std::hypot(p.x - at.x, p.y - at.y); };
        // A press at (100, 100) with a photo centre at (120, 100) and a sticker at (100, 150)
        // compares 20 with 50, so the grid takes it. At equal distances the sticker canvas keeps
        // the gesture.
        if (distance(*photo) < distance(stickerAt)) {
            if (auto hub = controlDelegate()) hub->updateSelectedMainMenuIndexWithIndex(0);
            isCollageGridCanvasHandling_ = true;
        }
    }
    if (!isCollageGridCanvasHandling_) return false;
    // The grid receives the final event as well, before the sticker canvas's gestures are switched
    // off below.
    context->collageGridHandleGesture(recognizer);
    if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled)
        c->setGesturesEnabled(false);
    return true;
}

// ---- Manager delegate ----

void SPXStaticStickerController::stickerManager_layerHistoryDidChangeWithCount(SPXStickerManager*,
                                                                               std::uint32_t count) {
    // A single snapshot is the present state with nothing before it, so Undo is off at a count of
    // 1 and on from 2.
    if (auto hub = controlDelegate()) hub->updateMenuButtonStatusWithType_status(SPXMenuButtonTypeUndo, count >= 2);
}
