// The camera's out-focus controller on the default 320 x 568 screen: the overlay made on first
// need, type changes from the default geometry, the refit to another preview ratio, the applied
// answer and the resets, each checked in the camera state and in the calls the camera gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "camera/SPXLiveFXController.h"
#include "filters/SPXOutFocusView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "platform/ui/ViewTestSupport.h"

using platform::graphics::Point;

namespace {

// Writes the controller's reports down as short strings, so one comparison checks which calls
// came, their arguments and their order.
class Camera : public SPXLiveFXControllerDelegate {
public:
    std::vector<std::string> calls;
    // Kept from the init report, to be compared with the overlay the controller itself hands out.
    std::shared_ptr<SPXOutFocusView> overlay;
    void FXController_willMenuAppear(SPXLiveFXController*, bool) override { calls.push_back("menu"); }
    void FXController_didOutfocusViewInit(SPXLiveFXController*, const std::shared_ptr<SPXOutFocusView>& view) override {
        overlay = view;
        calls.push_back("init");
    }
    void FXController_didBeginOutFocusGesture(SPXLiveFXController*, platform::ui::GestureRecognizer&) override {
        calls.push_back("begin");
    }
    void FXController_didChangeOutFocusGesture(SPXLiveFXController*, platform::ui::GestureRecognizer&) override {
        calls.push_back("change");
    }
    void FXController_didStayOutFocusGesture(SPXLiveFXController*, platform::ui::GestureRecognizer&) override {
        calls.push_back("stay");
    }
    void FXController_didEndOutFocusGesture(SPXLiveFXController*, platform::ui::GestureRecognizer&) override {
        calls.push_back("end");
    }
    void FXController_didChangeOutFocusType(SPXLiveFXController*, std::int32_t type) override {
        // The number is part of the text, so switching the out-focus off reads "type -1".
        calls.push_back("type " + std::to_string(type));
    }
    void FXController_didChangeVignettingType(SPXLiveFXController*, std::int32_t type) override {
        calls.push_back("vignetting " + std::to_string(type));
    }
};

class SPXLiveFXControllerTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        SPXCameraStatusManager::resetForTesting();
        // Fetched after the reset, so the test does not hold on to an instance from before it.
        state = SPXCameraStatusManager::sharedInstance();
        // Set before an overlay exists, because the overlay's picture area and default geometry
        // follow the state's ratio when it is made.
        state->setCameraRatio(1);  // 3:4
        controller = std::make_shared<SPXLiveFXController>();
        controller->setDelegate(camera);
    }
    void TearDown() override {
        SPXCameraStatusManager::resetForTesting();
        UITest::TearDown();
    }
    // The fixture holds the camera for the length of a test; the controller's setDelegate takes a
    // weak pointer, which would not keep it alive.
    std::shared_ptr<Camera> camera = std::make_shared<Camera>();
    std::shared_ptr<SPXLiveFXController> controller;
    std::shared_ptr<SPXCameraStatusManager> state;
};

