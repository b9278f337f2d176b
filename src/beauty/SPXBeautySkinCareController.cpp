/*
 * Makes the skin-care menu the panel's menu view and itself that menu's delegate, so a tapped tool
 * is reported to this controller.
 */
#include "beauty/SPXBeautySkinCareController.h"

#include "stats/TapsyTracker.h"

void SPXBeautySkinCareController::setupView(const ViewPtr& container) {
    skinCareMenuView_ = SPXBeautySkinCareMenuView::create(menuViewFrame());
    skinCareMenuView_->setDelegate(std::static_pointer_cast<SPXBeautySkinCareController>(shared_from_this()));
    subMenuView_ = skinCareMenuView_;
    addMenuView(container, subMenuView_);
}

void SPXBeautySkinCareController::handleEditMenuChanged() {
    TapsyTracker::didClickWithAreaId_action("bty_mnu", "skincarebutton");
    sendEditMode(7);
}

// Does nothing until setupView has made the menu.
void SPXBeautySkinCareController::updateMenuText() {
    if (skinCareMenuView_) skinCareMenuView_->updateMenuText();
}
