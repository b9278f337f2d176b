// RastelPolkaDotFilter: the pixellate grid drawn as coloured dots (dotScaling 0.9 of the cell) on
// black.
#pragma once

#include "gpu/filters/RastelPixellateFilter.h"

class RastelPolkaDotFilter : public RastelPixellateFilter {
public:
    RastelPolkaDotFilter();
    void init() override;
    float dotScaling() const { return dotScaling_; }
    void setDotScaling(float newValue);

private:
    GLint dotScalingUniform = -1;
    float dotScaling_ = 0.9f;
};
