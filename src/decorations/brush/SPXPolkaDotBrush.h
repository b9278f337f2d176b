// SPXPolkaDotBrush: the brush style (draw type 13) that paints a stroke with a tiled polka dots image; the tiles stay
// fixed to the surface while the stroke moves over them. Honours the stroke's transparency.
#pragma once

#include <string>
#include <vector>

#include "decorations/brush/SPXSplinePath.h"

class SPXPolkaDotBrush : public SPXSplinePath {
public:
    std::string className() const override { return "SPXPolkaDotBrush"; }

    // Loads image i + 1 of its set (outside 0-11: image 1).
    void setBrushIndex(int index) override;
    // 2, 3, 6, 9, 14, 18, 23 points (outside 0-6: 9).
    void setWidth(int sizeIndex) override;
    void draw() const override;
    void drawFill() const override;
    std::vector<ImagePtr> getBrushSourceImages() const override { return {sourceImage_}; }
    void setBrushSourceImages(const std::vector<ImagePtr>& images) override;

private:
    ImagePtr sourceImage_;
    Color strokeColor_;
};
