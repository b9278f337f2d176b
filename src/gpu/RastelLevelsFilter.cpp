/*
 * Remaps each colour channel from an input range to an output range with a gamma curve between.
 * The public setters all funnel into setChannel, which stores one channel's five numbers across
 * five vectors and then has updateUniforms send the vectors to the program. init must look up the
 * uniform locations before the first setter runs, since the uploads use them.
 */
#include "gpu/RastelLevelsFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The inner max stops a colour below the minimum from giving pow a negative base, and the outer
// min caps colours above the maximum at 1. For example, minimum 0.2, gamma 2, maximum 0.6 and
// output 0.1 to 0.9 take 0.3 to 0.1 / 0.4 = 0.25, then to 0.25^(1/2) = 0.5, then to 0.1 + 0.8 x
// 0.5 = 0.5.
const char* const kLevelsFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D inputImageTexture;
uniform mediump vec3 levelMinimum;
uniform mediump vec3 levelMiddle;
uniform mediump vec3 levelMaximum;
uniform mediump vec3 minOutput;
uniform mediump vec3 maxOutput;

void main()
{
    mediump vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    mediump vec3 v = min(max(textureColor.rgb - levelMinimum, vec3(0.0)) / (levelMaximum - levelMinimum), vec3(1.0));
    mediump vec3 corrected = pow(v, 1.0 / levelMiddle);
    gl_FragColor = vec4(minOutput + (maxOutput - minOutput) * corrected, textureColor.a);
}
)";

// The conditional yields the member itself, so the assignment writes into the caller's vector. A
// channel other than 0 or 1 lands in three.
void setComponent(GPUVector3& vector, int channel, float value) {
    (channel == 0 ? vector.one : channel == 1 ? vector.two : vector.three) = value;
}

}  // namespace

RastelLevelsFilter::RastelLevelsFilter() : RastelFilter(kLevelsFragmentShaderString) {}

void RastelLevelsFilter::init() {
    RastelFilter::init();
    // Runs synchronously so the locations are stored before the defaults below are uploaded with
    // them.
    RastelRunOnProcessingQueueSync([this] {
        // Without a program the locations keep their initial -1.
        if (!filterProgram) return;
        minUniform = static_cast<GLint>(filterProgram->uniformIndex("levelMinimum"));
        midUniform = static_cast<GLint>(filterProgram->uniformIndex("levelMiddle"));
        maxUniform = static_cast<GLint>(filterProgram->uniformIndex("levelMaximum"));
        minOutputUniform = static_cast<GLint>(filterProgram->uniformIndex("minOutput"));
        maxOutputUniform = static_cast<GLint>(filterProgram->uniformIndex("maxOutput"));
    });
    setMin_gamma_max_minOut_maxOut(0.0f, 1.0f, 1.0f, 0.0f, 1.0f);
}

// The channels change one after another, each with its own upload of all the vectors, so the first
// two uploads still carry old values for the channels not yet set.
void RastelLevelsFilter::setMin_gamma_max_minOut_maxOut(float min, float mid, float max, float minOut, float maxOut) {
    setRedMin_gamma_max_minOut_maxOut(min, mid, max, minOut, maxOut);
    setGreenMin_gamma_max_minOut_maxOut(min, mid, max, minOut, maxOut);
    setBlueMin_gamma_max_minOut_maxOut(min, mid, max, minOut, maxOut);
}

// This short form also puts the output range back to 0 to 1, dropping one set earlier; the
// single-channel short forms do the same for their channel.
void RastelLevelsFilter::setMin_gamma_max(float min, float mid, float max) {
    setMin_gamma_max_minOut_maxOut(min, mid, max, 0.0f, 1.0f);
}

void RastelLevelsFilter::setRedMin_gamma_max_minOut_maxOut(float min, float mid, float max, float minOut,
                                                           float maxOut) {
    setChannel(0, min, mid, max, minOut, maxOut);
}

void RastelLevelsFilter::setRedMin_gamma_max(float min, float mid, float max) {
    setRedMin_gamma_max_minOut_maxOut(min, mid, max, 0.0f, 1.0f);
}

void RastelLevelsFilter::setGreenMin_gamma_max_minOut_maxOut(float min, float mid, float max, float minOut,
                                                             float maxOut) {
    setChannel(1, min, mid, max, minOut, maxOut);
}

void RastelLevelsFilter::setGreenMin_gamma_max(float min, float mid, float max) {
    setGreenMin_gamma_max_minOut_maxOut(min, mid, max, 0.0f, 1.0f);
}

void RastelLevelsFilter::setBlueMin_gamma_max_minOut_maxOut(float min, float mid, float max, float minOut,
                                                            float maxOut) {
    setChannel(2, min, mid, max, minOut, maxOut);
}

void RastelLevelsFilter::setBlueMin_gamma_max(float min, float mid, float max) {
    setBlueMin_gamma_max_minOut_maxOut(min, mid, max, 0.0f, 1.0f);
}

void RastelLevelsFilter::setChannel(int channel, float min, float mid, float max, float minOut, float maxOut) {
    setComponent(minVector_, channel, min);
    setComponent(midVector_, channel, mid);
    setComponent(maxVector_, channel, max);
    setComponent(minOutputVector_, channel, minOut);
    setComponent(maxOutputVector_, channel, maxOut);
    updateUniforms();
}

// Each uniform holds all three channels, so a change to red alone sends the stored green and blue
// values again.
void RastelLevelsFilter::updateUniforms() {
    setVec3_forUniform_program(minVector_, minUniform, filterProgram);
    setVec3_forUniform_program(midVector_, midUniform, filterProgram);
    setVec3_forUniform_program(maxVector_, maxUniform, filterProgram);
    setVec3_forUniform_program(minOutputVector_, minOutputUniform, filterProgram);
    setVec3_forUniform_program(maxOutputVector_, maxOutputUniform, filterProgram);
}
