// The grid layout file read into layouts: stored and derived points, crossings, chains, cycles,
// malformed entries, copies and equality.
#include <gtest/gtest.h>

#include <cmath>

#include "collage/model/SPXCollageGridModelLayoutList.h"
#include "foundation/TQJSON.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Point;

// Text that doesn't parse records a failure but doesn't stop the test: the layout is then built
// from a default Value, so callers get a non-null layout to dereference either way.
std::shared_ptr<SPXCollageGridModelLayout> layoutFrom(const std::string& json) {
    const auto value = TQJSONObjectFromString(json);
    EXPECT_TRUE(value.has_value()) << json;
    return std::make_shared<SPXCollageGridModelLayout>(value ? *value : platform::foundation::Value());
}

// Ratios are floats, whose step just below 1 is about 6e-8, so 1e-6 absorbs several roundings in a
// chained derivation and still catches a wrong one.
void expectPoint(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
}

// A fragment, not a whole object: it has to follow a comma inside an open brace. "par" has the
// same ends as "bot", so it can never cross "top", and "top2" starts at T, a point that is itself
// placed on a vector.
const char* const kEdges =
    R"("vectors":[{"id":"top","start":"LEFT_TOP","end":"RIGHT_TOP"},{"id":"bot","start":"LEFT_BOTTOM","end":"RIGHT_BOTTOM"},
                  {"id":"left","start":"LEFT_TOP","end":"LEFT_BOTTOM"},{"id":"right","start":"RIGHT_TOP","end":"RIGHT_BOTTOM"},
                  {"id":"vm","start":"T","end":"B"},{"id":"hm","start":"L","end":"R"},{"id":"top2","start":"T","end":"RIGHT_TOP"},
                  {"id":"par","start":"LEFT_BOTTOM","end":"RIGHT_BOTTOM"}])";

// From these entries T is (0.25, 0), B (0.75, 1), L (0, 0.5) and R (1, 0.5). T-B therefore passes
// x = 0.5 at half height, which is C, and H is halfway from 0.25 to 1, at 0.625.
TEST(SPXCollageGridModelTest, PointsResolveByTheirKind) {
    const auto layout = layoutFrom(std::string(R"({"id":"g","points":[
        {"id":"T","vector":"top","scalar":0.25},{"id":"B","vector":"bot","scalar":0.75},
        {"id":"L","vector":"left","scalar":0.5},{"id":"R","vector":"right","scalar":0.5},
        {"id":"C","vector":"vm","crossVector":"hm"},
        {"id":"S","x":0.3,"y":"0.4","vector":"top","scalar":0.9},
        {"id":"X","x":0.2},
        {"id":"N","vector":"top"},
        {"id":"P","vector":"top","crossVector":"par"},
        {"id":"H","vector":"top2","scalar":0.5},
        {"id":"Q","vector":"nowhere","scalar":0.5}],)") + kEdges + "}");
    const struct {
        const char* id;
        Point expected;
        const char* note;
    } cases[] = {
        {"T", {0.25f, 0}, "on a vector at its scalar"},
        {"C", {0.5f, 0.5f}, "crossing of T-B and L-R"},
        {"S", {0.3f, 0.4f}, "stored coordinates win over the vector (a numeric string reads as a number)"},
        {"X", {0.2f, -1}, "only x: y stays -1"},
        {"N", {0, 0}, "no scalar: the vector's start"},
        {"P", {1, 0}, "parallel crossing: the end of the attached vector"},
        {"H", {0.625f, 0}, "a chain: on a vector whose start is itself derived"},
        {"Q", {0, 0}, "an unknown vector: (0, 0)"},
        {"missing", {0, 0}, "an unknown point: (0, 0)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.note);
        expectPoint(layout->pointRatio(row.id), row.expected);
    }
    // A change to one point shows at once in the points derived from it.
    layout->point("T")->setScalar(0.5f);
    // With T at 0.5, "top2" runs from 0.5 to 1 and its middle is 0.75. H was already read in the
    // loop above, so a result kept from that read would show here as 0.625.
    expectPoint(layout->pointRatio("H"), {0.75f, 0});
    // T-B now runs from (0.5, 0) to (0.75, 1) and meets L-R at x = 0.5 + 0.25 / 2 = 0.625.
    expectPoint(layout->pointRatio("C"), {0.625f, 0.5f});
}

// An entry with a corner's id takes that corner's place instead of adding a fifth point, so the
// dictionary stays at four, and the corners that aren't named keep their default position and stay
// movable.
TEST(SPXCollageGridModelTest, CornersAreBuiltInAndReplaceable) {
    const auto layout = layoutFrom(R"({"id":"g","points":[{"id":"LEFT_TOP","x":0.1,"y":0.2,"movable":false}]})");
    expectPoint(layout->pointRatio("LEFT_TOP"), {0.1f, 0.2f});
    EXPECT_FALSE(layout->point("LEFT_TOP")->isMovable());
    expectPoint(layout->pointRatio("RIGHT_BOTTOM"), {1, 1});
    EXPECT_TRUE(layout->point("RIGHT_BOTTOM")->isMovable());
    EXPECT_EQ(layout->pointDic().size(), 4u);
}

