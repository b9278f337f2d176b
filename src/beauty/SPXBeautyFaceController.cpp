/*
 * Runs the face page of the beauty menu and the chooser of slimming areas that slides out above
 * it. The four choices live in selection_, which is handed to the menu view and to each chooser as
 * it is opened. Opening and closing go through one method, which creates or lets go of the
 * chooser, moves it and tells the delegate: about an opening before the movement, about a change
 * and the closing after it. The controller must be owned by a shared_ptr, since it registers
 * itself as a weak delegate of its views.
 */
#include "beauty/SPXBeautyFaceController.h"

#include "beauty/SPXBeautyCommonControlDelegate.h"
#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyImageEditViewDelegate.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Rect;

void SPXBeautyFaceController::setupView(const ViewPtr& container) {
    faceMenuView_ = SPXBeautyFaceMenuView::create(menuViewFrame());
    faceMenuView_->setUiDelegate(std::weak_ptr<SPXBeautyFaceMenuViewUIDelegate>(
        std::static_pointer_cast<SPXBeautyFaceController>(shared_from_this())));
    addMenuView(container, faceMenuView_);
    faceMenuView_->setFaceSlimSelectStatus(selection_);
}

// Closes the chooser without animation, so it is removed and the delegate told before this
// returns; no area change is reported.
void SPXBeautyFaceController::handleEditMenuPreprocessing() {
    showFaceslimSelectMenuView_animated_isSlimmingAreaChanged(false, false, false);
}

void SPXBeautyFaceController::handleEditMenuChanged() {
    TapsyTracker::didClickWithAreaId_action("bty_mnu", "facebutton");
    sendEditMode(2);
    openFaceSettingOnFirstFailure();
}

void SPXBeautyFaceController::updateMenuText() {
    if (faceMenuView_) faceMenuView_->updateMenuText();
    updateRecognitionFailViewText(faceMenuView_);
}

void SPXBeautyFaceController::setFaceRecognition(bool recognized) {
    setRecognitionFailView(faceMenuView_, recognized,
                           std::weak_ptr<SPXBeautyFaceRecognitionFailViewDelegate>(
                               std::static_pointer_cast<SPXBeautyFaceController>(shared_from_this())));
}

void SPXBeautyFaceController::showFaceslimSelectMenuView_animated(bool show, bool animated) {
    showFaceslimSelectMenuView_animated_isSlimmingAreaChanged(show, animated, false);
}

