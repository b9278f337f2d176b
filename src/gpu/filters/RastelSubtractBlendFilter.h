// RastelSubtractBlendFilter: the subtract blend: B - O per colour channel; alpha B.a.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelSubtractBlendFilter : public RastelTwoInputFilter {
public:
    RastelSubtractBlendFilter();
};
