/*
 * Strokes and fills the path in one plain colour. A preset index chooses the colour and a size
 * index the width, each loaded into state that the drawing methods read later. The colour can also
 * be read out and put back as a list of one entry.
 */
#include "decorations/brush/SPXDefaultBrush.h"

#include <cstddef>

namespace {

const unsigned kBasic[12] = {0xFFFFFF, 0xFFF965, 0xEFA690, 0xF93DAC, 0xF93333, 0xFF663D, 0x7A6346, 0x9874BD, 0x00D08E, 0x006CD0, 0x5BB5E9, 0x000000};
const float kStrokeWidths[7] = {1.5f, 3, 6, 9, 14, 18, 23};

}  // namespace

void SPXDefaultBrush::setBrushIndex(int index) {
    const int i = presetIndex(index);
    strokeColor_ = Color::rgbHex(kBasic[i]);
}

void SPXDefaultBrush::setWidth(int sizeIndex) {
    setStrokeWidth(widthForSize(kStrokeWidths, sizeIndex));
}

void SPXDefaultBrush::draw() const {
    strokePass({strokeColor_, strokeWidth()});
}

void SPXDefaultBrush::drawFill() const { fillWith(strokeColor_); }

std::vector<SPXSplinePath::Color> SPXDefaultBrush::getBrushSourceColors() const { return {strokeColor_}; }

void SPXDefaultBrush::setBrushSourceColors(const std::vector<Color>& colors) {
    // An empty list leaves the colour as it was.
    if (colors.size() > 0) strokeColor_ = colors[0];
}

// Judges the colour loaded at the moment of the call, so a preset has to be chosen before asking.
bool SPXDefaultBrush::isSimilarColor(const Color& color) const { return isSimilarColor_otherColor(strokeColor_, color); }
