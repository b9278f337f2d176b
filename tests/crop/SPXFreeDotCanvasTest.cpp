// The polygon canvas: points by taps (clamped), two points never closing, bending a segment
// through the finger, closing by tap and by drop (and what is not enough to close), moving the
// closed outline, undo and its 30-step limit, the hit squares at zoom 2, the magnifier during
// handle drags, the start handle's blinking, and the moving segments drawn apart in the control
// colour.
#include <gtest/gtest.h>

#include "crop/SPXButtonLayer.h"
#include "crop/SPXFreeDotCanvas.h"
#include "crop/SPXOutlineMagnifier.h"
#include "crop/SPXfreeDrawMaskLayer.h"
#include "editor/EditorStageTestSupport.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ShapeLayer.h"
#include "skin/SPXSkinManager.h"

using namespace editorstage;
using platform::graphics::Path;
using platform::ui::EventInjector;

namespace {

class RecordingEditor : public SPXFreeDotCanvasDelegate {
public:
    int areaReports = 0;
    std::shared_ptr<SPXfreeDrawMaskLayer> layer;
    std::optional<bool> undo, clear;
    void freeDotCanvas_didTouchEndedWithCropLayer(SPXFreeDotCanvas*,
                                                  const std::shared_ptr<SPXfreeDrawMaskLayer>& l) override {
        ++areaReports;
        layer = l;
    }
    void freeDotCanvas_enableUndoButton(SPXFreeDotCanvas*, bool enable) override { undo = enable; }
    void freeDotCanvas_enableClearButton(SPXFreeDotCanvas*, bool enable) override { clear = enable; }
};

class SPXFreeDotCanvasTest : public EditorUITest {
protected:
    void SetUp() override {
        EditorUITest::SetUp();
        canvas = SPXFreeDotCanvas::create(Rect(0, 0, 320, 408));
        canvas->setFitRect(Rect(15, 15, 290, 378));
        canvas->setDelegate(editor);
        window->addSubview(canvas);
    }

    void tapAll(std::initializer_list<Point> points) {
        for (Point p : points) canvas->handleTap(p);
    }

    void drag(Point from, Point to) {
        canvas->handlePan(1, from, from);
        canvas->handlePan(2, to, from);
        canvas->handlePan(3, to, to);
    }

