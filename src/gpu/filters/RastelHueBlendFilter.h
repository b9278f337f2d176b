// RastelHueBlendFilter: the hue blend: the overlay's hue at the base's saturation and luminance,
// mixed by the overlay's alpha; alpha B.a.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelHueBlendFilter : public RastelTwoInputFilter {
public:
    RastelHueBlendFilter();
};
