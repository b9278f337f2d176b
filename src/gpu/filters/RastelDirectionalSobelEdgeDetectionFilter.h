// RastelDirectionalSobelEdgeDetectionFilter: on an already grey input, the Sobel gradient's length
// in red and its direction, quantised to -1, 0, 1 per axis and stored as 0, 0.5, 1, in green and
// blue; alpha 1.
#pragma once

#include "gpu/Rastel3x3TextureSamplingFilter.h"

class RastelDirectionalSobelEdgeDetectionFilter : public Rastel3x3TextureSamplingFilter {
public:
    RastelDirectionalSobelEdgeDetectionFilter();
};
