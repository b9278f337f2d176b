/*
 * Takes a request to show a hint from the mode check to the screen: the controller is built from
 * the mode table, laid out, added to the sender's view, and then swapped in for the hint shown
 * before. The swap, the dismissals and the fade-out callback go through dismissMutex_, so
 * comparing the current hint and replacing it is one step. propertyMutex_ guards just the pointer
 * and is taken inside dismissMutex_, an order that new code has to keep.
 */
#include "ui/SPXCommonTooltip.h"

#include <utility>

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXTooltipManager.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"

namespace {

constexpr std::uint32_t kIconColorKey = 57;

struct ModeEntry {
    std::int32_t mode;
    const char* textKey;
    const char* iconName;  // nullptr: no icon
    std::int32_t arrowDirection;
};

constexpr ModeEntry kModeTable[] = {
    {1, "Brush Fill Tooltip", nullptr, 3},
    {2, "Disable Text Color Tooltip", nullptr, 3},
    {3, "Disable Text Font Tooltip", nullptr, 3},
    {4, "changed_start_mode_camera", "tooltip_icon_camera", 1},
    {5, "changed_start_mode_home", "tooltip_icon_home", 1},
    {6, "Mirror mode Tooltip", "tooltip_icon_flip", 1},
    {7, "collage_custom_layout_tooltip", "tooltip_icon_layout_custom", 5},
    {8, "collage_add_layer_tooltip", nullptr, 3},
    {9, "collage_add_photo_tooltip", nullptr, 3},
    {10, "camera_splitshoot_frame_smart_tooltip", "tooltip_icon_dimedframe", 3},
    {12, "filter_setting_only_edit_tooltip", nullptr, 3},
    {13, "filter_setting_only_take_tooltip", nullptr, 3},
};

// Mode 11 has no row, so looking it up gives nullptr and the caller keeps its defaults. The
// pointer leads into a constant table and stays valid.
const ModeEntry* entryForMode(std::int32_t mode) {
    for (const auto& entry : kModeTable)
        if (entry.mode == mode) return &entry;
    return nullptr;
}

// A function-local static is built on first call, and the language makes that thread-safe, so
// sharedObject can be called from another file's static initialiser.
std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SPXCommonTooltip>& sharedSlot() {
    static std::shared_ptr<SPXCommonTooltip> shared;
    return shared;
}

}  // namespace

std::shared_ptr<SPXCommonTooltip> SPXCommonTooltip::sharedObject() {
    std::lock_guard lock(sharedMutex());
    auto& shared = sharedSlot();
    // The constructor is public because make_shared has to reach it; Token is a private type, so
    // outside code cannot name it.
    if (!shared) shared = std::make_shared<SPXCommonTooltip>(Token{});
    return shared;
}

void SPXCommonTooltip::resetForTesting() {
    std::shared_ptr<SPXCommonTooltip> old;
    {
        // The slot is emptied under the lock but the hint is dismissed after it. sharedMutex is
        // not recursive, so a call to sharedObject during the dismissal would deadlock if the lock
        // were still held.
        std::lock_guard lock(sharedMutex());
        old = std::move(sharedSlot());
        sharedSlot().reset();
    }
    if (old) old->dismissTooltip();
}

SPXCommonTooltip::ControllerPtr SPXCommonTooltip::displayingTooltipController() const {
    std::lock_guard lock(propertyMutex_);
    return displayingTooltipController_;
}

void SPXCommonTooltip::setDisplayingTooltipController(ControllerPtr controller) {
    ControllerPtr old;
    {
        std::lock_guard lock(propertyMutex_);
        old = std::exchange(displayingTooltipController_, std::move(controller));
    }
    // The old controller, if this was its last owner, is released outside the lock.
}

void SPXCommonTooltip::presentModeType_sender_positionFromSender(std::int32_t modeType,
                                                                 const std::shared_ptr<platform::ui::View>& sender,
                                                                 platform::graphics::Point position) {
    presentModeType_sender_positionFromSender_interfaceOrientation(modeType, sender, position, 1);
}

SPXCommonTooltip::ControllerPtr SPXCommonTooltip::makeControllerForModeType(std::int32_t modeType) {
    auto controller = std::make_shared<SPXCommonTooltipViewController>();
    // init uses shared_from_this, so it cannot run inside the constructor. It also creates the
    // label that setTooltipText fills, so it has to come before the text is set.
    controller->init();
    controller->setDelegate(std::static_pointer_cast<SPXCommonTooltip>(shared_from_this()));
    controller->setTooltipModeType(modeType);
    controller->view()->setAlpha(0);
    // Fallback for a mode without a table row; a row found below overrides it.
    controller->setArrowDirection(SPXCommonTooltipArrowDirectionDown);
    if (const auto* entry = entryForMode(modeType)) {
        controller->setTooltipText(SPXLocalizedString(entry->textKey));
        if (entry->iconName) {
            controller->setLeftImage(SPXSkinManager::getImageWithSkinModel(
                SPXSkinModel::skinModelWithImageName(entry->iconName)->color(kIconColorKey)));
        }
        controller->setArrowDirection(entry->arrowDirection);
    }
    return controller;
}

void SPXCommonTooltip::presentModeType_sender_positionFromSender_interfaceOrientation(
    std::int32_t modeType, const std::shared_ptr<platform::ui::View>& sender, platform::graphics::Point position,
    std::int32_t interfaceOrientation) {
    // Both early returns come before dismissTooltip, so a refused request leaves the hint already
    // on screen alone.
    if (!SPXTooltipManager::isAvailableCommonTooltipModeType(modeType)) return;
    // Without a view to show it in, a hint would only count as shown and never be seen.
    if (!sender) return;

    auto controller = makeControllerForModeType(modeType);
    controller->setPositionFromSender(position);
    controller->setCurrentInterfaceOrientation(interfaceOrientation);
    // The layout is computed from the stored position and orientation, so both setters have to run
    // first.
    controller->viewRefresh();
    sender->addSubview(controller->view());

    // The new view is already in the sender here. show starts the auto-hide timer only if the view
    // still has a superview when the fade-in ends.
    dismissTooltip(controller);
    controller->show();
}

void SPXCommonTooltip::dismissTooltip() { dismissTooltip(nullptr); }

void SPXCommonTooltip::dismissTooltip(const ControllerPtr& controller) {
    std::lock_guard lock(dismissMutex_);
    // Passing the hint that is already current does not hide it, while nullptr hides whatever is
    // shown. The mutex is recursive, so a dismissal that re-enters on the same thread does not
    // block.
    if (auto current = displayingTooltipController(); current && current != controller) current->immediateHide(true);
    setDisplayingTooltipController(controller);
}

void SPXCommonTooltip::didChangedOrientation(std::int32_t interfaceOrientation) {
    auto current = displayingTooltipController();
    if (!current) return;
    // The point given at presentation is kept; viewRefresh works out the arrow side and position
    // again from it.
    current->setCurrentInterfaceOrientation(interfaceOrientation);
    current->viewRefresh();
}

void SPXCommonTooltip::commonTooltipViewController_willDismiss(const ControllerPtr& controller, bool animated) {
    (void)animated;
    // A hint that was replaced while it faded out must not make the presenter forget the new one.
    std::lock_guard lock(dismissMutex_);
    if (displayingTooltipController() == controller) setDisplayingTooltipController(nullptr);
}
