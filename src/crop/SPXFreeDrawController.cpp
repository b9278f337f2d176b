/*
 * Runs the free-form crop editor by switching between three overlaid canvases, of which at most
 * one is visible. freeDrawCropMode_ is the shared state: zoom, masking, undo, clear and the path
 * getters go to that mode's canvas. Canvas callbacks come back here, update Undo and Clear all,
 * and pass the area on to the delegate. The canvases and the menu are built by separate set-up
 * calls, and most methods skip whichever part does not exist yet. A mode switch lets the delegate
 * save its zoom into the old canvas, changes the mode, then returns the new canvas's saved state.
 */
#include "crop/SPXFreeDrawController.h"

#include <cmath>

#include "crop/SPXFreeCurveControlView.h"
#include "crop/SPXSkinManager+Crop.h"
#include "crop/SPXfreeDrawMaskLayer.h"
#include "editkit/SPXSkinManager+EditorTools.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Screen.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXPinSlider.h"

using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Event;

// The controller must be held by a shared_ptr, because set-up and several handlers call
// shared_from_this(), which throws std::bad_weak_ptr on an object without a shared owner.
std::shared_ptr<SPXFreeDrawController> SPXFreeDrawController::create() {
    return std::make_shared<SPXFreeDrawController>();
}

// Null means either a mode outside the three or a canvas that has not been created yet.
// restoreEditState tests this once and then uses the mode's canvas without further checks.
platform::ui::View* SPXFreeDrawController::currentCanvas() const {
    if (freeDrawCropMode_ == Draw) return freeDrawCanvas_.get();
    if (freeDrawCropMode_ == Dot) return freeDotCanvas_.get();
    if (freeDrawCropMode_ == Curve) return freeCurveDotCanvas_.get();
    return nullptr;
}

// ---- Set-up ----

void SPXFreeDrawController::setupCanvasView(const std::shared_ptr<platform::ui::View>& container) {
    if (!container) return;
    // Curve lowest, then Dot, then Draw on top.
    freeCurveDotCanvas_ = SPXFreeCurveDotCanvas::create(container->bounds());
    // The canvas gets a weak reference because the controller owns the canvas; a strong one in
    // both directions would keep the two alive forever.
    freeCurveDotCanvas_->setDelegate(std::weak_ptr<SPXFreeCurveDotCanvasDelegate>(
        std::static_pointer_cast<SPXFreeDrawController>(shared_from_this())));
    container->addSubview(freeCurveDotCanvas_);
    // Each canvas starts hidden, and stays so until setCanvasHidden(false) reveals the one that
    // matches the mode.
    freeCurveDotCanvas_->setHidden(true);
    freeDotCanvas_ = SPXFreeDotCanvas::create(container->bounds());
    freeDotCanvas_->setDelegate(std::weak_ptr<SPXFreeDotCanvasDelegate>(
        std::static_pointer_cast<SPXFreeDrawController>(shared_from_this())));
    container->addSubview(freeDotCanvas_);
    freeDotCanvas_->setHidden(true);
    freeDrawCanvas_ = SPXFreeDrawCanvas::create(container->bounds());
    freeDrawCanvas_->setDelegate(std::weak_ptr<SPXFreeDrawCanvasDelegate>(
        std::static_pointer_cast<SPXFreeDrawController>(shared_from_this())));
    container->addSubview(freeDrawCanvas_);
    freeDrawCanvas_->setHidden(true);
}

void SPXFreeDrawController::setFitImageRect_fitRect(const ImagePtr& image, const Rect& fitRect) {
    // All three canvases or none: before setupCanvasView the call has no effect and the image is
    // not remembered, so it has to come after it.
    if (!freeDrawCanvas_ || !freeDotCanvas_ || !freeCurveDotCanvas_) return;
    freeCurveDotCanvas_->setFitRect(fitRect);
    freeCurveDotCanvas_->setOriginalImage(image);
    freeDotCanvas_->setFitRect(fitRect);
    freeDrawCanvas_->setFitRect(fitRect);
    freeDotCanvas_->setOriginalImage(image);
    freeDrawCanvas_->setOriginalImage(image);
}

