// RastelOverlayBlendFilter: the overlay blend (the hard light with the test on the base); alpha 1.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelOverlayBlendFilter : public RastelTwoInputFilter {
public:
    RastelOverlayBlendFilter();
};
