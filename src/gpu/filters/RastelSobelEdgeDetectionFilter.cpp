/*
 * Finds edges in two passes: the first turns the input into luminance, the second takes the
 * gradient magnitude from the eight neighbours of each pixel. The distance to a neighbour follows
 * the frame size until a caller sets it by hand, which hasOverriddenImageSizeFactor records. While
 * the steps are whole texels, both passes also offer a form that fetches texels by index.
 * Subclasses can replace the second pass and keep the rest.
 */
#include "gpu/filters/RastelSobelEdgeDetectionFilter.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/Rastel3x3TextureSamplingFilter.h"
#include "gpu/RastelContext.h"

namespace {

// The weights add up to 1, so white stays 1 and greys keep their value. Alpha survives this pass
// only; the second pass writes 1.
const char* const kLuminanceFragmentShaderString = R"(
precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
const highp vec3 W = vec3(0.2125, 0.7154, 0.0721);

void main()
{
    lowp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    float luminance = dot(textureColor.rgb, W);
    gl_FragColor = vec4(vec3(luminance), textureColor.a);
}
)";

// h compares the bottom row with the top, v the right column with the left, and the middle
// neighbour counts double. Where the left column is 0.2 and the right 0.3, v is 4 x 0.1 = 0.4 and
// h is 0, so the grey is 0.4 at strength 1.
const char* const kSobelEdgeDetectionFragmentShaderString = R"(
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
    float h = -topLeftIntensity - 2.0 * topIntensity - topRightIntensity + bottomLeftIntensity + 2.0 * bottomIntensity + bottomRightIntensity;
    float v = -bottomLeftIntensity - 2.0 * leftIntensity - topLeftIntensity + bottomRightIntensity + 2.0 * rightIntensity + topRightIntensity;
    float mag = length(vec2(h, v)) * edgeStrength;
    gl_FragColor = vec4(vec3(mag), 1.0);
}
)";

// The texel-fetch forms of the two passes: the same arithmetic on the same texels, in full
// precision where the sampled shaders allow less (llvmpipe takes mediump and lowp as 16-bit
// floats, a few levels off the exact magnitude).
const std::string kLuminanceTexelFetchFragmentShaderString = std::string(kRastelTexelFetchFragmentShaderHeader) + kRastelTexelFetchMainOpening + R"(
    vec4 textureColor = texelFetch(inputImageTexture, p, 0);
    float luminance = dot(textureColor.rgb, vec3(0.2125, 0.7154, 0.0721));
    fragmentColor = vec4(vec3(luminance), textureColor.a);
}
)";

// Fetching outside the texture is undefined, so the neighbours are clamped to it. At p = (0, 5),
// low.x is 0 rather than -1, and the left neighbour is the pixel itself. The smaller y is the top
// row. This arithmetic has to stay in step with the sampled shader above.
const std::string kSobelTexelFetchFragmentShaderString = std::string(kRastelTexelFetchFragmentShaderHeader) + "uniform float edgeStrength;\n" + kRastelTexelFetchMainOpening + R"(
    ivec2 low = max(p - 1, ivec2(0));
    ivec2 high = min(p + 1, lastTexel);
    float bottomLeftIntensity = texelFetch(inputImageTexture, ivec2(low.x, high.y), 0).r;
    float topRightIntensity = texelFetch(inputImageTexture, ivec2(high.x, low.y), 0).r;
    float topLeftIntensity = texelFetch(inputImageTexture, low, 0).r;
    float bottomRightIntensity = texelFetch(inputImageTexture, high, 0).r;
    float leftIntensity = texelFetch(inputImageTexture, ivec2(low.x, p.y), 0).r;
    float rightIntensity = texelFetch(inputImageTexture, ivec2(high.x, p.y), 0).r;
    float bottomIntensity = texelFetch(inputImageTexture, ivec2(p.x, high.y), 0).r;
    float topIntensity = texelFetch(inputImageTexture, ivec2(p.x, low.y), 0).r;
    float h = -topLeftIntensity - 2.0 * topIntensity - topRightIntensity + bottomLeftIntensity + 2.0 * bottomIntensity + bottomRightIntensity;
    float v = -bottomLeftIntensity - 2.0 * leftIntensity - topLeftIntensity + bottomRightIntensity + 2.0 * rightIntensity + topRightIntensity;
    float mag = length(vec2(h, v)) * edgeStrength;
    fragmentColor = vec4(vec3(mag), 1.0);
}
)";

}  // namespace

const char* RastelSobelEdgeDetectionFilter::luminanceFragmentShaderString() { return kLuminanceFragmentShaderString; }

RastelSobelEdgeDetectionFilter::RastelSobelEdgeDetectionFilter()
    : RastelSobelEdgeDetectionFilter(kSobelEdgeDetectionFragmentShaderString) {}

// Subclasses come in here with their own second pass. Its vertex shader supplies the neighbour
// coordinates, so the fragment shader has to use the varying names declared in the Sobel one.
RastelSobelEdgeDetectionFilter::RastelSobelEdgeDetectionFilter(std::string secondStageFragmentShaderString)
    : RastelTwoPassFilter(kRastelVertexShaderString, kLuminanceFragmentShaderString,
                          kRastelNearbyTexelSamplingVertexShaderString, std::move(secondStageFragmentShaderString)) {}

