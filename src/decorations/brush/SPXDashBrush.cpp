/*
 * Strokes the path once in a single colour, with dashes scaled to the line width. The index
 * setters load colour and width from the tables into fields, and the drawing methods only read
 * those fields. A fill uses the same colour without dashes.
 */
#include "decorations/brush/SPXDashBrush.h"

#include <cstddef>

namespace {

const unsigned kDash[12] = {0xFFFFFF, 0xFFF965, 0xEFA690, 0xF93DAC, 0xF93333, 0xFF663D, 0x7A6346, 0xAB8ACC, 0x00D08E, 0x006CD0, 0x5BB5E9, 0x000000};
const float kStrokeWidths[7] = {1.5f, 2.5f, 4, 6, 8, 10.5f, 14};

}  // namespace

void SPXDashBrush::setBrushIndex(int index) {
    const int i = presetIndex(index);
    strokeColor_ = Color::rgbHex(kDash[i]);
}

void SPXDashBrush::setWidth(int sizeIndex) {
    setStrokeWidth(widthForSize(kStrokeWidths, sizeIndex));
    // Dash and gap are each one and a half line widths: size 3 is 6 points wide, so both are 9
    // long.
    dashPattern_[0] = dashPattern_[1] = 3 * strokeWidth() * 0.5f;
}

void SPXDashBrush::draw() const {
    StrokePass pass{strokeColor_, strokeWidth()};
    pass.dash = {dashPattern_[0], dashPattern_[1]};
    strokePass(pass);
}

void SPXDashBrush::drawFill() const { fillWith(strokeColor_); }

std::vector<SPXSplinePath::Color> SPXDashBrush::getBrushSourceColors() const { return {strokeColor_}; }

void SPXDashBrush::setBrushSourceColors(const std::vector<Color>& colors) {
    // An empty list keeps the present colour, and entries after the first are ignored.
    if (colors.size() > 0) strokeColor_ = colors[0];
}

bool SPXDashBrush::isSimilarColor(const Color& color) const { return isSimilarColor_otherColor(strokeColor_, color); }