TEST(SPXCollageGridModelTest, ADerivationCycleEndsAtTheOriginWithOneLogLine) {
    snapora::testing::LogCapture log;
    const auto layout = layoutFrom(R"({"id":"loop","points":[
        {"id":"A","vector":"va","scalar":0.5},{"id":"B","vector":"vb","scalar":0.5}],
      "vectors":[{"id":"va","start":"B","end":"RIGHT_TOP"},{"id":"vb","start":"A","end":"RIGHT_BOTTOM"}]})");
    // Resolving A needs the start of va, which is B; B needs the start of vb, which is A again.
    // The lookup has to break off there instead of recursing without end.
    const Point a = layout->pointRatio("A");
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y));
    // This enters the same loop from its other point. It must not log again, which is why the
    // count below is exactly one after two lookups.
    layout->pointRatio("B");
    std::size_t cycleLines = 0;
    // The comparison adds 0 or 1, so lines are counted, not occurrences of the text within a line.
    for (const auto& line : log.lines()) cycleLines += line.find("depends on itself") != std::string::npos;
    EXPECT_EQ(cycleLines, 1u);
}

TEST(SPXCollageGridModelTest, MalformedEntriesAreSkippedWithoutFailing) {
    const auto layout = layoutFrom(R"({"id":"bad","points":{"id":"T"},"frames":[
        {"id":"f1","polygon":["LEFT_TOP",3,"RIGHT_TOP","RIGHT_BOTTOM"]},{"id":7,"polygon":[]},{"polygon":"x"}],
        "vectors":"none","moveButtons":[{"id":"m","displayPoints":"T","direction":"SIDEWAYS"}]})");
    // "points" is an object where an array is expected, so its T is ignored and just the four
    // corners remain.
    EXPECT_EQ(layout->pointDic().size(), 4u);
    // Of the three frames only f1 has a string id; the numeric id and the missing id each cost the
    // whole entry.
    ASSERT_EQ(layout->frameCount(), 1u);
    // Inside a usable frame only the bad element, 3, is dropped, and the remaining names keep
    // their order, which defines the outline.
    EXPECT_EQ(layout->frame("f1")->polygonList(), (std::vector<std::string>{"LEFT_TOP", "RIGHT_TOP", "RIGHT_BOTTOM"}));
    EXPECT_TRUE(layout->vectorDic().empty());
    // The button has a valid id, so it survives its bad fields: the string given for the point
    // list reads as empty and the unknown direction as none.
    const auto button = layout->moveButtonDic().at("m");
    EXPECT_TRUE(button->displayPoints().empty());
    EXPECT_EQ(button->direction(), SPXCollageGridMoveDirectionNone);
}

// The roots are, in turn, null, an array, an object whose list has the wrong type, and a list
// mixing a usable entry with a number. Callers may rely on index 0 existing in every case.
TEST(SPXCollageGridModelTest, ListStartsWithTheFreeLayoutWhateverTheRoot) {
    for (const char* text : {"null", "[1,2]", R"({"layoutList":"x"})", R"({"layoutList":[{"id":"a"},3]})"}) {
        SCOPED_TRACE(text);
        const auto value = TQJSONObjectFromString(std::string(text));
        SPXCollageGridModelLayoutList list(value ? *value : platform::foundation::Value());
        ASSERT_FALSE(list.layoutList().empty());
        EXPECT_EQ(list.layoutList()[0]->layoutId(), "free");
        EXPECT_EQ(list.layoutList()[0]->frameCount(), 0u);
        EXPECT_EQ(list.layoutList()[0]->pointDic().size(), 4u);
    }
}

TEST(SPXCollageGridModelTest, CopiesAreDeepAndEqualityMeansNoPointMoved) {
    const auto layout = layoutFrom(R"({"id":"g","points":[{"id":"T","vector":"top","scalar":0.5}],
        "vectors":[{"id":"top","start":"LEFT_TOP","end":"RIGHT_TOP"}],
        "frames":[{"id":"a","polygon":["LEFT_TOP","T","LEFT_BOTTOM"]}],
        "moveButtons":[{"id":"m","displayPoints":["T"],"direction":"LEFT_RIGHT","moveWith":["LEFT_TOP"]}]})");
    const auto copy = layout->copy();
    EXPECT_TRUE(copy->isEqualToLayoutModel(*layout));
    EXPECT_EQ(copy->frameIdList(), layout->frameIdList());
    EXPECT_EQ(copy->moveButtonDic().at("m")->direction(), SPXCollageGridMoveDirectionLeftRight);

    // Frames take no part in equality.
    copy->frameDic().clear();
    // The ids are kept in a list apart from the frame dictionary, so both are cleared to leave the
    // copy without any trace of frames.
    copy->frameIdList().clear();
    EXPECT_TRUE(copy->isEqualToLayoutModel(*layout));

    copy->point("T")->setScalar(0.7f);
    // If the copy shared its point objects with the source, this would read 0.7.
    expectPoint(layout->pointRatio("T"), {0.5f, 0});
    // Asked from both sides, since each call has a different layout doing the comparing.
    EXPECT_FALSE(copy->isEqualToLayoutModel(*layout));
    EXPECT_FALSE(layout->isEqualToLayoutModel(*copy));
}

}  // namespace
