/*
 * Draws the input as if seen through a ball, by bending a straight view ray at each pixel and
 * sampling where it points. The shader needs the frame's aspect ratio to keep the ball round, so
 * size and rotation changes both lead to adjustAspectRatio. Each setter stores its value and then
 * uploads it, which is why init finds the uniform locations before calling them. The centre is
 * uploaded again whenever the input rotation changes.
 */
#include "gpu/filters/RastelSphereRefractionFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

const char* const kSphereRefractionFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp vec2 center;
uniform highp float radius;
uniform highp float aspectRatio;
uniform highp float refractiveIndex;

void main()
{
    highp vec2 textureCoordinateToUse = vec2(textureCoordinate.x, (textureCoordinate.y * aspectRatio + 0.5 - 0.5 * aspectRatio));
    highp float distanceFromCenter = distance(center, textureCoordinateToUse);
    lowp float checkForPresenceWithinSphere = step(distanceFromCenter, radius);
    distanceFromCenter = distanceFromCenter / radius;
    highp float normalizedDepth = radius * sqrt(1.0 - distanceFromCenter * distanceFromCenter);
    highp vec3 sphereNormal = normalize(vec3(textureCoordinateToUse - center, normalizedDepth));
    highp vec3 refractedVector = refract(vec3(0.0, 0.0, -1.0), sphereNormal, refractiveIndex);
    gl_FragColor = texture2D(inputImageTexture, (refractedVector.xy + 1.0) * 0.5) * checkForPresenceWithinSphere;
}
)";

}  // namespace

RastelSphereRefractionFilter::RastelSphereRefractionFilter()
    : RastelSphereRefractionFilter(kSphereRefractionFragmentShaderString) {}

// The clear background is set here, so a subclass that passes its own shader gets it as well.
RastelSphereRefractionFilter::RastelSphereRefractionFilter(std::string fragmentShaderString)
    : RastelFilter(std::move(fragmentShaderString)) {
    setBackgroundColorRed_green_blue_alpha(0.0f, 0.0f, 0.0f, 0.0f);
}

void RastelSphereRefractionFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        radiusUniform = static_cast<GLint>(filterProgram->uniformIndex("radius"));
        refractiveIndexUniform = static_cast<GLint>(filterProgram->uniformIndex("refractiveIndex"));
        aspectRatioUniform = static_cast<GLint>(filterProgram->uniformIndex("aspectRatio"));
        centerUniform = static_cast<GLint>(filterProgram->uniformIndex("center"));
    });
    setRadius(0.25f);
    setRefractiveIndex(0.71f);
    setCenter({0.5f, 0.5f});
}

void RastelSphereRefractionFilter::setCenter(CGPoint newValue) {
    center_ = newValue;
    setPoint_forUniform_program(rotatedPoint_forRotation(newValue, inputRotation), centerUniform, filterProgram);
}

// The base class stores the rotation first, as both following calls read inputRotation. Passing
// center_ back in turns the original point afresh, so rotations do not add up.
void RastelSphereRefractionFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    RastelFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    setCenter(center_);
    adjustAspectRatio();
}

void RastelSphereRefractionFilter::setAspectRatio(float newValue) {
    aspectRatio_ = newValue;
    setFloat_forUniform_program(newValue, aspectRatioUniform, filterProgram);
}

// An input size of 720 x 1280 gives 1280 / 720 = 1.78, or 720 / 1280 = 0.5625 under a rotation
// that swaps the sides. An empty size keeps the previous ratio and avoids dividing by zero.
void RastelSphereRefractionFilter::adjustAspectRatio() {
    if (inputTextureSize.width <= 0 || inputTextureSize.height <= 0) return;
    if (RastelRotationSwapsWidthAndHeight(inputRotation)) {
        setAspectRatio(inputTextureSize.width / inputTextureSize.height);
    } else {
        setAspectRatio(inputTextureSize.height / inputTextureSize.width);
    }
}

void RastelSphereRefractionFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    // The old size must be copied before the base call, which may replace it. A repeated identical
    // size then leaves a ratio set through setAspectRatio alone.
    const CGSize previous = inputTextureSize;
    RastelFilter::setInputSize_atIndex(newSize, textureIndex);
    if (!(previous == inputTextureSize) && newSize.width > 0 && newSize.height > 0) adjustAspectRatio();
}

void RastelSphereRefractionFilter::forceProcessingAtSize(CGSize frameSize) {
    RastelFilter::forceProcessingAtSize(frameSize);
    adjustAspectRatio();
}

void RastelSphereRefractionFilter::setRadius(float newValue) {
    radius_ = newValue;
    setFloat_forUniform_program(newValue, radiusUniform, filterProgram);
}

void RastelSphereRefractionFilter::setRefractiveIndex(float newValue) {
    refractiveIndex_ = newValue;
    setFloat_forUniform_program(newValue, refractiveIndexUniform, filterProgram);
}
