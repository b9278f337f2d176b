/*
 * Keeps the out-focus overlay and the shared camera state in step. When the overlay is built,
 * geometry flows from the state into it; after a type change, a ratio change or a gesture,
 * applyOutfocusToStatusManager copies it back. Out-focus taps and resets go through
 * changeOutfocusType, which builds the overlay if needed. Vignetting takes a shorter path: it is
 * reported to the delegate, and isFXEdited reads it from the state.
 */
#include "camera/SPXLiveFXController.h"

#include <algorithm>

#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraUtils.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Screen.h"

using platform::graphics::CGFloat;
using platform::graphics::Point;
using platform::graphics::Rect;

// A centre at 100 in a 400-high area sits 100 above the middle, so in a 300-high area it lands at
// 150 - 100 = 50; one at 20 would land at -30 and is held at 0. The inner max keeps the upper
// limit from falling below 0, where std::clamp is undefined.
CGFloat SPXLiveFXController::refitCenterY(CGFloat y, CGFloat oldHeight, CGFloat newHeight) {
    return std::clamp(newHeight * 0.5f + (y - oldHeight * 0.5f), CGFloat(0), std::max(CGFloat(0), newHeight));
}

void SPXLiveFXController::lazySetupOutFocusView() {
    if (outFocusView_) return;
    auto state = SPXCameraStatusManager::sharedInstance();
    const unsigned ratio = state->getCameraPreviewRatio();
    const auto imageSize = SPXCameraUtils::outFocusViewSizeForRatio(ratio);
    const auto screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    const auto main = platform::ui::Screen::mainScreen();
    auto view = SPXOutFocusView::create(Rect(0, 0, screen.size.width, screen.size.height), imageSize,
                                        main ? main->scale() : 1);
    // Stored before the delegate is called, so a call back into this method returns at once;
    // applyOutfocusToStatusManager below needs it too.
    outFocusView_ = view;
    view->setDelegate(std::weak_ptr<SPXOutFocusViewDelegate>(std::static_pointer_cast<SPXLiveFXController>(shared_from_this())));
    view->setClipsToBounds(true);
    view->setUserInteractionEnabled(false);
    if (auto d = delegate()) d->FXController_didOutfocusViewInit(this, view);

    // The overlay covers the whole screen, so the picture area starts at the preview's top edge
    // and not at 0.
    const CGFloat top = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(ratio).origin.y;
    view->setImageAreaRect(Rect(0, top, imageSize.width, imageSize.height));
    view->postProcessForImageAreaRect();
    view->setOutFocusingType(state->outFocusingType());
    // Only the shape in force is restored from the state. Types -1 and 2 take the default branch,
    // which resets the layers and writes the result back, so that the state does not keep older
    // geometry.
    switch (state->outFocusingType()) {
    case 0:
        view->setScreenCircleCenter(state->outFocusScreenCircleCenter());
        view->setScreenCircleRadius(state->outFocusScreenCircleRadius());
        view->refreshOutfocusView();
        break;
    case 1:
        view->linearLayer()->setPosition(state->outFocusScreenLinearPosition());
        view->linearLayer()->setTransform(state->outFocusScreenLinearTransform());
        view->setScreenLinearWidth(state->outFocusScreenLinearWidth());
        view->refreshOutfocusView();
        break;
    default:
        view->resetLayers();
        view->refreshOutfocusView();
        applyOutfocusToStatusManager();
        break;
    }
    gestureSetupWithForceDisable(true);
}

void SPXLiveFXController::updateOutFocusViewForRatio() {
    if (!outFocusView_) return;
    auto state = SPXCameraStatusManager::sharedInstance();
    const unsigned ratio = state->getCameraPreviewRatio();
    const CGFloat top = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(ratio).origin.y;
    const auto size = SPXCameraViewLayout::previewSizeWithCameraRatio(ratio);
    // Must be read before setImageAreaRect replaces the old area.
    const CGFloat oldHeight = outFocusView_->imageAreaRect().size.height;
    outFocusView_->setImageAreaRect(Rect(0, top, size.width, size.height));
    outFocusView_->postProcessForImageAreaRect();
    // The centres come from the state, which is why the write-back at the end matters: without it
    // the next ratio change would start from stale ones. Circle and band both move, whichever is
    // in force.
    const Point circle = state->outFocusScreenCircleCenter();
    outFocusView_->setScreenCircleCenter(Point{circle.x, refitCenterY(circle.y, oldHeight, size.height)});
    const Point band = state->outFocusScreenLinearPosition();
    outFocusView_->setLinearCenterPosition(Point{band.x, refitCenterY(band.y, oldHeight, size.height)});
    outFocusView_->refreshOutfocusView();
    applyOutfocusToStatusManager();
}

