/*
 * Builds the brush size bar and mirrors its state in its buttons. create() constructs the view and
 * then runs init(), which makes the buttons; the setters use those buttons directly, so they must
 * not run before init(). Each setter stores its value and updates the matching button, and turning
 * fill on also shows a tooltip.
 */
#include "decorations/brush/SPXBrushSizeMenuView.h"

#include "decorations/brush/SPXSkinManager+Brush.h"
#include "decorations/brush/SPXTextButton.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXCommonTooltip.h"

using platform::graphics::Rect;

namespace {

// Lets setMenuBarImage() find the top strip again without a field for it.
constexpr int kTopBarTag = 88;
// Left edges of the size buttons in a layout 320 points wide.
const float kOffsets[7] = {65, 92, 120, 154, 189, 232, 278};
const float kWidths[7] = {28, 30, 32, 32, 34, 32, 32};

}  // namespace

SPXBrushSizeMenuView::SPXBrushSizeMenuView(const Rect& frame) : View(frame) {}

std::shared_ptr<SPXBrushSizeMenuView> SPXBrushSizeMenuView::create(const Rect& frame) {
    auto menu = std::make_shared<SPXBrushSizeMenuView>(frame);
    menu->init();
    return menu;
}

void SPXBrushSizeMenuView::init() {
    const Rect frame = this->frame();
    const float W = SPXUtility::screenWidth();
    const float P = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    auto top = std::make_shared<platform::ui::ImageView>(Rect{0, 34, W, 2});
    top->setTag(kTopBarTag);
    SPXSkinManager::setCommonBottomPopupBGTop(top);
    addSubview(top);
    auto body = std::make_shared<platform::ui::ImageView>(Rect{0, 36, frame.size.width, 47});
    SPXSkinManager::setCommonBottomPopupBGBody(body);
    addSubview(body);
    menuCloseButton_ = std::make_shared<platform::ui::Button>(Rect{W - 63, 0, 63, 34});
    menuCloseButton_->setShowsTouchWhenHighlighted(true);
    SPXSkinManager::setEditBrushSizeMenuButtonClose(menuCloseButton_);
    addSubview(menuCloseButton_);
    brushFillButton_ = std::make_shared<SPXTextButton>(Rect{0, 37, 58, 47});
    SPXSkinManager::setEditBrushSizeMenuButtonBrushFill(brushFillButton_);
    addSubview(brushFillButton_);
    auto divider = std::make_shared<platform::ui::ImageView>(Rect{59, 34.5f, 0.5f, 48.5f});
    SPXSkinManager::setEditBrushSizeMenuDivider(divider);
    addSubview(divider);
    for (int i = 0; i < 7; ++i) {
        // Centres the 320-point layout in the portrait width: at 390 the shift is 35, so the first
        // button starts at 100.
        auto button = std::make_shared<platform::ui::Button>(Rect{(P - 320) / 2 + kOffsets[i], 37, kWidths[i], 46});
        SPXSkinManager::setEditBrushSizeMenuBrush_size(button, i);
        addSubview(button);
        sizeButtons_[i] = button;
    }
    // Comes last because it touches all seven size buttons.
    setSelectedBrushSize(selectedBrushSize_);
}

void SPXBrushSizeMenuView::setSelectedBrushSize(int index) {
    selectedBrushSize_ = index;
    // An index outside 0 to 6 leaves no button selected.
    for (int i = 0; i < 7; ++i) sizeButtons_[i]->setSelected(i == index);
}

void SPXBrushSizeMenuView::setIsBrushFill(bool fill) {
    isBrushFill_ = fill;
    brushFillButton_->setSelected(fill);
    if (!fill) return;
    auto parent = superview();
    // The tooltip is placed in the parent's parent; until the menu is that deep in the view tree,
    // fill changes without a tooltip.
    auto host = parent ? parent->superview() : nullptr;
    if (!host) return;
    const auto box = brushFillButton_->frame();
    // Top centre of the fill button, 2 points down: (29, 39) in this view before conversion.
    const auto point = convertPoint_toView({box.origin.x + box.size.width / 2, box.origin.y + 2}, host.get());
    SPXCommonTooltip::sharedObject()->presentModeType_sender_positionFromSender(1, host, point);
}

void SPXBrushSizeMenuView::setIsDisableFill(bool disable) {
    // Disabling leaves isBrushFill_ and the button's selection as they were.
    isDisableFill_ = disable;
    brushFillButton_->setEnabled(!disable);
}

void SPXBrushSizeMenuView::setMenuBarImage(bool reverse) {
    auto top = viewWithTag(kTopBarTag);
    if (!top) return;
    if (reverse) {
        SPXSkinManager::setCommonBottomPopupBGTopReverse(top);
    } else {
        SPXSkinManager::setCommonBottomPopupBGTop(top);
    }
}

std::shared_ptr<platform::ui::View> SPXBrushSizeMenuView::hitTest_withEvent(platform::graphics::Point point,
                                                                             platform::ui::Event* event) {
    auto hit = View::hitTest_withEvent(point, event);
    const auto tab = menuCloseButton_->frame();
    // The close tab sticks up at the right, and the rest of that strip is empty. Touches there
    // that hit only this view, down to y = 34, are given up so that views behind can take them;
    // the tab itself still answers.
    if (hit.get() == this && point.y <= tab.origin.y + tab.size.height) return nullptr;
    return hit;
}
