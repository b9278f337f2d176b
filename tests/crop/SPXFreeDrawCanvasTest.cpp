// The lasso canvas under injected strokes: when a stroke closes (distance rules at two zooms,
// joining closed outlines), the union mask of outlines with opposed windings, a second finger,
// the 30-step history and the meta info record, and the zoom steps during a pinch.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "crop/SPXFreeDrawCanvas.h"
#include "crop/SPXfreeDrawMaskLayer.h"
#include "editor/EditorStageTestSupport.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/EventInjector.h"

using namespace editorstage;
using platform::ui::EventInjector;

namespace {

class RecordingEditor : public SPXFreeDrawCanvasDelegate {
public:
    std::vector<std::shared_ptr<SPXfreeDrawMaskLayer>> layers;
    std::optional<bool> undoEnabled;
    void freeDrawCanvas_didTouchEndedWithCropLayer(SPXFreeDrawCanvas*,
                                                   const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) override {
        layers.push_back(layer);
    }
    void freeDrawCanvas_enableUndoButton(SPXFreeDrawCanvas*, bool enable) override { undoEnabled = enable; }
};

// Points along an arc about c of radius r from angle a0 to a1 (degrees), every 5 degrees.
std::vector<Point> arc(Point c, float r, double a0, double a1, bool clockwise = true) {
    std::vector<Point> points;
    const double step = clockwise ? 5 : -5;
    for (double a = a0; clockwise ? a <= a1 : a >= a1; a += step) {
        const double t = a * std::numbers::pi / 180;
        points.emplace_back(float(c.x + r * std::cos(t)), float(c.y + r * std::sin(t)));
    }
    return points;
}

class SPXFreeDrawCanvasTest : public EditorUITest {
protected:
    void SetUp() override {
        EditorUITest::SetUp();
        canvas = SPXFreeDrawCanvas::create(Rect(0, 0, 320, 408));
        canvas->setFitRect(Rect(15, 15, 290, 378));
        canvas->setDelegate(editor);
        window->addSubview(canvas);
    }

    void stroke(const std::vector<Point>& points) {
        auto touches = EventInjector::touchDown({points.front()}, window);
        for (std::size_t i = 1; i < points.size(); ++i) EventInjector::touchMove(touches, {points[i]});
        EventInjector::touchUp(touches);
    }

    // A full circle about c of radius r, ending where it began (clockwise or not).
    void circle(Point c, float r, bool clockwise = true) {
        stroke(clockwise ? arc(c, r, 0, 360) : arc(c, r, 360, 0, false));
    }

