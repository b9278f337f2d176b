/*
 * Thins an edge image: a pixel stays lit when its magnitude is at least that of both neighbours
 * along its stored direction, and the thresholds then grade it. The shader needs the size of one
 * texel, so each new frame size refreshes those steps until a caller sets one by hand. Every
 * setter stores its value for the getter and uploads it to filterProgram, using the uniform
 * locations that init() looked up, so init() has to come before the setters.
 */
#include "gpu/filters/RastelDirectionalNonMaximumSuppressionFilter.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// Green and blue hold a direction as 0, 0.5 or 1 per axis; doubling and subtracting 1 gives -1, 0
// or 1, so (1, 0.5) means one texel along x. step() is 1 on equality, so two equal neighbours on a
// ridge both survive. With thresholds 0.1 and 0.5, a magnitude of 0.3 lies halfway and yields 0.5.
// smoothstep is undefined unless lowerThreshold is below upperThreshold.
const char* const kDirectionalNonmaximumSuppressionFragmentShaderString = R"(
precision mediump float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp float texelWidth;
uniform highp float texelHeight;
uniform mediump float upperThreshold;
uniform mediump float lowerThreshold;

void main()
{
    vec3 currentGradientAndDirection = texture2D(inputImageTexture, textureCoordinate).rgb;
    vec2 gradientDirection = ((currentGradientAndDirection.gb * 2.0) - 1.0) * vec2(texelWidth, texelHeight);
    float firstSampledGradientMagnitude = texture2D(inputImageTexture, textureCoordinate + gradientDirection).r;
    float secondSampledGradientMagnitude = texture2D(inputImageTexture, textureCoordinate - gradientDirection).r;
    float multiplier = step(firstSampledGradientMagnitude, currentGradientAndDirection.r);
    multiplier = multiplier * step(secondSampledGradientMagnitude, currentGradientAndDirection.r);
    float thresholdCompliance = smoothstep(lowerThreshold, upperThreshold, currentGradientAndDirection.r);
    multiplier = multiplier * thresholdCompliance;
    gl_FragColor = vec4(multiplier, multiplier, multiplier, 1.0);
}
)";

}  // namespace

RastelDirectionalNonMaximumSuppressionFilter::RastelDirectionalNonMaximumSuppressionFilter()
    : RastelFilter(kDirectionalNonmaximumSuppressionFragmentShaderString) {}

void RastelDirectionalNonMaximumSuppressionFilter::init() {
    RastelFilter::init();
    // The threshold setters below use the locations stored here, so this block must finish before
    // they run.
    RastelRunOnProcessingQueueSync([this] {
        // Without a program the four locations keep their initial -1.
        if (!filterProgram) return;
        texelWidthUniform = static_cast<GLint>(filterProgram->uniformIndex("texelWidth"));
        texelHeightUniform = static_cast<GLint>(filterProgram->uniformIndex("texelHeight"));
        upperThresholdUniform = static_cast<GLint>(filterProgram->uniformIndex("upperThreshold"));
        lowerThresholdUniform = static_cast<GLint>(filterProgram->uniformIndex("lowerThreshold"));
    });
    // The fields already hold these values, but a linked program's uniforms start at 0, so they
    // must be uploaded once.
    setUpperThreshold(0.5f);
    setLowerThreshold(0.1f);
}

void RastelDirectionalNonMaximumSuppressionFilter::setupFilterForSize(CGSize filterFrameSize) {
    // An empty size would divide by zero; the previous steps are kept instead.
    if (hasOverriddenImageSizeFactor || filterFrameSize.width <= 0 || filterFrameSize.height <= 0) return;
    // A 640 x 480 frame gives steps of 1/640 and 1/480, one texel in texture coordinates.
    texelWidth_ = 1.0f / filterFrameSize.width;
    texelHeight_ = 1.0f / filterFrameSize.height;
    // Through the restoring setters, so the steps hold whichever filter used the program last.
    setFloat_forUniform_program(texelWidth_, texelWidthUniform, filterProgram);
    setFloat_forUniform_program(texelHeight_, texelHeightUniform, filterProgram);
}

// Setting one step stops the automatic update of both, so a caller that sets the width must set
// the height too.
void RastelDirectionalNonMaximumSuppressionFilter::setTexelWidth(float newValue) {
    hasOverriddenImageSizeFactor = true;
    texelWidth_ = newValue;
    setFloat_forUniform_program(newValue, texelWidthUniform, filterProgram);
}

// Shares the override flag with setTexelWidth: from here on a new frame size changes neither step.
void RastelDirectionalNonMaximumSuppressionFilter::setTexelHeight(float newValue) {
    hasOverriddenImageSizeFactor = true;
    texelHeight_ = newValue;
    setFloat_forUniform_program(newValue, texelHeightUniform, filterProgram);
}

// Must stay above lowerThreshold; nothing here compares the two.
void RastelDirectionalNonMaximumSuppressionFilter::setUpperThreshold(float newValue) {
    upperThreshold_ = newValue;
    setFloat_forUniform_program(newValue, upperThresholdUniform, filterProgram);
}

void RastelDirectionalNonMaximumSuppressionFilter::setLowerThreshold(float newValue) {
    lowerThreshold_ = newValue;
    setFloat_forUniform_program(newValue, lowerThresholdUniform, filterProgram);
}
