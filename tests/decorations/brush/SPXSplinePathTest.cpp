// The stroke path: the smoothing window, the last segment's rectangle, colour similarity and
// path-type equality.
#include <gtest/gtest.h>

#include <cmath>

#include "decorations/brush/SPXDefaultBrush.h"
#include "decorations/brush/SPXNeonBrush.h"
#include "decorations/brush/SPXSplinePath.h"

using platform::graphics::Color;
using platform::graphics::PathElement;
using platform::graphics::Point;
using Type = PathElement::Type;

namespace {

void expectPoint(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
}

}  // namespace

TEST(SPXSplinePathTest, CubicStrokeStaysOnePointBehindAndStartsWithAZeroLengthSegment) {
    SPXSplinePath path;
    path.moveToPoint({10, 20});
    path.addPoint({10, 20});
    ASSERT_EQ(path.path().elements().size(), 2u);
    EXPECT_EQ(path.path().elements()[1].type, Type::CurveTo);
    expectPoint(path.path().elements()[1].points[2], {10, 20});
    const auto first = path.lastCurveRect();
    EXPECT_FLOAT_EQ(first.origin.x, 10);
    EXPECT_FLOAT_EQ(first.origin.y, 20);
    EXPECT_FLOAT_EQ(first.size.width, 0);
    EXPECT_FLOAT_EQ(first.size.height, 0);

    // The second point appends a cubic that ends at the first one.
    path.addPoint({40, 20});
    expectPoint(path.currentCurvePoint(), {10, 20});
    // The third: a cubic from (10,20) to (40,20) with Catmull-Rom tangents at a third of the chord.
    path.addPoint({70, 50});
    const auto& cubic = path.path().elements().back();
    ASSERT_EQ(cubic.type, Type::CurveTo);
    expectPoint(cubic.points[2], {40, 20});
    expectPoint(cubic.points[0], {20, 20});  // p2 + 10 * unit(p1 - p3) = (10,20) + (10,0)
    // p1 - 10 * unit(p0 - p2), with p0 - p2 = (60, 30).
    const float dx = 10 * 2 / std::sqrt(5.0f), dy = 10 / std::sqrt(5.0f);
    expectPoint(cubic.points[1], {40 - dx, 20 - dy});
    // The rectangle spans the segment and both control points.
    const auto rect = path.lastCurveRect();
    EXPECT_NEAR(rect.origin.x, 10, 1e-4);
    EXPECT_NEAR(rect.origin.y, 20 - dy, 1e-4);
    EXPECT_NEAR(rect.size.width, 30, 1e-4);
    EXPECT_NEAR(rect.size.height, dy, 1e-4);
}

TEST(SPXSplinePathTest, QuadraticCurvesStartAfterTwoLinesAndCapTheControlPoint) {
    SPXSplinePath path;
    path.setCurveType(SPXSplineCurveTypeQuadratic);
    path.moveToPoint({0, 0});
    path.addPoint({10, 0});
    path.addPoint({20, 0});
    const auto& elements = path.path().elements();
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[1].type, Type::LineTo);
    EXPECT_EQ(elements[2].type, Type::LineTo);
    // Third point, far away: k = min(|p0-p1| / |p1-p2|, 5) = 5, so the control point moves by
    // half of p0 - p2 = (210, 0).
    path.addPoint({220, 0});
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[3].type, Type::QuadCurveTo);
    expectPoint(elements[3].points[0], {20 + 105, 0});
    expectPoint(elements[3].points[1], {220, 0});
    // A near point: k = 10/200, control = p1 + (p0 - p2)/10 * k.
    path.addPoint({230, 0});
    expectPoint(path.path().elements().back().points[0], {220 + 210.0f / 10 * (10.0f / 200), 0});
    // Three points together stay finite (k = 0).
    SPXSplinePath still;
    still.setCurveType(SPXSplineCurveTypeQuadratic);
    still.moveToPoint({5, 5});
    for (int i = 0; i < 3; ++i) still.addPoint({5, 5});
    expectPoint(still.path().elements().back().points[0], {5, 5});
}

TEST(SPXSplinePathTest, ArcsAreIgnoredAndCloseFeedsTheStartPoint) {
    SPXSplinePath path;
    path.setCurveType(SPXSplineCurveTypeLine);
    path.moveToPoint({10, 10});
    path.addPoint({50, 10});
    path.addPoint({50, 40});
    const auto before = path.path().elements();
    const auto rectBefore = path.lastCurveRect();
    path.addArcWithCenter_radius_startAngle_endAngle_clockwise({0, 0}, 30, 0, 3, true);
    EXPECT_EQ(path.path().elements(), before);
    EXPECT_FLOAT_EQ(path.lastCurveRect().origin.y, rectBefore.origin.y);
    path.closePath();
    // From the last fed point (50,40) to the start (10,10).
    const auto rect = path.lastCurveRect();
    EXPECT_FLOAT_EQ(rect.origin.x, 10);
    EXPECT_FLOAT_EQ(rect.origin.y, 10);
    EXPECT_FLOAT_EQ(rect.size.width, 40);
    EXPECT_FLOAT_EQ(rect.size.height, 30);
    path.removeAllPoints();
    EXPECT_TRUE(path.isEmpty());
}

TEST(SPXSplinePathTest, ColoursAreSimilarWhenTwoComponentsAreClose) {
    struct Case {
        Color a, b;
        bool similar;
    };
    const Case cases[] = {
        {Color::rgb(1, 0, 0), Color::rgb(1, 0, 0, 0.2f), true},       // alpha ignored
        {Color::rgb(1, 0, 0), Color::rgb(1, 0.05f, 0.05f), false},    // two components 0.05 apart
        {Color::rgb(1, 0, 0), Color::rgb(1, 0.03f, 0.5f), true},      // two of three close
        {Color::white(1), Color::rgb(1, 1, 0.97f), true},             // a grey against RGB
    };
    for (const auto& c : cases) EXPECT_EQ(SPXSplinePath::isSimilarColor_otherColor(c.a, c.b), c.similar);
    SPXDefaultBrush white;
    white.setBrushIndex(0);
    EXPECT_TRUE(white.isSimilarColor(Color::white(0.98f)));
    EXPECT_FALSE(SPXSplinePath().isSimilarColor(Color::white(1)));
}

TEST(SPXSplinePathTest, PathTypeComparesIndexesAndBlendOnlyWithinOneClass) {
    SPXDefaultBrush a, b;
    SPXNeonBrush neon;
    for (SPXSplinePath* path : {static_cast<SPXSplinePath*>(&a), static_cast<SPXSplinePath*>(&b),
                                static_cast<SPXSplinePath*>(&neon)}) {
        path->setBrushTypeIndex(3);
        path->setSizeTypeIndex(2);
    }
    EXPECT_TRUE(a.isEqualToPathType(b));
    b.setPathBlendHue_Saturation_Brightness_Alpha(0, 0, 0, 30);
    EXPECT_FALSE(a.isEqualToPathType(b));
    neon.setPathBlendHue_Saturation_Brightness_Alpha(5, 5, 5, 5);
    EXPECT_TRUE(a.isEqualToPathType(neon));  // another class: blend values do not count
    b.setPathBlendHue_Saturation_Brightness_Alpha(0, 0, 0, 0);
    b.setIsFillStroke(true);
    EXPECT_FALSE(a.isEqualToPathType(b));
}
