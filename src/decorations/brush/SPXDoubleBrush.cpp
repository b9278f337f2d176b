/*
 * Paints a wide line and a narrower one over it, so the first remains visible as a rim. The
 * presets vary the inner colour alone, and a fill uses that colour without a rim.
 */
#include "decorations/brush/SPXDoubleBrush.h"

#include <cstddef>

namespace {

const unsigned kInner[12] = {0xD3D3D3, 0xEFE833, 0xEFA690, 0xFF4F7D, 0xF93333, 0xFF663D, 0x6E503D, 0xAB8ACC, 0x54EBBB, 0x006CD0, 0x67E0F1, 0x222222};
const float kStrokeWidths[7] = {3.5f, 5, 10, 13, 20, 26, 33};
const float kInnerWidths[7] = {2, 3, 6, 9, 14, 18, 23};

}  // namespace

void SPXDoubleBrush::setBrushIndex(int index) {
    const int i = presetIndex(index);
    // Loading a preset also resets the outer line to white, dropping a colour set earlier.
    outerColor_ = Color::rgbHex(0xFFFFFF);
    innerColor_ = Color::rgbHex(kInner[i]);
}

void SPXDoubleBrush::setWidth(int sizeIndex) {
    setStrokeWidth(widthForSize(kStrokeWidths, sizeIndex));
    // The rim on each side is half the difference of the widths: size 3 gives (13 - 9) / 2 = 2
    // points.
    innerWidth_ = widthForSize(kInnerWidths, sizeIndex);
}

void SPXDoubleBrush::draw() const {
    // Wide before narrow, or the inner line would be hidden.
    strokePass({outerColor_, strokeWidth()});
    strokePass({innerColor_, innerWidth_});
}

void SPXDoubleBrush::drawFill() const { fillWith(innerColor_); }

std::vector<SPXSplinePath::Color> SPXDoubleBrush::getBrushSourceColors() const { return {outerColor_, innerColor_}; }

void SPXDoubleBrush::setBrushSourceColors(const std::vector<Color>& colors) {
    if (colors.size() > 0) outerColor_ = colors[0];
    if (colors.size() > 1) innerColor_ = colors[1];
}
