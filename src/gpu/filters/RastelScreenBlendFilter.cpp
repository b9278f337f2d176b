/*
 * Combines two inputs by multiplying their inverses and inverting the product, so within 0 to 1
 * the result is at least as bright as either input.
 */
#include "gpu/filters/RastelScreenBlendFilter.h"

namespace {

// 0.5 over 0.5 gives 1 - 0.5 x 0.5 = 0.75; an overlay channel of 0 leaves the base channel
// unchanged.
const char* const kScreenBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = vec4(1.0) - ((vec4(1.0) - O) * (vec4(1.0) - B));
}
)";

}  // namespace

RastelScreenBlendFilter::RastelScreenBlendFilter() : RastelTwoInputFilter(kScreenBlendFilterFragmentShaderString) {}
