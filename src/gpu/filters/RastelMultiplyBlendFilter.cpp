/*
 * Multiplies two images while letting each show through where the other is transparent.
 */
#include "gpu/filters/RastelMultiplyBlendFilter.h"

namespace {

// With both opaque only O x B remains: 0.5 and 0.4 give 0.2. Alpha comes out as O.a + B.a - O.a x
// B.a.
const char* const kMultiplyBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = O * B + O * (1.0 - B.a) + B * (1.0 - O.a);
}
)";

}  // namespace

RastelMultiplyBlendFilter::RastelMultiplyBlendFilter() : RastelTwoInputFilter(kMultiplyBlendFilterFragmentShaderString) {}
