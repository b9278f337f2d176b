/*
 * Multiplies colour by a power of two in a fragment shader and passes the input on undrawn when
 * the factor is 1; setExposure changes the getter's value at once and the render's value on the
 * processing queue.
 */
#include "gpu/RastelExposureFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

const char* const kExposureFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D inputImageTexture;
uniform highp float exposure;

void main()
{
    highp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(textureColor.rgb * pow(2.0, exposure), textureColor.w);
}
)";

}  // namespace

RastelExposureFilter::RastelExposureFilter() : RastelFilter(kExposureFragmentShaderString) {}

void RastelExposureFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) exposureUniform = static_cast<GLint>(filterProgram->uniformIndex("exposure"));
    });
    setExposure(0.0f);
}

void RastelExposureFilter::setExposure(float newValue) {
    exposure_ = newValue;
    setFloat_forUniform_program(exposure_, exposureUniform, filterProgram);
    // Queued after the uniform's update, so a frame queued earlier still tests the exposure it
    // draws with.
    runUniformUpdate([newValue](RastelFilter& filter) { static_cast<RastelExposureFilter&>(filter).drawnExposure_ = newValue; });
}

void RastelExposureFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                          const GLfloat* textureCoordinates) {
    // Forwarding can decline, for instance on a rotated input; the frame is then drawn with factor
    // 1.
    if (drawnExposure_ == 0.0f && forwardInputAsOutput()) return;
    RastelFilter::renderToTextureWithVertices_textureCoordinates(vertices, textureCoordinates);
}
