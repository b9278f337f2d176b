// Reshaping a grid layout by its handles: snapping at 7 points (strictly), points held on their
// vectors, move buttons placed from the middle outwards and steps that would leave the grid
// dropped whole, and the order of the reports.
#include <gtest/gtest.h>

#include "collage/canvas/SPXCollageGridModifyView.h"
#include "collage/model/SPXCollageGridFactory.h"
#include "collage/model/SPXCollageGridModelLayout.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "support/TestSupport.h"

namespace {

using platform::graphics::Point;

// Layouts: four triangles around a free centre M; two slots split by T-B (with a move button);
// a 2 x 2 grid whose centre C is the crossing of T-B and L-R; corners that may not move.
const char* const kLayouts = R"({"layoutList":[
 {"id":"fan","points":[{"id":"M","x":0.5,"y":0.5}],
  "frames":[{"id":"a","polygon":["LEFT_TOP","RIGHT_TOP","M"]},{"id":"b","polygon":["RIGHT_TOP","RIGHT_BOTTOM","M"]},
            {"id":"c","polygon":["RIGHT_BOTTOM","LEFT_BOTTOM","M"]},{"id":"d","polygon":["LEFT_BOTTOM","LEFT_TOP","M"]}]},
 {"id":"split","points":[{"id":"T","vector":"top","scalar":0.5},{"id":"B","vector":"bot","scalar":0.5}],
  "vectors":[{"id":"top","start":"LEFT_TOP","end":"RIGHT_TOP"},{"id":"bot","start":"LEFT_BOTTOM","end":"RIGHT_BOTTOM"}],
  "frames":[{"id":"f1","polygon":["LEFT_TOP","T","B","LEFT_BOTTOM"]},{"id":"f2","polygon":["T","RIGHT_TOP","RIGHT_BOTTOM","B"]}],
  "moveButtons":[{"id":"m","displayPoints":["T","B"],"direction":"LEFT_RIGHT","moveWith":[]}]},
 {"id":"cross","points":[{"id":"T","vector":"top","scalar":0.5},{"id":"B","vector":"bot","scalar":0.5},
     {"id":"L","vector":"left","scalar":0.5},{"id":"R","vector":"right","scalar":0.5},{"id":"C","vector":"vm","crossVector":"hm"},
     {"id":"LEFT_TOP","x":0,"y":0,"movable":false},{"id":"RIGHT_TOP","x":1,"y":0,"movable":false},
     {"id":"RIGHT_BOTTOM","x":1,"y":1,"movable":false},{"id":"LEFT_BOTTOM","x":0,"y":1,"movable":false}],
  "vectors":[{"id":"top","start":"LEFT_TOP","end":"RIGHT_TOP"},{"id":"bot","start":"LEFT_BOTTOM","end":"RIGHT_BOTTOM"},
     {"id":"left","start":"LEFT_TOP","end":"LEFT_BOTTOM"},{"id":"right","start":"RIGHT_TOP","end":"RIGHT_BOTTOM"},
     {"id":"vm","start":"T","end":"B"},{"id":"hm","start":"L","end":"R"}],
  "frames":[{"id":"a","polygon":["LEFT_TOP","T","C","L"]},{"id":"b","polygon":["T","RIGHT_TOP","R","C"]},
            {"id":"c","polygon":["L","C","B","LEFT_BOTTOM"]},{"id":"d","polygon":["C","R","RIGHT_BOTTOM","B"]}],
  "moveButtons":[{"id":"v","displayPoints":["T","B"],"direction":"LEFT_RIGHT","moveWith":[]}]},
 {"id":"tilt","points":[{"id":"P","vector":"top","scalar":0.5}],
  "vectors":[{"id":"top","start":"LEFT_TOP","end":"RIGHT_TOP"}],
  "frames":[{"id":"f1","polygon":["LEFT_TOP","P","RIGHT_BOTTOM","LEFT_BOTTOM"]},{"id":"f2","polygon":["P","RIGHT_TOP","RIGHT_BOTTOM"]}],
  "moveButtons":[{"id":"u","displayPoints":["P","RIGHT_BOTTOM"],"direction":"UP_DOWN","moveWith":[]}]}]})";

struct Recorder : SPXCollageGridModifyViewDelegate {
    std::vector<std::string> reports;
    void collageGridModifyView_didChangeControlPoint(SPXCollageGridModifyView&, const std::string& id) override {
        reports.push_back("change " + (id.empty() ? std::string("nil") : id));
    }
    void collageGridModifyViewDidFinishControlPointChange(SPXCollageGridModifyView&) override { reports.push_back("finish"); }
};

