/*
 * Paints a solid line with a thinner dashed line along its middle. setBrushIndex picks the colour
 * pair from two tables that share one index, and setWidth sets both widths and the dash lengths.
 * Drawing then only reads these fields.
 */
#include "decorations/brush/SPXDashlineBrush.h"

#include <cstddef>

namespace {

const unsigned kOuter[12] = {0xFFFFFF, 0xFFF965, 0xEFA690, 0xFF4F7D, 0xFD4239, 0xFF663D, 0x6E503D, 0xAB8ACC, 0x54EBBB, 0x006CD0, 0x67E0F1, 0x000000};
const unsigned kDashColor[12] = {0xC29E84, 0xFFA665, 0xFFFFFF, 0x8DFFFE, 0x333333, 0x2C3CB1, 0xBCE0B9, 0xFFF08D, 0xFFFFFF, 0xD1DCA0, 0xFF752A, 0xFFFFFF};
const float kStrokeWidths[7] = {2, 3, 6, 9, 14, 18, 23};
const float kDashWidths[7] = {0.8f, 1, 1.5f, 2.5f, 4, 5, 6.5f};

}  // namespace

void SPXDashlineBrush::setBrushIndex(int index) {
    const int i = presetIndex(index);
    outerColor_ = Color::rgbHex(kOuter[i]);
    dashColor_ = Color::rgbHex(kDashColor[i]);
}

void SPXDashlineBrush::setWidth(int sizeIndex) {
    setStrokeWidth(widthForSize(kStrokeWidths, sizeIndex));
    dashWidth_ = widthForSize(kDashWidths, sizeIndex);
    // The dashes follow the inner line's width, not the stroke's: size 3 has an inner width of
    // 2.5, so dash and gap are 3.75 each.
    dashPattern_[0] = dashPattern_[1] = 3 * dashWidth_ * 0.5f;
}

void SPXDashlineBrush::draw() const {
    // The solid line goes first; painted second, it would cover the dashes.
    strokePass({outerColor_, strokeWidth()});
    StrokePass dash{dashColor_, dashWidth_};
    dash.dash = {dashPattern_[0], dashPattern_[1]};
    strokePass(dash);
}

void SPXDashlineBrush::drawFill() const {
    fillWith(outerColor_);
    // A filled shape still gets its dashed line, stroked along the path on top of the fill.
    StrokePass dash{dashColor_, dashWidth_};
    dash.dash = {dashPattern_[0], dashPattern_[1]};
    strokePass(dash);
}

std::vector<SPXSplinePath::Color> SPXDashlineBrush::getBrushSourceColors() const { return {outerColor_, dashColor_}; }

void SPXDashlineBrush::setBrushSourceColors(const std::vector<Color>& colors) {
    // The order matches getBrushSourceColors. A shorter list changes only the leading colours.
    if (colors.size() > 0) outerColor_ = colors[0];
    if (colors.size() > 1) dashColor_ = colors[1];
}
