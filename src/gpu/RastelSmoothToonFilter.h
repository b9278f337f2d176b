#pragma once

#include <memory>

#include "gpu/RastelFilterGroup.h"

class RastelGaussianBlurFilter;
class RastelToonFilter;

// RastelSmoothToonFilter: a Gaussian blur before the cartoon filter, so fine texture does not
// draw edges. Every property is the inner filters' own: blurRadiusInPixels (2 after init; below
// 0.5 the blur passes through and this is the plain cartoon filter), texelWidth, texelHeight,
// threshold (0.2) and quantizationLevels (10).
class RastelSmoothToonFilter : public RastelFilterGroup {
public:
    RastelSmoothToonFilter();
    void init() override;

    float blurRadiusInPixels() const;
    void setBlurRadiusInPixels(float newValue);
    float texelWidth() const;
    void setTexelWidth(float newValue);
    float texelHeight() const;
    void setTexelHeight(float newValue);
    float threshold() const;
    void setThreshold(float newValue);
    float quantizationLevels() const;
    void setQuantizationLevels(float newValue);

private:
    std::shared_ptr<RastelGaussianBlurFilter> blurFilter;
    std::shared_ptr<RastelToonFilter> toonFilter;
};
