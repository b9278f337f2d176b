/*
 * Paints a stroke in two passes: a plain outline, then a narrower line in a pattern colour made
 * from an image. setBrushIndex chooses the image and its matching outline together, and draw
 * combines them with the width from setWidth. The source colour and image setters replace parts of
 * that choice, so they have to run after setBrushIndex, which overwrites both.
 */
#include "decorations/brush/SPXAnimalPatternBrush.h"

#include <cstdio>

#include "skin/SPXSkinManager.h"

namespace {

const float kStrokeWidths[7] = {2, 3, 6, 9, 14, 18, 23};
const unsigned kOutlineE[12] = {0x1D2124, 0x747014, 0xCD461D, 0x931C63, 0x931C1C, 0x933D1C,
                                0xA5986F, 0x691ABB, 0x0D6B4D, 0x55ABFB, 0x0D87BF, 0x757575};
const unsigned kOutlineF[12] = {0x332F27, 0x7C6210, 0xC35635, 0xB7006D, 0xA60000, 0xDB2E00,
                                0x604B31, 0x613094, 0x0D815C, 0x125796, 0x0072B5, 0xFFFFFF};
const unsigned kOutlineG[12] = {0x000000, 0x898100, 0xD65A35, 0xBC016F, 0xC21111, 0xF03300,
                                0x67543D, 0x7D00FF, 0x004E35, 0x56AEFF, 0x004B76, 0xFFFFFF};

// k counts from 1, as the image file names do, so image 1 reads table[0].
platform::graphics::Color outline(const unsigned (&table)[12], int k) {
    if (k < 1 || k > 12) return platform::graphics::Color::clear();
    return platform::graphics::Color::rgbHex(table[k - 1]);
}

}  // namespace

SPXSplinePath::Color SPXAnimalPatternBrush::getOutterColorWithPatternE(int k) { return outline(kOutlineE, k); }
SPXSplinePath::Color SPXAnimalPatternBrush::getOutterColorWithPatternF(int k) { return outline(kOutlineF, k); }
SPXSplinePath::Color SPXAnimalPatternBrush::getOutterColorWithPatternG(int k) { return outline(kOutlineG, k); }

void SPXAnimalPatternBrush::setBrushIndex(int index) {
    // Integer division and remainder keep the dividend's sign; a negative index falls to set E
    // and a number outside 1-12, which the loaders answer with no image.
    if (index < 0) index = 0;
    // Index 17 gives set 1 and k 6: pattern_F_06.png with outline 0xDB2E00. From 36 up the set
    // matches neither test below and falls to E, so 40 loads pattern_E_05.png.
    const int set = index / 12;
    const int k = index % 12 + 1;
    const char* format = "brush/pattern_img/pattern_E_%02d.png";
    if (set == 1) {
        format = "brush/pattern_img/pattern_F_%02d.png";
        outerColor_ = getOutterColorWithPatternF(k);
    } else if (set == 2) {
        format = "brush/pattern_img/pattern_G_%02d.png";
        outerColor_ = getOutterColorWithPatternG(k);
    } else {
        outerColor_ = getOutterColorWithPatternE(k);
    }
    char name[64];
    std::snprintf(name, sizeof name, format, k);
    sourceImage_ = SPXSkinManager::classicImageWithName(std::string(name));
    strokeColor_ = patternColor(sourceImage_);
}

void SPXAnimalPatternBrush::setWidth(int sizeIndex) { setStrokeWidth(widthForSize(kStrokeWidths, sizeIndex)); }

void SPXAnimalPatternBrush::draw() const {
    // The outline goes first because the pattern covers its middle. At width 9 it is about 11
    // wide, leaving about 1 point showing on each side.
    strokePass({outerColor_, strokeWidth() * 1.222f});
    StrokePass pass{strokeColor_, strokeWidth()};
    pass.opacity = imageOpacity();
    strokePass(pass);
}

void SPXAnimalPatternBrush::drawFill() const { fillWith(strokeColor_); }

void SPXAnimalPatternBrush::setBrushSourceColors(const std::vector<Color>& colors) {
    if (!colors.empty()) outerColor_ = colors[0];
}

void SPXAnimalPatternBrush::setBrushSourceImages(const std::vector<ImagePtr>& images) {
    if (images.empty()) return;
    sourceImage_ = images[0];
    // The pattern colour is built from the image, so it is made again whenever the image changes
    // here.
    strokeColor_ = patternColor(sourceImage_);
}
