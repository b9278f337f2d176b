#pragma once

#include <array>

#include "gpu/RastelColorMatrixFilter.h"

// RastelHSBFilter: hue rotation, saturation and brightness as one colour matrix. Colours are row
// vectors multiplied from the left (c' = c x matrix); each operation right-multiplies the
// accumulated matrix by its step, so effects build up in call order until reset().
class RastelHSBFilter : public RastelColorMatrixFilter {
public:
    // 4 x 4 floats, row by row.
    using Matrix = std::array<std::array<float, 4>, 4>;

    RastelHSBFilter() = default;
    // The colour-matrix initialisation, then reset.
    void init() override;

    // Back to the identity.
    void reset();
    // A luminance-preserving rotation of the hue about the grey axis, by degrees.
    void rotateHue(float h);
    // Scales saturation (0: grey by 0.3 R + 0.59 G + 0.11 B; 1: unchanged).
    void adjustSaturation(float s);
    // Scales R, G and B.
    void adjustBrightness(float b);
    // Uploads the accumulated matrix as the colour matrix.
    void _updateColorMatrix();

    const Matrix& matrix() const { return matrix_; }

private:
    Matrix matrix_{};
};
