/*
 * Sharpens in one pass by weighting a pixel against its four direct neighbours. The vertex shader
 * works out the neighbour positions and both weights, so the fragment shader only samples and
 * sums. init finds the three uniforms, setSharpness fills one of them, and setupFilterForSize
 * turns the frame size into the one-texel steps held by the other two. The GL work runs on the
 * processing queue.
 */
#include "gpu/RastelSharpenFilter.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// "top" lies at plus the height step and "bottom" at minus it.
const char* const kSharpenVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;

uniform float imageWidthFactor;
uniform float imageHeightFactor;
uniform float sharpness;

varying vec2 textureCoordinate;
varying vec2 leftTextureCoordinate;
varying vec2 rightTextureCoordinate;
varying vec2 topTextureCoordinate;
varying vec2 bottomTextureCoordinate;

varying float centerMultiplier;
varying float edgeMultiplier;

void main()
{
    gl_Position = position;

    vec2 widthStep = vec2(imageWidthFactor, 0.0);
    vec2 heightStep = vec2(0.0, imageHeightFactor);

    textureCoordinate = inputTextureCoordinate.xy;
    leftTextureCoordinate = inputTextureCoordinate.xy - widthStep;
    rightTextureCoordinate = inputTextureCoordinate.xy + widthStep;
    topTextureCoordinate = inputTextureCoordinate.xy + heightStep;
    bottomTextureCoordinate = inputTextureCoordinate.xy - heightStep;

    centerMultiplier = 1.0 + 4.0 * sharpness;
    edgeMultiplier = sharpness;
}
)";

// The weights (1 + 4 s) and four times -s add up to 1, so flat areas keep their colour. With s =
// 1, a centre of 0.5 among neighbours of 0.4 gives 0.5 x 5 - 4 x 0.4 = 0.9.
const char* const kSharpenFragmentShaderString = R"(
precision highp float;

varying highp vec2 textureCoordinate;
varying highp vec2 leftTextureCoordinate;
varying highp vec2 rightTextureCoordinate;
varying highp vec2 topTextureCoordinate;
varying highp vec2 bottomTextureCoordinate;

varying highp float centerMultiplier;
varying highp float edgeMultiplier;

uniform sampler2D inputImageTexture;

void main()
{
    mediump vec3 textureColor = texture2D(inputImageTexture, textureCoordinate).rgb;
    mediump vec3 leftTextureColor = texture2D(inputImageTexture, leftTextureCoordinate).rgb;
    mediump vec3 rightTextureColor = texture2D(inputImageTexture, rightTextureCoordinate).rgb;
    mediump vec3 topTextureColor = texture2D(inputImageTexture, topTextureCoordinate).rgb;
    mediump vec4 bottomTextureColor = texture2D(inputImageTexture, bottomTextureCoordinate);

    gl_FragColor = vec4((textureColor * centerMultiplier
        - (leftTextureColor * edgeMultiplier + rightTextureColor * edgeMultiplier
           + topTextureColor * edgeMultiplier + bottomTextureColor.rgb * edgeMultiplier)),
        bottomTextureColor.w);
}
)";

}  // namespace

RastelSharpenFilter::RastelSharpenFilter() : RastelFilter(kSharpenVertexShaderString, kSharpenFragmentShaderString) {}

void RastelSharpenFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) sharpnessUniform = static_cast<GLint>(filterProgram->uniformIndex("sharpness"));
    });
    // Needs sharpnessUniform from the lookup above, while the two size uniforms can wait until
    // setupFilterForSize uses them.
    setSharpness(0.0f);
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        imageWidthFactorUniform = static_cast<GLint>(filterProgram->uniformIndex("imageWidthFactor"));
        imageHeightFactorUniform = static_cast<GLint>(filterProgram->uniformIndex("imageHeightFactor"));
    });
}

void RastelSharpenFilter::setupFilterForSize(CGSize filterFrameSize) {
    // The call is synchronous, so capturing the size parameter by reference is sound here.
    RastelRunOnProcessingQueueSync([&] {
        if (!filterProgram) return;
        RastelContext::setActiveShaderProgram(filterProgram);
        // The steps are offsets in the input texture, whose sides are exchanged against the
        // frame's under such a rotation. A 640 x 480 frame then gives a width step of 1/480 and a
        // height step of 1/640.
        const bool swapped = RastelRotationSwapsWidthAndHeight(inputRotation);
        const GLfloat widthFactor = 1.0f / (swapped ? filterFrameSize.height : filterFrameSize.width);
        const GLfloat heightFactor = 1.0f / (swapped ? filterFrameSize.width : filterFrameSize.height);
        // Local copies let the callbacks below hold plain values instead of this object, so they
        // can be run again after this method has returned.
        const GLint widthUniform = imageWidthFactorUniform, heightUniform = imageHeightFactorUniform;
        setAndExecuteUniformStateCallbackAtIndex_forProgram_toBlock(widthUniform, filterProgram,
                                                                    [=] { glUniform1f(widthUniform, widthFactor); });
        setAndExecuteUniformStateCallbackAtIndex_forProgram_toBlock(heightUniform, filterProgram,
                                                                    [=] { glUniform1f(heightUniform, heightFactor); });
    });
}

void RastelSharpenFilter::setSharpness(float newValue) {
    sharpness_ = newValue;
    setFloat_forUniform_program(newValue, sharpnessUniform, filterProgram);
}
