// RastelPrewittEdgeDetectionFilter: the Prewitt gradient magnitude (weights 1) of the luminance, times edgeStrength, as grey.
#pragma once

#include "gpu/filters/RastelSobelEdgeDetectionFilter.h"

class RastelPrewittEdgeDetectionFilter : public RastelSobelEdgeDetectionFilter {
public:
    RastelPrewittEdgeDetectionFilter();
};
