/*
 * Builds a two-stage group in init: frames enter at the erosion, pass on to the dilation and leave
 * from there, both stages using radius_.
 */
#include "gpu/filters/RastelOpeningFilter.h"

#include "gpu/filters/RastelErosionFilter.h"
#include "gpu/filters/RastelDilationFilter.h"

RastelOpeningFilter::RastelOpeningFilter(unsigned radius) : radius_(radius) {}

void RastelOpeningFilter::init() {
    RastelFilterGroup::init();
    firstFilter = RastelMake<RastelErosionFilter>(radius_);
    addFilter(firstFilter);
    secondFilter = RastelMake<RastelDilationFilter>(radius_);
    addFilter(secondFilter);
    firstFilter->addTarget(secondFilter);
    setInitialFilters({firstFilter});
    setTerminalFilter(secondFilter);
}

