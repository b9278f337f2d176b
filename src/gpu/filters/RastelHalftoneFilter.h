// RastelHalftoneFilter: black dots on white, each as wide as its cell is dark (cells 0.01 of the
// width).
#pragma once

#include "gpu/filters/RastelPixellateFilter.h"

class RastelHalftoneFilter : public RastelPixellateFilter {
public:
    RastelHalftoneFilter();
};
