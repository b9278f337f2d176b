/*
 * Passes the two-input base class a shader that replaces each colour by one read from a tiled
 * lookup image, blending two tiles by the blue value.
 */
#include "gpu/RastelLookupFilter.h"

namespace {

// Blue 0.5 gives 31.5, an even mix of tile 31 (row 3, column 7) and tile 32 (row 4, column 0). Red
// 0 to 1 spans texels 0.5 to 63.5 of a tile, so linear filtering never reaches into the
// neighbouring tile.
const char* const kLookupFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;

uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;

// The position of colour (r, g) inside tile n, at the centres of its first and last texels.
highp vec2 tilePosition(highp float tile, highp float red, highp float green)
{
    highp float row = floor(tile / 8.0);
    highp float column = tile - row * 8.0;
    return vec2(column * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * red,
                row * 0.125 + 0.5 / 512.0 + (0.125 - 1.0 / 512.0) * green);
}

void main()
{
    highp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    highp float blueColor = textureColor.b * 63.0;

    lowp vec4 newColor1 = texture2D(inputImageTexture2, tilePosition(floor(blueColor), textureColor.r, textureColor.g));
    lowp vec4 newColor2 = texture2D(inputImageTexture2, tilePosition(ceil(blueColor), textureColor.r, textureColor.g));

    lowp vec4 newColor = mix(newColor1, newColor2, fract(blueColor));
    gl_FragColor = vec4(newColor.rgb, textureColor.w);
}
)";

}  // namespace

RastelLookupFilter::RastelLookupFilter() : RastelTwoInputFilter(kLookupFragmentShaderString) {}
