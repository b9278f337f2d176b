/*
 * Mixes a sharp and a blurred picture by each pixel's distance from a line. The point setters keep
 * the geometry here and copy it to the shader's uniforms; B is derived, never set directly by
 * callers.
 */
#include "filters/FilterFioroRectBlurFilter.h"

#include "gpu/RastelTwoInputFilter.h"

namespace {

// The cross product of AB and AP divided by the length of AB is the distance to the line. With A
// (0.5, 0.5) and C (0.5, 0.2), e is 0.3, so blurring starts at 0.15 and is complete at 0.3.
const char* const kBandFocusFragmentShader = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform highp vec2 pointA;
uniform highp vec2 pointB;
uniform highp vec2 pointC;
uniform int debug;

void main()
{
    lowp vec4 sharp = texture2D(inputImageTexture, textureCoordinate);
    lowp vec4 blurred = texture2D(inputImageTexture2, textureCoordinate2);
    if (debug == 1) blurred = vec4(1.0);
    highp vec2 ab = pointB - pointA;
    highp vec2 ap = textureCoordinate - pointA;
    highp float d = abs(ab.x * ap.y - ab.y * ap.x) / length(ab);
    highp float e = length(pointC - pointA);
    gl_FragColor = mix(sharp, blurred, smoothstep(e / 2.0, e, d));
}
)";

}  // namespace

FilterFioroRectBlurFilter::FilterFioroRectBlurFilter(CGSize frameBufferSize, CGSize blurBufferSize)
    : RastelSelectiveFocusGroup(frameBufferSize, blurBufferSize, 4.0f / 3.0f, false) {}

void FilterFioroRectBlurFilter::init() {
    // The focus stage must exist before the setters write uniforms to it. Aspect ratio and A come
    // before C, because B is computed from all three.
    buildDownsizedBlur(RastelMake<RastelTwoInputFilter>(kBandFocusFragmentShader));
    setBlurRadiusInPixels(5.0f);
    setAspectRatio(4.0f / 3.0f);
    setPointAPoint({0.5f, 0.5f});
    setPointBPoint({0.5f, 0.2f});
    setDebugMode(false);
}

// B is not recomputed here, so setPointBPoint has to follow a move of A.
void FilterFioroRectBlurFilter::setPointAPoint(CGPoint point) {
    pointA_ = point;
    selectiveFocusFilter->setPoint_forUniformName(point, "pointA");
}

void FilterFioroRectBlurFilter::setPointBPoint(CGPoint point) {
    pointC_ = point;
    selectiveFocusFilter->setPoint_forUniformName(point, "pointC");
    // With the default points dy is -0.3 x 4/3 = -0.4, so B is (0.9, 0.5) and the band runs
    // horizontally.
    const float dy = (pointC_.y - pointA_.y) * aspectRatio_;
    pointB_ = {pointA_.x - dy, pointA_.y + (pointC_.x - pointA_.x) / aspectRatio_};
    selectiveFocusFilter->setPoint_forUniformName(pointB_, "pointB");
}

void FilterFioroRectBlurFilter::setDebugMode(bool newValue) {
    debugMode_ = newValue;
    selectiveFocusFilter->setInteger_forUniformName(newValue ? 1 : 0, "debug");
}
