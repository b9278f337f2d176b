// RastelFASTCornerDetectionFilter: a placeholder for a FAST corner detector: an empty group whatever
// the variant (its member slots stay empty).
#pragma once

#include "gpu/RastelFilterGroup.h"

class RastelFASTCornerDetectionFilter : public RastelFilterGroup {
public:
    // initWithFASTDetectorVariant:
    explicit RastelFASTCornerDetectionFilter(int variant = 1) : variant_(variant) {}
    int variant() const { return variant_; }

private:
    int variant_;
    std::shared_ptr<RastelOutput> luminanceReductionFilter, featureDetectionFilter, nonMaximumSuppressionFilter;
};
