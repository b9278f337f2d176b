// RastelHoughTransformLineDetector: finds straight lines: threshold edges (0.4), the parallel-
// coordinate accumulator, and local maxima of the count above lineDetectionThreshold (0.8), read
// back and handed to linesDetectedBlock as (slope, intercept) pairs in device coordinates (slope
// 100000 for a vertical line at x = intercept), at most 1023, on the processing queue. The list is
// reused for the next frame.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "gpu/RastelFilterGroup.h"

class RastelThresholdEdgeDetectionFilter;
class RastelParallelCoordinateLineTransformFilter;
class RastelThresholdedNonMaximumSuppressionFilter;

class RastelHoughTransformLineDetector : public RastelFilterGroup {
public:
    using LinesDetectedBlock = std::function<void(const GLfloat* lineArray, unsigned linesDetected, MediaTime frameTime)>;

    // The accumulator counts in its shader when framebuffer reads are asked for (by default as the
    // device allows).
    explicit RastelHoughTransformLineDetector(std::optional<bool> useFramebufferReads = std::nullopt)
        : useFramebufferReads_(useFramebufferReads) {}
    void init() override;

    void extractLineParametersFromImageAtFrameTime(MediaTime frameTime);
    float lineDetectionThreshold() const;
    void setLineDetectionThreshold(float newValue);
    // Stored only: the edge filter's threshold is set once, at creation.
    float edgeThreshold() const { return edgeThreshold_; }
    void setEdgeThreshold(float newValue) { edgeThreshold_ = newValue; }
    void setLinesDetectedBlock(LinesDetectedBlock block);
    bool wantsMonochromeInput() override { return false; }

    // The line list from a w x h frame of RGBA bytes: every pixel whose red byte is not 0, at
    // most 1023.
    static unsigned linesFromPixels(const std::uint8_t* pixels, int width, int height, GLfloat* lines);

private:
    std::optional<bool> useFramebufferReads_;
    std::shared_ptr<RastelThresholdEdgeDetectionFilter> thresholdEdgeDetectionFilter;
    std::shared_ptr<RastelParallelCoordinateLineTransformFilter> parallelCoordinateLineTransformFilter;
    std::shared_ptr<RastelThresholdedNonMaximumSuppressionFilter> nonMaximumSuppressionFilter;
    std::vector<GLfloat> linesArray;
    std::vector<std::uint8_t> rawImagePixels;
    LinesDetectedBlock linesDetectedBlock;
    float edgeThreshold_ = 0.0f;
};