void SPXFreeDrawController::setupMenuView(const std::shared_ptr<platform::ui::View>& parent) {
    if (!parent) return;
    // The width is that of the portrait screen while the height is taken from the screen's present
    // bounds. The open and close animations of the strip use the same pair, so change them
    // together.
    const auto W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const auto H = platform::ui::Screen::mainScreen()->bounds().size.height;
    auto self0 = std::static_pointer_cast<SPXFreeDrawController>(shared_from_this());
    std::weak_ptr<SPXFreeDrawController> weak0 = self0;
    // The weight strip lies behind the screen's menu backdrop (tag 89) until it slides up. It goes
    // in just below the backdrop: bringing the backdrop to the front instead would cover the shape
    // list laid over it, which then shows nothing and takes no tap.
    curveControlMenuView_ = SPXFreeCurveControlView::create(Rect(0, H - 160, W, 0));
    // The strip starts with no height at H - 160. Opening moves its top to H - 244 with a height
    // of 84, so its lower edge rests on that same line: with H = 800 the top goes from 640 to 556,
    // and 556 + 84 = 640.
    curveControlMenuView_->setHidden(true);
    if (auto backdrop = parent->viewWithTag(89)) parent->insertSubview_belowSubview(curveControlMenuView_, backdrop);
    else parent->addSubview(curveControlMenuView_);
    // Ties a control's event to a member function without an argument. The stored action holds
    // only a weak pointer and does nothing once the controller is gone. The helper itself captures
    // locals by reference, so it must not outlive this method.
    auto target = [&](const std::shared_ptr<Control>& control, const char* selector, unsigned events,
                      void (SPXFreeDrawController::*action)()) {
        control->addTarget_action_forControlEvents(
            self0, selector,
            [weak0, action](Control&, Event*) {
                if (auto controller = weak0.lock()) ((*controller).*action)();
            },
            events);
    };
    target(curveControlMenuView_->resetButton(), "handleResetButton:", platform::ui::kControlEventTouchUpInside,
           &SPXFreeDrawController::handleResetButton);
    target(curveControlMenuView_->closeButton(), "handleCloseButton:", platform::ui::kControlEventTouchUpInside,
           &SPXFreeDrawController::handleCloseButton);
    target(curveControlMenuView_->curveWeightSlider(), "changeCurve", platform::ui::kControlEventValueChanged,
           &SPXFreeDrawController::changeCurve);
    // Both kinds of release count as the end of a drag, since the finger may have left the slider
    // by then; endChangeCurve has to undo the stacking that changeCurve sets up.
    target(curveControlMenuView_->curveWeightSlider(), "endChangeCurve",
           platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside,
           &SPXFreeDrawController::endChangeCurve);

    curveWeightButton_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    curveWeightButton_->setFrame(Rect(W - 44, H - 204, 37, 37));
    curveWeightButton_->setShowsTouchWhenHighlighted(true);
    curveWeightButton_->setHidden(true);
    UIViewSkin::applySkin(curveWeightButton_,
                          SPXSkinModel::skinModelWithImageName("filter_manual_btn")
                              ->layerModels(std::vector<SPXSkinModelPtr>{
                                  SPXSkinModel::skinModelWithColorKey(30)->alpha(0.9f),
                                  SPXSkinModel::skinModelWithColorKey(40)})
                              ->capInsets(platform::graphics::EdgeInsets{3, 12, 3, 12})
                              ->destination(SPXSkinImageDestinationBackground)
                              ->state(platform::ui::kControlStateNormal));
    // Has to follow the creation of the button, as the helper returns early without one. It adds
    // the icon on top of the background skin applied above.
    setCurveWeightButtonNeutral(true);
    target(curveWeightButton_, "handleCurveWeightButton:", platform::ui::kControlEventTouchUpInside,
           &SPXFreeDrawController::handleCurveWeightButton);
    parent->addSubview(curveWeightButton_);

    // The panel is created hidden and with no height at the bottom edge. This class neither shows
    // nor resizes it; that is left to whoever holds freeDrawMenuView().
    freeDrawMenuView_ = std::make_shared<platform::ui::View>(Rect(0, H, W, 0));
    freeDrawMenuView_->setHidden(true);
    parent->addSubview(freeDrawMenuView_);

    auto self = std::static_pointer_cast<SPXFreeDrawController>(shared_from_this());
    std::weak_ptr<SPXFreeDrawController> weak = self;
    // Five slots (Curve, Dot, Draw, Undo, Clear all) spread across the width; the modes without
    // a canvas leave their slots empty.
    const int u = static_cast<int>((W - 242) / 6);
    auto makeButton = [&](int slot, const char* selector, std::function<void(SPXFreeDrawController&)> action) {
        auto button = UIButtonSPXAdditions::createTextButton();
        button->setFrame(Rect(float(u + 3 + slot * (u + 47)), 24, 47, 59));
        // Keeps a second button from being pressed while one is held, so that a mode switch and an
        // undo cannot overlap.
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
    // The button is looked up through the controller at tap time. It cannot be captured here,
    // because curveButton_ is assigned only after makeButton returns, and a captured pointer would
    // also make the button own itself through its action.
    curveButton_ = makeButton(0, "handleChangeDraw:", [](SPXFreeDrawController& c) { c.handleChangeDraw(c.curveButton_); });
    SPXSkinManager::setShapeCropFreeButtonCurve(curveButton_);
    dotButton_ = makeButton(1, "handleChangeDraw:", [](SPXFreeDrawController& c) { c.handleChangeDraw(c.dotButton_); });
    SPXSkinManager::setShapeCropFreeButtonDot(dotButton_);
    drawButton_ = makeButton(2, "handleChangeDraw:", [](SPXFreeDrawController& c) { c.handleChangeDraw(c.drawButton_); });
    SPXSkinManager::setShapeCropFreeButtonDraw(drawButton_);
    undoButton_ = makeButton(3, "handleUndoButton:", [](SPXFreeDrawController& c) { c.handleUndoButton(); });
    SPXSkinManager::setEditBrushMenuButtonUndo(undoButton_);
    clearButton_ = makeButton(4, "handleClearButton:", [](SPXFreeDrawController& c) { c.handleClearButton(); });
    SPXSkinManager::setEditBrushMenuButtonAllClear(clearButton_);
    // Nothing is drawn yet, so both start disabled; canvas callbacks and restoreEditState switch
    // them on later.
    undoButton_->setEnabled(false);
    clearButton_->setEnabled(false);
    updateMenuText();
}

// Looks the titles up again on each call. Besides set-up, restoreEditState calls it, so the titles
// are refreshed on each return to the editor and each mode switch. Buttons not yet built are
// skipped.
void SPXFreeDrawController::updateMenuText() {
    if (curveButton_)
        curveButton_->setTitle_forState(SPXLocalizedString("Curve"), platform::ui::kControlStateNormal);
    if (dotButton_) dotButton_->setTitle_forState(SPXLocalizedString("Dot"), platform::ui::kControlStateNormal);
    if (drawButton_) drawButton_->setTitle_forState(SPXLocalizedString("Draw"), platform::ui::kControlStateNormal);
    if (undoButton_) undoButton_->setTitle_forState(SPXLocalizedString("Undo"), platform::ui::kControlStateNormal);
    if (clearButton_)
        clearButton_->setTitle_forState(SPXLocalizedString("Clear all"), platform::ui::kControlStateNormal);
}

// Goes to the hidden canvases as well, unlike the zoom, so that a canvas already has the right
// bounds when its mode is opened.
void SPXFreeDrawController::changeViewBounds(const Rect& rect) {
    if (freeCurveDotCanvas_) freeCurveDotCanvas_->changeViewBounds(rect);
    if (freeDotCanvas_) freeDotCanvas_->changeViewBounds(rect);
    if (freeDrawCanvas_) freeDrawCanvas_->changeViewBounds(rect);
}

// ---- Modes and state ----

void SPXFreeDrawController::updateMetaInfo(const std::shared_ptr<platform::foundation::Object>& record) {
    // The record's class alone decides the mode. The mode is switched first, so the area announced
    // during the switch is the one the canvas held before the record is loaded. When the mode is
    // already showing, changeDrawMode returns early but the record is still loaded.
    if (auto curve = std::dynamic_pointer_cast<SPXFreeCurveDotHistory>(record)) {
        changeDrawMode(Curve);
        if (freeCurveDotCanvas_) freeCurveDotCanvas_->updateMetaInfo(curve);
        return;
    }
    if (auto polygon = std::dynamic_pointer_cast<SPXFreeDotHistory>(record)) {
        changeDrawMode(Dot);
        if (freeDotCanvas_) freeDotCanvas_->updateMetaInfo(polygon);
        return;
    }
    auto drawn = std::dynamic_pointer_cast<SPXFreeDrawHistory>(record);
    // A null record ends up here too, since every cast of it fails: it is logged and opens Draw
    // without loading an outline.
    if (!drawn)
        platform::foundation::log("SPXFreeDrawController: an outline record of another kind opens the lasso empty");
    changeDrawMode(Draw);
    if (drawn && freeDrawCanvas_) freeDrawCanvas_->updateMetaInfo(drawn);
}

void SPXFreeDrawController::setCanvasHidden(bool hidden) {
    // Only hides the strip and leaves isCurveControlMenuShowed_ alone, so restoreEditState can
    // tell later that it was open. Passing false does not bring the strip back by itself.
    if (hidden && curveControlMenuView_) curveControlMenuView_->setHidden(true);
    if (freeCurveDotCanvas_) freeCurveDotCanvas_->setHidden(hidden || freeDrawCropMode_ != Curve);
    if (freeDotCanvas_) freeDotCanvas_->setHidden(hidden || freeDrawCropMode_ != Dot);
    if (freeDrawCanvas_) freeDrawCanvas_->setHidden(hidden || freeDrawCropMode_ != Draw);
}

// The state is stored in the canvas of the current mode, so on a switch this must run before
// freeDrawCropMode_ changes. The delegate's will-change call is the moment for it.
void SPXFreeDrawController::saveEditState(const SPXFreeDrawEditState& state) {
    if (curveWeightButton_) curveWeightButton_->setHidden(true);
    if (freeDrawCropMode_ == Draw && freeDrawCanvas_) freeDrawCanvas_->setEditState(state);
    if (freeDrawCropMode_ == Dot && freeDotCanvas_) freeDotCanvas_->setEditState(state);
    if (freeDrawCropMode_ == Curve && freeCurveDotCanvas_) freeCurveDotCanvas_->setEditState(state);
}

// Calls the controller's own canvas callback as if a touch had just ended, so Clear all and the
// delegate are updated along the same path as after real drawing. A null layer is reported as well
// and tells the delegate that no area is closed.
void SPXFreeDrawController::reportCurrentArea() {
    if (freeDrawCropMode_ == Draw && freeDrawCanvas_)
        freeDrawCanvas_didTouchEndedWithCropLayer(freeDrawCanvas_.get(), freeDrawCanvas_->getMaskLayer());
    if (freeDrawCropMode_ == Dot && freeDotCanvas_)
        freeDotCanvas_didTouchEndedWithCropLayer(freeDotCanvas_.get(), freeDotCanvas_->getMaskLayer());
    if (freeDrawCropMode_ == Curve && freeCurveDotCanvas_)
        freeCurveDotCanvas_didTouchEndedWithCropLayer(freeCurveDotCanvas_.get(), freeCurveDotCanvas_->getMaskLayer());
}

std::optional<SPXFreeDrawEditState> SPXFreeDrawController::restoreEditState() {
    updateMenuText();
    // The titles are refreshed even when there is no canvas; past this line the current canvas is
    // known to exist, so the branches below use it unchecked.
    if (!currentCanvas()) return std::nullopt;
    if (drawButton_) drawButton_->setSelected(freeDrawCropMode_ == Draw);
    if (dotButton_) dotButton_->setSelected(freeDrawCropMode_ == Dot);
    if (curveButton_) curveButton_->setSelected(freeDrawCropMode_ == Curve);
    // Must come before the branches below. It sets Clear all from the mask layer alone, and Curve
    // and Dot then replace that with their canvas's own answer; in the opposite order an open
    // outline would lose its Clear all.
    reportCurrentArea();
    if (freeDrawCropMode_ == Curve) {
        // A strip that was open when the mode was left slides up again; otherwise only the button
        // that opens it is shown.
        if (isCurveControlMenuShowed_)
            handleCurveWeightButton();
        else if (curveWeightButton_)
            curveWeightButton_->setHidden(false);
        if (undoButton_) undoButton_->setEnabled(freeCurveDotCanvas_->isUndoEnable());
        if (clearButton_) clearButton_->setEnabled(freeCurveDotCanvas_->isClearButtonEnable());
        return freeCurveDotCanvas_->editState();
    }
    if (freeDrawCropMode_ == Dot) {
        if (undoButton_) undoButton_->setEnabled(freeDotCanvas_->isUndoEnable());
        // An open outline with points can be cleared too.
        if (clearButton_) clearButton_->setEnabled(freeDotCanvas_->isClearButtonEnable());
        return freeDotCanvas_->editState();
    }
    // Only Draw gets this far. Its Clear all stays as reportCurrentArea left it, enabled only when
    // there is a mask layer.
    if (undoButton_) undoButton_->setEnabled(freeDrawCanvas_->isUndoEnable());
    return freeDrawCanvas_->editState();
}

// Recognises the mode by comparing button pointers. A null sender must be refused first, because
// it would equal any mode button that has not been built.
void SPXFreeDrawController::handleChangeDraw(const std::shared_ptr<Button>& sender) {
    if (!sender) return;
    if (sender == curveButton_) changeDrawMode(Curve);
    if (sender == dotButton_) changeDrawMode(Dot);
    if (sender == drawButton_) changeDrawMode(Draw);
}

void SPXFreeDrawController::changeDrawMode(std::int32_t mode) {
    // Any value other than Curve or Dot is matched with the Draw button. The selected button, not
    // freeDrawCropMode_, marks the mode as showing: the mode field starts as Curve while no button
    // is selected, so the first switch to Curve still runs in full.
    const auto& button = mode == Curve ? curveButton_ : mode == Dot ? dotButton_ : drawButton_;
    // The button of the mode shown: nothing happens.
    if (button && button->isSelected()) return;
    // Has to precede the assignment below: a delegate that answers with saveEditState would
    // otherwise write the old mode's zoom into the new mode's canvas.
    if (auto d = delegate()) d->freeDrawControllerWillChangeDrawMode(this);
    freeDrawCropMode_ = mode;
    if (drawButton_) drawButton_->setSelected(freeDrawCropMode_ == Draw);
    if (dotButton_) dotButton_->setSelected(freeDrawCropMode_ == Dot);
    if (curveButton_) curveButton_->setSelected(freeDrawCropMode_ == Curve);
    if (freeDrawCropMode_ != Curve) {
        // Only hidden: the strip opens again on the way back to Curve when it was open.
        if (curveWeightButton_) curveWeightButton_->setHidden(true);
        if (curveControlMenuView_) curveControlMenuView_->setHidden(true);
    }
    // Shows the new mode's canvas and hides the other two, which is why it follows the change of
    // mode.
    setCanvasHidden(false);
    auto state = restoreEditState();
    if (auto d = delegate()) d->freeDrawController_didChangeDrawMode(this, state);
}

// Only the current canvas hears of the zoom. After a switch, the delegate receives the new
// canvas's saved state and can apply its own zoom from that.
void SPXFreeDrawController::setZoomScale_isEnd(CGFloat zoom, bool isEnd) {
    if (freeDrawCropMode_ == Draw && freeDrawCanvas_) freeDrawCanvas_->setZoomScale_isEnd(zoom, isEnd);
    if (freeDrawCropMode_ == Dot && freeDotCanvas_) freeDotCanvas_->setZoomScale_isEnd(zoom, isEnd);
    if (freeDrawCropMode_ == Curve && freeCurveDotCanvas_) freeCurveDotCanvas_->setZoomScale_isEnd(zoom, isEnd);
}

bool SPXFreeDrawController::isEditing() const {
    if (freeDrawCropMode_ == Draw && freeDrawCanvas_) return freeDrawCanvas_->isEditing();
    if (freeDrawCropMode_ == Dot && freeDotCanvas_) return freeDotCanvas_->isEditing();
    if (freeDrawCropMode_ == Curve && freeCurveDotCanvas_) return freeCurveDotCanvas_->isEditing();
    return false;
}

void SPXFreeDrawController::turnOnMasking() {
    if (freeDrawCropMode_ == Draw && freeDrawCanvas_) freeDrawCanvas_->turnOnMasking();
    if (freeDrawCropMode_ == Dot && freeDotCanvas_) freeDotCanvas_->turnOnMasking();
    if (freeDrawCropMode_ == Curve && freeCurveDotCanvas_) freeCurveDotCanvas_->turnOnMasking();
}

void SPXFreeDrawController::turnOffMasking() {
    if (freeDrawCropMode_ == Draw && freeDrawCanvas_) freeDrawCanvas_->turnOffMasking();
    if (freeDrawCropMode_ == Dot && freeDotCanvas_) freeDotCanvas_->turnOffMasking();
    if (freeDrawCropMode_ == Curve && freeCurveDotCanvas_) freeCurveDotCanvas_->turnOffMasking();
}

std::shared_ptr<SPXfreeDrawMaskLayer> SPXFreeDrawController::getMaskLayer() {
    if (freeDrawCropMode_ == Draw && freeDrawCanvas_) return freeDrawCanvas_->getMaskLayer();
    if (freeDrawCropMode_ == Dot && freeDotCanvas_) return freeDotCanvas_->getMaskLayer();
    if (freeDrawCropMode_ == Curve && freeCurveDotCanvas_) return freeCurveDotCanvas_->getMaskLayer();
    return nullptr;
}

// The mode is not returned separately, because updateMetaInfo finds it again from the class of the
// record. Null when the current mode has no canvas.
std::shared_ptr<platform::foundation::Object> SPXFreeDrawController::getFreeMetaInfo() {
    if (freeDrawCropMode_ == Draw && freeDrawCanvas_) return freeDrawCanvas_->getCurrentMetaInfo();
    if (freeDrawCropMode_ == Dot && freeDotCanvas_) return freeDotCanvas_->getCurrentMetaInfo();
    if (freeDrawCropMode_ == Curve && freeCurveDotCanvas_) return freeCurveDotCanvas_->getCurrentMetaInfo();
    return nullptr;
}

SPXFreeDrawController::Path SPXFreeDrawController::getCGPath() const {
    if (freeDrawCropMode_ == Draw && freeDrawCanvas_) return freeDrawCanvas_->drawPath();
    if (freeDrawCropMode_ == Dot && freeDotCanvas_) return freeDotCanvas_->getMaskPath();
    if (freeDrawCropMode_ == Curve && freeCurveDotCanvas_) return freeCurveDotCanvas_->getMaskPath();
    return Path();
}

// Dot and Curve return a list of exactly one path, whatever that path holds, so a non-empty list
// does not prove that an outline exists. Only Draw can return several.
std::vector<SPXFreeDrawController::Path> SPXFreeDrawController::getPaths() const {
    if (freeDrawCropMode_ == Draw && freeDrawCanvas_) return freeDrawCanvas_->drawPathList();
    if (freeDrawCropMode_ == Dot && freeDotCanvas_) return {freeDotCanvas_->getMaskPath()};
    if (freeDrawCropMode_ == Curve && freeCurveDotCanvas_) return {freeCurveDotCanvas_->getMaskPath()};
    return {};
}

// ---- Undo and Clear all ----

void SPXFreeDrawController::handleUndoButton() {
    if (freeDrawCropMode_ == Draw && freeDrawCanvas_) freeDrawCanvas_->popHistory();
    if (freeDrawCropMode_ == Dot && freeDotCanvas_) freeDotCanvas_->popHistory();
    if (freeDrawCropMode_ == Curve && freeCurveDotCanvas_) freeCurveDotCanvas_->popHistory();
}

void SPXFreeDrawController::clearCurrentCanvas() {
    // A record first, so that Undo brings the outline back.
    if (freeDrawCropMode_ == Draw && freeDrawCanvas_) {
        freeDrawCanvas_->pushHistory();
        freeDrawCanvas_->clearCanvas();
        // A null layer is passed directly instead of asking the canvas for one: it disables Clear
        // all and tells the delegate that the area is gone.
        freeDrawCanvas_didTouchEndedWithCropLayer(freeDrawCanvas_.get(), nullptr);
    }
    if (freeDrawCropMode_ == Dot && freeDotCanvas_) {
        freeDotCanvas_->pushHistory();
        freeDotCanvas_->clearCanvas();
        freeDotCanvas_didTouchEndedWithCropLayer(freeDotCanvas_.get(), nullptr);
    }
    if (freeDrawCropMode_ == Curve && freeCurveDotCanvas_) {
        freeCurveDotCanvas_->pushHistory();
        freeCurveDotCanvas_->clearCanvas();
        freeCurveDotCanvas_didTouchEndedWithCropLayer(freeCurveDotCanvas_.get(), nullptr);
    }
}

void SPXFreeDrawController::handleClearButton() {
    // The alert can outlive the controller, so its action holds a weak pointer and does nothing if
    // the controller has been released.
    std::weak_ptr<SPXFreeDrawController> weak = std::static_pointer_cast<SPXFreeDrawController>(shared_from_this());
    SPXCustomAlertView::initWithStyle(2)
        ->showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
            SPXLocalizedString("Would you like to clear all?"), SPXLocalizedString("Cancel"), nullptr,
            SPXLocalizedString("alert_clear_all"),
            [weak] {
                auto controller = weak.lock();
                if (!controller) return;
                // In Curve the strip is closed before the outline goes, which also clears
                // isCurveControlMenuShowed_, so a later return to the mode does not reopen it.
                if (controller->freeDrawCropMode_ == Curve) controller->handleCloseButton();
                controller->clearCurrentCanvas();
            },
            true);
}

