/*
 * Runs the free-draw part of the crop editor: it owns one drawing canvas and a small button menu,
 * and passes requests from the editor down to the canvas and the canvas's reports up to a
 * delegate. Most requests go through currentCanvas(), which answers null outside Draw mode or
 * before set-up, so they then do nothing or return an empty value. A mode change tells the
 * delegate before and after, and in between restores the buttons and the saved edit state from the
 * canvas. setupCanvasView has to come before the calls that hand the canvas its photo, rectangles
 * or record, because those values are not kept here.
 */
#include "editor/crop/SPXFreeDrawController.h"

#include <cmath>

#include "decorations/SPXSkinManager+Decorations.h"
#include "editor/crop/SPXSkinManager+Crop.h"
#include "editor/crop/SPXfreeDrawMaskLayer.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Screen.h"
#include "ui/SPXCustomAlertView.h"

using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Event;

std::shared_ptr<SPXFreeDrawController> SPXFreeDrawController::create() {
    return std::make_shared<SPXFreeDrawController>();
}

// The pointer is borrowed: freeDrawCanvas_ keeps the ownership, so callers use it at once and do
// not store it.
SPXFreeDrawCanvas* SPXFreeDrawController::currentCanvas() const {
    return freeDrawCropMode_ == Draw ? freeDrawCanvas_.get() : nullptr;
}

// ---- Set-up ----

void SPXFreeDrawController::setupCanvasView(const std::shared_ptr<platform::ui::View>& container) {
    // The controller must already be held by a shared_ptr, as create() returns it, because
    // shared_from_this() is used to make the delegate link. That link is weak, so canvas and
    // controller do not keep each other alive.
    if (!container) return;
    freeDrawCanvas_ = SPXFreeDrawCanvas::create(container->bounds());
    freeDrawCanvas_->setDelegate(std::weak_ptr<SPXFreeDrawCanvasDelegate>(
        std::static_pointer_cast<SPXFreeDrawController>(shared_from_this())));
    container->addSubview(freeDrawCanvas_);
    // Stays hidden until handleChangeDraw or setCanvasHidden shows it.
    freeDrawCanvas_->setHidden(true);
}

void SPXFreeDrawController::setFitImageRect_fitRect(const ImagePtr& image, const Rect& fitRect) {
    if (!freeDrawCanvas_) return;
    freeDrawCanvas_->setFitRect(fitRect);
    freeDrawCanvas_->setOriginalImage(image);
}

void SPXFreeDrawController::setupMenuView(const std::shared_ptr<platform::ui::View>& parent) {
    if (!parent) return;
    const auto W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const auto H = platform::ui::Screen::mainScreen()->bounds().size.height;
    // The menu starts hidden at the bottom edge of the screen with zero height, and its buttons
    // are laid out from its own top left corner.
    freeDrawMenuView_ = std::make_shared<platform::ui::View>(Rect(0, H, W, 0));
    freeDrawMenuView_->setHidden(true);
    parent->addSubview(freeDrawMenuView_);

    auto self = std::static_pointer_cast<SPXFreeDrawController>(shared_from_this());
    std::weak_ptr<SPXFreeDrawController> weak = self;
    // Five slots (Curve, Dot, Draw, Undo, Clear all) spread across the width; the modes without
    // a canvas leave their slots empty.
    const int u = static_cast<int>((W - 242) / 6);
    // Places a button 47 wide in its slot with a gap of u between slots. On a width of 375, u is
    // 133 / 6 cut to 22, so slot 2 starts at 22 + 3 + 2 * 69 = 163 and slot 4 at 301, ending at
    // 348. The action holds the controller weakly, because the controller owns the buttons.
    auto makeButton = [&](int slot, const char* selector, std::function<void(SPXFreeDrawController&)> action) {
        auto button = UIButtonSPXAdditions::createTextButton();
        button->setFrame(Rect(float(u + 3 + slot * (u + 47)), 24, 47, 59));
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            self, selector,
            [weak, action](Control&, Event*) {
                if (auto controller = weak.lock()) action(*controller);
            },
            platform::ui::kControlEventTouchUpInside);
        freeDrawMenuView_->addSubview(button);
        return button;
    };
    drawButton_ = makeButton(2, "handleChangeDraw:", [](SPXFreeDrawController& c) { c.handleChangeDraw(c.drawButton_); });
    SPXSkinManager::setShapeCropFreeButtonDraw(drawButton_);
    undoButton_ = makeButton(3, "handleUndoButton:", [](SPXFreeDrawController& c) { c.handleUndoButton(); });
    SPXSkinManager::setEditBrushMenuButtonUndo(undoButton_);
    clearButton_ = makeButton(4, "handleClearButton:", [](SPXFreeDrawController& c) { c.handleClearButton(); });
    SPXSkinManager::setEditBrushMenuButtonAllClear(clearButton_);
    // Nothing has been drawn yet, so both start disabled; later the canvas's reports and
    // restoreEditState switch them.
    undoButton_->setEnabled(false);
    clearButton_->setEnabled(false);
    updateMenuText();
}

