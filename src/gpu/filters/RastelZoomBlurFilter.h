// RastelZoomBlurFilter: nine taps towards and away from blurCenter ((0.5, 0.5)), blurSize (1) /
// 100 of the distance apart, with the motion blur's weights.
#pragma once

#include "gpu/RastelFilter.h"

class RastelZoomBlurFilter : public RastelFilter {
public:
    RastelZoomBlurFilter();
    void init() override;
    float blurSize() const { return blurSize_; }
    void setBlurSize(float newValue);
    CGPoint blurCenter() const { return blurCenter_; }
    // Kept as set; the shader gets it turned for the input rotation.
    void setBlurCenter(CGPoint newValue);
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;

private:
    GLint blurSizeUniform = -1, blurCenterUniform = -1;
    float blurSize_ = 1.0f;
    CGPoint blurCenter_{0.5f, 0.5f};
};
