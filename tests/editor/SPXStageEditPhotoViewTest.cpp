// The stage under injected touches on a 320 x 568 screen (canvas 320 x 408): edge, scale and angle
// snapping, the processing cycle and its renders, and the animated transforms with their end
// handler (quarter turn, mirror, fit, fill, crop zoom, over-ratio).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EditorStageTestSupport.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXStageEditPhotoView.h"
#include "editkit/SPXStagePhotoGridView.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

using namespace editorstage;
using platform::graphics::Color;
using platform::ui::Application;
using platform::ui::EventInjector;
using platform::ui::Transform3D;

namespace {

constexpr float kPi = 3.14159265358979323846f;

float degrees(float radians) { return radians * 180 / kPi; }

class RecordingStageDelegate : public SPXStageEditPhotoViewDelegate {
public:
    std::vector<std::string> calls;
    std::vector<ImagePtr> results;

    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
    void stageEditPhotoViewDidBeginGesture(SPXStageEditPhotoView&) override { calls.push_back("begin"); }
    void stageEditPhotoViewDidEndGesture(SPXStageEditPhotoView&) override { calls.push_back("end"); }
    void stageEditPhotoViewDidPreProcessing(SPXStageEditPhotoView&) override { calls.push_back("pre"); }
    void stageEditPhotoView_didPostProcessingWithResultImage(SPXStageEditPhotoView&, const ImagePtr& image) override {
        calls.push_back("result");
        results.push_back(image);
    }
    void stageEditPhotoViewDidBeginLongPress(SPXStageEditPhotoView&) override { calls.push_back("longPressBegin"); }
    void stageEditPhotoViewDidEndLongPress(SPXStageEditPhotoView&) override { calls.push_back("longPressEnd"); }
    void stageEditPhotoViewDidDoubleTap(SPXStageEditPhotoView&) override { calls.push_back("doubleTap"); }
    void stageEditPhotoViewDidTouchedMenu(SPXStageEditPhotoView&) override { calls.push_back("touchedMenu"); }
    void stageEditPhotoViewDidStopRotateAnimation(SPXStageEditPhotoView&) override { calls.push_back("rotateEnd"); }
    void stageEditPhotoViewDidStopFlipAnimation(SPXStageEditPhotoView&) override { calls.push_back("flipEnd"); }
};

class SPXStageEditPhotoViewTest : public EditorUITest {
protected:
    void SetUp() override {
        EditorUITest::SetUp();
        editor = std::make_shared<RecordingEditor>();
        context = std::make_shared<SPXImageEditContext>();
        context->setEditViewDelegate(editor);
        stage = SPXStageEditPhotoView::create(Rect(0, 0, 320, 408));
        window->addSubview(stage);
        stage->setEditContext(context);
        stage->setGestureView(window);
        stage->setDelegate(recorder);
        context->stageEditPhotoView = stage;
    }

    void TearDown() override {
        context->clear();
        stage.reset();
        EditorUITest::TearDown();
    }

    // The source shown and the stage reset for a border, without animation.
    void open(const ImagePtr& image, const Rect& border) {
        stage->setSourceImageForSaving_restore(image, false);
        stage->resetStagePhotoView_animation(border, false);
    }

    void setScale(float scale) { stage->editImageLayer()->setTransform(Transform3D::makeScale(scale, scale, 1)); }
    float scale() const {
        const Transform3D& t = stage->editImageLayer()->transform();
        return std::sqrt(t.m11 * t.m11 + t.m12 * t.m12 + t.m13 * t.m13);
    }
    float angle() const { return degrees(stage->editImageLayer()->transform().rotationZ()); }

    // Two fingers on a horizontal line through (160, 204) moved from one distance to another in a
    // single event.
    void pinchOnce(float from, float to) {
        auto touches = EventInjector::touchDown({{160 - from / 2, 204}, {160 + from / 2, 204}}, window);
        EventInjector::touchMove(touches, {{160 - to / 2, 204}, {160 + to / 2, 204}});
        EventInjector::touchUp(touches);
    }

