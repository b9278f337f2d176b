/*
 * Thins bright regions to single peaks by comparing each pixel's red value with its eight
 * neighbours, whose coordinates come from the 3 x 3 base class.
 */
#include "gpu/filters/RastelNonMaximumSuppressionFilter.h"

namespace {

// The comparison is deliberately uneven. Top, top left, left and bottom left must be strictly
// lower, since step also yields 1 on a tie; the other four may be equal. Each opposite pair has
// one strict side, so of two equal adjacent peaks just one survives: for 0.6 beside 0.6 the left
// pixel stays and the right one gets multiplier 0. Several failures make the multiplier negative,
// which a fixed-point target stores as black.
const char* const kNonMaximumSuppressionFragmentShaderString = R"(
precision mediump float;
varying highp vec2 textureCoordinate;
varying highp vec2 leftTextureCoordinate;
varying highp vec2 rightTextureCoordinate;
varying highp vec2 topTextureCoordinate;
varying highp vec2 topLeftTextureCoordinate;
varying highp vec2 topRightTextureCoordinate;
varying highp vec2 bottomTextureCoordinate;
varying highp vec2 bottomLeftTextureCoordinate;
varying highp vec2 bottomRightTextureCoordinate;
uniform sampler2D inputImageTexture;

void main()
{
    lowp float bottomColor = texture2D(inputImageTexture, bottomTextureCoordinate).r;
    lowp float bottomLeftColor = texture2D(inputImageTexture, bottomLeftTextureCoordinate).r;
    lowp float bottomRightColor = texture2D(inputImageTexture, bottomRightTextureCoordinate).r;
    lowp vec4 centerColor = texture2D(inputImageTexture, textureCoordinate);
    lowp float leftColor = texture2D(inputImageTexture, leftTextureCoordinate).r;
    lowp float rightColor = texture2D(inputImageTexture, rightTextureCoordinate).r;
    lowp float topColor = texture2D(inputImageTexture, topTextureCoordinate).r;
    lowp float topRightColor = texture2D(inputImageTexture, topRightTextureCoordinate).r;
    lowp float topLeftColor = texture2D(inputImageTexture, topLeftTextureCoordinate).r;
    lowp float multiplier = 1.0 - step(centerColor.r, topColor);
    multiplier = multiplier - step(centerColor.r, topLeftColor);
    multiplier = multiplier - step(centerColor.r, leftColor);
    multiplier = multiplier - step(centerColor.r, bottomLeftColor);
    lowp float maxValue = max(centerColor.r, bottomColor);
    maxValue = max(maxValue, bottomRightColor);
    maxValue = max(maxValue, rightColor);
    maxValue = max(maxValue, topRightColor);
    gl_FragColor = vec4((centerColor.rgb * step(maxValue, centerColor.r) * multiplier), 1.0);
}
)";

}  // namespace

RastelNonMaximumSuppressionFilter::RastelNonMaximumSuppressionFilter()
    : Rastel3x3TextureSamplingFilter(kNonMaximumSuppressionFragmentShaderString) {}
