/*
 * Compares the geometry helpers with answers worked out by hand: fitting a ratio into a box,
 * vector products, distances, line intersections, tolerant comparisons and transforms about a
 * centre. Degenerate input has fixed answers too, such as a NaN ratio, a line of zero length,
 * parallel lines or an infinite scale, and callers have to know these signals. The tests share no
 * fixture, and the table rows carry a note that is printed when one fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/SPXMath.h"
#include "platform/ui/Transform3D.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Transform3D;

// The ratio is width over height. A 320 x 480 box has about 0.67, so ratio 1 is limited by the
// width and gives 320 / 1 = 320 high, while 0.5 is limited by the height and gives 480 * 0.5 = 240
// wide.
TEST(SPXMathTest, MaxSizeInSizeKeepsTheRatioInsideTheBox) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* note;
        Size box;
        float ratio;
        Size expected;
    } rows[] = {
        {"square in portrait", {320, 480}, 1.0f, {320, 320}},
        {"narrow ratio fills the height", {320, 480}, 0.5f, {240, 480}},
        {"same ratio answers the box", {320, 480}, 2.0f / 3.0f, {320, 480}},
        {"wide ratio in landscape", {480, 320}, 2.0f, {480, 240}},
        {"not-a-number ratio answers the box", {320, 480}, nan, {320, 480}},
        {"zero height: infinite box ratio", {320, 0}, 1.0f, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const Size size = SPXMath::maxSizeInSize_innerRatio(row.box, row.ratio);
        EXPECT_EQ(size, row.expected);
        // Rounding must not push the result over the box; 2/3 is a ratio that a float cannot hold
        // exactly.
        EXPECT_LE(size.width, row.box.width);
        EXPECT_LE(size.height, row.box.height);
    }
    // The fitted square is centred: 480 - 320 leaves 160, half of it, 80, above the square. In
    // landscape the same margin goes to the left.
    EXPECT_EQ(SPXMath::maxRectInSize_innerRatio({320, 480}, 1.0f), Rect(0, 80, 320, 320));
    EXPECT_EQ(SPXMath::maxRectInSize_innerRatio({480, 320}, 1.0f), Rect(80, 0, 320, 320));
}

TEST(SPXMathTest, VectorProductsAndDistances) {
    // The vector runs from the first point to the second: 4 - 1 = 3 and 6 - 2 = 4.
    EXPECT_EQ(SPXMath::vector_with({1, 2}, {4, 6}), (Point{3, 4}));
    EXPECT_EQ(SPXMath::dotProduct_with({1, 2}, {3, 4}), 11);
    // The cross product is x1 * y2 - y1 * x2, so swapping the vectors turns the sign.
    EXPECT_EQ(SPXMath::crossProduct_with({1, 0}, {0, 1}), 1);
    EXPECT_EQ(SPXMath::crossProduct_with({0, 1}, {1, 0}), -1);
    EXPECT_EQ(SPXMath::distanceFromPoint_toPoint({1, 2}, {4, 6}), 5);
    // Large coordinates whose squares lose precision in single precision.
    EXPECT_EQ(SPXMath::distanceFromPoint_toPoint({0, 0}, {30000, 40000}), 50000);

    const Point a{0, 0}, b{1, 0};
    // The distance is signed, and the sign tells the side of the line. It changes when the point
    // crosses over or when start and end are swapped.
    EXPECT_EQ(SPXMath::shortestDistanceFromPoint_toLineStartPoint_lineEndPoint({0, 1}, a, b), 1);
    EXPECT_EQ(SPXMath::shortestDistanceFromPoint_toLineStartPoint_lineEndPoint({0, -1}, a, b), -1);
    // The cross product 0 * 3 - 2 * 5 = -10 divided by the length 2 gives -5. The point lies
    // beyond the end at y = 2, so the distance is measured to the endless line and not to the
    // segment.
    EXPECT_EQ(SPXMath::shortestDistanceFromPoint_toLineStartPoint_lineEndPoint({5, 3}, {0, 0}, {0, 2}), -5);
    // With start and end equal the length is 0 and the result is not finite, so a caller that may
    // pass such a line has to test for it.
    EXPECT_FALSE(std::isfinite(SPXMath::shortestDistanceFromPoint_toLineStartPoint_lineEndPoint({0, 1}, a, a)));
}

// The same lines go through both functions, which differ in their signal for parallel lines: (-1,
// -1) from the class method, two NaNs from the free function. Lines are endless here: y = 0 and x
// = 5 meet at (5, 0), outside both pairs of points.
TEST(SPXMathTest, LineIntersectionsAndTheirParallelSignals) {
    struct Row {
        const char* note;
        Point p1, p2, p3, p4;
        bool parallel;
        Point expected;
    } rows[] = {
        {"diagonals cross in the middle", {0, 0}, {2, 2}, {0, 2}, {2, 0}, false, {1, 1}},
        {"meet outside both segments", {0, 0}, {1, 0}, {5, 1}, {5, 2}, false, {5, 0}},
        {"horizontal lines", {0, 0}, {1, 0}, {0, 1}, {1, 1}, true, {}},
        {"the same line twice", {0, 0}, {1, 1}, {2, 2}, {3, 3}, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const Point classAnswer = SPXMath::pointOfIntersection_line2({row.p1, row.p2}, {row.p3, row.p4});
        const Point freeAnswer = SPXIntersectionPoint(row.p1, row.p2, row.p3, row.p4);
        if (row.parallel) {
            EXPECT_EQ(classAnswer, (Point{-1, -1}));
            EXPECT_FALSE(SPXIsValidPoint(freeAnswer));
            // NaN is unequal even to itself, so an equality check could not prove this.
            EXPECT_TRUE(std::isnan(freeAnswer.x) && std::isnan(freeAnswer.y));
        } else {
            EXPECT_EQ(classAnswer, row.expected);
            EXPECT_EQ(freeAnswer, row.expected);
            EXPECT_TRUE(SPXIsValidPoint(freeAnswer));
        }
    }
    // A line given with fewer than two points has no intersection rather than a crash.
    EXPECT_EQ(SPXMath::pointOfIntersection_line2({{0, 0}}, {{0, 2}, {2, 0}}), (Point{-1, -1}));
    // One NaN coordinate is enough to make a point invalid.
    EXPECT_FALSE(SPXIsValidPoint({0, std::numeric_limits<float>::quiet_NaN()}));
}

// Near 1 the limit lies between a difference of 0.0009 and one of 0.002; against 0, a difference
// of 0.001 already counts as unequal.
TEST(SPXMathTest, TolerantComparisonsAndVectorHelpers) {
    struct Row {
        float a, b;
        bool nearlyEqual;
    } rows[] = {{1.0f, 1.0009f, true}, {1.0f, 1.002f, false}, {1.0009f, 1.0f, true}, {-2.0f, -2.0f, true},
                {0.0f, 0.001f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.a << " vs " << row.b);
        EXPECT_EQ(SPXFloatNearlyEqual(row.a, row.b), row.nearlyEqual);
        EXPECT_EQ(SPXFloatAbsDiff(row.a, row.b), SPXFloatAbsDiff(row.b, row.a));
        EXPECT_GE(SPXFloatAbsDiff(row.a, row.b), 0);
    }
    EXPECT_EQ(SPXVector3Length(2, 3, 6), 7);
    EXPECT_EQ(SPXVector2Length({3, 4}), 5);
    // A zero vector has no direction and comes back as zero, where a plain division by its length
    // would give NaN.
    EXPECT_EQ(SPXVector2Normalize({0, 0}), (Point{0, 0}));
    const Point unit = SPXVector2Normalize({3, 4});
    EXPECT_FLOAT_EQ(unit.x, 0.6f);
    EXPECT_FLOAT_EQ(unit.y, 0.8f);
    EXPECT_EQ(SPXVector2Dot({1, 2}, {3, 4}), 11);
}

// Relative to the centre, x' = x * m11 + y * m21 and y' = x * m12 + y * m22. For the quarter turn
// about (1, 1), the point (2, 1) becomes (1, 0), turns to (0, 1) and lands on (1, 2).
TEST(SPXMathTest, TransformPointAppliesScaleThenRotationAboutTheCentre) {
    Transform3D scaleBy2;
    scaleBy2.m11 = 2;
    scaleBy2.m22 = 2;
    scaleBy2.m41 = 50;  // translation is ignored
    Transform3D quarterTurn;  // rotation by pi/2 about z: rows (cos, sin), (-sin, cos)
    quarterTurn.m11 = 0;
    quarterTurn.m12 = 1;
    quarterTurn.m21 = -1;
    quarterTurn.m22 = 0;
    Transform3D scaleThenTurn = quarterTurn;  // scale (2, 3) then the quarter turn
    // Scaling first multiplies the first row by 2 and the second by 3, so (1, 1) goes to (-3, 2).
    // Turning first would give (-2, 3), which is how the row tells the two orders apart.
    scaleThenTurn.m12 = 2;
    scaleThenTurn.m21 = -3;
    Transform3D broken;
    broken.m11 = std::numeric_limits<float>::infinity();

    struct Row {
        const char* note;
        Transform3D transform;
        Point point, centre, expected;
    } rows[] = {
        {"identity", Transform3D(), {3, 4}, {1, 1}, {3, 4}},
        {"scale by 2 about the origin", scaleBy2, {1, 1}, {0, 0}, {2, 2}},
        {"scale by 2 about (1, 1) keeps the centre", scaleBy2, {1, 1}, {1, 1}, {1, 1}},
        {"quarter turn about the origin", quarterTurn, {1, 0}, {0, 0}, {0, 1}},
        {"quarter turn about (1, 1)", quarterTurn, {2, 1}, {1, 1}, {1, 2}},
        {"scale first, then turn", scaleThenTurn, {1, 1}, {0, 0}, {-3, 2}},
        {"infinite scale leaves the point", broken, {3, 4}, {0, 0}, {3, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const Point result = SPXMath::transformPoint_transform_centerPoint(row.point, row.transform, row.centre);
        EXPECT_NEAR(result.x, row.expected.x, 1e-5f);
        EXPECT_NEAR(result.y, row.expected.y, 1e-5f);
    }
}

// Values are rounded to thousandths and then compared, so it is not a test of their difference:
// 0.0006 rounds to 0.001 and differs from 0, while 1.2344 and 1.2341 both round to 1.234.
TEST(SPXMathTest, RoundedTransformEqualityComparesThousandths) {
    struct Row {
        const char* note;
        float a, b;
        bool equal;
    } rows[] = {
        {"below half a thousandth", 0.0004f, 0.0f, true},
        {"above half a thousandth", 0.0006f, 0.0f, false},
        {"negative side rounds away from zero too", -0.0006f, 0.0f, false},
        {"same thousandth", 1.2344f, 1.2341f, true},
    };
    using T = Transform3D;
    // Member pointers let one loop put the row's values into each component in turn, so a
    // comparison that leaves one out fails with its index.
    float T::*const components[] = {&T::m11, &T::m12, &T::m13, &T::m14, &T::m21, &T::m22, &T::m23, &T::m24,
                                     &T::m31, &T::m32, &T::m33, &T::m34, &T::m41, &T::m42, &T::m43, &T::m44};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        for (int index = 0; index < 16; ++index) {
            Transform3D a, b;
            a.*components[index] = row.a;
            b.*components[index] = row.b;
            EXPECT_EQ(SPXTransform3DEqualRounded(a, b), row.equal) << "component " << index;
            EXPECT_EQ(SPXTransform3DEqualRounded(b, a), row.equal) << "component " << index;
        }
    }
}
