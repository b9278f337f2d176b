// RastelHueFilter: turns the hue in YIQ by hue, set in degrees (90) and kept in radians: the angle
// atan(Q, I) decreases by it at constant chroma.
#pragma once

#include "gpu/RastelFilter.h"

class RastelHueFilter : public RastelFilter {
public:
    RastelHueFilter();
    void init() override;

    float hue() const { return hue_; }
    void setHue(float newValue);

private:
    GLint hueUniform = -1;
    float hue_ = 90.0f;
};
