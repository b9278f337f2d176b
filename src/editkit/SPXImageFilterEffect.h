// SPXImageFilterEffect: the out-focus and vignette settings of a still photo. Types -1 (none)
// when new, every other value zero. Copy with copy(); isImageChanged tells whether another
// effect would give a different picture.
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

class SPXImageFilterEffect : public platform::foundation::Object {
public:
    using CGPoint = platform::graphics::Point;
    using CGSize = platform::graphics::Size;

    std::vector<CGPoint> outFocusingPoints;  // the band's two points (type 1)
    int outFocusingType = -1;                // -1 none, 0 circle, 1 band
    CGPoint outFocusingCenter;
    float outFocusingRadius = 0;
    int outFocusingPower = 0;  // 0-100
    int vignettingType = -1;   // -1 none, else the vignette number
    CGPoint vignettingCenter;
    CGSize vignettingSize;
    int vignettingPower = 0;  // 0-100

    std::shared_ptr<SPXImageFilterEffect> copy() const;
    bool isImageChanged(const std::shared_ptr<SPXImageFilterEffect>& other) const;
};
