// The collage's geometry service and style record: ratios, grid area, slot rectangles, rounded
// slot outlines, edges and neighbours, style snapshots.
#include <gtest/gtest.h>

#include <cmath>

#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "foundation/TQJSON.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Color;
using platform::graphics::Point;

// Two side-by-side squares sharing the edge T-B, and a third layout with a 60-degree corner.
const char* const kLayouts = R"({"layoutList":[
 {"id":"g2","points":[{"id":"T","vector":"top","scalar":0.5},{"id":"B","vector":"bot","scalar":0.5}],
  "vectors":[{"id":"top","start":"LEFT_TOP","end":"RIGHT_TOP"},{"id":"bot","start":"LEFT_BOTTOM","end":"RIGHT_BOTTOM"}],
  "frames":[{"id":"f1","polygon":["LEFT_TOP","T","B","LEFT_BOTTOM"]},{"id":"f2","polygon":["T","RIGHT_TOP","RIGHT_BOTTOM","B"]}]}]})";

// The factory reads its layouts from a path, so the text goes through a file in a temporary
// directory. The two-slot layout is then found at {1, 0}.
std::shared_ptr<SPXCollageGridFactory> makeFactory() {
    const auto path = snapora::testing::makeTempDir("layouts") / "layouts.json";
    snapora::testing::writeFile(path, kLayouts);
    return std::make_shared<SPXCollageGridFactory>(path.string());
}

// The height is 300 x 4/3 = 400 for ratio 1 and 300 x 3/4 = 225 for ratio 2, while the unlisted
// value 5 behaves like the square 0. Thumbnails keep their longer side at 60, so the other becomes
// 60 x 3/4 = 45.
TEST(SPXCollagePropertyManagerTest, RatiosAndThumbnails) {
    SPXCollagePropertyManager manager;
    const struct {
        std::int32_t ratio;
        float height;
        float thumbWidth, thumbHeight;
    } cases[] = {{0, 300, 60, 60}, {1, 400, 45, 60}, {2, 225, 60, 45}, {5, 300, 60, 60}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.ratio);
        manager.setLayoutRatio(row.ratio);
        EXPECT_NEAR(manager.heightOfLayoutFromWidth(300), row.height, 1e-3);
        EXPECT_EQ(manager.sizeOfThumbnail().width, row.thumbWidth);
        EXPECT_EQ(manager.sizeOfThumbnail().height, row.thumbHeight);
    }
}

TEST(SPXCollagePropertyManagerTest, SlotsInGridAndCanvasCoordinates) {
    const auto factory = makeFactory();
    SPXCollagePropertyManager manager;
    // Before a factory and a layout are set, the queries answer with empty values instead of
    // failing, so views may ask early.
    EXPECT_EQ(manager.numberOfArea(), 0u);
    EXPECT_EQ(manager.point("T"), (Point{0, 0}));
    EXPECT_TRUE(manager.pathNamePairSet().empty());

    manager.setGridFactory(factory);
    manager.setLayoutPreDefineSetAtIndex({1, 0});
    // This compares pointers: the manager holds the factory's own layout object, not an equal
    // copy.
    EXPECT_EQ(manager.layoutModel(), factory->layoutModelAtIndexPath({1, 0}));
    manager.setCollageCanvasSize({220, 120});
    manager.setGridOutsideBorderWidth(12);
    manager.setGridBorderWidth(8);
    // The two borders together take 20 points off each dimension, which leaves the grid 10 points
    // in from each side of the canvas.
    EXPECT_EQ(manager.gridCanvasSize().width, 200);
    EXPECT_EQ(manager.gridCanvasSize().height, 100);
    EXPECT_EQ(manager.numberOfArea(), 2u);
    EXPECT_EQ(manager.frameIdAtIndex(1), "f2");
    // An index past the last slot yields an empty id, not an error.
    EXPECT_EQ(manager.frameIdAtIndex(2), "");

    const auto rect = manager.rectOfFrame("f2");
    EXPECT_EQ(rect, (platform::graphics::Rect{100, 0, 100, 100}));
    // Shifted by 10, the slot would be (110, 10, 100, 100). Sides lying on the grid's boundary are
    // then stretched to the canvas edge: right from 210 to 220, top from 10 to 0, bottom from 110
    // to 120. The inner side, at 110, stays.
    EXPECT_EQ(manager.rectOfFrameOnCollageCanvas("f2"), (platform::graphics::Rect{110, 0, 110, 120}));
    EXPECT_EQ(manager.centerPointOfFrame("f1"), (Point{50, 50}));
    // An unknown slot gives a bounding box that no point has narrowed: origin at the largest float
    // and a negative width. Callers have to recognise it before using it as a rectangle.
    const auto none = manager.rectOfFrame("absent");
    EXPECT_EQ(none.origin.x, std::numeric_limits<float>::max());
    EXPECT_LT(none.size.width, 0);

    // Moving a point through grid coordinates moves the points derived from it: T sits halfway
    // along the top edge, which now runs from (20, 10) to (200, 0).
    manager.applyPoint_toPosition("LEFT_TOP", {20, 10});
    // Grid coordinates are stored as ratios of the grid size: 20 / 200 and 10 / 100.
    EXPECT_EQ(manager.layoutModel()->pointRatio("LEFT_TOP"), (Point{0.1f, 0.1f}));
    EXPECT_EQ(manager.point("T"), (Point{110, 5}));
    // The corners are now (20, 10), (110, 5), (100, 100) and (0, 100), so the box spans x 0 to 110
    // and y 5 to 100. Its top comes from T, not from the corner that was moved.
    EXPECT_EQ(manager.rectOfFrame("f1"), (platform::graphics::Rect{0, 5, 110, 95}));
}

