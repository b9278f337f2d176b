// RastelLuminanceThresholdFilter: white where the luminance reaches threshold (0.5), else black;
// alpha kept.
#pragma once

#include "gpu/RastelFilter.h"

class RastelLuminanceThresholdFilter : public RastelFilter {
public:
    RastelLuminanceThresholdFilter();
    void init() override;

    float threshold() const { return threshold_; }
    void setThreshold(float newValue);

private:
    GLint thresholdUniform = -1;
    float threshold_ = 0.5f;
};
