// RastelLowPassFilter: an exponential moving average over frames: out(t) = mix(in(t), out(t - 1),
// filterStrength) (0.5), the previous output coming back through a one-frame buffer.
#pragma once

#include "gpu/RastelFilterGroup.h"

class RastelBuffer;
class RastelDissolveBlendFilter;

class RastelLowPassFilter : public RastelFilterGroup {
public:
    RastelLowPassFilter() = default;
    void init() override;
    float filterStrength() const;
    void setFilterStrength(float newValue);

private:
    std::shared_ptr<RastelBuffer> bufferFilter;
    std::shared_ptr<RastelDissolveBlendFilter> dissolveBlendFilter;
};
