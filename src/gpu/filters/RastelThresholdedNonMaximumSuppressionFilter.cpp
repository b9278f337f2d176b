/*
 * Keeps isolated peaks of a single-value image and turns everything else black. The shader text is
 * assembled at construction for one of two input encodings, so the encoding cannot be changed
 * later. The 3 x 3 base class supplies the neighbour coordinates, and the threshold is uploaded
 * separately.
 */
#include "gpu/filters/RastelThresholdedNonMaximumSuppressionFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

std::string suppressionShader(bool packed) {
    const std::string value = packed ? "decode(texture2D(inputImageTexture, COORD))" : "texture2D(inputImageTexture, COORD).r";
    // Each call works on a copy of the template, so COORD is still there for the next one. The 5
    // is the length of that placeholder, which occurs once in either template.
    auto read = [&](const char* coordinate) {
        std::string text = value;
        text.replace(text.find("COORD"), 5, coordinate);
        return text;
    };
    std::string shader = R"(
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
)";
    // GLSL needs a function declared before its use, so decode goes in ahead of main.
    if (packed) shader += "highp float decode(highp vec4 c) { return c.b * 256.0 + c.g + c.r / 256.0; }\n";
    shader += "void main()\n{\n";
    shader += "    highp float bottomColor = " + read("bottomTextureCoordinate") + ";\n";
    shader += "    highp float bottomLeftColor = " + read("bottomLeftTextureCoordinate") + ";\n";
    shader += "    highp float bottomRightColor = " + read("bottomRightTextureCoordinate") + ";\n";
    shader += "    highp float centerColor = " + read("textureCoordinate") + ";\n";
    shader += "    highp float leftColor = " + read("leftTextureCoordinate") + ";\n";
    shader += "    highp float rightColor = " + read("rightTextureCoordinate") + ";\n";
    shader += "    highp float topColor = " + read("topTextureCoordinate") + ";\n";
    shader += "    highp float topRightColor = " + read("topRightTextureCoordinate") + ";\n";
    shader += "    highp float topLeftColor = " + read("topLeftTextureCoordinate") + ";\n";
    // Each of the four strict neighbours that reaches the centre takes 1 off the multiplier: two
    // of them give 1 - 2 = -1. Opposite neighbours get opposite rules, so of two equal pixels side
    // by side the left one survives and the right one is dropped, instead of both or neither.
    // Suppressed pixels end at zero or below, so the threshold must be above 0, or a suppressed
    // value of 0 would light up.
    shader += R"(
    highp float multiplier = 1.0 - step(centerColor, topColor);
    multiplier = multiplier - step(centerColor, topLeftColor);
    multiplier = multiplier - step(centerColor, leftColor);
    multiplier = multiplier - step(centerColor, bottomLeftColor);
    highp float maxValue = max(centerColor, bottomColor);
    maxValue = max(maxValue, bottomRightColor);
    maxValue = max(maxValue, rightColor);
    maxValue = max(maxValue, topRightColor);
    highp float finalValue = centerColor * step(maxValue, centerColor) * multiplier;
    finalValue = step(threshold, finalValue);
    gl_FragColor = vec4(finalValue, finalValue, finalValue, 1.0);
}
)";
    return shader;
}

}  // namespace

RastelThresholdedNonMaximumSuppressionFilter::RastelThresholdedNonMaximumSuppressionFilter(bool inputUsesPackedColorspace)
    : Rastel3x3TextureSamplingFilter(suppressionShader(inputUsesPackedColorspace)) {}

void RastelThresholdedNonMaximumSuppressionFilter::init() {
    Rastel3x3TextureSamplingFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) thresholdUniform = static_cast<GLint>(filterProgram->uniformIndex("threshold"));
    });
    // Runs after the lookup so that the default is uploaded with the location just found.
    setThreshold(0.9f);
}

void RastelThresholdedNonMaximumSuppressionFilter::setThreshold(float newValue) {
    threshold_ = newValue;
    setFloat_forUniform_program(newValue, thresholdUniform, filterProgram);
}
