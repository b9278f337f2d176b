// platform::graphics::Path: stands in for the phone's bezier path object and its path type: a
// list of subpaths made of lines and quadratic and cubic curves, plus the stroke settings the
// path object carries.
// Reproduced: move, line, quadratic and cubic curves, close; arcs by centre and angles and by
//   tangents (arc to point), rectangles, ellipses, rounded rectangles (one radius or per corner);
//   appending, transforming, the current point and emptiness; the bounding box with control
//   points and the tight box of the drawn curve; containment with the non-zero and even-odd
//   rules (an open subpath counts as closed); element-by-element equality; dashing; and the
//   outline of a stroke (curves flattened, joins, caps and miter limit as the phone draws them).
// Angles: radians from the positive x axis towards the positive y axis. In a y-down space
//   (the screen) "clockwise" means the angle increases, as on the phone's path object.
// Thread safety: a value; copies share nothing.
// Tests: tests/platform/graphics/PathTest.cpp
#pragma once

#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::graphics {

enum class FillRule { NonZero, EvenOdd };
enum class LineCap { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin { Miter = 0, Round = 1, Bevel = 2 };

// Corners of a rectangle, as a bit set (the phone's rect-corner flags).
enum RectCorner : unsigned {
    kRectCornerTopLeft = 1 << 0,
    kRectCornerTopRight = 1 << 1,
    kRectCornerBottomLeft = 1 << 2,
    kRectCornerBottomRight = 1 << 3,
    kRectCornerAllCorners = 0xF,
};

struct PathElement {
    enum class Type { MoveTo, LineTo, QuadCurveTo, CurveTo, Close };
    Type type = Type::MoveTo;
    // MoveTo/LineTo: points[0] is the end. QuadCurveTo: control, end. CurveTo: control 1,
    // control 2, end. Close: unused.
    Point points[3];

    friend bool operator==(const PathElement& a, const PathElement& b);
};

class Path {
public:
    Path() = default;

    static Path withRect(const Rect& rect);
    static Path withOvalInRect(const Rect& rect);
    // A rounded rectangle; the radius is limited to half the shorter side.
    static Path withRoundedRect(const Rect& rect, CGFloat cornerRadius);
    // Rounded only at the given corners, with elliptical radii.
    static Path withRoundedRect(const Rect& rect, unsigned corners, Size cornerRadii);
    static Path withArc(Point center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);

    // ---- Building ----
    void moveTo(Point point);
    // A line from the current point; with no current point it starts a subpath there.
    void lineTo(Point point);
    void quadCurveTo(Point end, Point control);
    void curveTo(Point end, Point control1, Point control2);
    // Closes the current subpath; the current point goes back to its start.
    void closePath();
    // An arc of a circle; a line joins the current point to the arc's start, or the arc starts
    // a new subpath when there is no current point. clockwise: the angle increases.
    void addArc(Point center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    // The arc of the given radius tangent to the lines (current point, p1) and (p1, p2), joined
    // to the current point with a line; a line to p1 when the points are collinear or the
    // radius is 0.
    void addArcToPoint(Point p1, Point p2, CGFloat radius);
    // A closed rectangle starting at its minimum corner.
    void addRect(const Rect& rect);
    // A closed ellipse of four cubic curves starting at (maxX, midY).
    void addEllipseInRect(const Rect& rect);
    void addRoundedRect(const Rect& rect, CGFloat cornerRadius);
    void addRoundedRect(const Rect& rect, unsigned corners, Size cornerRadii);
    void appendPath(const Path& other);
    void removeAllPoints();
    void applyTransform(const AffineTransform& transform);
    [[nodiscard]] Path transformed(const AffineTransform& transform) const;

    // ---- Queries ----
    const std::vector<PathElement>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    // The end of the last element; after a close, the start of that subpath; nullopt when empty.
    std::optional<Point> currentPoint() const;
    // The smallest rectangle holding every point of every element, control points included;
    // Rect::null() for an empty path.
    Rect boundingBox() const;
    // The smallest rectangle holding the drawn curve itself (control points excluded).
    Rect pathBoundingBox() const;
    bool containsPoint(Point point, FillRule rule = FillRule::NonZero) const;
    // Same elements in the same order with the same points (stroke settings are not compared).
    bool equalToPath(const Path& other) const { return elements_ == other.elements_; }

    // ---- Derived paths ----
    // The path with every curve replaced by lines no further than tolerance from it.
    [[nodiscard]] Path flattened(CGFloat tolerance = 0.05f) const;
    // The area a stroke covers, as closed polygons to fill with the non-zero rule.
    [[nodiscard]] Path copyByStrokingPath(CGFloat lineWidth, LineCap cap, LineJoin join, CGFloat miterLimit) const;
    // The visible pieces of a dashed stroke as open subpaths; lengths alternate on and off,
    // starting phase units into the pattern. An empty or all-zero pattern answers a copy.
    [[nodiscard]] Path copyByDashingPath(CGFloat phase, const std::vector<CGFloat>& lengths) const;

    // ---- Stroke settings carried by the path object ----
    CGFloat lineWidth() const { return lineWidth_; }
    void setLineWidth(CGFloat width) { lineWidth_ = width; }
    LineCap lineCapStyle() const { return lineCap_; }
    void setLineCapStyle(LineCap cap) { lineCap_ = cap; }
    LineJoin lineJoinStyle() const { return lineJoin_; }
    void setLineJoinStyle(LineJoin join) { lineJoin_ = join; }
    CGFloat miterLimit() const { return miterLimit_; }
    void setMiterLimit(CGFloat limit) { miterLimit_ = limit; }
    bool usesEvenOddFillRule() const { return evenOdd_; }
    void setUsesEvenOddFillRule(bool evenOdd) { evenOdd_ = evenOdd; }
    FillRule fillRule() const { return evenOdd_ ? FillRule::EvenOdd : FillRule::NonZero; }
    const std::vector<CGFloat>& lineDash() const { return dash_; }
    CGFloat lineDashPhase() const { return dashPhase_; }
    void setLineDash(std::vector<CGFloat> pattern, CGFloat phase) {
        dash_ = std::move(pattern);
        dashPhase_ = phase;
    }

private:
    // Polylines of the flattened path: each with its points and whether it is closed.
    struct Polyline {
        std::vector<Point> points;
        bool closed = false;
    };
    std::vector<Polyline> polylines(CGFloat tolerance) const;
    void ensureCurrentPoint();

    std::vector<PathElement> elements_;
    std::optional<Point> subpathStart_;
    CGFloat lineWidth_ = 1;
    LineCap lineCap_ = LineCap::Butt;
    LineJoin lineJoin_ = LineJoin::Miter;
    CGFloat miterLimit_ = 10;
    bool evenOdd_ = false;
    std::vector<CGFloat> dash_;
    CGFloat dashPhase_ = 0;
};

}  // namespace platform::graphics
