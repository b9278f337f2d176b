// RastelRGBErosionFilter: the per-channel minimum of whole RGBA samples over a square, alpha included; vertical, then horizontal, k steps (the radius, 1 to 4) each way.
#pragma once

#include "gpu/RastelTwoPassTextureSamplingFilter.h"

class RastelRGBErosionFilter : public RastelTwoPassTextureSamplingFilter {
public:
    // initWithRadius:
    explicit RastelRGBErosionFilter(unsigned radius = 1);
};
