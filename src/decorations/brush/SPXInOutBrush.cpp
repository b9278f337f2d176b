/*
 * Builds a stroke from three lines of falling width laid on one another, the narrowest with a
 * glow. setBrushIndex reads one row across the colour tables and setWidth one column across the
 * width tables, so the entries at an index belong together. Drawing uses only the loaded fields,
 * and a fill takes the core colour alone.
 */
#include "decorations/brush/SPXInOutBrush.h"

#include <cstddef>

namespace {

const unsigned kOuter[12] = {0xFFFFFF, 0xEBD13D, 0xFFB9B9, 0xDA6AB0, 0xFE6B6B, 0xEE9269, 0x8E7555, 0xB7A6FF, 0x98DACD, 0x2F7FC7, 0x89C7FF, 0x000000};
const unsigned kInnerOuter[12] = {0xE5DC45, 0xFFFFFF, 0xFFFFFF, 0xFFD3ED, 0xFFE4E4, 0xFECAB6, 0xE7CABC, 0xFFFFFF, 0xFFFFFF, 0xC1D7EC, 0xFFFFFF, 0x5B5B5B};
const unsigned kInner[12] = {0xFFFFFF, 0xEFD43C, 0xFFB7B7, 0xFF6FC5, 0xFE6B6B, 0xEE9269, 0x8E7555, 0xB7A6FF, 0x98DACD, 0x2F7FC7, 0x89C7FF, 0x222222};
const float kStrokeWidths[7] = {3.5f, 5, 10, 13, 20, 26, 33};
const float kInnerOuterWidths[7] = {2, 3, 6, 9, 14, 18, 23};
const float kInnerWidths[7] = {0.6f, 1, 3, 5, 8, 10, 13};
const float kInnerGlowWidths[7] = {0.6f, 1, 1.5f, 2, 3, 4, 5};

}  // namespace

void SPXInOutBrush::setBrushIndex(int index) {
    const int i = presetIndex(index);
    OuterColor_ = Color::rgbHex(kOuter[i]);
    InnerOuterColor_ = Color::rgbHex(kInnerOuter[i]);
    InnerColor_ = Color::rgbHex(kInner[i]);
    // The glow starts out in the core's colour but has its own field, so setBrushSourceColors can
    // give it another.
    InnerGlowColor_ = Color::rgbHex(kInner[i]);
}

void SPXInOutBrush::setWidth(int sizeIndex) {
    setStrokeWidth(widthForSize(kStrokeWidths, sizeIndex));
    InnerOuterWidth_ = widthForSize(kInnerOuterWidths, sizeIndex);
    InnerWidth_ = widthForSize(kInnerWidths, sizeIndex);
    // This is a blur amount, not a line width. Size 3 loads lines of 13, 9 and 5 points with a
    // blur of 2, which leaves 2 points of the outer and 2 of the middle line visible on each side.
    InnerGlowWidth_ = widthForSize(kInnerGlowWidths, sizeIndex);
}

void SPXInOutBrush::draw() const {
    // The passes run from widest to narrowest, because each covers the middle of the one before.
    strokePass({OuterColor_, strokeWidth()});
    strokePass({InnerOuterColor_, InnerOuterWidth_});
    StrokePass inner{InnerColor_, InnerWidth_};
    inner.glowBlur = InnerGlowWidth_;
    inner.glowColor = InnerGlowColor_;
    strokePass(inner);
    // The repeated pass deepens the glow: with ordinary blending, a spot half covered by one pass
    // is three quarters covered after two.
    strokePass(inner);
}

void SPXInOutBrush::drawFill() const { fillWith(InnerColor_); }

std::vector<SPXSplinePath::Color> SPXInOutBrush::getBrushSourceColors() const { return {OuterColor_, InnerOuterColor_, InnerColor_, InnerGlowColor_}; }

void SPXInOutBrush::setBrushSourceColors(const std::vector<Color>& colors) {
    // The positions are those of getBrushSourceColors: outer, middle, core, glow. Colours missing
    // from the end of a short list keep their values.
    if (colors.size() > 0) OuterColor_ = colors[0];
    if (colors.size() > 1) InnerOuterColor_ = colors[1];
    if (colors.size() > 2) InnerColor_ = colors[2];
    if (colors.size() > 3) InnerGlowColor_ = colors[3];
}
