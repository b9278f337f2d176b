// RastelAdaptiveThresholdFilter: white where the luminance reaches its local mean (a box blur of
// blurRadiusInPixels, 4) minus 0.05, else black; alpha 1.
#pragma once

#include "gpu/RastelFilterGroup.h"

class RastelBoxBlurFilter;

class RastelAdaptiveThresholdFilter : public RastelFilterGroup {
public:
    RastelAdaptiveThresholdFilter() = default;
    void init() override;
    float blurRadiusInPixels() const;
    void setBlurRadiusInPixels(float newValue);

private:
    std::shared_ptr<RastelBoxBlurFilter> boxBlurFilter;
};
