// RastelCGAColorspaceFilter: a four-colour palette (black, white, cyan, magenta): each cell of a
// 200 x 320 grid takes the nearest of the four (ties: black, white, cyan, magenta).
#pragma once

#include "gpu/RastelFilter.h"

class RastelCGAColorspaceFilter : public RastelFilter {
public:
    RastelCGAColorspaceFilter();
};
