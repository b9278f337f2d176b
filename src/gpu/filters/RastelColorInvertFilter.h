// RastelColorInvertFilter: 1 - rgb; alpha kept.
#pragma once

#include "gpu/RastelFilter.h"

class RastelColorInvertFilter : public RastelFilter {
public:
    RastelColorInvertFilter();
};
