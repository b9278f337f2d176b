/*
 * Sharpens by running two filters as one group. The group's input goes to both the blur and the
 * mask, and the blur's output becomes the mask's second texture. Settings pass straight through to
 * those two filters, so init() must have created them first.
 */
#include "gpu/filters/RastelUnsharpMaskFilter.h"

#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/RastelTwoInputFilter.h"

namespace {

// With intensity 2, sharp 0.6 and blurred 0.5 give 1.2 - 0.5 = 0.7, so the difference from the
// blur doubles; below 1 the result softens instead.
const char* const kUnsharpMaskFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform highp float intensity;

void main()
{
    lowp vec4 sharpImageColor = texture2D(inputImageTexture, textureCoordinate);
    lowp vec3 blurredImageColor = texture2D(inputImageTexture2, textureCoordinate2).rgb;
    gl_FragColor = vec4(sharpImageColor.rgb * intensity + blurredImageColor * (1.0 - intensity), sharpImageColor.a);
}
)";

}  // namespace

void RastelUnsharpMaskFilter::init() {
    RastelFilterGroup::init();
    blurFilter = RastelMake<RastelGaussianBlurFilter>();
    addFilter(blurFilter);
    unsharpMaskFilter = RastelMake<RastelTwoInputFilter>(kUnsharpMaskFragmentShaderString);
    addFilter(unsharpMaskFilter);
    // Location 1 is inputImageTexture2; the sharp input keeps location 0.
    blurFilter->addTarget_atTextureLocation(unsharpMaskFilter, 1);
    setInitialFilters({blurFilter, unsharpMaskFilter});
    setTerminalFilter(unsharpMaskFilter);
    setIntensity(1.0f);
    setBlurRadiusInPixels(4.0f);
}

float RastelUnsharpMaskFilter::blurRadiusInPixels() const { return blurFilter->blurRadiusInPixels(); }
void RastelUnsharpMaskFilter::setBlurRadiusInPixels(float newValue) { blurFilter->setBlurRadiusInPixels(newValue); }

void RastelUnsharpMaskFilter::setIntensity(float newValue) {
    intensity_ = newValue;
    unsharpMaskFilter->setFloat_forUniformName(newValue, "intensity");
}
