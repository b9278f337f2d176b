// RastelColorBurnBlendFilter: the colour burn: all four channels 1 - (1 - B) / O, unguarded
// (clamped on output).
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelColorBurnBlendFilter : public RastelTwoInputFilter {
public:
    RastelColorBurnBlendFilter();
};