void SPXLiveFXController::applyOutfocusToStatusManager() {
    if (!outFocusView_) return;
    auto state = SPXCameraStatusManager::sharedInstance();
    const auto& view = *outFocusView_;
    state->setOutFocusingType(view.outFocusingType());
    state->setOutFocusCenter(view.circleCenter());
    state->setOutFocusRadius(view.circleRadius());
    const auto& points = view.linearLayerPoints();
    // With fewer than three points the state keeps the band points it had.
    if (points.size() >= 3) {
        state->setOutFocusP1(points[0]);
        state->setOutFocusP2(points[1]);
        state->setOutFocusP3(points[2]);
    }
    state->setOutFocusScreenCircleCenter(view.screenCircleCenter());
    state->setOutFocusScreenCircleRadius(view.screenCircleRadius());
    state->setOutFocusScreenLinearPosition(view.linearLayer()->position());
    state->setOutFocusScreenLinearTransform(view.linearLayer()->transform());
    state->setOutFocusScreenLinearWidth(view.screenLinearWidth());
}

void SPXLiveFXController::changeOutfocusType(std::int32_t type) {
    lazySetupOutFocusView();
    outFocusView_->resetLayers();
    outFocusView_->refreshOutfocusView();
    outFocusView_->changeOutFocusingType(type);
    // Must follow the type change, as it decides by the overlay's current type: for -1 and 2 it
    // returns without showing anything.
    showAndHideOutfocusView();
    applyOutfocusToStatusManager();
    if (auto d = delegate()) d->FXController_didChangeOutFocusType(this, type);
    gestureSetupWithForceDisable(true);
}

void SPXLiveFXController::showAndHideOutfocusView() {
    if (outFocusView_) {
        const int type = outFocusView_->outFocusingType();
        if (type != 0 && type != 1) return;
    }
    lazySetupOutFocusView();
    outFocusView_->showOutFocusingLayer();
    outFocusView_->hideOutFocusingLayerAfterDelay(0.5);
}

void SPXLiveFXController::gestureSetupWithForceDisable(bool) {
    if (outFocusView_) outFocusView_->setGesturesEnabled(false);
}

void SPXLiveFXController::resetOutFocus() {
    if (liveFXMenuView_) liveFXMenuView_->resetOutFocus();
    // Even with nothing on, this builds a missing overlay and tells the delegate -1, so a caller
    // wanting neither must check the type first.
    changeOutfocusType(-1);
}

// Does not write the camera state itself; a filter change is one place where the id that
// isFXEdited reads gets replaced.
void SPXLiveFXController::resetVignetting() {
    if (liveFXMenuView_) liveFXMenuView_->resetVignetting();
    if (auto d = delegate()) d->FXController_didChangeVignettingType(this, -1);
}

bool SPXLiveFXController::isFXEdited() const {
    auto state = SPXCameraStatusManager::sharedInstance();
    // Type 0 is a circle and counts as an edit, hence the comparison with -1. Reading the state
    // gives an answer even before an overlay exists.
    return state->outFocusingType() != -1 || state->selectedVignettingId() > 0;
}

void SPXLiveFXController::updateMenuText() {
    if (liveFXMenuView_) liveFXMenuView_->updateMenuText();
}

// ---- Overlay delegate ----

bool SPXLiveFXController::outFocusGestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer&,
                                                                       platform::ui::Touch&) {
    return true;
}

void SPXLiveFXController::outFocusView_didEndGesture(SPXOutFocusView&, platform::ui::GestureRecognizer& recognizer) {
    // Copied first, so that the delegate finds the gesture's result in the state.
    applyOutfocusToStatusManager();
    if (auto d = delegate()) d->FXController_didEndOutFocusGesture(this, recognizer);
}

// ---- FX menu delegate ----

void SPXLiveFXController::staticFXMenuViewDidTapOutFocusCircleButton(SPXStaticFXMenuView* menu) {
    // The menu's type is taken as the outcome of the tap: 0 turns the circle on, while anything
    // else, or no menu, turns the out-focus off with -1. The linear and auto buttons work alike
    // with 1 and 2.
    changeOutfocusType(menu && menu->outFocusingType() == 0 ? 0 : -1);
}

void SPXLiveFXController::staticFXMenuViewDidTapOutFocusLinearButton(SPXStaticFXMenuView* menu) {
    changeOutfocusType(menu && menu->outFocusingType() == 1 ? 1 : -1);
}

void SPXLiveFXController::liveFXMenuView_didTapOutFocusAutoButton(SPXStaticFXMenuView* menu,
                                                                  const std::shared_ptr<platform::ui::Button>&) {
    changeOutfocusType(menu && menu->outFocusingType() == 2 ? 2 : -1);
}

void SPXLiveFXController::staticFXMenuView_didTapVignettingButton(SPXStaticFXMenuView* menu,
                                                                  const std::shared_ptr<platform::ui::Button>&) {
    if (auto d = delegate()) d->FXController_didChangeVignettingType(this, menu ? menu->vignettingType() : -1);
}
