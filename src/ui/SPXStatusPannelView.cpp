/*
 * The range check runs before a type is cast to an unsigned index, so a negative type cannot reach
 * the vector.
 */
#include "ui/SPXStatusPannelView.h"

SPXStatusPannelView::SPXStatusPannelView() = default;

SPXStatusPannelView::SPXStatusPannelView(const platform::graphics::Rect& frame) : View(frame) {}

void SPXStatusPannelView::addStatusTooltipType(std::int32_t type) {
    if (isSlot(type)) statusTooltipTypes_[static_cast<std::size_t>(type)] = type;
}

void SPXStatusPannelView::removeStatusTooltipType(std::int32_t type) {
    if (isSlot(type)) statusTooltipTypes_[static_cast<std::size_t>(type)] = -1;
}
