// The crop grid under injected drags on a 320 x 568 screen (canvas 320 x 408): the crop-mode
// rectangles on three screens, handle hit areas, ratio-locked and free resizing with their limits,
// snapping from the seventh change, the grid move and the fit 1.5 s after the last touch.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EditorStageTestSupport.h"
#include "editkit/SPXStagePhotoGridView.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ShapeLayer.h"

using namespace editorstage;
using platform::ui::EventInjector;

namespace {

class RecordingGridDelegate : public SPXStagePhotoGridLayerDelegate {
public:
    std::vector<Point> vertices;
    int begins = 0;
    int changes = 0;
    int completes = 0;
    std::vector<std::pair<Rect, Rect>> ends;

    void stagePhotoGridLayerDidBeginGesture(SPXStagePhotoGridView&) override { ++begins; }
    void stagePhotoGridLayerDidChangeGesture_newGridRect(SPXStagePhotoGridView&, const Rect&) override { ++changes; }
    void stagePhotoGridLayerDidEndGesture_withFromGridRect_toGridRect(SPXStagePhotoGridView&, const Rect& from,
                                                                      const Rect& to) override {
        ends.emplace_back(from, to);
    }
    void stagePhotoGridLayerShouldCompleteGesture(SPXStagePhotoGridView&) override { ++completes; }
    std::vector<Point> stagePhotoGridLayerPointsOfImageLayerVertex(SPXStagePhotoGridView&) override {
        return vertices;
    }
};

class SPXStagePhotoGridViewTest : public EditorUITest {
protected:
    void SetUp() override {
        EditorUITest::SetUp();
        grid = SPXStagePhotoGridView::create(Rect(0, 0, 320, 408));
        window->addSubview(grid);
        grid->setCanvasView(window);
        grid->setGestureView(window);
        grid->setDelegate(recorder);
        grid->setCropImageSize({4000, 3000});
    }

    void TearDown() override {
        grid.reset();
        EditorUITest::TearDown();
    }

    void useMode(std::int32_t mode) {
        grid->updateCropRectWithCropMode_isForce(mode, true);
        grid->updateGridViewWithAnimation(false);
    }

    // One finger down at `from`, then moves of `step` per event; answers the crop rect after each
    // move from the pan's start on.
    std::vector<Rect> dragInSteps(Point from, Point step, int events) {
        std::vector<Rect> rects;
        auto touches = EventInjector::touchDown({from}, window);
        for (int i = 1; i <= events; ++i) {
            EventInjector::touchMove(touches, {{from.x + step.x * static_cast<float>(i), from.y + step.y * static_cast<float>(i)}});
            rects.push_back(grid->cropRect());
        }
        EventInjector::touchUp(touches);
        return rects;
    }

