/*
 * Lays out five buttons, counts their taps and passes them to a delegate, changing no picture
 * itself. Two numbers drive the changing looks: cropMode_ sets the ratio button's title and skin,
 * scalingButtonMode_ those of the fit and fill button. The update methods change what is shown
 * without calling the delegate, except updateFitFillStatus(), which runs the real tap handler. Use
 * create(), since init() needs a shared pointer to the finished object.
 */
#include "editor/SPXStaticStageMenuView.h"

#include "editkit/SPXSkinManager+EditorTools.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "stats/TapsyTracker.h"

using platform::graphics::CGFloat;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

constexpr const char* kArea = "cmr_ecp";

}  // namespace

std::shared_ptr<SPXStaticStageMenuView> SPXStaticStageMenuView::create(const Rect& frame) {
    auto menu = std::make_shared<SPXStaticStageMenuView>(frame);
    menu->init();
    return menu;
}

SPXStaticStageMenuView::SPXStaticStageMenuView(const Rect& frame) : View(frame) {}

// Shares its numbering with SPXStaticStageController::cropModeForButtonTag, which yields 5 for the
// last pop-up row; 5 has no case of its own here and gets its title from the default, as does an
// unknown mode.
std::string SPXStaticStageMenuView::ratioTitleForCropMode(std::int32_t mode) {
    switch (mode) {
        case 0:
            return "1:1";
        case 1:
            return "3:4";
        case 2:
            return "4:3";
        case 4:
            return "FULL";
        case 7:
            return "VOMO Cover";
        default:
            return "FREE";
    }
}

SPXStaticStageMenuView::ButtonPtr SPXStaticStageMenuView::makeButton(CGFloat x, const char* selector,
                                                                     void (SPXStaticStageMenuView::*action)()) {
    auto button = UIButtonSPXAdditions::createTextButton();
    // Centres the button vertically: in a bar 79 high the top is (79 - 59) / 2 = 10. The bar needs
    // its final size before init(), as nothing here places the buttons again.
    button->setFrame(Rect(x, (bounds().size.height - kButtonHeight) / 2, kButtonWidth, kButtonHeight));
    button->setExclusiveTouch(true);
    // The bar holds the button, so the action must not hold the bar strongly in return, or neither
    // would be released.
    std::weak_ptr<SPXStaticStageMenuView> weak = std::static_pointer_cast<SPXStaticStageMenuView>(shared_from_this());
    button->addTarget_action_forControlEvents(
        weak, selector,
        [weak, action](Control&, Event*) {
            if (auto menu = weak.lock()) ((*menu).*action)();
        },
        kControlEventTouchUpInside);
    addSubview(button);
    return button;
}

void SPXStaticStageMenuView::init() {
    scalingButtonMode_ = 0;
    // For a bar 355 wide the gap is (355 - 235) / 6 = 20, and the buttons start at 20, 87, 154,
    // 221 and 288; the last ends at 335, leaving the sixth gap. The constants 47, 94, 141 and 188
    // below are multiples of kButtonWidth and have to change with it.
    const CGFloat gap = (bounds().size.width - 5 * kButtonWidth) / 6;
    ratioButton_ = makeButton(gap, "handleRatioButton:", &SPXStaticStageMenuView::handleRatioButton);
    rotateButton_ = makeButton(2 * gap + 47, "handleRotateButton:", &SPXStaticStageMenuView::handleRotateButton);
    flipButton_ = makeButton(3 * gap + 94, "handleFlipButton:", &SPXStaticStageMenuView::handleFlipButton);
    scalingButton_ = makeButton(4 * gap + 141, "handleScalingButton:", &SPXStaticStageMenuView::handleScalingButton);
    resetButton_ = makeButton(5 * gap + 188, "handleResetButton:", &SPXStaticStageMenuView::handleResetButton);

    SPXSkinManager::setEditTransformButtonRotate(rotateButton_);
    SPXSkinManager::setEditTransformButtonFlip(flipButton_);
    SPXSkinManager::setEditTransformButtonScaling_scalingMode(scalingButton_, 0);
    SPXSkinManager::setEditTransformButtonReset(resetButton_);
    resetButton_->setEnabled(false);
    // Has to follow the creation of all five buttons, since it sets a title on each.
    updateMenuText();
}