// ---- Canvas reports ----

void SPXFreeDrawController::freeDrawCanvas_didTouchEndedWithCropLayer(
    SPXFreeDrawCanvas*, const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) {
    // A null layer means that no area is closed: Clear all goes off, and the delegate is still
    // told so it can drop the previous area.
    if (clearButton_) clearButton_->setEnabled(layer != nullptr);
    if (auto d = delegate()) d->freeDrawController_didDrawEndedCropLayer(this, layer);
}

void SPXFreeDrawController::freeDrawCanvas_enableUndoButton(SPXFreeDrawCanvas*, bool enable) {
    if (undoButton_) undoButton_->setEnabled(enable);
}

void SPXFreeDrawController::freeDotCanvas_didTouchEndedWithCropLayer(
    SPXFreeDotCanvas*, const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) {
    if (clearButton_) clearButton_->setEnabled(layer != nullptr);
    if (auto d = delegate()) d->freeDrawController_didDrawEndedCropLayer(this, layer);
}

void SPXFreeDrawController::freeDotCanvas_enableUndoButton(SPXFreeDotCanvas*, bool enable) {
    if (undoButton_) undoButton_->setEnabled(enable);
}

// Separate from the area report because an outline that is still open has no closed area, yet its
// points can be cleared.
void SPXFreeDrawController::freeDotCanvas_enableClearButton(SPXFreeDotCanvas*, bool enable) {
    if (clearButton_) clearButton_->setEnabled(enable);
}

