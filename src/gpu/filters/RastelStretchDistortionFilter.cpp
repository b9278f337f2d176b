/*
 * Magnifies the area around a centre point by sampling closer to that point than the pixel being
 * drawn. The centre is stored unturned and uploaded again after each rotation change.
 */
#include "gpu/filters/RastelStretchDistortionFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// Offsets from the centre are measured per axis on a -1 to 1 scale, with the sign set aside and
// restored later. Up to 0.25 they are halved, from 0.5 they are kept, and smoothstep blends
// between. With the centre at 0.5, x = 0.6 is an offset of 0.2, becomes 0.1 and samples at 0.55.
const char* const kStretchDistortionFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp vec2 center;

void main()
{
    highp vec2 normCoord = 2.0 * textureCoordinate - 1.0;
    highp vec2 normCenter = 2.0 * center - 1.0;
    normCoord -= normCenter;
    mediump vec2 s = sign(normCoord);
    normCoord = abs(normCoord);
    normCoord = 0.5 * normCoord + 0.5 * smoothstep(0.25, 0.5, normCoord) * normCoord;
    normCoord = s * normCoord;
    normCoord += normCenter;
    mediump vec2 textureCoordinateToUse = normCoord / 2.0 + 0.5;
    gl_FragColor = texture2D(inputImageTexture, textureCoordinateToUse);
}
)";

}  // namespace

RastelStretchDistortionFilter::RastelStretchDistortionFilter() : RastelFilter(kStretchDistortionFilterFragmentShaderString) {}

void RastelStretchDistortionFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        centerUniform = static_cast<GLint>(filterProgram->uniformIndex("center"));
    });
    setCenter({0.5f, 0.5f});
}

void RastelStretchDistortionFilter::setCenter(CGPoint newValue) {
    center_ = newValue;
    setPoint_forUniform_program(rotatedPoint_forRotation(newValue, inputRotation), centerUniform, filterProgram);
}

void RastelStretchDistortionFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    // The rotation has to be stored before setCenter, which turns the point by inputRotation.
    RastelFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    setCenter(center_);
}


