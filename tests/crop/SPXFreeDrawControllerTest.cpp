// The free-form editor over a container and a root view: its menu, mode switches (tapping the
// current mode does nothing), the area reported to the screen with Clear all following it, Clear
// all asked first and undone by Undo, and per-mode edit state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "crop/SPXFreeCurveControlView.h"
#include "crop/SPXFreeDrawController.h"
#include "crop/SPXfreeDrawMaskLayer.h"
#include "editor/EditorStageTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXPinSlider.h"

using namespace editorstage;
using platform::ui::EventInjector;

namespace {

// Stands for meta info saved by something other than the lasso: its class name is all it carries,
// so a controller given it finds no outline to restore.
struct OtherRecord : platform::foundation::Object {
    std::string className() const override { return "OtherRecord"; }
};

// Writes each delegate call down as one word in arrival order, so a test can compare a whole
// sequence at once, and keeps the layer from the latest report. That layer becomes null again when
// the controller reports that no area is left.
class RecordingScreen : public SPXFreeDrawControllerDelegate {
public:
    std::vector<std::string> calls;
    std::shared_ptr<SPXfreeDrawMaskLayer> layer;
    void freeDrawController_didDrawEndedCropLayer(SPXFreeDrawController*,
                                                  const std::shared_ptr<SPXfreeDrawMaskLayer>& l) override {
        // A null layer is a valid report meaning no closed area, so it gets its own word instead
        // of being skipped.
        calls.push_back(l ? "area" : "none");
        layer = l;
    }
    void freeDrawControllerWillChangeDrawMode(SPXFreeDrawController*) override { calls.push_back("will"); }
    void freeDrawController_didChangeDrawMode(SPXFreeDrawController*,
                                              const std::optional<SPXFreeDrawEditState>& state) override {
        calls.push_back(state ? "did with state" : "did");
    }
};

// Gives each test a controller that is fully set up but not yet in any mode, so a test must switch
// modes before it draws. The container starts at the window's origin, which makes window and
// container coordinates the same.
class SPXFreeDrawControllerTest : public EditorUITest {
protected:
    void SetUp() override {
        EditorUITest::SetUp();
        container = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 408));
        window->addSubview(container);
        controller = SPXFreeDrawController::create();
        controller->setDelegate(screen);
        controller->setupCanvasView(container);
        // A 640 x 480 photo scaled to 290 points wide is 217.5 high, here 218. The rectangle spans
        // x 15 to 305 and y 95 to 313, so its centre is (160, 204), the point the lassos are drawn
        // around.
        controller->setFitImageRect_fitRect(quadrantImage(640, 480), Rect(15, 95, 290, 218));
        controller->setupMenuView(window);
    }

    // Draws a circle with real touches in 5-degree steps, 73 points in all, the last falling on
    // the first so that the outline closes. The touches go through the window, so the canvas must
    // already be showing, which means choosing Draw first.
    void lasso(Point c, float r) {
        std::vector<Point> points;
        for (int a = 0; a <= 360; a += 5) {
            const double t = a * std::numbers::pi / 180;
            points.emplace_back(float(c.x + r * std::cos(t)), float(c.y + r * std::sin(t)));
        }
        auto touches = EventInjector::touchDown({points.front()}, window);
        for (std::size_t i = 1; i < points.size(); ++i) EventInjector::touchMove(touches, {points[i]});
        EventInjector::touchUp(touches);
    }

    // Returns the first alert among the window's subviews, or null. The pointer is borrowed from
    // the window, so fetch it again after each alert is raised and do not keep it once the alert
    // has been dismissed.
    SPXCustomAlertView* shownAlert() {
        for (const auto& view : window->subviews())
            if (auto alert = std::dynamic_pointer_cast<SPXCustomAlertView>(view)) return alert.get();
        return nullptr;
    }

    std::shared_ptr<platform::ui::View> container;
    std::shared_ptr<SPXFreeDrawController> controller;
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
};

TEST_F(SPXFreeDrawControllerTest, BuildsTheMenuHiddenAndSwitchesToTheModeOnce) {
    EXPECT_TRUE(controller->freeDrawCanvas()->isHidden());
    EXPECT_TRUE(controller->freeDrawMenuView()->isHidden());
    // Slots of 47 points at x 16, 76, 136, 196 and 256 on a 320-point screen: Draw, Undo, Clear all.
    EXPECT_EQ(controller->drawButton()->frame(), Rect(136, 24, 47, 59));
    EXPECT_EQ(controller->undoButton()->frame(), Rect(196, 24, 47, 59));
    EXPECT_EQ(controller->clearButton()->frame(), Rect(256, 24, 47, 59));
    EXPECT_EQ(controller->clearButton()->titleForState(platform::ui::kControlStateNormal), "Clear all");
    EXPECT_FALSE(controller->undoButton()->isEnabled());

    controller->handleChangeDraw(controller->drawButton());
    // The order is the contract: the warning comes before the change, then the empty area of the
    // new mode, then the confirmation, which has no state because none has been saved for Draw
    // yet.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"will", "none", "did"}));
    EXPECT_TRUE(controller->drawButton()->isSelected());
    EXPECT_FALSE(controller->freeDrawCanvas()->isHidden());
    // Emptied so that the next check sees only what the second tap sends.
    screen->calls.clear();
    controller->handleChangeDraw(controller->drawButton());
    EXPECT_TRUE(screen->calls.empty());

    // Saved before the canvas is hidden, to show that hiding does not drop the offset and zoom
    // kept for the mode.
    controller->saveEditState(SPXFreeDrawEditState{Point(10, 20), 2});
    controller->setCanvasHidden(true);
    EXPECT_TRUE(controller->freeDrawCanvas()->isHidden());
    const auto state = controller->restoreEditState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->contentOffset, Point(10, 20));
    EXPECT_FLOAT_EQ(state->zoomScale, 2);
}

