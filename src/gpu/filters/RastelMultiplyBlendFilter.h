// RastelMultiplyBlendFilter: the multiply blend: all four channels O B + O (1 - B.a) + B (1 -
// O.a).
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelMultiplyBlendFilter : public RastelTwoInputFilter {
public:
    RastelMultiplyBlendFilter();
};
