/*
 * Chains the two filters so that dilation fills small dark gaps and erosion then brings the grown
 * bright areas back.
 */
#include "gpu/filters/RastelRGBClosingFilter.h"

#include "gpu/filters/RastelRGBDilationFilter.h"
#include "gpu/filters/RastelRGBErosionFilter.h"

RastelRGBClosingFilter::RastelRGBClosingFilter(unsigned radius) : radius_(radius) {}

void RastelRGBClosingFilter::init() {
    RastelFilterGroup::init();
    firstFilter = RastelMake<RastelRGBDilationFilter>(radius_);
    addFilter(firstFilter);
    secondFilter = RastelMake<RastelRGBErosionFilter>(radius_);
    addFilter(secondFilter);
    // The order makes this a closing; swapped, it would be an opening.
    firstFilter->addTarget(secondFilter);
    setInitialFilters({firstFilter});
    setTerminalFilter(secondFilter);
}