TEST_F(SPXLiveFXControllerTest, TheFirstTypeMakesTheOverlayAndWritesItsDefaultCircle) {
    controller->changeOutfocusType(0);
    // The overlay is handed over before the type is reported, so the camera already has it when it
    // hears of the type.
    EXPECT_EQ(camera->calls, (std::vector<std::string>{"init", "type 0"}));
    auto overlay = controller->outFocusView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay, camera->overlay);
    // Over the whole screen, the picture area on the 3:4 preview, the overlay's own gestures off.
    EXPECT_EQ(overlay->frame(), platform::graphics::Rect(0, 0, 320, 568));
    const auto preview = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(1);
    EXPECT_EQ(overlay->imageAreaRect(), platform::graphics::Rect(0, preview.origin.y, 320, preview.size.height));
    EXPECT_FALSE(overlay->gesturesEnabled());

    EXPECT_EQ(state->outFocusingType(), 0);
    // The centre is measured inside the picture area, not on the screen: y is half the preview's
    // height, without the area's own origin.y.
    EXPECT_EQ(state->outFocusScreenCircleCenter(), (Point{160, preview.size.height / 2}));
    EXPECT_FLOAT_EQ(state->outFocusScreenCircleRadius(), 140);
    // The state keeps the radius in points and also as a fraction of the 568-point screen height,
    // here about 0.246. The centre likewise has a fractional form, 0.5 by 0.5 for the middle.
    EXPECT_FLOAT_EQ(state->outFocusRadius(), 140.0f / 568);
    EXPECT_EQ(state->outFocusCenter(), (Point{0.5f, 0.5f}));
    EXPECT_TRUE(controller->isFXEdited());

    // Circle to band: the moved circle is dropped, the band comes with its defaults.
    overlay->setScreenCircleCenter({40, 60});
    overlay->refreshOutfocusView();
    // Carries the overlay's geometry into the camera state; placing the circle on the overlay is a
    // separate step before it.
    controller->applyOutfocusToStatusManager();
    EXPECT_EQ(state->outFocusScreenCircleCenter(), (Point{40, 60}));
    controller->changeOutfocusType(1);
    EXPECT_EQ(state->outFocusingType(), 1);
    // The circle's centre is back in the middle although the type is now the band, so the 40, 60
    // from before does not linger in the state.
    EXPECT_EQ(state->outFocusScreenCircleCenter(), (Point{160, preview.size.height / 2}));
    EXPECT_EQ(state->outFocusScreenLinearPosition(), (Point{160, preview.size.height / 2}));
    // The default band is 280 points wide, twice the default circle radius of 140.
    EXPECT_FLOAT_EQ(state->outFocusScreenLinearWidth(), 280);
    EXPECT_EQ(state->outFocusP1(), (Point{0.5f, 0.5f}));
    EXPECT_EQ(camera->calls.back(), "type 1");
    // Changing the type reuses the overlay, so the camera is not given a second one to place.
    EXPECT_EQ(std::count(camera->calls.begin(), camera->calls.end(), "init"), 1);
}

