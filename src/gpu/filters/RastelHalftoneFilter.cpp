/*
 * Turns the picture into a grid of dots whose size follows the darkness at each cell's centre. The
 * shader is all that is added; the pixellate base class receives it with the starting cell width.
 */
#include "gpu/filters/RastelHalftoneFilter.h"

namespace {

// samplePos snaps to the cell's centre: with cells 0.01 wide, x = 0.537 becomes 0.535. A sample of
// luminance 0.5 gives a dot radius of 0.0025, half of the largest. step yields 1 inside that
// radius, so subtracting it from 1 makes the dot black.
const char* const kHalftoneFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp float fractionalWidthOfPixel;
uniform highp float aspectRatio;
uniform highp float dotScaling;
const highp vec3 W = vec3(0.2125, 0.7154, 0.0721);

void main()
{
    highp vec2 sampleDivisor = vec2(fractionalWidthOfPixel, fractionalWidthOfPixel / aspectRatio);
    highp vec2 samplePos = textureCoordinate - mod(textureCoordinate, sampleDivisor) + 0.5 * sampleDivisor;
    highp vec2 textureCoordinateToUse = vec2(textureCoordinate.x, (textureCoordinate.y * aspectRatio + 0.5 - 0.5 * aspectRatio));
    highp vec2 adjustedSamplePos = vec2(samplePos.x, (samplePos.y * aspectRatio + 0.5 - 0.5 * aspectRatio));
    highp float distanceFromSamplePoint = distance(adjustedSamplePos, textureCoordinateToUse);
    lowp vec3 sampledColor = texture2D(inputImageTexture, samplePos).rgb;
    highp float dotScaling = 1.0 - dot(sampledColor, W);
    lowp float checkForPresenceWithinDot = 1.0 - step(distanceFromSamplePoint, (fractionalWidthOfPixel * 0.5) * dotScaling);
    gl_FragColor = vec4(vec3(checkForPresenceWithinDot), 1.0);
}
)";

}  // namespace

RastelHalftoneFilter::RastelHalftoneFilter() : RastelPixellateFilter(kHalftoneFragmentShaderString, 0.01f) {}
