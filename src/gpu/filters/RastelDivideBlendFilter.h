// RastelDivideBlendFilter: the divide blend (the covered branch where O.a is 0 or B/O exceeds
// B.a/O.a); alpha O.a + B.a - O.a B.a.
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelDivideBlendFilter : public RastelTwoInputFilter {
public:
    RastelDivideBlendFilter();
};
