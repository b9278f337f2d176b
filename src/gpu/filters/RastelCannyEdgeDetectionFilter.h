// RastelCannyEdgeDetectionFilter: Canny edges as a group: greyscale, a red-only Gaussian blur
// (radius 2), the directional Sobel gradient, directional non-maximum suppression (thresholds 0.4
// and 0.1) and weak-pixel inclusion.
#pragma once

#include "gpu/RastelFilterGroup.h"

// Forward declarations are enough here, since shared_ptr members can name incomplete types; the
// source file includes the full definitions it calls into.
class RastelGrayscaleFilter;
class RastelSingleComponentGaussianBlurFilter;
class RastelDirectionalSobelEdgeDetectionFilter;
class RastelDirectionalNonMaximumSuppressionFilter;
class RastelWeakPixelInclusionFilter;

class RastelCannyEdgeDetectionFilter : public RastelFilterGroup {
public:
    // Construction leaves the five stage pointers null, so init() has to run before any accessor
    // below.
    RastelCannyEdgeDetectionFilter() = default;
    void init() override;

    float blurRadiusInPixels() const;
    void setBlurRadiusInPixels(float newValue);
    float blurTexelSpacingMultiplier() const;
    void setBlurTexelSpacingMultiplier(float newValue);
    float texelWidth() const;
    void setTexelWidth(float newValue);
    float texelHeight() const;
    void setTexelHeight(float newValue);
    float upperThreshold() const;
    void setUpperThreshold(float newValue);
    float lowerThreshold() const;
    void setLowerThreshold(float newValue);

private:
    // The group shares ownership of its stages: the same pointers go to addFilter() and
    // addTarget(), and are kept here by concrete type so that the accessors can reach each stage's
    // own settings.
    std::shared_ptr<RastelGrayscaleFilter> luminanceFilter;
    std::shared_ptr<RastelSingleComponentGaussianBlurFilter> blurFilter;
    std::shared_ptr<RastelDirectionalSobelEdgeDetectionFilter> edgeDetectionFilter;
    std::shared_ptr<RastelDirectionalNonMaximumSuppressionFilter> nonMaximumSuppressionFilter;
    std::shared_ptr<RastelWeakPixelInclusionFilter> weakPixelInclusionFilter;
};
