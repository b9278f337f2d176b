#pragma once

#include "gpu/RastelFilter.h"

// RastelRGBFilter: multiplies each colour channel by its own factor (1.0 each by default), alpha
// kept. Not clamped.
class RastelRGBFilter : public RastelFilter {
public:
    RastelRGBFilter();
    void init() override;

    float red() const { return red_; }
    void setRed(float newValue);
    float green() const { return green_; }
    void setGreen(float newValue);
    float blue() const { return blue_; }
    void setBlue(float newValue);

private:
    GLint redUniform = -1;
    GLint greenUniform = -1;
    GLint blueUniform = -1;
    float red_ = 1.0f;
    float green_ = 1.0f;
    float blue_ = 1.0f;
};
