// RastelLocalBinaryPatternFilter: one bit per neighbour whose red value is at least the centre's
// (top right 1, top 2, top left 4, left 8, bottom left 16, bottom 32, bottom right 64, right 128);
// the code / 255 as grey, alpha 1.
#pragma once

#include "gpu/Rastel3x3TextureSamplingFilter.h"

class RastelLocalBinaryPatternFilter : public Rastel3x3TextureSamplingFilter {
public:
    RastelLocalBinaryPatternFilter();
};
