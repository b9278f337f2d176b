// platform::graphics geometry: stands in for the phone's 2-D geometry values (points, sizes,
// rectangles, edge insets and affine transforms) and the functions the system calls on them.
//
// Conventions, stated once:
// - CGFloat is float, as the system's numbers assume (a 32-bit phone).
// - Rectangles may have a negative width or height; every getter and operation works on the
//   standardized rectangle (origin at the smallest corner), as the phone's functions do.
// - Containment of a point is half-open: the minimum edges are inside, the maximum edges are not.
// - The null rectangle (origin at +infinity, size zero) is what an empty intersection answers;
//   it is empty, the union with it answers the other rectangle, and it contains nothing.
// - Two rectangles intersect only when they share a region; rectangles that merely touch along
//   an edge (or a corner) do not, and their intersection is null.
// - Affine transforms use the phone's row-vector convention:
//     x' = a*x + c*y + tx,  y' = b*x + d*y + ty.
//   translatedBy/scaledBy/rotatedBy apply the new step BEFORE the receiver (as the phone's
//   CGAffineTransformTranslate etc. do); t1.concat(t2) applies t1 first, then t2.
// Tests: tests/platform/graphics/GeometryTest.cpp
#pragma once

#include <iosfwd>
#include <string>

namespace platform::graphics {

using CGFloat = float;

struct Point {
    CGFloat x = 0;
    CGFloat y = 0;

    static constexpr Point zero() { return {}; }
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    CGFloat width = 0;
    CGFloat height = 0;

    static constexpr Size zero() { return {}; }
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
    constexpr Rect(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
        : origin{x, y}, size{width, height} {}

    static constexpr Rect zero() { return {}; }
    // The answer of an empty intersection: origin at +infinity, size zero.
    static Rect null();
    // A rectangle with no bounds, covering the whole plane.
    static Rect infinite();

    // Edges and centre of the standardized rectangle.
    CGFloat minX() const;
    CGFloat midX() const;
    CGFloat maxX() const;
    CGFloat minY() const;
    CGFloat midY() const;
    CGFloat maxY() const;
    // Absolute extents.
    CGFloat width() const;
    CGFloat height() const;

    bool isNull() const;
    bool isInfinite() const;
    // Null, or zero width or height (negative sizes are standardized first).
    bool isEmpty() const;

    [[nodiscard]] Rect standardized() const;
    // Smallest rectangle with integral origin and size that contains this one
    // (origin floored, far edges ceiled). Null stays null; empty rects keep an empty size.
    [[nodiscard]] Rect integral() const;
    // Moves each edge inward by dx (left and right) and dy (top and bottom); negative values
    // grow the rectangle. Answers null when the result would have a negative size.
    [[nodiscard]] Rect insetBy(CGFloat dx, CGFloat dy) const;
    [[nodiscard]] Rect offsetBy(CGFloat dx, CGFloat dy) const;
    // Smallest rectangle containing both; null rectangles are ignored.
    [[nodiscard]] Rect unionWith(const Rect& other) const;
    // The shared region, or null when there is none (see the edge rule above).
    [[nodiscard]] Rect intersection(const Rect& other) const;

    // Half-open containment of a point.
    bool contains(Point point) const;
    // True when other lies entirely inside (its union with this rect is this rect); a null
    // rectangle contains nothing and is contained in nothing.
    bool contains(const Rect& other) const;
    bool intersects(const Rect& other) const;

    // Exact component equality after standardizing; two null rectangles are equal.
    bool equalTo(const Rect& other) const;
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct EdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;

    static constexpr EdgeInsets zero() { return {}; }
    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// The rectangle shrunk by the insets (the phone's UIEdgeInsetsInsetRect); negative insets grow it.
[[nodiscard]] Rect insetRect(const Rect& rect, const EdgeInsets& insets);

struct AffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform makeTranslation(CGFloat tx, CGFloat ty) {
        return {1, 0, 0, 1, tx, ty};
    }
    static constexpr AffineTransform makeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise in a y-up space (clockwise on a y-down screen), angle in radians.
    static AffineTransform makeRotation(CGFloat angle);

    bool isIdentity() const { return *this == identity(); }

    // The receiver preceded by a translation, scale or rotation.
    [[nodiscard]] AffineTransform translatedBy(CGFloat tx, CGFloat ty) const;
    [[nodiscard]] AffineTransform scaledBy(CGFloat sx, CGFloat sy) const;
    [[nodiscard]] AffineTransform rotatedBy(CGFloat angle) const;
    // This transform followed by next.
    [[nodiscard]] AffineTransform concat(const AffineTransform& next) const;
    bool isInvertible() const;
    // The inverse; a transform that cannot be inverted is answered unchanged (as on the phone).
    [[nodiscard]] AffineTransform inverted() const;

    Point apply(Point point) const;
    // Sizes ignore the translation.
    Size apply(Size size) const;
    // The bounding box of the four transformed corners; null stays null.
    Rect apply(const Rect& rect) const;

    friend constexpr bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

// Text in the phone's format, "{x, y}", "{w, h}", "{{x, y}, {w, h}}", "{top, left, bottom, right}",
// "[a, b, c, d, tx, ty]", numbers written with up to six significant digits.
std::string toString(Point point);
std::string toString(Size size);
std::string toString(const Rect& rect);
std::string toString(const EdgeInsets& insets);
std::string toString(const AffineTransform& transform);

// GoogleTest printers, so failing comparisons show readable values.
void PrintTo(const Point& point, std::ostream* os);
void PrintTo(const Size& size, std::ostream* os);
void PrintTo(const Rect& rect, std::ostream* os);
void PrintTo(const EdgeInsets& insets, std::ostream* os);
void PrintTo(const AffineTransform& transform, std::ostream* os);

}  // namespace platform::graphics
