/*
 * Draws a cartoon look in a single pass, with the fragment shader blackening strong edges and
 * rounding the remaining colours to a few levels. init finds the two uniform locations once the
 * base class has set up its program, then sends the defaults through the public setters. Each
 * setter keeps a copy for its getter and passes the value on with the stored location, so the
 * lookup has to come first.
 */
#include "gpu/RastelToonFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The magnitude is not normalised: a clean vertical edge from 0 to 1 gives h = 0 and v = 1 + 2 + 1
// = 4, far above a threshold of 0.2. step returns 1 when mag equals threshold, so equality already
// counts as an edge. With 10 levels, 0.34 becomes floor(3.9) / 10 = 0.3 and 0.36 becomes
// floor(4.1) / 10 = 0.4.
const char* const kToonFragmentShaderString = R"(
precision highp float;

varying vec2 textureCoordinate;
varying vec2 leftTextureCoordinate;
varying vec2 rightTextureCoordinate;

varying vec2 topTextureCoordinate;
varying vec2 topLeftTextureCoordinate;
varying vec2 topRightTextureCoordinate;

varying vec2 bottomTextureCoordinate;
varying vec2 bottomLeftTextureCoordinate;
varying vec2 bottomRightTextureCoordinate;

uniform sampler2D inputImageTexture;
uniform highp float threshold;
uniform highp float quantizationLevels;

void main()
{
    vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);

    float bottomLeftIntensity = texture2D(inputImageTexture, bottomLeftTextureCoordinate).r;
    float topRightIntensity = texture2D(inputImageTexture, topRightTextureCoordinate).r;
    float topLeftIntensity = texture2D(inputImageTexture, topLeftTextureCoordinate).r;
    float bottomRightIntensity = texture2D(inputImageTexture, bottomRightTextureCoordinate).r;
    float leftIntensity = texture2D(inputImageTexture, leftTextureCoordinate).r;
    float rightIntensity = texture2D(inputImageTexture, rightTextureCoordinate).r;
    float bottomIntensity = texture2D(inputImageTexture, bottomTextureCoordinate).r;
    float topIntensity = texture2D(inputImageTexture, topTextureCoordinate).r;

    float h = -topLeftIntensity - 2.0 * topIntensity - topRightIntensity
        + bottomLeftIntensity + 2.0 * bottomIntensity + bottomRightIntensity;
    float v = -bottomLeftIntensity - 2.0 * leftIntensity - topLeftIntensity
        + bottomRightIntensity + 2.0 * rightIntensity + topRightIntensity;
    float mag = length(vec2(h, v));

    vec3 posterizedImageColor = floor((textureColor.rgb * quantizationLevels) + 0.5) / quantizationLevels;
    float thresholdTest = 1.0 - step(threshold, mag);

    gl_FragColor = vec4(posterizedImageColor * thresholdTest, textureColor.a);
}
)";

}  // namespace

RastelToonFilter::RastelToonFilter() : Rastel3x3TextureSamplingFilter(kToonFragmentShaderString) {}

void RastelToonFilter::init() {
    Rastel3x3TextureSamplingFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        // Without a program both locations keep their initial -1.
        if (!filterProgram) return;
        thresholdUniform = static_cast<GLint>(filterProgram->uniformIndex("threshold"));
        quantizationLevelsUniform = static_cast<GLint>(filterProgram->uniformIndex("quantizationLevels"));
    });
    // The setters pass the locations by value, so calling them before the lookup would send -1
    // instead of the real uniforms.
    setThreshold(0.2f);
    setQuantizationLevels(10.0f);
}

void RastelToonFilter::setThreshold(float newValue) {
    threshold_ = newValue;
    setFloat_forUniform_program(newValue, thresholdUniform, filterProgram);
}

// The shader both multiplies and divides by this value, so it must not be zero.
void RastelToonFilter::setQuantizationLevels(float newValue) {
    quantizationLevels_ = newValue;
    setFloat_forUniform_program(newValue, quantizationLevelsUniform, filterProgram);
}
