/*
 * Limits the pixellation of its base class to a circle, adding a center and a radius to the cell
 * width and aspect ratio it inherits. center_ stays in the caller's orientation while the uniform
 * gets the point turned for the current input rotation, so a change of rotation has to send it
 * again.
 */
#include "gpu/filters/RastelPixellatePositionFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// The y axis is squeezed about 0.5 before the distance is taken: at aspect ratio 0.75, y = 1
// becomes 0.875, so distances are in units of the width on both axes. The cells themselves use the
// unsqueezed coordinate.
const char* const kPixellatePositionFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp float fractionalWidthOfPixel;
uniform highp float aspectRatio;
uniform lowp vec2 pixelateCenter;
uniform highp float pixelateRadius;

void main()
{
    highp vec2 textureCoordinateToUse = vec2(textureCoordinate.x, (textureCoordinate.y * aspectRatio + 0.5 - 0.5 * aspectRatio));
    highp float dist = distance(pixelateCenter, textureCoordinateToUse);
    if (dist < pixelateRadius)
    {
        highp vec2 sampleDivisor = vec2(fractionalWidthOfPixel, fractionalWidthOfPixel / aspectRatio);
        highp vec2 samplePos = textureCoordinate - mod(textureCoordinate, sampleDivisor) + 0.5 * sampleDivisor;
        gl_FragColor = texture2D(inputImageTexture, samplePos);
    }
    else
    {
        gl_FragColor = texture2D(inputImageTexture, textureCoordinate);
    }
}
)";

}  // namespace

RastelPixellatePositionFilter::RastelPixellatePositionFilter()
    : RastelPixellateFilter(kPixellatePositionFragmentShaderString, 0.05f) {}

void RastelPixellatePositionFilter::init() {
    RastelPixellateFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        centerUniform = static_cast<GLint>(filterProgram->uniformIndex("pixelateCenter"));
        radiusUniform = static_cast<GLint>(filterProgram->uniformIndex("pixelateRadius"));
    });
    setCenter({0.5f, 0.5f});
    setRadius(0.25f);
}

void RastelPixellatePositionFilter::setCenter(CGPoint newValue) {
    center_ = newValue;
    setPoint_forUniform_program(rotatedPoint_forRotation(newValue, inputRotation), centerUniform, filterProgram);
}

void RastelPixellatePositionFilter::setRadius(float newValue) {
    radius_ = newValue;
    setFloat_forUniform_program(newValue, radiusUniform, filterProgram);
}

void RastelPixellatePositionFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    RastelFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    // Needs the new rotation already stored. It starts from the unturned center_, so turns do not
    // pile up over repeated calls.
    setCenter(center_);
    adjustAspectRatio();
}
