/*
 * Draws the base image with an alpha computed from the mask and lets fixed-function blending
 * combine it with what the framebuffer already holds.
 */
#include "gpu/filters/RastelMaskFilter.h"

#include <GLES2/gl2.h>

namespace {

// The base's own alpha is ignored: a white mask texel with alpha 0.5 gives 0.5, whatever the base
// holds.
const char* const kMaskFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

void main()
{
    lowp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    lowp vec4 maskColor = texture2D(inputImageTexture2, textureCoordinate2);
    lowp float newAlpha = dot(maskColor.rgb, vec3(0.33333334, 0.33333334, 0.33333334)) * maskColor.a;
    gl_FragColor = vec4(textureColor.rgb, newAlpha);
}
)";

}  // namespace

RastelMaskFilter::RastelMaskFilter() : RastelTwoInputFilter(kMaskFragmentShaderString) {}

void RastelMaskFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                      const GLfloat* textureCoordinates) {
    // Blending is context state, so it is on only around the inherited draw. Left enabled, it
    // would also mix later draws with old framebuffer contents.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    RastelTwoInputFilter::renderToTextureWithVertices_textureCoordinates(vertices, textureCoordinates);
    glDisable(GL_BLEND);
}
