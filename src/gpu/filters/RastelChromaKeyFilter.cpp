/*
 * Makes pixels near a key colour transparent, using one input and changing alpha only. The shader
 * measures how far each pixel's chroma lies from the key's, and init() must find the uniform
 * indices before the setters can deliver the threshold, smoothing and key colour.
 */
#include "gpu/filters/RastelChromaKeyFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

const char* const kChromaKeyFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp float thresholdSensitivity;
uniform highp float smoothing;
uniform highp vec3 colorToReplace;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    highp float maskY = 0.2989 * colorToReplace.r + 0.5866 * colorToReplace.g + 0.1145 * colorToReplace.b;
    highp float maskCr = 0.7132 * (colorToReplace.r - maskY);
    highp float maskCb = 0.5647 * (colorToReplace.b - maskY);
    highp float Y = 0.2989 * c.r + 0.5866 * c.g + 0.1145 * c.b;
    highp float Cr = 0.7132 * (c.r - Y);
    highp float Cb = 0.5647 * (c.b - Y);
    highp float blendValue = smoothstep(thresholdSensitivity, thresholdSensitivity + smoothing, distance(vec2(Cr, Cb), vec2(maskCr, maskCb)));
    gl_FragColor = vec4(c.rgb, c.a * blendValue);
}
)";

}  // namespace

RastelChromaKeyFilter::RastelChromaKeyFilter() : RastelFilter(kChromaKeyFilterFragmentShaderString) {}

void RastelChromaKeyFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        thresholdSensitivityUniform = static_cast<GLint>(filterProgram->uniformIndex("thresholdSensitivity"));
        smoothingUniform = static_cast<GLint>(filterProgram->uniformIndex("smoothing"));
        colorToReplaceUniform = static_cast<GLint>(filterProgram->uniformIndex("colorToReplace"));
    });
    // These calls repeat the field defaults on purpose: the shader's uniforms start at zero and
    // know nothing of the member initialisers.
    setThresholdSensitivity(0.4f);
    setSmoothing(0.1f);
    setColorToReplaceRed_green_blue(0.0f, 1.0f, 0.0f);
}

void RastelChromaKeyFilter::setThresholdSensitivity(float newValue) {
    thresholdSensitivity_ = newValue;
    setFloat_forUniform_program(newValue, thresholdSensitivityUniform, filterProgram);
}

void RastelChromaKeyFilter::setSmoothing(float newValue) {
    smoothing_ = newValue;
    setFloat_forUniform_program(newValue, smoothingUniform, filterProgram);
}

void RastelChromaKeyFilter::setColorToReplaceRed_green_blue(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent) {
    setVec3_forUniform_program(GPUVector3{redComponent, greenComponent, blueComponent}, colorToReplaceUniform, filterProgram);
}
