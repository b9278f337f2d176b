/*
 * Darkens or tints an image towards its edges with one fragment shader. init() looks up the
 * uniform locations and then applies the defaults through the setters, each of which stores its
 * value for the getter and sends it to the program.
 */
#include "gpu/RastelVignetteFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// With the defaults, a pixel at d = 0.525 lies halfway between 0.3 and 0.75, so percent is 0.5 and
// the colour is an even mix. Keep start below end: GLSL leaves smoothstep undefined otherwise.
const char* const kVignetteFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D inputImageTexture;
uniform lowp vec2 vignetteCenter;
uniform lowp vec3 vignetteColor;
uniform highp float vignetteStart;
uniform highp float vignetteEnd;
uniform highp float vignetteWeight;

void main()
{
    lowp vec4 sourceImageColor = texture2D(inputImageTexture, textureCoordinate);
    highp float d = distance(textureCoordinate, vec2(vignetteCenter.x, vignetteCenter.y));
    highp float percent = smoothstep(vignetteStart, vignetteEnd, d);
    gl_FragColor = vec4(mix(sourceImageColor.rgb, vignetteColor, percent * vignetteWeight), sourceImageColor.a);
}
)";

}  // namespace

RastelVignetteFilter::RastelVignetteFilter() : RastelFilter(kVignetteFragmentShaderString) {}

void RastelVignetteFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        // Without a program the locations stay -1.
        if (!filterProgram) return;
        vignetteCenterUniform = static_cast<GLint>(filterProgram->uniformIndex("vignetteCenter"));
        vignetteColorUniform = static_cast<GLint>(filterProgram->uniformIndex("vignetteColor"));
        vignetteStartUniform = static_cast<GLint>(filterProgram->uniformIndex("vignetteStart"));
        vignetteEndUniform = static_cast<GLint>(filterProgram->uniformIndex("vignetteEnd"));
        vignetteWeightUniform = static_cast<GLint>(filterProgram->uniformIndex("vignetteWeight"));
    });
    // Sent after the lookup, because the setters need the locations. Uniforms are 0 after linking,
    // and a weight of 0 would leave the image unchanged.
    setVignetteCenter({0.5f, 0.5f});
    setVignetteColor({0.0f, 0.0f, 0.0f});
    setVignetteStart(0.3f);
    setVignetteEnd(0.75f);
    setVignetteWeight(1.0f);
}

void RastelVignetteFilter::setVignetteCenter(CGPoint newValue) {
    vignetteCenter_ = newValue;
    setPoint_forUniform_program(newValue, vignetteCenterUniform, filterProgram);
}

void RastelVignetteFilter::setVignetteColor(GPUVector3 newValue) {
    vignetteColor_ = newValue;
    setVec3_forUniform_program(newValue, vignetteColorUniform, filterProgram);
}

void RastelVignetteFilter::setVignetteStart(float newValue) {
    vignetteStart_ = newValue;
    setFloat_forUniform_program(newValue, vignetteStartUniform, filterProgram);
}

void RastelVignetteFilter::setVignetteEnd(float newValue) {
    vignetteEnd_ = newValue;
    setFloat_forUniform_program(newValue, vignetteEndUniform, filterProgram);
}

// Not clamped: 0 turns the effect off, 1 reaches the full colour at the end distance, and larger
// values overshoot it.
void RastelVignetteFilter::setVignetteWeight(float newValue) {
    vignetteWeight_ = newValue;
    setFloat_forUniform_program(newValue, vignetteWeightUniform, filterProgram);
}
