// RastelLightenBlendFilter: the lighten blend: all four channels max(B, O).
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelLightenBlendFilter : public RastelTwoInputFilter {
public:
    RastelLightenBlendFilter();
};
