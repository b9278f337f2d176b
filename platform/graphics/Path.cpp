/*
 * Builds vector paths as a flat list of move, line, curve and close elements, measures and
 * hit-tests them, and derives new paths from them. The building methods append to elements_ and
 * keep subpathStart_ at the latest MoveTo, so that a segment added after a close knows where to
 * restart. Arcs, ellipses and rounded corners are stored as cubics. Hit tests, flattening,
 * stroking and dashing first go through polylines, which turns curves into short chords within a
 * tolerance, and then work on straight segments alone. Stroke outlines are built from overlapping
 * pieces with one winding, so they need a non-zero fill.
 */
#include "platform/graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::graphics {

namespace {

constexpr double kPi = 3.14159265358979323846;
using Type = PathElement::Type;

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point mul(Point a, double k) { return {static_cast<CGFloat>(a.x * k), static_cast<CGFloat>(a.y * k)}; }
double dot(Point a, Point b) { return double(a.x) * b.x + double(a.y) * b.y; }
double cross(Point a, Point b) { return double(a.x) * b.y - double(a.y) * b.x; }
double length(Point a) { return std::hypot(double(a.x), double(a.y)); }
// A zero vector has no direction and comes back as the default Point instead of dividing by zero.
Point normalized(Point a) {
    double l = length(a);
    return l > 0 ? mul(a, 1.0 / l) : Point{};
}

Point quadAt(Point p0, Point p1, Point p2, double t) {
    double u = 1 - t;
    return {static_cast<CGFloat>(u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x),
            static_cast<CGFloat>(u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y)};
}

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {static_cast<CGFloat>(a * p0.x + b * p1.x + c * p2.x + d * p3.x),
            static_cast<CGFloat>(a * p0.y + b * p1.y + c * p2.y + d * p3.y)};
}

// Parameters in (0, 1) where a cubic's coordinate has a turning point: roots of the derivative
// a t^2 + b t + c with a = -p0 + 3p1 - 3p2 + p3, b = 2(p0 - 2p1 + p2), c = p1 - p0.
void cubicExtrema(double p0, double p1, double p2, double p3, std::vector<double>& out) {
    double a = -p0 + 3 * p1 - 3 * p2 + p3;
    double b = 2 * (p0 - 2 * p1 + p2);
    double c = p1 - p0;
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12) out.push_back(-c / b);
        return;
    }
    double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    double s = std::sqrt(disc);
    out.push_back((-b + s) / (2 * a));
    out.push_back((-b - s) / (2 * a));
}

// Grows around points in double precision. The infinities let the first point set both limits
// without a special case, and any tells an empty box (a null rect) from a box of zero size around
// one point.
struct Box {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    bool any = false;
    void add(Point p) {
        minX = std::min(minX, double(p.x));
        minY = std::min(minY, double(p.y));
        maxX = std::max(maxX, double(p.x));
        maxY = std::max(maxY, double(p.y));
        any = true;
    }
    Rect rect() const {
        if (!any) return Rect::null();
        return Rect(static_cast<CGFloat>(minX), static_cast<CGFloat>(minY), static_cast<CGFloat>(maxX - minX),
                    static_cast<CGFloat>(maxY - minY));
    }
};

// Number of equal steps in t that keep the chords within tolerance of a curve. The error falls
// with the square of the step count, so n is the square root of factor * secondDifference /
// tolerance: 0.25, 100 and 0.25 give 10 steps. The factor is 0.25 for a quadratic and 0.75 for a
// cubic.
int segmentsFor(double secondDifference, double factor, CGFloat tolerance) {
    double tol = std::max<double>(tolerance, 1e-4);
    double n = std::ceil(std::sqrt(factor * secondDifference / tol));
    // Written as a negation so that NaN also ends here, as well as the 0 of a straight curve;
    // converting NaN to int would be undefined. The cap below bounds the output for huge curves or
    // tiny tolerances.
    if (!(n >= 1)) return 1;
    return static_cast<int>(std::min(n, 1000.0));
}

