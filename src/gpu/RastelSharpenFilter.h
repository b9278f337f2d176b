#pragma once

#include "gpu/RastelFilter.h"

// RastelSharpenFilter: a one-pass 4-neighbour sharpen. rgb = c x (1 + 4 s) - s x (sum of the
// four direct neighbours), s being sharpness (0 after init); alpha is taken from the neighbour
// one texel above (at minus "imageHeightFactor"), not from the centre. The neighbour steps follow
// the frame size (exchanged when the input rotation swaps width and height) and are restored
// before every draw, so sharpen filters of different sizes can share one program.
class RastelSharpenFilter : public RastelFilter {
public:
    RastelSharpenFilter();
    void init() override;
    void setupFilterForSize(CGSize filterFrameSize) override;

    float sharpness() const { return sharpness_; }
    void setSharpness(float newValue);

private:
    GLint sharpnessUniform = -1;
    GLint imageWidthFactorUniform = -1;
    GLint imageHeightFactorUniform = -1;
    float sharpness_ = 0.0f;
};
