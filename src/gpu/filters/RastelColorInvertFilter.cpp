/*
 * Turns each colour channel into its complement in one shader pass, so 0.2 becomes 0.8 and a
 * second pass restores it.
 */
#include "gpu/filters/RastelColorInvertFilter.h"

namespace {

const char* const kColorInvertFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(1.0 - c.rgb, c.a);
}
)";

}  // namespace

RastelColorInvertFilter::RastelColorInvertFilter() : RastelFilter(kColorInvertFilterFragmentShaderString) {}
