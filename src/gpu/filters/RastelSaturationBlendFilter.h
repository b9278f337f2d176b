// RastelSaturationBlendFilter: the saturation blend: the overlay's saturation at the base's hue
// and luminance, mixed by the overlay's alpha; alpha B.a.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelSaturationBlendFilter : public RastelTwoInputFilter {
public:
    RastelSaturationBlendFilter();
};
