/*
 * Draws a batch of lines into a newly fetched framebuffer and passes it to the targets, driven by
 * a direct call and not by incoming frames. renderLinesFromArray_count_frameTime turns each slope
 * and intercept into two end points in lineCoordinates, draws them with additive blending and
 * informs the targets, all in one block on the processing queue. init looks up the uniform
 * locations before it sets the default width of 1 and the green colour, since the colour setter
 * passes its location on.
 */
#include "gpu/filters/RastelLineGenerator.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"

namespace {

const char* const kLineGeneratorVertexShaderString = R"(
attribute vec4 position;

void main()
{
    gl_Position = position;
}
)";

const char* const kLineGeneratorFragmentShaderString = R"(
uniform lowp vec3 lineColor;

void main()
{
    gl_FragColor = vec4(lineColor, 1.0);
}
)";

// The first batch allocates room for at least this many lines at 4 floats each, so later small
// batches need no new allocation.
constexpr std::size_t kInitialLines = 1024;

}  // namespace

RastelLineGenerator::RastelLineGenerator()
    : RastelFilter(kLineGeneratorVertexShaderString, kLineGeneratorFragmentShaderString) {}

void RastelLineGenerator::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        lineWidthUniform = static_cast<GLint>(filterProgram->uniformIndex("lineWidth"));
        lineColorUniform = static_cast<GLint>(filterProgram->uniformIndex("lineColor"));
    });
    setLineWidth(1.0f);
    setLineColorRed_green_blue(0.0f, 1.0f, 0.0f);
}

void RastelLineGenerator::setLineWidth(float newValue) {
    lineWidth_ = newValue;
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        RastelContext::setActiveShaderProgram(filterProgram);
        glLineWidth(lineWidth_);
    });
}

void RastelLineGenerator::setLineColorRed_green_blue(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent) {
    setVec3_forUniform_program(GPUVector3{redComponent, greenComponent, blueComponent}, lineColorUniform, filterProgram);
}

void RastelLineGenerator::renderToTextureWithVertices_textureCoordinates(const GLfloat*, const GLfloat*) {
    // Nothing is drawn from the input: a frame that reached it is let go at once.
    unlockInputFramebuffers();
}

// A null array or a count of 0 still clears the frame and informs the targets, which then receive
// a transparent frame.
void RastelLineGenerator::renderLinesFromArray_count_frameTime(const GLfloat* lineSlopeAndIntercepts,
                                                               unsigned numberOfLines, MediaTime frameTime) {
    if (preventRendering()) return;
    RastelRunOnProcessingQueueSync([&] {
        const std::size_t needed = std::max<std::size_t>(kInitialLines, numberOfLines) * 4;
        // The buffer never shrinks. Coordinates of an earlier, longer batch stay behind it but are
        // not drawn, because the draw count comes from numberOfLines.
        if (lineCoordinates.size() < needed) lineCoordinates.resize(needed, 0.0f);
        for (unsigned i = 0; i < numberOfLines && lineSlopeAndIntercepts; ++i) {
            const GLfloat slope = lineSlopeAndIntercepts[i * 2], intercept = lineSlopeAndIntercepts[i * 2 + 1];
            GLfloat* ends = &lineCoordinates[i * 4];
            if (slope > 9000.0f) {
                ends[0] = intercept, ends[1] = -1.0f, ends[2] = intercept, ends[3] = 1.0f;
            } else {
                // The ends are taken at x = -1 and x = 1, so slope 2 with intercept 0.5 runs from
                // (-1, -1.5) to (1, 2.5), and clipping cuts what leaves the frame.
                ends[0] = -1.0f, ends[1] = intercept - slope, ends[2] = 1.0f, ends[3] = slope + intercept;
            }
        }
        RastelContext::setActiveShaderProgram(filterProgram);
        outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
            sizeOfFBO(), outputTextureOptions_, false);
        outputFramebuffer->activateFramebuffer();
        if (usingNextFrameForImageCapture) outputFramebuffer->lock();
        if (filterProgram) setUniformsForProgramAtIndex(0);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (filterProgram && numberOfLines > 0 && lineSlopeAndIntercepts) {
            // Arrays other programs left enabled over their four-vertex quads are off for the draw.
            GLint enabled[8] = {0};
            // Ten lines need 20 vertices, more than a four-vertex array holds. The scan leaves
            // attribute 0 as it is, and enabled records which arrays to turn back on afterwards.
            for (GLuint i = 1; i < 8; ++i) {
                glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled[i]);
                if (enabled[i]) glDisableVertexAttribArray(i);
            }
            glBlendEquation(GL_FUNC_ADD);
            // Source and destination are summed at full weight, so colours add up where lines
            // cross.
            glBlendFunc(GL_ONE, GL_ONE);
            glEnable(GL_BLEND);
            // Line width is state of the context, which other code may have changed since
            // setLineWidth, so it is set again for each draw.
            glLineWidth(lineWidth_);
            glVertexAttribPointer(static_cast<GLuint>(filterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                                  lineCoordinates.data());
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(numberOfLines * 2));
            glDisable(GL_BLEND);
            for (GLuint i = 1; i < 8; ++i) {
                if (enabled[i]) glEnableVertexAttribArray(i);
            }
        }
        if (usingNextFrameForImageCapture) imageCaptureSemaphore.signal();
        informTargetsAboutNewFrameAtTime(frameTime);
    });
}