// Shoelace sum. The corners (0,0), (1,0), (1,1), (0,1) give +1 and the reverse order gives -1;
// addPolygon uses the sign to settle the winding.
double signedArea(const std::vector<Point>& poly) {
    double area = 0;
    for (std::size_t i = 0, n = poly.size(); i < n; ++i) area += cross(poly[i], poly[(i + 1) % n]);
    return area / 2;
}

// Appends a polygon as a closed subpath, turned so that every piece winds the same way and a
// non-zero fill gives their union.
void addPolygon(Path& out, std::vector<Point> poly) {
    if (poly.size() < 3) return;
    double area = signedArea(poly);
    // A polygon with next to no area covers nothing and its sign would be rounding noise, so it is
    // dropped. The bevel of a line that doubles straight back ends here.
    if (std::fabs(area) < 1e-9) return;
    if (area < 0) std::reverse(poly.begin(), poly.end());
    out.moveTo(poly[0]);
    for (std::size_t i = 1; i < poly.size(); ++i) out.lineTo(poly[i]);
    out.closePath();
}

std::vector<Point> circlePolygon(Point center, double radius, CGFloat tolerance) {
    double tol = std::min<double>(tolerance, radius * 0.5);
    int n = 8;
    if (radius > tol && tol > 0) {
        // A chord spanning 2*pi/n strays from the circle by radius * (1 - cos(pi/n)); this solves
        // that for n. Radius 5 with tolerance 0.05 gives acos(0.99) = 0.1415, so 23 vertices,
        // raised to 24 by the rounding to a multiple of four below.
        n = static_cast<int>(std::ceil(kPi / std::acos(1 - tol / radius)));
        n = std::clamp(n, 8, 256);
    }
    n = (n + 3) / 4 * 4;  // vertices on both axes keep the extremes exact
    std::vector<Point> poly;
    poly.reserve(n);
    for (int i = 0; i < n; ++i) {
        double a = 2 * kPi * i / n;
        poly.push_back({static_cast<CGFloat>(center.x + radius * std::cos(a)),
                        static_cast<CGFloat>(center.y + radius * std::sin(a))});
    }
    return poly;
}

}  // namespace

bool operator==(const PathElement& a, const PathElement& b) {
    if (a.type != b.type) return false;
    // Only the points the element type uses are compared. The other slots may differ, since
    // applyTransform moves them as well.
    int count = a.type == Type::Close ? 0 : a.type == Type::QuadCurveTo ? 2 : a.type == Type::CurveTo ? 3 : 1;
    for (int i = 0; i < count; ++i) {
        if (!(a.points[i] == b.points[i])) return false;
    }
    return true;
}

// ---- Factories -----------------------------------------------------------------------------

Path Path::withRect(const Rect& rect) {
    Path p;
    p.addRect(rect);
    return p;
}

Path Path::withOvalInRect(const Rect& rect) {
    Path p;
    p.addEllipseInRect(rect);
    return p;
}

Path Path::withRoundedRect(const Rect& rect, CGFloat cornerRadius) {
    Path p;
    p.addRoundedRect(rect, cornerRadius);
    return p;
}

Path Path::withRoundedRect(const Rect& rect, unsigned corners, Size cornerRadii) {
    Path p;
    p.addRoundedRect(rect, corners, cornerRadii);
    return p;
}

Path Path::withArc(Point center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    Path p;
    p.addArc(center, radius, startAngle, endAngle, clockwise);
    return p;
}

// ---- Building ------------------------------------------------------------------------------

void Path::moveTo(Point point) {
    elements_.push_back({Type::MoveTo, {point}});
    subpathStart_ = point;
}

// Has to run before a segment is pushed, because it looks at the last element to see whether a
// close came just before.
void Path::ensureCurrentPoint() {
    // A segment right after a close starts a new subpath at the closed one's start.
    if (!elements_.empty() && elements_.back().type == Type::Close && subpathStart_) moveTo(*subpathStart_);
}

// On an empty path there is nothing to draw from, so the point becomes the start: a first lineTo
// leaves a single MoveTo and no segment.
void Path::lineTo(Point point) {
    if (elements_.empty()) {
        moveTo(point);
        return;
    }
    ensureCurrentPoint();
    elements_.push_back({Type::LineTo, {point}});
}

