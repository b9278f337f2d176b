// SPXBeamBrush: the brush style (draw type 4) that paints a white line in a coloured glow. Twelve colour presets by brush index,
// seven widths by size index; see SPXSplinePath for how strokes are made and kept.
#pragma once

#include <string>
#include <vector>

#include "decorations/brush/SPXSplinePath.h"

class SPXBeamBrush : public SPXSplinePath {
public:
    std::string className() const override { return "SPXBeamBrush"; }

    // Loads the colour preset of the index (outside 0-11: preset 0).
    void setBrushIndex(int index) override;
    // Loads the widths of the size index (outside 0-6: size 3).
    void setWidth(int sizeIndex) override;
    void draw() const override;
    void drawFill() const override;
    std::vector<Color> getBrushSourceColors() const override;
    void setBrushSourceColors(const std::vector<Color>& colors) override;
    bool isSimilarColor(const Color& color) const override;

private:
    Color strokeColor_;
    Color shadowColor_;
};
