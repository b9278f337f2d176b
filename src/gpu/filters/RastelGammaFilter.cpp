/*
 * Raises red, green and blue to a settable power in one fragment shader; init looks up the
 * uniform's location once and the setter uploads through it from then on.
 */
#include "gpu/filters/RastelGammaFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// An exponent of 2 turns 0.5 into 0.25, and one of 0.5 turns 0.25 into 0.5.
const char* const kGammaFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp float gamma;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(pow(c.rgb, vec3(gamma)), c.a);
}
)";

}  // namespace

RastelGammaFilter::RastelGammaFilter() : RastelFilter(kGammaFilterFragmentShaderString) {}

void RastelGammaFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        gammaUniform = static_cast<GLint>(filterProgram->uniformIndex("gamma"));
    });
    // Has to follow the lookup, since the setter uploads through gammaUniform, which is -1 until
    // then.
    setGamma(1.0f);
}

void RastelGammaFilter::setGamma(float newValue) {
    gamma_ = newValue;
    setFloat_forUniform_program(newValue, gammaUniform, filterProgram);
}