// The end comes first in the arguments but last in the stored points, where currentPoint and the
// flattening code look for it. On an empty path the curve starts at its own control point.
void Path::quadCurveTo(Point end, Point control) {
    if (elements_.empty()) moveTo(control);
    ensureCurrentPoint();
    elements_.push_back({Type::QuadCurveTo, {control, end}});
}

void Path::curveTo(Point end, Point control1, Point control2) {
    if (elements_.empty()) moveTo(control1);
    ensureCurrentPoint();
    elements_.push_back({Type::CurveTo, {control1, control2, end}});
}

// Does nothing on an empty path or right after another close, so repeated calls leave one Close
// element.
void Path::closePath() {
    if (elements_.empty() || elements_.back().type == Type::Close) return;
    elements_.push_back({Type::Close, {}});
}

// Clockwise means growing angles, which is clockwise to the eye when y points down. An end on the
// wrong side of the start is wrapped by whole turns: from 0 to -pi/2 clockwise becomes a sweep of
// 3*pi/2. A sweep beyond a full turn is cut to one turn. If the path already has a current point,
// a line joins it to the start of the arc.
void Path::addArc(Point center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
    double sweep = double(endAngle) - startAngle;
    if (clockwise) {
        if (sweep < 0) sweep = std::fmod(sweep, 2 * kPi) + 2 * kPi;
        sweep = std::min(sweep, 2 * kPi);
    } else {
        if (sweep > 0) sweep = std::fmod(sweep, 2 * kPi) - 2 * kPi;
        sweep = std::max(sweep, -2 * kPi);
    }
    double r = std::fabs(double(radius));
    Point start{static_cast<CGFloat>(center.x + r * std::cos(startAngle)),
                static_cast<CGFloat>(center.y + r * std::sin(startAngle))};
    if (currentPoint()) {
        lineTo(start);
    } else {
        moveTo(start);
    }
    // One cubic covers at most a quarter turn, beyond which the approximation gets visibly worse.
    // The 1e-9 keeps a ratio that rounding left just above a whole number from adding a piece.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    double step = sweep / pieces;
    // Control-point distance, as a fraction of the radius, that makes a cubic follow a circular
    // arc of this step; a quarter turn gives about 0.5523. It takes the sign of step, so the
    // tangents point the right way for anticlockwise arcs too.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double a0 = startAngle;
    for (int i = 0; i < pieces && sweep != 0; ++i) {
        double a1 = a0 + step;
        double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        Point p1{static_cast<CGFloat>(center.x + r * (c0 - k * s0)), static_cast<CGFloat>(center.y + r * (s0 + k * c0))};
        Point p2{static_cast<CGFloat>(center.x + r * (c1 + k * s1)), static_cast<CGFloat>(center.y + r * (s1 - k * c1))};
        Point p3{static_cast<CGFloat>(center.x + r * c1), static_cast<CGFloat>(center.y + r * s1)};
        curveTo(p3, p1, p2);
        a0 = a1;
    }
}

// Rounds the corner at p1 between the current point and p2 with a circle touching both sides. From
// (0,0) with p1 (10,0), p2 (10,10) and radius 2, the tangent distance is 2, the line runs to (8,0)
// and the arc about (8,2) ends at (10,2). The path does not go on to p2.
void Path::addArcToPoint(Point p1, Point p2, CGFloat radius) {
    std::optional<Point> current = currentPoint();
    if (!current) {
        moveTo(p1);
        return;
    }
    Point p0 = *current;
    Point u = normalized(sub(p0, p1));
    Point v = normalized(sub(p2, p1));
    double c = cross(u, v);
    // With no radius, no angle between the sides, or a side of no length, there is no circle to
    // fit, and the tangent or sine below could divide by zero. The corner is then left sharp at
    // p1.
    if (radius <= 0 || std::fabs(c) < 1e-9 || length(sub(p0, p1)) == 0 || length(sub(p2, p1)) == 0) {
        lineTo(p1);
        return;
    }
    double cosTheta = std::clamp(dot(u, v), -1.0, 1.0);
    double theta = std::acos(cosTheta);
    double r = radius;
    double tangentDistance = r / std::tan(theta / 2);
    Point t1 = add(p1, mul(u, tangentDistance));
    Point t2 = add(p1, mul(v, tangentDistance));
    Point bisector = normalized(add(u, v));
    Point center = add(p1, mul(bisector, r / std::sin(theta / 2)));
    double a0 = std::atan2(double(t1.y) - center.y, double(t1.x) - center.x);
    double a1 = std::atan2(double(t2.y) - center.y, double(t2.x) - center.x);
    // The two atan2 results may lie on either side of the jump at pi, so the difference is brought
    // into -pi to pi. That picks the short arc between the tangent points, and its sign gives the
    // direction.
    double sweep = a1 - a0;
    while (sweep > kPi) sweep -= 2 * kPi;
    while (sweep < -kPi) sweep += 2 * kPi;
    lineTo(t1);
    addArc(center, radius, static_cast<CGFloat>(a0), static_cast<CGFloat>(a0 + sweep), sweep > 0);
}

