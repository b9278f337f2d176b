#pragma once

#include "gpu/RastelFilter.h"

// RastelVignetteFilter: blends the image towards a colour with distance from a centre point.
// With d the distance in texture coordinates (no aspect correction: an ellipse in pixels on a
// non-square frame) and p = smoothstep(start, end, d): rgb = mix(rgb, colour, p x weight); alpha
// kept. Defaults: centre (0.5, 0.5), colour black, start 0.3, end 0.75, weight 1.
class RastelVignetteFilter : public RastelFilter {
public:
    using CGPoint = platform::graphics::Point;

    RastelVignetteFilter();
    void init() override;

    CGPoint vignetteCenter() const { return vignetteCenter_; }
    void setVignetteCenter(CGPoint newValue);
    GPUVector3 vignetteColor() const { return vignetteColor_; }
    void setVignetteColor(GPUVector3 newValue);
    float vignetteStart() const { return vignetteStart_; }
    void setVignetteStart(float newValue);
    float vignetteEnd() const { return vignetteEnd_; }
    void setVignetteEnd(float newValue);
    float vignetteWeight() const { return vignetteWeight_; }
    void setVignetteWeight(float newValue);

private:
    GLint vignetteCenterUniform = -1;
    GLint vignetteColorUniform = -1;
    GLint vignetteStartUniform = -1;
    GLint vignetteEndUniform = -1;
    GLint vignetteWeightUniform = -1;
    CGPoint vignetteCenter_{0.5f, 0.5f};
    GPUVector3 vignetteColor_;
    float vignetteStart_ = 0.3f;
    float vignetteEnd_ = 0.75f;
    float vignetteWeight_ = 1.0f;
};
