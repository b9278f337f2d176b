// The beauty controller without a screen or bridge: which edit mode each panel presents, the
// levels the panels' sliders write into the operation model (skin in the right array, face only
// in the chosen areas, eyes as a pair), the face areas changing under set levels, and the
// sliders put back where a restored model's levels came from.
#include "beauty/SPXBeautyController.h"
#include "beauty/SPXBeautyControllerDelegate.h"
#include "beauty/SPXBeautySkinCareController.h"
#include "beauty/SPXBeautyStaticControlDelegate.h"

#include <gtest/gtest.h>

#include "beauty/SPXBeautyEditContext.h"
#include "beauty/SPXBeautyEyesController.h"
#include "beauty/SPXBeautyEyesMenuView.h"
#include "beauty/SPXBeautyFaceController.h"
#include "beauty/SPXBeautyFaceMenuView.h"
#include "beauty/SPXBeautyImageEditViewDelegate.h"
#include "beauty/SPXBeautySkinController.h"
#include "beauty/SPXBeautySkinMenuView.h"
#include "beauty/SPXBeautyStaticController.h"
#include "beauty/SPXBeautyToneController.h"
#include "editkit/SPXOperationModel.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"

using platform::graphics::Rect;

namespace spx_beauty_controller_test {

// Drives the controller with no hub: the second argument of create is left empty, and the panels
// are laid out in a bare container view. Tests move a panel's slider through lift() and then read
// the result back with left() and right(), which ask the controller for its operation model on
// each call and so show the levels as they stand at that moment.
class SPXBeautyControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock goes in before the controller is created, so that code asking for the
        // time during set-up already gets the clock the test controls.
        platform::dispatch::Clock::setClock(clock);
        controller = SPXBeautyController::create(context, {});
        controller->setupSubMenuViews(container, 300);
    }
    // The controller is dropped first, while the shared animation, application, run loop and clock
    // are still those it ran with. These are process-wide, so without the resets their state would
    // carry over into the next test.
    void TearDown() override {
        controller.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    // Imitates a finger leaving the slider: the value is placed first because the handlers of the
    // touch-up event read it from the slider. Where a test needs a balance slider moved as well,
    // it calls setValue on that one and lets the lift of the strength slider carry both into the
    // model.
    static void lift(const std::shared_ptr<platform::ui::Slider>& slider, float value) {
        slider->setValue(value);
        slider->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    }
    int left(int type) const { return controller->operationModel()->getLeftLevelForOperationType(type); }
    int right(int type) const { return controller->operationModel()->getRightLevelForOperationType(type); }
    std::shared_ptr<SPXBeautyFaceMenuView> face() const { return controller->faceController()->faceMenuView(); }
    std::shared_ptr<SPXBeautyEyesMenuView> eyes() const { return controller->eyesController()->eyesMenuView(); }

    // These objects are made with the fixture, so they exist before SetUp runs. GoogleTest builds
    // a new fixture for each test, which gives each one its own clock, context and container.
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<SPXBeautyEditContext> context = std::make_shared<SPXBeautyEditContext>();
    std::shared_ptr<platform::ui::View> container = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 160});
    std::shared_ptr<SPXBeautyController> controller;
};

}  // namespace spx_beauty_controller_test
using namespace spx_beauty_controller_test;

// Each row pairs a controller mode with the edit mode it must give. Modes 0 to 5 have their own
// rows, while 7 and -1 stand for values outside that range and must fall back to 1, the same
// answer as for mode 0.
TEST(SPXBeautyControllerModes, EachPanelPresentsItsEditMode) {
    const int expected[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 5}, {4, 7}, {5, 8}, {7, 1}, {-1, 1}};
    for (const auto& row : expected)
        EXPECT_EQ(SPXBeautyController::imageEditModeForControllerMode(row[0]), row[1]) << "controller mode " << row[0];
}

