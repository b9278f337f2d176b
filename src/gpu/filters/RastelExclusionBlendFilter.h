// RastelExclusionBlendFilter: the exclusion blend; alpha B.a.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelExclusionBlendFilter : public RastelTwoInputFilter {
public:
    RastelExclusionBlendFilter();
};