// The second point is the corner. A radius of roundness x tan(half the angle) touches both sides
// at the roundness's distance from the corner, whatever the angle: 10 x tan 30 = 5.77 at 60
// degrees still uses 10 along each side. The cap keeps that distance within the sides passed in,
// so 80 is cut to 50 x tan 45 = 50.
TEST(SPXCollagePropertyManagerTest, CornerRadiiFollowRoundnessAndAngle) {
    SPXCollagePropertyManager manager;
    const struct {
        float roundness;
        Point p1, p2, p3;
        float expected;
        const char* note;
    } cases[] = {
        {10, {0, 50}, {0, 0}, {50, 0}, 10, "right angle, roundness below the cap"},
        {80, {0, 50}, {0, 0}, {50, 0}, 50, "right angle, capped at the half edge x tan 45"},
        {10, {50, 0}, {0, 0}, {25, 43.30127f}, 10 * std::tan(static_cast<float>(M_PI) / 6), "60 degrees: roundness x tan 30"},
        {0, {0, 50}, {0, 0}, {50, 0}, 0, "no roundness"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.note);
        manager.setGridRoundness(row.roundness);
        EXPECT_NEAR(manager.maxRoundnessWithPoint1_point2_point3(row.p1, row.p2, row.p3), row.expected, 1e-3);
    }
}

TEST(SPXCollagePropertyManagerTest, RoundedOutlineCutsTheCornersByTheirRadius) {
    const auto factory = makeFactory();
    SPXCollagePropertyManager manager;
    manager.setGridFactory(factory);
    manager.setLayoutPreDefineSetAtIndex({1, 0});
    manager.setCollageCanvasSize({200, 100});
    manager.setGridRoundness(10);
    const auto outline = manager.newPathOfFrame("f1");  // the square (0, 0)-(100, 100)
    // The arc of radius 10 about (10, 10): (2, 2) lies outside it, (4, 4) inside.
    EXPECT_FALSE(outline.containsPoint({2, 2}));
    EXPECT_TRUE(outline.containsPoint({4, 4}));
    EXPECT_TRUE(outline.containsPoint({50, 0.5f}));
    // The opposite corner has its arc about (90, 90): (98.5, 98.5) is 12.0 away and outside, (97,
    // 97) is 9.9 away and just inside. Slots are therefore rounded at points they share with a
    // neighbour too.
    EXPECT_FALSE(outline.containsPoint({98.5f, 98.5f}));
    EXPECT_TRUE(outline.containsPoint({97, 97}));
    // It starts in the middle of the edge from the last corner to the first.
    ASSERT_FALSE(outline.elements().empty());
    // The last corner is LEFT_BOTTOM (0, 100) and the first LEFT_TOP (0, 0), hence (0, 50). A
    // start in mid-edge lies clear of the corner arcs.
    EXPECT_EQ(outline.elements().front().points[0], (Point{0, 50}));
}

