/*
 * Turns colour into luminance with one shader, and overrides the render step so that input already
 * flagged monochrome leaves early instead of reaching the base class's draw.
 */
#include "gpu/filters/RastelGrayscaleFilter.h"

namespace {

// The weights add up to 1, so white stays white and greys keep their level; pure green becomes
// 0.7154 and pure blue only 0.0721.
const char* const kLuminanceFragmentShaderString = R"(
precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
const highp vec3 W = vec3(0.2125, 0.7154, 0.0721);

void main()
{
    lowp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    float luminance = dot(textureColor.rgb, W);
    gl_FragColor = vec4(vec3(luminance), textureColor.a);
}
)";

}  // namespace

RastelGrayscaleFilter::RastelGrayscaleFilter() : RastelFilter(kLuminanceFragmentShaderString) {}

void RastelGrayscaleFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                           const GLfloat* textureCoordinates) {
    if (currentlyReceivingMonochromeInput()) {
        // A skipped render still gives its input back.
        unlockInputFramebuffers();
        return;
    }
    RastelFilter::renderToTextureWithVertices_textureCoordinates(vertices, textureCoordinates);
}
