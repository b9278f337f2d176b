/*
 * Chains the two filters so that erosion removes small bright specks and dilation then brings the
 * shrunken bright areas back.
 */
#include "gpu/filters/RastelRGBOpeningFilter.h"

#include "gpu/filters/RastelRGBErosionFilter.h"
#include "gpu/filters/RastelRGBDilationFilter.h"

RastelRGBOpeningFilter::RastelRGBOpeningFilter(unsigned radius) : radius_(radius) {}

void RastelRGBOpeningFilter::init() {
    RastelFilterGroup::init();
    firstFilter = RastelMake<RastelRGBErosionFilter>(radius_);
    addFilter(firstFilter);
    secondFilter = RastelMake<RastelRGBDilationFilter>(radius_);
    addFilter(secondFilter);
    // The order makes this an opening; swapped, it would be a closing.
    firstFilter->addTarget(secondFilter);
    setInitialFilters({firstFilter});
    setTerminalFilter(secondFilter);
}