TEST(SPXBeautyControllerHub, AnyHubAnsweringTheControlInterfaceServesTheControllerAndItsPanels) {
    // The smallest hub that satisfies the interface: it reports a fixed mode and ignores the other
    // two calls. The controller takes it through that interface, so nothing may depend on the
    // concrete hub class.
    struct Hub : SPXBeautyStaticControlDelegate {
        // The answer 4 can be recognised later: no tab is opened in this test, so the controller
        // can report 4 only by asking the hub.
        int currentBeautyControllerMode() const override { return 4; }
        void transitMainMenuHorizontal_show(bool, bool) override {}
        void setWarningIcon_isShow(unsigned, bool) override {}
    };
    auto hub = std::make_shared<Hub>();
    auto context = std::make_shared<SPXBeautyEditContext>();
    auto controller = SPXBeautyController::create(context, hub);
    EXPECT_EQ(controller->currentBeautyControllerMode(), 4);
    EXPECT_EQ(controller->skinController()->controlDelegate(), hub);
    EXPECT_EQ(controller->skinCareController()->controlDelegate(), hub);
    EXPECT_EQ(controller->touchPanelController()->controlDelegate(), hub);
}

// Skin levels go into the right side with the left kept at 0, whereas face and eyes fill both
// sides from a strength and a balance. The expected numbers fit one rule: both sides get the
// strength, and the side the balance leans to gets its distance from 50 on top. Strength 30 at
// balance 20 gives left 30 + 30 = 60 and right 30.
TEST_F(SPXBeautyControllerTest, PanelSlidersWriteTheirLevelsIntoTheModel) {
    const auto skin = controller->skinController()->skinMenuView();
    ASSERT_EQ(skin->superview(), container);
    lift(skin->brightenSlider(), 20);
    lift(skin->smoothenSlider(), 55);
    EXPECT_EQ(left(SPXBeautyOperationTypeWhitening), 0);
    EXPECT_EQ(right(SPXBeautyOperationTypeWhitening), 20);
    EXPECT_EQ(right(SPXBeautyOperationTypeSmoothing), 55);

    // The balance is placed before the lift because the levels are worked out from both sliders
    // when the strength slider is released.
    face()->lRStrengthSlider()->setValue(20);
    lift(face()->slimmingSlider(), 30);
    // Face and chin are the areas chosen on a new controller, as no selection has been made here.
    // Both must get the same pair of levels.
    for (int type : {SPXBeautyOperationTypeFace, SPXBeautyOperationTypeChin}) {
        EXPECT_EQ(left(type), 60) << type;
        EXPECT_EQ(right(type), 30) << type;
    }
    // One sum covers both sides, since a slimming level on either of them would raise it above 0.
    EXPECT_EQ(left(SPXBeautyOperationTypeHead) + right(SPXBeautyOperationTypeHead), 0) << "not a chosen area";

    // Here the balance leans the other way: 70 is 20 past the middle, so the right eye gets 30 +
    // 20 = 50 and the left keeps the strength of 30.
    eyes()->eyesLrStrengthSlider()->setValue(70);
    lift(eyes()->enlargeEyesSlider(), 30);
    EXPECT_EQ(left(SPXBeautyOperationTypeEyes), 30);
    EXPECT_EQ(right(SPXBeautyOperationTypeEyes), 50);
}

