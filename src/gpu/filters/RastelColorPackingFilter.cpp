/*
 * Gathers four neighbouring red values into the four channels of one pixel, so a single-channel
 * image fits in a quarter of the pixels. init() finds the uniform indices, setupFilterForSize()
 * turns the input size into sampling steps, and the vertex shader uses those steps to place the
 * four reads. The size methods give the smaller output its dimensions.
 */
#include "gpu/filters/RastelColorPackingFilter.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// An output pixel's centre falls on the corner shared by four input texels, and half a texel each
// way reaches their centres. For an input 640 wide, output pixel 0 is centred at 1/640, and the
// steps of 0.5/640 give 0.5/640 and 1.5/640, the centres of texels 0 and 1.
const char* const kColorPackingVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;
uniform float texelWidth;
uniform float texelHeight;
varying vec2 upperLeftInputTextureCoordinate;
varying vec2 upperRightInputTextureCoordinate;
varying vec2 lowerLeftInputTextureCoordinate;
varying vec2 lowerRightInputTextureCoordinate;

void main()
{
    gl_Position = position;
    upperLeftInputTextureCoordinate = inputTextureCoordinate.xy + vec2(-texelWidth, -texelHeight);
    upperRightInputTextureCoordinate = inputTextureCoordinate.xy + vec2(texelWidth, -texelHeight);
    lowerLeftInputTextureCoordinate = inputTextureCoordinate.xy + vec2(-texelWidth, texelHeight);
    lowerRightInputTextureCoordinate = inputTextureCoordinate.xy + vec2(texelWidth, texelHeight);
}
)";

const char* const kColorPackingFragmentShaderString = R"(
precision lowp float;
uniform sampler2D inputImageTexture;
varying highp vec2 upperLeftInputTextureCoordinate;
varying highp vec2 upperRightInputTextureCoordinate;
varying highp vec2 lowerLeftInputTextureCoordinate;
varying highp vec2 lowerRightInputTextureCoordinate;

void main()
{
    float upperLeftIntensity = texture2D(inputImageTexture, upperLeftInputTextureCoordinate).r;
    float upperRightIntensity = texture2D(inputImageTexture, upperRightInputTextureCoordinate).r;
    float lowerLeftIntensity = texture2D(inputImageTexture, lowerLeftInputTextureCoordinate).r;
    float lowerRightIntensity = texture2D(inputImageTexture, lowerRightInputTextureCoordinate).r;
    gl_FragColor = vec4(upperLeftIntensity, upperRightIntensity, lowerLeftIntensity, lowerRightIntensity);
}
)";

}  // namespace

RastelColorPackingFilter::RastelColorPackingFilter()
    : RastelFilter(kColorPackingVertexShaderString, kColorPackingFragmentShaderString) {}

void RastelColorPackingFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        texelWidthUniform = static_cast<GLint>(filterProgram->uniformIndex("texelWidth"));
        texelHeightUniform = static_cast<GLint>(filterProgram->uniformIndex("texelHeight"));
    });
}

void RastelColorPackingFilter::setupFilterForSize(CGSize) {
    // An empty input would divide by zero below; the previous steps are kept instead.
    if (inputTextureSize.width <= 0 || inputTextureSize.height <= 0) return;
    texelWidth = 0.5f / inputTextureSize.width;
    texelHeight = 0.5f / inputTextureSize.height;
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        // glUniform1f writes to the program in use, so this one has to be made active first.
        RastelContext::setActiveShaderProgram(filterProgram);
        glUniform1f(texelWidthUniform, texelWidth);
        glUniform1f(texelHeightUniform, texelHeight);
    });
}

RastelColorPackingFilter::CGSize RastelColorPackingFilter::sizeOfFBO() {
    const CGSize outputSize = maximumOutputSize();
    // Only the widths are compared. A 640 x 480 input with a maximum of 320 x 240 gives 320 x 240;
    // with a maximum of 800 x 600 it falls through to half the input, also 320 x 240.
    if (outputSize.width > 0 && outputSize.height > 0 && inputTextureSize.width >= outputSize.width) return outputSize;
    return {inputTextureSize.width * 0.5f, inputTextureSize.height * 0.5f};
}

// Depends on the input size alone, whatever maximum output size is set.
RastelColorPackingFilter::CGSize RastelColorPackingFilter::outputFrameSize() {
    return {inputTextureSize.width * 0.5f, inputTextureSize.height * 0.5f};
}
