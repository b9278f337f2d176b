/*
 * Supplies the fragment shader of an add blend to the two-input filter, with the second texture
 * laid over the first.
 */
#include "gpu/filters/RastelAddBlendFilter.h"

namespace {

const char* const kAddBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
highp float addc(highp float o, highp float b, highp float oa, highp float ba) {
    if (o * ba + b * oa >= oa * ba) return oa * ba + o * (1.0 - ba) + b * (1.0 - oa);
    return o + b;
}

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = vec4(addc(O.r, B.r, O.a, B.a), addc(O.g, B.g, O.a, B.a), addc(O.b, B.b, O.a, B.a), O.a + B.a - O.a * B.a);
}
)";

}  // namespace

RastelAddBlendFilter::RastelAddBlendFilter() : RastelTwoInputFilter(kAddBlendFilterFragmentShaderString) {}
