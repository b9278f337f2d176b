// RastelDirectionalNonMaximumSuppressionFilter: on the directional gradient image, keeps a pixel
// whose magnitude is at least both neighbours along its direction, graded by smoothstep between
// lowerThreshold (0.1) and upperThreshold (0.5); grey, alpha 1.
#pragma once

#include "gpu/RastelFilter.h"

class RastelDirectionalNonMaximumSuppressionFilter : public RastelFilter {
public:
    RastelDirectionalNonMaximumSuppressionFilter();
    void init() override;
    void setupFilterForSize(CGSize filterFrameSize) override;

    float texelWidth() const { return texelWidth_; }
    void setTexelWidth(float newValue);
    float texelHeight() const { return texelHeight_; }
    void setTexelHeight(float newValue);
    float upperThreshold() const { return upperThreshold_; }
    void setUpperThreshold(float newValue);
    float lowerThreshold() const { return lowerThreshold_; }
    void setLowerThreshold(float newValue);

private:
    GLint texelWidthUniform = -1, texelHeightUniform = -1, upperThresholdUniform = -1, lowerThresholdUniform = -1;
    bool hasOverriddenImageSizeFactor = false;
    float texelWidth_ = 0, texelHeight_ = 0, upperThreshold_ = 0.5f, lowerThreshold_ = 0.1f;
};
