/*
 * Marks edges in pure black and white by comparing a brightness gradient with a limit. The work is
 * done in the second stage of the inherited two-stage filter, whose shader is supplied through the
 * constructor. The limit is therefore looked up in and uploaded to the second program.
 */
#include "gpu/filters/RastelThresholdEdgeDetectionFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The centre cancels out, leaving bottom - top and right - left, both read from red. With left
// 0.2, right 0.5 and equal top and bottom, the length is 0.3, which reaches 0.25 and gives 1. An
// edgeStrength of 0.8 lowers it to 0.24 and gives 0.
const char* const kThresholdEdgeDetectionFragmentShaderString = R"(
precision highp float;
varying highp vec2 textureCoordinate;
varying highp vec2 leftTextureCoordinate;
varying highp vec2 rightTextureCoordinate;
varying highp vec2 topTextureCoordinate;
varying highp vec2 topLeftTextureCoordinate;
varying highp vec2 topRightTextureCoordinate;
varying highp vec2 bottomTextureCoordinate;
varying highp vec2 bottomLeftTextureCoordinate;
varying highp vec2 bottomRightTextureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp float threshold;
uniform float edgeStrength;

void main()
{
    float centerIntensity = texture2D(inputImageTexture, textureCoordinate).r;
    float leftIntensity = texture2D(inputImageTexture, leftTextureCoordinate).r;
    float rightIntensity = texture2D(inputImageTexture, rightTextureCoordinate).r;
    float bottomIntensity = texture2D(inputImageTexture, bottomTextureCoordinate).r;
    float topIntensity = texture2D(inputImageTexture, topTextureCoordinate).r;
    float h = (centerIntensity - topIntensity) + (bottomIntensity - centerIntensity);
    float v = (centerIntensity - leftIntensity) + (rightIntensity - centerIntensity);
    float mag = length(vec2(h, v)) * edgeStrength;
    mag = step(threshold, mag);
    gl_FragColor = vec4(vec3(mag), 1.0);
}
)";

}  // namespace

RastelThresholdEdgeDetectionFilter::RastelThresholdEdgeDetectionFilter()
    : RastelThresholdEdgeDetectionFilter(kThresholdEdgeDetectionFragmentShaderString) {}

// Lets a subclass swap the second-stage shader while keeping init; that shader should declare a
// threshold uniform for setThreshold to act on.
RastelThresholdEdgeDetectionFilter::RastelThresholdEdgeDetectionFilter(std::string secondStageFragmentShaderString)
    : RastelSobelEdgeDetectionFilter(std::move(secondStageFragmentShaderString)) {}

void RastelThresholdEdgeDetectionFilter::init() {
    RastelSobelEdgeDetectionFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        // The base init has to run first, as secondFilterProgram is tested here; without it the
        // location stays at -1.
        if (secondFilterProgram) thresholdUniform = static_cast<GLint>(secondFilterProgram->uniformIndex("threshold"));
    });
    setThreshold(0.25f);
    setEdgeStrength(1.0f);
}

void RastelThresholdEdgeDetectionFilter::setThreshold(float newValue) {
    threshold_ = newValue;
    setFloat_forUniform_program(newValue, thresholdUniform, secondFilterProgram);
}
