/*
 * Builds a group in which a grayscale stage feeds both a box blur and a two-input threshold, and
 * the blur feeds that threshold too. The threshold shader then compares each pixel with the mean
 * around it. The blur radius lives in the blur stage, so its accessors need init to have run.
 */
#include "gpu/filters/RastelAdaptiveThresholdFilter.h"

#include "gpu/RastelTwoInputFilter.h"
#include "gpu/filters/RastelBoxBlurFilter.h"
#include "gpu/filters/RastelGrayscaleFilter.h"

namespace {

// step gives 1 when the luminance is at or above the edge: with a local mean of 0.50 the edge is
// 0.45, so 0.46 turns white and 0.44 black.
const char* const kAdaptiveThresholdFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

void main()
{
    highp float blurredInput = texture2D(inputImageTexture, textureCoordinate).r;
    highp float localLuminance = texture2D(inputImageTexture2, textureCoordinate2).r;
    highp float thresholdResult = step(blurredInput - 0.05, localLuminance);
    gl_FragColor = vec4(vec3(thresholdResult), 1.0);
}
)";

}  // namespace

void RastelAdaptiveThresholdFilter::init() {
    RastelFilterGroup::init();
    auto luminanceFilter = RastelMake<RastelGrayscaleFilter>();
    addFilter(luminanceFilter);
    boxBlurFilter = RastelMake<RastelBoxBlurFilter>();
    addFilter(boxBlurFilter);
    auto adaptiveThresholdFilter = RastelMake<RastelTwoInputFilter>(kAdaptiveThresholdFragmentShaderString);
    addFilter(adaptiveThresholdFilter);
    luminanceFilter->addTarget(boxBlurFilter);
    // The blur is linked to the threshold before the grayscale stage is, matching the shader,
    // which reads the mean from its first texture and the pixel from its second.
    boxBlurFilter->addTarget(adaptiveThresholdFilter);
    luminanceFilter->addTarget(adaptiveThresholdFilter);
    setInitialFilters({luminanceFilter});
    setTerminalFilter(adaptiveThresholdFilter);
}

float RastelAdaptiveThresholdFilter::blurRadiusInPixels() const { return boxBlurFilter->blurRadiusInPixels(); }

void RastelAdaptiveThresholdFilter::setBlurRadiusInPixels(float newValue) { boxBlurFilter->setBlurRadiusInPixels(newValue); }
