/*
 * Replaces a key colour in the first input with the second input, comparing chroma only so that
 * light and dark shades of the key are treated more alike. init() looks up the uniform indices and
 * then sends the defaults through the setters, which write to the shader program.
 */
#include "gpu/filters/RastelChromaKeyBlendFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// With the green key (0, 1, 0), maskY is 0.5866, maskCr about -0.418 and maskCb about -0.331. A
// grey pixel has zero chroma, so its distance is about 0.534, beyond 0.4 + 0.1, and the base
// stays. smoothing has to be above 0, as GLSL leaves smoothstep undefined when its two edges meet.
const char* const kChromaKeyBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform highp float thresholdSensitivity;
uniform highp float smoothing;
uniform highp vec3 colorToReplace;

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    highp float maskY = 0.2989 * colorToReplace.r + 0.5866 * colorToReplace.g + 0.1145 * colorToReplace.b;
    highp float maskCr = 0.7132 * (colorToReplace.r - maskY);
    highp float maskCb = 0.5647 * (colorToReplace.b - maskY);
    highp float Y = 0.2989 * B.r + 0.5866 * B.g + 0.1145 * B.b;
    highp float Cr = 0.7132 * (B.r - Y);
    highp float Cb = 0.5647 * (B.b - Y);
    highp float blendValue = 1.0 - smoothstep(thresholdSensitivity, thresholdSensitivity + smoothing, distance(vec2(Cr, Cb), vec2(maskCr, maskCb)));
    gl_FragColor = mix(B, O, blendValue);
}
)";

}  // namespace

RastelChromaKeyBlendFilter::RastelChromaKeyBlendFilter() : RastelTwoInputFilter(kChromaKeyBlendFilterFragmentShaderString) {}

void RastelChromaKeyBlendFilter::init() {
    RastelTwoInputFilter::init();
    // The indices must be known before the setters below use them, hence the synchronous call.
    // Without a program they stay at -1.
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        thresholdSensitivityUniform = static_cast<GLint>(filterProgram->uniformIndex("thresholdSensitivity"));
        smoothingUniform = static_cast<GLint>(filterProgram->uniformIndex("smoothing"));
        colorToReplaceUniform = static_cast<GLint>(filterProgram->uniformIndex("colorToReplace"));
    });
    setThresholdSensitivity(0.4f);
    setSmoothing(0.1f);
    setColorToReplaceRed_green_blue(0.0f, 1.0f, 0.0f);
}

void RastelChromaKeyBlendFilter::setThresholdSensitivity(float newValue) {
    thresholdSensitivity_ = newValue;
    setFloat_forUniform_program(newValue, thresholdSensitivityUniform, filterProgram);
}

void RastelChromaKeyBlendFilter::setSmoothing(float newValue) {
    smoothing_ = newValue;
    setFloat_forUniform_program(newValue, smoothingUniform, filterProgram);
}

// Components run from 0 to 1, on the same scale as the sampled colours.
void RastelChromaKeyBlendFilter::setColorToReplaceRed_green_blue(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent) {
    setVec3_forUniform_program(GPUVector3{redComponent, greenComponent, blueComponent}, colorToReplaceUniform, filterProgram);
}
