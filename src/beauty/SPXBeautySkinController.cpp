/*
 * Gives the skin tab its menu view and, when the tab is opened, records the click before asking
 * for edit mode 1. Text updates are ignored until setupView has run.
 */
#include "beauty/SPXBeautySkinController.h"

#include "beauty/SPXBeautySkinMenuView.h"
#include "stats/TapsyTracker.h"

void SPXBeautySkinController::setupView(const ViewPtr& container) {
    skinMenuView_ = SPXBeautySkinMenuView::create(menuViewFrame());
    addMenuView(container, skinMenuView_);
}

void SPXBeautySkinController::handleEditMenuChanged() {
    TapsyTracker::didClickWithAreaId_action("bty_mnu", "skinbutton");
    sendEditMode(1);
}

void SPXBeautySkinController::updateMenuText() {
    if (skinMenuView_) skinMenuView_->updateMenuText();
}
