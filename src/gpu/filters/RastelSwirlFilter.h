// RastelSwirlFilter: turns the image inside radius 0.5 around center, by angle (1.0) x 8 at the
// centre falling off squared to 0 at the radius.
// center is kept as set; the shader gets it turned for the input rotation.
#pragma once

#include "gpu/RastelFilter.h"

class RastelSwirlFilter : public RastelFilter {
public:
    RastelSwirlFilter();
    void init() override;

    CGPoint center() const { return center_; }
    void setCenter(CGPoint newValue);
    float radius() const { return radius_; }
    void setRadius(float newValue);
    float angle() const { return angle_; }
    void setAngle(float newValue);
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;

private:
    GLint centerUniform = -1;
    CGPoint center_{0.5f, 0.5f};
    GLint radiusUniform = -1;
    float radius_ = 0.5f;
    GLint angleUniform = -1;
    float angle_ = 1.0f;
};
