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
    // The same weights over the same texels read by position, one pass stepping (dx, dy): each
    // pair the sampled shader reads with one linear sample is read as its two texels.
    static std::string texelFetchFragmentShaderForBoxBlurOfRadius(unsigned blurRadius, int dx, int dy);

protected:
    std::string vertexShaderForBlurOfRadius_sigma(unsigned blurRadius, float sigma) const override;
    std::string fragmentShaderForBlurOfRadius_sigma(unsigned blurRadius, float sigma) const override;

private:
    // The radius of the shaders in use (their pair count follows it).
    mutable unsigned shaderRadius_ = 4;
};
