// RastelMotionBlurFilter: nine taps along a direction (blurAngle degrees, 0), blurSize (2.5)
// pixels apart, weighted 0.05, 0.09, 0.12, 0.15, 0.18 (centre) and back.
#pragma once

#include "gpu/RastelFilter.h"

class RastelMotionBlurFilter : public RastelFilter {
public:
    RastelMotionBlurFilter();
    void init() override;
    float blurSize() const { return blurSize_; }
    void setBlurSize(float newValue);
    float blurAngle() const { return blurAngle_; }
    void setBlurAngle(float newValue);
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void recalculateTexelOffsets();

private:
    GLint directionalTexelStepUniform = -1;
    float blurSize_ = 2.5f, blurAngle_ = 0.0f;
};