TEST_F(SPXFreeDrawControllerTest, ClearAllAsksFirstAndUndoBringsTheOutlineBack) {
    controller->handleChangeDraw(controller->drawButton());
    EXPECT_FALSE(controller->clearButton()->isEnabled());
    lasso(Point(160, 204), 80);
    EXPECT_TRUE(screen->layer);
    EXPECT_TRUE(controller->clearButton()->isEnabled());
    EXPECT_TRUE(controller->undoButton()->isEnabled());
    EXPECT_EQ(controller->getPaths().size(), 1u);

    // Cancel keeps everything.
    controller->handleClearButton();
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    alert->tapLeftButton();
    // The dismissed alert must have left the window by now, because shownAlert takes the first one
    // it finds and would otherwise return the old one below.
    run(0.6);
    EXPECT_EQ(controller->getPaths().size(), 1u);

    controller->handleClearButton();
    alert = shownAlert();
    ASSERT_TRUE(alert);
    alert->tapRightButton();
    run(0.6);
    EXPECT_TRUE(controller->getPaths().empty());
    EXPECT_FALSE(screen->layer);
    EXPECT_FALSE(controller->clearButton()->isEnabled());
    // Clearing is itself a step that can be undone, so Undo stays enabled although no outline is
    // left.
    EXPECT_TRUE(controller->undoButton()->isEnabled());

    controller->handleUndoButton();
    EXPECT_EQ(controller->getPaths().size(), 1u);
    EXPECT_TRUE(screen->layer);
    EXPECT_TRUE(controller->clearButton()->isEnabled());
    // With a single outline, the combined path must cover exactly the same box as that outline.
    EXPECT_EQ(controller->getCGPath().boundingBox(), controller->getPaths()[0].boundingBox());
}

// The stored outline comes back through the meta info; a record of another kind opens the lasso
// empty.
TEST_F(SPXFreeDrawControllerTest, MetaInfoRestoresTheLasso) {
    controller->handleChangeDraw(controller->drawButton());
    lasso(Point(160, 204), 80);
    auto record = controller->getFreeMetaInfo();
    ASSERT_TRUE(record);

    // This controller gets neither a photo nor a menu, and no mode is chosen by hand: the record
    // alone must bring back the mode and the outline. The delegate is set before the record is
    // applied because the restored area is reported during that call.
    auto other = SPXFreeDrawController::create();
    auto otherScreen = std::make_shared<RecordingScreen>();
    other->setDelegate(otherScreen);
    other->setupCanvasView(container);
    other->updateMetaInfo(record);
    EXPECT_EQ(other->freeDrawCropMode(), SPXFreeDrawController::Draw);
    EXPECT_EQ(other->getPaths().size(), 1u);
    EXPECT_TRUE(otherScreen->layer);

    auto third = SPXFreeDrawController::create();
    third->setupCanvasView(container);
    third->updateMetaInfo(std::make_shared<OtherRecord>());
    EXPECT_TRUE(third->getPaths().empty());
}

}  // namespace

