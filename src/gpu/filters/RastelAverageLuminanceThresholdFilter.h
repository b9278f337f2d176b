// RastelAverageLuminanceThresholdFilter: the luminance threshold set, each frame, to that frame's
// average luminance times thresholdMultiplier (1).
#pragma once

#include <atomic>

#include "gpu/RastelFilterGroup.h"

class RastelLuminosity;
class RastelLuminanceThresholdFilter;

class RastelAverageLuminanceThresholdFilter : public RastelFilterGroup {
public:
    RastelAverageLuminanceThresholdFilter() = default;
    void init() override;
    float thresholdMultiplier() const { return thresholdMultiplier_; }
    // Changes no threshold by itself; the value is used when the next luminosity result arrives.
    void setThresholdMultiplier(float newValue) { thresholdMultiplier_ = newValue; }

private:
    std::shared_ptr<RastelLuminosity> luminosityFilter;
    std::shared_ptr<RastelLuminanceThresholdFilter> luminanceThresholdFilter;
    // Atomic, so the multiplier can be set on one thread while the luminosity block reads it on
    // another.
    std::atomic<float> thresholdMultiplier_{1.0f};
};