    std::shared_ptr<SPXFreeDotCanvas> canvas;
    std::shared_ptr<RecordingEditor> editor = std::make_shared<RecordingEditor>();
};

TEST_F(SPXFreeDotCanvasTest, TheFirstTapSetsAClampedStartThatUndoRemoves) {
    canvas->handleTap(Point(5, 100));
    ASSERT_TRUE(canvas->startPoint());
    EXPECT_EQ(*canvas->startPoint(), Point(15, 100));
    EXPECT_EQ(canvas->handles().size(), 1u);
    EXPECT_EQ(editor->clear, true);
    EXPECT_EQ(editor->undo, true);
    canvas->popHistory();
    EXPECT_FALSE(canvas->startPoint());
    EXPECT_TRUE(canvas->handles().empty());
    EXPECT_EQ(editor->clear, false);
    EXPECT_EQ(editor->undo, false);
}

// One straight segment never closes; bent through its mid handle, the same tap closes it.
TEST_F(SPXFreeDotCanvasTest, TwoPointsCloseOnlyOnceTheirSegmentIsBent) {
    const Point a(100, 100), b(200, 100);
    tapAll({a, b});
    const auto steps = canvas->historyCount();
    canvas->handleTap(a);
    EXPECT_TRUE(canvas->isEditing());
    EXPECT_EQ(canvas->historyCount(), steps) << "the ignored tap records nothing";

    const Point t(150, 160);
    drag(Point(150, 100), t);
    ASSERT_TRUE(canvas->segments()[0].curvePoint);
    // The quadratic segment passes through the finger at its middle.
    const auto path = canvas->segmentPath(0);  // held: the element read below lives inside it
    const auto& curve = path.elements().back();
    ASSERT_EQ(curve.type, platform::graphics::PathElement::Type::QuadCurveTo);
    const Point c = curve.points[0];
    EXPECT_NEAR(0.25 * a.x + 0.5 * c.x + 0.25 * b.x, t.x, 1e-4);
    EXPECT_NEAR(0.25 * a.y + 0.5 * c.y + 0.25 * b.y, t.y, 1e-4);

    canvas->handleTap(a);
    EXPECT_FALSE(canvas->isEditing());
    EXPECT_EQ(canvas->segments().size(), 2u);
    EXPECT_TRUE(editor->layer);
    EXPECT_TRUE(canvas->getMaskPath().containsPoint(Point(150, 120)));
}

TEST_F(SPXFreeDotCanvasTest, ClosingByDropNeedsEnoughSegmentsAndTheTenPointSquare) {
    struct Case {
        const char* note;
        std::vector<Point> points;
        Point dragFrom, dropAt;
        bool closes;
        std::size_t handlesAfter;  // start, then mid and end per segment, less the one dropped
    };
    const Point s(100, 100);
    const std::vector<Case> cases{
        {"three points, last dropped on the start", {s, Point(200, 100), Point(200, 200)}, Point(200, 200),
         Point(105, 105), false, 5},
        {"four points, last dropped 9 off", {s, Point(200, 100), Point(200, 200), Point(100, 200)}, Point(100, 200),
         Point(109, 91), true, 6},
        {"four points, last dropped 11 off", {s, Point(200, 100), Point(200, 200), Point(100, 200)},
         Point(100, 200), Point(111, 100), false, 7},
        {"four points, the start dropped on the last", {s, Point(200, 100), Point(200, 200), Point(100, 200)}, s,
         Point(104, 196), true, 6},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.note);
        canvas->clearCanvas();
        for (Point p : k.points) canvas->handleTap(p);
        drag(k.dragFrom, k.dropAt);
        EXPECT_EQ(!canvas->isEditing(), k.closes);
        EXPECT_EQ(canvas->segments().size(), k.points.size() - 1) << "closing by drop adds no segment";
        EXPECT_EQ(canvas->handles().size(), k.handlesAfter);
    }
    // The last case snapped the start onto the last point.
    EXPECT_EQ(*canvas->startPoint(), Point(100, 200));
    EXPECT_EQ(canvas->segments().back().end, Point(100, 200));
}

TEST_F(SPXFreeDotCanvasTest, AClosedOutlineMovesWholeFromInsideOnly) {
    tapAll({Point(100, 100), Point(200, 100), Point(200, 200), Point(100, 100)});
    ASSERT_FALSE(canvas->isEditing());
    const int reports = editor->areaReports;
    drag(Point(20, 20), Point(60, 60));  // outside: nothing
    EXPECT_EQ(*canvas->startPoint(), Point(100, 100));
    drag(Point(165, 125), Point(175, 145));
    EXPECT_EQ(*canvas->startPoint(), Point(110, 120));
    EXPECT_EQ(canvas->segments()[1].end, Point(210, 220));
    EXPECT_EQ(canvas->segments().back().end, Point(110, 120));
    EXPECT_GT(editor->areaReports, reports);
    EXPECT_TRUE(editor->layer);
    canvas->popHistory();
    EXPECT_EQ(*canvas->startPoint(), Point(100, 100));
}

TEST_F(SPXFreeDotCanvasTest, UndoKeepsThirtyChangesAndTheRecordRestoresTheOutline) {
    // 31 taps on a grid 55 apart, row by row back and forth, so that none lands on a handle.
    for (int i = 0; i <= 30; ++i) {
        const int row = i / 6, column = row % 2 ? 5 - i % 6 : i % 6;
        canvas->handleTap(Point(30 + float(column * 55), 30 + float(row * 55)));
    }
    EXPECT_EQ(canvas->segments().size(), 30u);
    EXPECT_EQ(canvas->historyCount(), 30u);
    for (int i = 0; i < 30; ++i) canvas->popHistory();
    EXPECT_EQ(canvas->segments().size(), 0u) << "thirty undos go back to the first change kept";
    EXPECT_TRUE(canvas->startPoint());
    EXPECT_EQ(editor->undo, false);

    canvas->clearCanvas();
    tapAll({Point(100, 100), Point(200, 100), Point(150, 200), Point(100, 100)});
    auto record = canvas->getCurrentMetaInfo();
    auto other = SPXFreeDotCanvas::create(Rect(0, 0, 320, 408));
    auto otherEditor = std::make_shared<RecordingEditor>();
    other->setDelegate(otherEditor);
    other->updateMetaInfo(record);
    EXPECT_FALSE(other->isEditing());
    EXPECT_EQ(other->segments().size(), 3u);
    EXPECT_TRUE(otherEditor->layer);
    EXPECT_EQ(other->historyCount(), 0u);
}

