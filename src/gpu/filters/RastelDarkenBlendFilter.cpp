/*
 * Keeps the darker of two images per channel in one shader pass.
 */
#include "gpu/filters/RastelDarkenBlendFilter.h"

namespace {

// For opaque inputs of 0.3 and 0.8 the last two terms vanish and the result is 0.3. The alpha
// weights bring both colours to a common scale before min().
const char* const kDarkenBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = vec4(min(O.rgb * B.a, B.rgb * O.a) + O.rgb * (1.0 - B.a) + B.rgb * (1.0 - O.a), 1.0);
}
)";

}  // namespace

RastelDarkenBlendFilter::RastelDarkenBlendFilter() : RastelTwoInputFilter(kDarkenBlendFilterFragmentShaderString) {}