TEST_F(SPXBeautyControllerTest, ANewEditContextReachesEveryPanel) {
    // Stands in for the screen and records the edit modes it is asked to present, in order. The
    // other calls of the interface do nothing.
    struct Screen : SPXBeautyImageEditViewDelegate {
        std::vector<int> editModes;
        void setEditMode(SPXBeautyEditMode mode) override { editModes.push_back(mode); }
        void bringEditMenuViewToFront() override {}
        void setBeautyFilteredImage_completion(const std::shared_ptr<platform::graphics::Image>&,
                                               std::function<void()>) override {}
        void beautyTouchControllerDidChangeTouchMode(int) override {}
        void beautyTouchControllerDidCancelTouchMode(int) override {}
        void beautyTouchControllerDidFinishTouchMode(int) override {}
        void beautyController_didSelectBeautyControllerMode(SPXBeautyController&, int) override {}
    };
    auto other = std::make_shared<SPXBeautyEditContext>();
    auto screen = std::make_shared<Screen>();
    auto screenController = std::make_shared<platform::ui::ViewController>();
    // The delegate and the view controller are set before the context is handed over, so the
    // panels receive one that already has its screen.
    other->setEditViewDelegate(screen);
    other->setViewController(screenController);
    controller->setEditContext(other);
    // The tone tab asks the new context's screen to present it.
    controller->handleEditMenuChanged(5);
    // Comparing the whole list checks more than the value 8, which is the edit mode for controller
    // mode 5: it also fails if the mode were presented twice or if changing the context presented
    // one by itself.
    EXPECT_EQ(screen->editModes, std::vector<int>{8});
    EXPECT_EQ(controller->skinController()->editContext(), other);
    EXPECT_EQ(controller->faceController()->editContext(), other);
    EXPECT_EQ(controller->eyesController()->editContext(), other);
    EXPECT_EQ(controller->touchPanelController()->editContext(), other);
    EXPECT_EQ(controller->skinCareController()->editContext(), other);
    EXPECT_EQ(controller->toneController()->editContext(), other);
    // The tone menu stays with a context that has a screen, and goes with one that has none.
    ASSERT_TRUE(controller->toneController()->toneMenuView());
    // This context has neither a delegate nor a view controller. The tone menu built for the
    // earlier screen must therefore be let go when the context changes.
    const auto withoutScreen = std::make_shared<SPXBeautyEditContext>();
    controller->setEditContext(withoutScreen);
    EXPECT_FALSE(controller->toneController()->toneMenuView());
}

// Starts with face and chin at 40, then chooses flags 0 and 3, which are head and chin. Head gains
// the level, chin keeps it and face falls back to 0; the cheekbone, flag 1, was not chosen before
// or after and stays at 0.
TEST_F(SPXBeautyControllerTest, ChangedFaceAreasTakeTheLevelsAndTheOthersLoseThem) {
    lift(face()->slimmingSlider(), 40);
    controller->faceController()->updateSlimmingAreaForSelect({true, false, false, true});
    // The callback is made by hand, after the new selection is in place, because it is passed
    // nothing but the face controller and has to find the chosen areas there.
    controller->beautyFaceControllerDidChangeSlimmingFaceArea(*controller->faceController());
    EXPECT_EQ(right(SPXBeautyOperationTypeHead), 40);
    EXPECT_EQ(right(SPXBeautyOperationTypeChin), 40);
    EXPECT_EQ(right(SPXBeautyOperationTypeFace), 0);
    EXPECT_EQ(right(SPXBeautyOperationTypeCheekbone), 0);
}

TEST(SPXBeautyControllerWhitening, TheAutomaticLevelFollowsTheDominantColoursLuma) {
    // Plain pictures: their dominant colour is their colour, a grey's luma its own level.
    struct Case {
        std::uint32_t argb;
        int level;
    } cases[] = {
        {0xFFFFFFFFu, 10}, {0xFFB3B3B3u, 10},  // 179/255 = 0.702: at least 0.7
        {0xFFB2B2B2u, 20},                     // 178/255 = 0.698
        {0xFF4D4D4Du, 20},                     // 77/255 = 0.302: at least 0.3
        {0xFF4C4C4Cu, 30},                     // 76/255 = 0.298
        {0xFF000000u, 30},
        {0xFFFFFF00u, 10},  // yellow: 0.299 + 0.587 = 0.886
        {0xFF0000FFu, 30},  // blue: 0.114
    };
    for (const Case& c : cases) {
        // Prints the colour in hexadecimal with a failure, so that the case can be found in the
        // table.
        SCOPED_TRACE(::testing::Message() << std::hex << c.argb);
        auto image = platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(8, 8, c.argb));
        EXPECT_EQ(SPXBeautyController::getWhiteningValue(image), c.level);
    }
    // With no picture there is no colour to measure, and the middle level is the answer.
    EXPECT_EQ(SPXBeautyController::getWhiteningValue(nullptr), 20);
}

