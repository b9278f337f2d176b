/*
 * Divides the base colour by the overlay colour per channel, weighted by both alphas, in a
 * two-input shader.
 */
#include "gpu/filters/RastelDivideBlendFilter.h"

namespace {

// The test for oa == 0.0 comes first so that ba / oa is not evaluated with a zero divisor. With
// both alphas 1, b 0.4 and o 0.8 give 0.4 / 0.8 = 0.5, while b 0.8 and o 0.4 give a ratio of 2,
// above 1, and take the first branch, which yields 1.
const char* const kDivideBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
highp float dividec(highp float o, highp float b, highp float oa, highp float ba) {
    if (oa == 0.0 || ((b / o) > (ba / oa))) return oa * ba + o * (1.0 - ba) + b * (1.0 - oa);
    return (b * oa * oa) / o + o * (1.0 - ba) + b * (1.0 - oa);
}

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = vec4(dividec(O.r, B.r, O.a, B.a), dividec(O.g, B.g, O.a, B.a), dividec(O.b, B.b, O.a, B.a), O.a + B.a - O.a * B.a);
}
)";

}  // namespace

RastelDivideBlendFilter::RastelDivideBlendFilter() : RastelTwoInputFilter(kDivideBlendFilterFragmentShaderString) {}
