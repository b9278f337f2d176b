/*
 * Mixes two inputs with a soft light formula in one fragment shader, which the constructor hands
 * to the two-input base.
 */
#include "gpu/filters/RastelSoftLightBlendFilter.h"

namespace {

// Over an opaque base, an opaque overlay of 0.5 changes nothing: B * (q + 1 - q) = B.
const char* const kSoftLightBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    highp float divisor = B.a > 0.0 ? B.a : 1.0;
    highp vec4 q = B / divisor;
    gl_FragColor = B * (O.a * q + (2.0 * O * (1.0 - q))) + O * (1.0 - B.a) + B * (1.0 - O.a);
}
)";

}  // namespace

RastelSoftLightBlendFilter::RastelSoftLightBlendFilter() : RastelTwoInputFilter(kSoftLightBlendFilterFragmentShaderString) {}
