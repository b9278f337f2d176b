/*
 * Turns each pixel into a tinted grey and mixes that with the original. init finds the uniform
 * locations on the processing queue and then sends the defaults through the public setters, which
 * store a value and pass it on to the shader.
 */
#include "gpu/filters/RastelMonochromeFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The two overlay branches meet at 0.5, where the result is the filter colour itself: for red 0.6,
// 1 - 2 x 0.5 x 0.4 = 0.6. Luminance 0.25 gives 2 x 0.25 x 0.6 = 0.3, while black stays 0 and
// white stays 1.
const char* const kMonochromeFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp float intensity;
uniform lowp vec3 filterColor;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    highp float L = dot(c.rgb, vec3(0.2125, 0.7154, 0.0721));
    highp vec3 t = vec3(L);
    highp vec3 m = vec3(t.r < 0.5 ? 2.0 * t.r * filterColor.r : 1.0 - 2.0 * (1.0 - t.r) * (1.0 - filterColor.r),
                        t.g < 0.5 ? 2.0 * t.g * filterColor.g : 1.0 - 2.0 * (1.0 - t.g) * (1.0 - filterColor.g),
                        t.b < 0.5 ? 2.0 * t.b * filterColor.b : 1.0 - 2.0 * (1.0 - t.b) * (1.0 - filterColor.b));
    gl_FragColor = vec4(mix(c.rgb, m, intensity), c.a);
}
)";

}  // namespace

RastelMonochromeFilter::RastelMonochromeFilter() : RastelFilter(kMonochromeFilterFragmentShaderString) {}

void RastelMonochromeFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        intensityUniform = static_cast<GLint>(filterProgram->uniformIndex("intensity"));
        colorUniform = static_cast<GLint>(filterProgram->uniformIndex("filterColor"));
    });
    // These calls come after the lookup because the setters pass on the stored locations, which
    // are -1 until then.
    setIntensity(1.0f);
    setColor(GPUVector4{0.6f, 0.45f, 0.3f, 1.0f});
}

void RastelMonochromeFilter::setIntensity(float newValue) {
    intensity_ = newValue;
    setFloat_forUniform_program(newValue, intensityUniform, filterProgram);
}

// The fourth component is kept for color() but is not sent, since the shader's filterColor is a
// vec3.
void RastelMonochromeFilter::setColor(GPUVector4 newValue) {
    color_ = newValue;
    setColorRed_green_blue(newValue.one, newValue.two, newValue.three);
}

void RastelMonochromeFilter::setColorRed_green_blue(GLfloat redComponent, GLfloat greenComponent, GLfloat blueComponent) {
    setVec3_forUniform_program(GPUVector3{redComponent, greenComponent, blueComponent}, colorUniform, filterProgram);
}
