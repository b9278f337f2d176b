// RastelPosterizeFilter: all four channels quantised to colorLevels (10) steps: floor(c n + 0.5) /
// n.
#pragma once

#include "gpu/RastelFilter.h"

class RastelPosterizeFilter : public RastelFilter {
public:
    RastelPosterizeFilter();
    void init() override;

    unsigned colorLevels() const { return colorLevels_; }
    void setColorLevels(unsigned newValue);

private:
    GLint colorLevelsUniform = -1;
    unsigned colorLevels_ = 10;
};
