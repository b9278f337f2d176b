/*
 * Cleans up a thresholded image by keeping a lit pixel only when its surroundings support it; the
 * work is all in the fragment shader, which the base class feeds with the eight neighbouring
 * coordinates.
 */
#include "gpu/filters/RastelWeakPixelInclusionFilter.h"

namespace {

// Two step() results are multiplied, so both tests must pass. A lone centre of 1.0 sums to 1.0 and
// is dropped; with one neighbour of 0.6 the sum is 1.6 and it stays. A dark centre gives 0 however
// bright its neighbours are, so gaps are not filled. Only red is read, and the output is opaque
// grey.
const char* const kWeakPixelInclusionFragmentShaderString = R"(
precision lowp float;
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
    float centerIntensity = texture2D(inputImageTexture, textureCoordinate).r;
    float pixelIntensitySum = bottomLeftIntensity + topRightIntensity + topLeftIntensity + bottomRightIntensity + leftIntensity + rightIntensity + bottomIntensity + topIntensity + centerIntensity;
    float sumTest = step(1.5, pixelIntensitySum);
    float pixelTest = step(0.01, centerIntensity);
    gl_FragColor = vec4(vec3(sumTest * pixelTest), 1.0);
}
)";

}  // namespace

RastelWeakPixelInclusionFilter::RastelWeakPixelInclusionFilter()
    : Rastel3x3TextureSamplingFilter(kWeakPixelInclusionFragmentShaderString) {}
