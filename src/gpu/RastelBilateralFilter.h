#pragma once

#include "gpu/RastelGaussianBlurFilter.h"

// RastelBilateralFilter: edge-preserving smoothing in the Gaussian blur's two passes, with fixed
// shaders of up to nine taps per pass. The centre tap weighs 0.18; every other tap its base weight
// (0.05, 0.09, 0.12, 0.15 from the outside in) times 1 - min(|X - C| x distanceNormalizationFactor,
// 1), |X - C| being the distance of its colour from the centre's over all four channels. The
// quality, fixed at creation, picks the taps: 0 the centre and its two neighbours, 1 five taps,
// 2 or more all nine. Spacing 1.8 texels and factor 12.5 after init.
// Setting blurRadiusInPixels replaces the shaders by Gaussian ones (inherited behaviour).
class RastelBilateralFilter : public RastelGaussianBlurFilter {
public:
    // init: (quality 0) and init: (quality).
    explicit RastelBilateralFilter(int quality = 0);

    void init() override;

    float distanceNormalizationFactor() const { return distanceNormalizationFactor_; }
    void setDistanceNormalizationFactor(float newValue);

private:
    int quality_;
    GLint firstDistanceNormalizationFactorUniform = -1;
    GLint secondDistanceNormalizationFactorUniform = -1;
    float distanceNormalizationFactor_ = 12.5f;
};
