/*
 * Smears the image along a line by averaging nine samples placed symmetrically around each pixel.
 * The vertex shader derives the sample positions from one uniform, directionalTexelStep, and the
 * fragment shader weights them. recalculateTexelOffsets is the one place that computes this step,
 * from blur size, angle, input size and rotation, so each change to one of these ends there.
 * Nothing is sent until a non-zero input size is known.
 */
#include "gpu/filters/RastelMotionBlurFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The offsets are the same at each vertex, so interpolation gives every fragment its exact sample
// positions and the fragment shader has no coordinates to compute.
const char* const kMotionBlurVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;
uniform highp vec2 directionalTexelStep;
varying vec2 textureCoordinate;
varying vec2 oneStepBackTextureCoordinate;
varying vec2 twoStepsBackTextureCoordinate;
varying vec2 threeStepsBackTextureCoordinate;
varying vec2 fourStepsBackTextureCoordinate;
varying vec2 oneStepForwardTextureCoordinate;
varying vec2 twoStepsForwardTextureCoordinate;
varying vec2 threeStepsForwardTextureCoordinate;
varying vec2 fourStepsForwardTextureCoordinate;

void main()
{
    gl_Position = position;
    textureCoordinate = inputTextureCoordinate.xy;
    oneStepBackTextureCoordinate = inputTextureCoordinate.xy - directionalTexelStep;
    twoStepsBackTextureCoordinate = inputTextureCoordinate.xy - 2.0 * directionalTexelStep;
    threeStepsBackTextureCoordinate = inputTextureCoordinate.xy - 3.0 * directionalTexelStep;
    fourStepsBackTextureCoordinate = inputTextureCoordinate.xy - 4.0 * directionalTexelStep;
    oneStepForwardTextureCoordinate = inputTextureCoordinate.xy + directionalTexelStep;
    twoStepsForwardTextureCoordinate = inputTextureCoordinate.xy + 2.0 * directionalTexelStep;
    threeStepsForwardTextureCoordinate = inputTextureCoordinate.xy + 3.0 * directionalTexelStep;
    fourStepsForwardTextureCoordinate = inputTextureCoordinate.xy + 4.0 * directionalTexelStep;
}
)";

// The weights add up to 1 (0.18 + 2 x (0.15 + 0.12 + 0.09 + 0.05)), so a flat area keeps its
// brightness. A changed weight must be balanced by the others. Alpha is blurred with the colour.
const char* const kMotionBlurFragmentShaderString = R"(
precision highp float;
uniform sampler2D inputImageTexture;
varying vec2 textureCoordinate;
varying vec2 oneStepBackTextureCoordinate;
varying vec2 twoStepsBackTextureCoordinate;
varying vec2 threeStepsBackTextureCoordinate;
varying vec2 fourStepsBackTextureCoordinate;
varying vec2 oneStepForwardTextureCoordinate;
varying vec2 twoStepsForwardTextureCoordinate;
varying vec2 threeStepsForwardTextureCoordinate;
varying vec2 fourStepsForwardTextureCoordinate;

void main()
{
    lowp vec4 fragmentColor = texture2D(inputImageTexture, textureCoordinate) * 0.18;
    fragmentColor += texture2D(inputImageTexture, oneStepBackTextureCoordinate) * 0.15;
    fragmentColor += texture2D(inputImageTexture, twoStepsBackTextureCoordinate) * 0.12;
    fragmentColor += texture2D(inputImageTexture, threeStepsBackTextureCoordinate) * 0.09;
    fragmentColor += texture2D(inputImageTexture, fourStepsBackTextureCoordinate) * 0.05;
    fragmentColor += texture2D(inputImageTexture, oneStepForwardTextureCoordinate) * 0.15;
    fragmentColor += texture2D(inputImageTexture, twoStepsForwardTextureCoordinate) * 0.12;
    fragmentColor += texture2D(inputImageTexture, threeStepsForwardTextureCoordinate) * 0.09;
    fragmentColor += texture2D(inputImageTexture, fourStepsForwardTextureCoordinate) * 0.05;
    gl_FragColor = fragmentColor;
}
)";

}  // namespace

RastelMotionBlurFilter::RastelMotionBlurFilter()
    : RastelFilter(kMotionBlurVertexShaderString, kMotionBlurFragmentShaderString) {}

void RastelMotionBlurFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) directionalTexelStepUniform = static_cast<GLint>(filterProgram->uniformIndex("directionalTexelStep"));
    });
    // Stored directly rather than through the setters: the step follows from the first input size,
    // or from a later setter call.
    blurSize_ = 2.5f;
    blurAngle_ = 0.0f;
}

void RastelMotionBlurFilter::setBlurSize(float newValue) {
    blurSize_ = newValue;
    recalculateTexelOffsets();
}

void RastelMotionBlurFilter::setBlurAngle(float newValue) {
    blurAngle_ = newValue;
    recalculateTexelOffsets();
}

void RastelMotionBlurFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    // The base goes first because the recalculation reads inputRotation.
    RastelFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    recalculateTexelOffsets();
}

void RastelMotionBlurFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    // Copied before the base call, which may replace inputTextureSize; the comparison below then
    // shows whether the size in use really changed, and an unchanged size from frame to frame
    // costs no uniform update.
    const CGSize previous = inputTextureSize;
    RastelFilter::setInputSize_atIndex(newSize, textureIndex);
    if (!(previous == inputTextureSize) && newSize.width > 0 && newSize.height > 0) recalculateTexelOffsets();
}

void RastelMotionBlurFilter::recalculateTexelOffsets() {
    const double angle = blurAngle_ * M_PI / 180.0;
    const double w = inputTextureSize.width, h = inputTextureSize.height;
    // Before the first size the step would divide by zero: it waits for one.
    if (w <= 0 || h <= 0) return;
    // The step is in texture coordinates, where x and y cover different pixel counts. The aspect
    // factor makes up for that, so the blur has the same length in pixels at any angle. At 1000 x
    // 500 and size 2.5, angle 0 gives x = 0.5 x 2.5 / 1000 = 0.00125, or 1.25 pixels; angle 90
    // gives y = 2.5 / 1000 = 0.0025, again 1.25 pixels.
    CGPoint step;
    // When the rotation swaps the axes, sine and cosine trade places so that the angle still
    // refers to the rotated picture.
    if (RastelRotationSwapsWidthAndHeight(inputRotation)) {
        const double aspect = w / h;
        step = {static_cast<float>(aspect * blurSize_ * std::sin(angle) / h), static_cast<float>(blurSize_ * std::cos(angle) / h)};
    } else {
        const double aspect = h / w;
        step = {static_cast<float>(aspect * blurSize_ * std::cos(angle) / w), static_cast<float>(blurSize_ * std::sin(angle) / w)};
    }
    setPoint_forUniform_program(step, directionalTexelStepUniform, filterProgram);
}
