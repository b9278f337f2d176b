/*
 * Draws one dot per pixellation cell, coloured by the sample at the cell's middle. Cell size and
 * aspect ratio handling come from the base class; this class adds the dot size, sent once the base
 * init and its own uniform lookup are done.
 */
#include "gpu/filters/RastelPolkaDotFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// step returns 1 while the distance is at most the dot's radius: width 0.05 and scaling 0.9 give
// 0.0225, so a pixel 0.02 away is coloured and one 0.024 away is black. Both points are squeezed
// in y first, which keeps the dots round. Alpha is kept outside the dots too.
const char* const kPolkaDotFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp float fractionalWidthOfPixel;
uniform highp float aspectRatio;
uniform highp float dotScaling;

void main()
{
    highp vec2 sampleDivisor = vec2(fractionalWidthOfPixel, fractionalWidthOfPixel / aspectRatio);
    highp vec2 samplePos = textureCoordinate - mod(textureCoordinate, sampleDivisor) + 0.5 * sampleDivisor;
    highp vec2 textureCoordinateToUse = vec2(textureCoordinate.x, (textureCoordinate.y * aspectRatio + 0.5 - 0.5 * aspectRatio));
    highp vec2 adjustedSamplePos = vec2(samplePos.x, (samplePos.y * aspectRatio + 0.5 - 0.5 * aspectRatio));
    highp float distanceFromSamplePoint = distance(adjustedSamplePos, textureCoordinateToUse);
    lowp float checkForPresenceWithinDot = step(distanceFromSamplePoint, (fractionalWidthOfPixel * 0.5) * dotScaling);
    lowp vec4 inputColor = texture2D(inputImageTexture, samplePos);
    gl_FragColor = vec4(inputColor.rgb * checkForPresenceWithinDot, inputColor.a);
}
)";

}  // namespace

RastelPolkaDotFilter::RastelPolkaDotFilter() : RastelPixellateFilter(kPolkaDotFragmentShaderString, 0.05f) {}

void RastelPolkaDotFilter::init() {
    RastelPixellateFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (filterProgram) dotScalingUniform = static_cast<GLint>(filterProgram->uniformIndex("dotScaling"));
    });
    setDotScaling(0.9f);
}

void RastelPolkaDotFilter::setDotScaling(float newValue) {
    dotScaling_ = newValue;
    setFloat_forUniform_program(newValue, dotScalingUniform, filterProgram);
}
