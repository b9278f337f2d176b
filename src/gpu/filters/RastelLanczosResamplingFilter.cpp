/*
 * Resamples a frame in two draws with one shader pair: the first filters along the output's
 * vertical into a temporary framebuffer, the second along its horizontal into the final one.
 * setInputSize_atIndex records the input size, setupFilterForSize turns it into the sampling steps
 * of both passes, and intermediateSize shapes the temporary frame from it. While rendering,
 * outputFramebuffer holds the intermediate result and is given back at the end; the finished frame
 * stays in secondOutputFramebuffer.
 */
#include "gpu/filters/RastelLanczosResamplingFilter.h"

#include <GLES2/gl2.h>

#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"

namespace {

// setupFilterForSize leaves one of the two offsets at zero for each pass, so the nine coordinates
// lie on a straight line, evenly spaced. Computing them per vertex leaves the fragment shader with
// plain interpolated lookups.
const char* const kLanczosVertexShaderString = R"(
attribute vec4 position;
attribute vec2 inputTextureCoordinate;
uniform float texelWidthOffset;
uniform float texelHeightOffset;
varying vec2 centerTextureCoordinate;
varying vec2 oneStepLeftTextureCoordinate;
varying vec2 twoStepsLeftTextureCoordinate;
varying vec2 threeStepsLeftTextureCoordinate;
varying vec2 fourStepsLeftTextureCoordinate;
varying vec2 oneStepRightTextureCoordinate;
varying vec2 twoStepsRightTextureCoordinate;
varying vec2 threeStepsRightTextureCoordinate;
varying vec2 fourStepsRightTextureCoordinate;

void main()
{
    gl_Position = position;
    vec2 firstOffset = vec2(texelWidthOffset, texelHeightOffset);
    centerTextureCoordinate = inputTextureCoordinate;
    oneStepLeftTextureCoordinate = inputTextureCoordinate - firstOffset;
    twoStepsLeftTextureCoordinate = inputTextureCoordinate - 2.0 * firstOffset;
    threeStepsLeftTextureCoordinate = inputTextureCoordinate - 3.0 * firstOffset;
    fourStepsLeftTextureCoordinate = inputTextureCoordinate - 4.0 * firstOffset;
    oneStepRightTextureCoordinate = inputTextureCoordinate + firstOffset;
    twoStepsRightTextureCoordinate = inputTextureCoordinate + 2.0 * firstOffset;
    threeStepsRightTextureCoordinate = inputTextureCoordinate + 3.0 * firstOffset;
    fourStepsRightTextureCoordinate = inputTextureCoordinate + 4.0 * firstOffset;
}
)";

// The weights sum to 0.38026 + 2 x (0.27667 + 0.08074 - 0.02612 - 0.02143) = 0.99998, so flat
// areas keep their brightness. The outer taps are negative, which keeps edges crisp but can push a
// result outside the range of its neighbours.
const char* const kLanczosFragmentShaderString = R"(
precision highp float;
uniform sampler2D inputImageTexture;
varying vec2 centerTextureCoordinate;
varying vec2 oneStepLeftTextureCoordinate;
varying vec2 twoStepsLeftTextureCoordinate;
varying vec2 threeStepsLeftTextureCoordinate;
varying vec2 fourStepsLeftTextureCoordinate;
varying vec2 oneStepRightTextureCoordinate;
varying vec2 twoStepsRightTextureCoordinate;
varying vec2 threeStepsRightTextureCoordinate;
varying vec2 fourStepsRightTextureCoordinate;

void main()
{
    vec4 fragmentColor = texture2D(inputImageTexture, centerTextureCoordinate) * 0.38026;
    fragmentColor += texture2D(inputImageTexture, oneStepLeftTextureCoordinate) * 0.27667;
    fragmentColor += texture2D(inputImageTexture, oneStepRightTextureCoordinate) * 0.27667;
    fragmentColor += texture2D(inputImageTexture, twoStepsLeftTextureCoordinate) * 0.08074;
    fragmentColor += texture2D(inputImageTexture, twoStepsRightTextureCoordinate) * 0.08074;
    fragmentColor += texture2D(inputImageTexture, threeStepsLeftTextureCoordinate) * -0.02612;
    fragmentColor += texture2D(inputImageTexture, threeStepsRightTextureCoordinate) * -0.02612;
    fragmentColor += texture2D(inputImageTexture, fourStepsLeftTextureCoordinate) * -0.02143;
    fragmentColor += texture2D(inputImageTexture, fourStepsRightTextureCoordinate) * -0.02143;
    gl_FragColor = fragmentColor;
}
)";

}  // namespace

RastelLanczosResamplingFilter::RastelLanczosResamplingFilter()
    : RastelTwoPassTextureSamplingFilter(kLanczosVertexShaderString, kLanczosFragmentShaderString,
                                         kLanczosVertexShaderString, kLanczosFragmentShaderString) {}

void RastelLanczosResamplingFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    // Stored before the base call, so that anything run from there that reads originalImageSize_
    // already sees the new size.
    originalImageSize_ = newSize;
    RastelTwoPassTextureSamplingFilter::setInputSize_atIndex(newSize, textureIndex);
}

// Ignores the size passed in, because the steps follow the input's texels and not the output's: an
// input 800 high gives a first-pass step of 1/800. Until a size is known the offsets are left
// alone, which also avoids dividing by zero.
void RastelLanczosResamplingFilter::setupFilterForSize(CGSize) {
    if (originalImageSize_.width <= 0 || originalImageSize_.height <= 0) return;
    RastelRunOnProcessingQueueSync([this] {
        // The first pass samples with the rotated coordinates, so when the rotation swaps the axes
        // the output's vertical runs along the texture's x.
        if (RastelRotationSwapsWidthAndHeight(inputRotation)) {
            verticalPassTexelWidthOffset = 1.0f / originalImageSize_.height;
            verticalPassTexelHeightOffset = 0.0f;
        } else {
            verticalPassTexelWidthOffset = 0.0f;
            verticalPassTexelHeightOffset = 1.0f / originalImageSize_.height;
        }
        // The second pass reads a frame that is already turned, so its step is along x in either
        // case.
        horizontalPassTexelWidthOffset = 1.0f / originalImageSize_.width;
        horizontalPassTexelHeightOffset = 0.0f;
    });
}

// The first pass resamples one dimension and the other keeps the input's size. Without rotation, a
// 1000 x 800 input going to 500 x 400 uses a 1000 x 400 intermediate frame.
RastelLanczosResamplingFilter::CGSize RastelLanczosResamplingFilter::intermediateSize() {
    CGSize size = sizeOfFBO();
    if (RastelRotationSwapsWidthAndHeight(inputRotation)) {
        size.height = originalImageSize_.height;
    } else {
        size.width = originalImageSize_.width;
    }
    return size;
}

void RastelLanczosResamplingFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                                   const GLfloat* textureCoordinates) {
    // The input is released even when nothing is drawn, otherwise its framebuffer would stay
    // locked.
    if (preventRendering_) {
        unlockFirstInputFramebuffer();
        return;
    }
    const auto cache = RastelContext::sharedFramebufferCache();
    RastelContext::setActiveShaderProgram(filterProgram);
    outputFramebuffer =
        cache->fetchFramebufferForSize_textureOptions_onlyTexture(intermediateSize(), outputTextureOptions_, false);
    outputFramebuffer->activateFramebuffer();
    if (filterProgram) setUniformsForProgramAtIndex(0);
    glClearColor(backgroundColorRed, backgroundColorGreen, backgroundColorBlue, backgroundColorAlpha);
    glClear(GL_COLOR_BUFFER_BIT);
    if (filterProgram && firstInputFramebuffer) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, firstInputFramebuffer->texture());
        glUniform1i(filterInputTextureUniform, 2);
        glVertexAttribPointer(static_cast<GLuint>(filterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glVertexAttribPointer(static_cast<GLuint>(filterTextureCoordinateAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                              textureCoordinates);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // The second pass reads only the intermediate frame, so the input can go back before the next
    // framebuffer is fetched.
    unlockFirstInputFramebuffer();
    firstInputFramebuffer = nullptr;

    RastelContext::setActiveShaderProgram(secondFilterProgram);
    // The framebuffer fetched next may own a texture still bound to one of these units. Unbinding
    // both first keeps a texture from being sampled and drawn to at once.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, 0);
    secondOutputFramebuffer =
        cache->fetchFramebufferForSize_textureOptions_onlyTexture(sizeOfFBO(), outputTextureOptions_, false);
    secondOutputFramebuffer->activateFramebuffer();
    // The extra lock keeps the frame for the image capture; the semaphore is signalled only after
    // both passes are drawn.
    if (usingNextFrameForImageCapture) secondOutputFramebuffer->lock();
    if (secondFilterProgram) setUniformsForProgramAtIndex(1);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (secondFilterProgram) {
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, outputFramebuffer->texture());
        glUniform1i(secondFilterInputTextureUniform, 3);
        glVertexAttribPointer(static_cast<GLuint>(secondFilterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0, vertices);
        // The first pass already applied the input's rotation, and using rotated coordinates here
        // would turn the picture twice.
        glVertexAttribPointer(static_cast<GLuint>(secondFilterTextureCoordinateAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                              textureCoordinatesForRotation(kRastelNoRotation));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    outputFramebuffer->unlock();
    outputFramebuffer = nullptr;
    if (usingNextFrameForImageCapture) imageCaptureSemaphore.signal();
}
