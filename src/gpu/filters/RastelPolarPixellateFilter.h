// RastelPolarPixellateFilter: cells in polar coordinates around center ((0.5, 0.5)): pixelSize
// ((0.05, 0.05)) in radius and angle; each pixel shows its cell's corner sample (the radius 0.03
// further out). center is kept as set; the shader gets it turned for the input rotation.
#pragma once

#include "gpu/RastelFilter.h"

class RastelPolarPixellateFilter : public RastelFilter {
public:
    RastelPolarPixellateFilter();
    void init() override;
    CGPoint center() const { return center_; }
    void setCenter(CGPoint newValue);
    CGSize pixelSize() const { return pixelSize_; }
    void setPixelSize(CGSize newValue);
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;

private:
    GLint centerUniform = -1, pixelSizeUniform = -1;
    CGPoint center_{0.5f, 0.5f};
    CGSize pixelSize_{0.05f, 0.05f};
};
