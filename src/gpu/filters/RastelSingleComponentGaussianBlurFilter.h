// RastelSingleComponentGaussianBlurFilter: the Gaussian blur of the red channel alone, written as
// (s, s, s, 1) (for grey images, where one channel carries everything).
#pragma once

#include <string>

#include "gpu/RastelGaussianBlurFilter.h"

class RastelSingleComponentGaussianBlurFilter : public RastelGaussianBlurFilter {
public:
    RastelSingleComponentGaussianBlurFilter();

    static std::string fragmentShaderForOptimizedSingleComponentBlurOfRadius_sigma(unsigned blurRadius, float sigma);

protected:
    std::string fragmentShaderForBlurOfRadius_sigma(unsigned blurRadius, float sigma) const override;
};
