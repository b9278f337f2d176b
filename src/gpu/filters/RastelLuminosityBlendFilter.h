// RastelLuminosityBlendFilter: the luminosity blend: the base's colour at the overlay's luminance,
// mixed by the overlay's alpha; alpha B.a.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelLuminosityBlendFilter : public RastelTwoInputFilter {
public:
    RastelLuminosityBlendFilter();
};
