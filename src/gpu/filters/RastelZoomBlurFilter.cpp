/*
 * Blurs along lines running through a centre point, more strongly the farther a pixel lies from
 * it. The setters store each value and forward it to the shader. The centre also depends on the
 * input rotation, so a rotation change sends it again.
 */
#include "gpu/filters/RastelZoomBlurFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The weights add up to 0.18 + 2 x (0.15 + 0.12 + 0.09 + 0.05) = 1, which keeps brightness. For x
// = 0.9, centre 0.5 and blurSize 1 the step is -0.004, so the outer taps are at 0.884 and 0.916.
// At the centre the step is 0 and the pixel stays sharp.
const char* const kZoomBlurFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp vec2 blurCenter;
uniform highp float blurSize;

void main()
{
    highp vec2 samplingOffset = 1.0 / 100.0 * (blurCenter - textureCoordinate) * blurSize;
    lowp vec4 fragmentColor = texture2D(inputImageTexture, textureCoordinate) * 0.18;
    fragmentColor += texture2D(inputImageTexture, textureCoordinate + samplingOffset) * 0.15;
    fragmentColor += texture2D(inputImageTexture, textureCoordinate + (2.0 * samplingOffset)) * 0.12;
    fragmentColor += texture2D(inputImageTexture, textureCoordinate + (3.0 * samplingOffset)) * 0.09;
    fragmentColor += texture2D(inputImageTexture, textureCoordinate + (4.0 * samplingOffset)) * 0.05;
    fragmentColor += texture2D(inputImageTexture, textureCoordinate - samplingOffset) * 0.15;
    fragmentColor += texture2D(inputImageTexture, textureCoordinate - (2.0 * samplingOffset)) * 0.12;
    fragmentColor += texture2D(inputImageTexture, textureCoordinate - (3.0 * samplingOffset)) * 0.09;
    fragmentColor += texture2D(inputImageTexture, textureCoordinate - (4.0 * samplingOffset)) * 0.05;
    gl_FragColor = fragmentColor;
}
)";

}  // namespace

RastelZoomBlurFilter::RastelZoomBlurFilter() : RastelFilter(kZoomBlurFragmentShaderString) {}

void RastelZoomBlurFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        blurSizeUniform = static_cast<GLint>(filterProgram->uniformIndex("blurSize"));
        blurCenterUniform = static_cast<GLint>(filterProgram->uniformIndex("blurCenter"));
    });
    setBlurSize(1.0f);
    setBlurCenter({0.5f, 0.5f});
}

void RastelZoomBlurFilter::setBlurSize(float newValue) {
    blurSize_ = newValue;
    setFloat_forUniform_program(newValue, blurSizeUniform, filterProgram);
}

void RastelZoomBlurFilter::setBlurCenter(CGPoint newValue) {
    // The unrotated point is stored, so sending it again after a rotation change does not add one
    // turn to another.
    blurCenter_ = newValue;
    setPoint_forUniform_program(rotatedPoint_forRotation(newValue, inputRotation), blurCenterUniform, filterProgram);
}

void RastelZoomBlurFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    // The base class goes first because setBlurCenter reads inputRotation.
    RastelFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    setBlurCenter(blurCenter_);
}