class SPXCollageGridModifyViewTest : public ::testing::Test {
protected:
    // The layout with that id on a square grid of that size.
    void use(const std::string& id, float size = 100) {
        const auto path = snapora::testing::makeTempDir("layouts") / "layouts.json";
        snapora::testing::writeFile(path, kLayouts);
        factory = std::make_shared<SPXCollageGridFactory>(path.string());
        manager = std::make_shared<SPXCollagePropertyManager>();
        manager->setGridFactory(factory);
        for (std::int64_t s = 0; s < factory->numberOfSections(); ++s)
            for (std::int64_t r = 0; r < factory->numberOfLayoutInSection(s); ++r)
                if (factory->layoutModelAtIndexPath({s, r})->layoutId() == id) manager->setLayoutPreDefineSetAtIndex({s, r});
        manager->setCollageCanvasSize({size, size});
        view = SPXCollageGridModifyView::initWithFrame({0, 0, size, size});
        view->setPropertyManager(manager);
        view->setDelegate(recorder);
        view->showDot();
    }
    void drag(Point from, Point to) {
        view->beginDrag(from);
        view->changeDrag(to);
        view->endDrag(to, true);
    }

    std::shared_ptr<SPXCollageGridFactory> factory;
    std::shared_ptr<SPXCollagePropertyManager> manager;
    std::shared_ptr<SPXCollageGridModifyView> view;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SPXCollageGridModifyViewTest, AFreePointSnapsToANeighbourWithinSevenPointsOnly) {
    const struct {
        float x;
        Point expected;
    } cases[] = {{6.9f, {0, 50}}, {7.0f, {7.0f, 50}}, {93.5f, {100, 50}}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.x);
        use("fan");
        drag({50, 50}, {row.x, 50});
        EXPECT_EQ(manager->point("M"), row.expected);
    }
    EXPECT_EQ(recorder->reports.back(), "finish");
    EXPECT_EQ(recorder->reports[recorder->reports.size() - 2], "change M");
}

TEST_F(SPXCollageGridModifyViewTest, APointOnAVectorStaysOnItsSegment) {
    use("split");
    // Near B's x it snaps there and keeps the vector's y; beyond the end it stops at the end.
    drag({50, 0}, {44, 6});
    EXPECT_EQ(manager->point("T"), (Point{50, 0}));
    drag({50, 0}, {42.9f, 30});
    EXPECT_EQ(manager->point("T"), (Point{42.9f, 0}));
    EXPECT_FLOAT_EQ(manager->layoutModel()->point("T")->scalar(), 0.429f);
    drag({42.9f, 0}, {160, 0});
    EXPECT_EQ(manager->point("T"), (Point{100, 0}));
    // A drag begun on no handle changes nothing.
    recorder->reports.clear();
    drag({20, 50}, {20, 60});
    EXPECT_EQ(manager->point("T"), (Point{100, 0}));
    EXPECT_TRUE(recorder->reports.empty());
}

TEST_F(SPXCollageGridModifyViewTest, MoveButtonsSitFromTheMiddleOutwardsAndDropStepsLeavingTheGrid) {
    use("cross", 300);
    // No dots on corners that may not move; one on each of T, B, L, R and C.
    EXPECT_EQ(view->dots().size(), 5u);
    ASSERT_EQ(view->moveButtons().size(), 1u);
    const auto button = view->moveButtons()[0];
    // The middle is under C's dot: the button takes 1/3.
    EXPECT_FALSE(button->isHidden());
    EXPECT_FLOAT_EQ(button->scalar(), 1.0f / 3);
    EXPECT_EQ(button->center(), (Point{150, 100}));

    use("cross", 100);  // on a small grid every place up to 13/14 lies under a dot
    EXPECT_TRUE(view->moveButtons()[0]->isHidden());

    use("split");
    const Point centre = view->moveButtons()[0]->center();
    EXPECT_EQ(centre, (Point{50, 50}));
    recorder->reports.clear();
    view->beginDrag(centre);
    view->changeDrag({70, 90});  // left and right only: T and B move 20 to the right
    EXPECT_EQ(manager->point("T"), (Point{70, 0}));
    EXPECT_EQ(manager->point("B"), (Point{70, 100}));
    view->endDrag({70, 90}, false);
    EXPECT_EQ(recorder->reports, (std::vector<std::string>{"change nil", "finish"}));

    // Up and down: P lies on a horizontal vector, so every step with a vertical movement is
    // dropped whole, the free corner moving with it included.
    use("tilt");
    const Point handle = view->moveButtons()[0]->center();
    view->beginDrag(handle);
    view->changeDrag({handle.x, handle.y + 20});
    EXPECT_EQ(manager->point("P"), (Point{50, 0}));
    EXPECT_EQ(manager->point("RIGHT_BOTTOM"), (Point{100, 100}));
}

}  // namespace
