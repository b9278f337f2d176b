// RastelEmbossFilter: relief by the 3 x 3 kernel (-2e, -e, 0 / -e, 1, e / 0, e, 2e) of intensity e
// (1); the centre's alpha.
#pragma once

#include "gpu/Rastel3x3ConvolutionFilter.h"

class RastelEmbossFilter : public Rastel3x3ConvolutionFilter {
public:
    RastelEmbossFilter() = default;
    void init() override;
    float intensity() const { return intensity_; }
    void setIntensity(float newValue);

private:
    float intensity_ = 1.0f;
};
