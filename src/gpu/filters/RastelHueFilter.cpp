#include "gpu/filters/RastelHueFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// Y and alpha are untouched by the rotation. A grey has almost no chroma, so it comes out nearly
// unchanged at any angle.
const char* const kHueFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform mediump float hueAdjust;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    highp float Y = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    highp float I = dot(c.rgb, vec3(0.595716, -0.274453, -0.321263));
    highp float Q = dot(c.rgb, vec3(0.211456, -0.522591, 0.31135));
    highp float hue = atan(Q, I);
    highp float chroma = sqrt(I * I + Q * Q);
    hue -= hueAdjust;
    Q = chroma * sin(hue);
    I = chroma * cos(hue);
    gl_FragColor = vec4(Y + 0.9563 * I + 0.6210 * Q, Y - 0.2721 * I - 0.6474 * Q, Y - 1.1070 * I + 1.7046 * Q, c.a);
}
)";

}  // namespace

RastelHueFilter::RastelHueFilter() : RastelFilter(kHueFilterFragmentShaderString) {}

void RastelHueFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        hueUniform = static_cast<GLint>(filterProgram->uniformIndex("hueAdjust"));
    });
    setHue(90.0f);
}

void RastelHueFilter::setHue(float newValue) {
    // fmod keeps the sign and drops whole turns: 450 becomes 90 and is stored as about 1.571,
    // while -90 becomes about -1.571.
    const float converted = static_cast<float>(std::fmod(static_cast<double>(newValue), 360.0) * M_PI / 180.0);
    hue_ = converted;
    setFloat_forUniform_program(converted, hueUniform, filterProgram);
}