// Also run by restoreEditState, so the titles are looked up again at a mode change. The null
// checks let it run before the menu exists.
void SPXFreeDrawController::updateMenuText() {
    if (drawButton_) drawButton_->setTitle_forState(SPXLocalizedString("Draw"), platform::ui::kControlStateNormal);
    if (undoButton_) undoButton_->setTitle_forState(SPXLocalizedString("Undo"), platform::ui::kControlStateNormal);
    if (clearButton_)
        clearButton_->setTitle_forState(SPXLocalizedString("Clear all"), platform::ui::kControlStateNormal);
}

void SPXFreeDrawController::changeViewBounds(const Rect& rect) {
    if (freeDrawCanvas_) freeDrawCanvas_->changeViewBounds(rect);
}

// ---- Modes and state ----

void SPXFreeDrawController::updateMetaInfo(const std::shared_ptr<platform::foundation::Object>& record) {
    auto drawn = std::dynamic_pointer_cast<SPXFreeDrawHistory>(record);
    if (!drawn)
        platform::foundation::log("SPXFreeDrawController: an outline record of another kind opens the lasso empty");
    // The switch comes first, so that the canvas is shown and its old state reported before the
    // record is loaded. If Draw is already selected the call returns early and the record still
    // replaces the outline.
    handleChangeDraw(drawButton_);
    if (drawn && freeDrawCanvas_) freeDrawCanvas_->updateMetaInfo(drawn);
}

void SPXFreeDrawController::setCanvasHidden(bool hidden) {
    if (!freeDrawCanvas_) return;
    // A request to show the canvas is honoured only in Draw mode; a request to hide it works in
    // any mode.
    freeDrawCanvas_->setHidden(hidden || freeDrawCropMode_ != Draw);
}

void SPXFreeDrawController::saveEditState(const SPXFreeDrawEditState& state) {
    if (auto canvas = currentCanvas()) canvas->setEditState(state);
}

// Brings the menu in line with the canvas after a switch and returns the edit state stored by
// saveEditState, or nullopt if there is no current canvas or nothing was stored.
std::optional<SPXFreeDrawEditState> SPXFreeDrawController::restoreEditState() {
    updateMenuText();
    auto canvas = currentCanvas();
    if (!canvas) return std::nullopt;
    if (drawButton_) drawButton_->setSelected(freeDrawCropMode_ == Draw);
    if (undoButton_) undoButton_->setEnabled(canvas->isUndoEnable());
    // Sends the present mask through the same path as a finished stroke, so Clear all and the
    // delegate are updated together; an open outline passes on whatever getMaskLayer() gives for
    // it.
    freeDrawCanvas_didTouchEndedWithCropLayer(canvas, canvas->getMaskLayer());
    return canvas->editState();
}

