/*
 * Draws one GL point per coordinate pair and lets the fragment shader cut a cross out of each
 * point's square. Drawing is started by renderCrosshairsFromArray_count_frameTime(), not by an
 * incoming frame: it fetches a framebuffer, clears it, draws the points and tells the targets. The
 * width and colour set beforehand stay in the program's uniforms between draws.
 */
#include "gpu/filters/RastelCrosshairGenerator.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"

namespace {

// Coordinates from 0 to 1 are stretched to the clip range -1 to 1. At width 5 the point is 6
// pixels across, pointSpacing is 0.2 and the centre is 0.2 * 3 = 0.6. The width must be above zero
// because it is a divisor.
const char* const kCrosshairVertexShaderString = R"(
attribute vec4 position;
uniform float crosshairWidth;
varying vec2 centerLocation;
varying float pointSpacing;

void main()
{
    gl_Position = vec4(((position.xy * 2.0) - 1.0), 0.0, 1.0);
    gl_PointSize = crosshairWidth + 1.0;
    pointSpacing = 1.0 / crosshairWidth;
    centerLocation = vec2(pointSpacing * ceil(crosshairWidth / 2.0), pointSpacing * ceil(crosshairWidth / 2.0));
}
)";

// At width 5, on a point aligned to the pixel grid, the pixel centres lie at 0.083, 0.25, 0.417,
// 0.583, 0.75 and 0.917. Only 0.583 is within 0.09 of 0.6, so each arm is one pixel thick, and the
// 0.2 limit drops the first pixel, leaving arms five long. Where they cross, axisTest is 2 and the
// output is clamped.
const char* const kCrosshairFragmentShaderString = R"(
uniform lowp vec3 crosshairColor;
varying highp vec2 centerLocation;
varying highp float pointSpacing;

void main()
{
    lowp vec2 distanceFromCenter = abs(centerLocation - gl_PointCoord.xy);
    lowp float axisTest = step(pointSpacing, gl_PointCoord.y) * step(distanceFromCenter.x, 0.09)
        + step(pointSpacing, gl_PointCoord.x) * step(distanceFromCenter.y, 0.09);
    gl_FragColor = vec4(crosshairColor * axisTest, axisTest);
}
)";

}  // namespace

RastelCrosshairGenerator::RastelCrosshairGenerator()
    : RastelFilter(kCrosshairVertexShaderString, kCrosshairFragmentShaderString) {}

void RastelCrosshairGenerator::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        crosshairWidthUniform = static_cast<GLint>(filterProgram->uniformIndex("crosshairWidth"));
        crosshairColorUniform = static_cast<GLint>(filterProgram->uniformIndex("crosshairColor"));
    });
    setCrosshairWidth(5.0f);
    setCrosshairColorRed_green_blue(0.0f, 1.0f, 0.0f);
}

void RastelCrosshairGenerator::setCrosshairWidth(float newValue) {
    crosshairWidth_ = newValue;
    setFloat_forUniform_program(newValue, crosshairWidthUniform, filterProgram);
}

void RastelCrosshairGenerator::setCrosshairColorRed_green_blue(GLfloat redComponent, GLfloat greenComponent,
                                                               GLfloat blueComponent) {
    setVec3_forUniform_program(GPUVector3{redComponent, greenComponent, blueComponent}, crosshairColorUniform,
                               filterProgram);
}

// Unlocks the input framebuffers so they can be reused; nothing is passed on to the targets from
// here.
void RastelCrosshairGenerator::renderToTextureWithVertices_textureCoordinates(const GLfloat*, const GLfloat*) {
    unlockInputFramebuffers();
}

// The array holds x, y pairs, so it needs two floats per crosshair, and it must stay valid until
// the draw has read it.
void RastelCrosshairGenerator::renderCrosshairsFromArray_count_frameTime(const GLfloat* crosshairCoordinates,
                                                                         unsigned numberOfCrosshairs,
                                                                         MediaTime frameTime) {
    if (preventRendering()) return;
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::setActiveShaderProgram(filterProgram);
        outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
            sizeOfFBO(), outputTextureOptions_, false);
        outputFramebuffer->activateFramebuffer();
        // The extra lock holds the framebuffer for the image capture that is signalled after the
        // draw.
        if (usingNextFrameForImageCapture) outputFramebuffer->lock();
        if (filterProgram) setUniformsForProgramAtIndex(0);
        // Clearing wipes whatever a reused framebuffer held. It happens even with no crosshairs,
        // so the targets then get an empty transparent frame.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (filterProgram && numberOfCrosshairs > 0 && crosshairCoordinates) {
            // Arrays other programs left enabled over their four-vertex quads are off for the draw.
            GLint enabled[8] = {0};
            // Index 0 is skipped, and the position attribute has to be there to stay enabled.
            // Eight is the least number of attributes OpenGL ES 2.0 guarantees.
            for (GLuint i = 1; i < 8; ++i) {
                glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled[i]);
                if (enabled[i]) glDisableVertexAttribArray(i);
            }
            // The pointer is to client memory, which GL reads during glDrawArrays, and this holds
            // only while no array buffer is bound.
            glVertexAttribPointer(static_cast<GLuint>(filterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0, crosshairCoordinates);
            glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(numberOfCrosshairs));
            // Switches back on just the arrays found enabled, so other programs meet the state
            // they left.
            for (GLuint i = 1; i < 8; ++i) {
                if (enabled[i]) glEnableVertexAttribArray(i);
            }
        }
        if (usingNextFrameForImageCapture) imageCaptureSemaphore.signal();
        informTargetsAboutNewFrameAtTime(frameTime);
    });
}
