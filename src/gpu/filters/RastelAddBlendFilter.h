// RastelAddBlendFilter: the add blend: per channel the sum where it stays under the joint alpha,
// else the covered parts added; alpha O.a + B.a - O.a B.a.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelAddBlendFilter : public RastelTwoInputFilter {
public:
    RastelAddBlendFilter();
};
