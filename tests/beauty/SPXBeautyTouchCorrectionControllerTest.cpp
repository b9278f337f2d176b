// The touch tools' numbers and the road from canvas points to the touch lists the screen renders:
// ring sizes and opacities, radii under zoom, canvas points to image pixels, what each tool hands
// over per touch, dark-circle stroke indices, and Cancel with and without touches.
#include "beauty/SPXBeautyTouchCorrectionController.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Application.h"

using platform::graphics::Point;
using platform::graphics::Size;

namespace {

struct Recorder : SPXBeautyTouchCorrectionControllerDelegate {
    struct Touch {
        int index, x, y, radius, power;
    };
    void beautyTouchController_didTapMenuButton(SPXBeautyTouchCorrectionController&, int mode) override {
        menuModes.push_back(mode);
    }
    void beautyTouchController_didTouchWithList_mode_firstTouchChecked(
        SPXBeautyTouchCorrectionController&, const std::shared_ptr<SPXOperationModel::TouchList>& l, int,
        bool firstTouchChecked) override {
        list = l;
        firstChecks.push_back(firstTouchChecked);
    }
    // The list is emptied after this returns: keep a copy of what was handed over.
    void beautyTouchControllerDidFinishTouch(SPXBeautyTouchCorrectionController&) override {
        std::vector<Touch> points;
        for (const auto& t : *list) points.push_back({t->index(), t->x(), t->y(), t->radius(), t->power()});
        finished.push_back(points);
    }
    void beautyTouchController_didTapCancel_isChanged(SPXBeautyTouchCorrectionController&, bool changed) override {
        cancels.push_back(changed);
    }
    std::vector<int> menuModes;
    std::vector<bool> firstChecks, cancels;
    std::shared_ptr<SPXOperationModel::TouchList> list;
    std::vector<std::vector<Touch>> finished;
};

class SPXBeautyTouchCorrectionControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller->setDelegate(recorder);
        // A 1280 x 960 photo of scale 1 on a 320 x 320 canvas: shown 320 x 240, 40 points down.
        controller->setImageSize_imageScale_canvasSize(Size{1280, 960}, 1, Size{320, 320});
    }
    void TearDown() override { platform::ui::Application::sharedApplication().resetForTesting(); }
    void tap(Point p, int mode) {
        controller->beautyTouchCanvas_didBeginTouchPoint_mode(p, mode);
        controller->beautyTouchCanvas_didEndTouchPoint_mode(p, mode);
    }
    std::shared_ptr<SPXBeautyTouchCorrectionController> controller =
        std::make_shared<SPXBeautyTouchCorrectionController>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SPXBeautyTouchCorrectionControllerTest, RingSizesOpacitiesAndRadiiUnderZoom) {
    struct Case {
        int mode;
        float zoom, ring, alpha;
        int radius;
    };
    for (const Case& c : {Case{SPXBeautyTouchModeEnlargeEyes, 1, 35.2f, 0.6f, 35},
                          Case{SPXBeautyTouchModeSlimming, 1, 88, 0.5f, 88},
                          Case{SPXBeautyTouchModeSlimming, 3, 88, 0.5f, 44},  // zoom 3 counts as 2
                          Case{SPXBeautyTouchModeVolumize, 3, 88, 0.55f, 29},
                          Case{SPXBeautyTouchModeDarkCircle, 0.5f, 26.4f, 0.7f, 52}}) {
        SCOPED_TRACE(c.mode);
        controller->didTapMenuButton(c.mode);
        controller->setZoomScale(c.zoom);
        EXPECT_NEAR(controller->getTargetPreview(), c.ring, 1e-4);
        EXPECT_NEAR(controller->targetPreviewAlpha(), c.alpha, 1e-6);
        EXPECT_EQ(static_cast<int>(controller->getTargetSizeWithMode(c.mode)), c.radius);
    }
    EXPECT_EQ(recorder->menuModes, (std::vector<int>{1, 0, 0, 2, 5}));
    // Strength 0 and 100 span the opacity from B to A; enlarge eyes ignores strength.
    controller->didTapMenuButton(SPXBeautyTouchModeNose);
    controller->didValueChangedRange_strength(5, 0);
    EXPECT_NEAR(controller->targetPreviewAlpha(), 0.3f, 1e-6);
    EXPECT_EQ(controller->rangeForMode(SPXBeautyTouchModeNose), 5u);
    controller->didTapMenuButton(SPXBeautyTouchModeEnlargeEyes);
    EXPECT_FALSE(controller->isShowApplyStrength());
    controller->didValueChangedRange_strength(2, 90);
    EXPECT_EQ(controller->strengthForMode(SPXBeautyTouchModeEnlargeEyes), 15);
    EXPECT_EQ(controller->rangeForMode(SPXBeautyTouchModeEnlargeEyes), 2u);
}