namespace {

TEST_F(SPXFreeDrawControllerTest, TheWeightStripLaysOutAndLetsTheEmptyRowThrough) {
    auto control = controller->curveControlMenuView();
    ASSERT_TRUE(control);
    const auto slider = control->curveWeightSlider()->frame();
    EXPECT_FLOAT_EQ(slider.minX(), 38);
    EXPECT_FLOAT_EQ(slider.maxX(), 283);
    // The curve icon sits right of the slider, 29 points in from the edge.
    const auto& row = control->curveControlMenuView()->subviews();
    EXPECT_TRUE(std::any_of(row.begin(), row.end(), [](const auto& v) { return v->frame() == Rect(291, 18, 16, 16); }));
    EXPECT_EQ(control->closeButton()->frame(), Rect(257, 0, 63, 34));
    controller->handleCurveWeightButton();
    run(0.5);
    // The strip starts at y 324 and is 84 high, so it ends at 408, level with the container's
    // bottom edge.
    EXPECT_EQ(control->frame(), Rect(0, 568 - 244, 320, 84));
    // Hit points are in the strip's own coordinates. Close covers x 257 to 320 in the top 34
    // points; a touch elsewhere in that row must find nothing, so that it can reach the views
    // underneath.
    EXPECT_EQ(control->hitTest_withEvent(Point(150, 20), nullptr), nullptr);           // the empty row
    EXPECT_EQ(control->hitTest_withEvent(Point(280, 20), nullptr), control->closeButton());
    EXPECT_NE(control->hitTest_withEvent(Point(150, 60), nullptr), nullptr);           // the strip

    // The Reset button follows notifications sent by name through the shared centre, and the state
    // is checked without running the loop, so it must change during the post itself.
    platform::foundation::NotificationCenter::defaultCenter().post("resetButtonEnabled");
    EXPECT_TRUE(control->isResetButtonEnabled());
    platform::foundation::NotificationCenter::defaultCenter().post("resetButtonDisabled");
    EXPECT_FALSE(control->isResetButtonEnabled());
}

// Closing a curve opens the strip; the slider drives the weight, 50.9 still counts as neutral;
// Dot hides the strip and Curve opens it again; Reset brings back 0.67.
TEST_F(SPXFreeDrawControllerTest, TheWeightStripFollowsTheCurveAndTheModes) {
    controller->changeDrawMode(SPXFreeDrawController::Curve);
    EXPECT_FALSE(controller->curveWeightButton()->isHidden());
    auto canvas = controller->freeCurveDotCanvas();
    // Three taps place the corners and the fourth, back on the first corner, closes the curve and
    // ends editing.
    for (Point p : {Point(100, 150), Point(220, 150), Point(160, 260), Point(100, 150)}) canvas->handleTap(p);
    ASSERT_FALSE(canvas->isEditing());
    run(0.5);
    EXPECT_TRUE(controller->isCurveControlMenuShowed());
    EXPECT_FALSE(controller->curveControlMenuView()->isHidden());
    EXPECT_TRUE(controller->curveWeightButton()->isHidden());
    auto slider = controller->curveControlMenuView()->curveWeightSlider();
    EXPECT_FLOAT_EQ(slider->value(), 50);

    // The Close button's look while neutral, and once changed.
    auto closeLook = [&] {
        const auto image = controller->curveControlMenuView()->closeButton()->imageForState(platform::ui::kControlStateNormal);
        return image ? image->CGImage() : nullptr;
    };
    // Compares pixels, not pointers, since two separately made bitmaps can look the same. A
    // missing bitmap or a different size counts as a different look.
    auto sameLook = [](const std::shared_ptr<const platform::graphics::Bitmap>& a,
                       const std::shared_ptr<const platform::graphics::Bitmap>& b) {
        if (!a || !b || a->width() != b->width() || a->height() != b->height()) return false;
        for (int y = 0; y < int(a->height()); ++y)
            for (int x = 0; x < int(a->width()); ++x)
                if (a->pixelAt(x, y) != b->pixelAt(x, y)) return false;
        return true;
    };
    const auto neutralLook = closeLook();
    ASSERT_TRUE(neutralLook);
    struct Case {
        float value;
        bool neutral;
    };
    // The values sit on both sides of the whole-number cut: 50.9 drops to 50 and is neutral, 49.9
    // drops to 49 and is not. Rounding to the nearest would give 51 and 50 and swap the two
    // results.
    for (const Case& c : {Case{75, false}, Case{50.9f, true}, Case{49.9f, false}}) {
        slider->setValue(c.value);
        // The weight is taken from the slider, so the value has to be set before this call.
        controller->changeCurve();
        EXPECT_NEAR(canvas->curveWeight(), SPXFreeCurveDotCanvas::weightValueFromSlider(c.value / 100), 1e-6);
        EXPECT_EQ(sameLook(closeLook(), neutralLook), c.neutral) << c.value;
    }
    EXPECT_TRUE(screen->layer) << "a weight change on a closed curve re-announces the area";

    controller->changeDrawMode(SPXFreeDrawController::Dot);
    EXPECT_TRUE(controller->curveControlMenuView()->isHidden());
    EXPECT_TRUE(controller->curveWeightButton()->isHidden());
    controller->changeDrawMode(SPXFreeDrawController::Curve);
    run(0.5);
    EXPECT_FALSE(controller->curveControlMenuView()->isHidden());

    // The loop left the slider at 49.9, so Reset has a real change to take back; weight 0.67 and
    // slider position 50 are the same neutral point.
    controller->handleResetButton();
    EXPECT_FLOAT_EQ(canvas->curveWeight(), 0.67f);
    EXPECT_FLOAT_EQ(slider->value(), 50);
    // In Curve mode the strip and the weight button take turns: closing the strip brings back the
    // button that opens it.
    controller->handleCloseButton();
    run(0.5);
    EXPECT_TRUE(controller->curveControlMenuView()->isHidden());
    EXPECT_FALSE(controller->curveWeightButton()->isHidden());
}

}  // namespace