void SPXBeautyFaceController::showFaceslimSelectMenuView_animated_isSlimmingAreaChanged(bool show, bool animated,
                                                                                      bool changed) {
    auto context = editContext();
    auto screen = context ? context->viewController() : nullptr;
    // Opening needs a screen to add the chooser to. Closing goes on without one, with a height of
    // 0, so the chooser is still removed and the closing reported.
    if (show == isFaceSlimSelectViewShown() || (show && !screen)) return;
    // Open, the chooser's lower edge lies on the 160-point bottom menu; closed, it is behind it.
    const float H = screen ? screen->view()->bounds().size.height : 0;
    const float W = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // On a screen 800 high the open chooser's top is at 446; closed, it sits its own height lower.
    const float h = SPXBeautyFaceMenuFaceSlimSelectView::kHeight, Y = H - 354;
    auto self = std::static_pointer_cast<SPXBeautyFaceController>(shared_from_this());
    if (show) {
        faceSlimSelectView_ = SPXBeautyFaceMenuFaceSlimSelectView::create(Rect{0, Y + h, W, h});
        faceSlimSelectView_->setAlpha(0);
        faceSlimSelectView_->setDelegate(std::weak_ptr<SPXBeautyFaceMenuFaceSlimSelectViewDelegate>(self));
        faceSlimSelectView_->setFaceSlimSelectStatus(selection_);
        screen->view()->addSubview(faceSlimSelectView_);
        // The chooser was just added on top, so the edit menu is raised again for the chooser to
        // slide out from behind it.
        if (auto edit = context->editViewDelegate()) edit->bringEditMenuViewToFront();
        if (auto delegate = delegate_.lock()) delegate->beautyFaceControllerWillOpenMenu(*this);
    }
    // The local pointer keeps the view alive until the closing animation ends. The member is
    // cleared at once, so a chooser opened meanwhile is a new view that this completion does not
    // touch.
    auto chooser = faceSlimSelectView_;
    if (!show) faceSlimSelectView_ = nullptr;
    auto change = [chooser, show, W, Y, h] {
        chooser->setFrame(Rect{0, show ? Y : Y + h, W, h});
        chooser->setAlpha(show ? 1 : 0);
    };
    // Held weakly so the animation does not keep the controller alive; the chooser is removed even
    // if the controller has gone, and only the delegate calls are skipped.
    std::weak_ptr<SPXBeautyFaceController> weak = self;
    auto completion = [weak, chooser, show, changed](bool) {
        if (show) return;
        chooser->removeFromSuperview();
        auto self = weak.lock();
        auto delegate = self ? self->delegate_.lock() : nullptr;
        if (!delegate) return;
        // The change is reported before the closing, so a delegate already knows of the new area
        // when it handles the close.
        if (changed) delegate->beautyFaceControllerDidChangeSlimmingFaceArea(*self);
        delegate->beautyFaceControllerDidCloseMenu(*self);
    };
    if (!animated) {
        change();
        completion(true);
        return;
    }
    platform::ui::View::animateWithDuration_delay_options_animations_completion(0.4, 0, 256, change, completion);
}

// Updates the stored choice and the menu view, but not an open chooser, which is where taps on the
// areas come from.
void SPXBeautyFaceController::updateSlimmingAreaForSelect(const std::array<bool, 4>& selection) {
    selection_ = selection;
    if (faceMenuView_) faceMenuView_->setFaceSlimSelectStatus(selection_);
}

void SPXBeautyFaceController::beautyFaceMenuView_didTapFaceslimSelectBtn(SPXBeautyFaceMenuView&, platform::ui::Button&) {
    showFaceslimSelectMenuView_animated(!isFaceSlimSelectViewShown(), true);
}

// With no chooser open the answer is true. Otherwise the chooser is told to close, and the answer
// is false if it reports that no area is selected. The local pointer is needed because closing
// clears faceSlimSelectView_ while the chooser still has to be asked.
bool SPXBeautyFaceController::beautyFaceMenuView_willSliderMove(SPXBeautyFaceMenuView&, platform::ui::Slider&) {
    if (!faceSlimSelectView_) return true;
    auto chooser = faceSlimSelectView_;
    chooser->tapCloseButton(nullptr);
    return !chooser->isSlimmingAreaEmpmty();
}

void SPXBeautyFaceController::beautyFaceMenuFaceSlimSelectView_didChageFaceSlimSelection(
    SPXBeautyFaceMenuFaceSlimSelectView&, const std::array<bool, 4>& selection) {
    updateSlimmingAreaForSelect(selection);
}

// The changed flag travels through the closing animation, so the delegate hears of a new area only
// once the chooser has left the screen.
void SPXBeautyFaceController::beautyFaceMenuFaceSlimSelectView_didTapCloseBtn_isSlimmingAreaChanged(
    SPXBeautyFaceMenuFaceSlimSelectView&, platform::ui::Button*, bool changed) {
    showFaceslimSelectMenuView_animated_isSlimmingAreaChanged(false, true, changed);
}

void SPXBeautyFaceController::faceRecognitionFailView_didTappedFaceSetButton(SPXBeautyFaceRecognitionFailView&,
                                                                            platform::ui::Button&) {
    TapsyTracker::didClickWithAreaId_action("bty_fac", "facefailsetbutton");
    if (auto delegate = beautyDelegate()) delegate->showFaceSettingMenu_animated(true, true);
}
