// RastelHighPassFilter: the difference blend of each frame and its low-pass (filterStrength 0.5):
// what changed from the recent frames.
#pragma once

#include "gpu/RastelFilterGroup.h"

class RastelLowPassFilter;
class RastelDifferenceBlendFilter;

class RastelHighPassFilter : public RastelFilterGroup {
public:
    RastelHighPassFilter() = default;
    void init() override;
    float filterStrength() const;
    void setFilterStrength(float newValue);

private:
    std::shared_ptr<RastelLowPassFilter> lowPassFilter;
    std::shared_ptr<RastelDifferenceBlendFilter> differenceBlendFilter;
};
