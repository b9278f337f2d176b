/*
 * Computes plane geometry as pure functions of their arguments: fitting a ratio into a size,
 * vector products, distances, line intersections and tolerant comparisons. The larger operations
 * build on the small ones, as the centred rectangle does on the fitted size and the line distance
 * on the point distance. Results are single precision, with double used inside where squares or
 * angles are involved. Degenerate input is answered by a special value, so callers must test for
 * it.
 */
#include "foundation/SPXMath.h"

#include <cmath>
#include <limits>

using platform::graphics::CGFloat;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

Size SPXMath::maxSizeInSize_innerRatio(Size size, CGFloat ratio) {
    // Compared in CGFloat, so a ratio given as the size's own W/H counts as equal.
    const CGFloat outerRatio = size.width / size.height;
    // The side that would overflow is shortened: 400x300 with ratio 1 becomes 300x300, and with
    // ratio 2 it becomes 400x200.
    if (outerRatio > ratio) return {size.height * ratio, size.height};
    if (outerRatio < ratio) return {size.width, size.width / ratio};
    return size;
}

Rect SPXMath::maxRectInSize_innerRatio(Size size, CGFloat ratio) {
    const Size inner = maxSizeInSize_innerRatio(size, ratio);
    // Half the leftover goes on each side: 300x300 inside 400x300 starts at (50, 0).
    return Rect((size.width - inner.width) / 2, (size.height - inner.height) / 2, inner.width, inner.height);
}

Point SPXMath::vector_with(Point p, Point q) { return {q.x - p.x, q.y - p.y}; }

CGFloat SPXMath::dotProduct_with(Point u, Point v) { return u.x * v.x + u.y * v.y; }

CGFloat SPXMath::crossProduct_with(Point u, Point v) { return u.x * v.y - u.y * v.x; }

CGFloat SPXMath::distanceFromPoint_toPoint(Point p, Point q) {
    const double dx = static_cast<double>(p.x) - q.x;
    const double dy = static_cast<double>(p.y) - q.y;
    return static_cast<CGFloat>(std::sqrt(dx * dx + dy * dy));
}

CGFloat SPXMath::shortestDistanceFromPoint_toLineStartPoint_lineEndPoint(Point p, Point a, Point b) {
    // This cross product is the distance times the length of a-b, hence the division below. For a
    // (0,0), b (4,0) and p (0,3) it is 12, and 12 / 4 gives 3; p (0,-3) gives -3.
    const CGFloat cross = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
    return cross / distanceFromPoint_toPoint(a, b);
}

Point SPXMath::pointOfIntersection_line2(const std::vector<Point>& line1, const std::vector<Point>& line2) {
    const Point none{-1, -1};
    if (line1.size() < 2 || line2.size() < 2) return none;
    const CGFloat x1 = line1[0].x, y1 = line1[0].y, x2 = line1[1].x, y2 = line1[1].y;
    const CGFloat x3 = line2[0].x, y3 = line2[0].y, x4 = line2[1].x, y4 = line2[1].y;
    // Each line as A*x + B*y = C.
    const CGFloat a1 = y2 - y1, b1 = x1 - x2, c1 = a1 * x1 + b1 * y1;
    const CGFloat a2 = y4 - y3, b2 = x3 - x4, c2 = a2 * x3 + b2 * y3;
    // Cramer's rule: the lines (0,0)-(2,2) and (0,2)-(2,0) give det -8 and meet at (1, 1). The
    // zero test is exact, so nearly parallel lines still yield a point, possibly very far away.
    const CGFloat det = a1 * b2 - a2 * b1;
    if (det == 0) return none;
    return {(b2 * c1 - b1 * c2) / det, (a1 * c2 - a2 * c1) / det};
}

