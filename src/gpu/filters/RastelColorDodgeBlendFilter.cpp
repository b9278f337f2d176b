/*
 * Brightens the base according to the overlay in one shader pass, weighting both inputs by their
 * alpha.
 */
#include "gpu/filters/RastelColorDodgeBlendFilter.h"

namespace {

// For opaque inputs B = 0.25 and O = 0.5, the sum 0.75 does not exceed 1, so the second colour is
// chosen: 0.25 / (1 - 0.5) = 0.5. Once the sum passes 1, the first colour gives full white.
// Capping the overlay at 0.99 keeps the divisor above zero.
const char* const kColorDodgeBlendFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

void main()
{
    highp vec4 B = texture2D(inputImageTexture, textureCoordinate);
    highp vec4 O = texture2D(inputImageTexture2, textureCoordinate2);
    mediump vec3 baseOverlayAlphaProduct = vec3(O.a * B.a);
    mediump vec3 rightHandProduct = O.rgb * (1.0 - B.a) + B.rgb * (1.0 - O.a);
    mediump vec3 firstBlendColor = baseOverlayAlphaProduct + rightHandProduct;
    mediump vec3 overlayRGB = clamp((O.rgb / clamp(O.a, 0.01, 1.0)) * step(0.0, O.a), 0.0, 0.99);
    mediump vec3 secondBlendColor = (B.rgb * O.a) / (1.0 - overlayRGB) + rightHandProduct;
    mediump vec3 colorChoice = step((O.rgb * B.a + B.rgb * O.a), baseOverlayAlphaProduct);
    gl_FragColor = vec4(mix(firstBlendColor, secondBlendColor, colorChoice), 1.0);
}
)";

}  // namespace

RastelColorDodgeBlendFilter::RastelColorDodgeBlendFilter() : RastelTwoInputFilter(kColorDodgeBlendFilterFragmentShaderString) {}
