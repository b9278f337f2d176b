/*
 * Runs an image through five chained stages to leave thin edges, and offers one set of settings
 * for the whole chain. init() creates the stages, links them and then applies the defaults. Each
 * accessor forwards to the stage that holds the value, so the group keeps no copy that could
 * drift. The accessors follow the stage pointers unchecked, which makes init() a precondition for
 * them all.
 */
#include "gpu/filters/RastelCannyEdgeDetectionFilter.h"

#include "gpu/filters/RastelDirectionalNonMaximumSuppressionFilter.h"
#include "gpu/filters/RastelDirectionalSobelEdgeDetectionFilter.h"
#include "gpu/filters/RastelGrayscaleFilter.h"
#include "gpu/filters/RastelSingleComponentGaussianBlurFilter.h"
#include "gpu/filters/RastelWeakPixelInclusionFilter.h"

void RastelCannyEdgeDetectionFilter::init() {
    RastelFilterGroup::init();
    luminanceFilter = RastelMake<RastelGrayscaleFilter>();
    addFilter(luminanceFilter);
    blurFilter = RastelMake<RastelSingleComponentGaussianBlurFilter>();
    addFilter(blurFilter);
    edgeDetectionFilter = RastelMake<RastelDirectionalSobelEdgeDetectionFilter>();
    addFilter(edgeDetectionFilter);
    nonMaximumSuppressionFilter = RastelMake<RastelDirectionalNonMaximumSuppressionFilter>();
    addFilter(nonMaximumSuppressionFilter);
    weakPixelInclusionFilter = RastelMake<RastelWeakPixelInclusionFilter>();
    addFilter(weakPixelInclusionFilter);
    // These links fix the path of a frame: the gradient is taken from the blurred picture, and
    // thinning reads the gradient's output.
    luminanceFilter->addTarget(blurFilter);
    blurFilter->addTarget(edgeDetectionFilter);
    edgeDetectionFilter->addTarget(nonMaximumSuppressionFilter);
    nonMaximumSuppressionFilter->addTarget(weakPixelInclusionFilter);
    setInitialFilters({luminanceFilter});
    setTerminalFilter(weakPixelInclusionFilter);
    // The defaults come last because the setters reach into blurFilter and
    // nonMaximumSuppressionFilter, which are null until the lines above have made them.
    setBlurRadiusInPixels(2.0f);
    setBlurTexelSpacingMultiplier(1.0f);
    setUpperThreshold(0.4f);
    setLowerThreshold(0.1f);
}

float RastelCannyEdgeDetectionFilter::blurRadiusInPixels() const { return blurFilter->blurRadiusInPixels(); }
void RastelCannyEdgeDetectionFilter::setBlurRadiusInPixels(float newValue) { blurFilter->setBlurRadiusInPixels(newValue); }
float RastelCannyEdgeDetectionFilter::blurTexelSpacingMultiplier() const { return blurFilter->texelSpacingMultiplier(); }
void RastelCannyEdgeDetectionFilter::setBlurTexelSpacingMultiplier(float newValue) {
    blurFilter->setTexelSpacingMultiplier(newValue);
}
// The texel size goes to the gradient stage alone; the blur and suppression stages are not told of
// it.
float RastelCannyEdgeDetectionFilter::texelWidth() const { return edgeDetectionFilter->texelWidth(); }
void RastelCannyEdgeDetectionFilter::setTexelWidth(float newValue) { edgeDetectionFilter->setTexelWidth(newValue); }
float RastelCannyEdgeDetectionFilter::texelHeight() const { return edgeDetectionFilter->texelHeight(); }
void RastelCannyEdgeDetectionFilter::setTexelHeight(float newValue) { edgeDetectionFilter->setTexelHeight(newValue); }
// Both thresholds live in the suppression stage and are passed on as given, so the caller keeps
// the lower below the upper.
float RastelCannyEdgeDetectionFilter::upperThreshold() const { return nonMaximumSuppressionFilter->upperThreshold(); }
void RastelCannyEdgeDetectionFilter::setUpperThreshold(float newValue) {
    nonMaximumSuppressionFilter->setUpperThreshold(newValue);
}
float RastelCannyEdgeDetectionFilter::lowerThreshold() const { return nonMaximumSuppressionFilter->lowerThreshold(); }
void RastelCannyEdgeDetectionFilter::setLowerThreshold(float newValue) {
    nonMaximumSuppressionFilter->setLowerThreshold(newValue);
}
