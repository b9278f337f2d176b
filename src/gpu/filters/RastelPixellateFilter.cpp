/*
 * Snaps texture coordinates to the middle of a grid cell, so a whole cell shows one sample. The
 * cell width comes from the caller and the cell height from the aspect ratio, which is worked out
 * again when the input's size or rotation changes or a size is forced. The overrides call the base
 * class first, because adjustAspectRatio reads the size and rotation it stores.
 */
#include "gpu/filters/RastelPixellateFilter.h"

#include <algorithm>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"

namespace {

// For a 640 x 480 input and width 0.05 the aspect ratio is 0.75, so a cell is 0.05 by 0.0667, or
// 32 x 32 pixels. An x of 0.12 loses its remainder 0.02 and gains half a cell, 0.025, giving
// 0.125.
const char* const kPixellationFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform highp float fractionalWidthOfPixel;
uniform highp float aspectRatio;

void main()
{
    highp vec2 sampleDivisor = vec2(fractionalWidthOfPixel, fractionalWidthOfPixel / aspectRatio);
    highp vec2 samplePos = textureCoordinate - mod(textureCoordinate, sampleDivisor) + 0.5 * sampleDivisor;
    gl_FragColor = texture2D(inputImageTexture, samplePos);
}
)";

}  // namespace

RastelPixellateFilter::RastelPixellateFilter() : RastelPixellateFilter(kPixellationFragmentShaderString, 0.05f) {}

RastelPixellateFilter::RastelPixellateFilter(std::string fragmentShaderString, float defaultWidth)
    : RastelFilter(std::move(fragmentShaderString)), defaultWidth_(defaultWidth) {}

void RastelPixellateFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        fractionalWidthOfAPixelUniform = static_cast<GLint>(filterProgram->uniformIndex("fractionalWidthOfPixel"));
        aspectRatioUniform = static_cast<GLint>(filterProgram->uniformIndex("aspectRatio"));
    });
    setFractionalWidthOfAPixel(defaultWidth_);
}

void RastelPixellateFilter::setFractionalWidthOfAPixel(float newValue) {
    // Before an input size is known, 2048 stands in for the width. At 640 pixels the floor is
    // 0.0015625, so a request for 0.001 is raised to that.
    const float width = inputTextureSize.width > 0 ? inputTextureSize.width : 2048.0f;
    fractionalWidthOfAPixel_ = std::max(newValue, 1.0f / width);
    setFloat_forUniform_program(fractionalWidthOfAPixel_, fractionalWidthOfAPixelUniform, filterProgram);
}

void RastelPixellateFilter::setAspectRatio(float newValue) {
    aspectRatio_ = newValue;
    setFloat_forUniform_program(newValue, aspectRatioUniform, filterProgram);
}

void RastelPixellateFilter::adjustAspectRatio() {
    // Avoids a division by zero; the former ratio stays in place until a usable size arrives.
    if (inputTextureSize.width <= 0 || inputTextureSize.height <= 0) return;
    if (RastelRotationSwapsWidthAndHeight(inputRotation)) {
        setAspectRatio(inputTextureSize.width / inputTextureSize.height);
    } else {
        setAspectRatio(inputTextureSize.height / inputTextureSize.width);
    }
}

void RastelPixellateFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    // Copied before the base call, which may change inputTextureSize; the ratio is worked out
    // again just when the stored size differs.
    const CGSize previous = inputTextureSize;
    RastelFilter::setInputSize_atIndex(newSize, textureIndex);
    if (!(previous == inputTextureSize) && newSize.width > 0 && newSize.height > 0) adjustAspectRatio();
}

void RastelPixellateFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    RastelFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    adjustAspectRatio();
}

void RastelPixellateFilter::forceProcessingAtSize(CGSize frameSize) {
    RastelFilter::forceProcessingAtSize(frameSize);
    adjustAspectRatio();
}
