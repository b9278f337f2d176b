// RastelGaussianBlurPositionFilter: a fixed nine-tap Gaussian (weights 0.05 ... 0.18 ... 0.05,
// blurSize texels apart) inside a circle of blurRadius (1.0, kept round) around blurCenter
// ((0.5, 0.5)); outside it the image passes unblurred.
#pragma once

#include "gpu/RastelTwoPassTextureSamplingFilter.h"

class RastelGaussianBlurPositionFilter : public RastelTwoPassTextureSamplingFilter {
public:
    RastelGaussianBlurPositionFilter();
    void init() override;
    float blurSize() const { return blurSize_; }
    void setBlurSize(float newValue);
    CGPoint blurCenter() const { return blurCenter_; }
    void setBlurCenter(CGPoint newValue);
    float blurRadius() const { return blurRadius_; }
    void setBlurRadius(float newValue);
    float aspectRatio() const { return aspectRatio_; }
    void setAspectRatio(float newValue);
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;
    void forceProcessingAtSize(CGSize frameSize) override;

private:
    void adjustAspectRatio();
    GLint blurCenterUniform = -1, blurRadiusUniform = -1, aspectRatioUniform = -1;
    float blurSize_ = 1.0f, aspectRatio_ = 0.0f, blurRadius_ = 1.0f;
    CGPoint blurCenter_{0.5f, 0.5f};
};
