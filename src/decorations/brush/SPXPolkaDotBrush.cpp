/*
 * Turns an image into a pattern colour and strokes or fills with it. The image is kept beside the
 * colour so that it can be handed out and put back.
 */
#include "decorations/brush/SPXPolkaDotBrush.h"

#include <cstdio>

#include "skin/SPXSkinManager.h"

namespace {
const float kStrokeWidths[7] = {2, 3, 6, 9, 14, 18, 23};
}  // namespace

void SPXPolkaDotBrush::setBrushIndex(int index) {
    char name[64];
    // The index counts from 0 and the files from 01: index 0 loads pattern_C_01.png and index 11
    // pattern_C_12.png.
    std::snprintf(name, sizeof name, "brush/pattern_img/pattern_C_%02d.png", presetIndex(index) + 1);
    sourceImage_ = SPXSkinManager::classicImageWithName(std::string(name));
    strokeColor_ = patternColor(sourceImage_);
}

void SPXPolkaDotBrush::setWidth(int sizeIndex) { setStrokeWidth(widthForSize(kStrokeWidths, sizeIndex)); }

void SPXPolkaDotBrush::draw() const {
    StrokePass pass{strokeColor_, strokeWidth()};
    pass.opacity = imageOpacity();
    strokePass(pass);
}

void SPXPolkaDotBrush::drawFill() const { fillWith(strokeColor_); }

void SPXPolkaDotBrush::setBrushSourceImages(const std::vector<ImagePtr>& images) {
    if (images.empty()) return;
    sourceImage_ = images[0];
    // The colour has to be rebuilt with the image, since drawing reads only the colour.
    strokeColor_ = patternColor(sourceImage_);
}
