// RastelRadialDistortionFilter: the shared workings of the filters that move pixels toward or
// away from a centre within a radius (bulge, pinch): the centre, radius, scale and aspect-ratio
// uniforms, the centre turned for the input rotation, and the aspect ratio (height / width of
// the input, width / height when it arrives turned a quarter) kept up to date with size,
// rotation and forced-size changes. Each subclass brings its shader and its default radius.
// center is kept as set; the shader gets it turned for the input rotation.
#pragma once

#include "gpu/RastelFilter.h"

class RastelRadialDistortionFilter : public RastelFilter {
public:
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

protected:
    // `shader` declares the uniforms center, aspectRatio, radius and scale.
    RastelRadialDistortionFilter(const char* shader, float defaultRadius);

private:
    void adjustAspectRatio();

    float defaultRadius_;
    GLint centerUniform = -1;
    CGPoint center_{0.5f, 0.5f};
    GLint radiusUniform = -1;
    float radius_;
    GLint scaleUniform = -1;
    float scale_ = 0.5f;
    GLint aspectRatioUniform = -1;
    float aspectRatio_ = 0.0f;
};