    std::shared_ptr<SPXStagePhotoGridView> grid;
    std::shared_ptr<RecordingGridDelegate> recorder = std::make_shared<RecordingGridDelegate>();
};

TEST_F(SPXStagePhotoGridViewTest, CropModesGiveTheLargestCentredRectOfTheirRatio) {
    const struct {
        std::int32_t mode;
        Rect expected;
    } rows[] = {
        {SPXStageCropModeSquare, {0, 44, 320, 320}},
        {SPXStageCropModePortrait, {7, 0, 306, 408}},
        {SPXStageCropModeLandscape, {0, 84, 320, 240}},
        {SPXStageCropModeFull, {45.25f, 0, 229.5f, 408}},  // exactly 9:16
        {SPXStageCropModeCover, {0, 74, 320, 260}},
        {SPXStageCropModeFree, {0, 84, 320, 240}},  // the photo's 4:3
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        grid->updateCropRectWithCropMode_isForce(row.mode, true);
        EXPECT_EQ(grid->cropMode(), row.mode);
        EXPECT_NEAR(grid->cropRect().origin.x, row.expected.origin.x, 1e-3);
        EXPECT_NEAR(grid->cropRect().origin.y, row.expected.origin.y, 1e-3);
        EXPECT_NEAR(grid->cropRect().size.width, row.expected.size.width, 1e-3);
        EXPECT_NEAR(grid->cropRect().size.height, row.expected.size.height, 1e-3);
    }

    // Free mode keeps the user's rectangle unless forced; forced, a photo beyond 16:9 gets 16:9.
    grid->setCropRect(Rect(10, 10, 150, 150));
    grid->updateCropRectWithCropMode_isForce(SPXStageCropModeFree, false);
    EXPECT_EQ(grid->cropRect(), Rect(10, 10, 150, 150));
    grid->setCropImageSize({3000, 1000});
    grid->updateCropRectWithCropMode_isForce(SPXStageCropModeFree, true);
    EXPECT_NEAR(grid->cropRect().size.width / grid->cropRect().size.height, 16.0f / 9.0f, 1e-4);
    EXPECT_FALSE(grid->isFreeCropRatioChangedWithRatio(3.0f));  // taken as the limited 16:9
    EXPECT_TRUE(grid->isCropSizeRatioChanged());
}

TEST_F(SPXStagePhotoGridViewTest, FullScreenRatioIsNineBySixteenOnTallPhonesAndTwoByThreeOnShortOnes) {
    const struct {
        float width, height, ratio;
    } rows[] = {{320, 568, 0.5625f}, {375, 667, 0.5625f}, {320, 480, 320.0f / 480.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.height);
        useScreen(row.width, row.height);
        EXPECT_FLOAT_EQ(*SPXStagePhotoGridView::cropRatioForCropMode(SPXStageCropModeFull), row.ratio);
    }
    EXPECT_FALSE(SPXStagePhotoGridView::cropRatioForCropMode(SPXStageCropModeFree).has_value());
}

TEST_F(SPXStagePhotoGridViewTest, HandlesAreHitTenPointsAroundAndEdgesOnlyInFreeMode) {
    useMode(SPXStageCropModeSquare);  // (0, 44, 320, 320); the right-bottom handle spans 300 ... 340
    EXPECT_EQ(grid->checkHandlerTouchType({349, 300}), SPXGridHandlerTypeNone);
    EXPECT_EQ(grid->checkHandlerTouchType({300, 393}), SPXGridHandlerTypeRightBottom);  // 9 below
    EXPECT_EQ(grid->checkHandlerTouchType({300, 395}), SPXGridHandlerTypeNone);         // 11 below
    EXPECT_TRUE(grid->handlerView(SPXGridHandlerTypeTopCenter)->isHidden());
    EXPECT_EQ(grid->checkHandlerTouchType({160, 44}), SPXGridHandlerTypeNone);

    useMode(SPXStageCropModeFree);  // (0, 84, 320, 240)
    EXPECT_FALSE(grid->handlerView(SPXGridHandlerTypeTopCenter)->isHidden());
    EXPECT_EQ(grid->checkHandlerTouchType({160, 84}), SPXGridHandlerTypeTopCenter);
    EXPECT_EQ(grid->checkHandlerTouchType({160, 324}), SPXGridHandlerTypeBottomCenter);
    EXPECT_EQ(grid->checkHandlerTouchType({320, 204}), SPXGridHandlerTypeRightCenter);
    EXPECT_EQ(grid->checkHandlerTouchType({0, 204}), SPXGridHandlerTypeLeftCenter);
}

TEST_F(SPXStagePhotoGridViewTest, RatioLockedDragKeepsTheRatioTheMinimumAndTheLimit) {
    useMode(SPXStageCropModeSquare);
    EventInjector::drag({318, 362}, {218, 302}, 0.3, window);
    EXPECT_EQ(grid->cropRect(), Rect(0, 44, 220, 220));
    EXPECT_EQ(recorder->begins, 1);
    EXPECT_GT(recorder->changes, 0);
    EXPECT_FALSE(grid->shapeGridLayer()->isHidden());
    EXPECT_EQ(grid->shapeBorderLayer()->lineDashPattern(), (std::vector<float>{2, 5}));

    // 1.5 s after the finger lifts the rectangle fits the canvas again.
    run(1.4);
    EXPECT_TRUE(recorder->ends.empty());
    run(0.2);
    ASSERT_EQ(recorder->ends.size(), 1u);
    EXPECT_EQ(recorder->ends[0].first, Rect(0, 44, 220, 220));
    EXPECT_EQ(recorder->ends[0].second, Rect(0, 44, 320, 320));
    EXPECT_TRUE(grid->isGestureCompleted());
    EXPECT_TRUE(grid->shapeBorderLayer()->lineDashPattern().empty());
    run(0.3);
    EXPECT_TRUE(grid->shapeGridLayer()->isHidden());  // the animated fit hid the lines

    // Below 100 x 100: exactly 100 x 100 at the fixed corner.
    EventInjector::drag({318, 362}, {58, 100}, 0.3, window);
    EXPECT_EQ(grid->cropRect(), Rect(0, 44, 100, 100));
    run(2);

    // Outward past the canvas: the step is refused and the rectangle stays.
    EventInjector::drag({2, 46}, {-28, 16}, 0.3, window);
    EXPECT_EQ(grid->cropRect(), Rect(0, 44, 320, 320));
}

TEST_F(SPXStagePhotoGridViewTest, FreeDragStaysInsideTheCanvasAndWithinSixteenByNine) {
    useMode(SPXStageCropModeFree);  // (0, 84, 320, 240)
    // The bottom edge up to 66 points high: the 16:9 clamp gives 180.
    EventInjector::drag({160, 322}, {160, 148}, 0.3, window);
    EXPECT_NEAR(grid->cropRect().size.height, 180, 1e-3);
    EXPECT_NEAR(grid->cropRect().origin.y, 84, 1e-3);
    run(2);

    useMode(SPXStageCropModeFree);
    // The left edge dragged right past the right edge: 100 points would be narrower than 9:16,
    // so the width is 240 x 9 / 16 with the right edge kept.
    EventInjector::drag({2, 204}, {300, 204}, 0.3, window);
    EXPECT_NEAR(grid->cropRect().size.width, 135, 1e-3);
    EXPECT_NEAR(grid->cropRect().maxX(), 320, 1e-3);
    EXPECT_NEAR(grid->cropRect().size.height, 240, 1e-3);
    run(2);

    useMode(SPXStageCropModeFree);
    // The top-left corner dragged off the canvas stays inside it.
    EventInjector::drag({2, 86}, {-60, -40}, 0.3, window);
    EXPECT_GE(grid->cropRect().origin.x, 0);
    EXPECT_GE(grid->cropRect().origin.y, 0);
    EXPECT_LE(grid->cropRect().maxY(), 408 + 1e-3);
}

TEST_F(SPXStagePhotoGridViewTest, EdgesSnapToPhotoCornersFromTheSeventhChange) {
    useMode(SPXStageCropModeFree);  // (0, 84, 320, 240); right-bottom handle at (320, 324)
    recorder->vertices = {{20, 10}, {304.5f, 10}, {304.5f, 400}, {20, 400}};
    const auto rects = dragInSteps({318, 322}, {-1, 0}, 19);
    // Began at the tenth move; then changes 0 ... 8.
    std::vector<float> right;
    for (std::size_t i = 10; i < rects.size(); ++i) right.push_back(rects[i].maxX());
    const std::vector<float> expected{309, 308, 307, 306, 305, 304, 304.5f, 304.5f, 301};
    ASSERT_EQ(right.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(right[i], expected[i], 1e-3) << "change " << i;
}

TEST_F(SPXStagePhotoGridViewTest, GridMovesOnlyWhileTheFitIsPendingAndStopsAtTheCanvasEdge) {
    useMode(SPXStageCropModeSquare);
    const Rect fitted = grid->cropRect();
    EventInjector::drag({160, 204}, {160, 100}, 0.3, window);  // fit done: no move
    EXPECT_EQ(grid->cropRect(), fitted);

    EventInjector::drag({318, 362}, {218, 262}, 0.3, window);  // now 220 x 220, fit pending
    EXPECT_EQ(grid->cropRect(), Rect(0, 44, 220, 220));
    EventInjector::drag({100, 150}, {300, 150}, 0.3, window);  // moved right to the edge
    EXPECT_EQ(grid->cropRect(), Rect(100, 44, 220, 220));
    EventInjector::drag({200, 150}, {200, -200}, 0.3, window);  // up past the top
    EXPECT_EQ(grid->cropRect(), Rect(100, 0, 220, 220));
    run(2);
    EXPECT_EQ(recorder->ends.size(), 1u);
}

TEST_F(SPXStagePhotoGridViewTest, PendingFitIsCancelledByATouchAndRunsAtOnceOnTheMenu) {
    useMode(SPXStageCropModeSquare);
    EventInjector::drag({318, 362}, {218, 262}, 0.3, window);
    run(1);
    grid->cancleImageUpdate();  // a photo gesture began
    run(1);
    EXPECT_TRUE(recorder->ends.empty());
    grid->updateImage();  // it ended: the fit is due 1.5 s later
    run(1.6);
    EXPECT_EQ(recorder->ends.size(), 1u);

    grid->updateImage();  // nothing pending: the stage may close its cycle
    EXPECT_EQ(recorder->completes, 1);

    EventInjector::drag({318, 362}, {218, 262}, 0.3, window);
    grid->updateImageImmediately();
    EXPECT_EQ(recorder->ends.size(), 2u);
    run(2);
    EXPECT_EQ(recorder->ends.size(), 2u);
}

TEST_F(SPXStagePhotoGridViewTest, TouchesInTheMenuBandNeverStartAResize) {
    useMode(SPXStageCropModePortrait);  // (7, 0, 306, 408): the bottom handles reach the band
    EventInjector::drag({313, 415}, {250, 300}, 0.3, window);
    EXPECT_EQ(recorder->begins, 0);
    EXPECT_EQ(grid->cropRect(), Rect(7, 0, 306, 408));
}

TEST_F(SPXStagePhotoGridViewTest, QuarterTurnSwapsTheSidesScaledAroundTheCentre) {
    useMode(SPXStageCropModePortrait);
    grid->transformCropRectWithScale(240.0f / 306.0f);
    const Rect r = grid->cropRect();
    EXPECT_NEAR(r.size.width, 320, 1e-3);
    EXPECT_NEAR(r.size.height, 240, 1e-3);
    EXPECT_NEAR(r.midX(), 160, 1e-3);
    EXPECT_NEAR(r.midY(), 204, 1e-3);
}

}  // namespace
