// The beauty controller without a screen or bridge: which edit mode each panel presents, the
// levels the panels' sliders write into the operation model (skin in the right array, face only
// in the chosen areas, eyes as a pair), the face areas changing under set levels, and the
// sliders put back where a restored model's levels came from.
#include "beauty/SPXBeautyController.h"

#include <gtest/gtest.h>

#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyEyesController.h"
#include "beauty/SPXBeautyEyesMenuView.h"
#include "beauty/SPXBeautyFaceController.h"
#include "beauty/SPXBeautyFaceMenuView.h"
#include "beauty/SPXBeautySkinController.h"
#include "beauty/SPXBeautySkinMenuView.h"
#include "beauty/SPXOperationModel.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewAnimation.h"

using platform::graphics::Rect;

namespace {

class SPXBeautyControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        controller = SPXBeautyController::create(context, {});
        controller->setupSubMenuViews(container, 300);
    }
    void TearDown() override {
        controller.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    static void lift(const std::shared_ptr<platform::ui::Slider>& slider, float value) {
        slider->setValue(value);
        slider->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    }
    int left(int type) const { return controller->operationModel()->getLeftLevelForOperationType(type); }
    int right(int type) const { return controller->operationModel()->getRightLevelForOperationType(type); }
    std::shared_ptr<SPXBeautyFaceMenuView> face() const { return controller->faceController()->faceMenuView(); }
    std::shared_ptr<SPXBeautyEyesMenuView> eyes() const { return controller->eyesController()->eyesMenuView(); }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<SPXBeautyEditContext> context = std::make_shared<SPXBeautyEditContext>();
    std::shared_ptr<platform::ui::View> container = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 160});
    std::shared_ptr<SPXBeautyController> controller;
};

}  // namespace

TEST(SPXBeautyControllerModes, EachPanelPresentsItsEditMode) {
    const int expected[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 5}, {4, 7}, {5, 8}, {7, 1}, {-1, 1}};
    for (const auto& row : expected)
        EXPECT_EQ(SPXBeautyController::imageEditModeForControllerMode(row[0]), row[1]) << "controller mode " << row[0];
}

TEST_F(SPXBeautyControllerTest, PanelSlidersWriteTheirLevelsIntoTheModel) {
    const auto skin = controller->skinController()->skinMenuView();
    ASSERT_EQ(skin->superview(), container);
    lift(skin->brightenSlider(), 20);
    lift(skin->smoothenSlider(), 55);
    EXPECT_EQ(left(SPXBeautyOperationTypeWhitening), 0);
    EXPECT_EQ(right(SPXBeautyOperationTypeWhitening), 20);
    EXPECT_EQ(right(SPXBeautyOperationTypeSmoothing), 55);

    face()->lRStrengthSlider()->setValue(20);
    lift(face()->slimmingSlider(), 30);
    for (int type : {SPXBeautyOperationTypeFace, SPXBeautyOperationTypeChin}) {
        EXPECT_EQ(left(type), 60) << type;
        EXPECT_EQ(right(type), 30) << type;
    }
    EXPECT_EQ(left(SPXBeautyOperationTypeHead) + right(SPXBeautyOperationTypeHead), 0) << "not a chosen area";

    eyes()->eyesLrStrengthSlider()->setValue(70);
    lift(eyes()->enlargeEyesSlider(), 30);
    EXPECT_EQ(left(SPXBeautyOperationTypeEyes), 30);
    EXPECT_EQ(right(SPXBeautyOperationTypeEyes), 50);
}

TEST_F(SPXBeautyControllerTest, ChangedFaceAreasTakeTheLevelsAndTheOthersLoseThem) {
    lift(face()->slimmingSlider(), 40);
    controller->faceController()->updateSlimmingAreaForSelect({true, false, false, true});
    controller->beautyFaceControllerDidChangeSlimmingFaceArea(*controller->faceController());
    EXPECT_EQ(right(SPXBeautyOperationTypeHead), 40);
    EXPECT_EQ(right(SPXBeautyOperationTypeChin), 40);
    EXPECT_EQ(right(SPXBeautyOperationTypeFace), 0);
    EXPECT_EQ(right(SPXBeautyOperationTypeCheekbone), 0);
}

TEST_F(SPXBeautyControllerTest, SlidersReturnToWhereARestoredModelsLevelsCameFrom) {
    auto model = std::make_shared<SPXOperationModel>();
    model->setLeftLevel_rightLevel_forOperationType(0, 30, SPXBeautyOperationTypeWhitening);
    model->setLeftLevel_rightLevel_forOperationType(0, 45, SPXBeautyOperationTypeSmoothing);
    model->setLeftLevel_rightLevel_forOperationType(30, 50, SPXBeautyOperationTypeEyes);
    // Only the cheekbone slimmed, to the left: the figure shows it alone, the sliders its pair.
    model->setLeftLevel_rightLevel_forOperationType(60, 30, SPXBeautyOperationTypeCheekbone);
    controller->updateBeautyAutoFilterForOpeartionModel(model);
    const auto skin = controller->skinController()->skinMenuView();
    EXPECT_EQ(skin->brightenSlider()->value(), 30);
    EXPECT_EQ(skin->smoothenSlider()->value(), 45);
    EXPECT_EQ(eyes()->enlargeEyesSlider()->value(), 30);
    EXPECT_EQ(eyes()->eyesLrStrengthSlider()->value(), 70);
    EXPECT_EQ(face()->slimmingSlider()->value(), 30);
    EXPECT_EQ(face()->lRStrengthSlider()->value(), 20);
    EXPECT_EQ(controller->faceController()->faceSlimSelection(), (std::array<bool, 4>{false, true, false, false}));
    // The sliders reproduce the model's levels.
    EXPECT_EQ(face()->calculateLeftLevel(), 60);
    EXPECT_EQ(face()->calculateRightLevel(), 30);

    // No model: zero strengths, centred balances, and the chosen areas stay.
    controller->updateBeautyAutoFilterForOpeartionModel(nullptr);
    EXPECT_EQ(skin->brightenSlider()->value(), 0);
    EXPECT_EQ(face()->slimmingSlider()->value(), 0);
    EXPECT_EQ(face()->lRStrengthSlider()->value(), 50);
    EXPECT_EQ(eyes()->eyesLrStrengthSlider()->value(), 50);
    EXPECT_EQ(controller->faceController()->faceSlimSelection(), (std::array<bool, 4>{false, true, false, false}));
}
