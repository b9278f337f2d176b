// SPXAnimalPatternBrush: the brush style (draw type 14) that paints a leopard, giraffe or zebra
// pattern inside an opaque outline in a colour that suits the image. Brush index 0-35: set
// index / 12 (E, F, G images), image (index mod 12) + 1. Honours the stroke's transparency; the
// outline stays opaque.
#pragma once

#include <string>
#include <vector>

#include "decorations/brush/SPXSplinePath.h"

class SPXAnimalPatternBrush : public SPXSplinePath {
public:
    std::string className() const override { return "SPXAnimalPatternBrush"; }

    void setBrushIndex(int index) override;
    // 2, 3, 6, 9, 14, 18, 23 points (outside 0-6: 9); the outline is 1.222 times as wide.
    void setWidth(int sizeIndex) override;
    void draw() const override;
    void drawFill() const override;
    std::vector<Color> getBrushSourceColors() const override { return {outerColor_}; }
    void setBrushSourceColors(const std::vector<Color>& colors) override;
    std::vector<ImagePtr> getBrushSourceImages() const override { return {sourceImage_}; }
    void setBrushSourceImages(const std::vector<ImagePtr>& images) override;

    // Outline colour of image k (1-12) of each set; clear outside 1-12.
    static Color getOutterColorWithPatternE(int k);
    static Color getOutterColorWithPatternF(int k);
    static Color getOutterColorWithPatternG(int k);

    const ImagePtr& sourceImage() const { return sourceImage_; }
    void setSourceImage(const ImagePtr& image) { sourceImage_ = image; }
    const Color& outerColor() const { return outerColor_; }
    void setOuterColor(const Color& color) { outerColor_ = color; }
    const Color& strokeColor() const { return strokeColor_; }
    void setStrokeColor(const Color& color) { strokeColor_ = color; }

private:
    ImagePtr sourceImage_;
    Color outerColor_;
    Color strokeColor_;
};
