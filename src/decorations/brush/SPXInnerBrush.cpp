/*
 * Lays a narrow glowing line over a wider plain one. The preset index chooses both colours and the
 * size index both widths and the blur, and all of them must be loaded before drawing. A fill uses
 * the inner colour only, with neither rim nor glow.
 */
#include "decorations/brush/SPXInnerBrush.h"

#include <cstddef>

namespace {

const unsigned kOuter[12] = {0xFFF266, 0xFFFFFF, 0xFFEEE8, 0xFFE7F5, 0xFFBCB9, 0xFABFA8, 0xF0BD7E, 0xD0AAF7, 0xD7FFF2, 0xA1CBF1, 0xCAF7FF, 0x848484};
const unsigned kInner[12] = {0xFFFFFF, 0xFFF96C, 0xEFA690, 0xFF6FC5, 0xFF534B, 0xEA6531, 0x7D5728, 0x792FC3, 0x19FFB6, 0x0077E5, 0x49BBFC, 0x222222};
const float kStrokeWidths[7] = {2, 3, 6, 9, 14, 18, 23};
const float kInnerWidths[7] = {0.6f, 1, 3, 5, 8, 10, 13};
const float kInnerGlowWidths[7] = {0.6f, 1, 1.5f, 2, 3, 4, 5};

}  // namespace

void SPXInnerBrush::setBrushIndex(int index) {
    const int i = presetIndex(index);
    OuterColor_ = Color::rgbHex(kOuter[i]);
    InnerColor_ = Color::rgbHex(kInner[i]);
    // Core and glow share a table entry, yet they can be set apart through setBrushSourceColors.
    InnerGlowColor_ = Color::rgbHex(kInner[i]);
}

void SPXInnerBrush::setWidth(int sizeIndex) {
    setStrokeWidth(widthForSize(kStrokeWidths, sizeIndex));
    InnerWidth_ = widthForSize(kInnerWidths, sizeIndex);
    // Size 3 gives a 9 point line, a 5 point core and a blur of 2, so the rim is (9 - 5) / 2 = 2
    // points on each side.
    InnerGlowWidth_ = widthForSize(kInnerGlowWidths, sizeIndex);
}

void SPXInnerBrush::draw() const {
    // The wider line has to come first, or it would cover the core and its glow.
    strokePass({OuterColor_, strokeWidth()});
    StrokePass inner{InnerColor_, InnerWidth_};
    inner.glowBlur = InnerGlowWidth_;
    inner.glowColor = InnerGlowColor_;
    strokePass(inner);
    // Stroking the core twice makes its soft glow denser without widening the line.
    strokePass(inner);
}

void SPXInnerBrush::drawFill() const { fillWith(InnerColor_); }

std::vector<SPXSplinePath::Color> SPXInnerBrush::getBrushSourceColors() const { return {OuterColor_, InnerColor_, InnerGlowColor_}; }

void SPXInnerBrush::setBrushSourceColors(const std::vector<Color>& colors) {
    // Same order as getBrushSourceColors: outer, inner, glow. A short list leaves the later
    // colours alone.
    if (colors.size() > 0) OuterColor_ = colors[0];
    if (colors.size() > 1) InnerColor_ = colors[1];
    if (colors.size() > 2) InnerGlowColor_ = colors[2];
}
