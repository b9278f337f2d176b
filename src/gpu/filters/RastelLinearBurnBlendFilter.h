// RastelLinearBurnBlendFilter: the linear burn: clamp(B + O - 1); alpha B.a.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelLinearBurnBlendFilter : public RastelTwoInputFilter {
public:
    RastelLinearBurnBlendFilter();
};
