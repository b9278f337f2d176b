/*
 * Turns one intensity into a relief kernel for the 3 x 3 convolution base class.
 */
#include "gpu/filters/RastelEmbossFilter.h"

void RastelEmbossFilter::init() {
    Rastel3x3ConvolutionFilter::init();
    setIntensity(1.0f);
}

void RastelEmbossFilter::setIntensity(float newValue) {
    intensity_ = newValue;
    // The weights sum to 1 for every intensity, so flat areas keep their value; intensity 0 leaves
    // just the centre.
    setConvolutionKernel(GPUMatrix3x3{{-2.0f * newValue, -newValue, 0.0f}, {-newValue, 1.0f, newValue}, {0.0f, newValue, 2.0f * newValue}});
}