// Opens the weight strip when a touch on the curve ends. If it is already open, the slider is
// simply read again from the canvas and the animation runs to the same frame.
void SPXFreeDrawController::freeCurveDotCanvasWillTouchEnd(SPXFreeCurveDotCanvas*) { handleCurveWeightButton(); }

// ---- Curve weight ----

void SPXFreeDrawController::setCurveWeightButtonNeutral(bool neutral) {
    if (!curveWeightButton_) return;
    // One key serves both the normal and the highlighted skin, so a press only dims the icon and
    // does not flash the other state's colour.
    const std::uint32_t key = neutral ? 57 : 10;
    UIViewSkin::applySkin(curveWeightButton_, SPXSkinModel::skinModelWithImageName("edit_icon_curve")
                                                  ->color(key)
                                                  ->state(platform::ui::kControlStateNormal));
    UIViewSkin::applySkin(curveWeightButton_, SPXSkinModel::skinModelWithImageName("edit_icon_curve")
                                                  ->color(key)
                                                  ->alpha(0.5f)
                                                  ->state(platform::ui::kControlStateHighlighted));
}

// Also the way restoreEditState reopens the strip, so it must work when the strip was merely
// hidden and still has its open frame.
void SPXFreeDrawController::handleCurveWeightButton() {
    if (!curveControlMenuView_) return;
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float H = platform::ui::Screen::mainScreen()->bounds().size.height;
    if (curveWeightButton_) curveWeightButton_->setHidden(true);
    curveControlMenuView_->setHidden(false);
    // The slider counts in hundredths, and the canvas's weight has to pass through
    // sliderValueFromWeight first: a result of 0.5 puts the slider at 50. changeCurve goes the
    // other way by handing over value / 100, so curveWeight() must not be put on the slider
    // unconverted.
    if (freeCurveDotCanvas_)
        curveControlMenuView_->curveWeightSlider()->setValue(
            100 * SPXFreeCurveDotCanvas::sliderValueFromWeight(freeCurveDotCanvas_->curveWeight()));
    isCurveControlMenuShowed_ = true;
    auto& app = platform::ui::Application::sharedApplication();
    // Each begin needs one matching end, since these calls nest. The completion block holds no
    // controller, so touches come back even if the controller is released during the slide.
    app.beginIgnoringInteractionEvents();
    auto control = curveControlMenuView_;
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        0.3, 0, 256,
        [control, W, H] {
            control->setFrame(Rect(0, H - 244, W, 84));
            control->setAlpha(1);
        },
        [](bool) { platform::ui::Application::sharedApplication().endIgnoringInteractionEvents(); });
}

