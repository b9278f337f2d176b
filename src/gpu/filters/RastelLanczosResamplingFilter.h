// RastelLanczosResamplingFilter: resamples between sizes with a separable 9-tap Lanczos kernel,
// vertically at the input's height (into an intermediate frame of the input's width and the
// output's height), then horizontally at the input's width.
#pragma once

#include "gpu/RastelTwoPassTextureSamplingFilter.h"

class RastelLanczosResamplingFilter : public RastelTwoPassTextureSamplingFilter {
public:
    RastelLanczosResamplingFilter();

    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void setupFilterForSize(CGSize filterFrameSize) override;
    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;
    CGSize originalImageSize() const { return originalImageSize_; }
    void setOriginalImageSize(CGSize newValue) { originalImageSize_ = newValue; }
    // The size of the first pass's frame (for tests).
    CGSize intermediateSize();

private:
    CGSize originalImageSize_;
};
