#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/Path.h"

using namespace platform::graphics;

namespace {

constexpr float kPi = 3.14159265358979f;

void expectRectNear(const Rect& actual, const Rect& expected, float tolerance) {
    EXPECT_NEAR(actual.minX(), expected.minX(), tolerance) << toString(actual);
    EXPECT_NEAR(actual.minY(), expected.minY(), tolerance) << toString(actual);
    EXPECT_NEAR(actual.maxX(), expected.maxX(), tolerance) << toString(actual);
    EXPECT_NEAR(actual.maxY(), expected.maxY(), tolerance) << toString(actual);
}

}  // namespace

TEST(PathTest, EvenOddAndNonZeroDifferOnNestedSubpaths) {
    // Outer and inner squares wound the same way: the hole exists only for even-odd.
    Path same;
    same.addRect(Rect(0, 0, 30, 30));
    same.addRect(Rect(10, 10, 10, 10));
    // Inner square wound the other way: a hole for both rules.
    Path opposite;
    opposite.addRect(Rect(0, 0, 30, 30));
    opposite.moveTo({10, 10});
    opposite.lineTo({10, 20});
    opposite.lineTo({20, 20});
    opposite.lineTo({20, 10});
    opposite.closePath();

    struct Row {
        const char* name;
        const Path& path;
        Point point;
        bool nonZero, evenOdd;
    } rows[] = {
        {"same winding, centre", same, {15, 15}, true, false},
        {"same winding, ring", same, {5, 15}, true, true},
        {"opposite winding, centre", opposite, {15, 15}, false, false},
        {"opposite winding, ring", opposite, {25, 5}, true, true},
        {"outside", same, {35, 15}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.path.containsPoint(row.point, FillRule::NonZero), row.nonZero);
        EXPECT_EQ(row.path.containsPoint(row.point, FillRule::EvenOdd), row.evenOdd);
    }
    // An open subpath counts as closed; curves are followed, not their control points.
    Path open;
    open.moveTo({0, 0});
    open.quadCurveTo({20, 0}, {10, 20});
    EXPECT_TRUE(open.containsPoint({10, 5}));
    EXPECT_FALSE(open.containsPoint({10, 15}));
}

TEST(PathTest, BoundingBoxIncludesControlPointsButThePathBoxDoesNot) {
    Path p;
    p.moveTo({0, 0});
    p.quadCurveTo({100, 0}, {50, 100});
    p.curveTo({200, 0}, {130, -60}, {170, -60});
    expectRectNear(p.boundingBox(), Rect(0, -60, 200, 160), 1e-4f);
    // The quadratic peaks at half its control's height, the cubic at 3/4 of its controls'.
    expectRectNear(p.pathBoundingBox(), Rect(0, -45, 200, 95), 1e-3f);
    EXPECT_TRUE(Path().boundingBox().isNull());
}

TEST(PathTest, ArcsRunByAngleAndDirectionAndJoinTheCurrentPoint) {
    // Clockwise on a y-down screen: the angle increases from 0 to pi/2, ending below the centre.
    Path quarter = Path::withArc({0, 0}, 10, 0, kPi / 2, true);
    ASSERT_TRUE(quarter.currentPoint());
    EXPECT_NEAR(quarter.currentPoint()->x, 0, 1e-4f);
    EXPECT_NEAR(quarter.currentPoint()->y, 10, 1e-4f);
    expectRectNear(quarter.pathBoundingBox(), Rect(0, 0, 10, 10), 1e-3f);
    // The other way round from 0 to pi/2 is three quarters of the circle.
    Path rest = Path::withArc({0, 0}, 10, 0, kPi / 2, false);
    expectRectNear(rest.pathBoundingBox(), Rect(-10, -10, 20, 20), 1e-3f);
    // A current point is joined to the arc's start by a line.
    Path joined;
    joined.moveTo({-20, 0});
    joined.addArc({0, 0}, 10, kPi, 2 * kPi, true);
    EXPECT_EQ(joined.elements()[1].type, PathElement::Type::LineTo);
    EXPECT_NEAR(joined.elements()[1].points[0].x, -10, 1e-4f);

    // Arc to point: a rounded corner tangent to both lines.
    Path corner;
    corner.moveTo({0, 0});
    corner.addArcToPoint({20, 0}, {20, 20}, 5);
    ASSERT_TRUE(corner.currentPoint());
    EXPECT_NEAR(corner.currentPoint()->x, 20, 1e-3f);
    EXPECT_NEAR(corner.currentPoint()->y, 5, 1e-3f);
    expectRectNear(corner.pathBoundingBox(), Rect(0, 0, 20, 5), 1e-3f);
}