// Goes from the minimum corner along x first. Ellipses and rounded rects turn the same way, so
// overlapping shapes from these methods add up under a non-zero fill.
void Path::addRect(const Rect& rect) {
    Rect r = rect.standardized();
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    closePath();
}

void Path::addEllipseInRect(const Rect& rect) {
    Rect r = rect.standardized();
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2.0, ry = r.height() / 2.0;
    // The same constant that addArc works out for a quarter turn, here scaled by each half-axis so
    // that four cubics make the ellipse.
    constexpr double k = 0.5522847498307936;
    auto P = [](double x, double y) { return Point{static_cast<CGFloat>(x), static_cast<CGFloat>(y)}; };
    moveTo(P(cx + rx, cy));
    curveTo(P(cx, cy + ry), P(cx + rx, cy + k * ry), P(cx + k * rx, cy + ry));
    curveTo(P(cx - rx, cy), P(cx - k * rx, cy + ry), P(cx - rx, cy + k * ry));
    curveTo(P(cx, cy - ry), P(cx - rx, cy - k * ry), P(cx - k * rx, cy - ry));
    curveTo(P(cx + rx, cy), P(cx + k * rx, cy - ry), P(cx + rx, cy - k * ry));
    closePath();
}

void Path::addRoundedRect(const Rect& rect, CGFloat cornerRadius) {
    addRoundedRect(rect, kRectCornerAllCorners, Size{cornerRadius, cornerRadius});
}

// Radii are held between 0 and half of each side, separately for x and y: a radius of 30 on a 100
// x 20 rect becomes 30 by 10, an elliptical corner. A corner missing from the mask gets radius 0,
// so its two lines meet at the corner itself and no curve is added.
void Path::addRoundedRect(const Rect& rect, unsigned corners, Size cornerRadii) {
    Rect r = rect.standardized();
    double rx = std::clamp<double>(cornerRadii.width, 0, r.width() / 2.0);
    double ry = std::clamp<double>(cornerRadii.height, 0, r.height() / 2.0);
    constexpr double k = 0.5522847498307936;
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    auto P = [](double x, double y) { return Point{static_cast<CGFloat>(x), static_cast<CGFloat>(y)}; };
    auto radiusAt = [&](unsigned corner, double value) { return (corners & corner) ? value : 0.0; };
    double tlx = radiusAt(kRectCornerTopLeft, rx), tly = radiusAt(kRectCornerTopLeft, ry);
    double trx = radiusAt(kRectCornerTopRight, rx), try_ = radiusAt(kRectCornerTopRight, ry);
    double brx = radiusAt(kRectCornerBottomRight, rx), bry = radiusAt(kRectCornerBottomRight, ry);
    double blx = radiusAt(kRectCornerBottomLeft, rx), bly = radiusAt(kRectCornerBottomLeft, ry);
    // "Top" is the minimum y, as on a y-down screen.
    moveTo(P(x0 + tlx, y0));
    lineTo(P(x1 - trx, y0));
    if (trx > 0 && try_ > 0) curveTo(P(x1, y0 + try_), P(x1 - trx + k * trx, y0), P(x1, y0 + try_ - k * try_));
    lineTo(P(x1, y1 - bry));
    if (brx > 0 && bry > 0) curveTo(P(x1 - brx, y1), P(x1, y1 - bry + k * bry), P(x1 - brx + k * brx, y1));
    lineTo(P(x0 + blx, y1));
    if (blx > 0 && bly > 0) curveTo(P(x0, y1 - bly), P(x0 + blx - k * blx, y1), P(x0, y1 - bly + k * bly));
    lineTo(P(x0, y0 + tly));
    if (tlx > 0 && tly > 0) curveTo(P(x0 + tlx, y0), P(x0, y0 + tly - k * tly), P(x0 + tlx - k * tlx, y0));
    closePath();
}

