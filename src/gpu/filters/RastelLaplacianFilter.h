// RastelLaplacianFilter: the kernel (0.5 1 0.5 / 1 -6 1 / 0.5 1 0.5) over the 3 x 3 neighbourhood's
// colours, plus 0.5 (a flat region becomes mid grey); the centre's alpha.
#pragma once

#include "gpu/Rastel3x3ConvolutionFilter.h"

class RastelLaplacianFilter : public Rastel3x3ConvolutionFilter {
public:
    RastelLaplacianFilter();
    void init() override;
};
