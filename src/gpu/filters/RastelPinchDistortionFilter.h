// RastelPinchDistortionFilter: pinches (scale 0.5) the image inside radius 1.0 around center, the
// falloff measured against 0.5.
#pragma once

#include "gpu/filters/RastelRadialDistortionFilter.h"

class RastelPinchDistortionFilter : public RastelRadialDistortionFilter {
public:
    RastelPinchDistortionFilter();
};
