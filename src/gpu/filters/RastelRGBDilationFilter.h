// RastelRGBDilationFilter: the per-channel maximum of whole RGBA samples over a square, alpha included; vertical, then horizontal, k steps (the radius, 1 to 4) each way.
#pragma once

#include "gpu/RastelTwoPassTextureSamplingFilter.h"

class RastelRGBDilationFilter : public RastelTwoPassTextureSamplingFilter {
public:
    // initWithRadius:
    explicit RastelRGBDilationFilter(unsigned radius = 1);
};
