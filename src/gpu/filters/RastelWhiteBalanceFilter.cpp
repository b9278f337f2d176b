/*
 * Shifts colours in two stages: tint moves Q in YIQ space, then temperature blends the result with
 * a warm overlay. The setters keep the caller's integers and send scaled floats to the shader, so
 * the getters return the unscaled values.
 */
#include "gpu/filters/RastelWhiteBalanceFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// GLSL fills matrices by column, so each group of three numbers is one column. The overlay doubles
// dark values and screens bright ones: blue has a warm value of 0, so 0.8 becomes 1 - 2 x 0.2 =
// 0.6.
const char* const kWhiteBalanceFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp float temperature;
uniform lowp float tint;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    mediump vec3 yiq = mat3(0.299, 0.596, 0.212, 0.587, -0.274, -0.523, 0.114, -0.322, 0.311) * c.rgb;
    yiq.b = clamp(yiq.b + tint * 0.5226 * 0.1, -0.5226, 0.5226);
    lowp vec3 rgb = mat3(1.0, 1.0, 1.0, 0.956, -0.272, -1.105, 0.621, -0.647, 1.702) * yiq;
    lowp vec3 warmFilter = vec3(0.93, 0.54, 0.0);
    lowp vec3 processed = vec3(
        (rgb.r < 0.5 ? (2.0 * rgb.r * warmFilter.r) : (1.0 - 2.0 * (1.0 - rgb.r) * (1.0 - warmFilter.r))),
        (rgb.g < 0.5 ? (2.0 * rgb.g * warmFilter.g) : (1.0 - 2.0 * (1.0 - rgb.g) * (1.0 - warmFilter.g))),
        (rgb.b < 0.5 ? (2.0 * rgb.b * warmFilter.b) : (1.0 - 2.0 * (1.0 - rgb.b) * (1.0 - warmFilter.b))));
    gl_FragColor = vec4(mix(rgb, processed, temperature), c.a);
}
)";

}  // namespace

RastelWhiteBalanceFilter::RastelWhiteBalanceFilter() : RastelFilter(kWhiteBalanceFilterFragmentShaderString) {}

void RastelWhiteBalanceFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        temperatureUniform = static_cast<GLint>(filterProgram->uniformIndex("temperature"));
        tintUniform = static_cast<GLint>(filterProgram->uniformIndex("tint"));
    });
    // Sent after the lookup above, since the setters need the uniform locations.
    setTemperature(5000);
    setTint(0);
}

void RastelWhiteBalanceFilter::setTemperature(int newValue) {
    temperature_ = newValue;
    // The slope is steeper below 5000: 4000 gives -0.4, while 7500 gives 0.15. A negative amount
    // makes mix() extrapolate away from the warm overlay, which cools.
    setFloat_forUniform_program(static_cast<float>(newValue < 5000 ? (newValue - 5000) * 0.0004 : (newValue - 5000) * 0.00006), temperatureUniform, filterProgram);
}

void RastelWhiteBalanceFilter::setTint(int newValue) {
    tint_ = newValue;
    setFloat_forUniform_program(static_cast<float>(newValue / 100.0), tintUniform, filterProgram);
}
