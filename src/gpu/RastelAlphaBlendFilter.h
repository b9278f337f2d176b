#pragma once

#include "gpu/RastelTwoInputFilter.h"

// RastelAlphaBlendFilter: lays the second input over the first by its own alpha scaled by mix:
// rgb = mix(first.rgb, second.rgb, second.a x mix); alpha stays the first input's. mix 0.5 by
// default; a fully transparent second input leaves the first unchanged.
class RastelAlphaBlendFilter : public RastelTwoInputFilter {
public:
    RastelAlphaBlendFilter();
    void init() override;

    float mix() const { return mix_; }
    void setMix(float newValue);

private:
    GLint mixUniform = -1;
    float mix_ = 0.5f;
};
