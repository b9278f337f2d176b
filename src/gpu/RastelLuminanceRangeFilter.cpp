/*
 * Pulls each pixel's luminance towards 0.5 by adding one offset to red, green and blue alike,
 * which keeps the differences between channels until the output is clamped.
 */
#include "gpu/RastelLuminanceRangeFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

const char* const kLuminanceRangeFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D inputImageTexture;
uniform lowp float rangeReduction;

const mediump vec3 luminanceWeighting = vec3(0.2125, 0.7154, 0.0721);

void main()
{
    lowp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    mediump float luminance = dot(textureColor.rgb, luminanceWeighting);
    mediump float luminanceRatio = (0.5 - luminance) * rangeReduction;
    gl_FragColor = vec4(textureColor.rgb + vec3(luminanceRatio), textureColor.w);
}
)";

}  // namespace

RastelLuminanceRangeFilter::RastelLuminanceRangeFilter() : RastelFilter(kLuminanceRangeFragmentShaderString) {}

void RastelLuminanceRangeFilter::init() {
    RastelFilter::init();
    // Waits for the lookup, because the setter below uploads through this location.
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) rangeReductionUniform = static_cast<GLint>(filterProgram->uniformIndex("rangeReduction"));
    });
    setRangeReductionFactor(0.6f);
}

void RastelLuminanceRangeFilter::setRangeReductionFactor(float newValue) {
    rangeReductionFactor_ = newValue;
    setFloat_forUniform_program(newValue, rangeReductionUniform, filterProgram);
}
