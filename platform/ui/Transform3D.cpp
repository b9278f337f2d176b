/*
 * Builds, combines, inverts and interpolates 4 x 4 transforms for row vectors. Products and
 * inverses go through a double-precision array and are converted to CGFloat once at the end.
 * Interpolation splits both ends into translation, scale and a rotation quaternion, blends each
 * part and multiplies them back together; ends that cannot be split are blended element by
 * element. The row-vector convention fixes the order of every product, so swapping the operands of
 * a concat changes the result.
 */
#include "platform/ui/Transform3D.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace platform::ui {

namespace {

using Matrix = std::array<std::array<double, 4>, 4>;

Matrix toMatrix(const Transform3D& t) {
    return {{{t.m11, t.m12, t.m13, t.m14},
             {t.m21, t.m22, t.m23, t.m24},
             {t.m31, t.m32, t.m33, t.m34},
             {t.m41, t.m42, t.m43, t.m44}}};
}

Transform3D fromMatrix(const Matrix& m) {
    auto f = [](double v) { return static_cast<CGFloat>(v); };
    return {f(m[0][0]), f(m[0][1]), f(m[0][2]), f(m[0][3]), f(m[1][0]), f(m[1][1]), f(m[1][2]), f(m[1][3]),
            f(m[2][0]), f(m[2][1]), f(m[2][2]), f(m[2][3]), f(m[3][0]), f(m[3][1]), f(m[3][2]), f(m[3][3])};
}

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[i][k] * b[k][j];
            r[i][j] = sum;
        }
    return r;
}

// Inverse by Gauss-Jordan elimination with partial pivoting; false when singular.
bool invert(const Matrix& m, Matrix& out) {
    // Row steps that turn a into the identity turn inv, which starts as the identity, into the
    // inverse.
    Matrix a = m;
    Matrix inv{};
    for (int i = 0; i < 4; ++i) inv[i][i] = 1;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // Written as a negated comparison so that a NaN pivot is refused too. The limit is
        // absolute, so a scale of 1e-13 counts as singular.
        if (!(std::fabs(a[pivot][col]) > 1e-12)) return false;
        std::swap(a[pivot], a[col]);
        std::swap(inv[pivot], inv[col]);
        // Saved first, because the loop overwrites a[col][col] with 1 on its way along the row.
        double p = a[col][col];
        for (int j = 0; j < 4; ++j) {
            a[col][j] /= p;
            inv[col][j] /= p;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            // Also a saved copy: the loop sets a[r][col] to zero before it reaches the later
            // columns.
            double f = a[r][col];
            if (f == 0) continue;
            for (int j = 0; j < 4; ++j) {
                a[r][j] -= f * a[col][j];
                inv[r][j] -= f * inv[col][j];
            }
        }
    }
    out = inv;
    return true;
}

double sign2x2(const Transform3D& t) {
    double det = static_cast<double>(t.m11) * t.m22 - static_cast<double>(t.m12) * t.m21;
    return det < 0 ? -1.0 : 1.0;
}

double rowLength(double a, double b, double c) { return std::sqrt(a * a + b * b + c * c); }

// Translation, scale and rotation (a unit quaternion x, y, z, w for the row-vector matrix) of a
// transform without perspective.
struct Decomposed {
    double translate[3];
    double scale[3];
    double quat[4];
};

