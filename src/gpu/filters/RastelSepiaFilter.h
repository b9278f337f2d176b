// RastelSepiaFilter: the sepia tone as a colour matrix (red 0.3588 r + 0.7044 g + 0.1368 b, green
// 0.299 r + 0.587 g + 0.114 b, blue 0.2392 r + 0.4696 g + 0.0912 b), mixed with the input by
// intensity (1); alpha kept.
#pragma once

#include "gpu/RastelColorMatrixFilter.h"

class RastelSepiaFilter : public RastelColorMatrixFilter {
public:
    RastelSepiaFilter() = default;
    void init() override;
};