// At zoom 2 a point's hit square is 13 wide each way: a tap 12 from the start closes, 14 adds.
TEST_F(SPXFreeDotCanvasTest, HitSquaresShrinkWithTheZoom) {
    canvas->setZoomScale_isEnd(2, true);
    tapAll({Point(100, 100), Point(200, 100), Point(200, 200)});
    canvas->handleTap(Point(114, 100));
    EXPECT_TRUE(canvas->isEditing());
    EXPECT_EQ(canvas->segments().size(), 3u);
    canvas->popHistory();
    canvas->handleTap(Point(112, 100));
    EXPECT_FALSE(canvas->isEditing());
}

// Real touches: a tap adds a point, a drag on a handle moves it.
TEST_F(SPXFreeDotCanvasTest, TouchesTapAndDrag) {
    for (Point p : {Point(100, 100), Point(200, 100)}) {
        auto t = EventInjector::touchDown({p}, window);
        EventInjector::touchUp(t);
    }
    ASSERT_EQ(canvas->segments().size(), 1u);
    auto t = EventInjector::touchDown({Point(200, 100)}, window);
    EventInjector::touchMove(t, {Point(210, 120)});
    EventInjector::touchMove(t, {Point(220, 140)});
    EventInjector::touchUp(t);
    EXPECT_EQ(canvas->segments()[0].end, Point(220, 140));
    EXPECT_FALSE(canvas->isPanGesture());
}

// A handle drag shows the magnifier with the finger's point in its centre and twins of the handles
// where the handles are; the magnifier jumps to the other top corner when the finger comes within
// it (or 15 below it), and hides at the end. Moving the closed outline keeps it hidden, and only
// the closed area is masked in.
TEST_F(SPXFreeDotCanvasTest, TheMagnifierFollowsAHandleDrag) {
    const Rect photo(15, 15, 290, 378);
    canvas->setOriginalImage(quadrantImage(290, 378));
    canvas->changeViewBounds(photo);
    auto* magnifier = canvas->magnifier();
    ASSERT_TRUE(magnifier);
    const auto loupe = magnifier->scaleViewLayer();
    EXPECT_TRUE(loupe->isHidden());
    EXPECT_EQ(loupe->frame(), Rect(0, 0, 100, 100));
    EXPECT_EQ(magnifier->contentLayer()->contentsGravity(), platform::ui::ContentsGravity::Center);

    tapAll({Point(100, 200), Point(200, 200), Point(200, 300)});
    ASSERT_EQ(magnifier->twins().size(), canvas->handles().size());
    for (std::size_t i = 0; i < canvas->handles().size(); ++i)
        EXPECT_EQ(magnifier->twins()[i]->position(), canvas->handles()[i]->position()) << i;

    canvas->handlePan(1, Point(200, 300), Point(200, 300));
    EXPECT_FALSE(loupe->isHidden());
    EXPECT_EQ(magnifier->contentLayer()->position(), Point(photo.midX() - 150, photo.midY() - 250));
    EXPECT_EQ(loupe->frame().origin.x, 0);
    canvas->handlePan(2, Point(60, 110), Point(200, 300));  // within 15 below the loupe
    EXPECT_EQ(loupe->frame().origin.x, 220);
    EXPECT_EQ(magnifier->twins().back()->position(), Point(60, 110));
    canvas->handlePan(2, Point(250, 60), Point(60, 110));
    EXPECT_EQ(loupe->frame().origin.x, 0);
    canvas->handlePan(3, Point(250, 60), Point(250, 60));
    EXPECT_TRUE(loupe->isHidden());
    EXPECT_FALSE(magnifier->contentLayer()->mask());

    canvas->handleTap(Point(100, 200));  // closes
    ASSERT_FALSE(canvas->isEditing());
    EXPECT_TRUE(magnifier->contentLayer()->mask());
    canvas->handlePan(1, Point(180, 165), Point(180, 165));
    ASSERT_TRUE(canvas->isMovingCropArea());
    canvas->handlePan(2, Point(190, 170), Point(180, 165));
    EXPECT_TRUE(loupe->isHidden());
    canvas->handlePan(3, Point(190, 170), Point(190, 170));

    canvas->clearCanvas();
    EXPECT_TRUE(magnifier->twins().empty());
    EXPECT_FALSE(magnifier->contentLayer()->mask());
    EXPECT_TRUE(magnifier->dimmedLayer()->isHidden());
}

