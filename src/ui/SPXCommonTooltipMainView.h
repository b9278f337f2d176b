#pragma once

#include <string>

#include "platform/ui/View.h"

// SPXCommonTooltipMainView: the root view of a common tooltip. A touch that misses it (it lies
// outside the hint, or the hint is still transparent or fading) closes the hint on screen at
// once through SPXCommonTooltip::dismissTooltip and goes on to the views below: the hit test
// answers nil for it. Main thread only. Tests: tests/ui/SPXCommonTooltipTest.cpp
class SPXCommonTooltipMainView : public platform::ui::View {
public:
    SPXCommonTooltipMainView() = default;
    std::string className() const override { return "SPXCommonTooltipMainView"; }

    std::shared_ptr<platform::ui::View> hitTest_withEvent(platform::graphics::Point point,
                                                          platform::ui::Event* event) override;
};