Point SPXMath::transformPoint_transform_centerPoint(Point p, const platform::ui::Transform3D& t, Point centre) {
    // A rotation keeps a row's length, so the length of each row is the scale alone.
    const double sx = std::sqrt(static_cast<double>(t.m11) * t.m11 + static_cast<double>(t.m12) * t.m12 +
                                static_cast<double>(t.m13) * t.m13);
    const double sy = std::sqrt(static_cast<double>(t.m21) * t.m21 + static_cast<double>(t.m22) * t.m22 +
                                static_cast<double>(t.m23) * t.m23);
    if (!std::isfinite(sx) || !std::isfinite(sy)) return p;
    // Only the first row sets the angle: m11 = 0 and m12 = 2 mean a quarter turn, which with scale
    // 2 takes (1, 0) about the origin to (0, 2).
    const double angle = std::atan2(static_cast<double>(t.m12), static_cast<double>(t.m11));
    const double cx = centre.x, cy = centre.y;
    // Scale about the centre first...
    const double x1 = (p.x - cx) * sx + cx;
    const double y1 = (p.y - cy) * sy + cy;
    // ...then rotate about it (row vectors: x' = cos*x - sin*y, y' = sin*x + cos*y).
    const double cosine = std::cos(angle), sine = std::sin(angle);
    const double x2 = cosine * (x1 - cx) - sine * (y1 - cy) + cx;
    const double y2 = sine * (x1 - cx) + cosine * (y1 - cy) + cy;
    return {static_cast<CGFloat>(x2), static_cast<CGFloat>(y2)};
}

Point SPXIntersectionPoint(Point p1, Point p2, Point p3, Point p4) {
    const CGFloat d = (p1.x - p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x - p4.x);
    // Dividing by zero could give infinity, which SPXIsValidPoint accepts, so not-a-number is
    // returned explicitly.
    if (d == 0) {
        const CGFloat nan = std::numeric_limits<CGFloat>::quiet_NaN();
        return {nan, nan};
    }
    const CGFloat e = p1.x * p2.y - p1.y * p2.x;
    const CGFloat f = p3.x * p4.y - p3.y * p4.x;
    return {(e * (p3.x - p4.x) - (p1.x - p2.x) * f) / d, (e * (p3.y - p4.y) - (p1.y - p2.y) * f) / d};
}

bool SPXIsValidPoint(Point point) { return !std::isnan(point.x) && !std::isnan(point.y); }

bool SPXTransform3DEqualRounded(const platform::ui::Transform3D& a, const platform::ui::Transform3D& b) {
    using T = platform::ui::Transform3D;
    static constexpr CGFloat T::*kComponents[16] = {&T::m11, &T::m12, &T::m13, &T::m14, &T::m21, &T::m22,
                                                    &T::m23, &T::m24, &T::m31, &T::m32, &T::m33, &T::m34,
                                                    &T::m41, &T::m42, &T::m43, &T::m44};
    // Rounding makes steps, not a tolerance: 0.0006 and 0.0014 both become 1 and match, while
    // 0.0004 and 0.0006 become 0 and 1 and differ. A not-a-number component never matches.
    for (auto component : kComponents) {
        // std::round rounds halves away from zero.
        if (std::round(a.*component * 1000) != std::round(b.*component * 1000)) return false;
    }
    return true;
}

CGFloat SPXVector3Length(CGFloat x, CGFloat y, CGFloat z) { return std::sqrt(x * x + y * y + z * z); }

CGFloat SPXFloatAbsDiff(CGFloat a, CGFloat b) { return a > b ? a - b : b - a; }

// A not-a-number argument makes the comparison false, so it is nearly equal to nothing.
bool SPXFloatNearlyEqual(CGFloat a, CGFloat b) { return static_cast<double>(SPXFloatAbsDiff(a, b)) < 0.001; }

CGFloat SPXVector2Length(Point v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Point SPXVector2Normalize(Point v) {
    const CGFloat length = SPXVector2Length(v);
    // Guards the division for a zero vector; (3, 4) has length 5 and becomes (0.6, 0.8).
    if (length == 0) return {0, 0};
    return {v.x / length, v.y / length};
}

CGFloat SPXVector2Dot(Point u, Point v) { return u.x * v.x + u.y * v.y; }
