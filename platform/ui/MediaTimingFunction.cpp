/*
 * Maps an elapsed fraction to a progress value along a cubic Bezier curve. Both name overloads and
 * the custom control points end in the constructor, which makes the numbers usable. evaluate then
 * searches for the curve parameter whose x equals the input and reads y at that same parameter.
 */
#include "platform/ui/MediaTimingFunction.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// One coordinate of the cubic Bezier with end points 0 and 1.
double bezier(double t, double c1, double c2) {
    // The end point at 0 adds no term and the one at 1 adds the bare cube. With t = 0.5, c1 = 0.42
    // and c2 = 1 the sum is 0.1575 + 0.375 + 0.125 = 0.6575.
    double u = 1 - t;
    return 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t;
}

// Derivative of bezier with respect to t, the divisor of the Newton step in evaluate.
double bezierSlope(double t, double c1, double c2) {
    double u = 1 - t;
    return 3 * u * u * c1 + 6 * u * t * (c2 - c1) + 3 * t * t * (1 - c2);
}

}  // namespace

std::shared_ptr<MediaTimingFunction> MediaTimingFunction::functionWithName(Name name) {
    switch (name) {
        // x and y get the same polynomial here, so y equals x at every parameter: at 0.25 both are
        // 0.15625.
        case Name::Linear: return functionWithControlPoints(0, 0, 1, 1);
        case Name::EaseIn: return functionWithControlPoints(0.42f, 0, 1, 1);
        case Name::EaseOut: return functionWithControlPoints(0, 0, 0.58f, 1);
        case Name::EaseInEaseOut: return functionWithControlPoints(0.42f, 0, 0.58f, 1);
        case Name::Default: return functionWithControlPoints(0.25f, 0.1f, 0.25f, 1);
    }
    return nullptr;
}

std::shared_ptr<MediaTimingFunction> MediaTimingFunction::functionWithName(std::string_view name) {
    if (name == "linear") return functionWithName(Name::Linear);
    if (name == "easeIn") return functionWithName(Name::EaseIn);
    if (name == "easeOut") return functionWithName(Name::EaseOut);
    if (name == "easeInEaseOut") return functionWithName(Name::EaseInEaseOut);
    if (name == "default") return functionWithName(Name::Default);
    return nullptr;
}

std::shared_ptr<MediaTimingFunction> MediaTimingFunction::functionWithControlPoints(CGFloat c1x, CGFloat c1y,
                                                                                   CGFloat c2x, CGFloat c2y) {
    return std::make_shared<MediaTimingFunction>(c1x, c1y, c2x, c2y);
}

// A control value that is not finite falls back to the linear curve's. This has to happen before
// the clamp, which would let NaN through. y is not clamped, so a curve may overshoot 0..1.
MediaTimingFunction::MediaTimingFunction(CGFloat c1x, CGFloat c1y, CGFloat c2x, CGFloat c2y)
    // x control points outside 0..1 would make the curve fold back on itself in time.
    : c1x_(std::clamp<double>(std::isfinite(c1x) ? c1x : 0, 0, 1)),
      c1y_(std::isfinite(c1y) ? c1y : 0),
      c2x_(std::clamp<double>(std::isfinite(c2x) ? c2x : 1, 0, 1)),
      c2y_(std::isfinite(c2y) ? c2y : 1) {}

graphics::Point MediaTimingFunction::controlPointAtIndex(int index) const {
    switch (index) {
        case 0: return {0, 0};
        case 1: return {static_cast<CGFloat>(c1x_), static_cast<CGFloat>(c1y_)};
        case 2: return {static_cast<CGFloat>(c2x_), static_cast<CGFloat>(c2y_)};
        default: return {1, 1};
    }
}

double MediaTimingFunction::evaluate(double t) const {
    // Written as a negation so that NaN also answers 0.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    // Newton steps from x = t, then bisection if they do not settle.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        double err = bezier(s, c1x_, c2x_) - t;
        if (std::fabs(err) < 1e-7) return bezier(s, c1y_, c2y_);
        double slope = bezierSlope(s, c1x_, c2x_);
        // Dividing by a nearly flat slope would throw the step far off, so bisection takes over.
        if (std::fabs(slope) < 1e-6) break;
        s -= err / slope;
        if (s < 0 || s > 1) break;
    }
    double lo = 0, hi = 1;
    s = t;
    // With both x control points in 0..1, x never falls as s grows, so halving the interval closes
    // in on the solution.
    for (int i = 0; i < 60; ++i) {
        double x = bezier(s, c1x_, c2x_);
        if (std::fabs(x - t) < 1e-7) break;
        if (x < t) lo = s;
        else hi = s;
        s = (lo + hi) / 2;
    }
    return bezier(s, c1y_, c2y_);
}

}  // namespace platform::ui
