// RastelUnsharpMaskFilter: sharpens by extrapolating away from a Gaussian blur (blurRadiusInPixels
// 4): rgb = sharp x intensity + blurred x (1 - intensity), alpha of the sharp image; intensity 1
// leaves the image as it is.
#pragma once

#include "gpu/RastelFilterGroup.h"

class RastelGaussianBlurFilter;
class RastelTwoInputFilter;

class RastelUnsharpMaskFilter : public RastelFilterGroup {
public:
    RastelUnsharpMaskFilter() = default;
    void init() override;
    float blurRadiusInPixels() const;
    void setBlurRadiusInPixels(float newValue);
    float intensity() const { return intensity_; }
    void setIntensity(float newValue);

private:
    std::shared_ptr<RastelGaussianBlurFilter> blurFilter;
    std::shared_ptr<RastelTwoInputFilter> unsharpMaskFilter;
    float intensity_ = 1.0f;
};
