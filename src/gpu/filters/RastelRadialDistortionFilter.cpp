/*
 * Keeps the centre, radius, scale and aspect ratio both as fields and as uniforms of the
 * subclass's shader, which does the actual moving of pixels. init finds the uniform locations and
 * sends the defaults; later changes of size or rotation send the values that depend on them again.
 */
#include "gpu/filters/RastelRadialDistortionFilter.h"

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

RastelRadialDistortionFilter::RastelRadialDistortionFilter(const char* shader, float defaultRadius)
    : RastelFilter(shader), defaultRadius_(defaultRadius), radius_(defaultRadius) {}

// The locations have to be found before the setters run. Values set before init are replaced by
// the defaults.
void RastelRadialDistortionFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        radiusUniform = static_cast<GLint>(filterProgram->uniformIndex("radius"));
        scaleUniform = static_cast<GLint>(filterProgram->uniformIndex("scale"));
        aspectRatioUniform = static_cast<GLint>(filterProgram->uniformIndex("aspectRatio"));
        centerUniform = static_cast<GLint>(filterProgram->uniformIndex("center"));
    });
    setRadius(defaultRadius_);
    setScale(0.5f);
    setCenter({0.5f, 0.5f});
}

void RastelRadialDistortionFilter::setCenter(CGPoint newValue) {
    center_ = newValue;
    // Only the uniform gets the turned point. Storing it in center_ would turn it a second time at
    // the next rotation change.
    setPoint_forUniform_program(rotatedPoint_forRotation(newValue, inputRotation), centerUniform, filterProgram);
}

void RastelRadialDistortionFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    // The base goes first, because both calls below read inputRotation.
    RastelFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    setCenter(center_);
    adjustAspectRatio();
}

void RastelRadialDistortionFilter::setAspectRatio(float newValue) {
    aspectRatio_ = newValue;
    setFloat_forUniform_program(newValue, aspectRatioUniform, filterProgram);
}

// For an input of 1280 x 720 the ratio is 720 / 1280 = 0.5625, or 1280 / 720 = 1.78 when the
// rotation swaps the sides. An empty size leaves the old ratio, which also avoids a division by
// zero.
void RastelRadialDistortionFilter::adjustAspectRatio() {
    if (inputTextureSize.width <= 0 || inputTextureSize.height <= 0) return;
    if (RastelRotationSwapsWidthAndHeight(inputRotation)) {
        setAspectRatio(inputTextureSize.width / inputTextureSize.height);
    } else {
        setAspectRatio(inputTextureSize.height / inputTextureSize.width);
    }
}

void RastelRadialDistortionFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    // Copied before the base call so that the test below can tell whether the size changed.
    const CGSize previous = inputTextureSize;
    RastelFilter::setInputSize_atIndex(newSize, textureIndex);
    if (!(previous == inputTextureSize) && newSize.width > 0 && newSize.height > 0) adjustAspectRatio();
}

void RastelRadialDistortionFilter::forceProcessingAtSize(CGSize frameSize) {
    RastelFilter::forceProcessingAtSize(frameSize);
    adjustAspectRatio();
}

void RastelRadialDistortionFilter::setRadius(float newValue) {
    radius_ = newValue;
    setFloat_forUniform_program(newValue, radiusUniform, filterProgram);
}

void RastelRadialDistortionFilter::setScale(float newValue) {
    scale_ = newValue;
    setFloat_forUniform_program(newValue, scaleUniform, filterProgram);
}
