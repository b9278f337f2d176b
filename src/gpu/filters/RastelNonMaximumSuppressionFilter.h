// RastelNonMaximumSuppressionFilter: keeps a pixel's colour where its red value is a local maximum
// of the 3 x 3 neighbourhood (as the thresholded suppression, without a threshold), else black.
#pragma once

#include "gpu/Rastel3x3TextureSamplingFilter.h"

class RastelNonMaximumSuppressionFilter : public Rastel3x3TextureSamplingFilter {
public:
    RastelNonMaximumSuppressionFilter();
};
