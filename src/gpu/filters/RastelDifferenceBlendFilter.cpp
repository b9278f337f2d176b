/*
 * Shows how far two images differ, in one shader pass.
 */
#include "gpu/filters/RastelDifferenceBlendFilter.h"

namespace {

// Values 0.2 and 0.7 give 0.5 in either order, and equal inputs give black. The overlay's alpha
// plays no part.
const char* const kDifferenceBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = vec4(abs(O.rgb - B.rgb), B.a);
}
)";

}  // namespace

RastelDifferenceBlendFilter::RastelDifferenceBlendFilter() : RastelTwoInputFilter(kDifferenceBlendFilterFragmentShaderString) {}
