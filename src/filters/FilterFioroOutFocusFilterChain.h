// FilterFioroOutFocusFilterChain: blurs around the detected people. A reduced, blurred copy
// meets the sharp picture in the mask stage, which keeps each person's face and body sharp.
// The blur radius follows the smallest face (applyMinFaceWidth), from the chain's record.
#pragma once

#include <memory>

#include "filters/FilterFioroParam.h"
#include "gpu/RastelSelectiveFocusGroup.h"

class FilterFioroOutFocusMaskFilter;

class FilterFioroOutFocusFilterChain : public RastelSelectiveFocusGroup {
public:
    using CGPoint = platform::graphics::Point;

    FilterFioroOutFocusFilterChain(FilterFioroRecord record, CGSize frameBufferSize, CGSize blurBufferSize);
    void init() override;

    // Device orientation 1-4 to the masks' rotation code (1 -> 0, 2 -> 2, 3 -> 3, 4 -> 1, else 0).
    void setMaskRotation(int viewMode);
    void setVerticesAtIndex_facePointLT_facePointRB_bodyPointLT_bodyPointRB(int index, CGPoint faceLT, CGPoint faceRB,
                                                                          CGPoint bodyLT, CGPoint bodyRB);
    void setHumanCount(int count);
    // The inner blur radius, set directly from the smallest face width m (vertex space).
    void applyMinFaceWidth(float m);
    const std::shared_ptr<FilterFioroOutFocusMaskFilter>& maskFilter() const { return maskFilter_; }

private:
    FilterFioroRecord record_;
    std::shared_ptr<FilterFioroOutFocusMaskFilter> maskFilter_;
};
