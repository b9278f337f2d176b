/*
 * Subtracts an even or vertically sloping haze level from the picture and stretches what is left
 * back to full range. init finds the two uniform locations, then applies the defaults through the
 * same setters callers use.
 */
#include "gpu/filters/RastelHazeFilter.h"

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// With d = 0.2, a channel at 0.2 drops to 0, 0.6 becomes 0.5 and 1 stays 1. A slope of 0.1 raises
// d to 0.3 where y is 1.
const char* const kHazeFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp float hazeDistance;
uniform highp float slope;

void main()
{
    highp vec4 c = texture2D(inputImageTexture, textureCoordinate);
    highp float d = textureCoordinate.y * slope + hazeDistance;
    gl_FragColor = (c - d) / (1.0 - d);
}
)";

}  // namespace

RastelHazeFilter::RastelHazeFilter() : RastelFilter(kHazeFilterFragmentShaderString) {}

void RastelHazeFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        distanceUniform = static_cast<GLint>(filterProgram->uniformIndex("hazeDistance"));
        slopeUniform = static_cast<GLint>(filterProgram->uniformIndex("slope"));
    });
    // Both uploads need the locations looked up above.
    setDistance(0.2f);
    setSlope(0.0f);
}

void RastelHazeFilter::setDistance(float newValue) {
    distance_ = newValue;
    setFloat_forUniform_program(newValue, distanceUniform, filterProgram);
}

void RastelHazeFilter::setSlope(float newValue) {
    slope_ = newValue;
    setFloat_forUniform_program(newValue, slopeUniform, filterProgram);
}
