// RastelFastSelectiveFocusingFilter: a variant of the selective blur with two sharp circles. The
// blurred side runs saturation, a Gaussian blur and a luminance range stage at 1 / downsampling of
// the linear size; a focus stage keeps the sharp input inside either circle (circle 1 measured
// with x divided and y multiplied by aspectRatio about the image centre, circle 2 the other way
// round). The group also holds a sharpen filter that receives no frames, so sharpness has no
// effect on the output. aspectRatio follows the input (width / height) until set.
// Threads: setters from any thread; frames on the processing queue.
#pragma once

#include <memory>

#include "gpu/RastelFilter.h"
#include "gpu/RastelSelectiveFocusGroup.h"

class RastelGaussianBlurFilter;
class RastelLuminanceRangeFilter;
class RastelSaturationFilter;
class RastelSharpenFilter;
class RastelTwoInputFilter;

class RastelFastSelectiveFocusingFilter : public RastelSelectiveFocusGroup {
public:
    using CGPoint = platform::graphics::Point;

    RastelFastSelectiveFocusingFilter();
    void init() override;

    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;

    CGPoint excludeCirclePoint1() const { return excludeCirclePoint1_; }
    void setExcludeCirclePoint1(CGPoint newValue);
    float excludeCircleRadius1() const { return excludeCircleRadius1_; }
    void setExcludeCircleRadius1(float newValue);
    float excludeBlurSize1() const { return excludeBlurSize1_; }
    void setExcludeBlurSize1(float newValue);
    CGPoint excludeCirclePoint2() const { return excludeCirclePoint2_; }
    void setExcludeCirclePoint2(CGPoint newValue);
    float excludeCircleRadius2() const { return excludeCircleRadius2_; }
    void setExcludeCircleRadius2(float newValue);
    float excludeBlurSize2() const { return excludeBlurSize2_; }
    void setExcludeBlurSize2(float newValue);
    // Stored only; used at the next input size.
    float downsampling() const { return downsampling_; }
    void setDownsampling(float newValue) { downsampling_ = newValue; }

    float saturation() const;
    void setSaturation(float newValue);
    float sharpness() const;
    void setSharpness(float newValue);
    float rangeReductionFactor() const;
    void setRangeReductionFactor(float newValue);

private:
    std::shared_ptr<RastelSaturationFilter> saturationFilter;
    std::shared_ptr<RastelSharpenFilter> sharpenFilter;
    std::shared_ptr<RastelLuminanceRangeFilter> luminanceFilter;
    float downsampling_ = 2.0f;
    CGPoint excludeCirclePoint1_{0.5f, 1.0f};
    float excludeCircleRadius1_ = 0.375f;
    float excludeBlurSize1_ = 0.09375f;
    CGPoint excludeCirclePoint2_{0.5f, 0.5f};
    float excludeCircleRadius2_ = 0.375f;
    float excludeBlurSize2_ = 0.09375f;
};
