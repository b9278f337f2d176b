/*
 * Rounds each pixel's position to a cell of radius and angle around a center and samples the input
 * there. init finds the uniforms before it sends the defaults. A new rotation sends the center
 * again, as the uniform holds the turned point.
 */
#include "gpu/filters/RastelPolarPixellateFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// Coordinates run from -1 to 1 here, so a radius step of 0.05 is 0.025 of the texture; angles are
// in radians. A radius of 0.27 becomes 0.25 + 0.03 = 0.28. mod rounds towards minus infinity, so
// an angle of -0.02 goes to -0.05, not to 0.
const char* const kPolarPixellateFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp vec2 center;
uniform highp vec2 pixelSize;

void main()
{
    highp vec2 normCoord = 2.0 * textureCoordinate - 1.0;
    highp vec2 normCenter = 2.0 * center - 1.0;
    normCoord -= normCenter;
    highp float r = length(normCoord);
    highp float phi = atan(normCoord.y, normCoord.x);
    r = r - mod(r, pixelSize.x) + 0.03;
    phi = phi - mod(phi, pixelSize.y);
    normCoord.x = r * cos(phi);
    normCoord.y = r * sin(phi);
    normCoord += normCenter;
    highp vec2 textureCoordinateToUse = normCoord / 2.0 + 0.5;
    gl_FragColor = texture2D(inputImageTexture, textureCoordinateToUse);
}
)";

}  // namespace

RastelPolarPixellateFilter::RastelPolarPixellateFilter() : RastelFilter(kPolarPixellateFragmentShaderString) {}

void RastelPolarPixellateFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        centerUniform = static_cast<GLint>(filterProgram->uniformIndex("center"));
        pixelSizeUniform = static_cast<GLint>(filterProgram->uniformIndex("pixelSize"));
    });
    setCenter({0.5f, 0.5f});
    setPixelSize({0.05f, 0.05f});
}

void RastelPolarPixellateFilter::setCenter(CGPoint newValue) {
    center_ = newValue;
    setPoint_forUniform_program(rotatedPoint_forRotation(newValue, inputRotation), centerUniform, filterProgram);
}

void RastelPolarPixellateFilter::setPixelSize(CGSize newValue) {
    pixelSize_ = newValue;
    setSize_forUniform_program(newValue, pixelSizeUniform, filterProgram);
}

void RastelPolarPixellateFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    RastelFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    setCenter(center_);
}
