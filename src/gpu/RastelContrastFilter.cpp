/*
 * Scales each colour channel's distance from 0.5 in a fragment shader and leaves the drawing to
 * the base filter; init finds the uniform's location, which later calls to setContrast rely on.
 */
#include "gpu/RastelContrastFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

const char* const kContrastFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D inputImageTexture;
uniform lowp float contrast;

void main()
{
    lowp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4((textureColor.rgb - vec3(0.5)) * contrast + vec3(0.5), textureColor.w);
}
)";

}  // namespace

RastelContrastFilter::RastelContrastFilter() : RastelFilter(kContrastFragmentShaderString) {}

void RastelContrastFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) contrastUniform = static_cast<GLint>(filterProgram->uniformIndex("contrast"));
    });
    // Comes after the lookup because the value is stored under that location; at contrast 2 a
    // channel of 0.75 would become 1.0.
    setContrast(1.0f);
}

void RastelContrastFilter::setContrast(float newValue) {
    contrast_ = newValue;
    setFloat_forUniform_program(contrast_, contrastUniform, filterProgram);
}
