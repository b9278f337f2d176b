/*
 * Supplies a pinch shader to the shared radial distortion class, which is left to handle the
 * parameters.
 */
#include "gpu/filters/RastelPinchDistortionFilter.h"

namespace {

// The distance is taken with y scaled by aspectRatio, which keeps the circle round. With scale
// 0.5, percent is 1.5 at the center, 1.2 at distance 0.3 and 1.0 at 0.5.
const char* const kPinchDistortionFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp vec2 center;
uniform highp float aspectRatio;
uniform highp float radius;
uniform highp float scale;

void main()
{
    highp vec2 textureCoordinateToUse = vec2(textureCoordinate.x, (textureCoordinate.y * aspectRatio + 0.5 - 0.5 * aspectRatio));
    highp float dist = distance(center, textureCoordinateToUse);
    textureCoordinateToUse = textureCoordinate;
    if (dist < radius)
    {
        textureCoordinateToUse -= center;
        highp float percent = 1.0 + ((0.5 - dist) / 0.5) * scale;
        textureCoordinateToUse = textureCoordinateToUse * percent;
        textureCoordinateToUse += center;
    }
    gl_FragColor = texture2D(inputImageTexture, textureCoordinateToUse);
}
)";

}  // namespace

RastelPinchDistortionFilter::RastelPinchDistortionFilter()
    : RastelRadialDistortionFilter(kPinchDistortionFilterFragmentShaderString, 1.0f) {}
