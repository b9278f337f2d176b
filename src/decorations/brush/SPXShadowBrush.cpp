/*
 * Strokes the path once in a preset colour with a black glow around it, both widths following the
 * size index. setBrushIndex and setWidth only store values, which draw hands to strokePass; a fill
 * uses the stroke colour without the glow.
 */
#include "decorations/brush/SPXShadowBrush.h"

#include <cstddef>

namespace {

const unsigned kBasic[12] = {0xFFFFFF, 0xFFF965, 0xEFA690, 0xF93DAC, 0xF93333, 0xFF663D, 0x7A6346, 0x9874BD, 0x00D08E, 0x006CD0, 0x5BB5E9, 0x000000};
const float kStrokeWidths[7] = {2, 3, 6, 9, 14, 18, 23};
const float kShadowWidths[7] = {1, 1.5f, 3, 5, 8, 10, 12};

}  // namespace

void SPXShadowBrush::setBrushIndex(int index) {
    // The result indexes kBasic unchecked, so it has to lie in 0-11.
    const int i = presetIndex(index);
    shadowColor_ = Color::rgbHex(0x000000);
    strokeColor_ = Color::rgbHex(kBasic[i]);
}

void SPXShadowBrush::setWidth(int sizeIndex) {
    setStrokeWidth(widthForSize(kStrokeWidths, sizeIndex));
    setStrokeShadowWidth(widthForSize(kShadowWidths, sizeIndex));
}

void SPXShadowBrush::draw() const {
    StrokePass pass{strokeColor_, strokeWidth()};
    pass.glowBlur = strokeShadowWidth();
    pass.glowColor = shadowColor_;
    strokePass(pass);
}

void SPXShadowBrush::drawFill() const { fillWith(strokeColor_); }

std::vector<SPXSplinePath::Color> SPXShadowBrush::getBrushSourceColors() const { return {strokeColor_}; }

void SPXShadowBrush::setBrushSourceColors(const std::vector<Color>& colors) {
    // An empty list keeps the current colour, and the glow colour is not part of the list.
    if (colors.size() > 0) strokeColor_ = colors[0];
}

bool SPXShadowBrush::isSimilarColor(const Color& color) const { return isSimilarColor_otherColor(strokeColor_, color); }