// The start handle (and its twin) pulse while the open outline's last point lies within 100/z of
// the start, once some point has been more than 50/z away; a single straight segment, a far point,
// a drag of an inner point, a zoom step and closing stop it; a finished zoom and undo restart it.
TEST_F(SPXFreeDotCanvasTest, TheStartHandleBlinksWhileTheOutlineMayCloseThere) {
    canvas->setOriginalImage(quadrantImage(290, 378));
    canvas->changeViewBounds(Rect(15, 15, 290, 378));
    auto start = [&] { return canvas->handles().front(); };
    auto startTwin = [&] { return canvas->magnifier()->twins().front(); };
    const char* key = SPXButtonLayer::kBlinkAnimationKey;

    tapAll({Point(100, 100), Point(200, 100)});
    EXPECT_FALSE(canvas->isBlinking()) << "one straight segment";
    canvas->handleTap(Point(150, 150));
    EXPECT_TRUE(canvas->isBlinking());
    EXPECT_TRUE(start()->animationForKey(key));
    EXPECT_TRUE(startTwin()->animationForKey(key));
    canvas->handleTap(Point(300, 300));
    EXPECT_FALSE(canvas->isBlinking());
    EXPECT_FALSE(start()->animationForKey(key));

    // Dragging the last point near the start: the pulse starts and runs on across the drag's steps.
    canvas->handlePan(1, Point(300, 300), Point(300, 300));
    canvas->handlePan(2, Point(130, 130), Point(300, 300));
    ASSERT_TRUE(canvas->isBlinking());
    const auto pulse = start()->animationForKey(key);
    canvas->handlePan(2, Point(120, 120), Point(130, 130));
    EXPECT_EQ(start()->animationForKey(key), pulse);
    canvas->handlePan(3, Point(120, 120), Point(120, 120));
    canvas->handlePan(1, Point(200, 100), Point(200, 100));  // an inner point
    canvas->handlePan(2, Point(210, 100), Point(200, 100));
    EXPECT_FALSE(canvas->isBlinking());
    canvas->handlePan(3, Point(210, 100), Point(210, 100));

    canvas->setZoomScale_isEnd(2, false);
    EXPECT_FALSE(canvas->isBlinking());
    canvas->setZoomScale_isEnd(2, true);  // (120, 120) lies 28 from the start: within 50 at zoom 2
    ASSERT_TRUE(canvas->isBlinking());
    auto blink = std::dynamic_pointer_cast<platform::ui::BasicAnimation>(start()->animationForKey(key));
    ASSERT_TRUE(blink);
    EXPECT_EQ(blink->keyPath(), "transform");
    ASSERT_TRUE(blink->toValue().transform());
    EXPECT_EQ(*blink->toValue().transform(), platform::ui::Transform3D::makeScale(0.3f, 0.3f, 1));

    canvas->handleTap(Point(100, 100));  // closes on the start handle
    ASSERT_FALSE(canvas->isEditing());
    EXPECT_FALSE(canvas->isBlinking());
    EXPECT_FALSE(start()->animationForKey(key));
    canvas->popHistory();
    EXPECT_TRUE(canvas->isEditing());
    EXPECT_TRUE(canvas->isBlinking());
    EXPECT_TRUE(start()->animationForKey(key));
}

}  // namespace

