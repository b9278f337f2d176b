// RastelGammaFilter: rgb raised to the power gamma (1); alpha kept.
#pragma once

#include "gpu/RastelFilter.h"

class RastelGammaFilter : public RastelFilter {
public:
    RastelGammaFilter();
    void init() override;

    float gamma() const { return gamma_; }
    void setGamma(float newValue);

private:
    GLint gammaUniform = -1;
    float gamma_ = 1.0f;
};
