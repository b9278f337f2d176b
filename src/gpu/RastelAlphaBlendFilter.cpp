/*
 * Supplies the blend shader to the two-input base filter and feeds its one extra uniform, whose
 * location init must fetch before setMix passes it on with the value.
 */
#include "gpu/RastelAlphaBlendFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// With mix 0.5 and a second alpha of 0.5 the factor is 0.25, so channel values 0.2 and 0.8 give
// 0.2 x 0.75 + 0.8 x 0.25 = 0.35.
const char* const kAlphaBlendFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;

uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform lowp float mixturePercent;

void main()
{
    lowp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    lowp vec4 textureColor2 = texture2D(inputImageTexture2, textureCoordinate2);
    gl_FragColor = vec4(mix(textureColor.rgb, textureColor2.rgb, textureColor2.a * mixturePercent), textureColor.a);
}
)";

}  // namespace

RastelAlphaBlendFilter::RastelAlphaBlendFilter() : RastelTwoInputFilter(kAlphaBlendFragmentShaderString) {}

void RastelAlphaBlendFilter::init() {
    RastelTwoInputFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) mixUniform = static_cast<GLint>(filterProgram->uniformIndex("mixturePercent"));
    });
    setMix(0.5f);
}

void RastelAlphaBlendFilter::setMix(float newValue) {
    mix_ = newValue;
    setFloat_forUniform_program(newValue, mixUniform, filterProgram);
}
