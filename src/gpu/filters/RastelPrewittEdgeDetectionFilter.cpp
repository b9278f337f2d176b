/*
 * Supplies another second-pass shader to the Sobel filter and inherits the rest: the luminance
 * pass, the texel steps and the edgeStrength uniform.
 */
#include "gpu/filters/RastelPrewittEdgeDetectionFilter.h"

namespace {

const char* const kPrewittFragmentShaderString = R"(
precision highp float;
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
uniform float edgeStrength;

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
    float h = -topLeftIntensity - topIntensity - topRightIntensity + bottomLeftIntensity + bottomIntensity + bottomRightIntensity;
    float v = -bottomLeftIntensity - leftIntensity - topLeftIntensity + bottomRightIntensity + rightIntensity + topRightIntensity;
    float mag = length(vec2(h, v)) * edgeStrength;
    gl_FragColor = vec4(vec3(mag), 1.0);
}
)";

}  // namespace

// With a second-pass shader that differs from Sobel's, texelFetchFragmentShaderForPass returns an
// empty string for pass 1.
RastelPrewittEdgeDetectionFilter::RastelPrewittEdgeDetectionFilter() : RastelSobelEdgeDetectionFilter(kPrewittFragmentShaderString) {}
