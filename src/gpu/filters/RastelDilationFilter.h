// RastelDilationFilter: the grey maximum over a square: each pass takes the largest red value of
// 2k + 1 samples along its axis (vertical, then horizontal) and writes (v, v, v, 1). The step count
// k is the radius, 1 to 4 (0 counts as 1, more than 4 as 4).
#pragma once

#include <string>

#include "gpu/RastelTwoPassTextureSamplingFilter.h"

class RastelDilationFilter : public RastelTwoPassTextureSamplingFilter {
public:
    // initWithRadius:
    explicit RastelDilationFilter(unsigned dilationRadius = 1);

    // The steps taken each way for a radius (1-4).
    static unsigned stepsForRadius(unsigned radius);
    // The vertex shader of the morphology filters for k steps: "centerTextureCoordinate" and the
    // coordinates one to k steps either way ("oneStepPositiveTextureCoordinate", ...).
    static std::string vertexShaderForSteps(unsigned steps);
    // The fragment shader reducing the 2k + 1 samples with "max" or "min", of the red values or of
    // whole RGBA samples.
    static std::string fragmentShaderForSteps(unsigned steps, const char* reduction, bool allChannels);
    // The same reduction reading texels by position, k steps of (dx, dy) texels either way.
    static std::string texelFetchFragmentShaderForSteps(unsigned steps, const char* reduction, bool allChannels, int dx,
                                                        int dy);
};
