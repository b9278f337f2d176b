/*
 * Closes the shown hint when the base hit test finds nothing, and passes that empty result on
 * unchanged.
 */
#include "ui/SPXCommonTooltipMainView.h"

#include "ui/SPXCommonTooltip.h"

std::shared_ptr<platform::ui::View> SPXCommonTooltipMainView::hitTest_withEvent(platform::graphics::Point point,
                                                                              platform::ui::Event* event) {
    auto hit = View::hitTest_withEvent(point, event);
    if (!hit) SPXCommonTooltip::sharedObject()->dismissTooltip();
    return hit;
}
