// RastelColorPackingFilter: packs the red values of each 2 x 2 block of the input into one RGBA
// pixel (upper left, upper right, lower left, lower right): the output is half the input's size.
#pragma once

#include "gpu/RastelFilter.h"

class RastelColorPackingFilter : public RastelFilter {
public:
    RastelColorPackingFilter();
    void init() override;
    // Ignores the size given: the steps are half a texel of the input.
    void setupFilterForSize(CGSize filterFrameSize) override;
    // The maximum output size when set and no wider than the input, else half the input.
    CGSize sizeOfFBO() override;
    CGSize outputFrameSize() override;

private:
    GLint texelWidthUniform = -1, texelHeightUniform = -1;
    float texelWidth = 0, texelHeight = 0;
};
