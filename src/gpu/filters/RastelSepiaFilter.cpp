/*
 * Presets the colour matrix filter for a sepia tone.
 */
#include "gpu/filters/RastelSepiaFilter.h"

void RastelSepiaFilter::init() {
    RastelColorMatrixFilter::init();
    setIntensity(1.0f);
    // White gives 1.2, 1.0 and 0.8, the row sums, hence the warm tint.
    setColorMatrix(GPUMatrix4x4{{0.3588f, 0.7044f, 0.1368f, 0.0f},
                                {0.2990f, 0.5870f, 0.1140f, 0.0f},
                                {0.2392f, 0.4696f, 0.0912f, 0.0f},
                                {0.0f, 0.0f, 0.0f, 1.0f}});
}
