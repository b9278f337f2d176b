/*
 * Recolours a picture through a lookup map: each map texel encodes a pixel position, and the
 * shader fetches the first input there. The position is divided by the size uniform, so
 * setSizeInPixels must supply the map's side after init() has found that uniform.
 */
#include "gpu/filters/RastelVoronoiConsumerFilter.h"

#include <cmath>
#include <cstdio>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "platform/foundation/Log.h"

namespace {

// Blue selects a 256-pixel block in a grid 8 blocks wide, red and green the place inside it. For z
// = 10, yoff is 1 and xoff 2, adding 256 to y and 512 to x.
const char* const kVoronoiConsumerFragmentShaderString = R"(
precision highp float;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform vec2 size;
varying vec2 textureCoordinate;

vec2 getCoordFromColor(vec4 color)
{
    float z = color.z * 256.0;
    float yoff = floor(z / 8.0);
    float xoff = mod(z, 8.0);
    float x = color.x * 256.0 + xoff * 256.0;
    float y = color.y * 256.0 + yoff * 256.0;
    return vec2(x, y) / size;
}

void main()
{
    vec4 colorLoc = texture2D(inputImageTexture2, textureCoordinate);
    vec4 color = texture2D(inputImageTexture, getCoordFromColor(colorLoc));
    gl_FragColor = color;
}
)";

}  // namespace

RastelVoronoiConsumerFilter::RastelVoronoiConsumerFilter() : RastelTwoInputFilter(kVoronoiConsumerFragmentShaderString) {}

void RastelVoronoiConsumerFilter::init() {
    RastelTwoInputFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) sizeUniform = static_cast<GLint>(filterProgram->uniformIndex("size"));
    });
}

void RastelVoronoiConsumerFilter::setSizeInPixels(CGSize newValue) {
    // Stored before the checks, so the getter also returns a size that was refused.
    sizeInPixels_ = newValue;
    const double widthLog = std::log2(newValue.width), heightLog = std::log2(newValue.height);
    if (widthLog != heightLog) {
        platform::foundation::log("Voronoi point texture must be square");
        return;
    }
    // A whole log2 means a power of two: 512 gives 9 and passes, 500 gives about 8.97 and is
    // refused.
    if (widthLog != std::floor(widthLog) || heightLog != std::floor(heightLog)) {
        char text[128];
        std::snprintf(text, sizeof text, "Voronoi point texture must be a power of 2.  Texture size %f, %f",
                      newValue.width, newValue.height);
        platform::foundation::log(text);
        return;
    }
    setSize_forUniform_program(newValue, sizeUniform, filterProgram);
}
