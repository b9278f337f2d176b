/*
 * Imitates a shallow depth of field by mixing a sharp and a blurred copy of the same picture
 * according to height. The group feeds its input to both inner filters, and the blur passes its
 * result on to the mixing filter, which ends the chain. The filters are created in init, and the
 * setters and the blur radius getter dereference them, so init must come first.
 */
#include "gpu/filters/RastelTiltShiftFilter.h"

#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/RastelTwoInputFilter.h"

namespace {

// With the defaults, y = 0.3 lies midway between 0.2 and 0.4, so half of the blurred copy is mixed
// in; from 0.4 to 0.6 there is none. focusFallOffRate must be above 0, as smoothstep is undefined
// for equal edges. Keeping the top level at or below the bottom one ensures the two ramps never
// add up.
const char* const kTiltShiftFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform highp float topFocusLevel;
uniform highp float bottomFocusLevel;
uniform highp float focusFallOffRate;

void main()
{
    lowp vec4 sharpImageColor = texture2D(inputImageTexture, textureCoordinate);
    lowp vec4 blurredImageColor = texture2D(inputImageTexture2, textureCoordinate2);
    lowp float blurIntensity = 1.0 - smoothstep(topFocusLevel - focusFallOffRate, topFocusLevel, textureCoordinate2.y);
    blurIntensity += smoothstep(bottomFocusLevel, bottomFocusLevel + focusFallOffRate, textureCoordinate2.y);
    gl_FragColor = mix(sharpImageColor, blurredImageColor, blurIntensity);
}
)";

}  // namespace

void RastelTiltShiftFilter::init() {
    RastelFilterGroup::init();
    blurFilter = RastelMake<RastelGaussianBlurFilter>();
    addFilter(blurFilter);
    tiltShiftFilter = RastelMake<RastelTwoInputFilter>(kTiltShiftFragmentShaderString);
    addFilter(tiltShiftFilter);
    // Location 1 is the second input, which leaves the first free for the sharp picture that
    // arrives through the initial filters.
    blurFilter->addTarget_atTextureLocation(tiltShiftFilter, 1);
    setInitialFilters({blurFilter, tiltShiftFilter});
    setTerminalFilter(tiltShiftFilter);
    setTopFocusLevel(0.4f);
    setBottomFocusLevel(0.6f);
    setFocusFallOffRate(0.2f);
    setBlurRadiusInPixels(7.0f);
}

float RastelTiltShiftFilter::blurRadiusInPixels() const { return blurFilter->blurRadiusInPixels(); }
void RastelTiltShiftFilter::setBlurRadiusInPixels(float newValue) { blurFilter->setBlurRadiusInPixels(newValue); }

void RastelTiltShiftFilter::setTopFocusLevel(float newValue) {
    topFocusLevel_ = newValue;
    tiltShiftFilter->setFloat_forUniformName(newValue, "topFocusLevel");
}

void RastelTiltShiftFilter::setBottomFocusLevel(float newValue) {
    bottomFocusLevel_ = newValue;
    tiltShiftFilter->setFloat_forUniformName(newValue, "bottomFocusLevel");
}

void RastelTiltShiftFilter::setFocusFallOffRate(float newValue) {
    focusFallOffRate_ = newValue;
    tiltShiftFilter->setFloat_forUniformName(newValue, "focusFallOffRate");
}
