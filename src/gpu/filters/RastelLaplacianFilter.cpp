/*
 * Weighs each pixel's 3 x 3 neighbourhood with a fixed second-derivative kernel, making edges
 * stand out against mid grey. The shader does the weighted sum, the base class is given that
 * shader at construction, and init supplies the kernel once the base class has been set up.
 */
#include "gpu/filters/RastelLaplacianFilter.h"

namespace {

const char* const kLaplacianFragmentShaderString = R"(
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
uniform highp mat3 convolutionMatrix;

void main()
{
    highp vec3 bottomColor = texture2D(inputImageTexture, bottomTextureCoordinate).rgb;
    highp vec3 bottomLeftColor = texture2D(inputImageTexture, bottomLeftTextureCoordinate).rgb;
    highp vec3 bottomRightColor = texture2D(inputImageTexture, bottomRightTextureCoordinate).rgb;
    highp vec4 centerColor = texture2D(inputImageTexture, textureCoordinate);
    highp vec3 leftColor = texture2D(inputImageTexture, leftTextureCoordinate).rgb;
    highp vec3 rightColor = texture2D(inputImageTexture, rightTextureCoordinate).rgb;
    highp vec3 topColor = texture2D(inputImageTexture, topTextureCoordinate).rgb;
    highp vec3 topRightColor = texture2D(inputImageTexture, topRightTextureCoordinate).rgb;
    highp vec3 topLeftColor = texture2D(inputImageTexture, topLeftTextureCoordinate).rgb;
    highp vec3 resultColor = topLeftColor * convolutionMatrix[0][0] + topColor * convolutionMatrix[0][1]
        + topRightColor * convolutionMatrix[0][2];
    resultColor += leftColor * convolutionMatrix[1][0] + centerColor.rgb * convolutionMatrix[1][1]
        + rightColor * convolutionMatrix[1][2];
    resultColor += bottomLeftColor * convolutionMatrix[2][0] + bottomColor * convolutionMatrix[2][1]
        + bottomRightColor * convolutionMatrix[2][2];
    resultColor += vec3(0.5);
    gl_FragColor = vec4(resultColor, centerColor.a);
}
)";

}  // namespace

RastelLaplacianFilter::RastelLaplacianFilter() : Rastel3x3ConvolutionFilter(kLaplacianFragmentShaderString) {}

void RastelLaplacianFilter::init() {
    Rastel3x3ConvolutionFilter::init();
    // The weights sum to zero (4 x 0.5 + 4 x 1 - 6), which is what cancels flat regions. The
    // matrix is symmetric, so it makes no difference that GLSL's convolutionMatrix[0] is a column
    // while the shader uses it as the top row.
    setConvolutionKernel(GPUMatrix3x3{{0.5f, 1.0f, 0.5f}, {1.0f, -6.0f, 1.0f}, {0.5f, 1.0f, 0.5f}});
}
