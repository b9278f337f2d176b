// RastelNormalBlendFilter: the normal blend: the overlay over the base by its alpha (a zero joint
// alpha divides by 1).
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelNormalBlendFilter : public RastelTwoInputFilter {
public:
    RastelNormalBlendFilter();
};
