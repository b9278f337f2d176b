// SPXEraserBrush: the brush style (draw type 16) that clears what lies under its stroke. A brush
// layer replays it in its place, so it removes what was drawn before it in that layer and
// nothing drawn after; on the live canvas it shows as a faint white line (drawUgly).
#pragma once

#include <string>

#include "decorations/brush/SPXSplinePath.h"

class SPXEraserBrush : public SPXSplinePath {
public:
    std::string className() const override { return "SPXEraserBrush"; }

    // The index is ignored: the colour is clear.
    void setBrushIndex(int index) override;
    // 3, 6, 9, 14, 18, 23, 50 points (outside 0-6: 9).
    void setWidth(int sizeIndex) override;
    void draw() const override;
    void drawUgly() const override;
    // An eraser shows nothing by itself.
    bool hasVisibleContent() const override { return false; }

private:
    Color strokeColor_ = Color::clear();
};
