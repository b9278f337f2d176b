// RastelBulgeDistortionFilter: magnifies (scale 0.5) or shrinks (negative scale) a circle of
// radius 0.25 (a fraction of the width, kept round) around center, with a squared falloff.
#pragma once

#include "gpu/filters/RastelRadialDistortionFilter.h"

class RastelBulgeDistortionFilter : public RastelRadialDistortionFilter {
public:
    RastelBulgeDistortionFilter();
};
