#pragma once

#include <memory>

#include "gpu/RastelFilterGroup.h"

class RastelSaturationFilter;
class RastelGaussianBlurFilter;
class RastelLuminanceRangeFilter;

// RasteliOSBlurFilter: a frosted-glass group. Saturation, then a Gaussian blur run at 1 /
// downsampling of the linear size, then a luminance range stage that scales back up to the input
// size. Defaults: radius 12, saturation 1, downsampling 8, range reduction 0.
// Threads: built on any thread; frames and sizes arrive on the processing queue.
class RasteliOSBlurFilter : public RastelFilterGroup {
public:
    RasteliOSBlurFilter();
    void init() override;

    // Sets the stage sizes for this input size, then hands it to the group.
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;

    float blurRadiusInPixels() const;
    void setBlurRadiusInPixels(float newValue);
    float saturation() const;
    void setSaturation(float newValue);
    float downsampling() const { return downsampling_; }
    void setDownsampling(float newValue) { downsampling_ = newValue; }
    float rangeReductionFactor() const;
    void setRangeReductionFactor(float newValue);

private:
    std::shared_ptr<RastelSaturationFilter> saturationFilter;
    std::shared_ptr<RastelGaussianBlurFilter> blurFilter;
    std::shared_ptr<RastelLuminanceRangeFilter> luminanceRangeFilter;
    float downsampling_ = 8.0f;
};
