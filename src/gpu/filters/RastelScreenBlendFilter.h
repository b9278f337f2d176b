// RastelScreenBlendFilter: the screen blend: all four channels 1 - (1 - O)(1 - B).
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelScreenBlendFilter : public RastelTwoInputFilter {
public:
    RastelScreenBlendFilter();
};
