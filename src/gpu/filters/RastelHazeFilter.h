// RastelHazeFilter: removes haze: d = distance (0.2) + slope (0) x the vertical texture
// coordinate; all four channels (c - d) / (1 - d), unguarded.
#pragma once

#include "gpu/RastelFilter.h"

class RastelHazeFilter : public RastelFilter {
public:
    RastelHazeFilter();
    void init() override;

    float distance() const { return distance_; }
    void setDistance(float newValue);
    float slope() const { return slope_; }
    void setSlope(float newValue);

private:
    GLint distanceUniform = -1;
    float distance_ = 0.2f;
    GLint slopeUniform = -1;
    float slope_ = 0.0f;
};
