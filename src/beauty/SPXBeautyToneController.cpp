/*
 * Runs the tone tab by joining a menu view, which holds the slider values, to a Reset button
 * placed on the screen's own view. No tone values are stored here: each query reads the menu view
 * again, and the change manager keeps the copy used for later comparison. setupView has to run
 * before the delegate is set or the tab is chosen, since the other methods skip whatever has not
 * been built.
 */
#include "beauty/SPXBeautyToneController.h"

#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyToneMenuView.h"
#include "beauty/SPXSkinManager+Beauty.h"
#include "editkit/SPXImageEditChangeManager.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace {
constexpr float kBottomMenuHeight = 160;
constexpr float kResetMargin = 7;
constexpr float kResetHeight = 32;
// The screen's presentation of the tone panel.
constexpr int kToneEditMode = 8;
}  // namespace

// The button's superview holds a reference of its own, so dropping ours would leave Reset on the
// screen after the tab is gone.
SPXBeautyToneController::~SPXBeautyToneController() {
    if (resetButton_) resetButton_->removeFromSuperview();
    toneMenuView_.reset();
}

void SPXBeautyToneController::setupView(const ViewPtr& container) {
    // A second call would put another Reset button on the screen and replace the menu view along
    // with its slider values.
    if (toneMenuView_) return;
    std::weak_ptr<SPXBeautyToneController> weak =
        std::static_pointer_cast<SPXBeautyToneController>(shared_from_this());
    resetButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    resetButton_->addTarget_action_forControlEvents(
        weak, "handleResetButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handleResetButton();
        },
        platform::ui::kControlEventTouchUpInside);
    resetButton_->setExclusiveTouch(true);
    resetButton_->setHidden(true);
    SPXSkinManager::setBeautyEditColorButtonReset(resetButton_);
    auto context = editContext();
    // Without a context or a screen the button is still made and titled, but it belongs to no
    // view.
    if (auto screen = context ? context->viewController() : nullptr) screen->view()->addSubview(resetButton_);
    updateResetButtonText();

    const float width = platform::ui::Screen::mainScreen()->bounds().size.width;
    toneMenuView_ = std::make_shared<SPXBeautyToneMenuView>(Rect{0, 0, width, kMenuViewHeight});
    addMenuView(container, toneMenuView_);
    toneMenuView_->initView();
}

void SPXBeautyToneController::setMenuDelegate(std::weak_ptr<SPXBeautyToneMenuViewDelegate> delegate) {
    // A delegate passed before setupView is dropped, not kept for later, so this call has to
    // follow it.
    if (toneMenuView_) toneMenuView_->setDelegate(std::move(delegate));
}

void SPXBeautyToneController::updateResetButtonText() {
    if (!resetButton_) return;
    const std::string title = SPXLocalizedString("Reset");
    resetButton_->setTitle_forState(title, platform::ui::kControlStateNormal);
    const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
    const auto font = platform::graphics::Font::boldSystemFontOfSize(11);
    const float textWidth = NSStringSPXAdditions::compatibleSizeWithFont(title, font).width;
    // The width follows the translated title, with 20 points added around it. On a screen 568 high
    // the top is 568 - 160 - 7 - 32 = 369.
    resetButton_->setFrame(
        Rect{kResetMargin, height - kBottomMenuHeight - kResetMargin - kResetHeight, textWidth + 20, kResetHeight});
}

void SPXBeautyToneController::updateMenuText() {
    if (toneMenuView_) toneMenuView_->updateMenuText();
    updateResetButtonText();
}

void SPXBeautyToneController::handleEditMenuPreprocessing() {
    if (resetButton_) resetButton_->setHidden(true);
}

void SPXBeautyToneController::handleEditMenuChanged() {
    TapsyTracker::didClickWithAreaId_action("bty_mnu", "colorbutton");
    if (resetButton_) resetButton_->setHidden(false);
    sendEditMode(kToneEditMode);
}

void SPXBeautyToneController::handleResetButton() {
    TapsyTracker::didClickWithAreaId_action("bty_col", "resetbutton");
    if (toneMenuView_) toneMenuView_->resetTone();
}

SPXBeautyToneInfo SPXBeautyToneController::getBeautyToneInfo() const {
    // Before setupView the record's defaults stand in, 0, 1 and 1, so an unbuilt tab counts as
    // unedited.
    if (!toneMenuView_) return {};
    return {toneMenuView_->toneValue(), toneMenuView_->saturationValue(), toneMenuView_->contrastValue()};
}

bool SPXBeautyToneController::isBeautyEdited() const {
    const auto info = getBeautyToneInfo();
    // Exact comparison works because a slider at 0 yields exactly 0 for tone and 0 / 100 + 1 = 1
    // for the two factors.
    return !(info.tone == 0 && info.saturation == 1 && info.contrast == 1);
}

void SPXBeautyToneController::saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) const {
    const auto info = getBeautyToneInfo();
    changeManager.beautyTone = info.tone;
    changeManager.beautySaturation = info.saturation;
    changeManager.beautyContrast = info.contrast;
}

// Compares with what saveChangeManagerStatus stored. Sliders that have not moved produce the same
// floats again, so no tolerance is needed.
bool SPXBeautyToneController::isImageChanged(const SPXImageEditChangeManager& changeManager) const {
    const auto info = getBeautyToneInfo();
    return changeManager.beautyTone != info.tone || changeManager.beautySaturation != info.saturation ||
           changeManager.beautyContrast != info.contrast;
}
