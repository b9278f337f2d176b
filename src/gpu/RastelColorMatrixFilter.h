#pragma once

#include <string>

#include "gpu/RastelFilter.h"

// RastelColorMatrixFilter: transforms all four channels by a 4 x 4 matrix, c'.r = c . one,
// c'.g = c . two, c'.b = c . three, c'.a = c . four (dot products over r, g, b, a), then mixes:
// output = intensity x c' + (1 - intensity) x c. Identity matrix and intensity 1 by default.
class RastelColorMatrixFilter : public RastelFilter {
public:
    RastelColorMatrixFilter();
    void init() override;

    const GPUMatrix4x4& colorMatrix() const { return colorMatrix_; }
    void setColorMatrix(const GPUMatrix4x4& newValue);
    float intensity() const { return intensity_; }
    void setIntensity(float newValue);

private:
    GLint colorMatrixUniform = -1;
    GLint intensityUniform = -1;
    GPUMatrix4x4 colorMatrix_;
    float intensity_ = 1.0f;
};
