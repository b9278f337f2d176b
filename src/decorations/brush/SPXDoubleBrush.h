// SPXDoubleBrush: the brush style (draw type 1) that paints a white line with a coloured line inside it. Twelve colour presets by brush index,
// seven widths by size index; see SPXSplinePath for how strokes are made and kept.
#pragma once

#include <string>
#include <vector>

#include "decorations/brush/SPXSplinePath.h"

class SPXDoubleBrush : public SPXSplinePath {
public:
    std::string className() const override { return "SPXDoubleBrush"; }

    // Loads the colour preset of the index (outside 0-11: preset 0).
    void setBrushIndex(int index) override;
    // Loads the widths of the size index (outside 0-6: size 3).
    void setWidth(int sizeIndex) override;
    void draw() const override;
    void drawFill() const override;
    std::vector<Color> getBrushSourceColors() const override;
    void setBrushSourceColors(const std::vector<Color>& colors) override;

    const Color& outerColor() const { return outerColor_; }
    void setOuterColor(const Color& color) { outerColor_ = color; }
    const Color& innerColor() const { return innerColor_; }
    void setInnerColor(const Color& color) { innerColor_ = color; }
    float innerWidth() const { return innerWidth_; }
    void setInnerWidth(float width) { innerWidth_ = width; }

private:
    Color outerColor_;
    Color innerColor_;
    float innerWidth_ = 0;
};
