// RastelDifferenceBlendFilter: the difference blend: |O - B| per colour channel; alpha B.a.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelDifferenceBlendFilter : public RastelTwoInputFilter {
public:
    RastelDifferenceBlendFilter();
};
