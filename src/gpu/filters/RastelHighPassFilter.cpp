/*
 * Shows change over time by sending each frame both to a low-pass filter and straight to a
 * difference blend, which subtracts the smoothed picture. The strength lives in the low-pass
 * filter alone.
 */
#include "gpu/filters/RastelHighPassFilter.h"

#include "gpu/filters/RastelDifferenceBlendFilter.h"
#include "gpu/filters/RastelLowPassFilter.h"

void RastelHighPassFilter::init() {
    RastelFilterGroup::init();
    lowPassFilter = RastelMake<RastelLowPassFilter>();
    addFilter(lowPassFilter);
    differenceBlendFilter = RastelMake<RastelDifferenceBlendFilter>();
    addFilter(differenceBlendFilter);
    // Location 1 is taken by the smoothed picture, which leaves 0 for the incoming frame.
    lowPassFilter->addTarget_atTextureLocation(differenceBlendFilter, 1);
    setInitialFilters({lowPassFilter, differenceBlendFilter});
    setTerminalFilter(differenceBlendFilter);
    setFilterStrength(0.5f);
}

float RastelHighPassFilter::filterStrength() const { return lowPassFilter->filterStrength(); }

void RastelHighPassFilter::setFilterStrength(float newValue) { lowPassFilter->setFilterStrength(newValue); }
