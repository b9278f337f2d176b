/*
 * Adds one uniform offset to the colour channels; the setter keeps a copy for the getter and sends
 * the value to the program.
 */
#include "gpu/filters/RastelBrightnessFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

const char* const kBrightnessFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp float brightness;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(c.rgb + vec3(brightness), c.a);
}
)";

}  // namespace

RastelBrightnessFilter::RastelBrightnessFilter() : RastelFilter(kBrightnessFilterFragmentShaderString) {}

void RastelBrightnessFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        brightnessUniform = static_cast<GLint>(filterProgram->uniformIndex("brightness"));
    });
    // Must follow the lookup above, because the setter writes through brightnessUniform.
    setBrightness(0.0f);
}

// Negative values darken: -0.2 takes a channel from 0.5 to 0.3.
void RastelBrightnessFilter::setBrightness(float newValue) {
    brightness_ = newValue;
    setFloat_forUniform_program(newValue, brightnessUniform, filterProgram);
}
