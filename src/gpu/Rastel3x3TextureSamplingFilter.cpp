/*
 * Supplies the coordinates of a texel's eight neighbours and keeps the step between them right for
 * the output size. The vertex shader adds the two step uniforms to the texture coordinate, init
 * finds those uniforms, and setupFilterForSize fills them on each size change. Setting either step
 * by hand raises a flag that stops the size from driving them.
 */
#include "gpu/Rastel3x3TextureSamplingFilter.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

// One mixed step serves two corners: added it gives top right, subtracted it gives bottom left.
// With steps 0.01 and 0.02 around (0.5, 0.5) these are (0.51, 0.48) and (0.49, 0.52).
const char* const kRastelNearbyTexelSamplingVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;

uniform float texelWidth;
uniform float texelHeight;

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

    vec2 c = inputTextureCoordinate.xy;
    vec2 widthStep = vec2(texelWidth, 0.0);
    vec2 heightStep = vec2(0.0, texelHeight);
    vec2 bothSteps = vec2(texelWidth, texelHeight);
    vec2 widthUpStep = vec2(texelWidth, -texelHeight);

    textureCoordinate = c;
    leftTextureCoordinate = c - widthStep;
    rightTextureCoordinate = c + widthStep;

    topTextureCoordinate = c - heightStep;
    topLeftTextureCoordinate = c - bothSteps;
    topRightTextureCoordinate = c + widthUpStep;

    bottomTextureCoordinate = c + heightStep;
    bottomLeftTextureCoordinate = c - widthUpStep;
    bottomRightTextureCoordinate = c + bothSteps;
}
)";

Rastel3x3TextureSamplingFilter::Rastel3x3TextureSamplingFilter(std::string vertexShaderString,
                                                               std::string fragmentShaderString)
    : RastelFilter(std::move(vertexShaderString), std::move(fragmentShaderString)) {}

Rastel3x3TextureSamplingFilter::Rastel3x3TextureSamplingFilter(std::string fragmentShaderString)
    : Rastel3x3TextureSamplingFilter(kRastelNearbyTexelSamplingVertexShaderString, std::move(fragmentShaderString)) {}

// The comparison is by text, so the stock shader also counts when passed in explicitly. For
// another vertex shader the steps are unknown, and the answer is false.
bool Rastel3x3TextureSamplingFilter::samplesInputTexelCentres(GLuint) {
    return !hasOverriddenImageSizeFactor && vertexShaderString_ == kRastelNearbyTexelSamplingVertexShaderString;
}

void Rastel3x3TextureSamplingFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        texelWidthUniform = static_cast<GLint>(filterProgram->uniformIndex("texelWidth"));
        texelHeightUniform = static_cast<GLint>(filterProgram->uniformIndex("texelHeight"));
    });
}

void Rastel3x3TextureSamplingFilter::setupFilterForSize(CGSize filterFrameSize) {
    // One flag covers both steps, so setting just one also freezes the other.
    if (hasOverriddenImageSizeFactor) return;
    texelWidth_ = 1.0f / filterFrameSize.width;
    texelHeight_ = 1.0f / filterFrameSize.height;
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        // glUniform1f writes to the program in use, so this one must be active first.
        RastelContext::setActiveShaderProgram(filterProgram);
        // For a 640 x 480 output from an input turned by 90 degrees, the input is 480 wide, so the
        // width step sent is 1/480. The members keep the unswapped values.
        const bool swapped = RastelRotationSwapsWidthAndHeight(inputRotation);
        const GLfloat width = swapped ? texelHeight_ : texelWidth_;
        const GLfloat height = swapped ? texelWidth_ : texelHeight_;
        // Kept for restoring too: filters of other sizes may share this program, and each must
        // draw with its own steps.
        const GLint widthUniform = texelWidthUniform, heightUniform = texelHeightUniform;
        // The block captures plain numbers, so a later run restores the values computed for this
        // size, whatever the members hold by then.
        setAndExecuteUniformStateCallbackAtIndex_forProgram_toBlock(widthUniform, filterProgram,
                                                                    [=] { glUniform1f(widthUniform, width); });
        setAndExecuteUniformStateCallbackAtIndex_forProgram_toBlock(heightUniform, filterProgram,
                                                                    [=] { glUniform1f(heightUniform, height); });
    });
}

void Rastel3x3TextureSamplingFilter::setTexelWidth(float newValue) {
    // Raised before the value is stored, and not lowered by any method here. After a 640 x 480
    // size, setting the width step leaves the height step at 1/480.
    hasOverriddenImageSizeFactor = true;
    texelWidth_ = newValue;
    setFloat_forUniform_program(newValue, texelWidthUniform, filterProgram);
}

void Rastel3x3TextureSamplingFilter::setTexelHeight(float newValue) {
    // If no size has arrived yet, the width step is still 0 and stays so, which puts the left and
    // right neighbours on the centre; set both steps in that case.
    hasOverriddenImageSizeFactor = true;
    texelHeight_ = newValue;
    setFloat_forUniform_program(newValue, texelHeightUniform, filterProgram);
}
