// RastelNobleCornerDetectionFilter: the Harris detector with the Noble corner response (X Y - P²) / (X + Y).
#pragma once

#include "gpu/filters/RastelHarrisCornerDetectionFilter.h"

class RastelNobleCornerDetectionFilter : public RastelHarrisCornerDetectionFilter {
public:
    RastelNobleCornerDetectionFilter();

};
