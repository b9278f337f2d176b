/*
 * Turns each pixel into an 8-bit code describing which of its neighbours are at least as bright in
 * red. The base class takes the shader, whose varyings carry the nine sampling positions, and the
 * whole code is computed in a single draw. Only red is read, so a colour input is judged by that
 * channel alone.
 */
#include "gpu/filters/RastelLocalBinaryPatternFilter.h"

namespace {

// step(centre, neighbour) is 1 when the neighbour is equal or greater, so a flat region sets all
// eight bits and comes out white. The weights are distinct powers of two, so each sum stands for
// one pattern: if only top and right pass, the code is 2 + 128 = 130, written as 130 / 255. The
// bits run counterclockwise from the top right.
const char* const kLocalBinaryPatternFragmentShaderString = R"(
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

void main()
{
    lowp float centerIntensity = texture2D(inputImageTexture, textureCoordinate).r;
    lowp float bottomLeftIntensity = texture2D(inputImageTexture, bottomLeftTextureCoordinate).r;
    lowp float topRightIntensity = texture2D(inputImageTexture, topRightTextureCoordinate).r;
    lowp float topLeftIntensity = texture2D(inputImageTexture, topLeftTextureCoordinate).r;
    lowp float bottomRightIntensity = texture2D(inputImageTexture, bottomRightTextureCoordinate).r;
    lowp float leftIntensity = texture2D(inputImageTexture, leftTextureCoordinate).r;
    lowp float rightIntensity = texture2D(inputImageTexture, rightTextureCoordinate).r;
    lowp float bottomIntensity = texture2D(inputImageTexture, bottomTextureCoordinate).r;
    lowp float topIntensity = texture2D(inputImageTexture, topTextureCoordinate).r;
    lowp float byteTally = 1.0 / 255.0 * step(centerIntensity, topRightIntensity);
    byteTally += 2.0 / 255.0 * step(centerIntensity, topIntensity);
    byteTally += 4.0 / 255.0 * step(centerIntensity, topLeftIntensity);
    byteTally += 8.0 / 255.0 * step(centerIntensity, leftIntensity);
    byteTally += 16.0 / 255.0 * step(centerIntensity, bottomLeftIntensity);
    byteTally += 32.0 / 255.0 * step(centerIntensity, bottomIntensity);
    byteTally += 64.0 / 255.0 * step(centerIntensity, bottomRightIntensity);
    byteTally += 128.0 / 255.0 * step(centerIntensity, rightIntensity);
    gl_FragColor = vec4(byteTally, byteTally, byteTally, 1.0);
}
)";

}  // namespace

RastelLocalBinaryPatternFilter::RastelLocalBinaryPatternFilter()
    : Rastel3x3TextureSamplingFilter(kLocalBinaryPatternFragmentShaderString) {}
