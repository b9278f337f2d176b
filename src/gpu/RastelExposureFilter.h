#pragma once

#include "gpu/RastelFilter.h"

// RastelExposureFilter: rgb x 2^exposure, alpha kept. Exposure 0 (the default) is the identity;
// values are not clamped.
class RastelExposureFilter : public RastelFilter {
public:
    RastelExposureFilter();
    void init() override;

    float exposure() const { return exposure_; }
    void setExposure(float newValue);

private:
    GLint exposureUniform = -1;
    float exposure_ = 0.0f;
};