// Slides the strip down by its own height while fading it, and brings back the weight button only
// once the slide is over.
void SPXFreeDrawController::handleCloseButton() {
    if (!curveControlMenuView_) return;
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const float H = platform::ui::Screen::mainScreen()->bounds().size.height;
    if (curveWeightButton_) curveWeightButton_->setHidden(true);
    // Cleared at once and not in the completion, so a restoreEditState that runs during the slide
    // does not open the strip again.
    isCurveControlMenuShowed_ = false;
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    // The strip is held strongly so that it lasts until the animation ends, while the button and
    // the controller are held weakly and checked afterwards.
    auto control = curveControlMenuView_;
    std::weak_ptr<platform::ui::Button> button = curveWeightButton_;
    std::weak_ptr<SPXFreeDrawController> weak = std::static_pointer_cast<SPXFreeDrawController>(shared_from_this());
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        0.3, 0, 256,
        [control, W, H] {
            control->setFrame(Rect(0, H - 160, W, 84));
            control->setAlpha(0);
        },
        [control, button, weak](bool) {
            control->setHidden(true);
            auto controller = weak.lock();
            // Back in Curve mode only: another mode keeps the button hidden.
            if (auto b = button.lock(); b && controller && controller->freeDrawCropMode_ == Curve) b->setHidden(false);
            // Stays outside the mode and lifetime checks: it balances the begin above even when
            // the controller is gone or the mode has changed, otherwise the whole app would stay
            // deaf to touches.
            platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
        });
}

