// RastelHardLightBlendFilter: the hard light blend (the test on the overlay); alpha 1.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelHardLightBlendFilter : public RastelTwoInputFilter {
public:
    RastelHardLightBlendFilter();
};
