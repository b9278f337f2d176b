/*
 * Blends the second input over the first, one colour channel at a time, in a single shader handed
 * to the two-input base class.
 */
#include "gpu/filters/RastelHardLightBlendFilter.h"

namespace {

const char* const kHardLightBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
highp float hardc(highp float o, highp float b, highp float oa, highp float ba) {
    if (2.0 * o < oa) return 2.0 * o * b + o * (1.0 - ba) + b * (1.0 - oa);
    return oa * ba - 2.0 * (ba - b) * (oa - o) + o * (1.0 - ba) + b * (1.0 - oa);
}

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = vec4(hardc(O.r, B.r, O.a, B.a), hardc(O.g, B.g, O.a, B.a), hardc(O.b, B.b, O.a, B.a), 1.0);
}
)";

}  // namespace

RastelHardLightBlendFilter::RastelHardLightBlendFilter() : RastelTwoInputFilter(kHardLightBlendFilterFragmentShaderString) {}
