// RastelBrightnessFilter: rgb + brightness (0); alpha kept.
#pragma once

#include "gpu/RastelFilter.h"

class RastelBrightnessFilter : public RastelFilter {
public:
    RastelBrightnessFilter();
    void init() override;

    float brightness() const { return brightness_; }
    void setBrightness(float newValue);

private:
    // Stays -1 until init finds the uniform, and GL ignores writes to that location.
    GLint brightnessUniform = -1;
    float brightness_ = 0.0f;
};
