// RastelThresholdSketchFilter: black where the Sobel gradient (times edgeStrength) reaches threshold
// (0.25), white elsewhere.
#pragma once

#include "gpu/filters/RastelThresholdEdgeDetectionFilter.h"

class RastelThresholdSketchFilter : public RastelThresholdEdgeDetectionFilter {
public:
    RastelThresholdSketchFilter();
};
