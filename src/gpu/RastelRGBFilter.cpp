/*
 * Supplies a fragment shader with three factors and keeps each factor both in a member, for the
 * getters, and in a uniform of the program. init() has to run before a setter can reach the
 * shader, because it looks up the uniform locations.
 */
#include "gpu/RastelRGBFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

const char* const kRGBFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D inputImageTexture;
uniform highp float redAdjustment;
uniform highp float greenAdjustment;
uniform highp float blueAdjustment;

void main()
{
    highp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(textureColor.r * redAdjustment, textureColor.g * greenAdjustment,
                        textureColor.b * blueAdjustment, textureColor.a);
}
)";

}  // namespace

RastelRGBFilter::RastelRGBFilter() : RastelFilter(kRGBFragmentShaderString) {}

void RastelRGBFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        // Without a program the locations keep their initial -1.
        if (!filterProgram) return;
        redUniform = static_cast<GLint>(filterProgram->uniformIndex("redAdjustment"));
        greenUniform = static_cast<GLint>(filterProgram->uniformIndex("greenAdjustment"));
        blueUniform = static_cast<GLint>(filterProgram->uniformIndex("blueAdjustment"));
    });
    // Sent explicitly because GLSL uniforms start at 0, which would turn the picture black. A red
    // of 0.4 with factor 1.5 becomes 0.6.
    setRed(1.0f);
    setGreen(1.0f);
    setBlue(1.0f);
}

void RastelRGBFilter::setRed(float newValue) {
    red_ = newValue;
    setFloat_forUniform_program(red_, redUniform, filterProgram);
}

void RastelRGBFilter::setGreen(float newValue) {
    green_ = newValue;
    setFloat_forUniform_program(green_, greenUniform, filterProgram);
}

void RastelRGBFilter::setBlue(float newValue) {
    blue_ = newValue;
    setFloat_forUniform_program(blue_, blueUniform, filterProgram);
}
