#pragma once

// The drawn box and arrow of a common tooltip (the class and its arrow positions below).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/View.h"

// Where a common tooltip's arrow sits on its box.
enum SPXCommonTooltipArrowPosition : std::int32_t {
    SPXCommonTooltipArrowPositionTop = 1,
    SPXCommonTooltipArrowPositionLeft = 2,
    SPXCommonTooltipArrowPositionBottom = 3,
    SPXCommonTooltipArrowPositionRight = 4,
    SPXCommonTooltipArrowPositionNone = 5,
};

// SPXCommonTooltipView: draws the box and the arrow of a common tooltip from skin images: the
// body "tooltip_body" (two layers tinted with colour keys 40 and 30, cap insets 18, 18, 19, 16)
// fills the frame less the 8 points the arrow takes on its side, and the arrow
// "tooltip_picker_top/left/bottom/right" (same two tints; 15 x 10 or 10 x 15) sits at
// arrowDisplayPoint along that side. Both are drawn with copy blending at alpha 1.
// bodyRect and arrowRect answer the rectangles drawRect uses, in the view's own space.
// Owned by its SPXCommonTooltipViewController, which lays it out. Main thread only.
// Tests: tests/ui/SPXCommonTooltipTest.cpp
class SPXCommonTooltipView : public platform::ui::View {
public:
    SPXCommonTooltipView();
    std::string className() const override { return "SPXCommonTooltipView"; }

    std::int32_t arrowDisplayPosition() const { return arrowDisplayPosition_; }
    void setArrowDisplayPosition(std::int32_t position) {
        arrowDisplayPosition_ = position;
        setNeedsDisplay();
    }
    // Where along its side the arrow's middle sits (x for top and bottom, y for left and right).
    platform::graphics::Point arrowDisplayPoint() const { return arrowDisplayPoint_; }
    void setArrowDisplayPoint(platform::graphics::Point point) { arrowDisplayPoint_ = point; }

    // The body's rectangle for the current frame and arrow position.
    platform::graphics::Rect bodyRect() const;
    // The arrow's rectangle; the null rectangle for position 5 (no arrow).
    platform::graphics::Rect arrowRect() const;
    // The skin image of the arrow for a position; nullopt for position 5.
    static std::optional<std::string> arrowImageName(std::int32_t position);

    void drawRect(const platform::graphics::Rect& rect) override;

private:
    std::int32_t arrowDisplayPosition_ = SPXCommonTooltipArrowPositionTop;
    platform::graphics::Point arrowDisplayPoint_;
};