TEST(SPXCollagePropertyManagerTest, EdgesAndNeighbours) {
    const auto factory = makeFactory();
    SPXCollagePropertyManager manager;
    manager.setGridFactory(factory);
    manager.setLayoutPreDefineSetAtIndex({1, 0});
    manager.setCollageCanvasSize({200, 100});

    // The name doesn't depend on the direction of travel. Neighbouring slots run along a shared
    // edge in opposite directions, so this is what lets a set merge the two.
    EXPECT_EQ(SPXCollagePropertyManager::orderedPathNameWith_other("T", "B"), "B>T");
    EXPECT_EQ(SPXCollagePropertyManager::orderedPathNameWith_other("B", "T"), "B>T");
    // Seven distinct edges: the shared divider B-T once.
    const auto names = manager.pathNamePairSet();
    // Two slots of four edges make eight; the divider belongs to both and counts once.
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(names.count("B>T"), 1u);
    std::size_t moves = 0;
    const auto separated = manager.newAllSeparatedPath();  // held: the loop reads inside it
    for (const auto& element : separated.elements())
        moves += element.type == platform::graphics::PathElement::Type::MoveTo;
    // One move per edge: each is a subpath of its own, not joined to the next.
    EXPECT_EQ(moves, 7u);

    // T is next to LEFT_TOP and B in f1, and to B and RIGHT_TOP in f2; the set keeps B once.
    EXPECT_EQ(manager.connectedPoints("T"),
              (std::set<std::string>{"LEFT_TOP", "RIGHT_TOP", "B"}));
    // The four corners plus T and B, each once although T and B occur in both slots.
    EXPECT_EQ(manager.pointNameSetOnlyContains().size(), 6u);
}

TEST(SPXCollagePropertyManagerTest, StyleSnapshotsCompareByIndexAndColour) {
    SPXCollagePropertyManager manager;
    manager.setGridBorderColor(Color::rgb(1, 0, 0));
    manager.setGridImageBorderColor(Color::rgb(0, 1, 0));
    manager.setFreeBackgroundColor(Color::rgb(0, 0, 1));
    manager.setFreeBorderColor(Color::white(1));
    manager.setFreeShadowColor(Color::black());
    manager.setGridBorderColorIndex(3);
    manager.setFreeShadowRadius(4);
    // The snapshot must be independent of the manager, since both are changed separately below and
    // compared again.
    const auto snapshot = manager.copyCommonProperty();
    EXPECT_TRUE(snapshot->isEqualCommonProperty(manager));
    EXPECT_EQ(snapshot->layoutModel(), nullptr);

    // Index 3: the colour takes no part; index 1 (a picked colour): it does.
    snapshot->setGridBorderColor(Color::rgb(0, 1, 1));
    EXPECT_TRUE(snapshot->isEqualCommonProperty(manager));
    // Both sides get index 1, so the colour is the only difference left and the inequality can't
    // come from the index.
    snapshot->setGridBorderColorIndex(1);
    manager.setGridBorderColorIndex(1);
    EXPECT_FALSE(snapshot->isEqualCommonProperty(manager));
    snapshot->setGridBorderColor(Color::rgb(1, 0, 0));
    EXPECT_TRUE(snapshot->isEqualCommonProperty(manager));

    manager.setFreeShadowRadius(5);
    EXPECT_FALSE(snapshot->isEqualCommonProperty(manager));
    // The radius goes back to the snapshot's value first, so that only the missing shadow colour
    // can make the last comparison fail.
    manager.setFreeShadowRadius(4);
    manager.setFreeShadowColor(std::nullopt);
    EXPECT_FALSE(snapshot->isEqualCommonProperty(manager)) << "one shadow colour absent";
}

}  // namespace
