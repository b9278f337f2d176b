/*
 * Fills small dark gaps in bright areas by feeding a dilation into an erosion.
 */
#include "gpu/filters/RastelClosingFilter.h"

#include "gpu/filters/RastelDilationFilter.h"
#include "gpu/filters/RastelErosionFilter.h"

RastelClosingFilter::RastelClosingFilter(unsigned radius) : radius_(radius) {}

void RastelClosingFilter::init() {
    RastelFilterGroup::init();
    // Both stages share one radius, so the erosion takes back the growth of the shapes' outer
    // edges.
    firstFilter = RastelMake<RastelDilationFilter>(radius_);
    addFilter(firstFilter);
    secondFilter = RastelMake<RastelErosionFilter>(radius_);
    addFilter(secondFilter);
    firstFilter->addTarget(secondFilter);
    setInitialFilters({firstFilter});
    setTerminalFilter(secondFilter);
}

