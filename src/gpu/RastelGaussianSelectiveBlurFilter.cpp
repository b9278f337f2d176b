#include "gpu/RastelGaussianSelectiveBlurFilter.h"

#include "gpu/RastelGaussianBlurFilter.h"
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
    : frameBufferSize_(frameBufferSize), blurBufferSize_(blurBufferSize) {}

void RastelGaussianSelectiveBlurFilter::init() {
    blurRadiusScale_ = frameBufferSize_.width / blurBufferSize_.width;
    hasOverriddenAspectRatio = false;

    downSizeFilter = RastelMake<RastelFilter>();
    downSizeFilter->forceProcessingAtSizeRespectingAspectRatio(blurBufferSize_);
    addFilter(downSizeFilter);

    blurFilter = RastelMake<RastelGaussianBlurFilter>();
    downSizeFilter->addTarget(blurFilter);
    addFilter(blurFilter);

    selectiveFocusFilter = RastelMake<RastelTwoInputFilter>(kGaussianSelectiveBlurFragmentShaderString);
    addFilter(selectiveFocusFilter);
    blurFilter->addTarget_atTextureLocation(selectiveFocusFilter, 1);

    setInitialFilters({downSizeFilter, selectiveFocusFilter});
    setTerminalFilter(selectiveFocusFilter);

    setBlurRadiusInPixels(5.0f);
    setExcludeCircleRadius(0.1875f);
    setExcludeCirclePoint({0.5f, 0.5f});
    setExcludeBlurSize(0.09375f);
    // Stored like the others, so a debug flag set on another filter sharing the focus program
    // does not show here.
    setDebugMode(false);
}

void RastelGaussianSelectiveBlurFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    RastelFilterGroup::setInputSize_atIndex(newSize, textureIndex);
    const CGSize oldInputSize = inputSize_;
    inputSize_ = newSize;
    if (!(oldInputSize == newSize) && !hasOverriddenAspectRatio && !(newSize == CGSize::zero())) {
        aspectRatio_ = newSize.width / newSize.height;
        selectiveFocusFilter->setFloat_forUniformName(aspectRatio_, "aspectRatio");
    }
}

float RastelGaussianSelectiveBlurFilter::blurRadiusInPixels() const { return blurFilter->blurRadiusInPixels(); }

void RastelGaussianSelectiveBlurFilter::setBlurRadiusInPixels(float newValue) {
    blurFilter->setBlurRadiusInPixels(newValue / blurRadiusScale_);
}

void RastelGaussianSelectiveBlurFilter::setExcludeCirclePoint(CGPoint newValue) {
    excludeCirclePoint_ = newValue;
    selectiveFocusFilter->setPoint_forUniformName(newValue, "excludeCirclePoint");
}

void RastelGaussianSelectiveBlurFilter::setExcludeCircleRadius(float newValue) {
    excludeCircleRadius_ = newValue;
    selectiveFocusFilter->setFloat_forUniformName(newValue, "excludeCircleRadius");
}

void RastelGaussianSelectiveBlurFilter::setExcludeBlurSize(float newValue) {
    excludeBlurSize_ = newValue;
    selectiveFocusFilter->setFloat_forUniformName(newValue, "excludeBlurSize");
}

void RastelGaussianSelectiveBlurFilter::setAspectRatio(float newValue) {
    hasOverriddenAspectRatio = true;
    aspectRatio_ = newValue;
    selectiveFocusFilter->setFloat_forUniformName(newValue, "aspectRatio");
}

void RastelGaussianSelectiveBlurFilter::setDebugMode(bool newValue) {
    debugMode_ = newValue;
    selectiveFocusFilter->setInteger_forUniformName(newValue ? 1 : 0, "debug");
}
