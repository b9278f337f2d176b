// RastelBoxBlurFilter: the separable blur of equal weights 1 / (2r + 1) over 2r + 1 texels, r the
// radius made even (4 after init); each pair of texels is read with one linear sample.
#pragma once

#include <string>

#include "gpu/RastelGaussianBlurFilter.h"

class RastelBoxBlurFilter : public RastelGaussianBlurFilter {
public:
    RastelBoxBlurFilter();
    void init() override;

    // r = 2 x round(x / 2) (halves away from zero); the shaders change when r does.
    void setBlurRadiusInPixels(float newValue);

    static std::string vertexShaderForOptimizedBoxBlurOfRadius(unsigned blurRadius);
    static std::string fragmentShaderForOptimizedBoxBlurOfRadius(unsigned blurRadius);

protected:
    std::string vertexShaderForBlurOfRadius_sigma(unsigned blurRadius, float sigma) const override;
    std::string fragmentShaderForBlurOfRadius_sigma(unsigned blurRadius, float sigma) const override;
};
