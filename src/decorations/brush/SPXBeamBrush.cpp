/*
 * Paints a stroke in one pass, a line with a blurred glow behind it. The preset index sets the
 * colours and the size index sets line and glow widths together; draw reads all four values.
 */
#include "decorations/brush/SPXBeamBrush.h"

#include <cstddef>

namespace {

const unsigned kShadow[12] = {0xFFFEE4, 0xFFF965, 0xFFAC53, 0xFF0097, 0xFF0000, 0xFF3600, 0xAD7200, 0x6700D1, 0x00FFAE, 0x0084FF, 0x63FFFD, 0x000000};
const float kStrokeWidths[7] = {2, 3, 6, 9, 14, 18, 23};
const float kShadowWidths[7] = {4, 6, 9, 9.5f, 10, 11, 12};

}  // namespace

void SPXBeamBrush::setBrushIndex(int index) {
    // The line is white in each preset; only the glow colour differs.
    const int i = presetIndex(index);
    strokeColor_ = Color::rgbHex(0xFFFFFF);
    shadowColor_ = Color::rgbHex(kShadow[i]);
}

void SPXBeamBrush::setWidth(int sizeIndex) {
    setStrokeWidth(widthForSize(kStrokeWidths, sizeIndex));
    setStrokeShadowWidth(widthForSize(kShadowWidths, sizeIndex));
}

void SPXBeamBrush::draw() const {
    StrokePass pass{strokeColor_, strokeWidth()};
    pass.glowBlur = strokeShadowWidth();
    pass.glowColor = shadowColor_;
    strokePass(pass);
}

void SPXBeamBrush::drawFill() const { fillWith(strokeColor_); }

std::vector<SPXSplinePath::Color> SPXBeamBrush::getBrushSourceColors() const { return {strokeColor_, shadowColor_}; }

void SPXBeamBrush::setBrushSourceColors(const std::vector<Color>& colors) {
    // Same order as getBrushSourceColors: line, then glow. A shorter list leaves the remaining
    // colours as they were.
    if (colors.size() > 0) strokeColor_ = colors[0];
    if (colors.size() > 1) shadowColor_ = colors[1];
}

// Compares the glow, since the white line would not tell the presets apart.
bool SPXBeamBrush::isSimilarColor(const Color& color) const { return isSimilarColor_otherColor(shadowColor_, color); }
