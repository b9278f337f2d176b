// The crop canvas under injected touches: the corner handle's angle snap, the edge handles'
// stretch, mirror and proportion snap, zoom, a second finger, and touches that miss.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "crop/SPXButtonLayer.h"
#include "crop/SPXCropCanvas.h"
#include "crop/SPXShapeBorderView.h"
#include "editor/EditorStageTestSupport.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ScrollView.h"

using namespace editorstage;
using platform::ui::EventInjector;

namespace {

constexpr double kPi = std::numbers::pi;

class SPXCropCanvasTest : public EditorUITest {
protected:
    // A 100-point shape (the fitted photo's shorter side) centred at (160, 204), in a zoom
    // view inside a scroll view, as on the crop screen.
    void SetUp() override {
        EditorUITest::SetUp();
        scroll = std::make_shared<platform::ui::ScrollView>(Rect(0, 0, 320, 408));
        scroll->setContentSize(Size(320, 408));
        content = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 408));
        canvas = SPXCropCanvas::create(Rect(0, 0, 320, 408), Rect(110, 154, 100, 100));
        content->addSubview(canvas);
        scroll->addSubview(content);
        window->addSubview(scroll);
    }

    void drag(Point from, Point to) {
        auto touches = EventInjector::touchDown({from}, window);
        run(0.2);  // the scroll view hands a touch to its content after 0.15 s
        EventInjector::touchMove(touches, {Point((from.x + to.x) / 2, (from.y + to.y) / 2)});
        EventInjector::touchMove(touches, {to});
        EventInjector::touchUp(touches);
    }

    // Turns the shape with the corner handle to degrees at an unchanged distance.
    void turnTo(double degrees) {
        const Point c = canvas->cropHelper()->position();
        const Point handle = canvas->cropControllerForRotationScale()->position();
        const double radius = std::hypot(handle.x - c.x, handle.y - c.y);
        const double angle = (degrees - 45) * kPi / 180;
        drag(handle, Point(float(c.x + radius * std::cos(angle)), float(c.y + radius * std::sin(angle))));
    }

    double degrees() const { return canvas->rotation() * 180 / kPi; }

    std::shared_ptr<platform::ui::ScrollView> scroll;
    std::shared_ptr<platform::ui::View> content;
    std::shared_ptr<SPXCropCanvas> canvas;
};

TEST_F(SPXCropCanvasTest, StartsCentredWithHandlesOnCornerAndEdges) {
    EXPECT_EQ(canvas->cropBounds().size, Size(100, 100));
    EXPECT_EQ(canvas->cropControllerForRotationScale()->position(), Point(210, 154));
    EXPECT_EQ(canvas->cropControllerForWidth()->position(), Point(110, 204));
    EXPECT_EQ(canvas->cropControllerForHeight()->position(), Point(160, 254));
    EXPECT_EQ(canvas->cropOrigin(), Point(110, 154));
    EXPECT_FALSE(canvas->cropHelper()->path()->isEmpty());
}

TEST_F(SPXCropCanvasTest, TheCornerHandleSnapsWithinThreeDegreesOfAQuarterTurn) {
    struct Case {
        double to, expected;
        bool snapped;
    };
    for (const Case& c : {Case{88, 90, true}, Case{86.5, 86.5, false}, Case{-92, -90, true}, Case{2, 0, true},
                          Case{181.5, 180, true}, Case{30, 30, false}}) {
        SCOPED_TRACE(c.to);
        canvas->setShapeName(canvas->shapeName());
        const Point c0 = canvas->cropHelper()->position();
        const Point handle = canvas->cropControllerForRotationScale()->position();
        const double radius = std::hypot(handle.x - c0.x, handle.y - c0.y);
        const double angle = (c.to - 45) * kPi / 180;
        auto touches = EventInjector::touchDown({handle}, window);
        run(0.2);  // the scroll view hands a touch to its content after 0.15 s
        EventInjector::touchMove(touches, {Point(float(c0.x + radius * std::cos(angle)),
                                                 float(c0.y + radius * std::sin(angle)))});
        EXPECT_EQ(canvas->isSnapped(), c.snapped);
        EventInjector::touchUp(touches);
        EXPECT_FALSE(canvas->isSnapped());  // the border is back to normal once the finger lifts
        EXPECT_NEAR(std::remainder(degrees() - c.expected, 360.0), 0, 0.05);
        EXPECT_NEAR(canvas->scaleX(), 1, 0.01);
    }
}

