// RastelParallelCoordinateLineTransformFilter: the accumulator of the line detector: every second
// lit pixel (red not 0) of the input draws two segments across the output, from (-1, -Y) to (0, X)
// and on to (1, Y); segments of points on one straight line meet in one point, where the count
// rises. Counting is done in the shader from the framebuffer's own colour (as tenths carried
// through red, green, blue and alpha) where the driver lets shaders read it, else by additive
// blending of 0.004 per segment.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/RastelFilter.h"

class RastelParallelCoordinateLineTransformFilter : public RastelFilter {
public:
    // Counts in the shader when framebuffer reads are asked for (the default follows the device).
    explicit RastelParallelCoordinateLineTransformFilter(bool useFramebufferReads);
    RastelParallelCoordinateLineTransformFilter();

    void initializeAttributes() override;
    void generateLineCoordinates();
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;
    void renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices, const GLfloat* textureCoordinates) override;
    bool usesFramebufferReads() const { return useFramebufferReads_; }
    unsigned linePairsToRender() const { return linePairsToRender_; }

private:
    bool useFramebufferReads_;
    std::vector<std::uint8_t> rawImagePixels;
    std::vector<GLfloat> lineCoordinates;
    unsigned maxLinePairsToRender = 0;
    unsigned linePairsToRender_ = 0;
};
