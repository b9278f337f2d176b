/*
 * Strokes the path in a single pass that carries its own coloured glow. Line and glow colours come
 * from two tables read at the same index, while line width and blur come from two more read at the
 * size index. A fill uses the line colour and has no glow.
 */
#include "decorations/brush/SPXNeonBrush.h"

#include <cstddef>

namespace {

const unsigned kStroke[12] = {0xFFFFFF, 0xFFFB99, 0xF0BDAA, 0xEF7FC2, 0xFF534B, 0xEA6531, 0x7D5728, 0x854CBD, 0x19FFB6, 0x0077E5, 0x80C9F3, 0x222222};
const unsigned kShadow[12] = {0xF7FF73, 0xF3FF30, 0xFF7A29, 0xFF0099, 0xC00000, 0xA62B01, 0x885000, 0x6510BA, 0x02B87E, 0x0071DA, 0x0072FF, 0xF6FF65};
const float kStrokeWidths[7] = {2, 3, 6, 9, 14, 18, 23};
const float kShadowWidths[7] = {1, 1.5f, 3, 5, 8, 10, 12};

}  // namespace

void SPXNeonBrush::setBrushIndex(int index) {
    const int i = presetIndex(index);
    strokeColor_ = Color::rgbHex(kStroke[i]);
    shadowColor_ = Color::rgbHex(kShadow[i]);
}

void SPXNeonBrush::setWidth(int sizeIndex) {
    setStrokeWidth(widthForSize(kStrokeWidths, sizeIndex));
    // This width ends up as the blur of the glow in draw, not as a second line: size 3 is a 9
    // point line with a blur of 5.
    setStrokeShadowWidth(widthForSize(kShadowWidths, sizeIndex));
}

void SPXNeonBrush::draw() const {
    StrokePass pass{strokeColor_, strokeWidth()};
    pass.glowBlur = strokeShadowWidth();
    pass.glowColor = shadowColor_;
    strokePass(pass);
}

void SPXNeonBrush::drawFill() const { fillWith(strokeColor_); }

std::vector<SPXSplinePath::Color> SPXNeonBrush::getBrushSourceColors() const { return {strokeColor_, shadowColor_}; }

void SPXNeonBrush::setBrushSourceColors(const std::vector<Color>& colors) {
    // The line colour comes first and the glow second, as getBrushSourceColors returns them; one
    // entry changes the line only.
    if (colors.size() > 0) strokeColor_ = colors[0];
    if (colors.size() > 1) shadowColor_ = colors[1];
}

// Only the line colour is compared, so a glow that stands out does not make the brush count as
// different.
bool SPXNeonBrush::isSimilarColor(const Color& color) const { return isSimilarColor_otherColor(strokeColor_, color); }
