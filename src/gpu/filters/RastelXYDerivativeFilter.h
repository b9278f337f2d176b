// RastelXYDerivativeFilter: the derivative products for the corner detectors: (Ix², Iy², (Ix Iy + 1) / 2) of the luminance, the derivatives times edgeStrength.
#pragma once

#include "gpu/filters/RastelSobelEdgeDetectionFilter.h"

class RastelXYDerivativeFilter : public RastelSobelEdgeDetectionFilter {
public:
    RastelXYDerivativeFilter();
};
