/*
 * Lays out a folding tab, a thin top bar, a body and a row of seven size buttons, then keeps the
 * buttons' selected state in step with one index. create has to be used, because init makes the
 * subviews that the other methods rely on. Hit testing lets touches through beside the tab while
 * the body still catches its own.
 */
#include "decorations/brush/SPXEraserSizeMenuView.h"

#include "decorations/brush/SPXSkinManager+Brush.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager+Common.h"

using platform::graphics::Rect;

namespace {

// This tag is how setMenuBarImage finds the top bar again, as no field holds it.
constexpr int kTopBarTag = 88;
// Left edges of the buttons inside a strip 320 points wide, which init centres on the screen.
const float kOffsets[7] = {9, 38, 71, 109, 155, 207, 266};
const float kWidths[7] = {32, 32, 32, 32, 32, 32, 35};

}  // namespace

// Leaves the button pointers null; selecting a size or hit testing before init would dereference
// them.
SPXEraserSizeMenuView::SPXEraserSizeMenuView(const Rect& frame) : View(frame) {}

std::shared_ptr<SPXEraserSizeMenuView> SPXEraserSizeMenuView::create(const Rect& frame) {
    auto menu = std::make_shared<SPXEraserSizeMenuView>(frame);
    menu->init();
    return menu;
}

void SPXEraserSizeMenuView::init() {
    const Rect frame = this->frame();
    // The portrait width keeps the layout the same however the device is turned.
    const float P = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    menuCloseButton_ = std::make_shared<platform::ui::Button>(Rect{P - 63, 0, 63, 34});
    menuCloseButton_->setShowsTouchWhenHighlighted(true);
    SPXSkinManager::setEditBrushSizeMenuButtonClose(menuCloseButton_);
    addSubview(menuCloseButton_);
    auto top = std::make_shared<platform::ui::ImageView>(Rect{0, 34, P, 2});
    top->setTag(kTopBarTag);
    SPXSkinManager::setCommonBottomPopupBGTop(top);
    addSubview(top);
    auto body = std::make_shared<platform::ui::ImageView>(Rect{0, 36, frame.size.width, 47});
    SPXSkinManager::setCommonBottomPopupBGBody(body);
    addSubview(body);
    for (int i = 0; i < 7; ++i) {
        // On a 375 point screen the strip starts at (375 - 320) / 2 = 27.5, so the first button
        // sits at 36.5 and the last ends at 328.5.
        auto button = std::make_shared<platform::ui::Button>(Rect{(P - 320) / 2 + kOffsets[i], 37, kWidths[i], 46});
        // The skin counts the sizes from 1, the menu from 0.
        SPXSkinManager::setEditBrushSizeMenuEraser_size(button, i + 1);
        addSubview(button);
        sizeButtons_[i] = button;
    }
    bringSubviewToFront(menuCloseButton_);
    // Shows the initial choice; it has to follow the loop, since it touches all seven buttons.
    setSelectedEraserSize(selectedEraserSize_);
}

void SPXEraserSizeMenuView::setSelectedEraserSize(int index) {
    selectedEraserSize_ = index;
    // Each button is set on every call, which also clears the previous choice.
    for (int i = 0; i < 7; ++i) sizeButtons_[i]->setSelected(i == index);
}

void SPXEraserSizeMenuView::setMenuBarImage(bool reverse) {
    auto top = viewWithTag(kTopBarTag);
    if (!top) return;
    if (reverse) {
        SPXSkinManager::setCommonBottomPopupBGTopReverse(top);
    } else {
        SPXSkinManager::setCommonBottomPopupBGTop(top);
    }
}

std::shared_ptr<platform::ui::View> SPXEraserSizeMenuView::hitTest_withEvent(platform::graphics::Point point,
                                                                              platform::ui::Event* event) {
    auto hit = View::hitTest_withEvent(point, event);
    const auto tab = menuCloseButton_->frame();
    // Only a hit on the menu itself, at or above the tab's lower edge (y up to 34 as laid out), is
    // given up. Hits on the tab or a size button return that view, and lower hits on the menu stay
    // with it.
    if (hit.get() == this && point.y <= tab.origin.y + tab.size.height) return nullptr;
    return hit;
}