void SPXFreeDrawController::changeCurve() {
    if (!curveControlMenuView_) return;
    // During a drag Reset and Close go behind the strip's other subviews; endChangeCurve brings
    // them forward again on release.
    curveControlMenuView_->sendSubviewToBack(curveControlMenuView_->resetButton());
    curveControlMenuView_->sendSubviewToBack(curveControlMenuView_->closeButton());
    const float value = curveControlMenuView_->curveWeightSlider()->value();
    if (freeCurveDotCanvas_) freeCurveDotCanvas_->setCurveWeight(value / 100);
    // The fraction is cut off, so any value from 50 up to but not including 51 counts as neutral:
    // 50.9 does, 49.9 becomes 49 and does not. The canvas still receives the exact value, 0.509
    // for 50.9.
    const bool neutral = int(value) == 50;
    setCurveWeightButtonNeutral(neutral);
    if (neutral)
        SPXSkinManager::setShapeCropFreeButtonClose(curveControlMenuView_->closeButton());
    else
        SPXSkinManager::setShapeCropFreeButtonCloseChanged(curveControlMenuView_->closeButton());
}

void SPXFreeDrawController::endChangeCurve() {
    if (!curveControlMenuView_) return;
    curveControlMenuView_->bringSubviewToFront(curveControlMenuView_->resetButton());
    curveControlMenuView_->bringSubviewToFront(curveControlMenuView_->closeButton());
}