void SPXFreeDrawController::handleChangeDraw(const std::shared_ptr<Button>& sender) {
    // A tap on the selected mode must not announce a change or restore the state again.
    if (sender && sender == drawButton_ && sender->isSelected()) return;
    // Told before freeDrawCropMode_ changes, while saveEditState still reaches the canvas of the
    // mode being left.
    if (auto d = delegate()) d->freeDrawControllerWillChangeDrawMode(this);
    if (sender && sender == drawButton_) freeDrawCropMode_ = Draw;
    if (drawButton_) drawButton_->setSelected(freeDrawCropMode_ == Draw);
    if (freeDrawCanvas_) freeDrawCanvas_->setHidden(freeDrawCropMode_ != Draw);
    // Runs after the mode is set, since it works on currentCanvas(); the delegate then gets the
    // state that belongs to the new mode.
    auto state = restoreEditState();
    if (auto d = delegate()) d->freeDrawController_didChangeDrawMode(this, state);
}

void SPXFreeDrawController::setZoomScale_isEnd(CGFloat zoom, bool isEnd) {
    if (auto canvas = currentCanvas()) canvas->setZoomScale_isEnd(zoom, isEnd);
}

bool SPXFreeDrawController::isEditing() const {
    auto canvas = currentCanvas();
    return canvas && canvas->isEditing();
}

void SPXFreeDrawController::turnOnMasking() {
    if (auto canvas = currentCanvas()) canvas->turnOnMasking();
}

void SPXFreeDrawController::turnOffMasking() {
    if (auto canvas = currentCanvas()) canvas->turnOffMasking();
}

std::shared_ptr<SPXfreeDrawMaskLayer> SPXFreeDrawController::getMaskLayer() {
    auto canvas = currentCanvas();
    return canvas ? canvas->getMaskLayer() : nullptr;
}

std::shared_ptr<platform::foundation::Object> SPXFreeDrawController::getFreeMetaInfo() {
    auto canvas = currentCanvas();
    return canvas ? canvas->getCurrentMetaInfo() : nullptr;
}

SPXFreeDrawController::Path SPXFreeDrawController::getCGPath() const {
    auto canvas = currentCanvas();
    return canvas ? canvas->drawPath() : Path();
}

std::vector<SPXFreeDrawController::Path> SPXFreeDrawController::getPaths() const {
    auto canvas = currentCanvas();
    return canvas ? canvas->drawPathList() : std::vector<Path>();
}

// ---- Undo and Clear all ----

void SPXFreeDrawController::handleUndoButton() {
    if (auto canvas = currentCanvas()) canvas->popHistory();
}

void SPXFreeDrawController::clearCurrentCanvas() {
    auto canvas = currentCanvas();
    if (!canvas) return;
    // A record first, so that Undo brings the outline back.
    canvas->pushHistory();
    canvas->clearCanvas();
    // Reporting a null layer disables Clear all and tells the delegate that there is no cropped
    // area now.
    freeDrawCanvas_didTouchEndedWithCropLayer(canvas, nullptr);
}

void SPXFreeDrawController::handleClearButton() {
    // The alert may still be open when the controller goes away, so its action holds a weak
    // pointer and then does nothing. Cancel has no action.
    std::weak_ptr<SPXFreeDrawController> weak = std::static_pointer_cast<SPXFreeDrawController>(shared_from_this());
    SPXCustomAlertView::initWithStyle(2)
        ->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
            SPXLocalizedString("Would you like to clear all?"), SPXLocalizedString("Cancel"), nullptr,
            SPXLocalizedString("alert_clear_all"),
            [weak] {
                if (auto controller = weak.lock()) controller->clearCurrentCanvas();
            },
            true);
}

// ---- Canvas reports ----

void SPXFreeDrawController::freeDrawCanvas_didTouchEndedWithCropLayer(
    SPXFreeDrawCanvas*, const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) {
    // A layer means there is an area to clear, so Clear all follows it, while Undo is switched
    // separately by the canvas's other report.
    if (clearButton_) clearButton_->setEnabled(layer != nullptr);
    if (auto d = delegate()) d->freeDrawController_didDrawEndedCropLayer(this, layer);
}

void SPXFreeDrawController::freeDrawCanvas_enableUndoButton(SPXFreeDrawCanvas*, bool enable) {
    if (undoButton_) undoButton_->setEnabled(enable);
}
