// platform::ui::Transform3D: stands in for the phone's 4 x 4 layer transform (CATransform3D and
// the CATransform3D... functions).
//
// Conventions, stated once:
// - Points are row vectors: p' = p x M, so x' = x*m11 + y*m21 + z*m31 + m41 (and so on), with
//   the projective w' = x*m14 + y*m24 + z*m34 + m44.
// - scaled / rotated / translated put the new step BEFORE the receiver, as CATransform3DScale,
//   CATransform3DRotate and CATransform3DTranslate do: t.scaled(s) = S x t. So "scale, then
//   rotate" is makeScale(...).concat(makeRotation(...)) = S x R, whose first row is
//   sx * (cos, sin).
// - a.concat(b) = a x b: a applied first, then b (CATransform3DConcat).
// - Angles are radians; a positive rotation about z turns clockwise on the y-down screen.
// - Equality (==) is exact, element by element (CATransform3DEqualToTransform).
//
// Reading a scale and an angle back (the "transform.scale.x", "transform.scale.y" and
// "transform.rotation" key paths) follows one rule that keeps a mirrored transform mirrored:
// with s the sign of the 2 x 2 determinant m11*m22 - m12*m21 (+1 when it is zero),
//   rotation = atan2(s*m12, s*m11),  scale.x = s*|row 1|,  scale.y = |row 2|
// where |row k| is the length of (mk1, mk2, mk3). composing2D() is the inverse: it builds
// S(sx, sy, sz) x Rz(angle) x T(tx, ty, tz), and reading that back gives the same numbers.
// Tests: tests/platform/ui/Transform3DTest.cpp
#pragma once

#include <iosfwd>
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform::ui {

using graphics::CGFloat;

struct Transform3D {
    CGFloat m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    CGFloat m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    CGFloat m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    CGFloat m41 = 0, m42 = 0, m43 = 0, m44 = 1;

    static constexpr Transform3D identity() { return {}; }
    static Transform3D makeTranslation(CGFloat tx, CGFloat ty, CGFloat tz = 0);
    static Transform3D makeScale(CGFloat sx, CGFloat sy, CGFloat sz = 1);
    // A rotation by angle about the axis (x, y, z); a zero axis gives the identity.
    static Transform3D makeRotation(CGFloat angle, CGFloat x = 0, CGFloat y = 0, CGFloat z = 1);
    // The 2-D transform embedded in the x-y plane (CATransform3DMakeAffineTransform).
    static Transform3D makeAffineTransform(const graphics::AffineTransform& t);
    // S(sx, sy, sz) x Rz(angle) x T(tx, ty, tz): what the key-path setters compose.
    static Transform3D composing2D(CGFloat sx, CGFloat sy, CGFloat sz, CGFloat angle, CGFloat tx, CGFloat ty,
                                   CGFloat tz);

    // The receiver preceded by a translation, scale or rotation (T x t, S x t, R x t).
    [[nodiscard]] Transform3D translated(CGFloat tx, CGFloat ty, CGFloat tz = 0) const;
    [[nodiscard]] Transform3D scaled(CGFloat sx, CGFloat sy, CGFloat sz = 1) const;
    [[nodiscard]] Transform3D rotated(CGFloat angle, CGFloat x = 0, CGFloat y = 0, CGFloat z = 1) const;
    // This transform followed by next (this x next).
    [[nodiscard]] Transform3D concat(const Transform3D& next) const;
    // The inverse; a transform that cannot be inverted is answered unchanged (as on the phone).
    [[nodiscard]] Transform3D inverted() const;
    bool isInvertible() const;

    bool isIdentity() const { return *this == identity(); }
    // True when the transform only moves points within the x-y plane the 2-D way: no
    // perspective and no z terms (CATransform3DIsAffine).
    bool isAffine() const;
    // The 2-D part (a = m11, b = m12, c = m21, d = m22, tx = m41, ty = m42).
    graphics::AffineTransform affineTransform() const;
    // Every element is a finite number.
    bool isFinite() const;

    // The readings described above.
    CGFloat rotationZ() const;
    CGFloat scaleX() const;
    CGFloat scaleY() const;
    // Length of row 3 (m31, m32, m33).
    CGFloat scaleZ() const;

    // A point of the x-y plane (z = 0) carried through the transform and divided by w; NaN
    // coordinates when w is 0.
    graphics::Point apply(graphics::Point point) const;

    // A transform between a and b at fraction t: translation, scale and rotation are interpolated
    // separately (the rotation along the shorter arc), as the phone animates "transform". Falls
    // back to element-wise interpolation when either end cannot be decomposed.
    static Transform3D interpolate(const Transform3D& a, const Transform3D& b, double t);

    friend constexpr bool operator==(const Transform3D&, const Transform3D&) = default;
};

// "[m11 m12 m13 m14; m21 ...; m41 m42 m43 m44]" for logs and test failures.
std::string toString(const Transform3D& transform);
void PrintTo(const Transform3D& transform, std::ostream* os);

}  // namespace platform::ui
