// RastelSourceOverBlendFilter: source over: all four channels B (1 - O.a) + O O.a.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelSourceOverBlendFilter : public RastelTwoInputFilter {
public:
    RastelSourceOverBlendFilter();
};
