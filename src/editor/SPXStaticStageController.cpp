/*
 * Runs the crop and transform tool: it owns a sub-menu strip and a full-screen ratio pop-up, and
 * turns their taps into calls on the editor, the photo view and the grid view. Those three are
 * reached through the edit context, which is looked up again on each use, so a missing context or
 * view turns an action into a no-op. A ratio tap goes through the pop-up delegate into
 * changeCropMode_isForce, which updates menu and grid and closes the pop-up. The change manager
 * holds a snapshot of crop rect, layer position and transform, against which later edits are
 * compared.
 */
#include "editor/SPXStaticStageController.h"

#include "editkit/SPXImageEditChangeManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "editkit/SPXStageEditPhotoView.h"
#include "editkit/SPXStagePhotoGridView.h"
#include "foundation/SPXUtility+View.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"

using platform::graphics::CGFloat;
using platform::graphics::Rect;

// Tags 0 to 4 map to fixed modes; any other tag, negative ones included, means free cropping.
std::int32_t SPXStaticStageController::cropModeForButtonTag(std::int64_t tag) {
    switch (tag) {
        case 0:
            return SPXStageCropModeSquare;
        case 1:
            return SPXStageCropModePortrait;
        case 2:
            return SPXStageCropModeLandscape;
        case 3:
            return SPXStageCropModeFull;
        case 4:
            return SPXStageCropModeCover;
        default:
            return SPXStageCropModeFree;
    }
}

std::shared_ptr<SPXImageEditViewDelegate> SPXStaticStageController::editor() const {
    auto context = editContext();
    return context ? context->editViewDelegate() : nullptr;
}

// Null if the context, its view controller or that controller's view is missing, so callers test
// the result.
std::shared_ptr<platform::ui::View> SPXStaticStageController::editorRootView() const {
    auto context = editContext();
    auto owner = context ? context->viewController() : nullptr;
    return owner ? owner->view() : nullptr;
}

// Uses shared_from_this, so the controller must already be held by a shared_ptr; it cannot be
// called from the constructor.
void SPXStaticStageController::setupView(const std::shared_ptr<platform::ui::View>& parent) {
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    // 107 points is the hub's kSubMenuHeight.
    menuView_ = SPXStaticStageMenuView::create(Rect(0, 0, screen.size.width, 107));
    menuView_->setDelegate(std::static_pointer_cast<SPXStaticStageController>(shared_from_this()));
    menuView_->setHidden(true);
    menuView_->setupCropRatioPopupView();
    if (parent) {
        parent->addSubview(menuView_);
        parent->sendSubviewToBack(menuView_);
    }
}

void SPXStaticStageController::staticStageMenuViewShouldSetCropRatioPopupView_posX(SPXStaticStageMenuView& menu,
                                                                                   CGFloat x) {
    (void)menu;
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    cropRatioMenuView_ = SPXStaticStageCropRatioMenuView::create(Rect(0, 0, screen.size.width, screen.size.height), x);
    cropRatioMenuView_->setDelegate(std::static_pointer_cast<SPXStaticStageController>(shared_from_this()));
    // Hidden before it joins the root view, so the pop-up stays out of sight until the ratio
    // button is tapped.
    shouldHideCropRatioPopupView(true);
    if (auto root = editorRootView()) root->addSubview(cropRatioMenuView_);
}

// Entering the tool shrinks the stage to 0.9; handleEditMenuPreprocessing puts it back to 1.0 on
// leaving, so the two must stay paired.
void SPXStaticStageController::handleEditMenuChanged() {
    if (auto target = editor()) {
        target->setEditMode(1);
        target->updateStageViewScale(0.9f);
    }
    auto context = editContext();
    if (context && context->stagePhotoGridView) context->stagePhotoGridView->updateGridViewWithAnimation(false);
}

void SPXStaticStageController::handleEditMenuPreprocessing() {
    if (auto target = editor()) target->updateStageViewScale(1.0f);
}

void SPXStaticStageController::updateMenuText() {
    if (menuView_) menuView_->updateMenuText();
}

void SPXStaticStageController::shouldHideCropRatioPopupView(bool hide) {
    if (!cropRatioMenuView_) return;
    cropRatioMenuView_->setHidden(hide);
    // Raised on each showing, since views added to the root after the pop-up would otherwise cover
    // it.
    if (!hide)
        if (auto root = editorRootView()) root->bringSubviewToFront(cropRatioMenuView_);
}