    std::shared_ptr<SPXFreeDrawCanvas> canvas;
    std::shared_ptr<RecordingEditor> editor = std::make_shared<RecordingEditor>();
};

TEST_F(SPXFreeDrawCanvasTest, AStrokeClosesOnlyAfterGoingFarAndComingBackNear) {
    struct Case {
        const char* note;
        float zoom;
        std::vector<Point> points;
        bool closes;
    };
    const Point c(160, 200);
    // Out 60 and back to 45 from the start: far enough and near enough only at zoom 2 (25, 50).
    // Out 42 and back to 16 from the start: never far enough at zoom 1 (50), far and near
    // enough at zoom 2 (25, 50).
    const std::vector<Point> outAndBack{Point(100, 200), Point(120, 200), Point(140, 200), Point(140, 215),
                                        Point(130, 215), Point(125, 215), Point(120, 215), Point(115, 212),
                                        Point(112, 210)};
    const std::vector<Case> cases{
        {"a tap", 1, {Point(100, 100), Point(100, 100)}, false},
        {"never farther than 50", 1, {Point(100, 100), Point(130, 100), Point(140, 110), Point(120, 120),
                                      Point(110, 110), Point(101, 101)}, false},
        {"a full circle", 1, arc(c, 80, 0, 360), true},
        {"three quarters, ending 113 away", 1, arc(c, 80, 0, 270), false},
        {"most of a circle, ending 92 away", 1, arc(c, 80, 0, 290), true},
        {"out 42, back to 16, zoom 1", 1, outAndBack, false},
        {"out 42, back to 16, zoom 2", 2, outAndBack, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.note);
        canvas->clearCanvas();
        canvas->setZoomScale_isEnd(k.zoom, true);
        editor->layers.clear();
        stroke(k.points);
        ASSERT_FALSE(editor->layers.empty());
        EXPECT_EQ(editor->layers.back() != nullptr, k.closes);
        EXPECT_EQ(canvas->drawPathList().size(), k.closes ? 1u : 0u);
        EXPECT_EQ(canvas->isEditing(), !k.closes);
    }
}

// The outline closes with a straight line from the last emitted segment to the start: the
// points after the last segment are not part of it.
TEST_F(SPXFreeDrawCanvasTest, TheOutlineIsTheSmoothedStrokeClosedStraight) {
    circle(Point(160, 200), 80);
    ASSERT_EQ(canvas->drawPathList().size(), 1u);
    const auto& elements = canvas->drawPathList()[0].elements();
    // 73 points: the start, then one cubic segment for every three further points after the first
    // four (72 moves give 23 segments and 3 left over), then the close.
    EXPECT_EQ(elements.size(), 1u + 23u + 1u);
    EXPECT_EQ(elements.front().type, platform::graphics::PathElement::Type::MoveTo);
    EXPECT_EQ(elements.back().type, platform::graphics::PathElement::Type::Close);
    const Rect box = canvas->drawPathList()[0].pathBoundingBox();
    EXPECT_NEAR(box.midX(), 160, 3);
    EXPECT_NEAR(box.size.height, 160, 4);
}

// Two circles of opposite winding overlapping: the mask is opaque in both and in the overlap,
// where one combined path filled with the non-zero rule would leave a hole.
TEST_F(SPXFreeDrawCanvasTest, OutlinesOfOpposedWindingsJoinIntoOneArea) {
    circle(Point(120, 200), 90, true);
    // The second stroke starts inside the first outline and ends inside it too, 140 points from
    // its start: it closes by joining, not by distance.
    std::vector<Point> second{Point(190, 200)};
    for (const auto& p : arc(Point(230, 200), 60, 180, -180, false)) second.push_back(p);
    for (float x : {120.0f, 80.0f, 50.0f}) second.push_back(Point(x, 200));
    stroke(second);
    ASSERT_EQ(canvas->drawPathList().size(), 2u);
    auto mask = editor->layers.back();
    ASSERT_TRUE(mask);

    auto context = platform::graphics::BitmapContext::createImageContext(Size(320, 408), false, 1);
    mask->renderInContext(*context);
    const auto bitmap = context->makeImage();
    auto alpha = [&](int x, int y) { return bitmap->pixelAt(x, y) >> 24; };
    EXPECT_EQ(alpha(80, 170), 255u);   // the first circle only
    EXPECT_EQ(alpha(260, 200), 255u);  // the second only
    EXPECT_EQ(alpha(190, 190), 255u);  // both
    EXPECT_EQ(alpha(20, 30), 0u);      // neither
    auto combined = platform::graphics::BitmapContext::createImageContext(Size(320, 408), false, 1);
    combined->fillPath(canvas->drawPath(), platform::graphics::FillRule::NonZero);
    EXPECT_EQ(combined->makeImage()->pixelAt(190, 190) >> 24, 0u) << "the fixture's windings must oppose";
}

TEST_F(SPXFreeDrawCanvasTest, ASecondFingerDropsTheStroke) {
    circle(Point(160, 200), 80);
    auto touches = EventInjector::touchDown({Point(60, 60)}, window);
    EventInjector::touchMove(touches, {Point(120, 60)});
    auto both = EventInjector::touchDown({Point(200, 300)}, window);
    EventInjector::touchMove(touches, {Point(61, 61)});
    EventInjector::touchUp(both);
    EventInjector::touchUp(touches);
    EXPECT_EQ(canvas->drawPathList().size(), 1u);
    ASSERT_TRUE(editor->layers.back());
    EXPECT_EQ(editor->layers.back()->drawPathList().size(), 1u);
}

TEST_F(SPXFreeDrawCanvasTest, UndoKeepsThirtyStepsAndReportsTheEarlierArea) {
    circle(Point(160, 200), 80);
    EXPECT_EQ(editor->undoEnabled, true);
    canvas->popHistory();
    EXPECT_EQ(editor->layers.back(), nullptr);
    EXPECT_EQ(editor->undoEnabled, false);
    EXPECT_TRUE(canvas->drawPathList().empty());

    for (int i = 0; i < 31; ++i) circle(Point(100 + float(i * 4), 200), 60);
    EXPECT_EQ(canvas->drawPathList().size(), 31u);
    EXPECT_EQ(canvas->historyCount(), 30u);
    canvas->popHistory();
    EXPECT_EQ(canvas->drawPathList().size(), 30u);
    ASSERT_TRUE(editor->layers.back());
    for (int i = 0; i < 29; ++i) canvas->popHistory();
    EXPECT_EQ(canvas->drawPathList().size(), 1u) << "the oldest step was dropped";
    EXPECT_FALSE(canvas->isUndoEnable());
    canvas->popHistory();
    EXPECT_EQ(canvas->drawPathList().size(), 1u);
}

TEST_F(SPXFreeDrawCanvasTest, MetaInfoAddsAnUnchangedStepAndRestoresTheOutlines) {
    circle(Point(160, 200), 80);
    auto record = canvas->getCurrentMetaInfo();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->paths.size(), 1u);
    EXPECT_EQ(canvas->historyCount(), 2u);
    canvas->popHistory();
    EXPECT_EQ(canvas->drawPathList().size(), 1u);

