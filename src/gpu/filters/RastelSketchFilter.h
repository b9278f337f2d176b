// RastelSketchFilter: Sobel edges drawn dark on white: 1 - (gradient x edgeStrength) as grey.
#pragma once

#include "gpu/filters/RastelSobelEdgeDetectionFilter.h"

class RastelSketchFilter : public RastelSobelEdgeDetectionFilter {
public:
    RastelSketchFilter();
};