// Runs the slider arithmetic backwards. The smaller of the two levels is the strength, and the
// difference moves the balance away from 50 towards the larger side. Eyes at 30 and 50 give
// strength 30 and balance 50 + 20 = 70; the cheekbone at 60 and 30 gives strength 30 and balance
// 50 - 30 = 20.
TEST_F(SPXBeautyControllerTest, SlidersReturnToWhereARestoredModelsLevelsCameFrom) {
    auto model = std::make_shared<SPXOperationModel>();
    // Skin levels are stored on the right with 0 on the left, as the skin sliders write them, so
    // the sliders must be restored from the right side.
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
    // The null model comes after a full one on purpose: the sliders hold 30, 20 and 70 at this
    // point, so the zeros and the centred 50s prove a real reset and not values left from the
    // start.
    EXPECT_EQ(skin->brightenSlider()->value(), 0);
    EXPECT_EQ(face()->slimmingSlider()->value(), 0);
    EXPECT_EQ(face()->lRStrengthSlider()->value(), 50);
    EXPECT_EQ(eyes()->eyesLrStrengthSlider()->value(), 50);
    EXPECT_EQ(controller->faceController()->faceSlimSelection(), (std::array<bool, 4>{false, true, false, false}));
}

namespace spx_beauty_controller_test {

// The controller on a screen's root view with the real tool hub, no bridge: what the floating
// controls do as tabs change, undo is held and the original is shown.
class SPXBeautyControllerOnScreenTest : public ::testing::Test {
protected:
    // The order matters. The context gets its screen and photo view before the hub and the
    // controller are built on it, and the hub sets up its menu before its editMenuView() is passed
    // on as the parent of the panels. The last argument, 358, is the top of the row of floating
    // controls, as the frames checked below show.
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        screen->view()->setFrame(Rect{0, 0, 320, 568});
        context->setViewController(screen);
        context->setStagePhotoView(photo);
        hub = std::make_shared<SPXBeautyStaticController>(context, std::weak_ptr<SPXBeautyStatusManager>{});
        hub->setupMenuInView(screen->view());
        controller = SPXBeautyController::create(context, hub);
        // The hub serves twice, as the control delegate given at creation and as the controller's
        // delegate. This second link is weak, so the fixture's own pointer has to keep the hub
        // alive.
        controller->setDelegate(std::weak_ptr<SPXBeautyControllerDelegate>(hub));
        controller->setupSubMenuViews(hub->editMenuView(), 358);
    }
    // The controller goes before the hub it talks to, and the process-wide state is reset after
    // both.
    void TearDown() override {
        controller.reset();
        hub.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::Application::sharedApplication().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    // Goes through a tab change in three steps: the controller prepares, the hub switches, the
    // controller finishes. The controller takes its current mode from the hub, so the hub must
    // have switched before the last step for that step to see the new mode. The switch is not
    // animated, which lets a test check the result at once.
    void openTab(int mode) {
        controller->handleEditMenuPreprocessing(mode);
        hub->changeSubMenu_animated(mode, false);
        controller->handleEditMenuChanged(mode);
    }
    // Builds a recogniser with no target and an empty action and passes it straight to the
    // controller's handler, so no touches or waiting are needed. The state must be set to Began
    // before the call, as that is how the handler learns that the hold has started.
    void holdUndo() {
        auto press = std::make_shared<platform::ui::LongPressGestureRecognizer>(
            std::weak_ptr<platform::foundation::Object>{}, "handleUndoButtonLongPress:",
            [](platform::ui::GestureRecognizer&) {});
        press->setState(platform::ui::GestureRecognizerState::Began);
        controller->handleUndoButtonLongPress(*press);
    }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::ViewController> screen = std::make_shared<platform::ui::ViewController>();
    std::shared_ptr<platform::ui::ImageView> photo = std::make_shared<platform::ui::ImageView>(Rect{0, 0, 320, 408});
    std::shared_ptr<SPXBeautyEditContext> context = std::make_shared<SPXBeautyEditContext>();
    std::shared_ptr<SPXBeautyStaticController> hub;
    std::shared_ptr<SPXBeautyController> controller;
};

}  // namespace spx_beauty_controller_test

