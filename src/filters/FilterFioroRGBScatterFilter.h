// FilterFioroRGBScatterFilter: shifts red one way and blue the other, horizontally, by a tenth of
// max(faceDistance, 0.25) of the picture width; the first face's distance from the centre
// (1.5 x, kept only up to 0.4) sets the shift.
#pragma once

#include "gpu/RastelFilter.h"

class FilterFioroRGBScatterFilter : public RastelFilter {
public:
    using CGPoint = platform::graphics::Point;

    FilterFioroRGBScatterFilter();
    void init() override;

    float faceDistance() const { return faceDistance_; }
    // Face and body boxes in vertex space; only index 0 counts.
    void setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(int index, CGPoint faceLT, CGPoint faceRB,
                                                                          CGPoint bodyLT, CGPoint bodyRB);
    void setHumanCount(int) {}

private:
    float faceDistance_ = 0;
};