// The force flag matters only to the grid view. The menu is reset and the pop-up closed either
// way, even when there is no grid.
void SPXStaticStageController::changeCropMode_isForce(std::int32_t mode, bool force) {
    if (menuView_) {
        menuView_->updateCropMode(mode);
        menuView_->updateScalingButtonMode(0);
    }
    auto context = editContext();
    if (context && context->stagePhotoGridView) context->stagePhotoGridView->updateCropRectWithCropMode_isForce(mode, force);
    shouldHideCropRatioPopupView(true);
}

// Layer and crop rect are saved independently: if one view is missing, its fields in the change
// manager keep their earlier values.
void SPXStaticStageController::saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) {
    auto context = editContext();
    if (!context) return;
    if (auto stage = context->stageEditPhotoView) {
        changeManager.imageLayerTransform = stage->editImageLayer()->transform();
        changeManager.imageLayerPosition = stage->editImageLayer()->position();
    }
    if (auto grid = context->stagePhotoGridView) changeManager.cropRect = grid->cropRect();
}

// Compares with what saveChangeManagerStatus stored; a difference in any one of the three values
// counts as a change. Without both views nothing can be compared, and the answer is false.
bool SPXStaticStageController::isImageChanged(const SPXImageEditChangeManager& changeManager) {
    auto context = editContext();
    if (!context || !context->stageEditPhotoView || !context->stagePhotoGridView) return false;
    const auto& stage = context->stageEditPhotoView;
    const bool sameCrop =
        SPXUtility::isAlmostSameRect_withRect(context->stagePhotoGridView->cropRect(), changeManager.cropRect);
    const bool samePosition = stage->isEditImageLayerPositionEqualsTo(changeManager.imageLayerPosition);
    const bool sameTransform = SPXUtility::compareTransform3DEqualToTransform_withTransform(
        stage->editImageLayer()->transform(), changeManager.imageLayerTransform);
    return !(sameCrop && samePosition && sameTransform);
}

// ---- Menu delegate ----

void SPXStaticStageController::staticStageMenuViewDidTapRatioButton(SPXStaticStageMenuView& menu) {
    (void)menu;
    shouldHideCropRatioPopupView(false);
}

void SPXStaticStageController::staticStageMenuViewDidTapFitButton(SPXStaticStageMenuView& menu) {
    (void)menu;
    auto context = editContext();
    if (context && context->stageEditPhotoView) context->stageEditPhotoView->scaleEditImageLayerToFit();
}

void SPXStaticStageController::staticStageMenuViewDidTapFillButton(SPXStaticStageMenuView& menu) {
    (void)menu;
    auto context = editContext();
    if (context && context->stageEditPhotoView) context->stageEditPhotoView->scaleEditImageLayerToFill();
}

// Rotate, flip and reset go through the editor, whereas fit and fill act directly on the photo
// view.
void SPXStaticStageController::staticStageMenuViewDidTapRotateButton(SPXStaticStageMenuView& menu) {
    (void)menu;
    if (auto target = editor()) target->handleRotateButton();
}

void SPXStaticStageController::staticStageMenuViewDidTapFlipButton(SPXStaticStageMenuView& menu) {
    (void)menu;
    if (auto target = editor()) target->handleFlipButton();
}

void SPXStaticStageController::staticStageMenuViewDidTapResetButton(SPXStaticStageMenuView& menu) {
    (void)menu;
    if (auto target = editor()) target->handleResetButton();
}

// ---- Pop-up delegate ----

void SPXStaticStageController::staticStageCropRatioMenuViewDidChangeCropRatio_buttonTag(
    SPXStaticStageCropRatioMenuView& menu, std::int64_t tag) {
    (void)menu;
    static const char* const kActions[] = {"ratio11", "ratio34", "ratio43", "ratiofull", "ratiovomo", "ratiofree"};
    // Keeps the index inside the six names and in step with cropModeForButtonTag: tag 3 gives
    // "ratiofull" and full mode, tag 9 or -1 gives row 5, "ratiofree", and free mode.
    const std::int64_t row = (tag >= 0 && tag <= 4) ? tag : 5;
    TapsyTracker::didClickWithAreaId_action("cmr_ecp", kActions[row]);
    // Must come before the scaling button check below, because this call sets that button to mode
    // 0 and would undo the switch to 1.
    changeCropMode_isForce(cropModeForButtonTag(tag), false);
    // After a ratio choice the scaling button offers fill.
    if (menuView_ && menuView_->scalingButtonMode() == 0) menuView_->updateScalingButtonMode(1);
    if (auto target = editor()) target->updateStageWithIsReset(false);
}
