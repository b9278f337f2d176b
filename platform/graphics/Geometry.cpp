/*
 * Computes on plain rectangle and transform values, with no shared state and no required order of
 * calls. Rectangle operations mostly read through the min, max and extent getters, which absorb
 * negative sizes, and deal with the null rectangle first, because arithmetic on its infinite
 * origin would give NaN or infinite edges. Transform steps all reduce to concat, whose operand
 * order decides which step comes first. The text forms share one number format, and the test
 * printers reuse them.
 */
#include "platform/graphics/Geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

namespace platform::graphics {

namespace {

constexpr CGFloat kInfinity = std::numeric_limits<CGFloat>::infinity();

// On one axis, the overlap [lo, hi] of two standardized spans, or false when they share
// nothing. Spans that only touch do not overlap unless one of them is degenerate (a point
// on that axis), so an empty rectangle inside another still meets it.
bool overlapSpans(CGFloat aMin, CGFloat aLen, CGFloat bMin, CGFloat bLen, CGFloat& lo, CGFloat& hi) {
    lo = std::max(aMin, bMin);
    hi = std::min(aMin + aLen, bMin + bLen);
    if (lo > hi) return false;
    // Spans 0 to 10 and 10 to 20 meet at lo = hi = 10, and as both have length they count as
    // apart. A zero-length span at 10 would pass and give the single point 10.
    if (lo == hi && aLen > 0 && bLen > 0) return false;
    return true;
}

// Six significant digits hide float noise: 0.1f prints as 0.1, while 1234567 becomes 1.23457e+06.
std::string number(CGFloat value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(value));
    return buffer;
}

}  // namespace

Rect Rect::null() { return Rect(kInfinity, kInfinity, 0, 0); }

// Finite on purpose of arithmetic: the far edge is -FLT_MAX / 2 + FLT_MAX = FLT_MAX / 2, which
// does not overflow, and isNull stays false.
Rect Rect::infinite() { return Rect(-FLT_MAX / 2, -FLT_MAX / 2, FLT_MAX, FLT_MAX); }

CGFloat Rect::minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
CGFloat Rect::maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
// Needs no sign test: origin 10 with width -4 spans 6 to 10, and 10 - 2 gives the centre 8.
CGFloat Rect::midX() const { return origin.x + size.width / 2; }
CGFloat Rect::minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
CGFloat Rect::maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
CGFloat Rect::midY() const { return origin.y + size.height / 2; }
CGFloat Rect::width() const { return std::fabs(size.width); }
CGFloat Rect::height() const { return std::fabs(size.height); }

// Only the origin decides; the size is not looked at. Both coordinates must be positive infinity.
bool Rect::isNull() const { return std::isinf(origin.x) && origin.x > 0 && std::isinf(origin.y) && origin.y > 0; }

bool Rect::isInfinite() const { return equalTo(infinite()); }

bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

Rect Rect::standardized() const {
    if (isNull()) return null();
    return Rect(minX(), minY(), width(), height());
}

Rect Rect::integral() const {
    if (isNull()) return null();
    const Rect s = standardized();
    const CGFloat x = std::floor(s.origin.x);
    const CGFloat y = std::floor(s.origin.y);
    // Edges 1.2 and 3.7 become 1 and 4, width 3. The zero test keeps an empty span empty: at 1.5,
    // floor and ceil would otherwise turn it into width 1.
    const CGFloat w = s.size.width == 0 ? 0 : std::ceil(s.maxX()) - x;
    const CGFloat h = s.size.height == 0 ? 0 : std::ceil(s.maxY()) - y;
    return Rect(x, y, w, h);
}

Rect Rect::insetBy(CGFloat dx, CGFloat dy) const {
    if (isNull()) return null();
    Rect s = standardized();
    s.origin.x += dx;
    s.origin.y += dy;
    s.size.width -= 2 * dx;
    s.size.height -= 2 * dy;
    // A width of 10 inset by 5 leaves 0 and is kept as an empty rectangle at the centre; inset by
    // 6 it would be -2, so the answer is null.
    if (s.size.width < 0 || s.size.height < 0) return null();
    return s;
}

Rect Rect::offsetBy(CGFloat dx, CGFloat dy) const {
    if (isNull()) return null();
    Rect s = standardized();
    s.origin.x += dx;
    s.origin.y += dy;
    return s;
}

