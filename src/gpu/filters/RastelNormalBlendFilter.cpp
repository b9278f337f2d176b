/*
 * Composites the second input over the first, with straight rather than premultiplied alpha in and
 * out.
 */
#include "gpu/filters/RastelNormalBlendFilter.h"

namespace {

// Dividing by the joint alpha undoes the weighting: with both alphas 0.5, a is 0.75 and the colour
// is (0.5 O + 0.25 B) / 0.75.
const char* const kNormalBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    highp float a = O.a + B.a * (1.0 - O.a);
    highp float divisor = a > 0.0 ? a : 1.0;
    gl_FragColor = vec4((O.rgb * O.a + B.rgb * B.a * (1.0 - O.a)) / divisor, a);
}
)";

}  // namespace

RastelNormalBlendFilter::RastelNormalBlendFilter() : RastelTwoInputFilter(kNormalBlendFilterFragmentShaderString) {}
