/*
 * Chains three filters into a group, each the target of the one before, so a frame enters at
 * saturation and leaves from the luminance range stage. init must run before an accessor is used,
 * since the stages they forward to are created there. The blur works on the reduced image it is
 * handed, so its radius counts reduced pixels.
 */
#include "gpu/RasteliOSBlurFilter.h"

#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/RastelLuminanceRangeFilter.h"
#include "gpu/RastelSaturationFilter.h"

RasteliOSBlurFilter::RasteliOSBlurFilter() = default;

void RasteliOSBlurFilter::init() {
    saturationFilter = RastelMake<RastelSaturationFilter>();
    blurFilter = RastelMake<RastelGaussianBlurFilter>();
    luminanceRangeFilter = RastelMake<RastelLuminanceRangeFilter>();
    addFilter(saturationFilter);
    addFilter(blurFilter);
    addFilter(luminanceRangeFilter);
    saturationFilter->addTarget(blurFilter);
    blurFilter->addTarget(luminanceRangeFilter);
    setInitialFilters({saturationFilter});
    setTerminalFilter(luminanceRangeFilter);

    setBlurRadiusInPixels(12.0f);
    setSaturation(1.0f);
    setDownsampling(8.0f);
    setRangeReductionFactor(0.0f);
}

void RasteliOSBlurFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    // The forced sizes are set before the group passes the size on. An unrotated 800 x 600 input
    // at downsampling 8 gives a 100 x 75 first stage and an 800 x 600 last one. A changed
    // downsampling only counts from the next call here.
    if (downsampling_ > 1.0f) {
        const CGSize rotated = saturationFilter->rotatedSize_forIndex(newSize, textureIndex);
        saturationFilter->forceProcessingAtSize({rotated.width / downsampling_, rotated.height / downsampling_});
        luminanceRangeFilter->forceProcessingAtSize(rotated);
    }
    RastelFilterGroup::setInputSize_atIndex(newSize, textureIndex);
}

float RasteliOSBlurFilter::blurRadiusInPixels() const { return blurFilter->blurRadiusInPixels(); }

void RasteliOSBlurFilter::setBlurRadiusInPixels(float newValue) { blurFilter->setBlurRadiusInPixels(newValue); }

float RasteliOSBlurFilter::saturation() const { return saturationFilter->saturation(); }

void RasteliOSBlurFilter::setSaturation(float newValue) { saturationFilter->setSaturation(newValue); }

float RasteliOSBlurFilter::rangeReductionFactor() const { return luminanceRangeFilter->rangeReductionFactor(); }

void RasteliOSBlurFilter::setRangeReductionFactor(float newValue) {
    luminanceRangeFilter->setRangeReductionFactor(newValue);
}
