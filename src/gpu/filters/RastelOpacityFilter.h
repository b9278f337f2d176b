// RastelOpacityFilter: alpha x opacity (1); colour kept.
#pragma once

#include "gpu/RastelFilter.h"

// Location -1 is one that OpenGL ES silently ignores in uniform writes; opacityUniform starts
// there.
class RastelOpacityFilter : public RastelFilter {
public:
    RastelOpacityFilter();
    void init() override;

    float opacity() const { return opacity_; }
    void setOpacity(float newValue);

private:
    GLint opacityUniform = -1;
    float opacity_ = 1.0f;
};
