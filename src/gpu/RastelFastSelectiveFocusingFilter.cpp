/*
 * Builds a small graph of filters that mixes a sharp image with a blurred one by the distance from
 * two circles. The group's input goes to the saturation stage, whose output runs through the blur
 * and the luminance range stage, and also straight to the focus stage, which takes the blurred
 * branch on its second input. init has to create the stages before the defaults are set, because
 * the setters write into them. Each new input size first fixes the sizes of the blurred branch and
 * then travels through the group.
 */
#include "gpu/RastelFastSelectiveFocusingFilter.h"

#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/RastelLuminanceRangeFilter.h"
#include "gpu/RastelSaturationFilter.h"
#include "gpu/RastelSharpenFilter.h"
#include "gpu/RastelTwoInputFilter.h"

namespace {

// Sharp image on the first input, blurred on the second; sharp inside either circle.
const char* const kTwoCircleFocusFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;

uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

uniform lowp float excludeCircleRadius1;
uniform lowp vec2 excludeCirclePoint1;
uniform lowp float excludeBlurSize1;
uniform lowp float excludeCircleRadius2;
uniform lowp vec2 excludeCirclePoint2;
uniform lowp float excludeBlurSize2;
uniform highp float aspectRatio;

void main()
{
    lowp vec4 sharpImageColor = texture2D(inputImageTexture, textureCoordinate);
    lowp vec4 blurredImageColor = texture2D(inputImageTexture2, textureCoordinate2);
    highp vec2 c = textureCoordinate2;

    highp vec2 point1 = vec2(c.x / aspectRatio + 0.5 - 0.5 / aspectRatio, c.y * aspectRatio + 0.5 - 0.5 * aspectRatio);
    highp float distance1 = distance(excludeCirclePoint1, point1);
    lowp vec4 firstResult = mix(sharpImageColor, blurredImageColor,
        smoothstep(excludeCircleRadius1 - excludeBlurSize1, excludeCircleRadius1, distance1));

    highp vec2 point2 = vec2(c.x * aspectRatio + 0.5 - 0.5 * aspectRatio, c.y / aspectRatio + 0.5 - 0.5 / aspectRatio);
    highp float distance2 = distance(excludeCirclePoint2, point2);
    gl_FragColor = mix(sharpImageColor, firstResult,
        smoothstep(excludeCircleRadius2 - excludeBlurSize2, excludeCircleRadius2, distance2));
}
)";

}  // namespace

RastelFastSelectiveFocusingFilter::RastelFastSelectiveFocusingFilter() : RastelSelectiveFocusGroup({}, {}, 1.0f, true) {}

void RastelFastSelectiveFocusingFilter::init() {
    saturationFilter = RastelMake<RastelSaturationFilter>();
    addFilter(saturationFilter);
    sharpenFilter = RastelMake<RastelSharpenFilter>();
    addFilter(sharpenFilter);
    blurFilter = RastelMake<RastelGaussianBlurFilter>();
    addFilter(blurFilter);
    luminanceFilter = RastelMake<RastelLuminanceRangeFilter>();
    addFilter(luminanceFilter);

    saturationFilter->addTarget(blurFilter);
    blurFilter->addTarget(luminanceFilter);
    selectiveFocusFilter = RastelMake<RastelTwoInputFilter>(kTwoCircleFocusFragmentShaderString);
    addFilter(selectiveFocusFilter);
    // Location 1 is the shader's blurred input; the first is left for the sharp image, which
    // arrives through the initial filters.
    luminanceFilter->addTarget_atTextureLocation(selectiveFocusFilter, 1);

    // Both take the group's input: one starts the blurred branch, the other keeps the frame sharp.
    setInitialFilters({saturationFilter, selectiveFocusFilter});
    setTerminalFilter(selectiveFocusFilter);

    // The defaults wait until here because setters such as setExcludeCircleRadius1 and
    // setSharpness dereference their stage.
    setDownsampling(2.0f);
    setBlurRadiusInPixels(10.0f);
    setExcludeCircleRadius1(0.375f);
    setExcludeCirclePoint1({0.5f, 1.0f});
    // With radius 0.375 the image is fully sharp up to a distance of 0.28125, half blended at
    // 0.328125 and takes the blurred side in full from 0.375.
    setExcludeBlurSize1(0.09375f);
    setExcludeCircleRadius2(0.375f);
    setExcludeCirclePoint2({0.5f, 0.5f});
    setExcludeBlurSize2(0.09375f);
    setSharpness(4.0f);
    setSaturation(1.0f);
    setRangeReductionFactor(0.0f);
}

void RastelFastSelectiveFocusingFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    if (downsampling_ > 1.0f) {
        // A forced size is used as given, without a turn, so the stage's rotation is applied here
        // first.
        const CGSize rotated = saturationFilter->rotatedSize_forIndex(newSize, textureIndex);
        saturationFilter->forceProcessingAtSize({rotated.width / downsampling_, rotated.height / downsampling_});
        // At downsampling 2 a 1920 x 1080 input is blurred at 960 x 540, and this stage brings the
        // branch back to 1920 x 1080 for the focus stage.
        luminanceFilter->forceProcessingAtSize(rotated);
    }
    // Passed on last, so the stages already hold their forced sizes when the input size reaches
    // them.
    RastelSelectiveFocusGroup::setInputSize_atIndex(newSize, textureIndex);
}

// The point is compared with a coordinate stretched about the centre: at aspect ratio 2, (1.0,
// 0.75) becomes (0.75, 1.0), 0.25 away from the default point and so still sharp.
void RastelFastSelectiveFocusingFilter::setExcludeCirclePoint1(CGPoint newValue) {
    excludeCirclePoint1_ = newValue;
    selectiveFocusFilter->setPoint_forUniformName(newValue, "excludeCirclePoint1");
}

void RastelFastSelectiveFocusingFilter::setExcludeCircleRadius1(float newValue) {
    excludeCircleRadius1_ = newValue;
    selectiveFocusFilter->setFloat_forUniformName(newValue, "excludeCircleRadius1");
}

void RastelFastSelectiveFocusingFilter::setExcludeBlurSize1(float newValue) {
    excludeBlurSize1_ = newValue;
    selectiveFocusFilter->setFloat_forUniformName(newValue, "excludeBlurSize1");
}

// This circle stretches the other way: at aspect ratio 2, (1.0, 0.75) becomes (1.5, 0.625), far
// outside the default radius, so circle 1's result stands.
void RastelFastSelectiveFocusingFilter::setExcludeCirclePoint2(CGPoint newValue) {
    excludeCirclePoint2_ = newValue;
    selectiveFocusFilter->setPoint_forUniformName(newValue, "excludeCirclePoint2");
}

void RastelFastSelectiveFocusingFilter::setExcludeCircleRadius2(float newValue) {
    excludeCircleRadius2_ = newValue;
    selectiveFocusFilter->setFloat_forUniformName(newValue, "excludeCircleRadius2");
}

void RastelFastSelectiveFocusingFilter::setExcludeBlurSize2(float newValue) {
    excludeBlurSize2_ = newValue;
    selectiveFocusFilter->setFloat_forUniformName(newValue, "excludeBlurSize2");
}

// The stage holds the value, so this accessor and those below need init to have run.
float RastelFastSelectiveFocusingFilter::saturation() const { return saturationFilter->saturation(); }

void RastelFastSelectiveFocusingFilter::setSaturation(float newValue) { saturationFilter->setSaturation(newValue); }

float RastelFastSelectiveFocusingFilter::sharpness() const { return sharpenFilter->sharpness(); }

void RastelFastSelectiveFocusingFilter::setSharpness(float newValue) { sharpenFilter->setSharpness(newValue); }

float RastelFastSelectiveFocusingFilter::rangeReductionFactor() const {
    return luminanceFilter->rangeReductionFactor();
}

void RastelFastSelectiveFocusingFilter::setRangeReductionFactor(float newValue) {
    luminanceFilter->setRangeReductionFactor(newValue);
}
