/*
 * Supplies the inherited corner detector with a different response formula, reading the derivative
 * products from the input's colour channels.
 */
#include "gpu/filters/RastelNobleCornerDetectionFilter.h"

namespace {

// Blue holds a signed value packed into 0-1, so 0.5 unpacks to 0. With x 0.6 and y 0.4 the
// response is then 0.24 / 1 = 0.24, before scaling by sensitivity.
const char* const kNobleFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp float sensitivity;

void main()
{
    mediump vec3 derivativeElements = texture2D(inputImageTexture, textureCoordinate).rgb;
    mediump float derivativeSum = derivativeElements.x + derivativeElements.y;
    mediump float zElement = (derivativeElements.z * 2.0) - 1.0;
    mediump float cornerness = (derivativeElements.x * derivativeElements.y - (zElement * zElement)) / (derivativeSum);
    gl_FragColor = vec4(vec3(cornerness * sensitivity), 1.0);
}
)";

}  // namespace

RastelNobleCornerDetectionFilter::RastelNobleCornerDetectionFilter() : RastelHarrisCornerDetectionFilter(kNobleFragmentShaderString) {}

