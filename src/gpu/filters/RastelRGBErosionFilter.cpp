/*
 * Configures the two-pass base to take a per-channel minimum, using shader text generated by
 * RastelDilationFilter with "min".
 */
#include "gpu/filters/RastelRGBErosionFilter.h"

#include "gpu/filters/RastelDilationFilter.h"

// Both passes get the same shaders, since the minimum of column minima is the minimum of the
// square: 1 step needs 3 + 3 samples, not 9.
RastelRGBErosionFilter::RastelRGBErosionFilter(unsigned radius)
    : RastelTwoPassTextureSamplingFilter(
          RastelDilationFilter::vertexShaderForSteps(RastelDilationFilter::stepsForRadius(radius)),
          RastelDilationFilter::fragmentShaderForSteps(RastelDilationFilter::stepsForRadius(radius), "min", true),
          RastelDilationFilter::vertexShaderForSteps(RastelDilationFilter::stepsForRadius(radius)),
          RastelDilationFilter::fragmentShaderForSteps(RastelDilationFilter::stepsForRadius(radius), "min", true)) {
    // Each pass takes the samples at whole steps from the pixel drawn.
    samplesWholeOffsets_ = true;
    // Captures steps by value, because radius is gone once the constructor returns.
    texelFetchShaderForStep_ = [steps = RastelDilationFilter::stepsForRadius(radius)](int dx, int dy) {
        return RastelDilationFilter::texelFetchFragmentShaderForSteps(steps, "min", true, dx, dy);
    };
}
