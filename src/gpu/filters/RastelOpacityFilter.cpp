/*
 * Scales the alpha of an image by a uniform factor and leaves its colour channels as they are, so
 * the result is straight alpha.
 */
#include "gpu/filters/RastelOpacityFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// Alpha 0.8 at opacity 0.25 becomes 0.2.
const char* const kOpacityFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp float opacity;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(c.rgb, c.a * opacity);
}
)";

}  // namespace

RastelOpacityFilter::RastelOpacityFilter() : RastelFilter(kOpacityFilterFragmentShaderString) {}

void RastelOpacityFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        opacityUniform = static_cast<GLint>(filterProgram->uniformIndex("opacity"));
    });
    // Sent after the lookup, because setOpacity passes on the location found there.
    setOpacity(1.0f);
}

// The value is kept and sent as given, without limiting it to 0-1.
void RastelOpacityFilter::setOpacity(float newValue) {
    opacity_ = newValue;
    setFloat_forUniform_program(newValue, opacityUniform, filterProgram);
}
