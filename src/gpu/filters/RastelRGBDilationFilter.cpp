/*
 * Configures the two-pass base to take a per-channel maximum, using shader text generated by
 * RastelDilationFilter.
 */
#include "gpu/filters/RastelRGBDilationFilter.h"

#include "gpu/filters/RastelDilationFilter.h"

// Both passes get the same shaders, since the maximum of column maxima is the maximum of the
// square: 2 steps need 5 + 5 samples, not 25.
RastelRGBDilationFilter::RastelRGBDilationFilter(unsigned radius)
    : RastelTwoPassTextureSamplingFilter(
          RastelDilationFilter::vertexShaderForSteps(RastelDilationFilter::stepsForRadius(radius)),
          RastelDilationFilter::fragmentShaderForSteps(RastelDilationFilter::stepsForRadius(radius), "max", true),
          RastelDilationFilter::vertexShaderForSteps(RastelDilationFilter::stepsForRadius(radius)),
          RastelDilationFilter::fragmentShaderForSteps(RastelDilationFilter::stepsForRadius(radius), "max", true)) {
    // Each pass takes the samples at whole steps from the pixel drawn.
    samplesWholeOffsets_ = true;
    // Captures steps by value, because radius is gone once the constructor returns.
    texelFetchShaderForStep_ = [steps = RastelDilationFilter::stepsForRadius(radius)](int dx, int dy) {
        return RastelDilationFilter::texelFetchFragmentShaderForSteps(steps, "max", true, dx, dy);
    };
}
