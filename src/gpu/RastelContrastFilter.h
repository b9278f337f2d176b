#pragma once

#include "gpu/RastelFilter.h"

// RastelContrastFilter: (rgb - 0.5) x contrast + 0.5, alpha kept. Contrast 1 (the default) is the
// identity; a negative contrast inverts around mid-grey. Not clamped.
class RastelContrastFilter : public RastelFilter {
public:
    RastelContrastFilter();
    void init() override;

    float contrast() const { return contrast_; }
    void setContrast(float newValue);

private:
    GLint contrastUniform = -1;
    float contrast_ = 1.0f;
};
