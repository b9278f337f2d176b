/*
 * Builds a Voronoi diagram by jump flooding: every pixel repeatedly looks at eight neighbours at a
 * shrinking distance and keeps the colour of the nearest seed, a seed's colour encoding its own
 * position. setSizeInPixels checks the size, derives the number of passes and uploads the size the
 * shader needs to decode positions. Rendering then runs the passes, each reading the texture the
 * previous one wrote, and the last target becomes the output. Without an accepted size, rendering
 * only clears the output, so the size has to be set after init and before the first frame.
 */
#include "gpu/filters/RastelJFAVoronoiFilter.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/foundation/Log.h"

namespace {

// Computes the eight neighbour positions once per vertex and lets interpolation carry them to the
// pixels. One sampleStep serves both axes, which means equal pixel distances only because the
// texture is square. Here top means a smaller y coordinate.
const char* const kJFAVoronoiVertexShaderString = R"(
attribute vec4 position;
attribute vec2 inputTextureCoordinate;
uniform float sampleStep;
varying vec2 textureCoordinate;
varying vec2 leftTextureCoordinate;
varying vec2 rightTextureCoordinate;
varying vec2 topTextureCoordinate;
varying vec2 topLeftTextureCoordinate;
varying vec2 topRightTextureCoordinate;
varying vec2 bottomTextureCoordinate;
varying vec2 bottomLeftTextureCoordinate;
varying vec2 bottomRightTextureCoordinate;

void main()
{
    gl_Position = position;
    vec2 widthStep = vec2(sampleStep, 0.0);
    vec2 heightStep = vec2(0.0, sampleStep);
    vec2 widthHeightStep = vec2(sampleStep);
    vec2 widthNegativeHeightStep = vec2(sampleStep, -sampleStep);
    textureCoordinate = inputTextureCoordinate;
    leftTextureCoordinate = inputTextureCoordinate - widthStep;
    rightTextureCoordinate = inputTextureCoordinate + widthStep;
    topTextureCoordinate = inputTextureCoordinate - heightStep;
    topLeftTextureCoordinate = inputTextureCoordinate - widthHeightStep;
    topRightTextureCoordinate = inputTextureCoordinate + widthNegativeHeightStep;
    bottomTextureCoordinate = inputTextureCoordinate + heightStep;
    bottomLeftTextureCoordinate = inputTextureCoordinate - widthNegativeHeightStep;
    bottomRightTextureCoordinate = inputTextureCoordinate + widthHeightStep;
}
)";

// getCoordFromColor takes the low part of x and y from red and green, and a cell number from blue,
// eight 256-pixel cells to a row. For (0.5, 0.25, 10/256), z is 10, so xoff is 2 and yoff is 1,
// giving x = 128 + 512 = 640 and y = 64 + 256 = 320; at size 1024 that is (0.625, 0.3125).
// Candidates count only with alpha exactly 1. Distances stay squared, since only their order
// matters, and the strict comparison keeps the earlier candidate on a tie.
const char* const kJFAVoronoiFragmentShaderString = R"(
precision highp float;
varying vec2 textureCoordinate;
varying vec2 leftTextureCoordinate;
varying vec2 rightTextureCoordinate;
varying vec2 topTextureCoordinate;
varying vec2 topLeftTextureCoordinate;
varying vec2 topRightTextureCoordinate;
varying vec2 bottomTextureCoordinate;
varying vec2 bottomLeftTextureCoordinate;
varying vec2 bottomRightTextureCoordinate;
uniform sampler2D inputImageTexture;
uniform vec2 size;

vec2 getCoordFromColor(vec4 color)
{
    float z = color.z * 256.0;
    float yoff = floor(z / 8.0);
    float xoff = mod(z, 8.0);
    float x = color.x * 256.0 + xoff * 256.0;
    float y = color.y * 256.0 + yoff * 256.0;
    return vec2(x, y) / size;
}

void consider(vec4 candidate, inout vec4 bestColor, inout float bestDistance)
{
    if (candidate.a == 1.0) {
        vec2 seed = getCoordFromColor(candidate) - textureCoordinate;
        float distance = dot(seed, seed);
        if (distance < bestDistance) {
            bestDistance = distance;
            bestColor = candidate;
        }
    }
}

void main()
{
    vec4 outputColor = texture2D(inputImageTexture, textureCoordinate);
    float bestDistance = 1.0;
    if (outputColor.a > 0.0) {
        vec2 seed = getCoordFromColor(outputColor) - textureCoordinate;
        bestDistance = dot(seed, seed);
    }
    consider(texture2D(inputImageTexture, topRightTextureCoordinate), outputColor, bestDistance);
    consider(texture2D(inputImageTexture, topTextureCoordinate), outputColor, bestDistance);
    consider(texture2D(inputImageTexture, topLeftTextureCoordinate), outputColor, bestDistance);
    consider(texture2D(inputImageTexture, bottomRightTextureCoordinate), outputColor, bestDistance);
    consider(texture2D(inputImageTexture, bottomTextureCoordinate), outputColor, bestDistance);
    consider(texture2D(inputImageTexture, bottomLeftTextureCoordinate), outputColor, bestDistance);
    consider(texture2D(inputImageTexture, leftTextureCoordinate), outputColor, bestDistance);
    consider(texture2D(inputImageTexture, rightTextureCoordinate), outputColor, bestDistance);
    gl_FragColor = outputColor;
}
)";