void Path::appendPath(const Path& other) {
    for (const PathElement& e : other.elements_) {
        elements_.push_back(e);
        // Follows the copied moves, so that closing or drawing on after the append refers to the
        // last subpath of the other path and not to the one that was open before.
        if (e.type == Type::MoveTo) subpathStart_ = e.points[0];
    }
}

void Path::removeAllPoints() {
    elements_.clear();
    subpathStart_.reset();
}

void Path::applyTransform(const AffineTransform& transform) {
    for (PathElement& e : elements_) {
        for (Point& p : e.points) p = transform.apply(p);
    }
    // Has to move with the elements; otherwise a segment added after a close would restart at the
    // place before the transform.
    if (subpathStart_) subpathStart_ = transform.apply(*subpathStart_);
}

Path Path::transformed(const AffineTransform& transform) const {
    Path copy = *this;
    copy.applyTransform(transform);
    return copy;
}

// ---- Queries -------------------------------------------------------------------------------

std::optional<Point> Path::currentPoint() const {
    if (elements_.empty()) return std::nullopt;
    const PathElement& last = elements_.back();
    switch (last.type) {
    case Type::MoveTo:
    case Type::LineTo:
        return last.points[0];
    case Type::QuadCurveTo:
        return last.points[1];
    case Type::CurveTo:
        return last.points[2];
    case Type::Close:
        return subpathStart_;
    }
    return std::nullopt;
}

// Includes control points, so it encloses the curves but may be larger than what is drawn.
// pathBoundingBox gives the tight box.
Rect Path::boundingBox() const {
    Box box;
    for (const PathElement& e : elements_) {
        int count = e.type == Type::Close ? 0 : e.type == Type::QuadCurveTo ? 2 : e.type == Type::CurveTo ? 3 : 1;
        for (int i = 0; i < count; ++i) box.add(e.points[i]);
    }
    return box.rect();
}

Rect Path::pathBoundingBox() const {
    Box box;
    Point current{};
    std::vector<double> ts;
    for (const PathElement& e : elements_) {
        switch (e.type) {
        case Type::MoveTo:
        case Type::LineTo:
            box.add(e.points[0]);
            current = e.points[0];
            break;
        case Type::QuadCurveTo: {
            Point p0 = current, p1 = e.points[0], p2 = e.points[1];
            box.add(p2);
            for (int axis = 0; axis < 2; ++axis) {
                double a = axis ? p0.y : p0.x, b = axis ? p1.y : p1.x, c = axis ? p2.y : p2.x;
                double denom = a - 2 * b + c;
                if (std::fabs(denom) > 1e-12) {
                    // The derivative of a quadratic is zero at this t. For values 0, 10, 0 it is
                    // -10 / -20 = 0.5, where the curve reaches 5, while boundingBox would report
                    // 10. The end points are added anyway, so only turning points strictly between
                    // them matter.
                    double t = (a - b) / denom;
                    if (t > 0 && t < 1) box.add(quadAt(p0, p1, p2, t));
                }
            }
            current = p2;
            break;
        }
        case Type::CurveTo: {
            Point p0 = current, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
            box.add(p3);
            ts.clear();
            cubicExtrema(p0.x, p1.x, p2.x, p3.x, ts);
            cubicExtrema(p0.y, p1.y, p2.y, p3.y, ts);
            for (double t : ts) {
                if (t > 0 && t < 1) box.add(cubicAt(p0, p1, p2, p3, t));
            }
            current = p3;
            break;
        }
        // No need to move current back to the start: the building methods put a MoveTo before any
        // segment that follows a close.
        case Type::Close:
            break;
        }
    }
    return box.rect();
}

