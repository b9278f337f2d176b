/*
 * Adds the colours of two inputs and subtracts 1, so 0.7 and 0.6 give 0.3 while 0.4 and 0.5 give
 * 0. White in one input leaves the other's colour unchanged.
 */
#include "gpu/filters/RastelLinearBurnBlendFilter.h"

namespace {

const char* const kLinearBurnBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = vec4(clamp(B.rgb + O.rgb - vec3(1.0), vec3(0.0), vec3(1.0)), B.a);
}
)";

}  // namespace

RastelLinearBurnBlendFilter::RastelLinearBurnBlendFilter() : RastelTwoInputFilter(kLinearBurnBlendFilterFragmentShaderString) {}
