/*
 * Both drawing methods stroke the same path at the same width: draw with a clearing pass, drawUgly
 * with white at 0.2 alpha.
 */
#include "decorations/brush/SPXEraserBrush.h"

namespace {
const float kStrokeWidths[7] = {3, 6, 9, 14, 18, 23, 50};
}  // namespace

void SPXEraserBrush::setBrushIndex(int) { strokeColor_ = Color::clear(); }

void SPXEraserBrush::setWidth(int sizeIndex) {
    // The fallback of 9 is size 2 here, whereas the shared widthForSize falls back to size 3,
    // which would be 14.
    setStrokeWidth((sizeIndex >= 0 && sizeIndex <= 6) ? kStrokeWidths[sizeIndex] : 9);
}

void SPXEraserBrush::draw() const {
    StrokePass pass{Color::black(), strokeWidth()};
    // With the clear flag set the pass erases, so the black is not seen as a colour.
    pass.clear = true;
    strokePass(pass);
}

void SPXEraserBrush::drawUgly() const { strokePass({Color::white(1, 0.2f), strokeWidth()}); }
