/*
 * Builds the grid and free detail menus and a reset button, and keeps them in step with the
 * collage's edit mode. setupView has to run first, on a controller owned by a shared_ptr, because
 * it creates the three views the other methods test for. When the segment opens,
 * handleEditMenuChanged passes the mode to the editor and loads the grid sliders from the property
 * manager. handleEditMenuPreprocessing undoes transient state: it closes a colour menu, leaves
 * grid modify mode and hides the button.
 */
#include "collage/SPXCollageLayoutDetailController.h"

#include "collage/SPXCollageFreeDetailMenuView.h"
#include "collage/SPXCollageGridDetailMenuView.h"
#include "collage/SPXSkinManager+Collage.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageEditViewDelegate.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"

namespace {

// Both numbers are compared with the collage delegate's mode and kGridMode is also passed to the
// editor's setEditMode, so they must match what both sides use.
constexpr std::int32_t kGridMode = 13;
constexpr std::int32_t kGridModifyMode = 14;

}  // namespace

void SPXCollageLayoutDetailController::setupView(const std::shared_ptr<platform::ui::View>& container,
                                                 const std::shared_ptr<SPXCollageGridDetailMenuViewDelegate>& menuDelegate,
                                                 const std::shared_ptr<SPXCollageFreeDetailMenuViewDelegate>& freeMenuDelegate) {
    const auto screen = platform::ui::Screen::mainScreen()->bounds().size;
    gridDetailMenuView_ = std::make_shared<SPXCollageGridDetailMenuView>(editContext(), controlDelegate(), collageDelegate());
    gridDetailMenuView_->setFrame({0, 0, screen.width, 107});
    gridDetailMenuView_->setHidden(true);
    gridDetailMenuView_->setDelegate(menuDelegate);
    if (container) {
        container->addSubview(gridDetailMenuView_);
        // At the back, the menu lies under whatever the container already holds. The free menu is
        // sent back after this one and so ends up beneath it.
        container->sendSubviewToBack(gridDetailMenuView_);
    }
    gridDetailMenuView_->initView();
    freeDetailMenuView_ = std::make_shared<SPXCollageFreeDetailMenuView>(editContext(), controlDelegate(), collageDelegate());
    freeDetailMenuView_->setFrame({0, 0, screen.width, 107});
    freeDetailMenuView_->setHidden(true);
    freeDetailMenuView_->setDelegate(freeMenuDelegate);
    if (container) {
        container->addSubview(freeDetailMenuView_);
        container->sendSubviewToBack(freeDetailMenuView_);
    }
    freeDetailMenuView_->initView();

    gridResetButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    gridResetButton_->setHidden(true);
    // The handler captures the controller weakly: the controller owns the button, and a strong
    // capture stored in the button would keep both alive.
    std::weak_ptr<SPXCollageLayoutDetailController> weak =
        std::static_pointer_cast<SPXCollageLayoutDetailController>(shared_from_this());
    gridResetButton_->addTarget_action_forControlEvents(
        shared_from_this(), "handleResetButton:",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->handleResetButton();
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setCollageEditlayoutDetailButtonReset(gridResetButton_);
    // Runs after both menus and the button exist, since it does nothing without the button; it
    // also gives the button its first frame.
    updateMenuText();
    const auto context = editContext();
    const auto owner = context ? context->viewController() : nullptr;
    if (owner && owner->view()) owner->view()->addSubview(gridResetButton_);
}

void SPXCollageLayoutDetailController::updateMenuText() {
    if (!gridResetButton_) return;
    const std::string title = SPXLocalizedString("Reset");
    const auto font = SPXSkinManager::fontFromFontKey(11);
    const auto size = NSStringSPXAdditions::compatibleSizeWithFont(title, font);
    const float height = platform::ui::Screen::mainScreen()->bounds().size.height;
    // The width follows the localized title, so a new text needs a new frame. On a screen 667
    // points high the button spans 474 to 502.
    gridResetButton_->setFrame({5, height - 193, size.width + 27, 28});
    gridResetButton_->setTitle_forState(title, platform::ui::kControlStateNormal);
    if (gridDetailMenuView_) gridDetailMenuView_->updateMenuText();
    if (freeDetailMenuView_) freeDetailMenuView_->updateMenuText();
}

std::shared_ptr<platform::ui::View> SPXCollageLayoutDetailController::currentMenuView() const {
    const auto collage = collageDelegate();
    // With a collage delegate, a mode other than 13 selects the free menu once it is built;
    // without a delegate the grid menu is returned.
    if (collage && collage->collageImageEditMode() != kGridMode && freeDetailMenuView_) return freeDetailMenuView_;
    return gridDetailMenuView_;
}

void SPXCollageLayoutDetailController::handleEditMenuChanged() {
    const auto collage = collageDelegate();
    const std::int32_t mode = collage ? collage->collageImageEditMode() : 0;
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->setEditMode(mode);
    if (collage) {
        collage->showGridModifyButton(false);
        collage->showRatioButton(false);
    }
    if (mode == kGridMode && gridDetailMenuView_ && collage) {
        showResetButton(true);
        const auto manager = collage->collagePropertyManager();
        // Turns stored values into slider percentages. The border width is shifted by one, so -1
        // gives 0 and 39 gives 100; the outside width reaches 100 at 40 and the roundness at 60.
        gridDetailMenuView_->borderWidthSlider()->setValue((manager->gridBorderWidth() + 1) / 40 * 100);
        gridDetailMenuView_->outsideBorderWidthSlider()->setValue(manager->gridOutsideBorderWidth() / 40 * 100);
        gridDetailMenuView_->roundnessSlider()->setValue(manager->gridRoundness() / 60 * 100);
        // Has to follow the three setValue calls, because it decides from the sliders' current
        // values whether the button stays visible.
        checkResetButtonShow();
    }
    updateMenuText();
}

void SPXCollageLayoutDetailController::handleEditMenuPreprocessing() {
    const auto collage = collageDelegate();
    if (collage && collage->collageImageEditMode() == kGridMode) {
        if (gridDetailMenuView_) gridDetailMenuView_->showColorMenuView_animated(false, false);
    } else if (freeDetailMenuView_) {
        freeDetailMenuView_->showColorMenuView_animated(false, false);
    }
    if (collage && collage->collageImageEditMode() == kGridModifyMode) {
        const auto context = editContext();
        if (auto editor = context ? context->editViewDelegate() : nullptr) editor->setEditMode(kGridMode);
    }
    // The button hangs from the editor's root view, not from the menu container, so hiding the
    // container would not hide it.
    showResetButton(false);
}

void SPXCollageLayoutDetailController::showResetButton(bool show) {
    if (!gridResetButton_) return;
    gridResetButton_->setHidden(!show);
    if (!show) return;
    // The button is raised first and the menu's container second, so where the two share a parent
    // the container ends up on top.
    if (auto parent = gridResetButton_->superview()) parent->bringSubviewToFront(gridResetButton_);
    if (gridDetailMenuView_)
        if (auto container = gridDetailMenuView_->superview())
            if (auto parent = container->superview()) parent->bringSubviewToFront(container);
}

void SPXCollageLayoutDetailController::checkResetButtonShow() {
    showResetButton(!(gridDetailMenuView_ && gridDetailMenuView_->isResetSlidersValue()));
}

void SPXCollageLayoutDetailController::handleResetButton() {
    if (gridDetailMenuView_) gridDetailMenuView_->resetSliders();
    // Hidden directly, without asking the sliders again, as they have just been reset.
    showResetButton(false);
    TapsyTracker::didClickWithAreaId_action("clg_fcd", "reset");
}
