// RastelStretchDistortionFilter: stretches the image around center: twofold near it, unchanged
// from half the frame away.
// center is kept as set; the shader gets it turned for the input rotation.
#pragma once

#include "gpu/RastelFilter.h"

class RastelStretchDistortionFilter : public RastelFilter {
public:
    RastelStretchDistortionFilter();
    void init() override;

    CGPoint center() const { return center_; }
    void setCenter(CGPoint newValue);

    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;

private:
    GLint centerUniform = -1;
    CGPoint center_{0.5f, 0.5f};

};