// Corners in triangle strip order, covering the whole target; used when the caller passes no
// vertices.
const GLfloat kSquareVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

RastelJFAVoronoiFilter::RastelJFAVoronoiFilter() : RastelFilter(kJFAVoronoiVertexShaderString, kJFAVoronoiFragmentShaderString) {}

void RastelJFAVoronoiFilter::init() {
    RastelFilter::init();
    if (!filterProgram) platform::foundation::log("nil returned");
    // Without a program the locations are not looked up, and rendering later takes the clearing
    // path.
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        sampleStepUniform = static_cast<GLint>(filterProgram->uniformIndex("sampleStep"));
        sizeUniform = static_cast<GLint>(filterProgram->uniformIndex("size"));
    });
}

unsigned RastelJFAVoronoiFilter::nextPowerOfTwo(CGPoint input) {
    // The larger side decides and its fraction is cut off: (300, 200) gives 512, (256, 100) gives
    // 256, and (0, 0) gives 1.
    const unsigned value = static_cast<unsigned>(std::max(input.x, input.y));
    unsigned power = 1;
    while (power < value) power <<= 1;
    return power;
}

void RastelJFAVoronoiFilter::setSizeInPixels(CGSize newValue) {
    sizeInPixels_ = newValue;
    // Withdrawn before the checks, so a rejected size also cancels an earlier accepted one and
    // stops the flooding, although sizeInPixels_ already holds the new value.
    sizeAccepted_ = false;
    const double widthLog = std::log2(newValue.width), heightLog = std::log2(newValue.height);
    if (widthLog != heightLog) {
        platform::foundation::log("Voronoi point texture must be square");
        return;
    }
    // A power of two has a whole logarithm: 256 gives 8 and passes, 300 gives about 8.23 and is
    // rejected.
    if (widthLog != std::floor(widthLog) || heightLog != std::floor(heightLog)) {
        char text[128];
        std::snprintf(text, sizeof text, "Voronoi point texture must be a power of 2.  Texture size: %f, %f",
                      newValue.width, newValue.height);
        platform::foundation::log(text);
        return;
    }
    sizeAccepted_ = true;
    // One pass per halving: 256 pixels need 8 passes to get from half the width down to a single
    // pixel.
    numPasses_ = static_cast<unsigned>(widthLog);
    setSize_forUniform_program(newValue, sizeUniform, filterProgram);
}

void RastelJFAVoronoiFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                           const GLfloat* textureCoordinates) {
    if (preventRendering_ || !filterProgram || !firstInputFramebuffer || !sizeAccepted_) {
        // Nothing to flood (no seeds, no program or a rejected size): the input is let go.
        if (!preventRendering_) {
            outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
                sizeOfFBO(), outputTextureOptions_, false);
            outputFramebuffer->activateFramebuffer();
            if (usingNextFrameForImageCapture) outputFramebuffer->lock();
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            endRender();
        } else {
            // With rendering prevented no output is fetched, so the inputs are released directly.
            unlockInputFramebuffers();
        }
        return;
    }
    RastelContext::setActiveShaderProgram(filterProgram);
    auto cache = RastelContext::sharedFramebufferCache();
    GLuint source = firstInputFramebuffer->texture();
    // A 1 x 1 texture has logarithm 0; forcing one pass ensures previous is set when it becomes
    // the output below.
    const unsigned passes = std::max(1u, numPasses_);
    std::shared_ptr<RastelFramebuffer> previous;
    for (currentPass = 0; currentPass < passes; ++currentPass) {
        // Each pass writes a framebuffer of its own and reads the one before: never its target.
        auto target = cache->fetchFramebufferForSize_textureOptions_onlyTexture(sizeOfFBO(), outputTextureOptions_, false);
        target->activateFramebuffer();
        setUniformsForProgramAtIndex(0);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, source);
        // The sampler must name the same unit the source was bound to above, unit 2.
        glUniform1i(filterInputTextureUniform, 2);
        // Steps are in texture coordinates: 0.5, 0.25, 0.125 and so on. At 256 pixels the eighth
        // pass uses 0.5 / 128 = 1/256, exactly one pixel. Large steps come first so that seeds
        // spread far before the fine passes refine the borders.
        glUniform1f(sampleStepUniform, 0.5f / static_cast<float>(1u << currentPass));
        glVertexAttribPointer(static_cast<GLuint>(filterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0, vertices ? vertices : kSquareVertices);
        glVertexAttribPointer(static_cast<GLuint>(filterTextureCoordinateAttribute), 2, GL_FLOAT, GL_FALSE, 0, textureCoordinates);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The older framebuffer is held until the draw sampling it has been issued. The newest one
        // stays held, as the next pass reads it or it becomes the output.
        if (previous) previous->unlock();
        previous = target;
        source = target->texture();
    }
    outputFramebuffer = previous;
    if (usingNextFrameForImageCapture) outputFramebuffer->lock();
    endRender();
}
