/*
 * Blends each pixel with the grey of its own luminance in one shader pass, steered by a single
 * uniform that init looks up and setSaturation fills.
 */
#include "gpu/RastelSaturationFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The three weights add up to 1, so greys and white keep their brightness at any saturation. Pure
// red at saturation 0 becomes grey 0.2125.
const char* const kSaturationFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D inputImageTexture;
uniform lowp float saturation;

const mediump vec3 luminanceWeighting = vec3(0.2125, 0.7154, 0.0721);

void main()
{
    lowp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    lowp float luminance = dot(textureColor.rgb, luminanceWeighting);
    lowp vec3 greyScaleColor = vec3(luminance);
    gl_FragColor = vec4(mix(greyScaleColor, textureColor.rgb, saturation), textureColor.w);
}
)";

}  // namespace

RastelSaturationFilter::RastelSaturationFilter() : RastelFilter(kSaturationFragmentShaderString) {}

void RastelSaturationFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) saturationUniform = static_cast<GLint>(filterProgram->uniformIndex("saturation"));
    });
    // Must follow the lookup above, because setSaturation passes on saturationUniform.
    setSaturation(1.0f);
}

void RastelSaturationFilter::setSaturation(float newValue) {
    saturation_ = newValue;
    setFloat_forUniform_program(saturation_, saturationUniform, filterProgram);
}
