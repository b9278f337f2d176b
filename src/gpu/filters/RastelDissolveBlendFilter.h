// RastelDissolveBlendFilter: the dissolve: all four channels mixed from the base to the overlay by
// mix (0.5).
#pragma once

#include "gpu/RastelTwoInputFilter.h"

class RastelDissolveBlendFilter : public RastelTwoInputFilter {
public:
    RastelDissolveBlendFilter();
    void init() override;

    float mix() const { return mix_; }
    void setMix(float newValue);

private:
    GLint mixUniform = -1;
    float mix_ = 0.5f;
};
