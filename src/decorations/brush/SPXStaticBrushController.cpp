/*
 * Sits between the brush bar, the live stroke canvas and the manager that stores finished strokes.
 * Canvas callbacks become stored strokes or live erasing, and taps on the bar become undo or
 * clear-all in the manager; after these the editor rechecks whether there is something to save.
 * Instances have to come from create, since init needs shared_from_this. The bar exists only after
 * setupView, so code using it tests for null, while the manager is there from init on. Leaving the
 * tool records and hides the open submenu, and entering it again restores that submenu.
 */
#include "decorations/brush/SPXStaticBrushController.h"

#include "catalogue/SPXPostBrushHistory.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/brush/SPXBrushLayer.h"
#include "decorations/brush/SPXBrushSectionStateManager.h"
#include "decorations/brush/SPXPostBrushList.h"
#include "decorations/brush/SPXSplinePath.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "stats/TapsyTracker.h"

using platform::dispatch::DispatchQueue;

namespace {

std::shared_ptr<SPXImageEditViewDelegate> editorOf(const std::shared_ptr<SPXImageEditContext>& context) {
    return context ? context->editViewDelegate() : nullptr;
}

}  // namespace

SPXStaticBrushController::SPXStaticBrushController(const std::shared_ptr<SPXImageEditContext>& context,
                                                   const std::shared_ptr<SPXStaticCommonControlDelegate>& hub)
    : SPXStaticControllerProtocol(context, hub) {}

std::shared_ptr<SPXStaticBrushController> SPXStaticBrushController::create(
    const std::shared_ptr<SPXImageEditContext>& context, const std::shared_ptr<SPXStaticCommonControlDelegate>& hub) {
    auto controller = std::make_shared<SPXStaticBrushController>(context, hub);
    // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
    // object.
    controller->init();
    return controller;
}

void SPXStaticBrushController::init() {
    auto context = editContext();
    auto self = std::static_pointer_cast<SPXStaticBrushController>(shared_from_this());
    // The cast gives null for a missing context or a canvas of another class; the delegate is then
    // not set.
    if (auto canvas = std::dynamic_pointer_cast<SPXBrushDrawingCanvas>(context ? context->brushDrawingCanvas : nullptr)) {
        canvas->setDelegate(self);
    }
    brushManager_ = std::make_shared<SPXBrushManager>(context);
    brushManager_->setDelegate(self);
    // True lets the first handleEditMenuChanged open a submenu when no handleEditMenuPreprocessing
    // has run before it.
    wasSubmenuShown_ = true;
}

SPXStaticBrushController::~SPXStaticBrushController() {
    // The parent view also holds the bar, so releasing the pointer alone would leave it on screen.
    if (brushDrawMenuView_) brushDrawMenuView_->removeFromSuperview();
}

// ---- Editor tool ----

void SPXStaticBrushController::setupView(const std::shared_ptr<platform::ui::View>& parent) {
    if (!parent) return;
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    auto self = std::static_pointer_cast<SPXStaticBrushController>(shared_from_this());
    brushDrawMenuView_ = SPXStaticBrushDrawMenuView::create({0, 0, width, 107}, editContext(), self);
    parent->addSubview(brushDrawMenuView_);
    parent->sendSubviewToBack(brushDrawMenuView_);
    brushDrawMenuView_->setHidden(true);
}

void SPXStaticBrushController::handleEditMenuChanged() {
    TapsyTracker::didClickWithAreaId_action("cmr_mnu", "brushbutton");
    auto context = editContext();
    auto editor = editorOf(context);
    if (editor) editor->setEditMode(SPXEditToolModeBrush);
    // Strokes land in a brush layer above everything placed before.
    if (auto canvas = context ? context->stickerCanvas : nullptr) {
        const auto& sublayers = canvas->layer()->sublayers();
        // Only the topmost sublayer counts: with a brush layer below a sticker a new brush layer
        // is made, with the brush layer on top it is used again. An empty canvas gets a new one
        // too.
        const bool topIsBrush = !sublayers.empty() && sublayers.back()->valueForKey("LayerType").stringValue() == "BrushLayer";
        if (!topIsBrush) brushManager_->createBrushLayer();
    }
    if (auto hub = controlDelegate()) updateUIForNewMark(!hub->isNewMarkHidden(SPXEditMenuSegmentBrush));
    if (brushDrawMenuView_) brushDrawMenuView_->handleEditMenuChagned();
    if (editor) editor->handleEditMenuChanged();
    // Runs after handleEditMenuChagned, so the submenu reappears with its tab already back at the
    // right edge.
    if (wasSubmenuShown_ && brushDrawMenuView_) brushDrawMenuView_->showSubmenu();
}

void SPXStaticBrushController::handleEditMenuPreprocessing() {
    // isSubmenuShown also records which menu is open, and hideSubmenu acts on that record, so the
    // question has to come first.
    if (brushDrawMenuView_ && brushDrawMenuView_->isSubmenuShown()) {
        wasSubmenuShown_ = true;
        brushDrawMenuView_->hideSubmenu();
    } else {
        wasSubmenuShown_ = false;
    }
}

void SPXStaticBrushController::updateMenuText() {
    if (brushDrawMenuView_) brushDrawMenuView_->updateMenuText();
}

void SPXStaticBrushController::saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) {
    std::vector<std::vector<platform::graphics::Path>> layers;
    for (const auto& layer : brushManager_->brushLayerList()) {
        std::vector<platform::graphics::Path> paths;
        // Only the geometry of a stroke is kept, in layer and stroke order: two layers with three
        // strokes and one stroke give lists of sizes 3 and 1.
        for (const auto& stroke : layer->drawingPathList()) paths.push_back(stroke->path());
        layers.push_back(std::move(paths));
    }
    changeManager.brushLayerList = std::move(layers);
}

