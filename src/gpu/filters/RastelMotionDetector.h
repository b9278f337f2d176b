// RastelMotionDetector: finds what moves: pixels farther than 0.2 in colour from the frame's
// low-pass (lowPassFilterStrength 0.5) count as moving; motionDetectionBlock gets their centroid
// (texture coordinates), the fraction of moving pixels and the frame time, on the processing
// queue. With nothing moving the centroid is (0, 0) and the intensity 0.
#pragma once

#include <functional>
#include <mutex>

#include "gpu/RastelFilterGroup.h"

class RastelAverageColor;
class RastelLowPassFilter;
class RastelTwoInputFilter;

class RastelMotionDetector : public RastelFilterGroup {
public:
    using MotionDetectionBlock = std::function<void(platform::graphics::Point, float, MediaTime)>;

    RastelMotionDetector() = default;
    void init() override;
    float lowPassFilterStrength() const;
    void setLowPassFilterStrength(float newValue);
    void setMotionDetectionBlock(MotionDetectionBlock block);

private:
    std::shared_ptr<RastelLowPassFilter> lowPassFilter;
    std::shared_ptr<RastelTwoInputFilter> frameComparisonFilter;
    std::shared_ptr<RastelAverageColor> averageColor;
    std::mutex blockMutex_;
    MotionDetectionBlock motionDetectionBlock;
};
