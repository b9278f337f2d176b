#pragma once

#include "gpu/Rastel3x3TextureSamplingFilter.h"

// RastelToonFilter: a cartoon look. A Sobel magnitude on the red channel of the 3 x 3
// neighbourhood finds edges; where it reaches threshold (0.2) the pixel is black, elsewhere its
// colour is posterised to quantizationLevels (10) steps: floor(c x q + 0.5) / q. Alpha is the
// centre's. The neighbour step follows the frame size unless set (see the 3 x 3 base).
class RastelToonFilter : public Rastel3x3TextureSamplingFilter {
public:
    RastelToonFilter();
    void init() override;

    float threshold() const { return threshold_; }
    void setThreshold(float newValue);
    float quantizationLevels() const { return quantizationLevels_; }
    void setQuantizationLevels(float newValue);

private:
    GLint thresholdUniform = -1;
    GLint quantizationLevelsUniform = -1;
    float threshold_ = 0.2f;
    float quantizationLevels_ = 10.0f;
};
