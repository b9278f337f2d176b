/*
 * Blends two inputs so that a bright overlay inverts the base and a black one leaves it alone.
 */
#include "gpu/filters/RastelExclusionBlendFilter.h"

namespace {

// The alpha terms cancel, leaving O + B - 2 * O * B per channel: O 0 gives B, O 1 gives 1 - B, and
// O 0.5 gives 0.5 whatever B is.
const char* const kExclusionBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = vec4((O.rgb * B.a + B.rgb * O.a - 2.0 * O.rgb * B.rgb) + O.rgb * (1.0 - B.a) + B.rgb * (1.0 - O.a), B.a);
}
)";

}  // namespace

RastelExclusionBlendFilter::RastelExclusionBlendFilter() : RastelTwoInputFilter(kExclusionBlendFilterFragmentShaderString) {}
