#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Transform3D.h"

using platform::graphics::Point;
using platform::ui::Transform3D;

namespace {

constexpr float kPi = 3.14159265358979f;

void expectNear(const Transform3D& a, const Transform3D& b, float tolerance = 1e-5f) {
    const float* pa = &a.m11;
    const float* pb = &b.m11;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(pa[i], pb[i], tolerance) << "element " << i << " of " << toString(a);
}

}  // namespace

TEST(Transform3DTest, ScaleThenRotateIsScaleTimesRotationWithRowVectors) {
    // "Scale, then rotate": S x R, whose first row is sx * (cos, sin).
    const float sx = 2, sy = 3, angle = kPi / 6;
    Transform3D sr = Transform3D::makeScale(sx, sy).concat(Transform3D::makeRotation(angle));
    EXPECT_NEAR(sr.m11, sx * std::cos(angle), 1e-6);
    EXPECT_NEAR(sr.m12, sx * std::sin(angle), 1e-6);
    EXPECT_NEAR(sr.m21, -sy * std::sin(angle), 1e-6);
    EXPECT_NEAR(sr.m22, sy * std::cos(angle), 1e-6);

    // scaled() and rotated() put their step before the receiver: scaling a rotation gives S x R,
    // while rotating a scale gives R x S, a different transform when sx != sy.
    expectNear(Transform3D::makeRotation(angle).scaled(sx, sy), sr);
    EXPECT_NE(Transform3D::makeScale(sx, sy).rotated(angle), sr);

    // Points are row vectors: (1, 0) scaled first lands at sx * (cos, sin).
    Point p = sr.apply({1, 0});
    EXPECT_NEAR(p.x, sx * std::cos(angle), 1e-5);
    EXPECT_NEAR(p.y, sx * std::sin(angle), 1e-5);

    // Translate also comes first: the point moves, then turns about the origin.
    Transform3D tr = Transform3D::makeRotation(kPi / 2).translated(10, 0);
    Point q = tr.apply({0, 0});
    EXPECT_NEAR(q.x, 0, 1e-5);
    EXPECT_NEAR(q.y, 10, 1e-5);
}

TEST(Transform3DTest, ReadsScaleAndRotationBackKeepingMirrors) {
    struct Row {
        const char* name;
        float sx, sy, angle;
    };
    const Row rows[] = {
        {"plain rotation", 1, 1, kPi / 3},
        {"scale and rotation", 2.5f, 0.5f, -kPi / 4},
        {"mirrored stamp keeps its mirror and angle", -1.5f, 1.5f, kPi / 5},
        {"mirrored at a quarter turn", -0.8f, 1.2f, kPi / 2},
        {"mirrored, no rotation", -1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Transform3D t = Transform3D::makeScale(row.sx, row.sy).concat(Transform3D::makeRotation(row.angle));
        EXPECT_NEAR(t.scaleX(), row.sx, 1e-5);
        EXPECT_NEAR(t.scaleY(), row.sy, 1e-5);
        EXPECT_NEAR(t.rotationZ(), row.angle, 1e-5);
        // Composing the readings gives the same transform back.
        expectNear(Transform3D::composing2D(t.scaleX(), t.scaleY(), 1, t.rotationZ(), 0, 0, 0), t);
    }
}

TEST(Transform3DTest, FlipAboutYNegatesM33AndReadsAsMirror) {
    // The stage's mirror: the current transform, then a half turn about y.
    Transform3D turned = Transform3D::makeRotation(kPi / 6);
    Transform3D flipped = turned.concat(Transform3D::makeRotation(kPi, 0, 1, 0));
    EXPECT_LT(flipped.m33, 0);
    EXPECT_NEAR(flipped.m33, -1, 1e-6);
    // On screen the x axis is mirrored: (1, 0) goes to (-cos, sin)... of the turned axis.
    Point p = flipped.apply({1, 0});
    EXPECT_NEAR(p.x, -std::cos(kPi / 6), 1e-5);
    EXPECT_NEAR(p.y, std::sin(kPi / 6), 1e-5);
    EXPECT_LT(flipped.scaleX(), 0);
    EXPECT_NEAR(flipped.scaleY(), 1, 1e-5);
    // A second flip restores the transform.
    expectNear(flipped.concat(Transform3D::makeRotation(kPi, 0, 1, 0)), turned);
}

TEST(Transform3DTest, InverseUndoesAndSingularStaysUnchanged) {
    Transform3D t = Transform3D::makeScale(2, -3).rotated(0.7f).translated(5, -4, 2);
    t.m34 = -0.001f;
    expectNear(t.concat(t.inverted()), Transform3D::identity(), 1e-4f);
    Transform3D flat = Transform3D::makeScale(0, 1);
    EXPECT_FALSE(flat.isInvertible());
    EXPECT_EQ(flat.inverted(), flat);
    Transform3D broken = Transform3D::makeScale(NAN, 1);
    EXPECT_FALSE(broken.isFinite());
    EXPECT_FALSE(broken.isInvertible());
}

TEST(Transform3DTest, InterpolationTurnsAlongTheShortArcAndKeepsEnds) {
    Transform3D a = Transform3D::makeScale(1, 1);
    Transform3D b = Transform3D::makeScale(3, 3).concat(Transform3D::makeRotation(kPi / 2)).concat(
        Transform3D::makeTranslation(40, 20));
    EXPECT_EQ(Transform3D::interpolate(a, b, 0), a);
    EXPECT_EQ(Transform3D::interpolate(a, b, 1), b);
    Transform3D mid = Transform3D::interpolate(a, b, 0.5);
    EXPECT_NEAR(mid.rotationZ(), kPi / 4, 1e-5);
    EXPECT_NEAR(mid.scaleX(), 2, 1e-5);
    EXPECT_NEAR(mid.m41, 20, 1e-4);
    EXPECT_NEAR(mid.m42, 10, 1e-4);

    // From 170 to -170 degrees the short way passes 180, not 0.
    Transform3D from = Transform3D::makeRotation(170 * kPi / 180), to = Transform3D::makeRotation(-170 * kPi / 180);
    EXPECT_NEAR(std::fabs(Transform3D::interpolate(from, to, 0.5).rotationZ()), kPi, 1e-4);

    // Swinging over to the mirror squeezes x through zero at half-way (a card flip).
    Transform3D flip = Transform3D::makeRotation(kPi, 0, 1, 0);
    EXPECT_NEAR(Transform3D::interpolate(Transform3D::identity(), flip, 0.5).m11, 0, 1e-5);
}
