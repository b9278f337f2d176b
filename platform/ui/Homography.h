// platform::ui::Homography: a 3 x 3 projective map of the x-y plane in row-vector form, the
// flattening of a layer transform into its superlayer's plane (z of the input 0, z of the output
// dropped). Shared by the layer tree's geometry and the renderer. Identity by default.
#pragma once

#include <cmath>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Transform3D.h"

namespace platform::ui {

struct Homography {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static Homography from(const Transform3D& t) {
        Homography h;
        h.m[0][0] = t.m11, h.m[0][1] = t.m12, h.m[0][2] = t.m14;
        h.m[1][0] = t.m21, h.m[1][1] = t.m22, h.m[1][2] = t.m24;
        h.m[2][0] = t.m41, h.m[2][1] = t.m42, h.m[2][2] = t.m44;
        return h;
    }
    static Homography from(const graphics::AffineTransform& a) {
        Homography h;
        h.m[0][0] = a.a, h.m[0][1] = a.b, h.m[0][2] = 0;
        h.m[1][0] = a.c, h.m[1][1] = a.d, h.m[1][2] = 0;
        h.m[2][0] = a.tx, h.m[2][1] = a.ty, h.m[2][2] = 1;
        return h;
    }
    // This map, then next.
    Homography then(const Homography& next) const {
        Homography r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double sum = 0;
                for (int k = 0; k < 3; ++k) sum += m[i][k] * next.m[k][j];
                r.m[i][j] = sum;
            }
        return r;
    }
    // False (out untouched) for a singular or non-finite map.
    bool invert(Homography& out) const {
        const auto& a = m;
        double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        if (!std::isfinite(det) || std::fabs(det) < 1e-18) return false;
        out.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
        out.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
        out.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
        out.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
        out.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
        out.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
        out.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
        out.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
        out.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
        return true;
    }
    // No perspective, and in front of the eye.
    bool isAffine() const { return std::fabs(m[0][2]) < 1e-9 && std::fabs(m[1][2]) < 1e-9 && m[2][2] > 1e-12; }
    graphics::AffineTransform affine() const {
        const double w = m[2][2];
        return {static_cast<graphics::CGFloat>(m[0][0] / w), static_cast<graphics::CGFloat>(m[0][1] / w),
                static_cast<graphics::CGFloat>(m[1][0] / w), static_cast<graphics::CGFloat>(m[1][1] / w),
                static_cast<graphics::CGFloat>(m[2][0] / w), static_cast<graphics::CGFloat>(m[2][1] / w)};
    }
    // Maps a point; NaN where it goes to infinity.
    graphics::Point apply(graphics::Point p) const {
        const double x = p.x * m[0][0] + p.y * m[1][0] + m[2][0];
        const double y = p.x * m[0][1] + p.y * m[1][1] + m[2][1];
        const double w = p.x * m[0][2] + p.y * m[1][2] + m[2][2];
        if (!(std::fabs(w) > 1e-12)) return {NAN, NAN};
        return {static_cast<graphics::CGFloat>(x / w), static_cast<graphics::CGFloat>(y / w)};
    }
    // Maps a point; false when it lands at or behind the eye (w <= 0), as drawing needs.
    bool applyInFront(double x, double y, double& ox, double& oy) const {
        const double X = x * m[0][0] + y * m[1][0] + m[2][0];
        const double Y = x * m[0][1] + y * m[1][1] + m[2][1];
        const double W = x * m[0][2] + y * m[1][2] + m[2][2];
        if (!(W > 1e-9)) return false;
        ox = X / W;
        oy = Y / W;
        return true;
    }
};

}  // namespace platform::ui
