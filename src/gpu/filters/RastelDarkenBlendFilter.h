// RastelDarkenBlendFilter: the darken blend: the smaller of the cross-weighted colours plus the
// uncovered parts; alpha 1.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelDarkenBlendFilter : public RastelTwoInputFilter {
public:
    RastelDarkenBlendFilter();
};
