// RastelSphereRefractionFilter: the whole image seen refracted through a glass sphere of radius
// 0.25 (a fraction of the width, kept round) at center, refractive index 0.71; transparent black
// outside the sphere (the background is (0, 0, 0, 0)).
// center is kept as set; the shader gets it turned for the input rotation.
#pragma once

#include "gpu/RastelFilter.h"

class RastelSphereRefractionFilter : public RastelFilter {
public:
    RastelSphereRefractionFilter();
    void init() override;

    CGPoint center() const { return center_; }
    void setCenter(CGPoint newValue);
    float radius() const { return radius_; }
    void setRadius(float newValue);
    float refractiveIndex() const { return refractiveIndex_; }
    void setRefractiveIndex(float newValue);
    float aspectRatio() const { return aspectRatio_; }
    // Overwritten by the next size, rotation or forced-size change.
    void setAspectRatio(float newValue);
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void forceProcessingAtSize(CGSize frameSize) override;
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;

protected:
    // initWithFragmentShaderFromString: the glass sphere gives its own shader.
    explicit RastelSphereRefractionFilter(std::string fragmentShaderString);

private:
    GLint centerUniform = -1;
    CGPoint center_{0.5f, 0.5f};
    GLint radiusUniform = -1;
    float radius_ = 0.25f;
    GLint refractiveIndexUniform = -1;
    float refractiveIndex_ = 0.71f;
    GLint aspectRatioUniform = -1;
    float aspectRatio_ = 0.0f;
    // Height / width of the input (width / height when it arrives turned a quarter).
    void adjustAspectRatio();
};