bool SPXStaticBrushController::isImageChanged(const SPXImageEditChangeManager& changeManager) {
    return brushManager_->isChangedLayers(changeManager.brushLayerList);
}

void SPXStaticBrushController::checkNewMark() {
    std::weak_ptr<SPXStaticCommonControlDelegate> hub = controlDelegate();
    // The catalogue is asked off the main thread, and the answer returns to main because it
    // changes the interface. The weak pointer lets the hub go while the question is pending; the
    // answer is then dropped.
    DispatchQueue::global()->async([hub] {
        const bool updated = SPXPostBrushList::hasUpdatedBrush();
        DispatchQueue::main()->async([hub, updated] {
            if (auto alive = hub.lock()) alive->setNewMark_isShow(SPXEditMenuSegmentBrush, updated);
        });
    });
}

void SPXStaticBrushController::updateUIForNewMark(bool show) {
    if (brushDrawMenuView_) brushDrawMenuView_->animateButtonForNewMark(show);
}

void SPXStaticBrushController::resetController() {
    brushManager_->removeAllBrushLayers();
    if (brushDrawMenuView_) {
        // Undo has to go off together with clear-all, because handleDidTapUndo reads a disabled
        // clear-all button as "just cleared".
        brushDrawMenuView_->undoButton()->setEnabled(false);
        brushDrawMenuView_->allClearButton()->setEnabled(false);
    }
}

// ---- Bar ----

void SPXStaticBrushController::handleBrushDetailMenuViewInitialize() {
    if (auto editor = editorOf(editContext())) editor->bringEditMenuViewToFront();
}

void SPXStaticBrushController::handleDidTapUndo() {
    if (!brushDrawMenuView_) return;
    // The state of the clear-all button selects the kind of undo: enabled takes back one step,
    // disabled restores the cleared layers.
    if (brushDrawMenuView_->allClearButton()->isEnabled()) {
        brushManager_->undo();
    } else {
        // Right after a clear-all: bring back what it removed.
        brushManager_->undoAllBrushLayers();
        brushDrawMenuView_->allClearButton()->setEnabled(true);
    }
    if (auto editor = editorOf(editContext())) editor->checkSaveImageChanged();
}

void SPXStaticBrushController::handleDidTapClearAll() {
    brushManager_->clearAll();
    if (brushDrawMenuView_) {
        // Undo on and clear-all off is the state in which the next undo tap restores what was
        // cleared.
        brushDrawMenuView_->undoButton()->setEnabled(true);
        brushDrawMenuView_->allClearButton()->setEnabled(false);
    }
    if (auto editor = editorOf(editContext())) editor->checkSaveImageChanged();
}

// ---- Live canvas ----

void SPXStaticBrushController::setStrokeInProgress(bool drawing) {
    auto context = editContext();
    if (auto scroll = context ? context->canvasScrollView : nullptr) scroll->setScrollEnabled(true);
    // The icons go when a stroke begins and return through storeStroke, which both end and cancel
    // reach.
    if (auto editor = editorOf(context)) editor->displayCommonIcon(!drawing);
}

void SPXStaticBrushController::brushDrawingCanvas_didBeginDrawingAtRect(SPXBrushDrawingCanvas&, const Rect&) {
    setStrokeInProgress(true);
}

void SPXStaticBrushController::brushDrawingCanvas_didDrawAtPoint(SPXBrushDrawingCanvas&, platform::graphics::Point point) {
    if (brushDrawMenuView_) brushDrawMenuView_->checkMenuAtPoint(point);
}

void SPXStaticBrushController::brushDrawingCanvas_didDrawAtRect(SPXBrushDrawingCanvas& canvas, const Rect& rect) {
    // Erase mode: the eraser clears live while the finger moves.
    if (brushDrawMenuView_ && !brushDrawMenuView_->isEraserSizeMenuViewHidden()) {
        // A folded eraser menu is not hidden, so erasing continues while it is folded.
        brushManager_->eraseBrush_didDrawAtRect(canvas.resultPath(), rect);
    }
}

void SPXStaticBrushController::storeStroke(SPXBrushDrawingCanvas& canvas) {
    // No mode is tested here, so eraser strokes are added in the same way as brush strokes.
    brushManager_->addDrawingPath(canvas.resultPath());
    if (brushDrawMenuView_) {
        brushDrawMenuView_->undoButton()->setEnabled(true);
        brushDrawMenuView_->allClearButton()->setEnabled(true);
    }
    if (auto editor = editorOf(editContext())) editor->checkSaveImageChanged();
    setStrokeInProgress(false);
}

void SPXStaticBrushController::brushDrawingCanvas_didEndDrawingAtRect(SPXBrushDrawingCanvas& canvas, const Rect&) {
    storeStroke(canvas);
}

void SPXStaticBrushController::brushDrawingCanvas_didDidCancelDrawingAtRect(SPXBrushDrawingCanvas& canvas, const Rect&) {
    // A cancelled touch sequence keeps its stroke.
    storeStroke(canvas);
}

// ---- Manager ----

void SPXStaticBrushController::brushManager_updateUndoButtonStatus(SPXBrushManager&, bool enabled) {
    if (brushDrawMenuView_) brushDrawMenuView_->undoButton()->setEnabled(enabled);
}

void SPXStaticBrushController::brushManager_updateClearAllButtonStatus(SPXBrushManager&, bool enabled) {
    if (brushDrawMenuView_) brushDrawMenuView_->allClearButton()->setEnabled(enabled);
}
