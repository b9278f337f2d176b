// RastelShiTomasiFeatureDetectionFilter: the Harris detector with the Shi-Tomasi feature response X + Y - sqrt((X - Y)² + 4 P²), sensitivity 1.5.
#pragma once

#include "gpu/filters/RastelHarrisCornerDetectionFilter.h"

class RastelShiTomasiFeatureDetectionFilter : public RastelHarrisCornerDetectionFilter {
public:
    RastelShiTomasiFeatureDetectionFilter();
    void init() override;
};
