// RastelThresholdedNonMaximumSuppressionFilter: lights a pixel whose value reaches threshold (0.9)
// and is a local maximum of its 3 x 3 neighbourhood (strictly above its top, top-left, left and
// bottom-left neighbours, at least its others). Values are red, or, packed, the count
// B x 256 + G + R / 256 of the accumulation shader.
#pragma once

#include "gpu/Rastel3x3TextureSamplingFilter.h"

class RastelThresholdedNonMaximumSuppressionFilter : public Rastel3x3TextureSamplingFilter {
public:
    // initWithPackedColorspace:
    explicit RastelThresholdedNonMaximumSuppressionFilter(bool inputUsesPackedColorspace = false);
    void init() override;
    float threshold() const { return threshold_; }
    void setThreshold(float newValue);

private:
    GLint thresholdUniform = -1;
    float threshold_ = 0.9f;
};
