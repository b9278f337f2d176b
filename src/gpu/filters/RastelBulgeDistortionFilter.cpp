/*
 * Supplies the bulge shader and a default radius of 0.25 to the radial distortion base.
 */
#include "gpu/filters/RastelBulgeDistortionFilter.h"

namespace {

// Inside the circle the offset from center is scaled by percent squared. With scale 0.5, halfway
// to the rim percent is 0.75, so the sample sits at 0.5625 of the offset and the image looks
// larger. At the rim percent is 1, which leaves no visible seam.
const char* const kBulgeDistortionFilterFragmentShaderString = R"(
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
        highp float percent = 1.0 - ((radius - dist) / radius) * scale;
        percent = percent * percent;
        textureCoordinateToUse = textureCoordinateToUse * percent;
        textureCoordinateToUse += center;
    }
    gl_FragColor = texture2D(inputImageTexture, textureCoordinateToUse);
}
)";

}  // namespace

RastelBulgeDistortionFilter::RastelBulgeDistortionFilter()
    : RastelRadialDistortionFilter(kBulgeDistortionFilterFragmentShaderString, 0.25f) {}
