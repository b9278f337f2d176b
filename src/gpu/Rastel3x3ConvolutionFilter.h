#pragma once

#include <string>

#include "gpu/Rastel3x3TextureSamplingFilter.h"

// Rastel3x3ConvolutionFilter: a 3 x 3 convolution of the RGB channels; alpha is the centre's.
// Kernel row one weights the neighbours above (top-left, top, top-right), row two the middle row,
// row three the neighbours below; no clamping or normalisation beyond the framebuffer's. The
// kernel is the identity after init.
class Rastel3x3ConvolutionFilter : public Rastel3x3TextureSamplingFilter {
public:
    // init: the convolution shader.
    Rastel3x3ConvolutionFilter();
    // initWithFragmentShaderFromString: the nearby-texel vertex shader with the given fragment
    // shader, which takes the kernel as "convolutionMatrix".
    explicit Rastel3x3ConvolutionFilter(std::string fragmentShaderString);

    void init() override;

    const GPUMatrix3x3& convolutionKernel() const { return convolutionKernel_; }
    void setConvolutionKernel(const GPUMatrix3x3& newValue);

protected:
    GLint convolutionMatrixUniform = -1;
    GPUMatrix3x3 convolutionKernel_;
};
