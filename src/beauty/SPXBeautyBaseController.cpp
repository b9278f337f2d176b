/*
 * Gives beauty panels their shared plumbing: weak links to their collaborators and helpers that
 * place the menu view, pass on edit modes and show or remove the recognition-fail view. Each link
 * is locked on use, and a helper whose target has gone does nothing. The fail view is found by its
 * tag in the view tree, so no member tracks it.
 */
#include "beauty/SPXBeautyBaseController.h"

#include "beauty/SPXBeautyCommonControlDelegate.h"
#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyFaceRecognitionFailView.h"
#include "beauty/SPXBeautyImageEditViewDelegate.h"
#include "beauty/SPXBeautyStatusManager.h"
#include "beauty/SPXImageEditStatusManager.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/View.h"

SPXBeautyBaseController::SPXBeautyBaseController(std::weak_ptr<SPXBeautyEditContext> editContext,
                                                 std::weak_ptr<SPXBeautyStaticControlDelegate> controlDelegate,
                                                 std::weak_ptr<SPXBeautyCommonControlDelegate> beautyDelegate)
    : editContext_(std::move(editContext)),
      controlDelegate_(std::move(controlDelegate)),
      beautyDelegate_(std::move(beautyDelegate)) {
    if (auto edit = SPXImageEditStatusManager::sharedManager())
        beautyStatusManager_ = std::dynamic_pointer_cast<SPXBeautyStatusManager>(edit->beautyStatusManager());
}

SPXBeautyBaseController::~SPXBeautyBaseController() {
    controlDelegate_.reset();
    beautyDelegate_.reset();
}

void SPXBeautyBaseController::setupView(const ViewPtr&) {}

void SPXBeautyBaseController::sendEditMode(int editMode) const {
    auto context = editContext();
    if (auto screen = context ? context->editViewDelegate() : nullptr) screen->setEditMode(editMode);
}

platform::graphics::Rect SPXBeautyBaseController::menuViewFrame() {
    // The portrait-fixed bounds keep the width independent of rotation: a 320-point-wide screen
    // gives {0, 0, 320, 107}.
    return {0, 0, SPXUtility::screenBoundsFixedToPortraitOrientation().size.width, kMenuViewHeight};
}

void SPXBeautyBaseController::addMenuView(const ViewPtr& container, const ViewPtr& menuView) {
    // Comes before the container check, so the view ends up hidden even with no container;
    // menuView itself must not be null.
    menuView->setHidden(true);
    if (!container) return;
    container->addSubview(menuView);
    container->sendSubviewToBack(menuView);
}

void SPXBeautyBaseController::openFaceSettingOnFirstFailure() const {
    auto status = beautyStatusManager();
    // An unknown status counts as nothing to do. The first-failure mark is only read here, not
    // cleared.
    if (!status || status->isFaceRecognized() || !status->isFirstFaceRecognitionFail()) return;
    if (auto delegate = beautyDelegate()) delegate->showFaceSettingMenu_animated(true, true);
}

void SPXBeautyBaseController::setRecognitionFailView(const ViewPtr& menuView, bool faceRecognized,
                                                     std::weak_ptr<SPXBeautyFaceRecognitionFailViewDelegate> delegate) {
    if (!menuView) return;
    auto existing = menuView->viewWithTag(SPXBeautyFaceRecognitionFailView::kTag);
    if (faceRecognized) {
        if (existing) existing->removeFromSuperview();
        return;
    }
    // Repeated failures don't stack views; the one already there keeps its first delegate.
    if (existing) return;
    auto fail = SPXBeautyFaceRecognitionFailView::create(
        platform::graphics::Rect{0, 0, menuView->bounds().size.width, kMenuViewHeight});
    fail->setDelegate(std::move(delegate));
    menuView->addSubview(fail);
}

void SPXBeautyBaseController::updateRecognitionFailViewText(const ViewPtr& menuView) {
    if (!menuView) return;
    // The cast also skips a view of another class that happens to carry the tag.
    if (auto fail = std::dynamic_pointer_cast<SPXBeautyFaceRecognitionFailView>(
            menuView->viewWithTag(SPXBeautyFaceRecognitionFailView::kTag)))
        fail->updateMenuText();
}
