/*
 * Measures how strongly and in which direction the grey level changes around each pixel, from the
 * eight neighbours whose coordinates the 3 x 3 base class supplies. The x gradient is right minus
 * left and the y gradient bottom minus top, with the middle neighbour counted twice. After
 * normalising, adding 0.617316 and flooring turns a component into -1 or 1 once its size reaches
 * 0.382684, and into 0 below that. So (0.8, 0.6) becomes (1, 1), stored as (1, 1), while (0.96,
 * 0.28) becomes (1, 0), stored as (1, 0.5). RastelDirectionalNonMaximumSuppressionFilter undoes
 * this storage with value * 2 - 1, so the two shaders must change together.
 */
#include "gpu/filters/RastelDirectionalSobelEdgeDetectionFilter.h"

namespace {

// A zero gradient is given direction (0, 0) (stored as 0.5, 0.5) instead of normalising zero.
const char* const kDirectionalSobelFragmentShaderString = R"(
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
    float bottomLeftIntensity = texture2D(inputImageTexture, bottomLeftTextureCoordinate).r;
    float topRightIntensity = texture2D(inputImageTexture, topRightTextureCoordinate).r;
    float topLeftIntensity = texture2D(inputImageTexture, topLeftTextureCoordinate).r;
    float bottomRightIntensity = texture2D(inputImageTexture, bottomRightTextureCoordinate).r;
    float leftIntensity = texture2D(inputImageTexture, leftTextureCoordinate).r;
    float rightIntensity = texture2D(inputImageTexture, rightTextureCoordinate).r;
    float bottomIntensity = texture2D(inputImageTexture, bottomTextureCoordinate).r;
    float topIntensity = texture2D(inputImageTexture, topTextureCoordinate).r;
    vec2 gradientDirection;
    gradientDirection.x = -bottomLeftIntensity - 2.0 * leftIntensity - topLeftIntensity + bottomRightIntensity + 2.0 * rightIntensity + topRightIntensity;
    gradientDirection.y = -topLeftIntensity - 2.0 * topIntensity - topRightIntensity + bottomLeftIntensity + 2.0 * bottomIntensity + bottomRightIntensity;
    float gradientMagnitude = length(gradientDirection);
    vec2 normalizedDirection = gradientMagnitude > 0.0 ? gradientDirection / gradientMagnitude : vec2(0.0);
    normalizedDirection = sign(normalizedDirection) * floor(abs(normalizedDirection) + 0.617316);
    normalizedDirection = (normalizedDirection + 1.0) * 0.5;
    gl_FragColor = vec4(gradientMagnitude, normalizedDirection.x, normalizedDirection.y, 1.0);
}
)";

}  // namespace

// The shader reads red alone, so a coloured input has to be turned grey before it gets here.
RastelDirectionalSobelEdgeDetectionFilter::RastelDirectionalSobelEdgeDetectionFilter()
    : Rastel3x3TextureSamplingFilter(kDirectionalSobelFragmentShaderString) {}