TEST(PathTest, RoundedRectanglesCutTheirCornersOnly) {
    Path all = Path::withRoundedRect(Rect(0, 0, 100, 50), 20);
    EXPECT_FALSE(all.containsPoint({2, 2}));
    EXPECT_FALSE(all.containsPoint({98, 48}));
    EXPECT_TRUE(all.containsPoint({20, 2}));
    expectRectNear(all.pathBoundingBox(), Rect(0, 0, 100, 50), 1e-3f);
    // The radius is limited to half the shorter side.
    Path pill = Path::withRoundedRect(Rect(0, 0, 100, 20), 50);
    EXPECT_TRUE(pill.containsPoint({10, 10}));
    EXPECT_FALSE(pill.containsPoint({1, 1}));
    // One corner only.
    Path one = Path::withRoundedRect(Rect(0, 0, 100, 50), kRectCornerTopRight, Size{20, 20});
    EXPECT_TRUE(one.containsPoint({1, 1}));
    EXPECT_FALSE(one.containsPoint({99, 1}));
    EXPECT_TRUE(one.containsPoint({99, 49}));
}

TEST(PathTest, StrokeOutlineCoversTheBandWithCapsAndJoins) {
    Path line;
    line.moveTo({0, 0});
    line.lineTo({10, 0});
    struct Row {
        const char* name;
        LineCap cap;
        Rect bounds;
    } caps[] = {
        {"butt", LineCap::Butt, Rect(0, -2, 10, 4)},
        {"square", LineCap::Square, Rect(-2, -2, 14, 4)},
        {"round", LineCap::Round, Rect(-2, -2, 14, 4)},
    };
    for (const Row& row : caps) {
        SCOPED_TRACE(row.name);
        Path outline = line.copyByStrokingPath(4, row.cap, LineJoin::Miter, 10);
        expectRectNear(outline.pathBoundingBox(), row.bounds, 0.01f);
        EXPECT_TRUE(outline.containsPoint({5, 1.5f}));
        EXPECT_FALSE(outline.containsPoint({5, 2.5f}));
    }

    // A right-angle corner: the miter reaches the outer corner; a miter limit below sqrt(2)
    // turns it into a bevel, which cuts that corner.
    Path corner;
    corner.moveTo({0, 0});
    corner.lineTo({10, 0});
    corner.lineTo({10, 10});
    Path mitered = corner.copyByStrokingPath(4, LineCap::Butt, LineJoin::Miter, 10);
    Path beveled = corner.copyByStrokingPath(4, LineCap::Butt, LineJoin::Miter, 1.2f);
    expectRectNear(mitered.pathBoundingBox(), Rect(0, -2, 12, 12), 0.01f);
    EXPECT_TRUE(mitered.containsPoint({11.8f, -1.8f}));
    EXPECT_FALSE(beveled.containsPoint({11.8f, -1.8f}));
    EXPECT_TRUE(beveled.containsPoint({10, -1}));
    // Closed subpaths join at their start too and take no caps.
    Path square = Path::withRect(Rect(0, 0, 10, 10)).copyByStrokingPath(2, LineCap::Square, LineJoin::Miter, 10);
    expectRectNear(square.pathBoundingBox(), Rect(-1, -1, 12, 12), 0.01f);
    EXPECT_FALSE(square.containsPoint({5, 5}));
}

TEST(PathTest, DashingSplitsEachSubpathFromItsPhase) {
    Path line;
    line.moveTo({0, 0});
    line.lineTo({10, 0});
    auto pieces = [](const Path& p) {
        std::vector<std::pair<float, float>> spans;
        for (const PathElement& e : p.elements()) {
            if (e.type == PathElement::Type::MoveTo) spans.push_back({e.points[0].x, e.points[0].x});
            if (e.type == PathElement::Type::LineTo) spans.back().second = e.points[0].x;
        }
        return spans;
    };
    using Spans = std::vector<std::pair<float, float>>;
    EXPECT_EQ(pieces(line.copyByDashingPath(0, {2, 3})), (Spans{{0, 2}, {5, 7}}));
    EXPECT_EQ(pieces(line.copyByDashingPath(1, {2, 3})), (Spans{{0, 1}, {4, 6}, {9, 10}}));
    // A single length alternates with itself.
    EXPECT_EQ(pieces(line.copyByDashingPath(0, {4})), (Spans{{0, 4}, {8, 10}}));
    // No usable pattern: the path itself.
    EXPECT_TRUE(line.copyByDashingPath(0, {}).equalToPath(line));
}

TEST(PathTest, TransformsAppendsAndComparesElementByElement) {
    Path a = Path::withRect(Rect(0, 0, 10, 10));
    Path b = a.transformed(AffineTransform::makeScale(2, 3));
    expectRectNear(b.boundingBox(), Rect(0, 0, 20, 30), 0);
    EXPECT_FALSE(a.equalToPath(b));
    EXPECT_TRUE(b.transformed(AffineTransform::makeScale(0.5f, 1.0f / 3)).equalToPath(a));
    Path c = a;
    c.appendPath(b);
    EXPECT_EQ(c.elements().size(), a.elements().size() + b.elements().size());
    // After a close, the current point is the subpath's start and a new line starts from there.
    EXPECT_EQ(*a.currentPoint(), (Point{0, 0}));
    a.lineTo({5, 5});
    EXPECT_EQ(a.elements()[a.elements().size() - 2].type, PathElement::Type::MoveTo);
    a.removeAllPoints();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_FALSE(a.currentPoint());
}
