/*
 * Redraws an image as diagonal black lines whose number depends on luminance. The shader tests
 * each pixel against up to four line families, while the setters supply the spacing and thickness,
 * both in texture coordinates rather than pixels.
 */
#include "gpu/filters/RastelCrosshatchFilter.h"

#include <algorithm>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// A luminance of 0.4 is below 1, 0.75 and 0.5 but not 0.3, so three families are drawn; pure white
// gets none. The sum x + y and the difference x - y give the two diagonals, and the last two
// families sit half a spacing between the first two. If lineWidth reaches the spacing, a family
// covers its whole area.
const char* const kCrosshatchFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp float crossHatchSpacing;
uniform highp float lineWidth;
const highp vec3 W = vec3(0.2125, 0.7154, 0.0721);

void main()
{
    highp float luminance = dot(texture2D(inputImageTexture, textureCoordinate).rgb, W);
    lowp vec4 colorToDisplay = vec4(1.0, 1.0, 1.0, 1.0);
    if (luminance < 1.00 && mod(textureCoordinate.x + textureCoordinate.y, crossHatchSpacing) <= lineWidth) colorToDisplay = vec4(0.0, 0.0, 0.0, 1.0);
    if (luminance < 0.75 && mod(textureCoordinate.x - textureCoordinate.y, crossHatchSpacing) <= lineWidth) colorToDisplay = vec4(0.0, 0.0, 0.0, 1.0);
    if (luminance < 0.50 && mod(textureCoordinate.x + textureCoordinate.y - (crossHatchSpacing / 2.0), crossHatchSpacing) <= lineWidth) colorToDisplay = vec4(0.0, 0.0, 0.0, 1.0);
    if (luminance < 0.3 && mod(textureCoordinate.x - textureCoordinate.y - (crossHatchSpacing / 2.0), crossHatchSpacing) <= lineWidth) colorToDisplay = vec4(0.0, 0.0, 0.0, 1.0);
    gl_FragColor = colorToDisplay;
}
)";

}  // namespace

RastelCrosshatchFilter::RastelCrosshatchFilter() : RastelFilter(kCrosshatchFragmentShaderString) {}

void RastelCrosshatchFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        crossHatchSpacingUniform = static_cast<GLint>(filterProgram->uniformIndex("crossHatchSpacing"));
        lineWidthUniform = static_cast<GLint>(filterProgram->uniformIndex("lineWidth"));
    });
    setCrossHatchSpacing(0.03f);
    setLineWidth(0.003f);
}

void RastelCrosshatchFilter::setCrossHatchSpacing(float newValue) {
    // Until an input size is known, a width of 2048 stands in for it. The floor is worked out at
    // the time of this call, not when the input changes later.
    const float width = inputTextureSize.width > 0 ? inputTextureSize.width : 2048.0f;
    // At width 1000 a request of 0.0005 is raised to 0.001. The floor also keeps the spacing above
    // zero, which mod() in the shader needs.
    crossHatchSpacing_ = std::max(newValue, 1.0f / width);
    setFloat_forUniform_program(crossHatchSpacing_, crossHatchSpacingUniform, filterProgram);
}

void RastelCrosshatchFilter::setLineWidth(float newValue) {
    lineWidth_ = newValue;
    setFloat_forUniform_program(newValue, lineWidthUniform, filterProgram);
}
