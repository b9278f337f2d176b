// RastelTiltShiftFilter: sharp inside a horizontal band (topFocusLevel 0.4 to bottomFocusLevel 0.6
// of the height), blurred (Gaussian, blurRadiusInPixels 7) outside, with focusFallOffRate (0.2)
// of blending between.
#pragma once

#include "gpu/RastelFilterGroup.h"

class RastelGaussianBlurFilter;
class RastelTwoInputFilter;

class RastelTiltShiftFilter : public RastelFilterGroup {
public:
    RastelTiltShiftFilter() = default;
    void init() override;
    float blurRadiusInPixels() const;
    void setBlurRadiusInPixels(float newValue);
    float topFocusLevel() const { return topFocusLevel_; }
    void setTopFocusLevel(float newValue);
    float bottomFocusLevel() const { return bottomFocusLevel_; }
    void setBottomFocusLevel(float newValue);
    float focusFallOffRate() const { return focusFallOffRate_; }
    void setFocusFallOffRate(float newValue);

private:
    std::shared_ptr<RastelGaussianBlurFilter> blurFilter;
    std::shared_ptr<RastelTwoInputFilter> tiltShiftFilter;
    float topFocusLevel_ = 0.4f, bottomFocusLevel_ = 0.6f, focusFallOffRate_ = 0.2f;
};
