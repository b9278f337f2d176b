#include "gpu/filters/RastelBulgeDistortionFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

const char* const kBulgeDistortionFilterFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp vec2 center;
uniform highp float aspectRatio;
uniform highp float radius;
uniform highp float scale;

void main()
{
    highp vec2 textureCoordinateToUse = vec2(textureCoordinate.x, (textureCoordinate.y * aspectRatio + 0.5 - 0.5 * aspectRatio));
    highp float dist = distance(center, textureCoordinateToUse);
    textureCoordinateToUse = textureCoordinate;
    if (dist < radius)
    {
        textureCoordinateToUse -= center;
        highp float percent = 1.0 - ((radius - dist) / radius) * scale;
        percent = percent * percent;
        textureCoordinateToUse = textureCoordinateToUse * percent;
        textureCoordinateToUse += center;
    }
    gl_FragColor = texture2D(inputImageTexture, textureCoordinateToUse);
}
)";

}  // namespace

RastelBulgeDistortionFilter::RastelBulgeDistortionFilter() : RastelFilter(kBulgeDistortionFilterFragmentShaderString) {}

void RastelBulgeDistortionFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        radiusUniform = static_cast<GLint>(filterProgram->uniformIndex("radius"));
        scaleUniform = static_cast<GLint>(filterProgram->uniformIndex("scale"));
        aspectRatioUniform = static_cast<GLint>(filterProgram->uniformIndex("aspectRatio"));
        centerUniform = static_cast<GLint>(filterProgram->uniformIndex("center"));
    });
    setRadius(0.25f);
    setScale(0.5f);
    setCenter({0.5f, 0.5f});
}

void RastelBulgeDistortionFilter::setCenter(CGPoint newValue) {
    center_ = newValue;
    setPoint_forUniform_program(rotatedPoint_forRotation(newValue, inputRotation), centerUniform, filterProgram);
}

void RastelBulgeDistortionFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    RastelFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    setCenter(center_);
    adjustAspectRatio();
}

void RastelBulgeDistortionFilter::setAspectRatio(float newValue) {
    aspectRatio_ = newValue;
    setFloat_forUniform_program(newValue, aspectRatioUniform, filterProgram);
}

void RastelBulgeDistortionFilter::adjustAspectRatio() {
    if (inputTextureSize.width <= 0 || inputTextureSize.height <= 0) return;
    if (RastelRotationSwapsWidthAndHeight(inputRotation)) {
        setAspectRatio(inputTextureSize.width / inputTextureSize.height);
    } else {
        setAspectRatio(inputTextureSize.height / inputTextureSize.width);
    }
}

void RastelBulgeDistortionFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    const CGSize previous = inputTextureSize;
    RastelFilter::setInputSize_atIndex(newSize, textureIndex);
    if (!(previous == inputTextureSize) && newSize.width > 0 && newSize.height > 0) adjustAspectRatio();
}

void RastelBulgeDistortionFilter::forceProcessingAtSize(CGSize frameSize) {
    RastelFilter::forceProcessingAtSize(frameSize);
    adjustAspectRatio();
}

void RastelBulgeDistortionFilter::setRadius(float newValue) {
    radius_ = newValue;
    setFloat_forUniform_program(newValue, radiusUniform, filterProgram);
}

void RastelBulgeDistortionFilter::setScale(float newValue) {
    scale_ = newValue;
    setFloat_forUniform_program(newValue, scaleUniform, filterProgram);
}