TEST_F(SPXLiveFXControllerTest, ARatioChangeKeepsTheCentresDistanceFromTheMiddle) {
    struct Case {
        const char* name;
        float y, oldHeight, newHeight, expected;
    } cases[] = {
        {"40 below the middle of 400, into 300", 240, 400, 300, 190},
        {"past the new bottom stops there", 390, 400, 300, 300},
        {"above the new top stops at 0", 10, 400, 300, 0},
        {"into a taller area", 200, 300, 400, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is y - oldHeight / 2 + newHeight / 2, held between 0 and newHeight. 240 gives
        // 240 - 200 + 150 = 190, 390 gives 340 and is cut to 300, and 10 gives -40 and is raised
        // to 0.
        EXPECT_FLOAT_EQ(SPXLiveFXController::refitCenterY(c.y, c.oldHeight, c.newHeight), c.expected);
    }

    // Without an overlay nothing changes, not even the state.
    state->setOutFocusScreenCircleCenter({11, 22});
    controller->updateOutFocusViewForRatio();
    // The refit does not create the overlay, unlike a type change or showAndHideOutfocusView.
    EXPECT_FALSE(controller->outFocusView());
    EXPECT_EQ(state->outFocusScreenCircleCenter(), (Point{11, 22}));

    // 3:4 to 1:1 with the circle 40 points below the middle.
    controller->changeOutfocusType(0);
    const float oldHeight = SPXCameraViewLayout::previewSizeWithCameraRatio(1).height;
    // Written to the state alone, while the overlay still has its circle in the middle; the
    // offsets expected below show that the refit starts from the state's values.
    state->setOutFocusScreenCircleCenter({100, oldHeight / 2 + 40});
    state->setOutFocusScreenLinearPosition({100, oldHeight / 2 - 30});
    // The update takes no ratio of its own and fits to the one in the state, so the new ratio has
    // to be set first.
    state->setCameraRatio(0);
    controller->updateOutFocusViewForRatio();
    const float newHeight = SPXCameraViewLayout::previewSizeWithCameraRatio(0).height;
    EXPECT_EQ(state->outFocusScreenCircleCenter(), (Point{100, newHeight / 2 + 40}));
    // The band moves along with the circle even though the circle is the type in use, and x stays
    // at 100 for both.
    EXPECT_EQ(state->outFocusScreenLinearPosition(), (Point{100, newHeight / 2 - 30}));
    EXPECT_EQ(controller->outFocusView()->imageAreaRect().size.height, newHeight);
}

TEST_F(SPXLiveFXControllerTest, AppliedAnswerAndResets) {
    struct Case {
        // For the type -1 is none and 0 is already the circle, whereas for the vignetting both -1
        // and 0 count as off.
        int type, vignetting;
        bool edited;
    } cases[] = {{-1, 0, false}, {-1, -1, false}, {-1, 3, true}, {0, 0, true}, {2, 0, true}};
    for (const auto& c : cases) {
        // The state is set directly, past the controller, so the answer has to come from the state
        // as it is at the time of asking.
        state->setOutFocusingType(c.type);
        state->setSelectedVignettingId(c.vignetting);
        EXPECT_EQ(controller->isFXEdited(), c.edited) << c.type << " " << c.vignetting;
    }

    state->setSelectedVignettingId(0);
    controller->resetVignetting();
    // The reset writes -1, not 0, and reports it even though 0 already counted as off. The exact
    // match also shows that the loop above caused no calls.
    EXPECT_EQ(camera->calls, std::vector<std::string>{"vignetting -1"});

    controller->changeOutfocusType(1);
    // Drops the "init" and "type 1" entries, leaving the reset's own report to compare.
    camera->calls.clear();
    controller->resetOutFocus();
    EXPECT_EQ(camera->calls, std::vector<std::string>{"type -1"});
    EXPECT_EQ(state->outFocusingType(), -1);
}

TEST_F(SPXLiveFXControllerTest, ShowAndHideLeavesNoneAndFacesAlone) {
    // No overlay yet: it is made (with the state's none) and stays hidden.
    controller->showAndHideOutfocusView();
    auto overlay = controller->outFocusView();
    ASSERT_TRUE(overlay);
    // Hidden layers are checked one by one because the overlay itself exists and covers the
    // screen.
    EXPECT_TRUE(overlay->circleLayer()->isHidden());
    EXPECT_TRUE(overlay->linearLayer()->isHidden());

    controller->changeOutfocusType(2);
    // Lets whatever the type change put on screen finish, so the checks after it see the effect of
    // showAndHideOutfocusView alone. Type 2 shows neither the circle nor the band.
    run(2.0);
    controller->showAndHideOutfocusView();
    EXPECT_TRUE(overlay->circleLayer()->isHidden());
    EXPECT_TRUE(overlay->linearLayer()->isHidden());

    // A circle shows at once and fades after half a second.
    controller->changeOutfocusType(0);
    run(2.0);
    controller->showAndHideOutfocusView();
    EXPECT_FALSE(overlay->circleLayer()->isHidden());
    // Checked before time moves on: the circle is at full opacity straight away, with no fade in.
    EXPECT_EQ(overlay->circleLayer()->opacity(), 1);
    // Two seconds cover the half-second wait and the fade; afterwards the layer is really hidden,
    // not just transparent.
    run(2.0);
    EXPECT_TRUE(overlay->circleLayer()->isHidden());
}

TEST_F(SPXLiveFXControllerTest, AnOverlayMadeLaterTakesTheStatesBand) {
    // A second controller with no delegate. It shares nothing with the fixture's controller but
    // the camera state, so what the later overlay shows must have come through there.
    auto first = std::make_shared<SPXLiveFXController>();
    first->changeOutfocusType(1);
    first->outFocusView()->setLinearCenterPosition({70, 90});
    first->outFocusView()->setScreenLinearWidth(120);
    first->outFocusView()->refreshOutfocusView();
    // Without this step the state would keep the default band from the type change, and the later
    // overlay would have no way to learn of 70, 90 and 120.
    first->applyOutfocusToStatusManager();
    const auto p1 = state->outFocusP1();

    // The fixture's controller makes its overlay here, on first need, and no type change is asked
    // of it: type 1 comes from the state.
    controller->showAndHideOutfocusView();
    auto overlay = controller->outFocusView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->outFocusingType(), 1);
    EXPECT_EQ(overlay->linearLayer()->position(), (Point{70, 90}));
    EXPECT_FLOAT_EQ(overlay->screenLinearWidth(), 120);
    // The fractional point matches the state's exactly, so the new overlay agrees with it in both
    // the screen and the fractional form.
    EXPECT_EQ(overlay->linearLayerPoints()[0], p1);
}

}  // namespace
