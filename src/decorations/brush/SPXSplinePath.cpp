/*
 * Builds a smoothed path from touch points and gives the brush styles their shared stroking,
 * filling and comparing. Each fed point shifts a window of four, newest in p_[0], and the curve
 * type decides how the next segment is worked out from it. Segments go into path_, which
 * strokePass and fillWith later draw into the current graphics context. A stroke begins with
 * moveToPoint, because it fills the window with the start point that the first segments rely on.
 */
#include "decorations/brush/SPXSplinePath.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"

using platform::graphics::BitmapContext;
using platform::graphics::BlendMode;
using platform::graphics::CGFloat;
using platform::graphics::Size;

namespace {

using Point = platform::graphics::Point;

float length(Point v) { return std::hypot(v.x, v.y); }

Point unit(Point v) {
    const float l = length(v);
    // Two equal points have no direction; returning zero avoids a division by zero that would put
    // NaN into the path.
    if (l == 0) return {0, 0};
    return {v.x / l, v.y / l};
}

// Exact zero serves as the mark for a control point not set yet, the value setupWithStartPoint
// gives cp_.
bool isZero(Point p) { return p.x == 0 && p.y == 0; }

}  // namespace

SPXSplinePath::SPXSplinePath() { setupWithStartPoint({0, 0}); }

void SPXSplinePath::setPath(const platform::graphics::Path& path) {
    path_ = path;
    setupWithStartPoint({0, 0});
}

// ---- Window ----

void SPXSplinePath::setupWithStartPoint(Point point) {
    updatedCount_ = 0;
    startPoint_ = point;
    // Filling all four places with the start keeps points of an earlier stroke from bending the
    // first segments of this one.
    for (auto& p : p_) p = point;
    cp_[0] = cp_[1] = Point{0, 0};
}

void SPXSplinePath::updatePoint(Point point) {
    ++updatedCount_;
    // The shift starts at the oldest place; the other way round, the newest point would overwrite
    // the whole window.
    p_[3] = p_[2];
    p_[2] = p_[1];
    p_[1] = p_[0];
    p_[0] = point;
}

// ---- Path operations keep the window in step ----

void SPXSplinePath::moveToPoint(Point point) {
    setupWithStartPoint(point);
    path_.moveTo(point);
}

void SPXSplinePath::addLineToPoint(Point point) {
    updatePoint(point);
    path_.lineTo(point);
}

void SPXSplinePath::addCurveToPoint_controlPoint1_controlPoint2(Point end, Point control1, Point control2) {
    updatePoint(end);
    path_.curveTo(end, control1, control2);
}

void SPXSplinePath::addQuadCurveToPoint_controlPoint(Point end, Point control) {
    updatePoint(end);
    path_.quadCurveTo(end, control);
}

void SPXSplinePath::addArcWithCenter_radius_startAngle_endAngle_clockwise(Point, float, float, float, bool) {}

void SPXSplinePath::closePath() {
    // The closing line ends at the start point, so the window receives that point as its newest.
    updatePoint(startPoint_);
    path_.closePath();
}

void SPXSplinePath::removeAllPoints() {
    setupWithStartPoint({0, 0});
    path_.removeAllPoints();
}

// ---- Smoothing ----

SPXSplinePath::Point SPXSplinePath::currentCurvePoint() const { return path_.currentPoint().value_or(Point{0, 0}); }

SPXSplinePath::Point SPXSplinePath::lastCurvePoint() const {
    const Point current = currentCurvePoint();
    // A cubic stroke ends at p_[1], so its last segment began at p_[2]. Lines and quadratic curves
    // reach p_[0] and began at p_[1].
    return (current.x == p_[1].x && current.y == p_[1].y) ? p_[2] : p_[1];
}

SPXSplinePath::Rect SPXSplinePath::lastCurveRect() const {
    const Point a = lastCurvePoint();
    const Point b = currentCurvePoint();
    float minX = std::min(a.x, b.x), minY = std::min(a.y, b.y);
    float maxX = std::max(a.x, b.x), maxY = std::max(a.y, b.y);
    auto grow = [&](Point p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    };
    // A Bezier curve can bulge past its end points but stays within the hull of ends and controls,
    // so the controls widen the box. The stroke's width is not included.
    if (curveType_ != SPXSplineCurveTypeLine && !isZero(cp_[0])) grow(cp_[0]);
    if (curveType_ == SPXSplineCurveTypeCubic && !isZero(cp_[1])) grow(cp_[1]);
    return Rect{minX, minY, std::fabs(maxX - minX), std::fabs(maxY - minY)};
}

SPXSplinePath::ControlPoints SPXSplinePath::controlPointsFromSplinePoints(const Point p[4]) {
    // The segment runs from p[2] to p[1], with each control a third of its length away along the
    // line joining the neighbours. Adjoining segments share that direction, which keeps the joint
    // smooth. For p[3] to p[0] of (0, 0), (3, 0), (6, 0), (6, 4), d is 1 and the controls are (4,
    // 0) and (5.4, -0.8).
    const float d = length({p[1].x - p[2].x, p[1].y - p[2].y}) / 3;
    const Point u0 = unit({p[1].x - p[3].x, p[1].y - p[3].y});
    const Point u1 = unit({p[0].x - p[2].x, p[0].y - p[2].y});
    return {{p[2].x + d * u0.x, p[2].y + d * u0.y}, {p[1].x - d * u1.x, p[1].y - d * u1.y}};
}