// Empty rectangles that are not null still count: a zero-size one at (20, 20) stretches (0, 0, 10,
// 10) to (0, 0, 20, 20).
Rect Rect::unionWith(const Rect& other) const {
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    const CGFloat x0 = std::min(minX(), other.minX());
    const CGFloat y0 = std::min(minY(), other.minY());
    const CGFloat x1 = std::max(maxX(), other.maxX());
    const CGFloat y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::intersection(const Rect& other) const {
    // Without this, two null rectangles would pass the span test as equal points at infinity, and
    // infinity minus infinity would make the size NaN.
    if (isNull() || other.isNull()) return null();
    CGFloat x0, x1, y0, y1;
    if (!overlapSpans(minX(), width(), other.minX(), other.width(), x0, x1)) return null();
    if (!overlapSpans(minY(), height(), other.minY(), other.height(), y0, y1)) return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Of two rectangles side by side, spanning 0 to 10 and 10 to 20, only the second holds x = 10. A
// rectangle of zero width or height holds no point.
bool Rect::contains(Point p) const {
    if (isNull()) return false;
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

// Far edges are compared inclusively here, unlike for a point, so a rectangle contains itself.
bool Rect::contains(const Rect& other) const {
    if (isNull() || other.isNull()) return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

// Asks whether the intersection is null, not whether it is empty, so a zero-size rectangle inside
// another does intersect it.
bool Rect::intersects(const Rect& other) const { return !intersection(other).isNull(); }

bool Rect::equalTo(const Rect& other) const {
    if (isNull() || other.isNull()) return isNull() && other.isNull();
    return standardized() == other.standardized();
}

// Works on the stored fields without standardizing. Unlike insetBy it does not answer null for
// oversized insets: width 10 with left 6 and right 6 gives width -2.
Rect insetRect(const Rect& rect, const EdgeInsets& insets) {
    return Rect(rect.origin.x + insets.left, rect.origin.y + insets.top,
                rect.size.width - (insets.left + insets.right),
                rect.size.height - (insets.top + insets.bottom));
}

// The angle is a float, so a quarter turn leaves a cosine of about -4e-8 rather than 0; compare
// rotated results with a tolerance.
AffineTransform AffineTransform::makeRotation(CGFloat angle) {
    const double cosine = std::cos(static_cast<double>(angle));
    const double sine = std::sin(static_cast<double>(angle));
    return {static_cast<CGFloat>(cosine), static_cast<CGFloat>(sine), static_cast<CGFloat>(-sine),
            static_cast<CGFloat>(cosine), 0, 0};
}

// The new step stands on the left of concat, so points pass through it first. On a scale of 2,
// translatedBy(3, 0) takes x = 1 to 4 and then to 8, not to 5.
AffineTransform AffineTransform::translatedBy(CGFloat x, CGFloat y) const {
    return makeTranslation(x, y).concat(*this);
}

AffineTransform AffineTransform::scaledBy(CGFloat sx, CGFloat sy) const {
    return makeScale(sx, sy).concat(*this);
}

AffineTransform AffineTransform::rotatedBy(CGFloat angle) const {
    return makeRotation(angle).concat(*this);
}

// The row-vector matrix product, this times n. This transform's translation is carried through n
// as well: a shift of 3 followed by a scale of 2 has tx = 6.
AffineTransform AffineTransform::concat(const AffineTransform& n) const {
    return {a * n.a + b * n.c,         a * n.b + b * n.d,         c * n.a + d * n.c,
            c * n.b + d * n.d,         tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
}

// The determinant is a float, so a scale of 1e-30 on both axes underflows to 0 and counts as not
// invertible. The finite test also turns away overflow and NaN.
bool AffineTransform::isInvertible() const {
    const CGFloat det = a * d - b * c;
    return det != 0 && std::isfinite(det);
}

AffineTransform AffineTransform::inverted() const {
    if (!isInvertible()) return *this;
    // Uses double for the products and differences, narrowing to float only at the end. For a
    // scale of 2 with tx = 6, det is 4, a becomes 2 / 4 = 0.5 and tx becomes -12 / 4 = -3, which
    // takes 8 back to 1.
    const double det = static_cast<double>(a) * d - static_cast<double>(b) * c;
    auto f = [](double v) { return static_cast<CGFloat>(v); };
    return {f(d / det),
            f(-b / det),
            f(-c / det),
            f(a / det),
            f((static_cast<double>(c) * ty - static_cast<double>(d) * tx) / det),
            f((static_cast<double>(b) * tx - static_cast<double>(a) * ty) / det)};
}

Point AffineTransform::apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

// The result can have negative extents: a half turn negates both.
Size AffineTransform::apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

// The box is upright, so it grows under rotation: a square of side 10 turned by 45 degrees gives
// one of about 14.14, and applying the inverse does not bring the first one back.
Rect AffineTransform::apply(const Rect& rect) const {
    if (rect.isNull()) return Rect::null();
    const Point corners[4] = {apply(Point{rect.minX(), rect.minY()}), apply(Point{rect.maxX(), rect.minY()}),
                              apply(Point{rect.minX(), rect.maxY()}), apply(Point{rect.maxX(), rect.maxY()})};
    CGFloat x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

std::string toString(Point p) { return "{" + number(p.x) + ", " + number(p.y) + "}"; }

std::string toString(Size s) { return "{" + number(s.width) + ", " + number(s.height) + "}"; }

// Prints the stored origin and size, so a negative width shows as it is.
std::string toString(const Rect& r) { return "{" + toString(r.origin) + ", " + toString(r.size) + "}"; }

std::string toString(const EdgeInsets& i) {
    return "{" + number(i.top) + ", " + number(i.left) + ", " + number(i.bottom) + ", " + number(i.right) + "}";
}

std::string toString(const AffineTransform& t) {
    return "[" + number(t.a) + ", " + number(t.b) + ", " + number(t.c) + ", " + number(t.d) + ", " +
           number(t.tx) + ", " + number(t.ty) + "]";
}

// GoogleTest finds these by argument-dependent lookup, so they have to stay in the namespace of
// the types they print.
void PrintTo(const Point& v, std::ostream* os) { *os << toString(v); }
void PrintTo(const Size& v, std::ostream* os) { *os << toString(v); }
void PrintTo(const Rect& v, std::ostream* os) { *os << toString(v); }
void PrintTo(const EdgeInsets& v, std::ostream* os) { *os << toString(v); }
void PrintTo(const AffineTransform& v, std::ostream* os) { *os << toString(v); }

}  // namespace platform::graphics