// Repeats by hand the steps that changeCurve takes for a slider value of 50: button colour, Close
// skin, slider and canvas weight have to agree. The strip stays open.
void SPXFreeDrawController::handleResetButton() {
    setCurveWeightButtonNeutral(true);
    if (!curveControlMenuView_) return;
    SPXSkinManager::setShapeCropFreeButtonClose(curveControlMenuView_->closeButton());
    curveControlMenuView_->curveWeightSlider()->setValue(50);
    // The same scale as in changeCurve, 50 / 100.
    if (freeCurveDotCanvas_) freeCurveDotCanvas_->setCurveWeight(0.5f);
}

void SPXFreeDrawController::freeCurveDotCanvas_didTouchEndedWithCropLayer(
    SPXFreeCurveDotCanvas*, const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) {
    if (clearButton_) clearButton_->setEnabled(layer != nullptr);
    if (auto d = delegate()) d->freeDrawController_didDrawEndedCropLayer(this, layer);
}

// Acts without comparing the sender with the current mode, so a report from any canvas changes the
// shared Undo button. restoreEditState sets the button again from the right canvas after a switch.
void SPXFreeDrawController::freeCurveDotCanvas_enableUndoButton(SPXFreeCurveDotCanvas*, bool enable) {
    if (undoButton_) undoButton_->setEnabled(enable);
}

// Can enable Clear all while no area is closed, which the mask layer report above cannot do.
void SPXFreeDrawController::freeCurveDotCanvas_enableClearButton(SPXFreeCurveDotCanvas*, bool enable) {
    if (clearButton_) clearButton_->setEnabled(enable);
}