TEST_F(SPXFreeDotCanvasTest, TheSegmentsADragMovesAreDrawnInTheControlColourAboveTheRest) {
    using Type = platform::graphics::PathElement::Type;
    // A path of straight runs: each run starts with a move.
    const auto runs = [](std::initializer_list<std::initializer_list<Point>> list) {
        Path path;
        for (const auto& run : list) {
            bool first = true;
            for (Point p : run) first ? path.moveTo(p) : path.lineTo(p), first = false;
        }
        return path;
    };
    const auto expectPaths = [&](const Path& rest, std::optional<Path> moving, const char* what) {
        ASSERT_TRUE(canvas->cropLayer()->path()) << what;
        EXPECT_TRUE(canvas->cropLayer()->path()->equalToPath(rest)) << what;
        const auto& control = canvas->controlLayer()->path();
        EXPECT_EQ(control.has_value(), moving.has_value()) << what;
        if (control && moving) { EXPECT_TRUE(control->equalToPath(*moving)) << what; }
    };
    EXPECT_EQ(canvas->controlLayer()->strokeColor(), SPXSkinManager::colorFromColorKey(68));
    EXPECT_NE(canvas->controlLayer()->strokeColor(), canvas->cropLayer()->strokeColor());

    // Open: (100, 100) (200, 100) (200, 200) (100, 200).
    tapAll({Point(100, 100), Point(200, 100), Point(200, 200), Point(100, 200)});
    // The third point: the two segments that meet there move; its handle lies above the others.
    canvas->handlePan(1, Point(200, 200), Point(200, 200));
    canvas->handlePan(2, Point(210, 210), Point(200, 200));
    expectPaths(runs({{Point(100, 100), Point(200, 100)}}),
                runs({{Point(200, 100), Point(210, 210), Point(100, 200)}}), "a middle point");
    for (const auto& handle : canvas->handles())
        EXPECT_EQ(handle->zPosition(), handle->position() == Point(210, 210) ? 999 : 0) << handle->position().x;
    canvas->handlePan(3, Point(210, 210), Point(210, 210));
    expectPaths(runs({{Point(100, 100), Point(200, 100), Point(210, 210), Point(100, 200)}}), std::nullopt, "dropped");
    for (const auto& handle : canvas->handles()) EXPECT_EQ(handle->zPosition(), 0);

    // A middle handle: its segment alone, bent.
    canvas->handlePan(1, Point(150, 100), Point(150, 100));
    canvas->handlePan(2, Point(150, 80), Point(150, 100));
    ASSERT_TRUE(canvas->controlLayer()->path());
    const auto& bent = canvas->controlLayer()->path()->elements();
    ASSERT_EQ(bent.size(), 2u);
    EXPECT_EQ(bent[1].type, Type::QuadCurveTo);
    EXPECT_EQ(bent[1].points[1], Point(200, 100));
    canvas->handlePan(3, Point(150, 80), Point(150, 80));

    // Closed, the start point: the first and the last segment.
    canvas->clearCanvas();
    tapAll({Point(100, 100), Point(200, 100), Point(200, 200), Point(100, 200), Point(100, 100)});
    ASSERT_FALSE(canvas->isEditing());
    canvas->handlePan(1, Point(100, 100), Point(100, 100));
    canvas->handlePan(2, Point(90, 90), Point(100, 100));
    expectPaths(runs({{Point(200, 100), Point(200, 200), Point(100, 200)}}),
                runs({{Point(90, 90), Point(200, 100)}, {Point(100, 200), Point(90, 90)}}), "the start point");
    canvas->handlePan(3, Point(90, 90), Point(90, 90));

    // The whole outline moved from inside: all of it, until the finger lifts.
    canvas->handlePan(1, Point(150, 150), Point(150, 150));
    canvas->handlePan(2, Point(160, 150), Point(150, 150));
    const auto whole = runs({{Point(100, 90), Point(210, 100), Point(210, 200), Point(110, 200), Point(100, 90)}});
    expectPaths(Path(), whole, "the whole outline");
    canvas->handlePan(3, Point(160, 150), Point(160, 150));
    expectPaths(whole, std::nullopt, "the whole outline dropped");
}
