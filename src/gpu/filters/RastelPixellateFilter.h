// RastelPixellateFilter: a grid of square cells fractionalWidthOfAPixel (0.05) of the width across,
// each showing the input at its centre. A width under one pixel is raised to one pixel.
#pragma once

#include <string>

#include "gpu/RastelFilter.h"

class RastelPixellateFilter : public RastelFilter {
public:
    RastelPixellateFilter();
    void init() override;
    float fractionalWidthOfAPixel() const { return fractionalWidthOfAPixel_; }
    void setFractionalWidthOfAPixel(float newValue);
    float aspectRatio() const { return aspectRatio_; }
    void setAspectRatio(float newValue);
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;
    void forceProcessingAtSize(CGSize frameSize) override;

protected:
    // initWithFragmentShaderFromString: (the dots and halftone give their own shaders).
    RastelPixellateFilter(std::string fragmentShaderString, float defaultWidth);
    void adjustAspectRatio();

    GLint fractionalWidthOfAPixelUniform = -1, aspectRatioUniform = -1;
    float fractionalWidthOfAPixel_ = 0.05f, aspectRatio_ = 0.0f;
    float defaultWidth_;
};
