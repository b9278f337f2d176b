/*
 * Supplies the texel steps with which a two-input shader reads each input's centre and edge
 * neighbours. init finds the two step uniforms, and setupFilterForSize derives their values from
 * the frame size and the first input's rotation. Setting either step by hand raises a shared flag,
 * after which size changes leave both steps alone. Uniform writes go through the base class's
 * stored callbacks, so they can be replayed when another filter has used the same program.
 */
#include "gpu/RastelTwoInputCrossTextureSamplingFilter.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

// One pair of steps serves both inputs, so the offsets are measured in the same units for each. If
// the second input has a different size, a step does not equal one of its own texels.
const char* const kRastelTwoInputNearbyTexelSamplingVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;
attribute vec4 inputTextureCoordinate2;

uniform float texelWidth;
uniform float texelHeight;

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

void main()
{
    gl_Position = position;

    vec2 widthStep = vec2(texelWidth, 0.0);
    vec2 heightStep = vec2(0.0, texelHeight);

    textureCoordinate = inputTextureCoordinate.xy;
    leftTextureCoordinate = inputTextureCoordinate.xy - widthStep;
    rightTextureCoordinate = inputTextureCoordinate.xy + widthStep;
    topTextureCoordinate = inputTextureCoordinate.xy - heightStep;
    bottomTextureCoordinate = inputTextureCoordinate.xy + heightStep;

    textureCoordinate2 = inputTextureCoordinate2.xy;
    leftTextureCoordinate2 = inputTextureCoordinate2.xy - widthStep;
    rightTextureCoordinate2 = inputTextureCoordinate2.xy + widthStep;
    topTextureCoordinate2 = inputTextureCoordinate2.xy - heightStep;
    bottomTextureCoordinate2 = inputTextureCoordinate2.xy + heightStep;
}
)";

RastelTwoInputCrossTextureSamplingFilter::RastelTwoInputCrossTextureSamplingFilter(std::string vertexShaderString,
                                                                                   std::string fragmentShaderString)
    : RastelTwoInputFilter(std::move(vertexShaderString), std::move(fragmentShaderString)) {}

// Delegates with the cross-sampling vertex shader, whose ten varyings the fragment shader can then
// read.
RastelTwoInputCrossTextureSamplingFilter::RastelTwoInputCrossTextureSamplingFilter(std::string fragmentShaderString)
    : RastelTwoInputCrossTextureSamplingFilter(kRastelTwoInputNearbyTexelSamplingVertexShaderString,
                                               std::move(fragmentShaderString)) {}

void RastelTwoInputCrossTextureSamplingFilter::init() {
    RastelTwoInputFilter::init();
    // The locations are looked up after the base init, because filterProgram has to exist by then;
    // without it they stay -1.
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        texelWidthUniform = static_cast<GLint>(filterProgram->uniformIndex("texelWidth"));
        texelHeightUniform = static_cast<GLint>(filterProgram->uniformIndex("texelHeight"));
    });
}

void RastelTwoInputCrossTextureSamplingFilter::setupFilterForSize(CGSize filterFrameSize) {
    // The flag covers both directions: a caller that sets only the width step also freezes the
    // height step at its last value, which is 0 if no size has arrived yet.
    if (hasOverriddenImageSizeFactor) return;
    // A 640 x 480 frame gives 1 / 640 = 0.0015625 and 1 / 480, about 0.00208. Both dimensions must
    // be non-zero.
    texelWidth_ = 1.0f / filterFrameSize.width;
    texelHeight_ = 1.0f / filterFrameSize.height;
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        // glUniform1f writes to the program in use, so this one is made active before the
        // callbacks below run at once.
        RastelContext::setActiveShaderProgram(filterProgram);
        // The steps are added to input coordinates, whose axes are exchanged for a quarter turn. A
        // 640 x 480 output then gets a width step of 1 / 480 and a height step of 1 / 640. Only
        // the first input's rotation is consulted.
        const bool swapped = RastelRotationSwapsWidthAndHeight(inputRotation);
        const GLfloat width = swapped ? texelHeight_ : texelWidth_;
        const GLfloat height = swapped ? texelWidth_ : texelHeight_;
        // Kept for restoring too: filters of other sizes may share this program.
        const GLint widthUniform = texelWidthUniform, heightUniform = texelHeightUniform;
        // The block captures copies of the location and value, so a later replay does not depend
        // on the fields still holding them.
        setAndExecuteUniformStateCallbackAtIndex_forProgram_toBlock(widthUniform, filterProgram,
                                                                    [=] { glUniform1f(widthUniform, width); });
        setAndExecuteUniformStateCallbackAtIndex_forProgram_toBlock(heightUniform, filterProgram,
                                                                    [=] { glUniform1f(heightUniform, height); });
    });
}

// The value reaches the uniform as given, without the exchange that setupFilterForSize makes for
// turned inputs.
void RastelTwoInputCrossTextureSamplingFilter::setTexelWidth(float newValue) {
    hasOverriddenImageSizeFactor = true;
    texelWidth_ = newValue;
    setFloat_forUniform_program(newValue, texelWidthUniform, filterProgram);
}

void RastelTwoInputCrossTextureSamplingFilter::setTexelHeight(float newValue) {
    hasOverriddenImageSizeFactor = true;
    texelHeight_ = newValue;
    setFloat_forUniform_program(newValue, texelHeightUniform, filterProgram);
}
