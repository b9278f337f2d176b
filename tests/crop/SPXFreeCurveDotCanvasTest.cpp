// The curve canvas: control points from the bisector tangents and the weight (the worked
// examples, a full reversal, weight 0), the slider mapping, closing by tap and by drop, and undo
// restoring the weight, the magnifier during handle drags, the start handle's blinking and the
// segments a drag bends drawn in the control colour.
#include <gtest/gtest.h>

#include "crop/SPXButtonLayer.h"
#include "crop/SPXFreeCurveDotCanvas.h"
#include "crop/SPXOutlineMagnifier.h"
#include "crop/SPXfreeDrawMaskLayer.h"
#include "editor/EditorStageTestSupport.h"
#include "platform/ui/ShapeLayer.h"
#include "skin/SPXSkinManager.h"

using namespace editorstage;

namespace spx_free_curve_dot_canvas_test {

class RecordingEditor : public SPXFreeCurveDotCanvasDelegate {
public:
    int closings = 0;
    std::shared_ptr<SPXfreeDrawMaskLayer> layer;
    std::optional<bool> undo, clear;
    void freeCurveDotCanvasWillTouchEnd(SPXFreeCurveDotCanvas*) override { ++closings; }
    void freeCurveDotCanvas_didTouchEndedWithCropLayer(SPXFreeCurveDotCanvas*,
                                                       const std::shared_ptr<SPXfreeDrawMaskLayer>& l) override {
        layer = l;
    }
    void freeCurveDotCanvas_enableUndoButton(SPXFreeCurveDotCanvas*, bool enable) override { undo = enable; }
    void freeCurveDotCanvas_enableClearButton(SPXFreeCurveDotCanvas*, bool enable) override { clear = enable; }
};

class SPXFreeCurveDotCanvasTest : public EditorUITest {
protected:
    void SetUp() override {
        EditorUITest::SetUp();
        // A fit rectangle reaching below zero, so the worked examples' points stay as they are.
        canvas = SPXFreeCurveDotCanvas::create(Rect(0, 0, 320, 408));
        canvas->setFitRect(Rect(-50, -50, 300, 300));
        canvas->setDelegate(editor);
    }

    void expectPoint(Point got, Point want) {
        EXPECT_NEAR(got.x, want.x, 0.01) << "y " << got.y;
        EXPECT_NEAR(got.y, want.y, 0.01) << "x " << got.x;
    }