// Pass 0 reads just the pixel's own coordinate, so it always qualifies. A step set by hand may
// fall between texels, which rules out pass 1.
bool RastelSobelEdgeDetectionFilter::samplesInputTexelCentres(GLuint programIndex) {
    return programIndex == 0 || !hasOverriddenImageSizeFactor;
}

void RastelSobelEdgeDetectionFilter::init() {
    RastelTwoPassFilter::init();
    // Clearing the flag lets the next setupFilterForSize set the steps again.
    hasOverriddenImageSizeFactor = false;
    RastelRunOnProcessingQueueSync([this] {
        // Without a program the locations stay -1, which glUniform calls ignore.
        if (!secondFilterProgram) return;
        texelWidthUniform = static_cast<GLint>(secondFilterProgram->uniformIndex("texelWidth"));
        texelHeightUniform = static_cast<GLint>(secondFilterProgram->uniformIndex("texelHeight"));
        edgeStrengthUniform = static_cast<GLint>(secondFilterProgram->uniformIndex("edgeStrength"));
    });
    // Needs edgeStrengthUniform, so it comes after the lookup.
    setEdgeStrength(1.0f);
}

// For a 640 x 480 frame the steps become 1 / 640 = 0.0015625 and 1 / 480 = 0.00208, one texel in
// texture coordinates. One flag covers both axes, so setting just the width by hand also stops the
// height from following the frame. An empty size is skipped, which avoids dividing by zero.
void RastelSobelEdgeDetectionFilter::setupFilterForSize(CGSize filterFrameSize) {
    if (hasOverriddenImageSizeFactor || filterFrameSize.width <= 0 || filterFrameSize.height <= 0) return;
    texelWidth_ = 1.0f / filterFrameSize.width;
    texelHeight_ = 1.0f / filterFrameSize.height;
    RastelRunOnProcessingQueueSync([this] {
        if (!secondFilterProgram) return;
        // glUniform1f writes to the active program, so the second program is made active for the
        // upload and the earlier one is put back afterwards.
        auto previous = RastelContext::sharedImageProcessingContext()->currentShaderProgram();
        RastelContext::setActiveShaderProgram(secondFilterProgram);
        glUniform1f(texelWidthUniform, texelWidth_);
        glUniform1f(texelHeightUniform, texelHeight_);
        if (previous) RastelContext::setActiveShaderProgram(previous);
    });
}

void RastelSobelEdgeDetectionFilter::setUniformsForProgramAtIndex(GLuint programIndex) {
    RastelTwoPassFilter::setUniformsForProgramAtIndex(programIndex);
    // These locations belong to the second program, so they may be written only while that program
    // is active, not during pass 0.
    if (programIndex == 1) {
        glUniform1f(texelWidthUniform, texelWidth_);
        glUniform1f(texelHeightUniform, texelHeight_);
    }
}

// Raising the flag has two effects: setupFilterForSize leaves both steps alone from now on, and
// pass 1 loses its texel-fetch form, which can only move by whole texels.
void RastelSobelEdgeDetectionFilter::setTexelWidth(float newValue) {
    hasOverriddenImageSizeFactor = true;
    texelWidth_ = newValue;
    setFloat_forUniform_program(newValue, texelWidthUniform, secondFilterProgram);
}

void RastelSobelEdgeDetectionFilter::setTexelHeight(float newValue) {
    hasOverriddenImageSizeFactor = true;
    texelHeight_ = newValue;
    setFloat_forUniform_program(newValue, texelHeightUniform, secondFilterProgram);
}

// The field is kept as well as the uniform, because the texel-fetch program has its own
// edgeStrength and is filled from edgeStrength_.
void RastelSobelEdgeDetectionFilter::setEdgeStrength(float newValue) {
    edgeStrength_ = newValue;
    setFloat_forUniform_program(newValue, edgeStrengthUniform, secondFilterProgram);
}

// An empty string means that the pass has no texel-fetch form. The shader in use is compared with
// the one each form was written for, so a subclass with its own second pass gets an empty string
// there instead of Sobel's arithmetic.
std::string RastelSobelEdgeDetectionFilter::texelFetchFragmentShaderForPass(GLuint programIndex) {
    if (!samplesInputTexelCentres(programIndex)) return {};
    if (programIndex == 0) return fragmentShaderString_ == kLuminanceFragmentShaderString ? kLuminanceTexelFetchFragmentShaderString : std::string();
    return secondStageFragmentShaderString_ == kSobelEdgeDetectionFragmentShaderString ? kSobelTexelFetchFragmentShaderString
                                                                                      : std::string();
}

// The location is looked up in the program passed in, since edgeStrengthUniform belongs to
// secondFilterProgram. No texel steps are sent, as that shader moves by index.
void RastelSobelEdgeDetectionFilter::setTexelFetchUniformsForPass(GLuint programIndex, GLProgram& program) {
    if (programIndex == 1) glUniform1f(static_cast<GLint>(program.uniformIndex("edgeStrength")), edgeStrength_);
}
