// RastelThresholdEdgeDetectionFilter: 1 where the central-difference gradient of the luminance
// (times edgeStrength) reaches threshold (0.25), else 0, as grey.
#pragma once

#include "gpu/filters/RastelSobelEdgeDetectionFilter.h"

class RastelThresholdEdgeDetectionFilter : public RastelSobelEdgeDetectionFilter {
public:
    RastelThresholdEdgeDetectionFilter();
    void init() override;
    float threshold() const { return threshold_; }
    void setThreshold(float newValue);

protected:
    explicit RastelThresholdEdgeDetectionFilter(std::string secondStageFragmentShaderString);

private:
    GLint thresholdUniform = -1;
    float threshold_ = 0.25f;
};
