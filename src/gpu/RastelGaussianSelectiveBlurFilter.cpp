/*
 * Supplies the shader of the circular focus stage and the values that shape the circle. Each
 * setter keeps a copy in a field for its getter and sends the value to selectiveFocusFilter by
 * uniform name, so the strings in the setters must match the names declared in the shader text.
 * init builds the stage first, then runs the setters with the starting values.
 */
#include "gpu/RastelGaussianSelectiveBlurFilter.h"

#include "gpu/RastelTwoInputFilter.h"

namespace {

// Sharp image on the first input, blurred on the second.
const char* const kGaussianSelectiveBlurFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;

uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

uniform lowp float excludeCircleRadius;
uniform lowp vec2 excludeCirclePoint;
uniform lowp float excludeBlurSize;
uniform highp float aspectRatio;
uniform int debug;

void main()
{
    lowp vec4 sharpImageColor = texture2D(inputImageTexture, textureCoordinate);
    lowp vec4 blurredImageColor = texture2D(inputImageTexture2, textureCoordinate2);
    if (debug == 1) {
        blurredImageColor = vec4(1.0);
    }

    highp vec2 textureCoordinateToUse = vec2(textureCoordinate2.x,
        textureCoordinate2.y * aspectRatio + excludeCirclePoint.y - excludeCirclePoint.y * aspectRatio);
    highp float distanceFromCenter = distance(excludeCirclePoint, textureCoordinateToUse);

    gl_FragColor = mix(sharpImageColor, blurredImageColor,
        smoothstep(excludeCircleRadius - excludeBlurSize, excludeCircleRadius, distanceFromCenter));
}
)";

}  // namespace

RastelGaussianSelectiveBlurFilter::RastelGaussianSelectiveBlurFilter(CGSize frameBufferSize, CGSize blurBufferSize)
    : RastelSelectiveFocusGroup(frameBufferSize, blurBufferSize, 1.0f, true) {}

// The build comes first because the focus setters call through selectiveFocusFilter with no null
// check.
void RastelGaussianSelectiveBlurFilter::init() {
    buildDownsizedBlur(RastelMake<RastelTwoInputFilter>(kGaussianSelectiveBlurFragmentShaderString));
    setBlurRadiusInPixels(5.0f);
    setExcludeCircleRadius(0.1875f);
    setExcludeCirclePoint({0.5f, 0.5f});
    // With radius 0.1875 and size 0.09375 the picture is sharp up to distance 0.09375, an even mix
    // at 0.140625 and fully blurred from 0.1875.
    setExcludeBlurSize(0.09375f);
    // Stored like the others, so a debug flag set on another filter sharing the focus program
    // does not show here.
    setDebugMode(false);
}

void RastelGaussianSelectiveBlurFilter::setExcludeCirclePoint(CGPoint newValue) {
    excludeCirclePoint_ = newValue;
    selectiveFocusFilter->setPoint_forUniformName(newValue, "excludeCirclePoint");
}

void RastelGaussianSelectiveBlurFilter::setExcludeCircleRadius(float newValue) {
    excludeCircleRadius_ = newValue;
    selectiveFocusFilter->setFloat_forUniformName(newValue, "excludeCircleRadius");
}

// Keep this above 0: GLSL leaves smoothstep undefined when its two edges are equal. A size larger
// than the radius makes the lower edge negative, so even the centre is partly blurred.
void RastelGaussianSelectiveBlurFilter::setExcludeBlurSize(float newValue) {
    excludeBlurSize_ = newValue;
    selectiveFocusFilter->setFloat_forUniformName(newValue, "excludeBlurSize");
}

// The mix still runs in debug mode, so the amount of white shows the blur weight at each pixel.
void RastelGaussianSelectiveBlurFilter::setDebugMode(bool newValue) {
    debugMode_ = newValue;
    selectiveFocusFilter->setInteger_forUniformName(newValue ? 1 : 0, "debug");
}
