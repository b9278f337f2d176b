// RastelPerlinNoiseFilter: smooth two-dimensional gradient noise at scale (8), from colorStart
// (black) to colorFinish (white); the input is not read.
#pragma once

#include "gpu/RastelFilter.h"

class RastelPerlinNoiseFilter : public RastelFilter {
public:
    RastelPerlinNoiseFilter();
    void init() override;

    float scale() const { return scale_; }
    void setScale(float newValue);
    GPUVector4 colorStart() const { return colorStart_; }
    void setColorStart(GPUVector4 newValue);
    GPUVector4 colorFinish() const { return colorFinish_; }
    void setColorFinish(GPUVector4 newValue);

private:
    GLint scaleUniform = -1;
    float scale_ = 8.0f;
    GLint colorStartUniform = -1, colorFinishUniform = -1;
    GPUVector4 colorStart_{0, 0, 0, 1}, colorFinish_{1, 1, 1, 1};
};
