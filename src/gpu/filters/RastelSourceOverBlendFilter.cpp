/*
 * Lays the second input over the first by the second's alpha, in a single shader pass.
 */
#include "gpu/filters/RastelSourceOverBlendFilter.h"

namespace {

const char* const kSourceOverBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = B * (1.0 - O.a) + O * O.a;
}
)";

}  // namespace

RastelSourceOverBlendFilter::RastelSourceOverBlendFilter() : RastelTwoInputFilter(kSourceOverBlendFilterFragmentShaderString) {}
