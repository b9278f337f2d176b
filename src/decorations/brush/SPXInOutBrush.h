// SPXInOutBrush: the brush style (draw type 7) that paints an outer line, a middle line and a glowing core. Twelve colour presets by brush index,
// seven widths by size index; see SPXSplinePath for how strokes are made and kept.
#pragma once

#include <string>
#include <vector>

#include "decorations/brush/SPXSplinePath.h"

class SPXInOutBrush : public SPXSplinePath {
public:
    std::string className() const override { return "SPXInOutBrush"; }

    // Loads the colour preset of the index (outside 0-11: preset 0).
    void setBrushIndex(int index) override;
    // Loads the widths of the size index (outside 0-6: size 3).
    void setWidth(int sizeIndex) override;
    void draw() const override;
    void drawFill() const override;
    std::vector<Color> getBrushSourceColors() const override;
    void setBrushSourceColors(const std::vector<Color>& colors) override;

private:
    Color OuterColor_;
    Color InnerOuterColor_;
    Color InnerColor_;
    Color InnerGlowColor_;
    float InnerOuterWidth_ = 0;
    float InnerWidth_ = 0;
    float InnerGlowWidth_ = 0;
};