    auto other = SPXFreeDrawCanvas::create(Rect(0, 0, 320, 408));
    auto otherEditor = std::make_shared<RecordingEditor>();
    other->setDelegate(otherEditor);
    other->updateMetaInfo(record);
    ASSERT_EQ(other->drawPathList().size(), 1u);
    EXPECT_TRUE(other->drawPathList()[0].equalToPath(record->paths[0]));
    EXPECT_EQ(other->historyCount(), 0u);
    ASSERT_FALSE(otherEditor->layers.empty());
    EXPECT_TRUE(otherEditor->layers.back());
}

TEST_F(SPXFreeDrawCanvasTest, APinchMovesTheThresholdsInStepsAndCatchesUpAtTheEnd) {
    struct Step {
        float zoom;
        bool end;
        float expected;
    };
    for (const Step& s : {Step{1.4f, false, 1}, Step{1.5f, false, 1.5f}, Step{2.2f, false, 1.5f},
                          Step{2.25f, false, 2.25f}, Step{1.0f, false, 2.25f}, Step{1.0f, true, 1.0f}}) {
        canvas->setZoomScale_isEnd(s.zoom, s.end);
        EXPECT_FLOAT_EQ(canvas->zoomScale(), s.expected) << s.zoom << (s.end ? " end" : "");
        EXPECT_FLOAT_EQ(canvas->cropLayer()->lineWidth(), 2 / s.expected);
    }
}

// The magnifier shows while a stroke is drawn, keeps the finger's point in its centre, jumps to
// the other top corner when the finger comes within it (or 15 above or below), and hides at the end.
TEST_F(SPXFreeDrawCanvasTest, TheMagnifierFollowsTheFingerAndStepsAside) {
    const Rect photo(15, 19.125f, 290, 369.75f);
    canvas->setOriginalImage(quadrantImage(640, 480));
    canvas->changeViewBounds(photo);
    auto magnifier = canvas->scaleViewLayer();
    ASSERT_TRUE(magnifier);
    EXPECT_TRUE(magnifier->isHidden());
    EXPECT_EQ(magnifier->frame(), Rect(0, 0, 100, 100));

    auto touches = EventInjector::touchDown({Point(200, 300)}, window);
    EXPECT_FALSE(magnifier->isHidden());
    const Point centre(photo.midX(), photo.midY());
    EXPECT_EQ(canvas->scaleContentLayer()->position(), Point(centre.x - 150, centre.y - 250));
    EventInjector::touchMove(touches, {Point(150, 200)});
    EXPECT_EQ(magnifier->frame().origin.x, 0);
    EventInjector::touchMove(touches, {Point(60, 110)});  // below the frame, within 15
    EXPECT_EQ(magnifier->frame().origin.x, 220);
    EventInjector::touchMove(touches, {Point(250, 60)});
    EXPECT_EQ(magnifier->frame().origin.x, 0);
    EventInjector::touchUp(touches);
    EXPECT_TRUE(magnifier->isHidden());
}

}  // namespace
