/*
 * Chains a blur into a cartoon filter and forwards each property to whichever of the two owns it,
 * so the group keeps no values of its own. init has to run first, because the accessors use the
 * inner filters without a null test.
 */
#include "gpu/RastelSmoothToonFilter.h"

#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/RastelToonFilter.h"

RastelSmoothToonFilter::RastelSmoothToonFilter() = default;

void RastelSmoothToonFilter::init() {
    blurFilter = RastelMake<RastelGaussianBlurFilter>();
    addFilter(blurFilter);
    toonFilter = RastelMake<RastelToonFilter>();
    addFilter(toonFilter);
    blurFilter->addTarget(toonFilter);
    // Only the blur takes the group's input; the cartoon stage sees nothing but blurred pixels.
    setInitialFilters({blurFilter});
    setTerminalFilter(toonFilter);

    // The defaults come last because these setters write straight into the filters made above.
    setBlurRadiusInPixels(2.0f);
    setThreshold(0.2f);
    setQuantizationLevels(10.0f);
}

float RastelSmoothToonFilter::blurRadiusInPixels() const { return blurFilter->blurRadiusInPixels(); }

void RastelSmoothToonFilter::setBlurRadiusInPixels(float newValue) { blurFilter->setBlurRadiusInPixels(newValue); }

float RastelSmoothToonFilter::texelWidth() const { return toonFilter->texelWidth(); }

void RastelSmoothToonFilter::setTexelWidth(float newValue) { toonFilter->setTexelWidth(newValue); }

float RastelSmoothToonFilter::texelHeight() const { return toonFilter->texelHeight(); }

void RastelSmoothToonFilter::setTexelHeight(float newValue) { toonFilter->setTexelHeight(newValue); }

float RastelSmoothToonFilter::threshold() const { return toonFilter->threshold(); }

void RastelSmoothToonFilter::setThreshold(float newValue) { toonFilter->setThreshold(newValue); }

float RastelSmoothToonFilter::quantizationLevels() const { return toonFilter->quantizationLevels(); }

void RastelSmoothToonFilter::setQuantizationLevels(float newValue) { toonFilter->setQuantizationLevels(newValue); }
