/*
 * Runs each pixel through a matrix and an intensity, both kept as members and passed on to shader
 * uniforms by their setters. The setters use stored uniform locations, so init fetches these on
 * the processing queue before it sets the defaults.
 */
#include "gpu/RastelColorMatrixFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The matrix arrives untransposed: its rows are the shader matrix's columns, so the row vector
// times the matrix gives the dot product with each row.
const char* const kColorMatrixFragmentShaderString = R"(
varying highp vec2 textureCoordinate;

uniform sampler2D inputImageTexture;
uniform lowp mat4 colorMatrix;
uniform lowp float intensity;

void main()
{
    lowp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    lowp vec4 outputColor = textureColor * colorMatrix;
    gl_FragColor = (intensity * outputColor) + ((1.0 - intensity) * textureColor);
}
)";

}  // namespace

RastelColorMatrixFilter::RastelColorMatrixFilter() : RastelFilter(kColorMatrixFragmentShaderString) {}

void RastelColorMatrixFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        colorMatrixUniform = static_cast<GLint>(filterProgram->uniformIndex("colorMatrix"));
        intensityUniform = static_cast<GLint>(filterProgram->uniformIndex("intensity"));
    });
    setIntensity(1.0f);
    // Only the diagonal is written, so the other twelve entries must start at zero for colours to
    // stay unchanged.
    GPUMatrix4x4 identity;
    identity.one.one = identity.two.two = identity.three.three = identity.four.four = 1.0f;
    setColorMatrix(identity);
}

void RastelColorMatrixFilter::setColorMatrix(const GPUMatrix4x4& newValue) {
    colorMatrix_ = newValue;
    setMatrix4f_forUniform_program(colorMatrix_, colorMatrixUniform, filterProgram);
}

// With intensity 0.25, a channel of 0.4 that the matrix turns into 0.8 comes out as 0.25 x 0.8 +
// 0.75 x 0.4 = 0.5.
void RastelColorMatrixFilter::setIntensity(float newValue) {
    intensity_ = newValue;
    setFloat_forUniform_program(intensity_, intensityUniform, filterProgram);
}
