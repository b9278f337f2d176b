/*
 * Arithmetic on the values that animations carry: blending two of them, adding, subtracting,
 * repeating, comparing and printing. A value is a variant, and an operation tries the typed reads
 * in turn until one returns a pointer. The functions of two values first compare the variants'
 * indexes, which is what lets them dereference the same read on the second value without a check.
 * When the kinds differ, blending keeps the first value until the end, sum and difference give
 * nil, and equality is false.
 */
#include "platform/ui/AnimationValue.h"

#include <ostream>
#include <sstream>

namespace platform::ui {

using graphics::Color;
using graphics::Path;
using graphics::PathElement;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

namespace {

// The arithmetic runs in double and is narrowed once, at the end.
CGFloat mix(CGFloat a, CGFloat b, double t) { return static_cast<CGFloat>(a + (static_cast<double>(b) - a) * t); }

Point mix(Point a, Point b, double t) { return {mix(a.x, b.x, t), mix(a.y, b.y, t)}; }

// Walks both element lists in step and gives up with nullopt at the first difference in count or
// type. The result is a new path without the fill rule of either, so the caller sets that.
std::optional<Path> mixPaths(const Path& a, const Path& b, double t) {
    const auto& ea = a.elements();
    const auto& eb = b.elements();
    if (ea.size() != eb.size()) return std::nullopt;
    Path out;
    for (std::size_t i = 0; i < ea.size(); ++i) {
        if (ea[i].type != eb[i].type) return std::nullopt;
        const Point* pa = ea[i].points;
        const Point* pb = eb[i].points;
        switch (ea[i].type) {
            case PathElement::Type::MoveTo: out.moveTo(mix(pa[0], pb[0], t)); break;
            case PathElement::Type::LineTo: out.lineTo(mix(pa[0], pb[0], t)); break;
            // The last stored point goes first in the curve calls, then the others in stored
            // order: 1, 0 here and 2, 0, 1 for the cubic. Passing them in stored order would swap
            // the points' roles.
            case PathElement::Type::QuadCurveTo: out.quadCurveTo(mix(pa[1], pb[1], t), mix(pa[0], pb[0], t)); break;
            case PathElement::Type::CurveTo:
                out.curveTo(mix(pa[2], pb[2], t), mix(pa[0], pb[0], t), mix(pa[1], pb[1], t));
                break;
            case PathElement::Type::Close: out.closePath(); break;
        }
    }
    return out;
}

Color colorOf(CGFloat r, CGFloat g, CGFloat b, CGFloat a) { return Color::rgb(r, g, b, a); }

}  // namespace

// An empty optional leaves the variant in its first state, which is nil.
AnimationValue::AnimationValue(const std::optional<Color>& color) {
    if (color) value_ = *color;
}

// A null pointer becomes nil, so a value of the bitmap kind holds a real bitmap; description
// dereferences it on that ground.
AnimationValue::AnimationValue(BitmapPtr bitmap) {
    if (bitmap) value_ = std::move(bitmap);
}

double AnimationValue::doubleValue() const {
    const double* n = number();
    return n ? *n : 0.0;
}

AnimationValue AnimationValue::interpolate(const AnimationValue& a, const AnimationValue& b, double t) {
    // The ends return the given values themselves, free of rounding, and fractions outside 0..1
    // stop there too. This also makes values of different kinds, bitmaps included, switch to b
    // exactly at 1. In between, numbers 10 and 20 at 0.25 give 12.5.
    if (t <= 0) return a;
    if (t >= 1) return b;
    if (a.value_.index() != b.value_.index()) return a;
    if (auto x = a.number()) return *x + (*b.number() - *x) * t;
    if (auto p = a.point()) return mix(*p, *b.point(), t);
    if (auto s = a.size()) {
        const Size& e = *b.size();
        return Size{mix(s->width, e.width, t), mix(s->height, e.height, t)};
    }
    if (auto r = a.rect()) {
        const Rect& e = *b.rect();
        return Rect(mix(r->origin.x, e.origin.x, t), mix(r->origin.y, e.origin.y, t),
                    mix(r->size.width, e.size.width, t), mix(r->size.height, e.size.height, t));
    }
    if (auto m = a.transform()) return Transform3D::interpolate(*m, *b.transform(), t);
    if (auto c = a.color()) {
        const Color& e = *b.color();
        // Pattern colours are switched at half-way instead of being mixed by component.
        if (c->isPattern() || e.isPattern()) return t < 0.5 ? a : b;
        return colorOf(mix(c->red(), e.red(), t), mix(c->green(), e.green(), t), mix(c->blue(), e.blue(), t),
                       mix(c->alpha(), e.alpha(), t));
    }
    if (auto p = a.path()) {
        if (auto mixed = mixPaths(*p, *b.path(), t)) {
            // The blend keeps the fill rule of a; the rule of b arrives with b itself at t = 1.
            mixed->setUsesEvenOddFillRule(p->usesEvenOddFillRule());
            return *mixed;
        }
        return t < 0.5 ? a : b;
    }
    return a;  // bitmaps and nil switch at the end
}

// Paths, bitmaps and nil have no sum, so two values of those kinds also give nil.
AnimationValue AnimationValue::sum(const AnimationValue& a, const AnimationValue& b) {
    if (a.value_.index() != b.value_.index()) return {};
    if (auto x = a.number()) return *x + *b.number();
    if (auto p = a.point()) return Point{p->x + b.point()->x, p->y + b.point()->y};
    if (auto s = a.size()) return Size{s->width + b.size()->width, s->height + b.size()->height};
    if (auto r = a.rect()) {
        const Rect& e = *b.rect();
        return Rect(r->origin.x + e.origin.x, r->origin.y + e.origin.y, r->size.width + e.size.width,
                    r->size.height + e.size.height);
    }
    if (auto m = a.transform()) return m->concat(*b.transform());
    if (auto c = a.color()) {
        const Color& e = *b.color();
        return colorOf(c->red() + e.red(), c->green() + e.green(), c->blue() + e.blue(), c->alpha() + e.alpha());
    }
    return {};
}

AnimationValue AnimationValue::difference(const AnimationValue& a, const AnimationValue& b) {
    if (a.value_.index() != b.value_.index()) return {};
    if (auto x = a.number()) return *x - *b.number();
    if (auto p = a.point()) return Point{p->x - b.point()->x, p->y - b.point()->y};
    if (auto s = a.size()) return Size{s->width - b.size()->width, s->height - b.size()->height};
    if (auto r = a.rect()) {
        const Rect& e = *b.rect();
        return Rect(r->origin.x - e.origin.x, r->origin.y - e.origin.y, r->size.width - e.size.width,
                    r->size.height - e.size.height);
    }
    // The order matters because concat does not commute: sum(b, difference(a, b)) is b, then its
    // inverse, then a, which comes back to a when b can be inverted.
    if (auto m = a.transform()) return b.transform()->inverted().concat(*m);
    if (auto c = a.color()) {
        // Colour components are clamped by the colour value, so a difference of colours is only
        // meaningful where it stays positive; "by" colours are rare and this keeps them sane.
        const Color& e = *b.color();
        return colorOf(c->red() - e.red(), c->green() - e.green(), c->blue() - e.blue(), c->alpha() - e.alpha());
    }
    return {};
}

// Plain quantities scale by any n, so 3 times 2.5 is 7.5. Kinds without a branch here, colours
// among them, give nil.
AnimationValue AnimationValue::times(const AnimationValue& a, double n) {
    if (auto x = a.number()) return *x * n;
    if (auto p = a.point()) return Point{static_cast<CGFloat>(p->x * n), static_cast<CGFloat>(p->y * n)};
    if (auto s = a.size()) return Size{static_cast<CGFloat>(s->width * n), static_cast<CGFloat>(s->height * n)};
    if (auto r = a.rect()) {
        return Rect(static_cast<CGFloat>(r->origin.x * n), static_cast<CGFloat>(r->origin.y * n),
                    static_cast<CGFloat>(r->size.width * n), static_cast<CGFloat>(r->size.height * n));
    }
    if (auto m = a.transform()) {
        Transform3D out = Transform3D::identity();
        // A transform is repeated whole times only: n = 2.9 concatenates twice, and n below 1
        // leaves the identity.
        for (int i = 0; i < static_cast<int>(n); ++i) out = out.concat(*m);
        return out;
    }
    return {};
}

// Numbers compare exactly, with no tolerance. The int, float and bool constructors all store a
// double, so a value made from true equals one made from 1.
bool operator==(const AnimationValue& a, const AnimationValue& b) {
    if (a.value_.index() != b.value_.index()) return false;
    if (auto p = a.path()) return p->equalToPath(*b.path());
    if (auto c = a.color()) return *c == *b.color();
    if (auto x = a.number()) return *x == *b.number();
    if (auto p = a.point()) return *p == *b.point();
    if (auto s = a.size()) return *s == *b.size();
    if (auto r = a.rect()) return *r == *b.rect();
    if (auto m = a.transform()) return *m == *b.transform();
    if (auto bm = a.bitmap()) return *bm == *b.bitmap();
    return true;  // both nil
}

// Paths print only their element count and bitmaps only their size, so two unequal values can read
// the same.
std::string AnimationValue::description() const {
    if (isNil()) return "nil";
    std::ostringstream out;
    if (auto x = number()) out << *x;
    else if (auto p = point()) out << graphics::toString(*p);
    else if (auto s = size()) out << graphics::toString(*s);
    else if (auto r = rect()) out << graphics::toString(*r);
    else if (auto m = transform()) out << toString(*m);
    else if (auto c = color()) out << graphics::toString(*c);
    else if (auto p = path()) out << "path of " << p->elements().size() << " elements";
    else if (auto b = bitmap()) out << "bitmap " << (*b)->width() << "x" << (*b)->height();
    return out.str();
}

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of AnimationValue.
void PrintTo(const AnimationValue& value, std::ostream* os) { *os << value.description(); }

}  // namespace platform::ui