    // Two fingers 100 points from (160, 204) turned through the angles (degrees), one event each.
    void turnThrough(const std::vector<float>& angles) {
        auto at = [](float deg) {
            const float a = deg * kPi / 180;
            return std::vector<Point>{{160 - 100 * std::cos(a), 204 - 100 * std::sin(a)},
                                      {160 + 100 * std::cos(a), 204 + 100 * std::sin(a)}};
        };
        auto touches = EventInjector::touchDown(at(0), window);
        for (float deg : angles) {
            EventInjector::touchMove(touches, at(deg));
            shown.push_back(angle());
        }
        EventInjector::touchUp(touches);
    }

    std::shared_ptr<RecordingEditor> editor;
    std::shared_ptr<SPXImageEditContext> context;
    std::shared_ptr<SPXStageEditPhotoView> stage;
    std::shared_ptr<RecordingStageDelegate> recorder = std::make_shared<RecordingStageDelegate>();
    std::vector<float> shown;

    // Renders finish on the GPU's queue: wait for the n-th result (the limit bounds a hang only),
    // then give the main queue a moment in which a superfluous result would still arrive.
    // The fit and fill animations hold interaction events until they end (the limit bounds a
    // hang only).
    void animationEnded() {
        EXPECT_TRUE(platform::dispatch::RunLoop::main().runUntil(
            [] { return !Application::sharedApplication().isIgnoringInteractionEvents(); }, 60));
    }
    void waitForResults(int n) {
        platform::dispatch::RunLoop::main().runUntil([&] { return recorder->count("result") >= n; }, 60);
        run(0.5);
    }
};

TEST_F(SPXStageEditPhotoViewTest, ResetFitsThePhotoIntoTheCanvasAtScaleOne) {
    open(quadrantImage(300, 400), Rect(7, 0, 306, 408));
    stage->setMaxScale(3);
    stage->editImageLayer()->setTransform(Transform3D::makeScale(2, 2, 1).concat(Transform3D::makeRotation(0.3f)));
    stage->editImageLayer()->setPosition({10, 10});

    stage->resetStagePhotoView_animation(Rect(7, 0, 306, 408), false);
    EXPECT_EQ(stage->editImageLayer()->bounds(), Rect(0, 0, 306, 408));
    EXPECT_TRUE(stage->isEditImageLayerDefaultTransform());
    EXPECT_TRUE(stage->isEditImageLayerPositionEqualsTo({160, 204}));
    EXPECT_FLOAT_EQ(stage->maxScale(), 12.0f);
    EXPECT_EQ(stage->bgColorView()->frame(), Rect(7, 0, 306, 408));
}

TEST_F(SPXStageEditPhotoViewTest, PinchSticksAtOneAndClampsBetweenHalfAndMaxScale) {
    open(quadrantImage(300, 400), Rect(60, 104, 200, 200));
    const struct {
        const char* name;
        float startScale, fromDistance, toDistance, expected;
    } rows[] = {
        {"0.95 to 1.01 sticks at 1", 0.95f, 200, 200 * 1.01f / 0.95f, 1.0f},
        // The band's edges: 0.98 and 1.02.
        {"0.9 to 0.985 sticks at 1", 0.9f, 200, 200 * 0.985f / 0.9f, 1.0f},
        {"0.9 to 0.975 is free", 0.9f, 200, 200 * 0.975f / 0.9f, 0.975f},
        {"1.1 to 1.015 sticks at 1", 1.1f, 200, 200 * 1.015f / 1.1f, 1.0f},
        {"1.1 to 1.025 is free", 1.1f, 200, 200 * 1.025f / 1.1f, 1.025f},
        {"1 to 0.4 stops at 0.5", 1.0f, 200, 80, 0.5f},
        {"10 to 15 stops at maxScale", 10.0f, 200, 300, 12.0f},
        {"1 to 1.5 is free", 1.0f, 200, 300, 1.5f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setScale(row.startScale);
        pinchOnce(row.fromDistance, row.toDistance);
        EXPECT_NEAR(scale(), row.expected, 1e-4);
        EXPECT_FLOAT_EQ(stage->prevScale(), 1.0f);
    }
}

TEST_F(SPXStageEditPhotoViewTest, RotationSnapsToRightAnglesFromTheSeventhChange) {
    open(quadrantImage(300, 400), Rect(60, 104, 200, 200));
    // Began at 5 degrees; changes 10 ... 80 (the seventh change is 70), then 88, 93.5 and 44.
    turnThrough({5, 10, 20, 30, 40, 50, 60, 70, 80, 88, 93.5f, 44});
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_NEAR(shown[1], 10, 1e-3);
    EXPECT_NEAR(shown[8], 80, 1e-3);     // 10 degrees from a right angle
    EXPECT_NEAR(shown[9], 90, 1e-4);     // 88 shows exactly 90
    EXPECT_NEAR(shown[10], 93.5, 1e-3);  // 3.5 degrees past it: free again
    EXPECT_NEAR(shown[11], 44, 1e-3);    // 44 is far from 0 and 90
    EXPECT_NEAR(scale(), 1.0f, 1e-5);

    // Within 3 degrees of a right angle during the first six changes: no snap.
    shown.clear();
    stage->editImageLayer()->setTransform(Transform3D::identity());
    turnThrough({5, 89});
    EXPECT_NEAR(shown[1], 89, 1e-3);

    shown.clear();
    stage->editImageLayer()->setTransform(Transform3D::identity());
    turnThrough({-5, -10, -20, -30, -40, -50, -60, -70, -80, -88});
    EXPECT_NEAR(shown.back(), -90, 1e-4);
}

TEST_F(SPXStageEditPhotoViewTest, PanSnapsACornerToTheBorderFromTheEighthEventAndHoldsWithinFourPoints) {
    open(quadrantImage(300, 400), Rect(65.5f, 40, 200, 300));
    setScale(0.5f);  // the photo spans x 83.5 ... 236.5
    std::vector<float> left;
    auto touches = EventInjector::touchDown({{160, 204}}, window);
    for (int step = 1; step <= 20; ++step) {
        EventInjector::touchMove(touches, {{160.0f - static_cast<float>(step), 204}});
        if (step >= 10) left.push_back(stage->editImageLayer()->frame().minX());
    }
    EventInjector::touchUp(touches);
    // Began at 10 points (73.5); changes of 1 point; at 67.5 (the seventh event) a snap would be
    // due but is not allowed; from the eighth the edge holds at 65.5 until the accumulated drag
    // reaches 4 points.
    const std::vector<float> expected{73.5f, 72.5f, 71.5f, 70.5f, 69.5f, 68.5f, 67.5f, 65.5f, 65.5f, 65.5f, 61.5f};
    ASSERT_GE(left.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(left[i], expected[i], 1e-3) << "event " << i;
    EXPECT_EQ(recorder->count("begin"), 1);
    EXPECT_EQ(recorder->count("end"), 1);
    EXPECT_EQ(stage->editImageLayer()->anchorPoint(), Point(0.5f, 0.5f));
}

TEST_F(SPXStageEditPhotoViewTest, TapsSwitchTheBackgroundAndRenderOnceEach) {
    open(quadrantImage(300, 400), Rect(60, 104, 200, 200));
    EventInjector::tap({160, 204}, window);
    waitForResults(1);
    EXPECT_EQ(stage->bgColorView()->backgroundColor(), Color::black());
    EXPECT_EQ(recorder->count("result"), 1);
    EventInjector::tap({160, 204}, window);
    waitForResults(2);
    EXPECT_EQ(stage->bgColorView()->backgroundColor(), Color::whiteColor());
    EXPECT_EQ(recorder->count("result"), 2);

    const Color grey = Color::rgb(0.5f, 0.5f, 0.5f);
    stage->bgColorView()->setBackgroundColor(grey);
    stage->updateBGColorViewColor();
    EXPECT_EQ(stage->bgColorView()->backgroundColor(), grey);
}

TEST_F(SPXStageEditPhotoViewTest, OpenCycleSilencesDoubleTapAndLongPressAndLetsTheMenuStripThrough) {
    open(quadrantImage(300, 400), Rect(60, 104, 200, 200));
    // Closed cycle: a touch in the menu strip below the canvas reaches no recognizer.
    EventInjector::longPress({160, 500}, 0.8, window);
    EXPECT_EQ(recorder->count("longPressBegin"), 0);
    EventInjector::longPress({160, 204}, 0.8, window);
    EXPECT_EQ(recorder->count("longPressBegin"), 1);
    EXPECT_EQ(recorder->count("longPressEnd"), 1);
    EventInjector::doubleTap({160, 204}, window);
    EXPECT_EQ(recorder->count("doubleTap"), 1);

    stage->preProcessing();
    recorder->calls.clear();
    EventInjector::doubleTap({160, 204}, window);
    EventInjector::longPress({160, 204}, 0.8, window);
    EXPECT_EQ(recorder->count("doubleTap"), 0);
    EXPECT_EQ(recorder->count("longPressBegin"), 0);
    // Open cycle: a tap in the strip is reported.
    EventInjector::tap({160, 500}, window);
    run(0.5);
    EXPECT_EQ(recorder->count("touchedMenu"), 1);

    // Without an editor the stage ignores taps and pans. The cycle's close renders on the GPU's
    // queue: its result is the close's, and comes before the clear however late.
    context->setEditViewDelegate(nullptr);
    stage->postProcessing();
    waitForResults(1);
    ASSERT_EQ(recorder->count("result"), 1);
    recorder->calls.clear();
    const Rect shown = stage->editImageLayer()->frame();
    // The tap is judged alone: a single tap is decided only once the double tap's wait is over,
    // and a drag begun within that wait takes the touches and leaves the tap unrecognised, which
    // would hide a stage that answers taps.
    EventInjector::tap({160, 204}, window);
    EXPECT_TRUE(platform::dispatch::RunLoop::main().runUntil(
        [] { return !platform::ui::TapGestureRecognizer::isAnyWaitingForNextTap(); }, 60));
    EXPECT_TRUE(recorder->calls.empty()) << "a tap reached the stage: " << testing::PrintToString(recorder->calls);
    EventInjector::drag({160, 204}, {100, 204}, 0.3, window);
    run(0.5);
    EXPECT_TRUE(recorder->calls.empty())
        << "a tap or a drag reached the stage: " << testing::PrintToString(recorder->calls);
    EXPECT_EQ(stage->editImageLayer()->frame(), shown) << "the photo moved under the drag";
}

TEST_F(SPXStageEditPhotoViewTest, RenderSizeFollowsTheSourcePixelsAndTheZoom) {
    // The 4:3 photo is 320 x 240 at scale 1; the 300 x 300 border needs a fill scale of 1.25.
    const struct {
        const char* name;
        int width, height;
        float layerScale;
        Size expected;
    } rows[] = {
        {"covering exactly", 4000, 3000, 1.25f, {3000, 3000}},
        {"zoomed in twice", 4000, 3000, 2.5f, {1500, 1500}},
        {"small source", 500, 400, 1.25f, {640, 640}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto source = platform::graphics::Image::imageWithCGImage(
            platform::graphics::Bitmap::createFilled(row.width, row.height, 0xff336699u), 1);
        open(source, Rect(10, 54, 300, 300));
        setScale(row.layerScale);
        auto image = stage->renderInStageEditPhotoView();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), row.expected);
    }
}

TEST_F(SPXStageEditPhotoViewTest, OnlyTheNewestRenderReports) {
    open(quadrantImage(300, 400), Rect(60, 104, 200, 200));
    stage->preProcessing();
    stage->postProcessing();
    stage->preProcessing();  // supersedes the first render
    stage->postProcessing();
    stage->postProcessing();  // already closed: nothing
    waitForResults(1);
    EXPECT_EQ(recorder->count("pre"), 2);
    EXPECT_EQ(recorder->count("result"), 1);
}

TEST_F(SPXStageEditPhotoViewTest, FillScaleCoversTheBorderAndFitTouchesItFromInside) {
    open(quadrantImage(300, 400), Rect(60, 104, 200, 200));
    // 306 x 408 around a 200 x 200 border: room to spare, so fill shrinks it until the narrower
    // side passes through the border's corners.
    EXPECT_NEAR(stage->fillScale(), 200.0f / 306.0f, 1e-5);
    stage->scaleEditImageLayerToFill();
    animationEnded();
    EXPECT_NEAR(stage->editImageLayer()->frame().size.width, 200, 1e-2);

    stage->editImageLayer()->setTransform(Transform3D::makeRotation(kPi / 4));
    stage->scaleEditImageLayerToFit();
    animationEnded();
    const Rect fitted = stage->editImageLayer()->frame();
    EXPECT_NEAR(fitted.size.height, 200, 1e-2);  // the turned box is a square
    EXPECT_NEAR(fitted.midX(), 160, 1e-3);
    EXPECT_NEAR(fitted.midY(), 204, 1e-3);
    stage->scaleEditImageLayerToFit();
    animationEnded();
    EXPECT_NEAR(stage->editImageLayer()->frame().size.height, 200, 1e-2);
    EXPECT_EQ(recorder->count("rotateEnd") + recorder->count("flipEnd"), 0);
    // Each scale's render reports unless the next scale superseded it first, which a busy machine
    // may do to the first two; the last scale's render always reports, once, and shows the stage
    // as it ended.
    auto resultsAfterLastPre = [&] {
        const auto lastPre = std::find(recorder->calls.rbegin(), recorder->calls.rend(), "pre");
        return std::count(recorder->calls.rbegin(), lastPre, std::string("result"));
    };
    EXPECT_EQ(recorder->count("pre"), 3);
    waitForResults(recorder->count("result") + (resultsAfterLastPre() == 0 ? 1 : 0));
    EXPECT_EQ(resultsAfterLastPre(), 1);
    EXPECT_GE(recorder->count("result"), 1);
    EXPECT_LE(recorder->count("result"), 3);
    ASSERT_FALSE(recorder->results.empty());
    auto expected = stage->renderInStageEditPhotoView();
    ASSERT_TRUE(expected && recorder->results.back());
    auto seen = recorder->results.back()->CGImage();
    auto want = expected->CGImage();
    ASSERT_EQ(recorder->results.back()->size(), expected->size());
    for (int y = 0; y < want->height(); y += 7)
        for (int x = 0; x < want->width(); x += 7) ASSERT_EQ(seen->pixelAt(x, y), want->pixelAt(x, y)) << x << ", " << y;
    EXPECT_FALSE(Application::sharedApplication().isIgnoringInteractionEvents());
}

TEST_F(SPXStageEditPhotoViewTest, QuarterTurnsScaleMaxScaleAndTurnTheGridWithThePhoto) {
    auto grid = SPXStagePhotoGridView::create(Rect(0, 0, 320, 408));
    context->stagePhotoGridView = grid;
    grid->setCropImageSize({300, 400});
    grid->updateCropRectWithCropMode_isForce(SPXStageCropModePortrait, true);
    const Rect border = grid->cropRect();
    EXPECT_EQ(border, Rect(7, 0, 306, 408));
    open(quadrantImage(300, 400), border);

    std::vector<float> angles;
    for (int turn = 0; turn < 4; ++turn) {
        stage->setIsEditMode(false);
        stage->rotateEditImageLayer();
        EXPECT_TRUE(Application::sharedApplication().isIgnoringInteractionEvents());
        run(0.5);
        angles.push_back(angle());
        EXPECT_TRUE(stage->isEditMode());
        if (turn == 0) {
            // 3:4 turned into the 320 x 408 canvas: reduce = 240 / 306.
            EXPECT_NEAR(stage->maxScale(), 12.0f * 240.0f / 306.0f, 1e-4);
            EXPECT_NEAR(grid->cropRect().size.width, 320, 1e-2);
            EXPECT_NEAR(grid->cropRect().size.height, 240, 1e-2);
            EXPECT_EQ(stage->currentCropModeBorderRect(), grid->cropRect());
        }
    }
    EXPECT_NEAR(angles[0], -90, 1e-3);
    EXPECT_NEAR(std::fabs(angles[1]), 180, 1e-3);
    EXPECT_NEAR(angles[2], 90, 1e-3);
    EXPECT_NEAR(angles[3], 0, 1e-3);
    EXPECT_NEAR(stage->maxScale(), 12.0f, 1e-3);
    EXPECT_EQ(recorder->count("rotateEnd"), 4);
    EXPECT_FALSE(Application::sharedApplication().isIgnoringInteractionEvents());

    // A square border keeps maxScale.
    grid->updateCropRectWithCropMode_isForce(SPXStageCropModeSquare, true);
    stage->resetStagePhotoView_animation(grid->cropRect(), false);
    stage->rotateEditImageLayer();
    run(0.5);
    EXPECT_NEAR(stage->maxScale(), 12.0f, 1e-4);
}

TEST_F(SPXStageEditPhotoViewTest, MirrorNegatesTheAngleReflectsThePlaceAndMirrorsTheContents) {
    open(quadrantImage(400, 300), Rect(10, 54, 300, 300));
    stage->editImageLayer()->setTransform(Transform3D::makeRotation(30 * kPi / 180));
    stage->editImageLayer()->setPosition({130, 204});
    stage->setIsEditMode(false);
    stage->flipEditImageLayer();
    run(0.5);

    const Transform3D& t = stage->editImageLayer()->transform();
    EXPECT_NEAR(angle(), -30, 1e-3);
    EXPECT_GT(t.m11 * t.m22 - t.m12 * t.m21, 0);  // no mirror in the transform
    EXPECT_NEAR(stage->editImageLayer()->position().x, 190, 1e-3);
    EXPECT_EQ(recorder->count("flipEnd"), 1);
    EXPECT_TRUE(stage->isEditMode());

    // The contents are mirrored: red (top-left of the source) is now at the top right.
    stage->editImageLayer()->setTransform(Transform3D::makeScale(2, 2, 1));
    stage->editImageLayer()->setPosition({160, 204});
    auto image = stage->renderInStageEditPhotoView();
    ASSERT_TRUE(image);
    auto bitmap = image->CGImage();
    const int w = bitmap->width();
    const int h = bitmap->height();
    EXPECT_EQ(bitmap->pixelAt(w / 4, h / 4) & 0xffffffu, 0x00ff00u);      // green
    EXPECT_EQ(bitmap->pixelAt(3 * w / 4, h / 4) & 0xffffffu, 0xff0000u);  // red
    EXPECT_EQ(bitmap->pixelAt(w / 4, 3 * h / 4) & 0xffffffu, 0xffff00u);  // yellow
}

TEST_F(SPXStageEditPhotoViewTest, CropZoomScalesByTheRectRatioUpToMaxScale) {
    open(quadrantImage(300, 400), Rect(60, 104, 200, 200));
    stage->zoomScaleFromRect_toRect(Rect(110, 154, 100, 100), Rect(10, 54, 300, 300));
    run(0.5);
    EXPECT_NEAR(scale(), 3, 1e-4);
    EXPECT_EQ(stage->currentCropModeBorderRect(), Rect(10, 54, 300, 300));
    EXPECT_EQ(stage->bgColorView()->frame(), Rect(10, 54, 300, 300));

    // From scale 5, a tripling would pass 12: the scale stops at 12.
    setScale(5);
    stage->zoomScaleFromRect_toRect(Rect(110, 154, 100, 100), Rect(10, 54, 300, 300));
    run(0.5);
    EXPECT_NEAR(scale(), 12, 1e-3);
    EXPECT_FALSE(Application::sharedApplication().isIgnoringInteractionEvents());
}

TEST_F(SPXStageEditPhotoViewTest, OverRatioPresentationGrowsToTheBaseSize) {
    auto photoView = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 320, 408));
    context->stagePhotoView = photoView;
    open(quadrantImage(200, 800), Rect(45.25f, 0, 229.5f, 408));
    stage->updateStagePhotoViewWithInvalidRatio(true);
    EXPECT_TRUE(photoView->isHidden());
    EXPECT_TRUE(stage->bgColorView()->isHidden());
    EXPECT_TRUE(stage->isEditImageLayerDefaultTransform());
    waitForResults(1);
    EXPECT_FALSE(stage->bgColorView()->isHidden());
    EXPECT_TRUE(stage->editImageLayer()->animationKeys().empty());
    EXPECT_EQ(recorder->count("result"), 1);

    stage->updateStagePhotoViewWithInvalidRatio(false);  // a plain new render
    waitForResults(2);
    EXPECT_EQ(recorder->count("result"), 2);
}

}  // namespace