// Undo and redo are hidden on tab 5 alone, and the face control shows on tabs 0 to 2. The cases
// run on one controller without a reset between them, and the last goes back to tab 0 to show that
// controls hidden by tab 5 return.
TEST_F(SPXBeautyControllerOnScreenTest, TabsDecideWhichFloatingControlsShow) {
    struct Case {
        int mode;
        bool undoShown, faceControlShown;
    };
    for (const Case& c : {Case{0, true, true}, Case{1, true, true}, Case{2, true, true}, Case{3, true, false},
                          Case{4, true, false}, Case{5, false, false}, Case{0, true, true}}) {
        SCOPED_TRACE(c.mode);
        openTab(c.mode);
        EXPECT_EQ(controller->currentBeautyControllerMode(), c.mode);
        EXPECT_EQ(!controller->undoRedoWrapperView()->isHidden(), c.undoShown);
        EXPECT_EQ(!controller->undoRedoWrapperView()->isHidden(), c.undoShown);
        EXPECT_EQ(!controller->faceControlButton()->isHidden(), c.faceControlShown);
        EXPECT_TRUE(controller->moveAreaButton()->isHidden()) << "only with a touch tool";
    }
}

TEST_F(SPXBeautyControllerOnScreenTest, TheFloatingRowHasTheUndoRedoGroupWhoseProgressTakesTheButtonsPlace) {
    // One 32-point row: face control at the left, reset and the 78-point group in the middle,
    // show original at the right.
    const auto group = controller->undoRedoWrapperView();
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->isHidden()) << "hidden until a panel shows";
    // The row is 320 points wide. The face control starts 7 from the left and the last button ends
    // at 313, 7 from the right. The group spans 121 to 199, so its middle is at 160, the middle of
    // the screen, and the reset button ends at 118, 3 points before it.
    EXPECT_EQ(controller->faceControlButton()->frame(), (Rect{7, 358, 32, 32}));
    EXPECT_EQ(controller->beautyInitializationButton()->frame(), (Rect{86, 358, 32, 32}));
    EXPECT_EQ(group->frame(), (Rect{121, 358, 78, 32}));
    const Rect original = controller->showOriginalButton()->frame();
    EXPECT_FLOAT_EQ(original.origin.x + original.size.width, 313);
    EXPECT_GE(original.size.width, 54);
    // The group has two children that trade places: this container, which holds both buttons, and
    // the progress view. Looking the buttons up by tag and comparing the pointers proves that they
    // are the controller's own buttons.
    const auto container = group->viewWithTag(SPXBeautyController::kUndoRedoContainerTag);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->viewWithTag(SPXBeautyController::kUndoButtonTag), controller->undoButton());
    EXPECT_EQ(container->viewWithTag(SPXBeautyController::kRedoButtonTag), controller->redoButton());
    // The two buttons fill the 78 points exactly: a 1-point edge, 37 for undo, a gap of 2, 37 for
    // redo and another 1-point edge. In height it is 1 + 30 + 1 = 32.
    EXPECT_EQ(controller->undoButton()->frame(), (Rect{1, 1, 37, 30}));
    EXPECT_EQ(controller->redoButton()->frame(), (Rect{40, 1, 37, 30}));
    EXPECT_TRUE(controller->undoButton()->backgroundImageForState(platform::ui::kControlStateNormal) ||
                controller->undoButton()->imageForState(platform::ui::kControlStateNormal))
        << "the skin's arrow, not a word";
    const auto progress = group->viewWithTag(SPXBeautyController::kProgressViewTag);
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isHidden());
    // Eight frames that differ from one to the next, so the spinner visibly turns.
    const auto spinner = std::dynamic_pointer_cast<platform::ui::ImageView>(progress);
    ASSERT_TRUE(spinner);
    const auto& frames = spinner->animationImages();
    ASSERT_EQ(frames.size(), 8u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& a = frames[i]->CGImage();
        // The index wraps, so at i = 7 the last frame is compared with the first. That is the
        // joint where the animation repeats, and two equal pictures there would make the spinner
        // seem to pause.
        const auto& b = frames[(i + 1) % frames.size()]->CGImage();
        ASSERT_TRUE(a && b);
        EXPECT_NE(a->copyData(), b->copyData()) << "frames " << i + 1 << " and " << (i + 1) % 8 + 1 << " alike";
    }
    // A tab has to be open first, since the group as a whole is hidden until then. After that,
    // showing progress swaps the two children and leaves the group itself visible.
    openTab(0);
    EXPECT_FALSE(group->isHidden());
    controller->showProgressView(true);
    EXPECT_FALSE(progress->isHidden());
    EXPECT_TRUE(container->isHidden());
    controller->showProgressView(false);
    EXPECT_TRUE(progress->isHidden());
    EXPECT_FALSE(container->isHidden());
}

