// RastelKuwaharaRadius3Filter: the Kuwahara smoothing at radius 3, its windows tried in the order
// (i <= 0, j <= 0), (i <= 0, j >= 0), (i >= 0, j >= 0), (i >= 0, j <= 0), which decides ties.
#pragma once

#include "gpu/RastelFilter.h"

class RastelKuwaharaRadius3Filter : public RastelFilter {
public:
    RastelKuwaharaRadius3Filter();
};
