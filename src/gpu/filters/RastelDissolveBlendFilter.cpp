/*
 * Fades between two inputs with one uniform, which setMix() stores and uploads once init() has
 * looked up its location.
 */
#include "gpu/filters/RastelDissolveBlendFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The result is B * (1 - m) + O * m: at 0 the base shows alone, at 1 the overlay. With B 0.2, O
// 0.6 and m 0.25 it is 0.3.
const char* const kDissolveBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform lowp float mixturePercent;

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = mix(B, O, mixturePercent);
}
)";

}  // namespace

RastelDissolveBlendFilter::RastelDissolveBlendFilter() : RastelTwoInputFilter(kDissolveBlendFilterFragmentShaderString) {}

void RastelDissolveBlendFilter::init() {
    RastelTwoInputFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        mixUniform = static_cast<GLint>(filterProgram->uniformIndex("mixturePercent"));
    });
    // Comes after the lookup above, since setMix() uploads through mixUniform; the uniform would
    // otherwise start at 0 and show the base alone.
    setMix(0.5f);
}

// The value is not clamped here; outside 0 to 1 the shader extrapolates past one of the inputs.
void RastelDissolveBlendFilter::setMix(float newValue) {
    mix_ = newValue;
    setFloat_forUniform_program(newValue, mixUniform, filterProgram);
}