TEST_F(SPXCropCanvasTest, TheWidthHandleStretchesMirrorsAndSnapsBackToProportion) {
    // 10 points outwards on a 100-point shape: 120 points wide (the size is the shape's unturned
    // size; its origin is not a place on the canvas).
    drag(Point(110, 204), Point(100, 204));
    EXPECT_NEAR(canvas->cropBounds().size.width, 120, 0.01);
    EXPECT_NEAR(canvas->cropBounds().size.height, 100, 0.01);
    EXPECT_NEAR(canvas->scaleX(), 1.2, 1e-4);

    // Back within 5 % of the height's scale: the proportions of the outline come back.
    const Point left = canvas->cropControllerForWidth()->position();
    auto touches = EventInjector::touchDown({left}, window);
    run(0.2);  // the scroll view hands a touch to its content after 0.15 s
    EventInjector::touchMove(touches, {Point(left.x + 8, left.y)});  // 1.2 x 104 / 120 = 1.04
    EXPECT_TRUE(canvas->isSnapped());
    EventInjector::touchUp(touches);
    EXPECT_FLOAT_EQ(canvas->scaleX(), 1);

    // Past the centre: mirrored, and the corner handle moves to the top-left corner.
    drag(Point(110, 204), Point(230, 204));
    EXPECT_LT(canvas->scaleX(), 0);
    EXPECT_GT(canvas->scaleY(), 0);
    const auto& corners = canvas->mCornerPoint();
    const Point handle = canvas->cropControllerForRotationScale()->position();
    EXPECT_NEAR(handle.x, corners[0].x, 0.01);
    EXPECT_NEAR(handle.y, corners[0].y, 0.01);
    EXPECT_NEAR(canvas->cropHelper()->transform().rotationZ(), 0, 1e-5);
}

TEST_F(SPXCropCanvasTest, TheHeightHandleStretchesDownwards) {
    drag(Point(160, 254), Point(160, 269));
    EXPECT_NEAR(canvas->cropBounds().size.height, 130, 0.01);
    EXPECT_NEAR(canvas->scaleY(), 1.3, 1e-4);
    EXPECT_FLOAT_EQ(canvas->scaleX(), 1);
}

TEST_F(SPXCropCanvasTest, MovingDragsTheShapeAndStopsScrollingMeanwhile) {
    auto touches = EventInjector::touchDown({Point(150, 200)}, window);
    run(0.2);  // the scroll view hands a touch to its content after 0.15 s
    EXPECT_FALSE(scroll->isScrollEnabled());
    EventInjector::touchMove(touches, {Point(100, 150)});
    EventInjector::touchMove(touches, {Point(90, 500)});  // below the canvas: ignored
    EventInjector::touchUp(touches);
    EXPECT_TRUE(scroll->isScrollEnabled());
    EXPECT_EQ(canvas->cropHelper()->position(), Point(110, 154));
    EXPECT_EQ(canvas->cropOrigin(), Point(60, 104));
}

TEST_F(SPXCropCanvasTest, ATouchOutsideDoesNothingAndKeepsScrolling) {
    auto touches = EventInjector::touchDown({Point(20, 20)}, window);
    run(0.2);  // the scroll view hands a touch to its content after 0.15 s
    EXPECT_TRUE(scroll->isScrollEnabled());
    EXPECT_EQ(canvas->controlState(), SPXCropCanvas::Idle);
    EventInjector::touchMove(touches, {Point(60, 60)});
    EventInjector::touchUp(touches);
    EXPECT_EQ(canvas->cropHelper()->position(), Point(160, 204));
}