TEST_F(SPXBeautyControllerOnScreenTest, HeldUndoOffersTheResetExceptOverToneUntilTheNextChange) {
    openTab(0);
    EXPECT_TRUE(controller->beautyInitializationButton()->isHidden());
    holdUndo();
    // One hold sets the count straight to the number of undos that brings up the reset, without
    // that many single presses.
    EXPECT_EQ(controller->continuousUndoCount(), SPXBeautyController::kUndosBeforeReset);
    EXPECT_FALSE(controller->beautyInitializationButton()->isHidden());
    // Tone hides the button but does not withdraw the offer: the move to tab 1 brings it back
    // without another hold.
    openTab(5);  // tone has its own Reset in that row
    EXPECT_TRUE(controller->beautyInitializationButton()->isHidden());
    openTab(1);
    EXPECT_FALSE(controller->beautyInitializationButton()->isHidden());
    // A level set by lifting a finger is a new change: the offer and the count end.
    const auto slider = controller->faceController()->faceMenuView()->slimmingSlider();
    slider->setValue(10);
    slider->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_TRUE(controller->beautyInitializationButton()->isHidden());
    EXPECT_EQ(controller->continuousUndoCount(), 0);
}

// The manual clock stands still unless a test advances it, so a press and release in a row last 0
// seconds and count as quick. A press that lasts exactly 0.3 seconds is already a hold and sets
// the count back from 1 to 0.
TEST_F(SPXBeautyControllerOnScreenTest, ShowOriginalSwapsThePhotoWhileHeldAndCountsQuickPresses) {
    openTab(0);
    const auto retouched =
        platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(4, 4, 0xff808080));
    photo->setImage(retouched);
    controller->handleShowOriginalButtonDown();
    EXPECT_NE(photo->image(), retouched) << "the working photo while held";
    EXPECT_TRUE(controller->undoRedoWrapperView()->isHidden());
    controller->handleShowOriginalButtonUp();
    // Pointers are compared, so the release must put back the same image object that was showing
    // before the press.
    EXPECT_EQ(photo->image(), retouched);
    EXPECT_FALSE(controller->undoRedoWrapperView()->isHidden());
    EXPECT_EQ(controller->showOriginalButtonTapCount(), 1);
    // A press of 0.3 s or longer is a hold, not a quick press: the count starts again.
    controller->handleShowOriginalButtonDown();
    clock->advance(0.3);
    controller->handleShowOriginalButtonUp();
    EXPECT_EQ(controller->showOriginalButtonTapCount(), 0);
    // Over the tone tab undo and redo stay hidden after the release.
    openTab(5);
    // The release must respect the open tab: tab 0 got its undo group back above, while here the
    // group stays hidden and the tone panel's own reset button remains on show.
    controller->handleShowOriginalButtonDown();
    controller->handleShowOriginalButtonUp();
    EXPECT_TRUE(controller->undoRedoWrapperView()->isHidden());
    EXPECT_FALSE(controller->toneController()->resetButton()->isHidden());
}
