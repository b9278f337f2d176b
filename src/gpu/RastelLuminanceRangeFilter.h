#pragma once

#include "gpu/RastelFilter.h"

// RastelLuminanceRangeFilter: pulls every pixel's brightness towards mid grey. With L = 0.2125 R
// + 0.7154 G + 0.0721 B, each colour channel gains (0.5 - L) x rangeReductionFactor; alpha kept.
// 0 leaves the image unchanged; 0.6 by default.
class RastelLuminanceRangeFilter : public RastelFilter {
public:
    RastelLuminanceRangeFilter();
    void init() override;

    float rangeReductionFactor() const { return rangeReductionFactor_; }
    void setRangeReductionFactor(float newValue);

private:
    GLint rangeReductionUniform = -1;
    float rangeReductionFactor_ = 0.6f;
};
