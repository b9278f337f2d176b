// RastelPoissonBlendFilter: blends the overlay's detail into the base: g = mean of the base's four
// neighbours + (O - mean of the overlay's four neighbours); output B (1 - k) + g k with
// k = O.a x mix (0.5); alpha B.a. With numIterations (10) above 1, each further pass takes the
// previous pass's output as its base (two framebuffers in turn); each input is released once.
#pragma once

#include "gpu/RastelTwoInputCrossTextureSamplingFilter.h"

class RastelPoissonBlendFilter : public RastelTwoInputCrossTextureSamplingFilter {
public:
    RastelPoissonBlendFilter();
    void init() override;
    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;

    float mix() const { return mix_; }
    void setMix(float newValue);
    unsigned numIterations() const { return numIterations_; }
    void setNumIterations(unsigned newValue) { numIterations_ = newValue; }

private:
    GLint mixUniform = -1;
    float mix_ = 0.5f;
    unsigned numIterations_ = 10;
};
