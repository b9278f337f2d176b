/*
 * Adds the local detail of a second input to the first and repeats the step on its own result. The
 * first pass draws from the real inputs; each later pass fetches a new framebuffer, reads the
 * previous output as the base and then lets it go. outputFramebuffer moves along with the passes,
 * so endRender finds the newest result there.
 */
#include "gpu/filters/RastelPoissonBlendFilter.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"

namespace {

// With a base center of 0.45 and neighbour mean of 0.4, and an overlay center of 0.7 and mean of
// 0.6, gradColor is 0.4 + 0.1 = 0.5. At overlay alpha 1 and mixture 0.5 the output is 0.475. Where
// the overlay is fully transparent the base passes unchanged.
const char* const kPoissonBlendFragmentShaderString = R"(
precision mediump float;
varying vec2 textureCoordinate;
varying vec2 leftTextureCoordinate;
varying vec2 rightTextureCoordinate;
varying vec2 topTextureCoordinate;
varying vec2 bottomTextureCoordinate;
varying vec2 textureCoordinate2;
varying vec2 leftTextureCoordinate2;
varying vec2 rightTextureCoordinate2;
varying vec2 topTextureCoordinate2;
varying vec2 bottomTextureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform lowp float mixturePercent;

void main()
{
    vec4 centerColor = texture2D(inputImageTexture, textureCoordinate);
    vec3 bottomColor = texture2D(inputImageTexture, bottomTextureCoordinate).rgb;
    vec3 leftColor = texture2D(inputImageTexture, leftTextureCoordinate).rgb;
    vec3 rightColor = texture2D(inputImageTexture, rightTextureCoordinate).rgb;
    vec3 topColor = texture2D(inputImageTexture, topTextureCoordinate).rgb;
    vec4 centerColor2 = texture2D(inputImageTexture2, textureCoordinate2);
    vec3 bottomColor2 = texture2D(inputImageTexture2, bottomTextureCoordinate2).rgb;
    vec3 leftColor2 = texture2D(inputImageTexture2, leftTextureCoordinate2).rgb;
    vec3 rightColor2 = texture2D(inputImageTexture2, rightTextureCoordinate2).rgb;
    vec3 topColor2 = texture2D(inputImageTexture2, topTextureCoordinate2).rgb;
    vec3 meanColor = (bottomColor + leftColor + rightColor + topColor) / 4.0;
    vec3 diffColor = centerColor.rgb - meanColor;
    vec3 meanColor2 = (bottomColor2 + leftColor2 + rightColor2 + topColor2) / 4.0;
    vec3 diffColor2 = centerColor2.rgb - meanColor2;
    vec3 gradColor = (meanColor + diffColor2);
    gl_FragColor = vec4(mix(centerColor.rgb, gradColor, centerColor2.a * mixturePercent), centerColor.a);
}
)";

}  // namespace

RastelPoissonBlendFilter::RastelPoissonBlendFilter()
    : RastelTwoInputCrossTextureSamplingFilter(kPoissonBlendFragmentShaderString) {}

void RastelPoissonBlendFilter::init() {
    RastelTwoInputCrossTextureSamplingFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) mixUniform = static_cast<GLint>(filterProgram->uniformIndex("mixturePercent"));
    });
    setMix(0.5f);
}

void RastelPoissonBlendFilter::setMix(float newValue) {
    mix_ = newValue;
    setFloat_forUniform_program(mix_, mixUniform, filterProgram);
}

void RastelPoissonBlendFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                              const GLfloat* textureCoordinates) {
    if (!beginRender()) return;
    if (!bindInputsForDrawing(vertices, textureCoordinates)) {
        // beginRender has already succeeded, so the render is closed even though nothing is drawn.
        endRender();
        return;
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Further passes: the last output becomes the base; the overlay stays bound on its unit.
    const bool capturing = usingNextFrameForImageCapture;
    // Counts from 1 because the draw above was the first pass: 10 iterations mean 9 more passes,
    // while 0 and 1 both stop here.
    for (unsigned pass = 1; pass < numIterations_; ++pass) {
        auto previous = outputFramebuffer;
        // Fetched while previous is still locked, so the pass does not write to the texture it
        // samples, which OpenGL ES leaves undefined.
        auto next = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
            sizeOfFBO(), outputTextureOptions_, false);
        next->activateFramebuffer();
        glClearColor(backgroundColorRed, backgroundColorGreen, backgroundColorBlue, backgroundColorAlpha);
        glClear(GL_COLOR_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, previous->texture());
        glUniform1i(filterInputTextureUniform, 2);
        // The first pass has already applied the input rotation; using the rotated coordinates
        // again would turn the image once more in each pass.
        glVertexAttribPointer(static_cast<GLuint>(filterTextureCoordinateAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                              textureCoordinatesForRotation(kRastelNoRotation));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The capture's extra lock moves to the newest output.
        if (capturing) {
            next->lock();
            previous->unlock();
        }
        // Drops the lock that came with the fetch, after the draw that reads the texture has been
        // issued. When capturing, previous has by then given up both of its locks.
        previous->unlock();
        outputFramebuffer = next;
    }
    endRender();
}
