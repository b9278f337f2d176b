/*
 * Rounds each of the four channels to the nearest multiple of 1 / colorLevels in a single fragment
 * shader.
 */
#include "gpu/filters/RastelPosterizeFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// With colorLevels 10, 0.34 becomes floor(3.9) / 10 = 0.3 and 0.36 becomes floor(4.1) / 10 = 0.4.
// Inputs from 0 to 1 can therefore give eleven values, both ends included.
const char* const kPosterizeFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp float colorLevels;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = floor((c * colorLevels) + vec4(0.5)) / colorLevels;
}
)";

}  // namespace

RastelPosterizeFilter::RastelPosterizeFilter() : RastelFilter(kPosterizeFilterFragmentShaderString) {}

void RastelPosterizeFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        colorLevelsUniform = static_cast<GLint>(filterProgram->uniformIndex("colorLevels"));
    });
    // Must follow the lookup above, as the setter passes colorLevelsUniform on.
    setColorLevels(10);
}

void RastelPosterizeFilter::setColorLevels(unsigned newValue) {
    colorLevels_ = newValue;
    setFloat_forUniform_program(static_cast<float>(newValue), colorLevelsUniform, filterProgram);
}
