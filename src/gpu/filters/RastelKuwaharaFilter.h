// RastelKuwaharaFilter: paint-like smoothing that keeps edges: of the four (r + 1) x (r + 1)
// windows around each pixel (radius r, 3; steps fixed at 1/768 and 1/1024 whatever the size), the
// one of least colour variance gives its mean; alpha 1. Radius up to 8.
#pragma once

#include <string>

#include "gpu/RastelFilter.h"

class RastelKuwaharaFilter : public RastelFilter {
public:
    RastelKuwaharaFilter();
    void init() override;
    unsigned radius() const { return radius_; }
    void setRadius(unsigned newValue);

    // The shader for windows tried in the given order (quadrant signs of i and j), reading the
    // radius from the uniform "radius" or, when fixedRadius is above 0, that constant.
    static std::string shaderForWindowOrder(const int (&order)[4][2], int fixedRadius);

private:
    GLint radiusUniform = -1;
    unsigned radius_ = 3;
};
