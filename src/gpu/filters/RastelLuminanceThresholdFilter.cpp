/*
 * Reduces each pixel to black or white by comparing its weighted brightness with a uniform. init
 * finds the uniform's location first, because setThreshold passes it on with the value.
 */
#include "gpu/filters/RastelLuminanceThresholdFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The weights sum to 1, so luminance stays in the range of the colours. At threshold 0.5 pure
// green (0.7154) turns white and pure red (0.2125) black; equality counts as white.
const char* const kLuminanceThresholdFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp float threshold;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    highp float L = dot(c.rgb, vec3(0.2125, 0.7154, 0.0721));
    highp float t = step(threshold, L);
    gl_FragColor = vec4(vec3(t), c.a);
}
)";

}  // namespace

RastelLuminanceThresholdFilter::RastelLuminanceThresholdFilter() : RastelFilter(kLuminanceThresholdFilterFragmentShaderString) {}

void RastelLuminanceThresholdFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        thresholdUniform = static_cast<GLint>(filterProgram->uniformIndex("threshold"));
    });
    setThreshold(0.5f);
}

void RastelLuminanceThresholdFilter::setThreshold(float newValue) {
    threshold_ = newValue;
    setFloat_forUniform_program(newValue, thresholdUniform, filterProgram);
}