// 27 is half the pop-up's width of 54, so its column is centred on the ratio button: a centre at
// 43.5 gives a left edge of 16.5. The value is in this bar's own coordinates.
void SPXStaticStageMenuView::setupCropRatioPopupView() {
    if (auto target = delegate_.lock())
        target->staticStageMenuViewShouldSetCropRatioPopupView_posX(*this, ratioButton_->center().x - 27);
}

// Looks the strings up anew and keeps both modes, so it can be run again after init() to refresh
// the texts.
void SPXStaticStageMenuView::updateMenuText() {
    updateRatioButtonTitle();
    updateScalingButtonTitle();
    rotateButton_->setTitle_forState(SPXLocalizedString("edit_image_rotate"), kControlStateNormal);
    flipButton_->setTitle_forState(SPXLocalizedString("Flip"), kControlStateNormal);
    resetButton_->setTitle_forState(SPXLocalizedString("Reset"), kControlStateNormal);
}

void SPXStaticStageMenuView::updateCropMode(std::int32_t mode) {
    cropMode_ = mode;
    updateRatioButton();
}

void SPXStaticStageMenuView::updateRatioButton() {
    SPXSkinManager::setEditTransformButtonRatio_cropMode(ratioButton_, cropMode_);
    updateRatioButtonTitle();
}

void SPXStaticStageMenuView::updateRatioButtonTitle() {
    ratioButton_->setTitle_forState(ratioTitleForCropMode(cropMode_), kControlStateNormal);
}

// Brings the button in line with a change made elsewhere: no click is counted and the delegate is
// not called.
void SPXStaticStageMenuView::updateScalingButtonMode(std::int32_t mode) {
    scalingButtonMode_ = mode;
    SPXSkinManager::setEditTransformButtonScaling_scalingMode(scalingButton_, mode);
    updateScalingButtonTitle();
}

void SPXStaticStageMenuView::updateScalingButtonTitle() {
    scalingButton_->setTitle_forState(SPXLocalizedString(scalingButtonMode_ != 0 ? "crop_image_fill" : "crop_image_fit"),
                                      kControlStateNormal);
}

void SPXStaticStageMenuView::updateFitFillStatus() { handleScalingButton(); }

void SPXStaticStageMenuView::handleRatioButton() {
    TapsyTracker::didClickWithAreaId_action(kArea, "ratio");
    if (auto target = delegate_.lock()) target->staticStageMenuViewDidTapRatioButton(*this);
}

void SPXStaticStageMenuView::handleRotateButton() {
    TapsyTracker::didClickWithAreaId_action(kArea, "rotate");
    if (auto target = delegate_.lock()) target->staticStageMenuViewDidTapRotateButton(*this);
}

void SPXStaticStageMenuView::handleFlipButton() {
    TapsyTracker::didClickWithAreaId_action(kArea, "reverse");
    if (auto target = delegate_.lock()) target->staticStageMenuViewDidTapFlipButton(*this);
}

void SPXStaticStageMenuView::handleResetButton() {
    TapsyTracker::didClickWithAreaId_action(kArea, "reset");
    if (auto target = delegate_.lock()) target->staticStageMenuViewDidTapResetButton(*this);
}

// From mode 0 a tap counts "fit", sets mode 1, asks the delegate for fit and then shows fill; the
// next tap does the reverse. The mode switches before the delegate runs, so the delegate already
// reads the new one. Skin and title are taken from the member afterwards, so a mode the delegate
// sets meanwhile is kept. Without a delegate the button still switches.
void SPXStaticStageMenuView::handleScalingButton() {
    const bool offersFit = scalingButtonMode_ == 0;
    TapsyTracker::didClickWithAreaId_action(kArea, offersFit ? "fit" : "fill");
    scalingButtonMode_ = offersFit ? 1 : 0;
    if (auto target = delegate_.lock()) {
        if (offersFit)
            target->staticStageMenuViewDidTapFitButton(*this);
        else
            target->staticStageMenuViewDidTapFillButton(*this);
    }
    SPXSkinManager::setEditTransformButtonScaling_scalingMode(scalingButton_, scalingButtonMode_);
    updateScalingButtonTitle();
}
