/*
 * Turns the lit pixels of a frame into line segments on the CPU and lets the GPU add up where they
 * cross. A new frame first sizes the two buffers; the render step then reads the input back into
 * rawImagePixels, writes segment end points into lineCoordinates and draws them over a black
 * output. The shader picked in the constructor and the blend state set while drawing both follow
 * useFramebufferReads_, so the two must agree.
 */
#include "gpu/filters/RastelParallelCoordinateLineTransformFilter.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "gpu/filters/RastelAverageColor.h"

namespace {

const char* const kParallelCoordinateVertexShaderString = R"(
attribute vec4 position;

void main()
{
    gl_Position = position;
}
)";

// Works like a counter with tenths as digits: when red reaches 1.0, floor gives 1, green goes up
// by 0.1 and fract takes red back to its remainder. Blue follows green in the same way.
const char* const kParallelCoordinateCountingFragmentShaderString = "#extension GL_EXT_shader_framebuffer_fetch : require\n" R"(
const lowp float scalingFactor = 0.1;

void main()
{
    mediump vec4 fragmentData = gl_LastFragData[0];
    fragmentData.r = fragmentData.r + scalingFactor;
    fragmentData.g = scalingFactor * floor(fragmentData.r) + fragmentData.g;
    fragmentData.b = scalingFactor * floor(fragmentData.g) + fragmentData.b;
    fragmentData.a = scalingFactor * floor(fragmentData.b) + fragmentData.a;
    fragmentData = fract(fragmentData);
    gl_FragColor = vec4(fragmentData.rgb, 1.0);
}
)";

// One segment adds about one step of an 8-bit channel (0.004 x 255 = 1.02), so a pixel saturates
// after some 250 segments.
const char* const kParallelCoordinateBlendingFragmentShaderString = R"(
const lowp float scalingFactor = 0.004;

void main()
{
    gl_FragColor = vec4(scalingFactor, scalingFactor, scalingFactor, 1.0);
}
)";

}  // namespace

RastelParallelCoordinateLineTransformFilter::RastelParallelCoordinateLineTransformFilter(bool useFramebufferReads)
    : RastelFilter(kParallelCoordinateVertexShaderString, useFramebufferReads ? kParallelCoordinateCountingFragmentShaderString
                                                                             : kParallelCoordinateBlendingFragmentShaderString),
      useFramebufferReads_(useFramebufferReads) {}

RastelParallelCoordinateLineTransformFilter::RastelParallelCoordinateLineTransformFilter()
    : RastelParallelCoordinateLineTransformFilter(RastelContext::deviceSupportsFramebufferReads()) {}

void RastelParallelCoordinateLineTransformFilter::initializeAttributes() { filterProgram->addAttribute("position"); }

// Four bytes a pixel and eight floats a pair of segments: 640 x 480 gives 1228800 bytes, room for
// 76800 pairs and 614400 floats.
void RastelParallelCoordinateLineTransformFilter::generateLineCoordinates() {
    const std::size_t pixels = static_cast<std::size_t>(inputTextureSize.width) * static_cast<std::size_t>(inputTextureSize.height);
    rawImagePixels.assign(pixels * 4, 0);
    maxLinePairsToRender = static_cast<unsigned>(static_cast<double>(pixels) * 0.25);
    lineCoordinates.assign(static_cast<std::size_t>(maxLinePairsToRender) * 8, 0.0f);
}

void RastelParallelCoordinateLineTransformFilter::newFrameReadyAtTime_atIndex(MediaTime frameTime, int) {
    // The buffers follow the frame's size.
    const std::size_t pixels = static_cast<std::size_t>(inputTextureSize.width) * static_cast<std::size_t>(inputTextureSize.height);
    // Compares pixel counts, not shapes: going from 640 x 480 to 480 x 640 keeps the buffers,
    // which fit both.
    if (lineCoordinates.empty() || rawImagePixels.size() != pixels * 4) generateLineCoordinates();
    renderToTextureWithVertices_textureCoordinates(nullptr, nullptr);
    informTargetsAboutNewFrameAtTime(frameTime);
}

void RastelParallelCoordinateLineTransformFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat*,
                                                                                                const GLfloat*) {
    if (preventRendering_) {
        unlockInputFramebuffers();
        return;
    }
    RastelContext::useImageProcessingContext();
    glFinish();
    const int width = static_cast<int>(inputTextureSize.width), height = static_cast<int>(inputTextureSize.height);
    // Read from the input's own texture, whatever its producer left bound.
    if (firstInputFramebuffer) RastelAverageColor::readTexture(firstInputFramebuffer->texture(), width, height, rawImagePixels);
    linePairsToRender_ = 0;
    std::size_t position = 0;
    // A capacity of 0 (an input under 4 pixels) draws nothing: the frame goes on cleared.
    if (maxLinePairsToRender > 0) {
        // Start of the last slot. When the slots run out, later pixels overwrite this pair and the
        // count stays at the maximum: with 16 pixels there are 4 slots, and position goes 0, 8,
        // 16, 24, 24.
        const std::size_t last = 8 * (static_cast<std::size_t>(maxLinePairsToRender) - 1);
        for (std::size_t offset = 0; offset + 4 <= rawImagePixels.size(); offset += 8) {
            if (rawImagePixels[offset] == 0) continue;
            const std::size_t pixel = offset / 4;
            const double column = static_cast<double>(pixel % width), row = static_cast<double>(pixel / width);
            const GLfloat X = static_cast<GLfloat>(2.0 * column / width - 1.0);
            const GLfloat Y = static_cast<GLfloat>(2.0 * row / height - 1.0);
            // In an 8 x 4 input, column 6 of row 1 gives X = 0.5 and Y = -0.5, so the segments run
            // from (-1, 0.5) to (0, 0.5) and from (0, 0.5) to (1, -0.5). The middle point appears
            // twice because GL_LINES shares no vertices.
            const GLfloat segment[8] = {-1.0f, -Y, 0.0f, X, 0.0f, X, 1.0f, Y};
            std::copy(segment, segment + 8, lineCoordinates.begin() + static_cast<std::ptrdiff_t>(position));
            linePairsToRender_ = std::min(linePairsToRender_ + 1, maxLinePairsToRender);
            position = std::min(position + 8, last);
        }
    }
    outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
        sizeOfFBO(), outputTextureOptions_, false);
    outputFramebuffer->activateFramebuffer();
    if (usingNextFrameForImageCapture) outputFramebuffer->lock();
    RastelContext::setActiveShaderProgram(filterProgram);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (filterProgram && linePairsToRender_ > 0) {
        GLint enabled[8] = {0};
        // Arrays still enabled from earlier drawing may hold fewer vertices than this draw asks
        // for, so 1 to 7 are switched off and put back afterwards.
        for (GLuint i = 1; i < 8; ++i) {
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled[i]);
            if (enabled[i]) glDisableVertexAttribArray(i);
        }
        if (useFramebufferReads_) {
            glLineWidth(1.0f);
        } else {
            // Source and destination are summed unscaled, so crossings add up; the counting shader
            // does its own sum and needs no blending.
            glBlendEquation(GL_FUNC_ADD);
            glBlendFunc(GL_ONE, GL_ONE);
            glEnable(GL_BLEND);
        }
        glVertexAttribPointer(static_cast<GLuint>(filterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0, lineCoordinates.data());
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(linePairsToRender_ * 4));
        if (!useFramebufferReads_) glDisable(GL_BLEND);
        for (GLuint i = 1; i < 8; ++i) {
            if (enabled[i]) glEnableVertexAttribArray(i);
        }
    }
    endRender();
}
