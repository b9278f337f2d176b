// FilterFioroRectBlurFilter: keeps a straight band sharp and blurs the rest. The band runs
// through pointA along the direction of pointB (C turned a quarter about A, in a space whose y
// is scaled by the aspect ratio); within |C - A| / 2 of that line the picture is sharp, beyond
// |C - A| fully blurred, smoothly between. The aspect ratio is only stored (default 4/3).
#pragma once

#include "gpu/RastelSelectiveFocusGroup.h"

class FilterFioroRectBlurFilter : public RastelSelectiveFocusGroup {
public:
    using CGPoint = platform::graphics::Point;

    // initWithFrameBufferSize:blurBufferSize: (pixels).
    FilterFioroRectBlurFilter(CGSize frameBufferSize, CGSize blurBufferSize);
    void init() override;

    void setAspectRatio(float newValue) override { aspectRatio_ = newValue; }
    CGPoint pointA() const { return pointA_; }
    CGPoint pointB() const { return pointB_; }
    CGPoint pointC() const { return pointC_; }
    void setPointAPoint(CGPoint point);
    // Stores C and derives B from A, C and the aspect ratio.
    void setPointBPoint(CGPoint point);
    void setDebugMode(bool newValue);

private:
    CGPoint pointA_{0.5f, 0.5f};
    CGPoint pointB_;
    CGPoint pointC_{0.5f, 0.2f};
    bool debugMode_ = false;
};