// Gives one polyline per subpath. A closed one is only flagged and does not repeat its first
// point, so callers must wrap round or add the closing edge themselves. A lone MoveTo yields a
// polyline of one point.
std::vector<Path::Polyline> Path::polylines(CGFloat tolerance) const {
    std::vector<Polyline> lines;
    Point current{};
    auto open = [&](Point start) {
        lines.push_back({{start}, false});
    };
    for (const PathElement& e : elements_) {
        switch (e.type) {
        case Type::MoveTo:
            open(e.points[0]);
            current = e.points[0];
            break;
        case Type::LineTo:
            if (lines.empty() || lines.back().closed) open(current);
            lines.back().points.push_back(e.points[0]);
            current = e.points[0];
            break;
        case Type::QuadCurveTo: {
            if (lines.empty() || lines.back().closed) open(current);
            Point p0 = current, p1 = e.points[0], p2 = e.points[1];
            int n = segmentsFor(length(add(sub(p0, mul(p1, 2)), p2)), 0.25, tolerance);
            // The last point is the stored end and not a computed one, so rounding cannot open a
            // gap to the next segment.
            for (int i = 1; i <= n; ++i) lines.back().points.push_back(i == n ? p2 : quadAt(p0, p1, p2, double(i) / n));
            current = p2;
            break;
        }
        case Type::CurveTo: {
            if (lines.empty() || lines.back().closed) open(current);
            Point p0 = current, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
            // The second difference of a cubic varies along the curve, and the larger of its two
            // end values bounds it, so one step count serves the whole curve.
            double dd = std::max(length(add(sub(p0, mul(p1, 2)), p2)), length(add(sub(p1, mul(p2, 2)), p3)));
            int n = segmentsFor(dd, 0.75, tolerance);
            for (int i = 1; i <= n; ++i) {
                lines.back().points.push_back(i == n ? p3 : cubicAt(p0, p1, p2, p3, double(i) / n));
            }
            current = p3;
            break;
        }
        case Type::Close:
            if (!lines.empty() && !lines.back().closed) {
                lines.back().closed = true;
                current = lines.back().points.front();
            }
            break;
        }
    }
    return lines;
}

// Counts the edges crossed by a ray from the point towards larger x, after flattening curves to
// within 0.01. For (5,5) in a rect from 0 to 10 only the edge at x = 10 counts, giving winding 1.
bool Path::containsPoint(Point point, FillRule rule) const {
    int winding = 0;
    int crossings = 0;
    double py = point.y;
    for (const Polyline& line : polylines(0.01f)) {
        const auto& pts = line.points;
        std::size_t n = pts.size();
        if (n < 2) continue;
        // Every subpath counts as closed for filling.
        for (std::size_t i = 0; i < n; ++i) {
            Point a = pts[i], b = pts[(i + 1) % n];
            // An edge includes its lower y and excludes its upper y, so a ray through a shared
            // vertex is counted once and horizontal edges are not counted. For a plain rect this
            // puts the minimum edges inside and the maximum edges outside.
            if (a.y <= py) {
                if (b.y > py && cross(sub(b, a), sub(point, a)) > 0) {
                    ++winding;
                    ++crossings;
                }
            } else if (b.y <= py && cross(sub(b, a), sub(point, a)) < 0) {
                --winding;
                ++crossings;
            }
        }
    }
    return rule == FillRule::EvenOdd ? (crossings % 2) != 0 : winding != 0;
}

// ---- Derived paths -------------------------------------------------------------------------

Path Path::flattened(CGFloat tolerance) const {
    Path out;
    for (const Polyline& line : polylines(tolerance)) {
        out.moveTo(line.points.front());
        for (std::size_t i = 1; i < line.points.size(); ++i) out.lineTo(line.points[i]);
        if (line.closed) out.closePath();
    }
    return out;
}

