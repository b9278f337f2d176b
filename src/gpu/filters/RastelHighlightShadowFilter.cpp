/*
 * Brightens dark areas and darkens bright ones through two curves over a pixel's luminance. init
 * looks up both uniform locations before the setters send the defaults.
 */
#include "gpu/filters/RastelHighlightShadowFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

const char* const kHighlightShadowFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp float shadows;
uniform lowp float highlights;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    mediump float L = 0.3 * (c.r + c.g + c.b);
    mediump float shadow = clamp((pow(L, 1.0 / (shadows + 1.0)) + (-0.76) * pow(L, 2.0 / (shadows + 1.0))) - L, 0.0, 1.0);
    mediump float highlight = clamp((1.0 - (pow(1.0 - L, 1.0 / (2.0 - highlights)) + (-0.8) * pow(1.0 - L, 2.0 / (2.0 - highlights)))) - L, -1.0, 0.0);
    lowp vec3 result = vec3(0.0, 0.0, 0.0) + ((L + shadow + highlight) - 0.0) * ((c.rgb - vec3(0.0, 0.0, 0.0)) / (L - 0.0));
    gl_FragColor = vec4(result.rgb, c.a);
}
)";

}  // namespace

RastelHighlightShadowFilter::RastelHighlightShadowFilter() : RastelFilter(kHighlightShadowFilterFragmentShaderString) {}

void RastelHighlightShadowFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        shadowsUniform = static_cast<GLint>(filterProgram->uniformIndex("shadows"));
        highlightsUniform = static_cast<GLint>(filterProgram->uniformIndex("highlights"));
    });
    // Starts from the neutral pair, at which both corrections clamp to 0.
    setShadows(0.0f);
    setHighlights(1.0f);
}

void RastelHighlightShadowFilter::setShadows(float newValue) {
    shadows_ = newValue;
    setFloat_forUniform_program(newValue, shadowsUniform, filterProgram);
}

void RastelHighlightShadowFilter::setHighlights(float newValue) {
    highlights_ = newValue;
    setFloat_forUniform_program(newValue, highlightsUniform, filterProgram);
}
