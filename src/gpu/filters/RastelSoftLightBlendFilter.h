// RastelSoftLightBlendFilter: the soft light blend (a zero base alpha divides by 1).
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelSoftLightBlendFilter : public RastelTwoInputFilter {
public:
    RastelSoftLightBlendFilter();
};
