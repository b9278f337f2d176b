// RastelJFAVoronoiFilter: spreads seed points into a Voronoi map by jump flooding. Seeds are texels
// of alpha 1 whose colour encodes their position (x = r 256 + (b 256 mod 8) 256, y = g 256 +
// floor(b 256 / 8) 256, over sizeInPixels); every output texel ends holding its nearest seed. The
// map is square with a power-of-two side: log2(side) passes, the step halving from half the
// frame to one texel, between two framebuffers in turn.
#pragma once

#include "gpu/RastelFilter.h"

class RastelJFAVoronoiFilter : public RastelFilter {
public:
    RastelJFAVoronoiFilter();
    void init() override;

    CGSize sizeInPixels() const { return sizeInPixels_; }
    // Kept in any case; sent only for a square of a power-of-two side (logged otherwise).
    void setSizeInPixels(CGSize newValue);
    static unsigned nextPowerOfTwo(CGPoint input);
    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;
    unsigned numPasses() const { return numPasses_; }

private:
    GLint sampleStepUniform = -1, sizeUniform = -1;
    CGSize sizeInPixels_;
    bool sizeAccepted_ = false;
    unsigned numPasses_ = 0;
    unsigned currentPass = 0;
};