bool decompose(const Transform3D& t, Decomposed& d) {
    Matrix m = toMatrix(t);
    // A perspective term cannot be expressed as translation, scale and rotation, and a zero m44
    // could not be divided out below.
    if (m[0][3] != 0 || m[1][3] != 0 || m[2][3] != 0 || m[3][3] == 0) return false;
    // Brings m44 to 1. It is the last element visited, so the others are divided by its old value:
    // with m44 = 2, an m11 of 4 becomes 2.
    if (m[3][3] != 1)
        for (auto& row : m)
            for (double& v : row) v /= m[3][3];
    for (int i = 0; i < 3; ++i) d.translate[i] = m[3][i];
    double r[3][3];
    for (int i = 0; i < 3; ++i) {
        d.scale[i] = rowLength(m[i][0], m[i][1], m[i][2]);
        // A row of no length has no direction to take a rotation from, so a transform scaled to
        // zero on some axis is refused.
        if (!(d.scale[i] > 1e-12)) return false;
        for (int j = 0; j < 3; ++j) r[i][j] = m[i][j] / d.scale[i];
    }
    double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                 r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    // A mirror is carried by the x scale, as the read-back rule does.
    if (det < 0) {
        // Negating one row makes the determinant positive, which a quaternion needs. A scale of
        // (1, -1, 1) thus becomes a scale of (-1, 1, 1) with a half turn about z.
        d.scale[0] = -d.scale[0];
        for (double& v : r[0]) v = -v;
    }
    // Quaternion of the column-vector rotation (the transpose of r).
    double c[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = r[j][i];
    // Each branch computes one component from a square root and the rest by dividing by s, which
    // is four times that component. The tests choose a component that is not close to zero, so the
    // division stays accurate. For a quarter turn about z the trace is 1, s is about 2.83, and w
    // and z both come to about 0.707.
    double trace = c[0][0] + c[1][1] + c[2][2];
    double x, y, z, w;
    if (trace > 0) {
        double s = std::sqrt(trace + 1.0) * 2;
        w = 0.25 * s;
        x = (c[2][1] - c[1][2]) / s;
        y = (c[0][2] - c[2][0]) / s;
        z = (c[1][0] - c[0][1]) / s;
    } else if (c[0][0] > c[1][1] && c[0][0] > c[2][2]) {
        double s = std::sqrt(1.0 + c[0][0] - c[1][1] - c[2][2]) * 2;
        w = (c[2][1] - c[1][2]) / s;
        x = 0.25 * s;
        y = (c[0][1] + c[1][0]) / s;
        z = (c[0][2] + c[2][0]) / s;
    } else if (c[1][1] > c[2][2]) {
        double s = std::sqrt(1.0 + c[1][1] - c[0][0] - c[2][2]) * 2;
        w = (c[0][2] - c[2][0]) / s;
        x = (c[0][1] + c[1][0]) / s;
        y = 0.25 * s;
        z = (c[1][2] + c[2][1]) / s;
    } else {
        double s = std::sqrt(1.0 + c[2][2] - c[0][0] - c[1][1]) * 2;
        w = (c[1][0] - c[0][1]) / s;
        x = (c[0][2] + c[2][0]) / s;
        y = (c[1][2] + c[2][1]) / s;
        z = 0.25 * s;
    }
    d.quat[0] = x;
    d.quat[1] = y;
    d.quat[2] = z;
    d.quat[3] = w;
    return true;
}

Transform3D recompose(const Decomposed& d) {
    const double x = d.quat[0], y = d.quat[1], z = d.quat[2], w = d.quat[3];
    // Column-vector rotation matrix of the quaternion, transposed into row-vector form.
    double c[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                      {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                      {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    Matrix m{};
    // Scaling whole rows gives S x R, and the translation goes into row 4 unscaled, which is the
    // layout decompose reads.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = c[j][i] * d.scale[i];
    for (int i = 0; i < 3; ++i) m[3][i] = d.translate[i];
    m[3][3] = 1;
    return fromMatrix(m);
}

}  // namespace

Transform3D Transform3D::makeTranslation(CGFloat tx, CGFloat ty, CGFloat tz) {
    Transform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

Transform3D Transform3D::makeScale(CGFloat sx, CGFloat sy, CGFloat sz) {
    Transform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

Transform3D Transform3D::makeRotation(CGFloat angle, CGFloat x, CGFloat y, CGFloat z) {
    double len = rowLength(x, y, z);
    // The negated test also sends an axis with a NaN length to the identity.
    if (!(len > 0)) return identity();
    double ax = x / len, ay = y / len, az = z / len;
    double c = std::cos(static_cast<double>(angle)), s = std::sin(static_cast<double>(angle)), t = 1 - c;
    Matrix m{};
    // The axis-angle formula in row-vector form, the transpose of the column-vector one. A quarter
    // turn about z gives a first row of about (0, 1, 0), so the point (1, 0) goes to (0, 1).
    m[0] = {t * ax * ax + c, t * ax * ay + s * az, t * ax * az - s * ay, 0};
    m[1] = {t * ax * ay - s * az, t * ay * ay + c, t * ay * az + s * ax, 0};
    m[2] = {t * ax * az + s * ay, t * ay * az - s * ax, t * az * az + c, 0};
    m[3] = {0, 0, 0, 1};
    return fromMatrix(m);
}

Transform3D Transform3D::makeAffineTransform(const graphics::AffineTransform& a) {
    Transform3D t;
    t.m11 = a.a;
    t.m12 = a.b;
    t.m21 = a.c;
    t.m22 = a.d;
    t.m41 = a.tx;
    t.m42 = a.ty;
    return t;
}

Transform3D Transform3D::composing2D(CGFloat sx, CGFloat sy, CGFloat sz, CGFloat angle, CGFloat tx, CGFloat ty,
                                     CGFloat tz) {
    // The translation comes last, so it is neither scaled nor turned: with scale 2, angle 0 and tx
    // 10, x = 1 goes to 12.
    return makeScale(sx, sy, sz).concat(makeRotation(angle, 0, 0, 1)).concat(makeTranslation(tx, ty, tz));
}

Transform3D Transform3D::translated(CGFloat tx, CGFloat ty, CGFloat tz) const {
    // The new step goes in front, so the receiver acts on the offset too: a scale of 2 translated
    // by 10 takes x = 1 to 22.
    return makeTranslation(tx, ty, tz).concat(*this);
}

Transform3D Transform3D::scaled(CGFloat sx, CGFloat sy, CGFloat sz) const { return makeScale(sx, sy, sz).concat(*this); }

Transform3D Transform3D::rotated(CGFloat angle, CGFloat x, CGFloat y, CGFloat z) const {
    if (!(rowLength(x, y, z) > 0)) return *this;
    return makeRotation(angle, x, y, z).concat(*this);
}

Transform3D Transform3D::concat(const Transform3D& next) const {
    return fromMatrix(multiply(toMatrix(*this), toMatrix(next)));
}

Transform3D Transform3D::inverted() const {
    Matrix out;
    // Finiteness is tested first because an infinite pivot would pass the size test in invert.
    if (!isFinite() || !invert(toMatrix(*this), out)) return *this;
    return fromMatrix(out);
}

bool Transform3D::isInvertible() const {
    Matrix out;
    return isFinite() && invert(toMatrix(*this), out);
}

// The comparisons are exact, so even a tiny rounding residue in a z or perspective term makes this
// false.
bool Transform3D::isAffine() const {
    return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1 && m34 == 0 &&
           m43 == 0 && m44 == 1;
}

// The z and perspective terms are dropped without a check; isAffine tells whether that loses
// anything.
graphics::AffineTransform Transform3D::affineTransform() const { return {m11, m12, m21, m22, m41, m42}; }

bool Transform3D::isFinite() const {
    for (CGFloat v : {m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44})
        if (!std::isfinite(v)) return false;
    return true;
}

CGFloat Transform3D::rotationZ() const {
    double s = sign2x2(*this);
    // Multiplying by the sign keeps a mirror out of the angle: a scale of (-1, 1) reads as angle 0
    // and scaleX -1, where a plain atan2 would give a half turn.
    return static_cast<CGFloat>(std::atan2(s * m12, s * m11));
}

CGFloat Transform3D::scaleX() const { return static_cast<CGFloat>(sign2x2(*this) * rowLength(m11, m12, m13)); }

CGFloat Transform3D::scaleY() const { return static_cast<CGFloat>(rowLength(m21, m22, m23)); }

CGFloat Transform3D::scaleZ() const { return static_cast<CGFloat>(rowLength(m31, m32, m33)); }

graphics::Point Transform3D::apply(graphics::Point p) const {
    double x = p.x * static_cast<double>(m11) + p.y * static_cast<double>(m21) + m41;
    double y = p.x * static_cast<double>(m12) + p.y * static_cast<double>(m22) + m42;
    // With m14 = 0.5 and the rest identity, the point (2, 6) has w = 2 and lands on (1, 3).
    double w = p.x * static_cast<double>(m14) + p.y * static_cast<double>(m24) + m44;
    if (w == 0) return {NAN, NAN};
    return {static_cast<CGFloat>(x / w), static_cast<CGFloat>(y / w)};
}

Transform3D Transform3D::interpolate(const Transform3D& a, const Transform3D& b, double t) {
    // The ends are returned as given, free of the rounding that splitting and rebuilding would
    // add, and t is held within 0 to 1.
    if (t <= 0) return a;
    if (t >= 1) return b;
    Decomposed da, db;
    if (!decompose(a, da) || !decompose(b, db)) {
        Matrix ma = toMatrix(a), mb = toMatrix(b), r{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r[i][j] = ma[i][j] + (mb[i][j] - ma[i][j]) * t;
        return fromMatrix(r);
    }
    Decomposed d{};
    for (int i = 0; i < 3; ++i) {
        d.translate[i] = da.translate[i] + (db.translate[i] - da.translate[i]) * t;
        d.scale[i] = da.scale[i] + (db.scale[i] - da.scale[i]) * t;
    }
    // Spherical interpolation along the shorter arc.
    double dot = 0;
    // A quaternion and its negative are the same rotation; a negative dot means that b's stored
    // form lies the long way round. From 0 to 190 degrees about z the dot is about -0.087, and
    // after the flip the halfway point is -85 degrees.
    for (int i = 0; i < 4; ++i) dot += da.quat[i] * db.quat[i];
    double qb[4] = {db.quat[0], db.quat[1], db.quat[2], db.quat[3]};
    if (dot < 0) {
        dot = -dot;
        for (double& v : qb) v = -v;
    }
    double wa, wb;
    // Nearly equal rotations are blended linearly, since sin(theta) would be close to zero, and
    // rounding could push the dot above 1, where acos gives NaN.
    if (dot > 0.9995) {
        wa = 1 - t;
        wb = t;
    } else {
        double theta = std::acos(dot);
        double s = std::sin(theta);
        // For rotations 90 degrees apart theta is 45 degrees, and at t = 0.5 both weights are
        // about 0.541.
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    double len = 0;
    for (int i = 0; i < 4; ++i) {
        d.quat[i] = da.quat[i] * wa + qb[i] * wb;
        len += d.quat[i] * d.quat[i];
    }
    // Restores unit length, which recompose relies on and the linear weights do not keep.
    len = std::sqrt(len);
    if (len > 0)
        for (double& v : d.quat) v /= len;
    return recompose(d);
}

std::string toString(const Transform3D& t) {
    char buffer[320];
    // %g prints six significant digits, so two transforms that compare unequal can print alike.
    std::snprintf(buffer, sizeof buffer, "[%g %g %g %g; %g %g %g %g; %g %g %g %g; %g %g %g %g]", t.m11, t.m12, t.m13,
                  t.m14, t.m21, t.m22, t.m23, t.m24, t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44);
    return buffer;
}

void PrintTo(const Transform3D& transform, std::ostream* os) { *os << toString(transform); }

}  // namespace platform::ui
