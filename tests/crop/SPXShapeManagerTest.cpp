// The shape catalogue: the element format on small files of its own, bad files, and the shapes
// file the app ships.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "crop/SPXShapeManager.h"
#include "foundation/TQJSON.h"
#include "support/TestSupport.h"

using platform::graphics::Path;
using PathElementType = platform::graphics::PathElement::Type;
using platform::graphics::Point;

namespace {

// The catalogue reads its shapes from a path and not from text, so each JSON sample is written to
// a temporary directory first.
std::string writeShapes(const std::string& json) {
    const auto path = snapora::testing::makeTempDir("shapes") / "shapes.json";
    snapora::testing::writeFile(path, json);
    return path.string();
}

// Returns the catalogue whether or not the file could be parsed, so a bad file shows up as an
// empty catalogue and not as a failure here.
SPXShapeManager catalogueFrom(const std::string& json) {
    SPXShapeManager catalogue;
    catalogue.parseShapeDataAtPath(writeShapes(json));
    return catalogue;
}

}  // namespace

TEST(SPXShapeManagerTest, ElementsAppendByCommandAndBadElementsAreSkipped) {
    // The answer and the element count are separate facts. A known command with the wrong number
    // of points answers true yet appends nothing, while an unknown or missing command answers
    // false. The command is case-sensitive, so "m" is unknown.
    struct Case {
        const char* note;
        const char* element;
        bool answer;
        std::size_t elementsAfter;  // after a move to (0, 0) and the element
    };
    const Case cases[] = {
        {"line", R"({"pathType":"L","pointList":[{"xPos":10,"yPos":20}]})", true, 2},
        {"quad curve", R"({"pathType":"QC","pointList":[{"xPos":100,"yPos":0},{"xPos":50,"yPos":50}]})", true, 2},
        {"cubic", R"({"pathType":"CC","pointList":[{"xPos":1,"yPos":1},{"xPos":2,"yPos":2},{"xPos":3,"yPos":3}]})",
         true, 2},
        {"close without a list", R"({"pathType":"Z"})", true, 2},
        {"close with points", R"({"pathType":"Z","pointList":[{"xPos":5,"yPos":5}]})", true, 2},
        {"quad with three points", R"({"pathType":"QC","pointList":[{"xPos":1,"yPos":1},{"xPos":2,"yPos":2},{"xPos":3,"yPos":3}]})",
         true, 1},
        {"line with two points", R"({"pathType":"L","pointList":[{"xPos":1,"yPos":1},{"xPos":2,"yPos":2}]})", true, 1},
        {"lower-case move", R"({"pathType":"m","pointList":[{"xPos":1,"yPos":1}]})", false, 1},
        {"no command", R"({"pointList":[]})", false, 1},
    };
    SPXShapeManager catalogue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        Path path;
        // This move is itself one element, so a count of 1 afterwards means the case was skipped
        // and 2 means it was appended.
        path.moveTo(Point(0, 0));
        EXPECT_EQ(catalogue.addPath_fromDic(path, *TQJSONObjectFromString(c.element)), c.answer);
        EXPECT_EQ(path.elements().size(), c.elementsAfter);
    }
    // The curve commands take their end point first.
    Path path;
    path.moveTo(Point(0, 0));
    // Uses the quad curve row by its index, so the order of the table matters. Its points are
    // (100, 0) and then (50, 50); if the control point were read first, the current point would
    // end at (50, 50).
    catalogue.addPath_fromDic(path, *TQJSONObjectFromString(cases[1].element));
    EXPECT_EQ(*path.currentPoint(), Point(100, 0));
}

