#pragma once

#include "gpu/RastelFilter.h"

// RastelSaturationFilter: mixes the grey of the pixel's luminance (0.2125 R + 0.7154 G +
// 0.0721 B) with its colour by saturation: 0 gives grey, 1 (the default) the input, above 1 a
// stronger colour. Alpha kept; not clamped.
class RastelSaturationFilter : public RastelFilter {
public:
    RastelSaturationFilter();
    void init() override;

    float saturation() const { return saturation_; }
    void setSaturation(float newValue);

private:
    GLint saturationUniform = -1;
    float saturation_ = 1.0f;
};
