/*
 * Reuses the four-window shader builder with radius 3 written in as a constant, so no radius
 * uniform is needed.
 */
#include "gpu/filters/RastelKuwaharaRadius3Filter.h"

#include "gpu/filters/RastelKuwaharaFilter.h"

namespace {

const int kRadius3WindowOrder[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};

}  // namespace

RastelKuwaharaRadius3Filter::RastelKuwaharaRadius3Filter()
    : RastelFilter(RastelKuwaharaFilter::shaderForWindowOrder(kRadius3WindowOrder, 3)) {}