void SPXSplinePath::addPoint_isLast(Point point, bool isLast) {
    updatePoint(point);
    // The segments go straight to the geometry: the window shifts once per fed point.
    if (curveType_ == SPXSplineCurveTypeCubic && !isLast) {
        // The first point after moveToPoint gives a segment from the start to itself, as p_[1] and
        // p_[2] are both the start; the visible line begins with the second.
        const ControlPoints cps = controlPointsFromSplinePoints(p_);
        cp_[0] = cps.first;
        cp_[1] = cps.second;
        // The cubic ends at p[1]: the stroke stays one point behind the newest touch.
        path_.curveTo(p_[1], cps.first, cps.second);
        return;
    }
    // The last point of a cubic stroke also comes through here: the path still stands at p_[2],
    // and this final segment takes it all the way to p_[0].
    if (curveType_ == SPXSplineCurveTypeLine || updatedCount_ < 3) {
        path_.lineTo(p_[0]);
        return;
    }
    // k compares the newest step with the one before. For p_[2], p_[1], p_[0] at (0, 0), (10, 0),
    // (30, 0) the steps are 20 and 10, k is 2 and the control is (16, 0). The cap of 5 limits the
    // offset from p_[1] to half the distance between p_[2] and p_[0].
    const float far = length({p_[0].x - p_[1].x, p_[0].y - p_[1].y});
    const float near = length({p_[1].x - p_[2].x, p_[1].y - p_[2].y});
    // p0, p1 and p2 together (0/0) give k = 0; a zero near side alone gives the cap.
    const float k = near == 0 ? (far == 0 ? 0.0f : 5.0f) : std::min(far / near, 5.0f);
    const Point control{p_[1].x + (p_[0].x - p_[2].x) / 10 * k, p_[1].y + (p_[0].y - p_[2].y) / 10 * k};
    path_.quadCurveTo(p_[0], control);
}

// ---- Colours ----

bool SPXSplinePath::isSimilarColor(const Color&) const { return false; }

bool SPXSplinePath::isSimilarColor_otherColor(const Color& color, const Color& other) {
    CGFloat a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    if (!color.getRed_green_blue_alpha(&a[0], &a[1], &a[2], &a[3])) {
        a[0] = color.red(), a[1] = color.green(), a[2] = color.blue();
    }
    if (!other.getRed_green_blue_alpha(&b[0], &b[1], &b[2], &b[3])) {
        b[0] = other.red(), b[1] = other.green(), b[2] = other.blue();
    }
    int close = 0;
    for (int i = 0; i < 3; ++i) {
        // 0.04 is about 10 steps of 255. Two close channels are enough, so colours that differ in
        // a single channel count as similar however large that difference is; alpha is not
        // compared.
        if (std::fabs(a[i] - b[i]) < 0.04f) ++close;
    }
    return close >= 2;
}

// ---- Blend values ----

void SPXSplinePath::setPathBlendHue_Saturation_Brightness_Alpha(float hue, float saturation, float brightness,
                                                                 float alpha) {
    hue_ = hue;
    saturation_ = saturation;
    brightness_ = brightness;
    // Alpha counts as a percentage of fading: imageOpacity turns 0 into 1 and 30 into 0.7.
    alpha_ = alpha;
}

bool SPXSplinePath::isEqualToBlendWithPath(const SPXSplinePath& other) const {
    return hue_ == other.hue_ && saturation_ == other.saturation_ && brightness_ == other.brightness_ &&
           alpha_ == other.alpha_;
}

bool SPXSplinePath::isEqualToPathType(const SPXSplinePath& other) const {
    if (brushTypeIndex_ != other.brushTypeIndex_ || sizeTypeIndex_ != other.sizeTypeIndex_ ||
        brushDrawingTypeIndex_ != other.brushDrawingTypeIndex_ || isFillStroke_ != other.isFillStroke_) {
        return false;
    }
    // Every style derives from this class directly, so "kind of the other's class" is the same
    // class, or the other being a plain stroke.
    const bool kindOfOther = other.className() == "SPXSplinePath" || className() == other.className();
    // For two different styles the blend values are skipped, and matching type, size, drawing type
    // and fill flag are enough for true.
    return !kindOfOther || isEqualToBlendWithPath(other);
}

// ---- Drawing helpers ----

float SPXSplinePath::imageOpacity() const { return std::fabs(alpha_ - 100.0f) / 100.0f; }

void SPXSplinePath::strokePass(const StrokePass& pass) const {
    auto context = platform::graphics::getCurrentContext();
    if (!context || path_.isEmpty() || pass.opacity <= 0) return;
    // A clearing pass erases whatever its colour is, and a pattern is not judged by its alpha, so
    // neither is dropped here.
    if (!pass.clear && !pass.color.isPattern() && pass.color.alpha() <= 0) return;
    // Saving the state confines the dash, glow, blend mode and alpha to this pass; otherwise the
    // next pass would inherit them.
    context->saveGState();
    context->setLineWidth(pass.width);
    context->setLineCap(path_.lineCapStyle());
    context->setLineJoin(path_.lineJoinStyle());
    context->setMiterLimit(path_.miterLimit());
    context->setLineDash(0, std::vector<CGFloat>(pass.dash.begin(), pass.dash.end()));
    // With a zero offset the shadow spreads evenly on all sides and reads as a glow.
    if (pass.glowColor) context->setShadowWithColor(Size{0, 0}, pass.glowBlur, *pass.glowColor);
    if (pass.clear) context->setBlendMode(BlendMode::Clear);
    if (pass.opacity < 1) context->setAlpha(pass.opacity);
    context->setStrokeColor(pass.color);
    context->beginPath();
    context->addPath(path_);
    context->strokePath();
    context->restoreGState();
}

void SPXSplinePath::fillWith(const Color& color) const {
    auto context = platform::graphics::getCurrentContext();
    if (!context || path_.isEmpty()) return;
    if (!color.isPattern() && color.alpha() <= 0) return;
    context->saveGState();
    context->setFillColor(color);
    context->fillPath(path_);
    context->restoreGState();
}
