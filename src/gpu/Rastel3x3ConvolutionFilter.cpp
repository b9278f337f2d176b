/*
 * Computes each output pixel as a weighted sum of a texel and its eight neighbours, with the
 * weights held in a mat3 uniform. The base class supplies the neighbours' coordinates, and init
 * finds the uniform before sending the first kernel. Later kernels take the same path through
 * setConvolutionKernel.
 */
#include "gpu/Rastel3x3ConvolutionFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The kernel arrives untransposed, so convolutionMatrix[0] is the kernel's first row.
const char* const kConvolutionFragmentShaderString = R"(
precision highp float;

uniform sampler2D inputImageTexture;
uniform mediump mat3 convolutionMatrix;

varying vec2 textureCoordinate;
varying vec2 leftTextureCoordinate;
varying vec2 rightTextureCoordinate;

varying vec2 topTextureCoordinate;
varying vec2 topLeftTextureCoordinate;
varying vec2 topRightTextureCoordinate;

varying vec2 bottomTextureCoordinate;
varying vec2 bottomLeftTextureCoordinate;
varying vec2 bottomRightTextureCoordinate;

void main()
{
    mediump vec4 centerColor = texture2D(inputImageTexture, textureCoordinate);
    mediump vec3 topLeftColor = texture2D(inputImageTexture, topLeftTextureCoordinate).rgb;
    mediump vec3 topColor = texture2D(inputImageTexture, topTextureCoordinate).rgb;
    mediump vec3 topRightColor = texture2D(inputImageTexture, topRightTextureCoordinate).rgb;
    mediump vec3 leftColor = texture2D(inputImageTexture, leftTextureCoordinate).rgb;
    mediump vec3 rightColor = texture2D(inputImageTexture, rightTextureCoordinate).rgb;
    mediump vec3 bottomLeftColor = texture2D(inputImageTexture, bottomLeftTextureCoordinate).rgb;
    mediump vec3 bottomColor = texture2D(inputImageTexture, bottomTextureCoordinate).rgb;
    mediump vec3 bottomRightColor = texture2D(inputImageTexture, bottomRightTextureCoordinate).rgb;

    mediump vec3 resultColor = topLeftColor * convolutionMatrix[0][0] + topColor * convolutionMatrix[0][1]
        + topRightColor * convolutionMatrix[0][2];
    resultColor += leftColor * convolutionMatrix[1][0] + centerColor.rgb * convolutionMatrix[1][1]
        + rightColor * convolutionMatrix[1][2];
    resultColor += bottomLeftColor * convolutionMatrix[2][0] + bottomColor * convolutionMatrix[2][1]
        + bottomRightColor * convolutionMatrix[2][2];

    gl_FragColor = vec4(resultColor, centerColor.a);
}
)";

}  // namespace

Rastel3x3ConvolutionFilter::Rastel3x3ConvolutionFilter()
    : Rastel3x3ConvolutionFilter(kConvolutionFragmentShaderString) {}

Rastel3x3ConvolutionFilter::Rastel3x3ConvolutionFilter(std::string fragmentShaderString)
    : Rastel3x3TextureSamplingFilter(std::move(fragmentShaderString)) {}

void Rastel3x3ConvolutionFilter::init() {
    // The base goes first, because the lookup below needs filterProgram.
    Rastel3x3TextureSamplingFilter::init();
    // The call waits for the queue, so the location is known before the kernel is sent. Without a
    // program it stays -1.
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) convolutionMatrixUniform = static_cast<GLint>(filterProgram->uniformIndex("convolutionMatrix"));
    });
    GPUMatrix3x3 identity;
    // Row two, column two weights the centre texel, so the kernel that leaves the picture
    // unchanged has its 1 here and not along the diagonal.
    identity.two.two = 1.0f;
    // This replaces any kernel set before init.
    setConvolutionKernel(identity);
}

// Weights are used as given: nine of 1/9 keep the brightness of an even area, while nine of 1 turn
// a grey of 0.1 into 0.9.
void Rastel3x3ConvolutionFilter::setConvolutionKernel(const GPUMatrix3x3& newValue) {
    convolutionKernel_ = newValue;
    setMatrix3f_forUniform_program(convolutionKernel_, convolutionMatrixUniform, filterProgram);
}
