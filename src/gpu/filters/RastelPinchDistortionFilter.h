// RastelPinchDistortionFilter: pinches (scale 0.5) the image inside radius 1.0 around center, the
// falloff measured against 0.5.
// center is kept as set; the shader gets it turned for the input rotation.
#pragma once

#include "gpu/RastelFilter.h"

class RastelPinchDistortionFilter : public RastelFilter {
public:
    RastelPinchDistortionFilter();
    void init() override;

    CGPoint center() const { return center_; }
    void setCenter(CGPoint newValue);
    float radius() const { return radius_; }
    void setRadius(float newValue);
    float scale() const { return scale_; }
    void setScale(float newValue);
    float aspectRatio() const { return aspectRatio_; }
    // Overwritten by the next size, rotation or forced-size change.
    void setAspectRatio(float newValue);
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void forceProcessingAtSize(CGSize frameSize) override;
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;

private:
    GLint centerUniform = -1;
    CGPoint center_{0.5f, 0.5f};
    GLint radiusUniform = -1;
    float radius_ = 1.0f;
    GLint scaleUniform = -1;
    float scale_ = 0.5f;
    GLint aspectRatioUniform = -1;
    float aspectRatio_ = 0.0f;
    // Height / width of the input (width / height when it arrives turned a quarter).
    void adjustAspectRatio();
};