    std::shared_ptr<SPXFreeCurveDotCanvas> canvas;
    std::shared_ptr<RecordingEditor> editor = std::make_shared<RecordingEditor>();
};

TEST_F(SPXFreeCurveDotCanvasTest, ControlPointsFollowTheBisectorsAndTheWeight) {
    // Open: (0, 0), (100, 0), (100, 100) at the default weight 0.67.
    for (Point p : {Point(0, 0), Point(100, 0), Point(100, 100)}) canvas->handleTap(p);
    ASSERT_EQ(canvas->ends().size(), 2u);
    expectPoint(canvas->controlPoints(0).first, Point(0, 0));
    expectPoint(canvas->controlPoints(0).second, Point(76.31f, -23.69f));
    expectPoint(canvas->controlPoints(1).first, Point(123.69f, 23.69f));
    expectPoint(canvas->controlPoints(1).second, Point(100, 100));

    // Closed square at weight 1.0: every segment bulges alike.
    canvas->clearCanvas();
    for (Point p : {Point(0, 0), Point(100, 0), Point(100, 100), Point(0, 100), Point(0, 0)}) canvas->handleTap(p);
    ASSERT_FALSE(canvas->isEditing());
    canvas->setCurveWeight(1);
    EXPECT_FLOAT_EQ(canvas->curveWeight(), 1);
    expectPoint(canvas->controlPoints(0).first, Point(35.36f, -35.36f));
    expectPoint(canvas->controlPoints(0).second, Point(64.64f, -35.36f));
    expectPoint(canvas->controlPoints(1).first, Point(135.36f, 35.36f));
    expectPoint(canvas->controlPoints(3).second, Point(-35.36f, 35.36f));

    // Weight 0: straight segments.
    canvas->setCurveWeight(0);
    expectPoint(canvas->controlPoints(1).first, Point(100, 0));
    expectPoint(canvas->controlPoints(1).second, Point(100, 100));
}

TEST_F(SPXFreeCurveDotCanvasTest, AFullReversalGetsNoTangent) {
    for (Point p : {Point(0, 0), Point(100, 0), Point(30, 0)}) canvas->handleTap(p);
    expectPoint(canvas->controlPoints(0).second, Point(100, 0));
    expectPoint(canvas->controlPoints(1).first, Point(100, 0));
}

TEST_F(SPXFreeCurveDotCanvasTest, TheSliderMapsToTheWeightAndBack) {
    struct Case {
        float slider, weight;
    };
    for (const Case& c : {Case{0, 0}, Case{0.25f, 0.335f}, Case{0.5f, 0.67f}, Case{0.75f, 0.835f}, Case{1, 1}}) {
        EXPECT_NEAR(SPXFreeCurveDotCanvas::weightValueFromSlider(c.slider), c.weight, 1e-5) << c.slider;
        EXPECT_NEAR(SPXFreeCurveDotCanvas::sliderValueFromWeight(c.weight), c.slider, 1e-5) << c.weight;
    }
}

TEST_F(SPXFreeCurveDotCanvasTest, ClosesByTapFromTwoSegmentsAndByDropFromThree) {
    canvas->handleTap(Point(0, 0));
    canvas->handleTap(Point(0, 0));  // the start alone: a first segment to the tapped point
    EXPECT_EQ(canvas->ends().size(), 1u);
    canvas->clearCanvas();
    for (Point p : {Point(0, 0), Point(100, 0)}) canvas->handleTap(p);
    canvas->handleTap(Point(5, 5));  // one segment: nothing
    EXPECT_TRUE(canvas->isEditing());
    EXPECT_EQ(canvas->ends().size(), 1u);
    canvas->handleTap(Point(100, 100));
    canvas->handleTap(Point(5, 5));
    EXPECT_FALSE(canvas->isEditing());
    EXPECT_EQ(editor->closings, 1);
    EXPECT_TRUE(editor->layer);

    struct Case {
        const char* note;
        std::size_t points;
        Point drop;
        bool closes;
    };
    const Point corners[4] = {Point(0, 0), Point(100, 0), Point(100, 100), Point(0, 100)};
    for (const Case& c : {Case{"two segments", 3, Point(4, 4), false}, Case{"three segments, 9 off", 4, Point(9, -9), true},
                          Case{"three segments, 10 off", 4, Point(10, 0), false}}) {
        SCOPED_TRACE(c.note);
        canvas->clearCanvas();
        for (std::size_t i = 0; i < c.points; ++i) canvas->handleTap(corners[i]);
        const Point last = corners[c.points - 1];
        canvas->handlePan(1, last, last);
        canvas->handlePan(2, c.drop, last);
        canvas->handlePan(3, c.drop, c.drop);
        EXPECT_EQ(!canvas->isEditing(), c.closes);
        EXPECT_EQ(canvas->ends().size(), c.points - 1);
        if (c.closes) {
            EXPECT_EQ(canvas->ends().back(), Point(0, 0));
        }
    }
}

TEST_F(SPXFreeCurveDotCanvasTest, UndoRestoresTheOutlineWithItsWeight) {
    for (Point p : {Point(0, 0), Point(100, 0), Point(100, 100), Point(0, 0)}) canvas->handleTap(p);
    const auto steps = canvas->historyCount();
    canvas->setCurveWeight(0.25f);
    EXPECT_EQ(canvas->historyCount(), steps) << "a weight change records nothing";
    const float weight = canvas->curveWeight();
    canvas->handlePan(1, Point(100, 0), Point(100, 0));  // a drag records the state with its weight
    canvas->handlePan(2, Point(120, 0), Point(100, 0));
    canvas->handlePan(3, Point(120, 0), Point(120, 0));
    canvas->setCurveWeight(1);
    canvas->popHistory();
    EXPECT_EQ(canvas->curveWeight(), weight);
    EXPECT_EQ(canvas->ends()[0], Point(100, 0));
    EXPECT_FALSE(canvas->isEditing());
    EXPECT_TRUE(editor->layer);

    auto record = canvas->getCurrentMetaInfo();
    auto other = SPXFreeCurveDotCanvas::create(Rect(0, 0, 320, 408));
    other->updateMetaInfo(record);
    EXPECT_EQ(other->ends().size(), 3u);
    EXPECT_EQ(other->curveWeight(), weight);
    EXPECT_TRUE(other->getMaskPath().containsPoint(Point(80, 30)));
}

// The start handle and its twin pulse while the last point lies within 100/z of the start (two
// segments at least, some point once farther than 50/z); moving the start point away from the last
// one stops it, as does closing. A handle drag shows the magnifier around the finger, stepping
// aside when the finger comes under it, and hides it at the end.
TEST_F(SPXFreeCurveDotCanvasTest, TheMagnifierAndTheBlinkingStartHandle) {
    const Rect photo(10, 54, 300, 300);
    canvas->setOriginalImage(quadrantImage(300, 300));
    canvas->changeViewBounds(photo);
    auto* magnifier = canvas->magnifier();
    ASSERT_TRUE(magnifier);
    const auto loupe = magnifier->scaleViewLayer();
    auto startTwin = [&] { return magnifier->twins().front(); };
    const char* key = SPXButtonLayer::kBlinkAnimationKey;

    canvas->handleTap(Point(0, 0));
    canvas->handleTap(Point(100, 0));
    EXPECT_FALSE(canvas->isBlinking()) << "one segment";
    canvas->handleTap(Point(60, 60));
    EXPECT_TRUE(canvas->isBlinking());
    EXPECT_TRUE(canvas->handles().front()->animationForKey(key));
    EXPECT_TRUE(startTwin()->animationForKey(key));
    canvas->handleTap(Point(200, 200));
    EXPECT_FALSE(canvas->isBlinking());

    canvas->handlePan(1, Point(200, 200), Point(200, 200));
    EXPECT_FALSE(loupe->isHidden());
    EXPECT_EQ(magnifier->contentLayer()->position(), Point(photo.midX() - 150, photo.midY() - 150));
    canvas->handlePan(2, Point(30, 30), Point(200, 200));
    EXPECT_EQ(loupe->frame().origin.x, 220);
    EXPECT_TRUE(canvas->isBlinking());
    canvas->handlePan(3, Point(30, 30), Point(30, 30));
    EXPECT_TRUE(loupe->isHidden());
    EXPECT_TRUE(canvas->isEditing());
    EXPECT_TRUE(canvas->isBlinking());

    canvas->handlePan(1, Point(0, 0), Point(0, 0));  // the start point, away from the last one
    canvas->handlePan(2, Point(-50, 200), Point(0, 0));
    EXPECT_FALSE(canvas->isBlinking());
    canvas->handlePan(2, Point(10, 40), Point(-50, 200));
    EXPECT_TRUE(canvas->isBlinking());
    canvas->handlePan(3, Point(10, 40), Point(10, 40));

    canvas->handleTap(Point(10, 40));
    ASSERT_FALSE(canvas->isEditing());
    EXPECT_FALSE(canvas->isBlinking());
    EXPECT_FALSE(startTwin()->animationForKey(key));
    EXPECT_TRUE(magnifier->contentLayer()->mask());
}

}  // namespace spx_free_curve_dot_canvas_test
using namespace spx_free_curve_dot_canvas_test;

