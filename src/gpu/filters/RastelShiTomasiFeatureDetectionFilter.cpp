/*
 * Reuses the Harris detector with another corner response in its shader and a sensitivity to
 * match.
 */
#include "gpu/filters/RastelShiTomasiFeatureDetectionFilter.h"

namespace {

// Blue holds a signed product stored as 0 to 1, so it is first spread back to -1 to 1. The
// response is twice the smaller eigenvalue: x 0.5, y 0.1 and blue 0.5 give 0.6 - 0.4 = 0.2.
const char* const kShiTomasiFeatureFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp float sensitivity;

void main()
{
    mediump vec3 derivativeElements = texture2D(inputImageTexture, textureCoordinate).rgb;
    mediump float derivativeSum = derivativeElements.x + derivativeElements.y;
    mediump float zElement = (derivativeElements.z * 2.0) - 1.0;
    mediump float cornerness = derivativeSum - sqrt((derivativeElements.x - derivativeElements.y) * (derivativeElements.x - derivativeElements.y) + 4.0 * zElement * zElement);
    gl_FragColor = vec4(vec3(cornerness * sensitivity), 1.0);
}
)";

}  // namespace

RastelShiTomasiFeatureDetectionFilter::RastelShiTomasiFeatureDetectionFilter() : RastelHarrisCornerDetectionFilter(kShiTomasiFeatureFragmentShaderString) {}

void RastelShiTomasiFeatureDetectionFilter::init() {
    RastelHarrisCornerDetectionFilter::init();
    // Set after the base init, so that 1.5 is the value that stands.
    setSensitivity(1.5f);
}