TEST_F(SPXBeautyTouchCorrectionControllerTest, CanvasPointsBecomeImagePixelsAndOutsidePointsPassOn) {
    EXPECT_EQ(controller->transformToImagePoisition({160, 160}), (Point{640, 480}));
    EXPECT_EQ(controller->transformToImagePoisition({0, 40}), (Point{0, 0}));
    EXPECT_EQ(controller->transformToImagePoisition({0, 0}), (Point{0, -160})) << "above the photo";
    // A tall photo sits in a column: 960 x 1280 on 320 x 320 is 240 wide, 40 points in.
    controller->setImageSize_imageScale_canvasSize(Size{480, 640}, 2, Size{320, 320});
    const auto area = controller->getImageAreaRectForImageSize(Size{480, 640});
    EXPECT_EQ(area, (platform::graphics::Rect{40, 0, 240, 320}));
    EXPECT_EQ(controller->transformToImagePoisition({280, 320}), (Point{960, 1280}));
}

TEST_F(SPXBeautyTouchCorrectionControllerTest, EachToolHandsOverItsPointsPerTouch) {
    // Volumize: a tap gives one point at the tap, the tool's radius and strength.
    controller->didTapMenuButton(SPXBeautyTouchModeVolumize);
    tap({160, 160}, SPXBeautyTouchModeVolumize);
    ASSERT_EQ(recorder->finished.size(), 1u);
    ASSERT_EQ(recorder->finished[0].size(), 1u);
    const auto& v = recorder->finished[0][0];
    EXPECT_EQ((std::vector<int>{v.x, v.y, v.radius, v.power}), (std::vector<int>{640, 480, 88, 50}));
    EXPECT_TRUE(recorder->list->empty()) << "emptied after the finish";
    EXPECT_EQ(recorder->firstChecks, (std::vector<bool>{false}));
    EXPECT_TRUE(controller->isOkButtonEnabled());

    // Slimming: the press's start and the release; moves are not sent.
    controller->didTapMenuButton(SPXBeautyTouchModeSlimming);
    controller->beautyTouchCanvas_didBeginTouchPoint_mode({100, 100}, SPXBeautyTouchModeSlimming);
    controller->beautyTouchCanvas_didMoveTouchPoint_mode({110, 100}, SPXBeautyTouchModeSlimming);
    controller->beautyTouchCanvas_didEndTouchPoint_mode({120, 100}, SPXBeautyTouchModeSlimming);
    ASSERT_EQ(recorder->finished.back().size(), 2u);
    EXPECT_EQ(recorder->finished.back()[0].x, 400);
    EXPECT_EQ(recorder->finished.back()[1].x, 480);
    EXPECT_EQ(recorder->firstChecks.back(), false) << "choosing a tool starts over";

    // Dark circle: every move and the release, one index per stroke; a new choice restarts at 0.
    controller->didTapMenuButton(SPXBeautyTouchModeDarkCircle);
    for (int stroke = 0; stroke < 2; ++stroke) {
        controller->beautyTouchCanvas_didBeginTouchPoint_mode({100, 100}, SPXBeautyTouchModeDarkCircle);
        controller->beautyTouchCanvas_didMoveTouchPoint_mode({100, 100}, SPXBeautyTouchModeDarkCircle);
        controller->beautyTouchCanvas_didMoveTouchPoint_mode({104, 100}, SPXBeautyTouchModeDarkCircle);
        controller->beautyTouchCanvas_didEndTouchPoint_mode({108, 100}, SPXBeautyTouchModeDarkCircle);
        ASSERT_EQ(recorder->finished.back().size(), 3u);
        for (const auto& t : recorder->finished.back()) EXPECT_EQ(t.index, stroke);
    }
    controller->didTapMenuButton(SPXBeautyTouchModeDarkCircle);
    EXPECT_EQ(controller->touchIndex(), 0);
}

TEST_F(SPXBeautyTouchCorrectionControllerTest, CancelWithoutTouchesReportsUnchangedAtOnce) {
    controller->didTapMenuButton(SPXBeautyTouchModeNose);
    controller->didTapCancel();
    EXPECT_EQ(recorder->cancels, (std::vector<bool>{false}));
    // After a touch Cancel asks first: nothing is reported until the user confirms.
    tap({160, 160}, SPXBeautyTouchModeNose);
    controller->didTapCancel();
    EXPECT_EQ(recorder->cancels.size(), 1u);
}

TEST(SPXBeautyTouchModeTable, TypesDefaultsAndAreas) {
    const int types[] = {1, 3, 3, 4, 5, 2};
    const int ranges[] = {4, 3, 4, 3, 2, 3};
    const float strengths[] = {40, 15, 50, 50, 90, 80};
    for (int m = 0; m < SPXBeautyTouchCorrectionController::kModeCount; ++m) {
        EXPECT_EQ(SPXBeautyTouchCorrectionController::touchParamsTypeForMode(m), types[m]);
        EXPECT_EQ(SPXBeautyTouchCorrectionController::defaultRangeForMode(m), ranges[m]);
        EXPECT_EQ(SPXBeautyTouchCorrectionController::defaultStrengthForMode(m), strengths[m]);
    }
    EXPECT_EQ(SPXBeautyTouchCorrectionController::sizeForMode_range(3, 5), 200);
    EXPECT_EQ(SPXBeautyTouchCorrectionController::sizeForMode_range(3, 0), 0);
    EXPECT_EQ(SPXBeautyTouchCorrectionController::clickAreaForMode(6), "");
}

}  // namespace