TEST_F(SPXFreeCurveDotCanvasTest, APointsDragDrawsTheFourSegmentsItBendsInTheControlColour) {
    // Segments drawn by a path (its elements that are not moves).
    const auto drawnSegments = [](const std::shared_ptr<platform::ui::ShapeLayer>& layer) {
        if (!layer->path()) return 0;
        int count = 0;
        for (const auto& element : layer->path()->elements())
            count += element.type != platform::graphics::PathElement::Type::MoveTo;
        return count;
    };
    EXPECT_EQ(canvas->controlLayer()->strokeColor(), SPXSkinManager::colorFromColorKey(68));
    const auto dragAndCount = [&](Point from, int atRest, int moving, const char* what) {
        canvas->handlePan(1, from, from);
        canvas->handlePan(2, Point(from.x + 10, from.y + 10), from);
        EXPECT_EQ(drawnSegments(canvas->cropLayer()), atRest) << what;
        EXPECT_EQ(drawnSegments(canvas->controlLayer()), moving) << what;
        canvas->handlePan(3, Point(from.x + 10, from.y + 10), Point(from.x + 10, from.y + 10));
        EXPECT_EQ(drawnSegments(canvas->controlLayer()), 0) << what << " dropped";
    };
    // Open, five segments; the end of segment 2: segments 1 to 4 move.
    for (Point p : {Point(0, 0), Point(100, 0), Point(200, 0), Point(200, 100), Point(100, 100), Point(0, 100)})
        canvas->handleTap(p);
    dragAndCount(Point(200, 100), 1, 4, "open");
    // Closed, six segments; the end of segment 0: segments 5, 0, 1 and 2, around the end.
    canvas->handleTap(Point(0, 0));
    ASSERT_FALSE(canvas->isEditing());
    ASSERT_EQ(canvas->ends().size(), 6u);
    dragAndCount(Point(100, 0), 2, 4, "closed");
    // Closed, four segments: all of them.
    canvas->clearCanvas();
    for (Point p : {Point(0, 0), Point(100, 0), Point(100, 100), Point(0, 100), Point(0, 0)}) canvas->handleTap(p);
    ASSERT_FALSE(canvas->isEditing());
    dragAndCount(Point(100, 100), 0, 4, "closed square");
}
