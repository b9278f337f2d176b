/*
 * Builds both passes of a grey minimum from the shader generators of RastelDilationFilter, asking
 * for "min" over red values. Each call goes through stepsForRadius, so vertex and fragment shaders
 * agree on the number of samples.
 */
#include "gpu/filters/RastelErosionFilter.h"

#include "gpu/filters/RastelDilationFilter.h"

RastelErosionFilter::RastelErosionFilter(unsigned radius)
    : RastelTwoPassTextureSamplingFilter(
          RastelDilationFilter::vertexShaderForSteps(RastelDilationFilter::stepsForRadius(radius)),
          RastelDilationFilter::fragmentShaderForSteps(RastelDilationFilter::stepsForRadius(radius), "min", false),
          RastelDilationFilter::vertexShaderForSteps(RastelDilationFilter::stepsForRadius(radius)),
          RastelDilationFilter::fragmentShaderForSteps(RastelDilationFilter::stepsForRadius(radius), "min", false)) {
    // Each pass takes the samples at whole steps from the pixel drawn.
    samplesWholeOffsets_ = true;
    // The step count is captured by value because this function can be called after the
    // constructor's radius is gone. It must equal the count used for the shaders above, or the two
    // ways of sampling would cover different squares.
    texelFetchShaderForStep_ = [steps = RastelDilationFilter::stepsForRadius(radius)](int dx, int dy) {
        return RastelDilationFilter::texelFetchFragmentShaderForSteps(steps, "min", false, dx, dy);
    };
}