TEST_F(SPXCropCanvasTest, ASecondFingerEndsTheDragWithoutCommitting) {
    const Point handle = canvas->cropControllerForRotationScale()->position();
    auto first = EventInjector::touchDown({handle}, window);
    run(0.2);  // the scroll view hands a touch to its content after 0.15 s
    EventInjector::touchMove(first, {Point(handle.x + 30, handle.y - 30)});
    const auto shown = canvas->cropHelper()->transform();
    auto second = EventInjector::touchDown({Point(40, 40)}, window);
    run(0.2);  // the scroll view hands a touch to its content after 0.15 s
    EventInjector::touchMove(first, {Point(handle.x + 60, handle.y - 60)});
    EventInjector::touchUp(second);
    EventInjector::touchUp(first);
    EXPECT_EQ(canvas->cropHelper()->transform(), shown);  // the last transform shown stays
    EXPECT_FLOAT_EQ(canvas->scaleX(), 1);                   // but nothing was committed
    EXPECT_FLOAT_EQ(canvas->rotation(), 0);
    EXPECT_EQ(canvas->controlState(), SPXCropCanvas::Idle);
}

TEST_F(SPXCropCanvasTest, ZoomKeepsHandlesAndBorderTheSameSizeOnScreen) {
    canvas->setZoomScale(2);
    EXPECT_FLOAT_EQ(canvas->cropControllerForWidth()->affineTransform().a, 0.5f);
    EXPECT_FLOAT_EQ(canvas->borderView()->borderLayer()->lineWidth(), 1.5f);
}

TEST_F(SPXCropCanvasTest, PlacementsSaveAndRestoreAndAShapeChangeResets) {
    turnTo(30);
    drag(Point(160, 204), Point(170, 214));
    SPXCropPlacement saved;
    canvas->saveCropHelperState(saved);
    canvas->setShapeName("camera_crop_shape09_01");
    EXPECT_EQ(canvas->cropHelper()->position(), Point(160, 204));
    EXPECT_FLOAT_EQ(canvas->rotation(), 0);
    canvas->restoreCropHelperState(saved);
    EXPECT_EQ(canvas->cropHelper()->position(), Point(170, 214));
    EXPECT_NEAR(degrees(), 30, 0.05);
    EXPECT_EQ(canvas->cropHelper()->transform(), saved.transform);
    EXPECT_TRUE(canvas->helperContainsPoint(Point(170, 214)));
    EXPECT_FALSE(canvas->helperContainsPoint(Point(20, 20)));
}

TEST_F(SPXCropCanvasTest, ACornerHandleAtTheScreensEdgeStaysWhollyOnTheCanvasAndTurnsWithoutAJump) {
    // A square photo as wide as the screen: the shape's top-right corner lies on the edge.
    canvas->removeFromSuperview();
    canvas = SPXCropCanvas::create(Rect(0, 0, 320, 408), Rect(0, 44, 320, 320));
    content->addSubview(canvas);
    const auto& handle = canvas->cropControllerForRotationScale();
    const Rect frame = handle->frame();
    EXPECT_GE(frame.origin.x, 0);
    EXPECT_LE(frame.origin.x + frame.size.width, 320);
    EXPECT_GE(frame.origin.y, 0);
    EXPECT_EQ(canvas->mCornerPoint()[1], Point(320, 44));  // the shape itself is not moved

    // Grabbed where it shows and pulled straight out from the centre: larger, not turned.
    const Point c = canvas->cropHelper()->position(), at = handle->position();
    drag(at, Point(c.x + (at.x - c.x) * 0.8f, c.y + (at.y - c.y) * 0.8f));
    EXPECT_NEAR(canvas->scaleX(), 0.8, 0.01);
    EXPECT_NEAR(degrees(), 0, 0.05);
    EXPECT_FALSE(canvas->isSnapped());
    turnTo(30);
    EXPECT_NEAR(degrees(), 30, 0.5);
}

}  // namespace