// Emits a quad for each segment, then join pieces, then caps, overlapping freely. addPolygon gives
// them one winding, so a non-zero fill shows their union, while an even-odd fill would leave holes
// where they overlap. A negative width counts as its magnitude, and zero gives an empty path.
Path Path::copyByStrokingPath(CGFloat lineWidth, LineCap cap, LineJoin join, CGFloat miterLimit) const {
    Path out;
    double hw = std::fabs(double(lineWidth)) / 2;
    if (hw <= 0) return out;
    CGFloat tolerance = static_cast<CGFloat>(std::min(0.05, hw / 10));
    for (Polyline line : polylines(tolerance)) {
        // Drop repeated points; they have no direction.
        std::vector<Point> pts;
        for (Point p : line.points) {
            if (pts.empty() || length(sub(p, pts.back())) > 1e-7) pts.push_back(p);
        }
        // The wrap from last to first already makes the closing edge; a repeated start point would
        // add an edge with no direction.
        if (line.closed && pts.size() > 1 && length(sub(pts.front(), pts.back())) <= 1e-7) pts.pop_back();
        if (pts.empty()) continue;

        if (pts.size() == 1) {
            // A zero-length subpath shows only through round or square caps.
            Point c = pts[0];
            if (cap == LineCap::Round) addPolygon(out, circlePolygon(c, hw, tolerance));
            if (cap == LineCap::Square) {
                auto P = [&](double dx, double dy) { return Point{static_cast<CGFloat>(c.x + dx), static_cast<CGFloat>(c.y + dy)}; };
                addPolygon(out, {P(-hw, -hw), P(hw, -hw), P(hw, hw), P(-hw, hw)});
            }
            continue;
        }

        // Two points enclose nothing, so a closed line of two points is stroked as an open one,
        // with caps at its ends in place of joins.
        bool closed = line.closed && pts.size() > 2;
        std::size_t n = pts.size();
        std::size_t segmentCount = closed ? n : n - 1;
        auto dirOf = [&](std::size_t i) { return normalized(sub(pts[(i + 1) % n], pts[i])); };
        auto normalOf = [](Point d) { return Point{-d.y, d.x}; };

        for (std::size_t i = 0; i < segmentCount; ++i) {
            Point a = pts[i], b = pts[(i + 1) % n];
            Point nrm = mul(normalOf(dirOf(i)), hw);
            addPolygon(out, {add(a, nrm), add(b, nrm), sub(b, nrm), sub(a, nrm)});
        }

        // Joins between consecutive segments.
        std::size_t firstJoin = closed ? 0 : 1;
        // A closed line has a join at each vertex. An open one leaves out its first and last
        // points, which take caps instead.
        std::size_t lastJoin = closed ? n : n - 1;
        for (std::size_t j = firstJoin; j < lastJoin; ++j) {
            Point v = pts[j];
            // Adding n before subtracting keeps the unsigned index from wrapping below zero at j =
            // 0, where the previous segment is the closing one.
            Point d0 = dirOf((j + n - 1) % n);
            Point d1 = dirOf(j);
            double turn = cross(d0, d1);
            double cosTurn = dot(d0, d1);
            if (std::fabs(turn) < 1e-9 && cosTurn > 0) continue;  // straight on
            if (join == LineJoin::Round) {
                addPolygon(out, circlePolygon(v, hw, tolerance));
                continue;
            }
            // The gap between two segment quads opens on the outside of the turn. A positive turn
            // bends towards the normal, so the outside lies on the opposite side.
            double side = turn > 0 ? -1 : 1;
            Point n0 = normalOf(d0), n1 = normalOf(d1);
            Point o0 = add(v, mul(n0, side * hw));
            Point o1 = add(v, mul(n1, side * hw));
            // Miter length over line width, which is 1 / cos(turn / 2): a right angle gives 1.414.
            // A full reversal has no meeting point and gets infinity, so it always falls back to
            // the bevel.
            double ratio = (1 + cosTurn) > 1e-12 ? 1 / std::sqrt((1 + cosTurn) / 2) : std::numeric_limits<double>::infinity();
            if (join == LineJoin::Miter && ratio <= miterLimit) {
                // The sum of the normals has length 2 * cos(turn / 2), so dividing by 1 + cosTurn
                // puts the tip where the outer edges meet. With half width 5 and a turn from +x to
                // +y, the tip is v + (5, -5).
                Point tip = add(v, mul(add(n0, n1), side * hw / (1 + cosTurn)));
                addPolygon(out, {v, o0, tip, o1});
            } else {
                addPolygon(out, {v, o0, o1});
            }
        }

        // Caps at both ends of an open subpath.
        if (!closed && cap != LineCap::Butt) {
            Point ends[2] = {pts.front(), pts.back()};
            Point outward[2] = {mul(dirOf(0), -1), dirOf(n - 2)};
            for (int e = 0; e < 2; ++e) {
                if (cap == LineCap::Round) {
                    addPolygon(out, circlePolygon(ends[e], hw, tolerance));
                } else {
                    Point d = outward[e];
                    Point nrm = mul(normalOf(d), hw);
                    Point far = add(ends[e], mul(d, hw));
                    addPolygon(out, {add(ends[e], nrm), add(far, nrm), sub(far, nrm), sub(ends[e], nrm)});
                }
            }
        }
    }
    return out;
}

