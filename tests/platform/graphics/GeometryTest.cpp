/*
 * Checks the rectangle, affine transform and text formatting code against results worked out by
 * hand. Rectangles may carry negative sizes, and null is a separate state from empty: null means
 * no rectangle at all, while an empty one still has a place. Transform tests fix the order in
 * which combined steps act, since swapping them gives different points. Results that pass through
 * rotation or inversion are compared within 1e-5, the others mostly exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/graphics/Geometry.h"

using namespace platform::graphics;

namespace {

void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << toString(actual);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << toString(actual);
}

}  // namespace

TEST(RectTest, NegativeSizesAreStandardizedByEveryGetter) {
    // The origin here is the far corner: x runs from 10 back to 6 and y from 20 back to 14.
    const Rect r(10, 20, -4, -6);
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.midX(), 8);
    EXPECT_EQ(r.minY(), 14);
    EXPECT_EQ(r.maxY(), 20);
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(r.standardized(), Rect(6, 14, 4, 6));
    EXPECT_TRUE(r.equalTo(Rect(6, 14, 4, 6)));
    EXPECT_TRUE(r.contains(Point{6, 14}));
}

TEST(RectTest, ContainmentOfPointsIsHalfOpen) {
    const Rect r(0, 0, 10, 10);
    struct Row {
        const char* note;
        Point p;
        bool inside;
    } rows[] = {
        {"origin", {0, 0}, true},        {"centre", {5, 5}, true},
        {"max x edge", {10, 5}, false},  {"max y edge", {5, 10}, false},
        {"just inside", {9.99f, 9.99f}, true}, {"left of origin", {-0.01f, 5}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(r.contains(row.p), row.inside);
    }
    EXPECT_FALSE(Rect::null().contains(Point{0, 0}));
    // A zero-size rectangle holds no point, not even its own origin, because the far edges are
    // excluded.
    EXPECT_FALSE(Rect(0, 0, 0, 0).contains(Point{0, 0}));
}

TEST(RectTest, IntersectionTable) {
    struct Row {
        const char* note;
        Rect a, b;
        Rect expected;  // null when they do not intersect
    } rows[] = {
        {"overlapping corners", {0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {"one inside the other", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"disjoint", {0, 0, 10, 10}, {20, 20, 5, 5}, Rect::null()},
        {"touching along an edge", {0, 0, 10, 10}, {10, 0, 10, 10}, Rect::null()},
        {"touching at a corner", {0, 0, 10, 10}, {10, 10, 5, 5}, Rect::null()},
        {"T junction", {0, 0, 10, 4}, {4, -5, 2, 20}, {4, 0, 2, 4}},
        {"empty rect inside", {0, 0, 10, 10}, {5, 5, 0, 0}, {5, 5, 0, 0}},
        {"negative size", {10, 10, -10, -10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {"with null", {0, 0, 10, 10}, Rect::null(), Rect::null()},
        {"with infinite", {1, 2, 3, 4}, Rect::infinite(), {1, 2, 3, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // Each pair is tried both ways round, since intersection must not depend on which
        // rectangle is the receiver.
        for (const auto& [a, b] : {std::pair{row.a, row.b}, std::pair{row.b, row.a}}) {
            const Rect result = a.intersection(b);
            EXPECT_TRUE(result.equalTo(row.expected)) << toString(result);
            // Intersecting follows from a non-null result, not from a non-empty one: the empty
            // rect at (5, 5) counts as intersecting, while rects that merely share an edge do not.
            EXPECT_EQ(a.intersects(b), !row.expected.isNull());
        }
    }
}

TEST(RectTest, UnionIgnoresNullAndCoversBoth) {
    const Rect a(0, 0, 10, 10), b(20, -5, 5, 5);
    const Rect u = a.unionWith(b);
    // Across, 0 to 10 and 20 to 25 span 0 to 25; down, 0 to 10 and -5 to 0 span -5 to 10, so the
    // height is 15.
    EXPECT_EQ(u, Rect(0, -5, 25, 15));
    EXPECT_EQ(b.unionWith(a), u);
    EXPECT_TRUE(u.contains(a) && u.contains(b));
    EXPECT_EQ(a.unionWith(Rect::null()), a);
    EXPECT_EQ(Rect::null().unionWith(a), a);
    EXPECT_TRUE(Rect::null().unionWith(Rect::null()).isNull());
}

TEST(RectTest, ContainsRectEdges) {
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(r));
    EXPECT_TRUE(r.contains(Rect(10, 10, 0, 0)));  // an empty rect on the far corner lies inside
    EXPECT_FALSE(r.contains(Rect(5, 5, 6, 1)));
    EXPECT_FALSE(r.contains(Rect::null()));
    EXPECT_FALSE(Rect::null().contains(r));
}

TEST(RectTest, EmptyNullAndInfinite) {
    EXPECT_TRUE(Rect::null().isNull());
    EXPECT_TRUE(Rect::null().isEmpty());
    EXPECT_TRUE(Rect(0, 0, 0, 5).isEmpty());
    EXPECT_FALSE(Rect(0, 0, 0, 5).isNull());
    // A width of -1 standardizes to 1, so this rectangle has an area.
    EXPECT_FALSE(Rect(0, 0, -1, 5).isEmpty());
    EXPECT_TRUE(Rect::infinite().isInfinite());
    EXPECT_FALSE(Rect::infinite().isEmpty());
    EXPECT_TRUE(Rect::infinite().contains(Point{1e30f, -1e30f}));
}

TEST(RectTest, InsetOffsetAndIntegral) {
    const Rect r(0, 0, 10, 10);
    // Each inset is taken from both sides: 10 - 2 * 2 = 6 wide and 10 - 2 * 3 = 4 high. An inset
    // of 5 therefore leaves an empty rect at the centre, and only beyond that is the result null.
    EXPECT_EQ(r.insetBy(2, 3), Rect(2, 3, 6, 4));
    EXPECT_EQ(r.insetBy(-1, -1), Rect(-1, -1, 12, 12));
    EXPECT_TRUE(r.insetBy(6, 0).isNull());  // would go negative
    EXPECT_EQ(r.insetBy(5, 5), Rect(5, 5, 0, 0));
    // The rect is standardized before it moves: x runs from -10 to 0, then shifts by 1 to start at
    // -9.
    EXPECT_EQ(Rect(0, 0, -10, 10).offsetBy(1, 2), Rect(-9, 2, 10, 10));
    EXPECT_TRUE(Rect::null().offsetBy(1, 1).isNull());
    // The far edges round up, not the sizes: 1.2 + 2.9 = 4.1 goes to 5, and 5 - 1 gives a height
    // of 4.
    EXPECT_EQ(Rect(0.5f, 1.2f, 2.0f, 2.9f).integral(), Rect(0, 1, 3, 4));
    EXPECT_EQ(Rect(-0.5f, -0.5f, 1, 1).integral(), Rect(-1, -1, 2, 2));
    EXPECT_TRUE(Rect::null().integral().isNull());
    // The insets are in the order top, left, bottom, right: x = 2, y = 1, width 10 - 2 - 4 = 4,
    // height 10 - 1 - 3 = 6.
    EXPECT_EQ(insetRect(r, EdgeInsets{1, 2, 3, 4}), Rect(2, 1, 4, 6));
}

TEST(AffineTransformTest, RowVectorConventionAndOrderOfSteps) {
    const Point p{1, 0};
    expectNear(AffineTransform::makeRotation(std::numbers::pi_v<float> / 2).apply(p), {0, 1});
    // translatedBy applies the translation before the receiver: scale(2) of (p + (1, 1)).
    const AffineTransform scaleThenTranslate = AffineTransform::makeScale(2, 2).translatedBy(1, 1);
    // (1, 0) moves to (2, 1) and is then doubled to (4, 2); concat below doubles first and gets
    // (3, 1).
    expectNear(scaleThenTranslate.apply(p), {4, 2});
    // concat applies the receiver first: (p * 2) + (1, 1).
    const AffineTransform concat = AffineTransform::makeScale(2, 2).concat(AffineTransform::makeTranslation(1, 1));
    expectNear(concat.apply(p), {3, 1});
    EXPECT_EQ(AffineTransform::identity().translatedBy(3, 4), AffineTransform::makeTranslation(3, 4));
    EXPECT_TRUE(AffineTransform::identity().isIdentity());
}

TEST(AffineTransformTest, InverseRoundTripsAndSingularIsUnchanged) {
    const AffineTransform t =
        AffineTransform::makeRotation(0.7f).scaledBy(2, 3).translatedBy(5, -7);
    ASSERT_TRUE(t.isInvertible());
    const Point p{3, 11};
    // The inverse has to undo all three steps, so the point comes back only if they are reversed
    // in the right order.
    expectNear(t.inverted().apply(t.apply(p)), p);
    const AffineTransform product = t.concat(t.inverted());
    for (float v : {product.a - 1, product.b, product.c, product.d - 1, product.tx, product.ty})
        EXPECT_NEAR(v, 0, 1e-5f);

    // A zero x scale flattens the plane onto a line, so no inverse exists; inverted then returns
    // the transform itself, and callers that need a real inverse must ask isInvertible first.
    const AffineTransform singular = AffineTransform::makeScale(0, 1);
    EXPECT_FALSE(singular.isInvertible());
    EXPECT_EQ(singular.inverted(), singular);
}

TEST(AffineTransformTest, AppliedToSizesAndRects) {
    const AffineTransform t = AffineTransform::makeTranslation(10, 10).concat(AffineTransform::makeScale(2, -1));
    // A size keeps the sign the scale gives it, whereas the rect result below comes out with a
    // positive height.
    EXPECT_EQ(t.apply(Size{3, 4}), (Size{6, -4}));  // translation ignored
    // The result is the upright box around the turned square: its corners reach √2 to either side
    // of x = 0, which makes it 2√2 wide.
    const Rect box = AffineTransform::makeRotation(std::numbers::pi_v<float> / 4).apply(Rect(0, 0, 2, 2));
    const float diag = 2 * std::sqrt(2.0f);
    EXPECT_NEAR(box.width(), diag, 1e-5f);
    EXPECT_NEAR(box.height(), diag, 1e-5f);
    EXPECT_NEAR(box.midX(), 0, 1e-5f);
    EXPECT_EQ(t.apply(Rect(0, 0, 1, 1)), Rect(20, -11, 2, 1));  // corners (20, -10) and (22, -11)
    EXPECT_TRUE(t.apply(Rect::null()).isNull());
}

TEST(GeometryTest, TextFormatMatchesThePhone) {
    // Whole numbers print without a decimal point, and fractions without trailing zeros.
    EXPECT_EQ(toString(Rect(0, 1.5f, 320, 568)), "{{0, 1.5}, {320, 568}}");
    EXPECT_EQ(toString(Point{-2, 0.25f}), "{-2, 0.25}");
    EXPECT_EQ(toString(EdgeInsets{1, 2, 3, 4}), "{1, 2, 3, 4}");
}
