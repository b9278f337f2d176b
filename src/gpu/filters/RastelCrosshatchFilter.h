// RastelCrosshatchFilter: black hatching on white, more line families the darker the pixel
// (crossHatchSpacing 0.03 of the width, at least one pixel; lineWidth 0.003).
#pragma once

#include "gpu/RastelFilter.h"

class RastelCrosshatchFilter : public RastelFilter {
public:
    RastelCrosshatchFilter();
    void init() override;
    float crossHatchSpacing() const { return crossHatchSpacing_; }
    void setCrossHatchSpacing(float newValue);
    float lineWidth() const { return lineWidth_; }
    void setLineWidth(float newValue);

private:
    GLint crossHatchSpacingUniform = -1, lineWidthUniform = -1;
    float crossHatchSpacing_ = 0.03f, lineWidth_ = 0.003f;
};