// Cuts each subpath into open pieces, with even entries of the pattern drawn and odd ones skipped.
// With lengths 4 and 2 a line of 10 gives dashes from 0 to 4 and from 6 to 10. An empty pattern, a
// negative length or a zero sum returns the path undashed.
Path Path::copyByDashingPath(CGFloat phase, const std::vector<CGFloat>& lengths) const {
    double total = 0;
    bool valid = !lengths.empty();
    for (CGFloat l : lengths) {
        if (l < 0) valid = false;
        total += l;
    }
    if (!valid || total <= 0) return *this;
    // An odd-length pattern repeats twice so that on and off alternate.
    std::vector<double> pattern(lengths.begin(), lengths.end());
    if (pattern.size() % 2) {
        pattern.insert(pattern.end(), lengths.begin(), lengths.end());
        total *= 2;
    }
    Path out;
    for (const Polyline& line : polylines(0.05f)) {
        std::vector<Point> pts = line.points;
        // Adds the closing edge, which polylines only flags, so that it is dashed too.
        if (line.closed && pts.size() > 1) pts.push_back(pts.front());
        if (pts.size() < 2) continue;
        // The pattern starts again on every subpath, phase units in.
        double offset = std::fmod(double(phase), total);
        if (offset < 0) offset += total;
        std::size_t index = 0;
        // Finds the entry the phase falls in: with 4 and 2, a phase of 5 leaves offset 1 in the
        // gap, and 1 unit of gap remains. An offset right at the end of an entry starts in the
        // next one.
        while (offset >= pattern[index]) {
            offset -= pattern[index];
            index = (index + 1) % pattern.size();
        }
        double remaining = pattern[index] - offset;
        bool on = index % 2 == 0;
        // Stays set from one segment to the next, so a dash that runs over a corner remains one
        // subpath and the corner gets a join when stroked.
        bool drawing = false;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            Point a = pts[i], b = pts[i + 1];
            double segment = length(sub(b, a));
            double at = 0;
            while (segment - at > 1e-9) {
                double step = std::min(remaining, segment - at);
                Point from = add(a, mul(sub(b, a), at / segment));
                Point to = add(a, mul(sub(b, a), (at + step) / segment));
                if (on) {
                    if (!drawing) {
                        out.moveTo(from);
                        drawing = true;
                    }
                    out.lineTo(to);
                }
                at += step;
                remaining -= step;
                // The small margin takes up rounding left by the subtractions, which would
                // otherwise produce a sliver of dash. A zero-length entry met along the way still
                // passes through the drawing step, leaving a point that round or square caps make
                // visible.
                if (remaining <= 1e-9) {
                    index = (index + 1) % pattern.size();
                    remaining = pattern[index];
                    on = index % 2 == 0;
                    drawing = false;
                }
            }
        }
    }
    return out;
}

}  // namespace platform::graphics
