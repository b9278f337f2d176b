/*
 * Supplies a shader that cuts the image into coarse cells and paints each in the nearest of four
 * fixed colours.
 */
#include "gpu/filters/RastelCGAColorspaceFilter.h"

namespace {

// Subtracting the remainder moves a coordinate to its cell's lower edge, so x = 0.507 samples at
// 0.505 and the whole cell shares one colour. Distances include alpha. Ties go to black, then
// white, then cyan, then magenta: opaque mid grey is about 0.73 from both cyan and magenta and
// 0.87 from black and white, so it becomes cyan.
const char* const kCGAColorspaceFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;

void main()
{
    highp vec2 sampleDivisor = vec2(1.0 / 200.0, 1.0 / 320.0);
    highp vec2 samplePos = textureCoordinate - mod(textureCoordinate, sampleDivisor);
    highp vec4 color = texture2D(inputImageTexture, samplePos);
    mediump vec4 colorCyan = vec4(85.0 / 255.0, 1.0, 1.0, 1.0);
    mediump vec4 colorMagenta = vec4(1.0, 85.0 / 255.0, 1.0, 1.0);
    mediump vec4 colorWhite = vec4(1.0, 1.0, 1.0, 1.0);
    mediump vec4 colorBlack = vec4(0.0, 0.0, 0.0, 1.0);
    mediump float blackDistance = distance(color, colorBlack);
    mediump float whiteDistance = distance(color, colorWhite);
    mediump float magentaDistance = distance(color, colorMagenta);
    mediump float cyanDistance = distance(color, colorCyan);
    mediump vec4 finalColor;
    mediump float colorDistance = min(magentaDistance, cyanDistance);
    colorDistance = min(colorDistance, whiteDistance);
    colorDistance = min(colorDistance, blackDistance);
    if (colorDistance == blackDistance) finalColor = colorBlack;
    else if (colorDistance == whiteDistance) finalColor = colorWhite;
    else if (colorDistance == cyanDistance) finalColor = colorCyan;
    else finalColor = colorMagenta;
    gl_FragColor = finalColor;
}
)";

}  // namespace

RastelCGAColorspaceFilter::RastelCGAColorspaceFilter() : RastelFilter(kCGAColorspaceFilterFragmentShaderString) {}
