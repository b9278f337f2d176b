/*
 * Hooks the eyes panel into the beauty screen by passing one stored menu view to the helpers of
 * the base controller. setupView has to run first, so that text refreshes and the recognition-fail
 * cover have a panel to work on. Opening the tab and tapping the cover's button both log a click
 * before anything else happens.
 */
#include "beauty/SPXBeautyEyesController.h"

#include "beauty/SPXBeautyCommonControlDelegate.h"
#include "beauty/SPXBeautyEyesMenuView.h"
#include "stats/TapsyTracker.h"

void SPXBeautyEyesController::setupView(const ViewPtr& container) {
    eyesMenuView_ = SPXBeautyEyesMenuView::create(menuViewFrame());
    addMenuView(container, eyesMenuView_);
}

void SPXBeautyEyesController::handleEditMenuChanged() {
    TapsyTracker::didClickWithAreaId_action("bty_mnu", "eyesbutton");
    sendEditMode(4);
    openFaceSettingOnFirstFailure();
}

void SPXBeautyEyesController::updateMenuText() {
    if (eyesMenuView_) eyesMenuView_->updateMenuText();
    updateRecognitionFailViewText(eyesMenuView_);
}

void SPXBeautyEyesController::setFaceRecognition(bool recognized) {
    // The cover is handed a weak reference, so this call does not keep the controller alive.
    setRecognitionFailView(eyesMenuView_, recognized,
                           std::weak_ptr<SPXBeautyFaceRecognitionFailViewDelegate>(
                               std::static_pointer_cast<SPXBeautyEyesController>(shared_from_this())));
}

void SPXBeautyEyesController::faceRecognitionFailView_didTappedFaceSetButton(SPXBeautyFaceRecognitionFailView&,
                                                                            platform::ui::Button&) {
    TapsyTracker::didClickWithAreaId_action("bty_eye", "facefailsetbutton");
    if (auto delegate = beautyDelegate()) delegate->showFaceSettingMenu_animated(true, true);
}
