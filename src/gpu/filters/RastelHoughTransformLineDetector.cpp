/*
 * Finds lines by chaining an edge filter, a line accumulator and a peak filter, then reading the
 * peaks back to the CPU. When the peak filter finishes a frame, its completion block starts the
 * readback, which turns each lit pixel into a slope and intercept and calls the client's block.
 * The pixel buffer and line list are members used again from frame to frame, and init must run
 * before the threshold accessors, because they forward to the peak filter it creates.
 */
#include "gpu/filters/RastelHoughTransformLineDetector.h"

#include <GLES2/gl2.h>

#include "gpu/RastelContext.h"
#include "gpu/RastelFramebuffer.h"
#include "gpu/filters/RastelParallelCoordinateLineTransformFilter.h"
#include "gpu/filters/RastelThresholdEdgeDetectionFilter.h"
#include "gpu/filters/RastelThresholdedNonMaximumSuppressionFilter.h"
#include "platform/gl/PixelTransfer.h"

namespace {

// 1023 pairs take 2046 floats, which fits the 2048 allocated for linesArray; raising this means
// enlarging that array too.
constexpr unsigned kMaximumLines = 1023;

}  // namespace

void RastelHoughTransformLineDetector::init() {
    RastelFilterGroup::init();
    const bool framebufferReads = useFramebufferReads_.value_or(RastelContext::deviceSupportsFramebufferReads());
    thresholdEdgeDetectionFilter = RastelMake<RastelThresholdEdgeDetectionFilter>();
    thresholdEdgeDetectionFilter->setThreshold(0.4f);
    thresholdEdgeDetectionFilter->setEdgeStrength(1.0f);
    parallelCoordinateLineTransformFilter = RastelMake<RastelParallelCoordinateLineTransformFilter>(framebufferReads);
    nonMaximumSuppressionFilter = RastelMake<RastelThresholdedNonMaximumSuppressionFilter>(framebufferReads);
    addFilter(thresholdEdgeDetectionFilter);
    addFilter(parallelCoordinateLineTransformFilter);
    addFilter(nonMaximumSuppressionFilter);
    // The peak filter keeps this block and the detector keeps the filter, so a strong pointer here
    // would form a cycle and neither would be freed. shared_from_this also requires the detector
    // to be owned by a shared_ptr already.
    std::weak_ptr<RastelHoughTransformLineDetector> weakSelf =
        std::static_pointer_cast<RastelHoughTransformLineDetector>(shared_from_this());
    nonMaximumSuppressionFilter->setFrameProcessingCompletionBlock([weakSelf](const std::shared_ptr<RastelOutput>&, MediaTime frameTime) {
        if (auto self = weakSelf.lock()) self->extractLineParametersFromImageAtFrameTime(frameTime);
    });
    thresholdEdgeDetectionFilter->addTarget(parallelCoordinateLineTransformFilter);
    parallelCoordinateLineTransformFilter->addTarget(nonMaximumSuppressionFilter);
    setInitialFilters({thresholdEdgeDetectionFilter});
    setTerminalFilter(nonMaximumSuppressionFilter);
    setLineDetectionThreshold(0.8f);
}

unsigned RastelHoughTransformLineDetector::linesFromPixels(const std::uint8_t* pixels, int width, int height,
                                                           GLfloat* lines) {
    unsigned count = 0;
    // Pixels are scanned row by row from row 0, so once the list is full, peaks in later rows are
    // dropped.
    for (int i = 0; i < width * height && count < kMaximumLines; ++i) {
        if (pixels[i * 4] == 0) continue;
        // Column and row map to -1 up to just under 1: in a 4 x 4 image, column 3 and row 3 give X
        // = 0.5, Y = 0.5, hence slope 1 - 2 = -1 and intercept 1.
        const double X = 2.0 * (i % width) / width - 1.0, Y = 2.0 * (i / width) / height - 1.0;
        double slope, intercept;
        // Both other branches divide by X, so this band around 0 keeps the divisor away from zero
        // and their slopes within about 19 either way.
        if (X > -0.05 && X < 0.05) {
            slope = 100000.0;
            intercept = Y;
        } else if (X <= -0.05) {
            slope = -1.0 / X - 1.0;
            intercept = Y / X;
        } else {
            slope = 1.0 - 1.0 / X;
            intercept = Y / X;
        }
        lines[count * 2] = static_cast<GLfloat>(slope);
        lines[count * 2 + 1] = static_cast<GLfloat>(intercept);
        ++count;
    }
    return count;
}

void RastelHoughTransformLineDetector::extractLineParametersFromImageAtFrameTime(MediaTime frameTime) {
    const auto size = nonMaximumSuppressionFilter->outputFrameSize();
    const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    if (linesArray.empty()) linesArray.assign(2048, 0.0f);
    // Negative dimensions count as 0, which skips the readback below but still calls the block,
    // with no lines.
    const std::size_t bytes = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 4;
    if (rawImagePixels.size() != bytes) rawImagePixels.assign(bytes, 0);
    RastelRunOnProcessingQueueSync([&] {
        if (auto framebuffer = nonMaximumSuppressionFilter->framebufferForOutput()) framebuffer->activateFramebuffer();
        unsigned count = 0;
        if (bytes) {
            platform::gl::readPixels(0, 0, width, height, GL_RGBA, rawImagePixels.data());
            count = linesFromPixels(rawImagePixels.data(), width, height, linesArray.data());
        }
        if (linesDetectedBlock) linesDetectedBlock(linesArray.data(), count, frameTime);
    });
}

float RastelHoughTransformLineDetector::lineDetectionThreshold() const { return nonMaximumSuppressionFilter->threshold(); }

void RastelHoughTransformLineDetector::setLineDetectionThreshold(float newValue) {
    nonMaximumSuppressionFilter->setThreshold(newValue);
}

void RastelHoughTransformLineDetector::setLinesDetectedBlock(LinesDetectedBlock block) {
    // Swapped on the processing queue, where extraction also calls it; capturing by reference
    // works because the call waits for completion.
    RastelRunOnProcessingQueueSync([&] { linesDetectedBlock = std::move(block); });
}
