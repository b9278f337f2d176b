// RastelPixellatePositionFilter: pixellates (cells fractionalWidthOfAPixel 0.05 of the width, at
// least one pixel) inside a circle of radius 0.25 (kept round) around center ((0.5, 0.5)); outside
// it the input passes unchanged.
#pragma once

#include "gpu/filters/RastelPixellateFilter.h"

class RastelPixellatePositionFilter : public RastelPixellateFilter {
public:
    RastelPixellatePositionFilter();
    void init() override;
    CGPoint center() const { return center_; }
    void setCenter(CGPoint newValue);
    float radius() const { return radius_; }
    void setRadius(float newValue);
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;

private:
    GLint centerUniform = -1, radiusUniform = -1;
    CGPoint center_{0.5f, 0.5f};
    float radius_ = 0.25f;
};
