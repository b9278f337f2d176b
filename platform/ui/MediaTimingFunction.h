// platform::ui::MediaTimingFunction: stands in for the phone's media timing function: a cubic
// Bezier curve from (0, 0) to (1, 1) that maps an animation's elapsed fraction to its progress.
// Reproduced: the named functions with the phone's control points (linear; ease in 0.42, 0, 1, 1;
//   ease out 0, 0, 0.58, 1; ease in-ease out 0.42, 0, 0.58, 1; default 0.25, 0.1, 0.25, 1), custom
//   control points, and the control-point read-back.
// Values: evaluate(t) solves the curve for x = t (t clamped to 0..1) to within 1e-6 and answers y.
// Thread safety: immutable.
// Tests: tests/platform/ui/AnimationTest.cpp
#pragma once

#include <memory>
#include <string_view>

#include "platform/graphics/Geometry.h"

namespace platform::ui {

using graphics::CGFloat;

class MediaTimingFunction {
public:
    enum class Name { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

    static std::shared_ptr<MediaTimingFunction> functionWithName(Name name);
    // By the phone's name texts ("linear", "easeIn", "easeOut", "easeInEaseOut", "default");
    // nullptr for any other text.
    static std::shared_ptr<MediaTimingFunction> functionWithName(std::string_view name);
    static std::shared_ptr<MediaTimingFunction> functionWithControlPoints(CGFloat c1x, CGFloat c1y, CGFloat c2x,
                                                                         CGFloat c2y);

    MediaTimingFunction(CGFloat c1x, CGFloat c1y, CGFloat c2x, CGFloat c2y);

    // Index 0 is (0, 0), 1 and 2 the control points, 3 is (1, 1).
    graphics::Point controlPointAtIndex(int index) const;
    double evaluate(double t) const;

private:
    double c1x_, c1y_, c2x_, c2y_;
};

}  // namespace platform::ui
