// RastelColorBlendFilter: the colour blend: the overlay's hue and saturation at the base's
// luminance (weights 0.3, 0.59, 0.11), mixed by the overlay's alpha; alpha B.a.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelColorBlendFilter : public RastelTwoInputFilter {
public:
    RastelColorBlendFilter();
};