TEST(SPXShapeManagerTest, ShapesAreKeptByNameWithLaterDuplicatesWinning) {
    auto catalogue = catalogueFrom(R"({"shapeList":[
        {"name":"a","pathList":[{"pathType":"M","pointList":[{"xPos":0,"yPos":0}]},
                                {"pathType":"QC","pointList":[{"xPos":1,"yPos":1},{"xPos":2,"yPos":2},{"xPos":3,"yPos":3}]},
                                {"pathType":"L","pointList":[{"xPos":10,"yPos":0}]}]},
        {"name":"empty","pathList":[]},
        {"pathList":[{"pathType":"M","pointList":[{"xPos":0,"yPos":0}]}]},
        {"name":"a","pathList":[{"pathType":"M","pointList":[{"xPos":7,"yPos":7}]}]}]})");
    // Four entries give two shapes: the one without a name is dropped and the two called "a" share
    // one place.
    EXPECT_EQ(catalogue.getShapeCount(), 2);
    ASSERT_TRUE(catalogue.shape("a"));
    // The first "a" would hold two elements, its move and its line, since its three-point quad is
    // skipped. A single element therefore proves that the later entry replaced it and was not
    // merged into it.
    EXPECT_EQ(catalogue.shape("a")->elements().size(), 1u);  // the later "a"
    // A shape with no elements is still a shape, unlike an unknown name, which gives a null
    // pointer.
    ASSERT_TRUE(catalogue.shape("empty"));
    EXPECT_TRUE(catalogue.shape("empty")->isEmpty());
    EXPECT_EQ(catalogue.shape(""), nullptr);
    EXPECT_EQ(catalogue.shape(std::nullopt), nullptr);
    EXPECT_EQ(catalogue.shape("b"), nullptr);
    // With two shapes the valid indexes are 0 and 1, so -1 and 2 are the nearest ones outside on
    // either side.
    EXPECT_EQ(catalogue.getShapeName(-1), std::nullopt);
    EXPECT_EQ(catalogue.getShapeName(2), std::nullopt);
    EXPECT_TRUE(catalogue.getShapeName(1).has_value());
}

TEST(SPXShapeManagerTest, AMissingOrBrokenFileLeavesTheCatalogueEmpty) {
    // In turn: an empty file, text that is not JSON, JSON whose root is an array, and a root
    // object whose shapeList is a number.
    for (const char* text : {"", "not json at all", "[1, 2]", R"({"shapeList": 3})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(catalogueFrom(text).getShapeCount(), 0);
    }
    SPXShapeManager missing;
    missing.parseShapeDataAtPath(std::string("/nonexistent/shapes.json"));
    missing.parseShapeDataAtPath(std::nullopt);
    EXPECT_EQ(missing.getShapeCount(), 0);
}

TEST(SPXShapeManagerTest, TheShippedFileHoldsSixteenShapesInTheSquareUsingEveryCommand) {
    // Drops the shared catalogue that an earlier test may have left, so the count below does not
    // depend on test order.
    SPXShapeManager::resetForTesting();
    auto catalogue = SPXShapeManager::sharedInstance();
    EXPECT_EQ(catalogue, SPXShapeManager::sharedInstance());
    ASSERT_EQ(catalogue->getShapeCount(), 16);
    std::set<PathElementType> kinds;
    for (int n = 1; n <= 16; ++n) {
        char name[32];
        // The number is padded to two digits: 1 gives camera_crop_shape01_01 and 16 gives
        // camera_crop_shape16_01.
        std::snprintf(name, sizeof name, "camera_crop_shape%02d_01", n);
        SCOPED_TRACE(name);
        auto shape = catalogue->shape(name);
        ASSERT_TRUE(shape);
        const auto box = shape->pathBoundingBox();
        EXPECT_GT(box.size.width, 200);
        EXPECT_GT(box.size.height, 200);
        // The square runs from 0 to 320 on both axes, with half a unit of slack at each edge for
        // curves and rounding.
        EXPECT_GE(box.minX(), -0.5f);
        EXPECT_GE(box.minY(), -0.5f);
        EXPECT_LE(box.maxX(), 320.5f);
        EXPECT_LE(box.maxY(), 320.5f);
        // Gathered over all the shapes, so no single shape has to use every command.
        for (const auto& element : shape->elements()) kinds.insert(element.type);
    }
    // Five kinds: move, line, quad curve, cubic and close.
    EXPECT_EQ(kinds.size(), 5u);
}
