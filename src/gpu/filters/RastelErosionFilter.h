// RastelErosionFilter: the grey minimum over a square (red values), written as (v, v, v, 1); vertical, then horizontal, k steps (the radius, 1 to 4) each way.
#pragma once

#include "gpu/RastelTwoPassTextureSamplingFilter.h"

class RastelErosionFilter : public RastelTwoPassTextureSamplingFilter {
public:
    // initWithRadius:
    explicit RastelErosionFilter(unsigned radius = 1);
};
