/*
 * Smooths along one line of taps per pass: the vertex shader places nine coordinates and the
 * fragment shader weights the colours found there by their likeness to the centre. The constructor
 * hands the same two texts to the base class for both passes and only remembers the quality, which
 * init sends after the base class has been set up. The normalization factor travels through
 * uniform locations that init looks up and stores, so that lookup has to come before the first
 * call of its setter.
 */
#include "gpu/RastelBilateralFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// Tap i sits i - 4 steps from the pixel, so index 4 is the pixel itself and indices 0 and 8 lie
// four steps out on either side. The fragment shader relies on this order when it pairs indices
// with weights.
const char* const kBilateralVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;

const int GAUSSIAN_SAMPLES = 9;

uniform float texelWidthOffset;
uniform float texelHeightOffset;

varying vec2 textureCoordinate;
varying vec2 blurCoordinates[GAUSSIAN_SAMPLES];

void main()
{
    gl_Position = position;
    textureCoordinate = inputTextureCoordinate.xy;

    vec2 singleStepOffset = vec2(texelWidthOffset, texelHeightOffset);
    for (int i = 0; i < GAUSSIAN_SAMPLES; i++) {
        blurCoordinates[i] = inputTextureCoordinate.xy + singleStepOffset * float(i - 4);
    }
}
)";

const char* const kBilateralFragmentShaderString = R"(
uniform sampler2D inputImageTexture;
uniform int bilateralQuality;
uniform mediump float distanceNormalizationFactor;

varying highp vec2 textureCoordinate;
varying highp vec2 blurCoordinates[9];

// A tap's base weight, lowered by the distance of its colour from the centre's.
mediump float tapWeight(mediump vec4 centralColor, mediump vec4 sampleColor, mediump float baseWeight)
{
    mediump float distanceFromCentralColor = min(distance(centralColor, sampleColor) * distanceNormalizationFactor, 1.0);
    return baseWeight * (1.0 - distanceFromCentralColor);
}

void main()
{
    mediump vec4 centralColor = texture2D(inputImageTexture, blurCoordinates[4]);
    mediump float weightTotal = 0.18;
    mediump vec4 sum = centralColor * 0.18;
    mediump vec4 sampleColor;
    mediump float weight;

    sampleColor = texture2D(inputImageTexture, blurCoordinates[3]);
    weight = tapWeight(centralColor, sampleColor, 0.15);
    weightTotal += weight;
    sum += sampleColor * weight;

    sampleColor = texture2D(inputImageTexture, blurCoordinates[5]);
    weight = tapWeight(centralColor, sampleColor, 0.15);
    weightTotal += weight;
    sum += sampleColor * weight;

    if (bilateralQuality > 0) {
        sampleColor = texture2D(inputImageTexture, blurCoordinates[2]);
        weight = tapWeight(centralColor, sampleColor, 0.12);
        weightTotal += weight;
        sum += sampleColor * weight;

        sampleColor = texture2D(inputImageTexture, blurCoordinates[6]);
        weight = tapWeight(centralColor, sampleColor, 0.12);
        weightTotal += weight;
        sum += sampleColor * weight;
    }

    if (bilateralQuality > 1) {
        sampleColor = texture2D(inputImageTexture, blurCoordinates[0]);
        weight = tapWeight(centralColor, sampleColor, 0.05);
        weightTotal += weight;
        sum += sampleColor * weight;

        sampleColor = texture2D(inputImageTexture, blurCoordinates[1]);
        weight = tapWeight(centralColor, sampleColor, 0.09);
        weightTotal += weight;
        sum += sampleColor * weight;

        sampleColor = texture2D(inputImageTexture, blurCoordinates[7]);
        weight = tapWeight(centralColor, sampleColor, 0.09);
        weightTotal += weight;
        sum += sampleColor * weight;

        sampleColor = texture2D(inputImageTexture, blurCoordinates[8]);
        weight = tapWeight(centralColor, sampleColor, 0.05);
        weightTotal += weight;
        sum += sampleColor * weight;
    }

    gl_FragColor = sum / weightTotal;
}
)";

}  // namespace

RastelBilateralFilter::RastelBilateralFilter(int quality)
    : RastelGaussianBlurFilter(kBilateralVertexShaderString, kBilateralFragmentShaderString,
                               kBilateralVertexShaderString, kBilateralFragmentShaderString),
      quality_(quality) {}

void RastelBilateralFilter::init() {
    RastelGaussianBlurFilter::init();
    // Both passes share one program (same texts), so the quality set here holds for both.
    setInteger_forUniformName(quality_, "bilateralQuality");
    // The synchronous form ensures that both locations are stored before the factor's setter reads
    // them below.
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) {
            firstDistanceNormalizationFactorUniform =
                static_cast<GLint>(filterProgram->uniformIndex("distanceNormalizationFactor"));
        }
        if (secondFilterProgram) {
            secondDistanceNormalizationFactorUniform =
                static_cast<GLint>(secondFilterProgram->uniformIndex("distanceNormalizationFactor"));
        }
    });
    setTexelSpacingMultiplier(1.8f);
    setDistanceNormalizationFactor(12.5f);
}

void RastelBilateralFilter::setDistanceNormalizationFactor(float newValue) {
    distanceNormalizationFactor_ = newValue;
    // Sent once per pass, each time with the program and location kept for that pass, so the
    // setter does not depend on both passes sharing one program.
    setFloat_forUniform_program(newValue, firstDistanceNormalizationFactorUniform, filterProgram);
    setFloat_forUniform_program(newValue, secondDistanceNormalizationFactorUniform, secondFilterProgram);
}
