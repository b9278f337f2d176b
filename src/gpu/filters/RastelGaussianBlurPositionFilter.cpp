/*
 * Blurs the picture inside a circle by running one nine-tap shader pair in two passes, and copies
 * the pixels outside the circle unchanged. The setters keep a plain copy of each value for the
 * getters and upload it to both program handles. The circle also depends on the input: a new size,
 * a new rotation or a forced size leads to adjustAspectRatio, and a new rotation sends the centre
 * again as well. init has to run before the setters are useful, because it finds the uniform
 * locations they upload through.
 */
#include "gpu/filters/RastelGaussianBlurPositionFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The taps run from -4 to +4 steps, so tap 4 is the pixel itself. With a step of (0.01, 0) and x
// at 0.5 they lie between 0.46 and 0.54.
const char* const kGaussianBlurPositionVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;
const int GAUSSIAN_SAMPLES = 9;
uniform float texelWidthOffset;
uniform float texelHeightOffset;
varying vec2 textureCoordinate;
varying vec2 blurCoordinates[GAUSSIAN_SAMPLES];

void main()
{
    gl_Position = position;
    textureCoordinate = inputTextureCoordinate.xy;
    vec2 singleStepOffset = vec2(texelWidthOffset, texelHeightOffset);
    for (int i = 0; i < GAUSSIAN_SAMPLES; i++) {
        blurCoordinates[i] = inputTextureCoordinate.xy + float(i - 4) * singleStepOffset;
    }
}
)";

// y is stretched about 0.5 by aspectRatio before the distance is taken: with a ratio of 0.5, y =
// 1.0 becomes 0.75. The nine weights add up to 1.0 (twice 0.41 plus 0.18), so flat areas keep
// their brightness; a changed weight has to be balanced by the others.
const char* const kGaussianBlurPositionFragmentShaderString = R"(
uniform sampler2D inputImageTexture;
const lowp int GAUSSIAN_SAMPLES = 9;
varying highp vec2 textureCoordinate;
varying highp vec2 blurCoordinates[GAUSSIAN_SAMPLES];
uniform highp float aspectRatio;
uniform lowp vec2 blurCenter;
uniform highp float blurRadius;

void main()
{
    highp vec2 textureCoordinateToUse = vec2(textureCoordinate.x, (textureCoordinate.y * aspectRatio + 0.5 - 0.5 * aspectRatio));
    highp float dist = distance(blurCenter, textureCoordinateToUse);
    if (dist < blurRadius)
    {
        lowp vec4 sum = vec4(0.0);
        sum += texture2D(inputImageTexture, blurCoordinates[0]) * 0.05;
        sum += texture2D(inputImageTexture, blurCoordinates[1]) * 0.09;
        sum += texture2D(inputImageTexture, blurCoordinates[2]) * 0.12;
        sum += texture2D(inputImageTexture, blurCoordinates[3]) * 0.15;
        sum += texture2D(inputImageTexture, blurCoordinates[4]) * 0.18;
        sum += texture2D(inputImageTexture, blurCoordinates[5]) * 0.15;
        sum += texture2D(inputImageTexture, blurCoordinates[6]) * 0.12;
        sum += texture2D(inputImageTexture, blurCoordinates[7]) * 0.09;
        sum += texture2D(inputImageTexture, blurCoordinates[8]) * 0.05;
        gl_FragColor = sum;
    }
    else
    {
        gl_FragColor = texture2D(inputImageTexture, textureCoordinate);
    }
}
)";

}  // namespace

RastelGaussianBlurPositionFilter::RastelGaussianBlurPositionFilter()
    : RastelTwoPassTextureSamplingFilter(kGaussianBlurPositionVertexShaderString, kGaussianBlurPositionFragmentShaderString,
                                         kGaussianBlurPositionVertexShaderString, kGaussianBlurPositionFragmentShaderString) {}

