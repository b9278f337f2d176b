// RastelWeakPixelInclusionFilter: 1 where the pixel's red value is at least 0.01 and its 3 x 3
// neighbourhood's red values add up to at least 1.5, else 0.
#pragma once

#include "gpu/Rastel3x3TextureSamplingFilter.h"

class RastelWeakPixelInclusionFilter : public Rastel3x3TextureSamplingFilter {
public:
    RastelWeakPixelInclusionFilter();
};
