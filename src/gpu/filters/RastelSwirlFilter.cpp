/*
 * Twists the picture around a centre by rotating the sampling position, more strongly the closer a
 * pixel is to that centre. The setters keep a copy of each value and upload it to the shader.
 */
#include "gpu/filters/RastelSwirlFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// With angle 1, a pixel halfway to the radius has percent 0.5 and turns by 0.25 * 8 = 2 radians.
// The turn reaches 0 at the rim, so no seam shows there. Distances are in texture coordinates, so
// the area is an ellipse on a frame that is not square. A radius of 0 never enters the branch and
// so never divides.
const char* const kSwirlFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp vec2 center;
uniform highp float radius;
uniform highp float angle;

void main()
{
    highp vec2 textureCoordinateToUse = textureCoordinate;
    highp float dist = distance(center, textureCoordinate);
    if (dist < radius)
    {
        textureCoordinateToUse -= center;
        highp float percent = (radius - dist) / radius;
        highp float theta = percent * percent * angle * 8.0;
        highp float s = sin(theta);
        highp float c = cos(theta);
        textureCoordinateToUse = vec2(dot(textureCoordinateToUse, vec2(c, -s)), dot(textureCoordinateToUse, vec2(s, c)));
        textureCoordinateToUse += center;
    }
    gl_FragColor = texture2D(inputImageTexture, textureCoordinateToUse);
}
)";

}  // namespace

RastelSwirlFilter::RastelSwirlFilter() : RastelFilter(kSwirlFilterFragmentShaderString) {}

void RastelSwirlFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        radiusUniform = static_cast<GLint>(filterProgram->uniformIndex("radius"));
        angleUniform = static_cast<GLint>(filterProgram->uniformIndex("angle"));
        centerUniform = static_cast<GLint>(filterProgram->uniformIndex("center"));
    });
    // These calls come after the lookup because they upload through the locations found there.
    setRadius(0.5f);
    setAngle(1.0f);
    setCenter({0.5f, 0.5f});
}

void RastelSwirlFilter::setCenter(CGPoint newValue) {
    center_ = newValue;
    setPoint_forUniform_program(rotatedPoint_forRotation(newValue, inputRotation), centerUniform, filterProgram);
}

void RastelSwirlFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    RastelFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    // Starts from the stored, unturned centre, so repeated rotation changes do not build up.
    setCenter(center_);
}

void RastelSwirlFilter::setRadius(float newValue) {
    radius_ = newValue;
    setFloat_forUniform_program(newValue, radiusUniform, filterProgram);
}

void RastelSwirlFilter::setAngle(float newValue) {
    angle_ = newValue;
    setFloat_forUniform_program(newValue, angleUniform, filterProgram);
}