void RastelGaussianBlurPositionFilter::init() {
    RastelTwoPassTextureSamplingFilter::init();
    // Both passes share one program: uniforms set on the second hold for both.
    RastelRunOnProcessingQueueSync([this] {
        // Without a program the three locations stay at -1.
        if (!secondFilterProgram) return;
        aspectRatioUniform = static_cast<GLint>(secondFilterProgram->uniformIndex("aspectRatio"));
        blurCenterUniform = static_cast<GLint>(secondFilterProgram->uniformIndex("blurCenter"));
        blurRadiusUniform = static_cast<GLint>(secondFilterProgram->uniformIndex("blurRadius"));
    });
    // These uploads need the locations found above. The aspect ratio is not set here, as it is
    // derived from the input's size.
    setBlurSize(1.0f);
    setBlurRadius(1.0f);
    setBlurCenter({0.5f, 0.5f});
}

// Sets the gap between neighbouring taps on both axes alike: a value of 2 makes the outer taps
// reach 8 texels to either side.
void RastelGaussianBlurPositionFilter::setBlurSize(float newValue) {
    blurSize_ = newValue;
    setVerticalTexelSpacing(newValue);
    setHorizontalTexelSpacing(newValue);
}

void RastelGaussianBlurPositionFilter::setBlurCenter(CGPoint newValue) {
    // The centre is stored unrotated and only the uploaded copy is turned.
    // setInputRotation_atIndex feeds the stored value back in, so keeping the rotated one would
    // turn it again at each change.
    blurCenter_ = newValue;
    const CGPoint rotated = rotatedPoint_forRotation(newValue, inputRotation);
    setPoint_forUniform_program(rotated, blurCenterUniform, secondFilterProgram);
    setPoint_forUniform_program(rotated, blurCenterUniform, filterProgram);
}

void RastelGaussianBlurPositionFilter::setBlurRadius(float newValue) {
    blurRadius_ = newValue;
    setFloat_forUniform_program(newValue, blurRadiusUniform, secondFilterProgram);
    setFloat_forUniform_program(newValue, blurRadiusUniform, filterProgram);
}

void RastelGaussianBlurPositionFilter::setAspectRatio(float newValue) {
    aspectRatio_ = newValue;
    setFloat_forUniform_program(newValue, aspectRatioUniform, secondFilterProgram);
    setFloat_forUniform_program(newValue, aspectRatioUniform, filterProgram);
}

// With inputTextureSize at 1280 x 720 the ratio is 0.5625, or about 1.78 under a rotation that
// swaps the sides. An empty size leaves the previous ratio in place and avoids a division by zero.
void RastelGaussianBlurPositionFilter::adjustAspectRatio() {
    if (inputTextureSize.width <= 0 || inputTextureSize.height <= 0) return;
    if (RastelRotationSwapsWidthAndHeight(inputRotation)) {
        setAspectRatio(inputTextureSize.width / inputTextureSize.height);
    } else {
        setAspectRatio(inputTextureSize.height / inputTextureSize.width);
    }
}

void RastelGaussianBlurPositionFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    // Taken before the base call so that a real change can be told from the same size arriving
    // again, which needs no new upload.
    const CGSize previous = inputTextureSize;
    RastelTwoPassTextureSamplingFilter::setInputSize_atIndex(newSize, textureIndex);
    if (!(previous == inputTextureSize) && newSize.width > 0 && newSize.height > 0) adjustAspectRatio();
}

void RastelGaussianBlurPositionFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    // Comes first because both calls below read inputRotation. The centre is sent again since the
    // uniform still holds a point turned for the previous rotation.
    RastelTwoPassTextureSamplingFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    setBlurCenter(blurCenter_);
    adjustAspectRatio();
}

void RastelGaussianBlurPositionFilter::forceProcessingAtSize(CGSize frameSize) {
    RastelTwoPassTextureSamplingFilter::forceProcessingAtSize(frameSize);
    adjustAspectRatio();
}
