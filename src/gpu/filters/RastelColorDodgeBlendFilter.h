// RastelColorDodgeBlendFilter: the colour dodge, with the overlay alpha at least 0.01 and its
// colour at most 0.99; alpha 1.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelColorDodgeBlendFilter : public RastelTwoInputFilter {
public:
    RastelColorDodgeBlendFilter();
};
