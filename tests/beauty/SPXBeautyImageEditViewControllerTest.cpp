// The beauty screen's roads with the real editor, bridge and engine: the opening (face, first
// automatic retouch, the block ended), a skin slider re-rendering, Done handing the retouched
// photo to the editor, Close handing back nothing, and a screen that cannot open.
#include "beauty/SPXBeautyImageEditViewController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "BeautyTestSupport.h"
#include "app/AppDelegate.h"
#include "app/SPXNavigationController.h"
#include "beauty/SPXBeautyFaceCanvas.h"
#include "beauty/SPXBeautyFaceRecognitionFailView.h"
#include "beauty/SPXBeautyFaceSettingMenuView.h"
#include "beauty/SPXBeautyToneController.h"
#include "beauty/SPXBeautyToneMenuView.h"
#include "beauty/SPXBeautyTooltip.h"
#include "beauty/SPXBeautyTouchCanvas.h"
#include "beauty/SPXBeautyTouchCorrectionMenuView.h"
#include "beauty/SPXImageBeautyHelper.h"
#include "beauty/SPXImageEditStatusManager.h"
#include "editkit/SPXCanvasScrollView.h"
#include "editkit/SPXOperationModel.h"
#include "editkit/SPXImageEditContext.h"
#include "editkit/SPXImageFilterEffect.h"
#include "editor/SPXImageEditViewController.h"
#include "editor/SPXStaticController.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXFilterOpacityMenuView.h"
#include "filters/SPXImageFilterHelper.h"
#include "filters/SPXStaticFXMenuView.h"
#include "filters/SPXStaticFilterController.h"
#include "filters/SPXStaticFilterTableView.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerAnimationEngine.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXStrokeLabel.h"
#include "support/Waits.h"

using platform::dispatch::RunLoop;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::Application;

namespace {

// Looks at the direct subviews of the windows, so an alert placed deeper in a view tree is not
// counted. Hidden alerts are left out, which lets a test check that a question went away as well
// as that it came.
int alertsOnScreen() {
    int count = 0;
    for (const auto& window : Application::sharedApplication().windows())
        for (const auto& view : window->subviews())
            if (std::dynamic_pointer_cast<SPXCustomAlertView>(view) && !view->isHidden()) ++count;
    return count;
}

// Compares the bytes exactly, with no tolerance. That suits results that must be the very same
// render, such as an undo that renders again from the same base. Where a JPEG or a second engine
// lies in between, the tests use meanDifference with a limit instead.
bool samePixels(const std::shared_ptr<Image>& a, const std::shared_ptr<Image>& b) {
    return SPXFilterHelper::bitmapFromImage_alphaPremultiply(a, false) ==
           SPXFilterHelper::bitmapFromImage_alphaPremultiply(b, false);
}

// The mean absolute difference of two same-sized images' bytes; infinity when sizes differ.
double meanDifference(const std::shared_ptr<Image>& a, const std::shared_ptr<Image>& b) {
    const auto x = SPXFilterHelper::bitmapFromImage_alphaPremultiply(a, false);
    const auto y = SPXFilterHelper::bitmapFromImage_alphaPremultiply(b, false);
    // The huge value makes a "less than" check fail when a bitmap is missing or has another size,
    // and it keeps the division below away from zero. For equal sizes, bytes 10, 20 against 14, 20
    // give (4 + 0) / 2 = 2.
    if (x.size() != y.size() || x.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); ++i) sum += std::abs(int(x[i]) - int(y[i]));
    return sum / double(x.size());
}

// Holds one editor, the router and at most one beauty screen at a time. A test calls openEditor,
// then openBeauty, then waits for render 1, the automatic retouch; after that it drives the
// controls and waits for higher render totals. Time passes through run(), which turns the main
// loop. The shared objects behind the screens outlive a test, so both SetUp and TearDown reset
// them.
class SPXBeautyImageEditViewControllerTest : public ::testing::Test {
protected:
    // The manual clock goes in before the window and the router are made, so what they start
    // already runs on it. The resets come first because a window or photo left from another test
    // would otherwise be found by alertsOnScreen or by the editor.
    void SetUp() override {
        beautytest::resetEngine();
        platform::dispatch::Clock::setClock(clock);
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        router = std::make_shared<SPXNavigationController>();
    }
    // The order matters. The screen goes first, then the bridge's queue is drained while the
    // editor still owns the helper, and after that the editor goes. Without the wait a render
    // could still be using the engine when resetEngine runs at the end. The null checks serve
    // tests that open no editor. The clock is taken out after the animations and the loop that
    // used it.
    void TearDown() override {
        beauty.reset();
        if (editor && editor->imageBeautyHelper()) (void)editor->imageBeautyHelper()->waitUntilAllOperationsAreFinished();
        editor.reset();
        router.reset();
        window.reset();
        platform::ui::ViewAnimation::resetForTesting();
        platform::ui::LayerAnimationEngine::shared().resetForTesting();
        Application::sharedApplication().resetForTesting();
        platform::photos::PhotoLibrary::resetForTesting();
        RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
        beautytest::resetEngine();
    }

    // The photo is set before the view loads, as source and as crop image, so the editor starts
    // with both. The cascade directory follows the loading, when the helper is there to take it,
    // and must be set before openBeauty, since the opening looks for a face.
    void openEditor(const std::shared_ptr<Image>& photo) {
        editor = std::make_shared<SPXImageEditViewController>();
        editor->init();
        editor->setIsAlbumImage(true);
        editor->setSaveSourceImage(photo);
        editor->setCropImage(photo);
        window->setRootViewController(editor);
        editor->loadViewIfNeeded();
        run(1.0);
        editor->imageBeautyHelper()->setCascadeDirectoryForTesting(beautytest::cascadeDirectory());
    }
    // The router's beauty road up to the end of the opening.
    void openBeauty() {
        // Taken before the router acts, because the router starts a block on touches. Tests
        // compare with this number later to see that the blocks begun and ended are balanced.
        ignoreBefore = Application::sharedApplication().ignoringInteractionEventsCountForTesting();
        router->imageEditViewControllerDidSelectBeautyMode(editor.get());
        run(0.1);
        beauty = std::dynamic_pointer_cast<SPXBeautyImageEditViewController>(editor->presentedViewController());
        ASSERT_NE(beauty, nullptr);
        // An ASSERT here leaves just this helper and the test body goes on, so callers check
        // waitForRenders themselves afterwards. The extra second lets the start animation reach
        // its zoom of 1.1.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return beauty->isOpeningFinished(); }, 60));
        run(1.0);
    }
    // The editor's filter segment, a look from its strip (the beam look), and the look on the
    // stage; the filter tool is returned.
    std::shared_ptr<SPXStaticFilterController> chooseLook() {
        // Returns null when the hub, the tool or its filter list is not there, and callers assert
        // on that. The strip is driven by position while kBeamLook is a filter id, so the position
        // is looked up and kept in lookIndex for the test that needs the look's pattern.
        auto hub = editor->staticController();
        auto tool = hub ? hub->staticFilterController() : nullptr;
        if (!tool || !tool->filterManager()) return nullptr;
        hub->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentFilter);
        run(1.0);
        lookIndex = tool->filterManager()->filterIndexForFilterID(kBeamLook);
        tool->filterStrip()->selectFilterForIndex_animated(lookIndex, false);
        waitForFilter();
        return tool;
    }
    // The filter helper's renders, and their results on the main queue.
    void waitForFilter() {
        // A result delivered on the main queue can start another render, so one wait is not
        // enough. A round drains the helper's queue and then turns the loop for 0.2 s to deliver;
        // three rounds follow such a chain three renders deep.
        for (int i = 0; i < 3; ++i) {
            (void)editor->filterHelper()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit);
            run(0.2);
        }
    }
    std::shared_ptr<Image> stageImage() { return editor->editContext()->stagePhotoView->image(); }
    // The count is the total since the screen opened, not the number still to come, so a test
    // passes 2 for the first render after the opening. More renders than asked for also satisfy
    // it; tests that care compare renderCount exactly. After 60 seconds it gives up and returns
    // false.
    bool waitForRenders(int count) {
        return RunLoop::main().runUntil([&] { return beauty->renderCount() >= count; }, 60);
    }
    // The hand-back is over when the editor presents nothing any more. The condition turns the
    // loop 0.1 s at a time itself, so animations and queued results go on between two looks.
    bool waitForHandBack() {
        return RunLoop::main().runUntil([&] {
            run(0.1);
            return editor->presentedViewController() == nullptr;
        }, 60);
    }
    // Stands for lifting the finger: the value is set and touch-up is sent, without a
    // value-changed event. It so takes the road that renders at once, not the one that waits for
    // the slider to rest for half a second.
    static void release(const std::shared_ptr<platform::ui::Slider>& slider, float value) {
        slider->setValue(value);
        slider->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    }
    void run(double seconds) { RunLoop::main().runFor(seconds); }
    int ignoreCount() { return Application::sharedApplication().ignoringInteractionEventsCountForTesting(); }
    std::shared_ptr<SPXBeautyStatusManager> status() {
        return std::dynamic_pointer_cast<SPXBeautyStatusManager>(
            SPXImageEditStatusManager::sharedManager()->beautyStatusManager());
    }

    // Installed in SetUp. Tests that measure how long a button is held move it with advance(),
    // which passes time without turning the main loop.
    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>();
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<SPXNavigationController> router;
    std::shared_ptr<SPXImageEditViewController> editor;
    std::shared_ptr<SPXBeautyImageEditViewController> beauty;
    // The count of open touch blocks before the router's own. Equal to it means touches are free
    // again; one more means a single block is open, such as a slide or a photo on its way back.
    int ignoreBefore = 0;
    static constexpr int kBeamLook = 46;
    int lookIndex = -1;
};

// Tests using this photo rely on a face being found in it; those that need the no-face road load
// the coffee photo instead. A file that cannot be read gives null, which some tests assert on
// before they open the editor.
std::shared_ptr<Image> portrait() {
    return Image::imageWithContentsOfFile(snapora::testing::fixturePath("camera/portrait-astronaut.png").string());
}

}  // namespace

TEST_F(SPXBeautyImageEditViewControllerTest, OpeningRetouchesThenSliderAndDoneHandTheResultToTheEditor) {
    auto photo = portrait();
    ASSERT_TRUE(photo);
    openEditor(photo);
    // Read before the visit, because Done replaces the editor's crop image. It is the untouched
    // photo for the comparisons below, and the handed-back result must have its size.
    const auto working = editor->cropImageForBeauty();
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    EXPECT_EQ(ignoreCount(), ignoreBefore) << "the first preview ends the router's block";
    EXPECT_FALSE(status()->isFirstBeautyStartAnimation());
    EXPECT_NEAR(beauty->canvasScrollView()->zoomScale(), 1.1f, 0.01f) << "the start animation";
    // The automatic levels: whitening 10 from a dominant-colour luma of 0.7, 20 from 0.3, else
    // 30; smoothing 40; shown on the sliders.
    const auto dominant = UIImageSPXAdditions::mostColor(working);
    // Worked out from the photo itself, so the expected level follows the fixture. A dominant grey
    // of 0.5 gives a luma of 0.5 and so whitening 20; one of 0.8 gives 10.
    const float luma = 0.299f * dominant.red() + 0.587f * dominant.green() + 0.114f * dominant.blue();
    const int whitening = luma >= 0.7f ? 10 : luma >= 0.3f ? 20 : 30;
    EXPECT_EQ(beauty->operationModel()->getRightLevelForOperationType(SPXBeautyOperationTypeWhitening), whitening);
    EXPECT_EQ(beauty->operationModel()->getRightLevelForOperationType(SPXBeautyOperationTypeSmoothing), 40);
    EXPECT_EQ(beauty->smoothingSlider()->value(), 40);
    auto firstPreview = beauty->photoView()->image();
    ASSERT_TRUE(firstPreview);
    EXPECT_FALSE(samePixels(firstPreview, working)) << "the first preview is retouched";
    // The automatic retouch does not count as an edit: changes are measured from the state the
    // opening left, not from the untouched photo.
    EXPECT_FALSE(beauty->isBeautyEdited());

    // Lifting the finger renders at once.
    release(beauty->smoothingSlider(), 90);
    ASSERT_TRUE(waitForRenders(2));
    EXPECT_EQ(beauty->operationModel()->getRightLevelForOperationType(SPXBeautyOperationTypeSmoothing), 90);
    EXPECT_FALSE(samePixels(beauty->photoView()->image(), firstPreview));
    EXPECT_TRUE(beauty->isBeautyEdited());
    // Taken before Done, while it is still the newest render. With a neutral tone and no filter,
    // the handed-back photo must match it byte for byte.
    const auto lastRender = editor->imageBeautyHelper()->beautyAppliedImage();

    beauty->doneButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // A second tap before the hand-back ends must not start another one. An extra block it left
    // behind would show in the touch count at the end.
    beauty->doneButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);  // ignored
    ASSERT_TRUE(waitForHandBack());
    run(1.0);
    EXPECT_TRUE(status()->isBeautified());
    EXPECT_TRUE(status()->isFirstBeautyStartAnimation()) << "the editor re-arms the start animation";
    auto result = editor->cropImage();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), working->size());
    EXPECT_TRUE(samePixels(result, lastRender)) << "the last render, neutral tone, no filter";
    // Router, opening and hand-back each block touches on the way; the count is back where it was
    // when every block was ended once.
    EXPECT_EQ(ignoreCount(), ignoreBefore);
}

// The hub makes the beauty controller as the screen loads and hands it the working photo on a
// global queue: the bridge holds the photo while the main loop has not turned once since, and the
// visit then goes on as usual.
TEST_F(SPXBeautyImageEditViewControllerTest, TheHubHandsTheWorkingPhotoToTheBridgeOffTheMainThread) {
    auto photo = portrait();
    ASSERT_TRUE(photo);
    openEditor(photo);
    const auto working = editor->cropImageForBeauty();
    const auto helper = editor->imageBeautyHelper();
    // Cleared first, so that finding the working photo there later proves this screen handed it
    // over and that it is not left from an earlier step.
    helper->setBeautyAppliedImage(nullptr);
    // Built by hand, not through the router, so the test can stop between loading the view and
    // turning the main loop. Delegate, data source and helper are therefore set here, and before
    // the view loads, since loading starts the hand-over.
    beauty = std::make_shared<SPXBeautyImageEditViewController>(working, nullptr);
    beauty->setDelegate(std::dynamic_pointer_cast<SPXBeautyImageEditViewControllerDelegate>(editor));
    beauty->setDataSource(std::dynamic_pointer_cast<SPXBeautyImageEditViewControllerDataSource>(editor));
    beauty->setBeautyHelper(editor->beautyHelper());
    beauty->loadViewIfNeeded();
    // Waits by sleeping and leaves the main loop alone. A hand-over queued on the main thread
    // could not run during this wait and the pointer would stay null. The check after it gives the
    // verdict, as the wait's own outcome is not looked at.
    snapora::testing::sleepUntil([&] { return helper->beautyAppliedImage() == working; });
    EXPECT_EQ(helper->beautyAppliedImage(), working) << "the photo waits for the main loop";
    // Presenting comes after the check because the steps that follow turn the loop. The opening
    // must then end and render as usual although the photo came early.
    editor->presentViewController_animated_completion(beauty, false);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return beauty->isOpeningFinished(); }, 60));
    EXPECT_TRUE(waitForRenders(1)) << "no retouch followed the hand-over";
}

TEST_F(SPXBeautyImageEditViewControllerTest, UndoAndRedoWalkTheVisitsHistory) {
    auto photo = portrait();
    openEditor(photo);
    const auto working = editor->cropImageForBeauty();
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    EXPECT_TRUE(beauty->undoButton()->isEnabled()) << "the automatic levels can be taken back";
    EXPECT_FALSE(beauty->redoButton()->isEnabled());
    const auto automatic = beauty->photoView()->image();
    release(beauty->smoothingSlider(), 80);
    ASSERT_TRUE(waitForRenders(2));
    // The three entries are the untouched photo, the automatic levels and smoothing 80. Two undos
    // walk back to the first and two redos return to the last, so the render totals below go from
    // 3 to 6.
    EXPECT_EQ(beauty->historyManager()->historyCount(false), 3);

    auto tap = [](const std::shared_ptr<platform::ui::Button>& b) {
        b->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    };
    tap(beauty->undoButton());
    ASSERT_TRUE(waitForRenders(3));
    EXPECT_EQ(beauty->smoothingSlider()->value(), 40);
    // Undo renders again from the same base with the same levels, so the bytes must match the
    // first preview exactly.
    EXPECT_TRUE(samePixels(beauty->photoView()->image(), automatic));
    EXPECT_TRUE(beauty->redoButton()->isEnabled());
    tap(beauty->undoButton());
    ASSERT_TRUE(waitForRenders(4));
    EXPECT_TRUE(samePixels(beauty->photoView()->image(), working)) << "back to the untouched photo";
    EXPECT_EQ(beauty->whiteningSlider()->value(), 0);
    tap(beauty->redoButton());
    ASSERT_TRUE(waitForRenders(5));
    tap(beauty->redoButton());
    ASSERT_TRUE(waitForRenders(6));
    // Gives the controls time to settle after the render was counted, before the sliders and
    // buttons are read at the newest entry.
    run(0.5);
    EXPECT_EQ(beauty->smoothingSlider()->value(), 80);
    EXPECT_FALSE(beauty->redoButton()->isEnabled());
}

TEST_F(SPXBeautyImageEditViewControllerTest, ToneTabTonesPreviewsAndDoneKeepsTheTone) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    const auto helper = editor->imageBeautyHelper();
    beauty->selectTab(5);
    const auto& tone = beauty->toneController();
    EXPECT_FALSE(tone->toneMenuView()->isHidden());
    EXPECT_FALSE(tone->resetButton()->isHidden());
    EXPECT_TRUE(beauty->undoRedoWrapperView()->isHidden()) << "tone is outside the history";
    // Opening the tab alone is no edit; the flag must turn with the slider change below.
    EXPECT_FALSE(beauty->isBeautyEdited());

    // Warm 20: the preview is re-toned at once, without a retouch render.
    const auto retouched = beauty->photoView()->image();
    auto slider = tone->toneMenuView()->toneSlider();
    slider->setValue(20);
    slider->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    // Waits for another image object, not for a render total, since toning adds no render. The
    // count staying at 1 shows that the tone was laid over the retouch already there.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return beauty->photoView()->image() != retouched; }, 60));
    EXPECT_EQ(beauty->renderCount(), 1);
    // The slider's 20 is expected to arrive as a tone of 0.05, with saturation and contrast at
    // their neutral 1. The tone is applied to the helper's image, which itself stays without it;
    // toning the preview instead would add up with repeated changes.
    EXPECT_TRUE(samePixels(beauty->photoView()->image(),
                           helper->image_tone_saturation_contrast(helper->beautyAppliedImage(), 0.05f, 1, 1)));
    EXPECT_TRUE(beauty->isBeautyEdited()) << "a tone change alone asks before Close";

    // A retouch render afterwards keeps the tone on the preview.
    beauty->selectTab(0);
    EXPECT_TRUE(tone->resetButton()->isHidden());
    EXPECT_FALSE(beauty->undoRedoWrapperView()->isHidden());
    release(beauty->smoothingSlider(), 90);
    ASSERT_TRUE(waitForRenders(2));
    const auto lastRender = helper->beautyAppliedImage();
    const auto toned = helper->image_tone_saturation_contrast(lastRender, 0.05f, 1, 1);
    // The render total can be reached before the toned preview is on the stage, so the wait looks
    // at the pixels. Slider 90 changes the retouch, and the same 0.05 must lie on the new one.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return samePixels(beauty->photoView()->image(), toned); }, 60));

    beauty->doneButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForHandBack());
    run(1.0);
    EXPECT_TRUE(samePixels(editor->cropImage(), toned)) << "Done hands back beauty and tone";
    // The bridge's last render carries no tone, so a Done that simply passed it on would match it
    // and fail here.
    EXPECT_FALSE(samePixels(editor->cropImage(), lastRender));
    EXPECT_EQ(ignoreCount(), ignoreBefore);
}

TEST_F(SPXBeautyImageEditViewControllerTest, ATouchToolsPageLowersTheMinimumZoomWhereNearUnitZoomsSnapAndKeepThePhotoSize) {
    openEditor(portrait());  // square: at least as wide as the canvas, so the page makes room
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    beauty->selectTab(3);
    run(0.4);
    beauty->chooseTouchTool(SPXBeautyTouchModeSlimming);
    ASSERT_TRUE(beauty->isBeautyTouchMode());
    run(0.5);  // the page slides in
    // The help holds the photo's touches while it shows, so it is closed before the zoom is tried.
    // The second after it covers the zoom to the face; a zoom still running would disturb the
    // scales set below.
    beauty->touchApplyDetailPage()->tapHelpOkButton();
    run(1.0);
    const auto& scroll = beauty->canvasScrollView();
    EXPECT_FLOAT_EQ(scroll->minimumZoomScale(), 0.9f);
    EXPECT_FLOAT_EQ(scroll->contentInset().left, 16) << "5 % of the canvas width";

    // A pinch passing 0.97 while growing, or 1.15 while shrinking, lands on 1.0; others stay.
    struct Step {
        float from, to, expected;
    };
    // The first call only sets where the pinch comes from, as the snap depends on the direction:
    // 0.97 coming from 0.9 becomes 1.0, and so does 1.15 coming from 1.3. 1.25 and 0.94 lie too
    // far off, and 1.1 coming from 1.0 moves away. That case stays last, because the checks after
    // the loop need the zoom at 1.1.
    for (const Step& step : {Step{0.9f, 0.97f, 1.0f}, Step{1.3f, 1.15f, 1.0f}, Step{1.3f, 1.25f, 1.25f},
                             Step{0.9f, 0.94f, 0.94f}, Step{1.0f, 1.1f, 1.1f}}) {
        SCOPED_TRACE(testing::Message() << step.from << " to " << step.to);
        scroll->setZoomScale_animated(step.from, false);
        scroll->setZoomScale_animated(step.to, false);
        EXPECT_FLOAT_EQ(scroll->zoomScale(), step.expected);
    }
    // At 1.1 the stage's views show at their own size, centred on the visible area, the touch
    // canvas with the photo; at 1.5 they are back to the zoom.
    const auto offset = scroll->contentOffset();
    // Moves the stage a little, so the views must follow the scroll and not just stand where the
    // zoom left them.
    scroll->setContentOffset(platform::graphics::Point{offset.x + 4, offset.y + 2});
    ASSERT_TRUE(beauty->isStageCompensatedForTesting());
    const auto visible = scroll->contentOffset();
    // The canvas is 320 by 408, so 160 and 204 lead from the visible corner to its middle, and
    // dividing by 1.1 turns screen points into the stage's own. An offset of (20, 30) gives about
    // (163.6, 212.7).
    const platform::graphics::Point centre{(visible.x + 160) / 1.1f, (visible.y + 204) / 1.1f};
    for (const auto& view : {std::static_pointer_cast<platform::ui::View>(beauty->photoView()),
                             std::static_pointer_cast<platform::ui::View>(beauty->touchCanvas())}) {
        // The scale of 1 / 1.1 cancels the scroll view's 1.1, so the photo shows at its own size.
        // That is why the label reads x1.0 while the scroll view's zoom is 1.1.
        EXPECT_NEAR(view->layer()->transform().scaleX(), 1 / 1.1f, 1e-4);
        EXPECT_NEAR(view->layer()->position().x, centre.x, 1e-3);
        EXPECT_NEAR(view->layer()->position().y, centre.y, 1e-3);
    }
    EXPECT_EQ(beauty->zoomScaleLabel()->text(), "x1.0");
    scroll->setZoomScale_animated(1.5f, false);
    // Sets the offset it already has, so the stage is placed anew at 1.5 without moving. The
    // compensation must be gone completely: scale 1 and the frame back to the full canvas.
    scroll->setContentOffset(scroll->contentOffset());
    EXPECT_FALSE(beauty->isStageCompensatedForTesting());
    EXPECT_FLOAT_EQ(beauty->photoView()->layer()->transform().scaleX(), 1);
    EXPECT_EQ(beauty->photoView()->frame(), (Rect{0, 0, 320, 408}));

    // Leaving the tool brings the panels' minimum of 1.0 back; near-unit zooms no longer snap.
    beauty->touchCancelButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(1.0);
    ASSERT_FALSE(beauty->isBeautyTouchMode());
    EXPECT_FLOAT_EQ(scroll->minimumZoomScale(), 1.0f);
    EXPECT_FLOAT_EQ(scroll->contentInset().left, 0);
    scroll->setZoomScale_animated(1.3f, false);
    // The same pinch from 1.3 to 1.15 that landed on 1.0 with the tool open now stays where it
    // ends.
    scroll->setZoomScale_animated(1.15f, false);
    EXPECT_FLOAT_EQ(scroll->zoomScale(), 1.15f);
    EXPECT_FALSE(beauty->isStageCompensatedForTesting());
}

TEST_F(SPXBeautyImageEditViewControllerTest, TouchToolStrokesUndoRedoAndOkMakeANewBase) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    const auto helper = editor->imageBeautyHelper();
    const auto levelsResult = helper->beautyAppliedImage();
    // Counted before the tool opens. Strokes go into the touch history, so after OK this one must
    // have grown by exactly one commit entry, however many strokes were drawn.
    const int normalEntries = beauty->historyManager()->historyCount(false);
    beauty->selectTab(3);
    run(0.4);  // the panel's slide ignores touches
    beauty->chooseTouchTool(SPXBeautyTouchModeVolumize);
    ASSERT_TRUE(beauty->isBeautyTouchMode());
    const auto page = beauty->touchApplyDetailPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(beauty->touchOkButton(), page->okButton());
    EXPECT_FALSE(beauty->touchOkButton()->isEnabled()) << "nothing touched yet";
    // The page slides in from the right over 0.4 s while the bottom menu leaves to the left;
    // touches wait, and the help comes once the page is in place.
    const auto menu = beauty->staticController()->editMenuView();
    const auto panel = beauty->touchController()->subMenuView();
    // Frames hold the end values as soon as the slide starts; where the views are on the way is
    // read from their presentation layers. Both are checked, because a jump without animation
    // would give the same frames.
    EXPECT_EQ(page->view()->frame().origin.x, 0) << "the page's end place";
    EXPECT_EQ(menu->frame().origin.x, -320);
    run(0.2);
    const float halfway = page->view()->layer()->presentationLayer()->frame().origin.x;
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 320);
    EXPECT_LT(menu->layer()->presentationLayer()->frame().origin.x, 0);
    EXPECT_GT(menu->layer()->presentationLayer()->frame().origin.x, -320);
    EXPECT_FALSE(panel->isHidden()) << "the panel's menu leaves with it";
    EXPECT_EQ(ignoreCount(), ignoreBefore + 1) << "touches wait for the slide";
    EXPECT_FALSE(page->isHelpPopupShown());
    // Brings the time since the start to 0.5 s, past the slide's 0.4 s. The block on touches must
    // be gone and the help may show now.
    run(0.3);
    EXPECT_EQ(ignoreCount(), ignoreBefore);
    EXPECT_TRUE(panel->isHidden());
    // The panel's menu is put back at 0 once hidden, ready to be shown again, while the bottom
    // menu stays at -320 until the page closes.
    EXPECT_EQ(panel->frame().origin.x, 0);
    EXPECT_EQ(menu->frame().origin.x, -320) << "the bottom menu stays aside while the page is open";
    // The tool's first use shows its help, which holds the photo's touches until closed.
    ASSERT_TRUE(page->isHelpPopupShown());
    EXPECT_FALSE(beauty->touchCanvas()->isUserInteractionEnabled());
    // "Original" and the undo-redo group step away while the help shows.
    EXPECT_TRUE(beauty->undoRedoWrapperView()->isHidden());
    EXPECT_TRUE(beauty->showOriginalButton()->isHidden());
    page->tapHelpOkButton();
    EXPECT_TRUE(beauty->touchCanvas()->isUserInteractionEnabled());
    run(0.6);
    EXPECT_FALSE(beauty->undoRedoWrapperView()->isHidden());
    EXPECT_FALSE(beauty->showOriginalButton()->isHidden());
    // A touch on the undo-redo group's plate is not a stroke.
    {
        const auto group = beauty->undoRedoWrapperView();
        // Two points from the left edge at half height is on the plate but beside its buttons. A
        // null view in the conversion gives window coordinates, which the touch is made with.
        const auto onGroup = std::make_shared<platform::ui::Touch>(
            window, group->convertPoint_toView({2, group->bounds().size.height / 2}, nullptr), 0);
        EXPECT_FALSE(beauty->beautyController()->beautyTouchController_shouldReceiveTouch(*beauty->touchController(), *onGroup));
        const auto offGroup = std::make_shared<platform::ui::Touch>(window, platform::graphics::Point{160, 250}, 0);
        EXPECT_TRUE(beauty->beautyController()->beautyTouchController_shouldReceiveTouch(*beauty->touchController(), *offGroup));
    }

    // A tap on the canvas (its centre, wherever the zoom put it) applies one volumize touch.
    const auto& canvas = beauty->touchCanvas();
    // The start zoom has moved and enlarged the canvas, so its middle is converted to window
    // coordinates; a fixed point on screen could land elsewhere on the photo.
    const auto centre = canvas->convertPoint_toView(
        {canvas->bounds().size.width / 2, canvas->bounds().size.height / 2}, nullptr);
    platform::ui::EventInjector::tap(centre, window);
    ASSERT_TRUE(waitForRenders(2));
    run(0.3);
    const auto stroked = helper->beautyAppliedImage();
    EXPECT_FALSE(samePixels(stroked, levelsResult)) << "the touch changed the photo";
    EXPECT_TRUE(beauty->touchOkButton()->isEnabled());
    ASSERT_TRUE(beauty->undoButton()->isEnabled());

    // Undo re-applies the remaining strokes (none) from the touch base; redo draws the stroke again.
    beauty->undoButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForRenders(3));
    // With no strokes left, the render from the touch base must give back the photo the tool was
    // opened on, byte for byte. OK is off again because there is nothing to commit.
    EXPECT_TRUE(samePixels(helper->beautyAppliedImage(), levelsResult));
    EXPECT_FALSE(beauty->touchOkButton()->isEnabled());
    beauty->redoButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForRenders(4));
    EXPECT_TRUE(samePixels(helper->beautyAppliedImage(), stroked));

    // OK: the touched photo is base image 1, the levels restart at zero, one commit entry.
    beauty->touchOkButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // OK blocks touches while the photo is committed, so the wait is for the end of that block and
    // not for a render total.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ignoreCount() == ignoreBefore; }, 60));
    EXPECT_FALSE(beauty->isBeautyTouchMode());
    // The page leaves to the right and the bottom menu comes back with the panel's menu.
    run(0.5);
    EXPECT_EQ(menu->frame().origin.x, 0);
    EXPECT_EQ(page->view()->frame().origin.x, 320);
    EXPECT_FALSE(page->view()->superview());
    EXPECT_FALSE(beauty->touchApplyDetailPage());
    EXPECT_FALSE(panel->isHidden());
    EXPECT_FALSE(beauty->doneButton()->isHidden());
    // The levels are part of the new base image now. The sliders therefore restart at 0 while the
    // picture stays the same; levels left in place would be applied a second time.
    EXPECT_EQ(beauty->historyManager()->historyCount(false), normalEntries + 1);
    EXPECT_EQ(beauty->smoothingSlider()->value(), 0);
    EXPECT_TRUE(samePixels(helper->beautyAppliedImage(), stroked));
    EXPECT_TRUE(beauty->isBeautyEdited());

    // Undo takes the commit back: the working image with the automatic levels again.
    const int renders = beauty->renderCount();
    beauty->undoButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForRenders(renders + 1));
    // The commit entry is left, so both the older base and the levels that belonged to it must
    // return together: the untouched photo with smoothing 40.
    EXPECT_TRUE(samePixels(helper->beautyAppliedImage(), levelsResult));
    EXPECT_EQ(beauty->smoothingSlider()->value(), 40);
    // Redo loads base image 1 back from Caches (kept as a JPEG), with no levels on it.
    beauty->redoButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForRenders(renders + 2));
    // JPEG loses a little, so the bytes cannot match exactly and a mean difference below 2 is
    // accepted. The next check keeps that limit honest: the photo must also be nearer to the
    // stroked one than to the one without the stroke.
    EXPECT_LT(meanDifference(helper->beautyAppliedImage(), stroked), 2.0);
    EXPECT_GT(meanDifference(helper->beautyAppliedImage(), levelsResult), meanDifference(helper->beautyAppliedImage(), stroked));
}

TEST_F(SPXBeautyImageEditViewControllerTest, TouchCancelAfterAStrokeRestoresThePhotoAndLevels) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    const auto helper = editor->imageBeautyHelper();
    const auto levelsResult = helper->beautyAppliedImage();
    const auto levels = beauty->operationModel();
    beauty->selectTab(3);
    beauty->chooseTouchTool(SPXBeautyTouchModeSlimming);
    run(0.5);  // the page slides in
    beauty->touchApplyDetailPage()->tapHelpOkButton();
    const auto& canvas = beauty->touchCanvas();
    // Measured in the canvas's own coordinates, so the drag of 30 points is along the photo; the
    // conversion below applies the zoom.
    const float w = canvas->bounds().size.width, h = canvas->bounds().size.height;
    // Slimming ignores a tap; a drag pushes.
    platform::ui::EventInjector::tap(canvas->convertPoint_toView({w / 2, h / 2}, nullptr), window);
    run(0.5);
    // The total stays at the opening's 1, so the tap was dropped. The drag after it makes render
    // 2.
    EXPECT_EQ(beauty->renderCount(), 1);
    platform::ui::EventInjector::drag(canvas->convertPoint_toView({w / 2, h / 2}, nullptr),
                                      canvas->convertPoint_toView({w / 2 + 30, h / 2}, nullptr), 0.3, window);
    ASSERT_TRUE(waitForRenders(2));
    run(0.3);
    EXPECT_FALSE(samePixels(helper->beautyAppliedImage(), levelsResult));
    // Cancel asks first; its Close button discards the stroke.
    beauty->touchCancelButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.5);
    ASSERT_EQ(alertsOnScreen(), 1);
    EXPECT_TRUE(beauty->isBeautyTouchMode()) << "nothing happens before the answer";
    std::shared_ptr<SPXCustomAlertView> alert;
    // Keeps the last alert found, hidden or not. The check above has made sure that exactly one is
    // showing.
    for (const auto& w : Application::sharedApplication().windows())
        for (const auto& v : w->subviews())
            if (auto a = std::dynamic_pointer_cast<SPXCustomAlertView>(v)) alert = a;
    ASSERT_TRUE(alert);
    const auto page = beauty->touchApplyDetailPage();
    ASSERT_TRUE(page);
    // The right button is the one that discards the stroke. Render 3 below brings the earlier
    // photo back, and until then the page stays and touches wait.
    alert->tapRightButton();
    EXPECT_EQ(ignoreCount(), ignoreBefore + 1) << "input waits while the photo comes back";
    // The page stays in place under the indicator until the photo from before the tool is back,
    // then slides out.
    EXPECT_TRUE(page->view()->superview());
    EXPECT_EQ(page->view()->frame().origin.x, 0);
    EXPECT_TRUE(beauty->touchController()->isApplyDetailViewShown());
    ASSERT_TRUE(waitForRenders(3));
    run(0.5);
    EXPECT_FALSE(page->view()->superview());
    EXPECT_FALSE(beauty->touchApplyDetailPage());
    EXPECT_FALSE(beauty->isBeautyTouchMode());
    EXPECT_TRUE(samePixels(helper->beautyAppliedImage(), levelsResult));
    EXPECT_TRUE(beauty->operationModel()->isEqual(levels.get()));
    EXPECT_TRUE(beauty->doneButton()->isEnabled());
    EXPECT_EQ(ignoreCount(), ignoreBefore);

    // A stroke undone before Cancel (no question asked): the levels come back all the same, and
    // Done with them; a later slider change renders on the untouched base, not on the touch base.
    beauty->chooseTouchTool(SPXBeautyTouchModeSlimming);
    run(1.0);  // the zoom to the face
    // The bubble would take the next touch for itself, so it is closed before the drag; otherwise
    // no stroke would be drawn and render 4 would not come.
    SPXBeautyTooltip::sharedObject()->dismissTooltip();  // the later use's help bubble
    run(0.5);
    platform::ui::EventInjector::drag(canvas->convertPoint_toView({w / 2, h / 2}, nullptr),
                                      canvas->convertPoint_toView({w / 2 + 30, h / 2}, nullptr), 0.3, window);
    ASSERT_TRUE(waitForRenders(4));
    run(0.3);
    // Render 4 is the stroke, 5 this undo and 6 the photo brought back by Cancel. With no stroke
    // left there is nothing to lose, so Cancel asks nothing, but it still has to restore the
    // levels.
    beauty->undoButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForRenders(5));
    beauty->touchCancelButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_FALSE(beauty->touchController()->isApplyDetailViewShown()) << "nothing to ask: the page closes at once";
    ASSERT_TRUE(waitForRenders(6));
    run(0.5);
    EXPECT_EQ(alertsOnScreen(), 0);
    EXPECT_FALSE(beauty->isBeautyTouchMode());
    EXPECT_TRUE(beauty->operationModel()->isEqual(levels.get()));
    EXPECT_TRUE(beauty->doneButton()->isEnabled());
    // Sets the level the slider already shows. Rendered on the untouched base that must give the
    // earlier result again; on the touch base, which already contains the levels, smoothing 40
    // would come on top of smoothing 40.
    release(beauty->smoothingSlider(), 40);
    ASSERT_TRUE(waitForRenders(7));
    EXPECT_TRUE(samePixels(helper->beautyAppliedImage(), levelsResult)) << "the levels were applied twice";
    EXPECT_EQ(ignoreCount(), ignoreBefore);
}

TEST_F(SPXBeautyImageEditViewControllerTest, TouchCancelWhoseRenderBringsNothingStillGivesInputBack) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    const auto helper = editor->imageBeautyHelper();
    const auto levelsResult = helper->beautyAppliedImage();
    beauty->selectTab(3);
    beauty->chooseTouchTool(SPXBeautyTouchModeSlimming);
    run(0.5);  // the page slides in
    beauty->touchApplyDetailPage()->tapHelpOkButton();
    run(1.0);  // the zoom to the face
    const auto& canvas = beauty->touchCanvas();
    const float w = canvas->bounds().size.width, h = canvas->bounds().size.height;
    platform::ui::EventInjector::drag(canvas->convertPoint_toView({w / 2, h / 2}, nullptr),
                                      canvas->convertPoint_toView({w / 2 + 30, h / 2}, nullptr), 0.3, window);
    ASSERT_TRUE(waitForRenders(2));
    run(0.3);
    // The engine loses its photo: the next render brings nothing.
    ASSERT_TRUE(helper->waitUntilAllOperationsAreFinished());
    // Clears the photo in the engine directly, behind the bridge's back, so Cancel starts its
    // render as usual and gets no picture from it.
    BeautyEngineSetImage(nullptr, 0, 0, 0, 0, 0);
    beauty->touchCancelButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.5);
    std::shared_ptr<SPXCustomAlertView> alert;
    for (const auto& w : Application::sharedApplication().windows())
        for (const auto& v : w->subviews())
            if (auto a = std::dynamic_pointer_cast<SPXCustomAlertView>(v)) alert = a;
    ASSERT_TRUE(alert);
    alert->tapRightButton();
    EXPECT_EQ(ignoreCount(), ignoreBefore + 1);
    // The block is normally ended when the restored photo is shown. Here no photo arrives, so the
    // end of the render alone has to free the touches.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ignoreCount() == ignoreBefore; }, 60))
        << "input stays blocked after a render that brought nothing";
    EXPECT_FALSE(beauty->isBeautyTouchMode());
    // The kept levels render again on the base image, so the strokes leave the screen.
    ASSERT_TRUE(waitForRenders(4));
    run(0.3);
    EXPECT_TRUE(samePixels(helper->beautyAppliedImage(), levelsResult));
}

TEST_F(SPXBeautyImageEditViewControllerTest, PinchAndZoomButtonClicksCountInThePanelAndInAnOpenTouchTool) {
    TapsyTracker::resetForTesting();
    std::error_code ignored;
    // Removes clicks kept from an earlier run, which would be counted below. A file that is not
    // there is fine, so the error is dropped.
    std::filesystem::remove(TapsyTracker::talloFilePath(), ignored);
    TapsyTracker::sharedInstance()->setIsNotReachable(true);
    // Counts the recorded lines holding the key as a whole value: it must be followed by the end
    // of the line or by '&'. So "bty_tch.pinch" is found in "a=bty_tch.pinch&b=1" but not in
    // "a=bty_tch.pinched". The tracker has to be idle first, or a click still on its way would be
    // missed.
    auto clicks = [](const std::string& key) {
        auto tracker = TapsyTracker::sharedInstance();
        EXPECT_TRUE(tracker->waitUntilIdleForTesting(30));
        int count = 0;
        for (const auto& line : tracker->clickArray()) {
            const auto at = line.find(key);
            if (at != std::string::npos && (at + key.size() == line.size() || line[at + key.size()] == '&')) ++count;
        }
        return count;
    };
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    const auto& controller = beauty->beautyController();
    // Without a touch tool only the panel counts a pinch; the zoom buttons count nowhere.
    beauty->selectTab(1);
    controller->handlePinchGesture();
    controller->handleZoomInOutButton(true);
    EXPECT_EQ(clicks("bty_fac.pinch"), 1);
    EXPECT_EQ(clicks("bty_tsl.zoomoutbutton"), 0);
    beauty->selectTab(3);
    beauty->chooseTouchTool(SPXBeautyTouchModeSlimming);
    run(0.5);  // the page slides in
    beauty->touchApplyDetailPage()->tapHelpOkButton();
    // One pinch is expected in two places, the touch panel's area and the open tool's, while the
    // earlier one stays in the face panel's. The counts add up over the test, so the values below
    // include what came before.
    controller->handlePinchGesture();
    controller->handleZoomInOutButton(true);
    controller->handleZoomInOutButton(false);
    EXPECT_EQ(clicks("bty_tch.pinch"), 1);
    EXPECT_EQ(clicks("bty_tsl.pinch"), 1) << "the open tool's own area";
    EXPECT_EQ(clicks("bty_tsl.zoomoutbutton"), 1);
    EXPECT_EQ(clicks("bty_tsl.zoominbutton"), 1);
    // "Original" with a tool of the touch panel open counts in the tool's area; with a skin care
    // tool open it counts in the skin care panel's.
    controller->handleShowOriginalButtonDown();
    controller->handleShowOriginalButtonUp();
    EXPECT_EQ(clicks("bty_tsl.originalbutton"), 1);
    EXPECT_EQ(clicks("bty_tch.originalbutton"), 0);
    // Calls the page's cancel callback directly, as no stroke needs a question. The first tool
    // must be closed before the skin care tab opens its own.
    beauty->beautyTouchApplyDetailViewController_didCancel(*beauty->touchApplyDetailPage());
    run(0.6);
    beauty->selectTab(4);
    run(0.4);
    beauty->chooseTouchTool(SPXBeautyTouchModeDarkCircle);
    run(0.5);
    // The help shows on a tool's first use, which depends on what was remembered before, so it is
    // closed if it is there.
    if (beauty->touchApplyDetailPage()->isHelpPopupShown()) beauty->touchApplyDetailPage()->tapHelpOkButton();
    controller->handleShowOriginalButtonDown();
    controller->handleShowOriginalButtonUp();
    EXPECT_EQ(clicks("bty_skc.originalbutton"), 1);
    EXPECT_EQ(clicks("bty_sdk.originalbutton"), 0);
    // The tracker is shared and was told there is no network; resetting it keeps that from
    // reaching other tests.
    TapsyTracker::resetForTesting();
}

TEST(SPXBeautyImageEditViewControllerZoom, StepsGoToTheNextHalfFromTheNearestTenth) {
    struct Case {
        float zoom;
        bool in;
        float target;
    };
    // The zoom is rounded to a tenth and then goes to the next half strictly beyond it: 2.3 out
    // gives 2.0, but 2.0 out gives 1.5. 1.26 counts as 1.3 and goes in to 1.5. The targets 4.5 and
    // 0.5 lie outside the range the screen allows, so this function does not limit them; the
    // caller's zoom has to.
    for (const Case& c : {Case{2.3f, false, 2.0f}, Case{2.0f, false, 1.5f}, Case{1.2f, false, 1.0f},
                          Case{1.0f, true, 1.5f}, Case{1.2f, true, 1.5f}, Case{1.5f, true, 2.0f},
                          Case{1.26f, true, 1.5f}, Case{4.0f, true, 4.5f}, Case{1.0f, false, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.zoom << (c.in ? " in" : " out"));
        EXPECT_FLOAT_EQ(SPXBeautyImageEditViewController::zoomStepTarget(c.zoom, c.in), c.target);
    }
    EXPECT_EQ(SPXBeautyImageEditViewController::zoomScaleText(1.26f), "x1.3");
}

TEST_F(SPXBeautyImageEditViewControllerTest, ZoomButtonsStepAndShowOriginalComparesWhileHeld) {
    openEditor(portrait());
    const auto working = editor->cropImageForBeauty();
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    run(1.0);
    auto tap = [](const std::shared_ptr<platform::ui::Button>& b) {
        b->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    };
    tap(beauty->zoomInButton());  // 1.1 (the start animation) to 1.5
    run(0.5);
    EXPECT_NEAR(beauty->canvasScrollView()->zoomScale(), 1.5f, 1e-3);
    EXPECT_EQ(beauty->zoomScaleLabel()->text(), "x1.5");
    EXPECT_FALSE(beauty->zoomScaleLabel()->isHidden());
    // Outlined in translucent black so it reads over the photo.
    const auto stroked = std::dynamic_pointer_cast<SPXStrokeLabel>(beauty->zoomScaleLabel());
    ASSERT_TRUE(stroked);
    ASSERT_TRUE(stroked->strokeColor());
    EXPECT_EQ(*stroked->strokeColor(), platform::graphics::Color::white(0, 0.45f));
    // Makes 1.15 s since the tap: the fade has started but the label is not hidden yet. Another
    // 0.55 s takes it past the end of the fade.
    run(0.65);
    EXPECT_FALSE(beauty->zoomScaleLabel()->isHidden()) << "fading out from a second after the change";
    run(0.55);
    EXPECT_TRUE(beauty->zoomScaleLabel()->isHidden()) << "gone once faded";
    // The first tap goes from 1.5 to 1.0. The second aims at 0.5 and must leave the zoom at the
    // minimum of 1.0.
    tap(beauty->zoomOutButton());
    run(0.5);
    tap(beauty->zoomOutButton());
    run(0.5);
    EXPECT_NEAR(beauty->canvasScrollView()->zoomScale(), 1.0f, 1e-3);
    EXPECT_FALSE(beauty->zoomOutButton()->isEnabled()) << "at the minimum";
    EXPECT_TRUE(beauty->zoomInButton()->isEnabled());
    // A zoom from elsewhere (a pinch) keeps the touch radius in step: volumize 88 at zoom 2 is 44.
    beauty->canvasScrollView()->setZoomScale_animated(2.0f, false);
    run(0.2);
    EXPECT_NEAR(beauty->touchController()->getTargetSizeWithMode(SPXBeautyTouchModeVolumize), 44.0f, 1e-3);
    EXPECT_TRUE(beauty->zoomOutButton()->isEnabled());
    beauty->canvasScrollView()->setZoomScale_animated(1.0f, false);
    run(0.2);

    // Kept as an object, because releasing the button must put this very image back and not render
    // a new one.
    const auto preview = beauty->photoView()->image();
    beauty->showOriginalButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchDown);
    EXPECT_TRUE(samePixels(beauty->photoView()->image(), working)) << "the untouched photo while held";
    EXPECT_TRUE(beauty->undoRedoWrapperView()->isHidden());
    // Held for 0.1 s, the press counts as a quick tap and the tally goes to 1. The second press
    // lasts 0.5 s, which is a real look at the original and sets the tally back to 0.
    clock->advance(0.1);
    beauty->showOriginalButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(beauty->photoView()->image(), preview);
    EXPECT_FALSE(beauty->undoRedoWrapperView()->isHidden());
    EXPECT_EQ(beauty->showOriginalButtonTapCount(), 1);
    beauty->showOriginalButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchDown);
    clock->advance(0.5);
    beauty->showOriginalButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(beauty->showOriginalButtonTapCount(), 0) << "a long hold is no quick tap";
}

TEST(SPXBeautyImageEditViewControllerLevels, BalanceShiftsOneSide) {
    struct Case {
        float strength, balance;
        int left, right;
    };
    // A balance of 50 gives both sides the strength. Away from 50 one side gains the distance and
    // the other keeps the strength: 30 at balance 20 gives 30 + (50 - 20) = 60 on the left and 30
    // on the right, and balance 80 mirrors it. 49.5 is rounded to 50. At strength 0 and balance 0
    // the left side still gets 50.
    for (const Case& c : {Case{30, 50, 30, 30}, Case{30, 20, 60, 30}, Case{30, 80, 30, 60}, Case{40, 10, 80, 40},
                          Case{40, 100, 40, 90}, Case{49.5f, 50, 50, 50}, Case{0, 0, 50, 0}}) {
        SCOPED_TRACE(testing::Message() << c.strength << " / " << c.balance);
        EXPECT_EQ(SPXBeautyImageEditViewController::calculateLeftLevel(c.strength, c.balance), c.left);
        EXPECT_EQ(SPXBeautyImageEditViewController::calculateRightLevel(c.strength, c.balance), c.right);
    }
}

TEST_F(SPXBeautyImageEditViewControllerTest, FaceAndEyesPanelsWriteTheirLevelsAndUndoRestoresTheSliders) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    // The found face reaches the engine in its pixels: face and eye shaping change the preview.
    EXPECT_FALSE(beauty->slimmingSlider()->superview()->viewWithTag(SPXBeautyFaceRecognitionFailView::kTag));
    EXPECT_TRUE(beauty->tabButtons()[1]->viewWithTag(201)->isHidden()) << "no warning with a face";
    const auto opened = beauty->photoView()->image();
    beauty->selectTab(1);
    EXPECT_EQ(beauty->selectedTab(), 1);
    // Set without an event, so nothing renders yet. Releasing the slimming slider then reads both
    // sliders: strength 30 at balance 20 gives 60 on the left and 30 on the right.
    beauty->faceBalanceSlider()->setValue(20);
    release(beauty->slimmingSlider(), 30);
    ASSERT_TRUE(waitForRenders(2));
    EXPECT_FALSE(samePixels(beauty->photoView()->image(), opened)) << "slimming changed nothing";
    const auto& model = beauty->operationModel();
    for (int type : {SPXBeautyOperationTypeFace, SPXBeautyOperationTypeChin}) {
        EXPECT_EQ(model->getLeftLevelForOperationType(type), 60);
        EXPECT_EQ(model->getRightLevelForOperationType(type), 30);
    }
    EXPECT_EQ(model->getLeftLevelForOperationType(SPXBeautyOperationTypeHead), 0) << "not a default area";
    beauty->selectTab(2);
    // 48.9 is near enough to the middle to become 50. The release still renders, so the total goes
    // to 3 although the eyes are not changed yet.
    release(beauty->eyesBalanceSlider(), 48.9f);
    ASSERT_TRUE(waitForRenders(3));
    EXPECT_EQ(beauty->eyesBalanceSlider()->value(), 50) << "snapped to the centre";
    const auto slimmed = beauty->photoView()->image();
    // Balance 70 with strength 30 adds 20 to the right side, giving 30 and 50.
    beauty->eyesBalanceSlider()->setValue(70);
    release(beauty->enlargeEyesSlider(), 30);
    ASSERT_TRUE(waitForRenders(4));
    EXPECT_FALSE(samePixels(beauty->photoView()->image(), slimmed)) << "enlarging the eyes changed nothing";
    EXPECT_EQ(model->getLeftLevelForOperationType(SPXBeautyOperationTypeEyes), 30);
    EXPECT_EQ(model->getRightLevelForOperationType(SPXBeautyOperationTypeEyes), 50);
    beauty->undoButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForRenders(5));
    EXPECT_EQ(beauty->enlargeEyesSlider()->value(), 0);
    EXPECT_EQ(beauty->eyesBalanceSlider()->value(), 50);
    // The sliders are worked out backwards from the levels: the smaller one, 30, is the strength,
    // and the left side's lead of 30 puts the balance at 50 - 30 = 20. The eye levels are back at
    // zero, which reads as strength 0 and balance 50.
    EXPECT_EQ(beauty->slimmingSlider()->value(), 30) << "the face levels (60, 30) read back";
    EXPECT_EQ(beauty->faceBalanceSlider()->value(), 20);
}

TEST_F(SPXBeautyImageEditViewControllerTest, SliderRestRendersOnceAfterHalfASecond) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    // The changes come 0.3 s apart, and each starts the half second of rest again. After 0.9 s in
    // total there is still no render, as the last change is 0.3 s old.
    for (float v : {50.f, 60.f, 70.f}) {
        beauty->whiteningSlider()->setValue(v);
        beauty->whiteningSlider()->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
        run(0.3);
    }
    EXPECT_EQ(beauty->renderCount(), 1) << "no rest of 0.5 s yet";
    run(0.3);
    ASSERT_TRUE(waitForRenders(2));
    // A further second shows that the changes to 50 and 60 do not render late; the one render used
    // the last value, 70.
    run(1.0);
    EXPECT_EQ(beauty->renderCount(), 2);
    EXPECT_EQ(beauty->operationModel()->getRightLevelForOperationType(SPXBeautyOperationTypeWhitening), 70);
}

TEST_F(SPXBeautyImageEditViewControllerTest, APreviewEnablesDoneButOnlyTheRendersEndGivesCloseBack) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    release(beauty->smoothingSlider(), 90);
    ASSERT_TRUE(waitForRenders(2));
    run(0.5);
    ASSERT_TRUE(beauty->isBeautyEdited());
    EXPECT_TRUE(beauty->closeButton()->isEnabled());
    EXPECT_TRUE(beauty->doneButton()->isEnabled());

    // A render under way holds both; a preview meanwhile (a tone change) gives Done back, not Close.
    auto hub = beauty->staticController();
    // Reports the start of a render to the hub without starting one, so the state in between can
    // be looked at for as long as needed.
    hub->beautyControllerDidStartApplyingFilter();
    EXPECT_FALSE(beauty->closeButton()->isEnabled());
    EXPECT_FALSE(beauty->doneButton()->isEnabled());
    // Shows a preview the way a tone change does. Done may come back because there is a picture to
    // hand over, but a render still counts as running, so Close has to wait for its end.
    beauty->setBeautyFilteredImage_completion(beauty->photoView()->image(), nullptr);
    EXPECT_TRUE(beauty->doneButton()->isEnabled());
    EXPECT_FALSE(beauty->closeButton()->isEnabled()) << "a preview is not the end of a render";

    // The controller reports the end of its next render.
    release(beauty->smoothingSlider(), 70);
    ASSERT_TRUE(waitForRenders(3));
    run(0.5);
    EXPECT_TRUE(beauty->closeButton()->isEnabled());
    EXPECT_TRUE(beauty->doneButton()->isEnabled());
    EXPECT_EQ(ignoreCount(), ignoreBefore);
}

TEST_F(SPXBeautyImageEditViewControllerTest, CloseHandsBackNothingAndAsksOnlyAfterAChange) {
    auto photo = portrait();
    openEditor(photo);
    const auto before = editor->cropImage();
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));

    // After a change, Close asks first and the screen stays.
    release(beauty->smoothingSlider(), 70);
    ASSERT_TRUE(waitForRenders(2));
    beauty->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(1.0);
    EXPECT_EQ(alertsOnScreen(), 1);
    EXPECT_EQ(editor->presentedViewController(), beauty);
    // Takes the question away without answering it, so the screen stays open with its change.
    SPXCustomAlertView::hideAllCustomAlertView();
    run(1.0);

    // Back where the opening left it, nothing edited: Close leaves without asking.
    release(beauty->smoothingSlider(), 40);
    ASSERT_TRUE(waitForRenders(3));
    ASSERT_FALSE(beauty->isBeautyEdited());
    beauty->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForHandBack());
    run(1.0);
    EXPECT_EQ(alertsOnScreen(), 0);
    // Compares the objects: the editor must hold the very photo it had before the visit, not an
    // equal copy or a render.
    EXPECT_EQ(editor->cropImage(), before) << "the editor keeps its photo";
    EXPECT_FALSE(status()->isBeautified());
    EXPECT_EQ(ignoreCount(), ignoreBefore);
}

TEST_F(SPXBeautyImageEditViewControllerTest, ARenderFinishingAfterTheScreenHasGoneDoesNothing) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    const auto before = editor->cropImage();
    // Watches whether the screen really goes. A render on the queue that held a strong reference
    // would keep it alive after the dismissal and the reset below.
    std::weak_ptr<SPXBeautyImageEditViewController> weak = beauty;
    release(beauty->smoothingSlider(), 75);  // a render on the bridge's queue
    editor->dismissViewControllerAnimated_completion(false);
    beauty.reset();
    run(0.1);
    EXPECT_TRUE(weak.expired());
    // The render is left to finish after the screen is gone, and the loop then delivers its result
    // on the main queue. That result must find no screen and leave the editor's photo as it was.
    ASSERT_TRUE(editor->imageBeautyHelper()->waitUntilAllOperationsAreFinished());
    run(0.5);
    EXPECT_EQ(editor->cropImage(), before);
}

TEST_F(SPXBeautyImageEditViewControllerTest, AScreenWithoutAWorkingImageHandsBackAtOnce) {
    // Starts with a photo in place, so a null afterwards proves that the call came and carried
    // nothing. The counter shows that it came once.
    struct Owner : SPXBeautyImageEditViewControllerDelegate {
        int calls = 0;
        std::shared_ptr<Image> image = portrait();
        void beautyImageEditViewController_didFinishBeautifyingImage(platform::ui::ViewController*,
                                                                     const std::shared_ptr<Image>& i) override {
            ++calls;
            image = i;
        }
    };
    auto owner = std::make_shared<Owner>();
    auto& application = Application::sharedApplication();
    application.beginIgnoringInteractionEvents();  // as the router does
    auto screen = std::make_shared<SPXBeautyImageEditViewController>(nullptr, nullptr);
    screen->setDelegate(owner);
    screen->setBeautyHelper(std::make_shared<SPXImageBeautyHelper>(platform::graphics::Size{320, 320}));
    screen->loadViewIfNeeded();
    run(0.5);
    EXPECT_EQ(owner->calls, 1);
    EXPECT_EQ(owner->image, nullptr);
    EXPECT_TRUE(screen->isOpeningFinished());
    // The opening's block is ended; the hand-back's block waits for the owner's dismissal.
    EXPECT_EQ(application.ignoringInteractionEventsCountForTesting(), 1);
    application.endIgnoringInteractionEvents();
}

TEST_F(SPXBeautyImageEditViewControllerTest, TouchToolsSitInTheirPanelsInOneRowWithoutOverlapping) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    const auto& tools = beauty->touchToolButtons();
    ASSERT_EQ(tools.size(), 6u);
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    ASSERT_EQ(width, 320) << "the positions below are the 320-point screen's";
    // The touch tab's four tools at an integer gap, the skin-care tab's two in thirds.
    const float xs[] = {27, 100, 173, 246, (width - 95) / 3 + 4, 2 * (width - 95) / 3 + 44};
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE(m);
        EXPECT_FLOAT_EQ(tools[m]->frame().origin.x, xs[m]);
        EXPECT_EQ(tools[m]->frame().size, (platform::graphics::Size{47, 59}));
        // Tools 0 to 3 share one container and 4 and 5 another; that is what lets a tab show its
        // own tools by hiding the other container.
        EXPECT_EQ(tools[m]->superview(), tools[m < 4 ? 0 : 4]->superview());
    }
    EXPECT_NE(tools[0]->superview(), tools[4]->superview()) << "skin care has its own tab";
    beauty->selectTab(3);
    EXPECT_FALSE(tools[0]->superview()->isHidden());
    EXPECT_TRUE(tools[4]->superview()->isHidden());
    beauty->selectTab(4);
    EXPECT_TRUE(tools[0]->superview()->isHidden());
    EXPECT_FALSE(tools[4]->superview()->isHidden());
}

TEST_F(SPXBeautyImageEditViewControllerTest, ResetIsOfferedAfterFiveUndosAndRedoTakesItBack) {
    openEditor(portrait());
    const auto working = editor->cropImageForBeauty();
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    int renders = 1;
    // Six changes after the automatic levels give enough entries for five undos that stop short of
    // the history's start.
    for (float level : {50.f, 60.f, 70.f, 80.f, 90.f, 100.f}) {
        release(beauty->smoothingSlider(), level);
        ASSERT_TRUE(waitForRenders(++renders));
    }
    const auto edited = beauty->photoView()->image();
    auto tap = [](const std::shared_ptr<platform::ui::Button>& b) {
        b->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    };
    // Undo going off while changes lie behind the history's start (the ring pushed them out)
    // offers the reset at once.
    ASSERT_GT(beauty->historyManager()->historyIndex(false), 0);
    // Calls the history's report directly to stand for a full ring, instead of making enough
    // changes to fill it. The undo and reset buttons are put back by hand afterwards, so the loop
    // below starts from the usual state.
    beauty->beautyController()->beautyHistoryManager_enableUndoButton(beauty->historyManager().get(), false);
    EXPECT_FALSE(beauty->resetButton()->isHidden());
    EXPECT_FALSE(beauty->undoButton()->isEnabled());
    beauty->undoButton()->setEnabled(true);
    beauty->resetButton()->setHidden(true);
    // The undos go from 100 through 90, 80, 70 and 60 to 50. The reset button must stay hidden up
    // to the fifth, and smoothing 50 is the state that a redo after the reset has to bring back.
    for (int undo = 1; undo <= 5; ++undo) {
        SCOPED_TRACE(undo);
        EXPECT_TRUE(beauty->resetButton()->isHidden());
        tap(beauty->undoButton());
        ASSERT_TRUE(waitForRenders(++renders));
    }
    EXPECT_FALSE(beauty->resetButton()->isHidden()) << "five undos in a row offer the reset";
    beauty->selectTab(5);
    EXPECT_TRUE(beauty->resetButton()->isHidden()) << "the tone tab has its own reset there";
    beauty->selectTab(0);
    EXPECT_FALSE(beauty->resetButton()->isHidden());

    // Reset asks first, then returns the untouched photo with every slider at rest.
    tap(beauty->resetButton());
    run(0.5);
    std::shared_ptr<SPXCustomAlertView> alert;
    for (const auto& w : Application::sharedApplication().windows())
        for (const auto& v : w->subviews())
            if (auto a = std::dynamic_pointer_cast<SPXCustomAlertView>(v); a && !a->isHidden()) alert = a;
    ASSERT_TRUE(alert);
    alert->tapRightButton();
    ASSERT_TRUE(waitForRenders(++renders));
    run(0.3);
    EXPECT_TRUE(samePixels(beauty->photoView()->image(), working));
    EXPECT_EQ(beauty->whiteningSlider()->value(), 0);
    EXPECT_EQ(beauty->smoothingSlider()->value(), 0);
    EXPECT_TRUE(beauty->resetButton()->isHidden());
    // There is nothing to undo after the reset, but redo is on, since the reset itself can still
    // be taken back.
    EXPECT_FALSE(beauty->undoButton()->isEnabled());
    EXPECT_TRUE(beauty->redoButton()->isEnabled());

    // Redo right after takes the reset back: the state the undos had reached.
    tap(beauty->redoButton());
    ASSERT_TRUE(waitForRenders(++renders));
    // Redo leads to the level 50 the five undos had reached, not to the 100 from before them,
    // which is why the picture must differ from both the untouched photo and the last edit.
    EXPECT_EQ(beauty->smoothingSlider()->value(), 50);
    EXPECT_FALSE(samePixels(beauty->photoView()->image(), working));
    EXPECT_FALSE(samePixels(beauty->photoView()->image(), edited));

    // Holding undo offers the reset at once. Reset again, then a change: the reset is final and
    // the history starts from it.
    EXPECT_TRUE(beauty->resetButton()->isHidden()) << "redo starts the undo count again";
    const auto undo = beauty->undoButton();
    platform::ui::EventInjector::longPress(undo->convertPoint_toView({undo->bounds().size.width / 2, undo->bounds().size.height / 2}, nullptr), 0.5, window);
    EXPECT_FALSE(beauty->resetButton()->isHidden());
    beauty->handleBeautyInitializationButton();
    run(0.5);
    alert.reset();
    for (const auto& w : Application::sharedApplication().windows())
        for (const auto& v : w->subviews())
            if (auto a = std::dynamic_pointer_cast<SPXCustomAlertView>(v); a && !a->isHidden()) alert = a;
    ASSERT_TRUE(alert);
    alert->tapRightButton();
    run(1.0);
    // Read anew, as the second reset's render was given time but not counted.
    renders = beauty->renderCount();
    release(beauty->smoothingSlider(), 30);
    ASSERT_TRUE(waitForRenders(++renders));
    // The change makes the reset final: the older entries go and the history holds the reset state
    // and smoothing 30. One undo therefore lands on the untouched photo, and there is nothing left
    // to redo.
    EXPECT_EQ(beauty->historyManager()->historyCount(false), 2) << "the reset state and the change";
    EXPECT_FALSE(beauty->redoButton()->isEnabled());
    tap(beauty->undoButton());
    ASSERT_TRUE(waitForRenders(++renders));
    EXPECT_TRUE(samePixels(beauty->photoView()->image(), working)) << "undo leads back only to the reset";
}

TEST_F(SPXBeautyImageEditViewControllerTest, TheMagnifierShowsThePhotoUnderAPressAndStepsAsideFromTheFinger) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    beauty->selectTab(3);
    beauty->chooseTouchTool(SPXBeautyTouchModeSlimming);
    run(0.5);  // the page slides in
    beauty->touchApplyDetailPage()->tapHelpOkButton();
    run(0.6);  // the slim tool zooms to the face first
    const auto& canvas = beauty->touchCanvas();
    const float zoom = beauty->canvasScrollView()->zoomScale();
    // The face zoom is held between 1 and 4, the range of the stage, so a small face does not ask
    // for more than the stage can give.
    EXPECT_NEAR(zoom, std::clamp(status()->faceZoomScale(), 1.0f, 4.0f), 0.01);
    const auto offset = beauty->canvasScrollView()->contentOffset();
    // The visible corner in the canvas's own coordinates. With an offset of 80 at zoom 2 it lies
    // at 40, and a place 150 points further on screen is at 40 + 75 = 115. The positions below are
    // built this way, so they hold at whatever zoom the face asked for.
    const platform::graphics::Point visible{offset.x / zoom, offset.y / zoom};
    // A press far from the top left: the magnifier sits there, 100 points on screen.
    const platform::graphics::Point far{visible.x + 150 / zoom, visible.y + 200 / zoom};
    auto touches = platform::ui::EventInjector::touchDown({canvas->convertPoint_toView(far, nullptr)}, window);
    run(0.2);
    EXPECT_FALSE(canvas->scaleView()) << "no press before 0.3 s";
    // Held still, the finger starts a press after 0.3 s: the ring and the magnifier show.
    run(0.2);
    ASSERT_TRUE(canvas->scaleView()) << "a finger held still started no press";
    EXPECT_FALSE(canvas->targetCircleView()->isHidden());
    EXPECT_NEAR(canvas->targetCircleView()->center().x, far.x, 0.5);
    platform::ui::EventInjector::touchMove(touches, {canvas->convertPoint_toView({far.x + 6, far.y}, nullptr)});
    run(0.05);
    const auto& scale = canvas->scaleView();
    ASSERT_TRUE(scale);
    EXPECT_NEAR(scale->frame().origin.x, visible.x, 0.01);
    // The magnifier lies inside the zoomed canvas, so its own width is 100 divided by the zoom and
    // comes out at 100 points on screen.
    EXPECT_NEAR(scale->frame().size.width * zoom, 100, 0.01);
    ASSERT_FALSE(scale->subviews().empty());
    EXPECT_EQ(std::dynamic_pointer_cast<platform::ui::ImageView>(scale->subviews().front())->image(),
              beauty->photoView()->image())
        << "the magnifier shares the stage photo";
    // The finger moving under it sends it to the right edge of the visible photo.
    const platform::graphics::Point under{visible.x + 40 / zoom, visible.y + 40 / zoom};
    platform::ui::EventInjector::touchMove(touches, {canvas->convertPoint_toView(under, nullptr)});
    run(0.05);
    const float screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // On screen the left edge moves to 320 - 100 = 220 points from the visible corner; dividing by
    // the zoom gives the canvas distance.
    EXPECT_NEAR(canvas->scaleView()->frame().origin.x, visible.x + (screenWidth - 100) / zoom, 0.01);
    platform::ui::EventInjector::touchUp(touches);
    // Half a second after the lift the magnifier is still there; at 1.2 s the second it lingers is
    // over.
    run(0.5);
    EXPECT_TRUE(canvas->scaleView()) << "it lingers a second after the lift";
    run(0.7);
    EXPECT_FALSE(canvas->scaleView());
}

TEST_F(SPXBeautyImageEditViewControllerTest, WithoutAFaceTheFaceAndEyesPanelsSaySo) {
    auto coffee = Image::imageWithContentsOfFile(snapora::testing::fixturePath("camera/coffee.png").string());
    ASSERT_TRUE(coffee);
    openEditor(coffee);
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    EXPECT_FALSE(status()->isFaceRecognized());
    // The two sliders stand for their panels: a slider's superview is the panel, and the notice is
    // looked up there by its tag.
    for (const auto& slider : {beauty->slimmingSlider(), beauty->enlargeEyesSlider()}) {
        const auto fail = std::dynamic_pointer_cast<SPXBeautyFaceRecognitionFailView>(
            slider->superview()->viewWithTag(SPXBeautyFaceRecognitionFailView::kTag));
        ASSERT_TRUE(fail);
        EXPECT_EQ(fail->failTitleLabel()->text(), "No face found");
        EXPECT_EQ(fail->frame(), slider->superview()->bounds()) << "it covers the sliders";
    }
    EXPECT_FALSE(beauty->smoothingSlider()->superview()->viewWithTag(SPXBeautyFaceRecognitionFailView::kTag))
        << "skin retouching needs no face";
    // The face and eyes tabs carry a warning mark.
    for (int tab : {1, 2}) {
        // The marks are tagged with the tab's number plus 200, so 201 for the face tab and 202 for
        // the eyes tab.
        const auto mark = beauty->tabButtons()[tab]->viewWithTag(tab + 200);
        ASSERT_TRUE(mark);
        EXPECT_FALSE(mark->isHidden());
    }
}

namespace {
// The mean absolute byte difference of two same-sized images within a part given in fractions
// of their size.
double partDifference(const std::shared_ptr<Image>& a, const std::shared_ptr<Image>& b, float x0, float y0, float x1,
                      float y1) {
    const auto x = SPXFilterHelper::bitmapFromImage_alphaPremultiply(a, false);
    const auto y = SPXFilterHelper::bitmapFromImage_alphaPremultiply(b, false);
    // Points times scale gives pixels, which the byte index below needs.
    const int w = static_cast<int>(a->size().width * a->scale()), h = static_cast<int>(a->size().height * a->scale());
    // A size mismatch, like an empty part, gives -1, a value no real mean can have. Four bytes per
    // pixel are expected.
    if (x.size() != y.size() || x.size() != std::size_t(w) * h * 4) return -1;
    double sum = 0;
    long count = 0;
    for (int row = int(y0 * h); row < int(y1 * h); ++row)
        for (int col = int(x0 * w); col < int(x1 * w); ++col)
            for (int c = 0; c < 3; ++c) {
                // Rows lie one after another with four bytes per pixel, and c stops before the
                // fourth, alpha. In an image 100 wide, row 2, column 3, second colour is at (200 +
                // 3) * 4 + 1 = 813.
                const std::size_t i = (std::size_t(row) * w + col) * 4 + c;
                sum += std::abs(int(x[i]) - int(y[i]));
                ++count;
            }
    return count ? sum / count : -1;
}
}  // namespace

TEST_F(SPXBeautyImageEditViewControllerTest, WithoutAFaceTheFaceIsMarkedByHandAndRetouchesCentreOnTheMarks) {
    // Forgets which guides were shown, so the first visit to the face tab and its help count as
    // first uses whatever ran before. Without it the popup below might not come.
    SPXTooltipManager::resetTooltipManager_isSync(true, true);
    auto coffee = Image::imageWithContentsOfFile(snapora::testing::fixturePath("camera/coffee.png").string());
    ASSERT_TRUE(coffee);
    openEditor(coffee);
    const auto working = editor->cropImageForBeauty();
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    ASSERT_FALSE(status()->isFaceRecognized());
    EXPECT_FALSE(beauty->faceControlButton()->isHidden());

    // The face tab's first visit without a face opens the face setting menu with the popup.
    beauty->selectTab(1);
    run(0.5);
    auto menu = beauty->faceSettingMenuView();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(beauty->isFaceSettingMenuShown());
    EXPECT_EQ(menu->frame().origin.x, 0);
    EXPECT_TRUE(menu->failPopupBgImageView());
    EXPECT_FALSE(beauty->faceCanvas()->isHidden());
    EXPECT_TRUE(beauty->undoRedoWrapperView()->isHidden());
    // Nothing has been marked yet, so there is nothing to confirm; the drag further down turns OK
    // on.
    EXPECT_FALSE(menu->okButton()->isEnabled());
    EXPECT_EQ(ignoreCount(), ignoreBefore) << "the slide ends the block it started";
    // The panel's menu and the bottom menu went out to the left as the setting menu came in.
    const auto panelMenu = beauty->beautyController()->faceController()->faceMenuView();
    const auto bottomMenu = beauty->staticController()->editMenuView();
    const float W = menu->frame().size.width;
    EXPECT_TRUE(panelMenu->isHidden());
    EXPECT_EQ(panelMenu->frame().origin.x, 0) << "put back in place, hidden";
    EXPECT_EQ(bottomMenu->frame().origin.x, -W);

    // Cancel leaves the status as it was; the face-set button of the no-face view opens the
    // menu again, now without the popup.
    menu->cancelButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.2);
    // Read in the middle of the slide from the presentation layer, since the frame already holds
    // the end place. A value strictly between -W and 0 shows that the menu moves and does not
    // jump.
    const float panelHalfway = panelMenu->layer()->presentationLayer()->frame().origin.x;
    EXPECT_LT(panelHalfway, 0) << "the panel's menu slides back in with the setting menu leaving";
    EXPECT_GT(panelHalfway, -W);
    run(0.3);
    EXPECT_FALSE(panelMenu->isHidden());
    EXPECT_EQ(panelMenu->frame().origin.x, 0);
    EXPECT_EQ(bottomMenu->frame().origin.x, 0);
    EXPECT_TRUE(menu->isHidden());
    EXPECT_FALSE(beauty->isFaceSettingMenuShown());
    EXPECT_TRUE(beauty->faceCanvas()->isHidden());
    EXPECT_FALSE(status()->isFaceRecognized());
    auto fail = std::dynamic_pointer_cast<SPXBeautyFaceRecognitionFailView>(
        beauty->slimmingSlider()->superview()->viewWithTag(SPXBeautyFaceRecognitionFailView::kTag));
    ASSERT_TRUE(fail);
    // The second way into the menu. The popup belongs to the automatic first opening, so here the
    // same explanation has to come as a bubble.
    fail->faceSetButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.5);
    ASSERT_TRUE(beauty->isFaceSettingMenuShown());
    EXPECT_FALSE(menu->failPopupBgImageView());
    // The explanation comes as a help bubble now; a tap anywhere takes it away.
    auto& tooltip = *SPXBeautyTooltip::sharedObject();
    ASSERT_TRUE(tooltip.isTooltipDisplayed());
    EXPECT_EQ(tooltip.displayingTooltipView()->tooltipModeType(), 6);
    platform::ui::EventInjector::tap({300, 30}, window);
    run(0.5);
    EXPECT_FALSE(tooltip.isTooltipDisplayed());

    // Dragging the mouth mark enables OK.
    auto canvas = beauty->faceCanvas();
    const Rect mouth = canvas->facePosition().mouth;
    // The middle of the mouth mark, where the drag takes hold of it. Moving it 25 points down is
    // change enough to turn OK on.
    const platform::graphics::Point from{mouth.origin.x + mouth.size.width / 2, mouth.origin.y + mouth.size.height / 2};
    platform::ui::EventInjector::drag(canvas->convertPoint_toView(from, nullptr),
                                      canvas->convertPoint_toView({from.x, from.y + 25}, nullptr), 0.3, window);
    run(0.2);
    EXPECT_TRUE(menu->okButton()->isEnabled());
    // A copy made before OK, to compare the status and the engine with what was on the canvas.
    const _facePosition marks = canvas->facePosition();
    const auto before = beauty->photoView()->image();
    menu->okButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.5);
    EXPECT_TRUE(status()->isFaceRecognized());
    EXPECT_EQ(status()->facePosition().mouth, marks.mouth);
    EXPECT_FALSE(beauty->slimmingSlider()->superview()->viewWithTag(SPXBeautyFaceRecognitionFailView::kTag));
    for (int tab : {1, 2}) EXPECT_TRUE(beauty->tabButtons()[tab]->viewWithTag(tab + 200)->isHidden());
    EXPECT_EQ(beauty->renderCount(), 1) << "setting the face renders nothing by itself";
    // The engine has the marks, and the face it derived from the eyes and the mouth: an eye's
    // width beyond each eye and from three eye heights above them, wider than the status's
    // eyes-to-chin box, so slimming reaches the cheeks.
    const _facePosition engine = beauty->beautyHelper()->facePosition();
    EXPECT_NEAR(engine.mouth.origin.y, marks.mouth.origin.y, 2);
    // With a left eye at x = 100, a right eye at 170 and both 30 wide, the face runs from 100 - 30
    // = 70 to 170 + 60 = 230. The tolerances of 2 and 3 leave room for rounding on the way into
    // the engine and back.
    EXPECT_NEAR(engine.face.origin.x, marks.lEye.origin.x - marks.lEye.size.width, 2);
    EXPECT_NEAR(engine.face.origin.x + engine.face.size.width,
                marks.rEye.origin.x + 2 * marks.rEye.size.width, 3);
    EXPECT_NEAR(engine.face.origin.y, marks.lEye.origin.y - 3 * marks.lEye.size.height, 3);
    EXPECT_GT(engine.face.size.width, status()->facePosition().face.size.width + marks.lEye.size.width);

    // Smoothing now works around the marked face: without whitening, against the photo, the
    // face changes and a corner far from it hardly does.
    release(beauty->whiteningSlider(), 0);
    ASSERT_TRUE(waitForRenders(2));
    release(beauty->smoothingSlider(), 100);
    ASSERT_TRUE(waitForRenders(3));
    const auto after = beauty->photoView()->image();
    const Rect face = status()->facePosition().face;
    const auto fit = status()->fitImageSize(), canvasSize = status()->canvasSize();
    // The photo is centred in the canvas, so the empty margin comes off before the face is turned
    // into fractions of the photo. With a canvas 408 high and a photo 240 high the margin is 84,
    // and a face at 144 starts at (144 - 84) / 240 = 0.25.
    const float ox = (canvasSize.width - fit.width) / 2, oy = (canvasSize.height - fit.height) / 2;
    const float fx0 = (face.origin.x - ox) / fit.width, fy0 = (face.origin.y - oy) / fit.height;
    const float fx1 = fx0 + face.size.width / fit.width, fy1 = fy0 + face.size.height / fit.height;
    const double inFace = partDifference(working, after, fx0, fy0, fx1, fy1);
    const double corner = partDifference(working, after, 0, 0.9f, 0.1f, 1.0f);
    // The face must change by more than one step per byte on average, and the bottom left corner
    // by less than half of that. The second check is relative, so it holds whatever the strength
    // of the smoothing.
    EXPECT_GT(inFace, 1.0);
    EXPECT_LT(corner, inFace / 2);
    EXPECT_EQ(ignoreCount(), ignoreBefore);
}

TEST_F(SPXBeautyImageEditViewControllerTest, TheAreaChooserMovesTheSlimmingToTheChosenAreas) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    beauty->selectTab(1);
    release(beauty->slimmingSlider(), 30);
    ASSERT_TRUE(waitForRenders(2));
    const auto& model = beauty->operationModel();
    // Reads the levels in the chooser's order, head, cheekbone, face and chin, so a result can be
    // compared with faceSlimSelection place by place.
    auto levels = [&] {
        std::vector<int> out;
        for (int type : {SPXBeautyOperationTypeHead, SPXBeautyOperationTypeCheekbone, SPXBeautyOperationTypeFace,
                         SPXBeautyOperationTypeChin})
            out.push_back(model->getRightLevelForOperationType(type));
        return out;
    };
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 30, 30})) << "cheek and chin at first";

    // The face figure opens the chooser above the panel; head on, cheek off, confirmed.
    beauty->faceslimSelectButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.5);
    auto chooser = beauty->faceSlimSelectView();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->frame().origin.y + chooser->frame().size.height, window->bounds().size.height - 160);
    // The selection starts as off, off, on, on. Tapping the first button turns the head on and
    // tapping the third turns the cheek off, which leaves head and chin.
    chooser->tapFaceslimSelectBtn(*chooser->faceSlimSelectButtons()[0]);
    chooser->tapFaceslimSelectBtn(*chooser->faceSlimSelectButtons()[2]);
    chooser->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForRenders(3)) << "the changed areas render";
    // The screen lets go of the chooser at once although its view is still sliding out; the view
    // itself is looked at again after half a second.
    EXPECT_FALSE(beauty->faceSlimSelectView());
    EXPECT_EQ(beauty->faceSlimSelection(), (std::array<bool, 4>{true, false, false, true}));
    EXPECT_EQ(levels(), (std::vector<int>{30, 0, 0, 30}));
    run(0.5);
    EXPECT_FALSE(chooser->superview()) << "the chooser is gone after its slide";

    // Undo brings the earlier areas back with their levels.
    beauty->undoButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForRenders(4));
    // The entry holds the levels, and the chosen areas are read back from them: zero for the head
    // and 30 for the cheek switch those two back.
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 30, 30}));
    EXPECT_EQ(beauty->faceSlimSelection(), (std::array<bool, 4>{false, false, true, true}));
    EXPECT_EQ(beauty->slimmingSlider()->value(), 30);

    // Another tab closes an open chooser at once.
    beauty->faceslimSelectButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.5);
    ASSERT_TRUE(beauty->faceSlimSelectView());
    beauty->selectTab(0);
    EXPECT_FALSE(beauty->faceSlimSelectView());
    EXPECT_EQ(ignoreCount(), ignoreBefore + 1) << "touches wait for the panel's slide";
    run(0.4);
    EXPECT_EQ(ignoreCount(), ignoreBefore);
}

TEST_F(SPXBeautyImageEditViewControllerTest, QuickShowOriginalTapsBringTheHoldingGuideThreeTimesAtMost) {
    SPXTooltipManager::resetTooltipManager_isSync(true, true);
    openEditor(portrait());
    openBeauty();  // the first opening: the guide may show
    ASSERT_TRUE(waitForRenders(1));
    auto& tooltip = *SPXBeautyTooltip::sharedObject();
    const auto original = beauty->showOriginalButton();
    // A press of 0.1 s on the manual clock, short enough to count as a quick tap. Two of them in a
    // row are meant to bring the guide on holding the button.
    auto quickTap = [&] {
        original->sendActionsForControlEvents(platform::ui::kControlEventTouchDown);
        clock->advance(0.1);
        original->setUserInteractionEnabled(true);
        original->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    };
    int shown = 0;
    // Five rounds of two taps give the guide five chances, of which it may take three. Closing it
    // must make the button usable again, or the next round could not tap it.
    for (int round = 0; round < 5; ++round) {
        quickTap();
        EXPECT_FALSE(tooltip.isTooltipDisplayed()) << "one quick tap is not enough";
        quickTap();
        if (tooltip.isTooltipDisplayed()) {
            ++shown;
            EXPECT_EQ(tooltip.displayingTooltipView()->tooltipModeType(), 8);
            EXPECT_EQ(tooltip.displayingTooltipView()->exceptView(), original);
            EXPECT_FALSE(original->isUserInteractionEnabled()) << "the button is left alone but inert";
        }
        tooltip.dismissTooltip();
        EXPECT_TRUE(original->isUserInteractionEnabled());
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(beauty->showOriginalTooltipCount(), 3);
    // The record of shown guides is shared between tests, so it is cleared again here.
    SPXTooltipManager::resetTooltipManager_isSync(true, true);
}

TEST_F(SPXBeautyImageEditViewControllerTest, HoldingAZoomButtonStepsATenthTwentyTimesASecond) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    beauty->canvasScrollView()->setZoomScale_animated(1.0f, false);
    run(0.5);
    // The pair shows while the move area is on.
    beauty->zoomWrapperView()->setHidden(false);
    const auto in = beauty->zoomInButton();
    // The pair is drawn from the skin: the zoom icons, no text; held, the icon takes the pressed
    // colour, and it gets its own back on release.
    EXPECT_FALSE(in->titleForState(platform::ui::kControlStateNormal));
    EXPECT_FALSE(beauty->zoomOutButton()->titleForState(platform::ui::kControlStateNormal));
    ASSERT_TRUE(beauty->zoomOutButton()->imageForState(platform::ui::kControlStateNormal));
    // Finds the icon's colour as the first fully opaque pixel from the top left; half-transparent
    // edge pixels would give a mixed colour. 0 stands for no icon or no such pixel and cannot be
    // mistaken for a colour, because a found pixel has 0xff in its top byte.
    const auto inkOf = [&] {
        const auto image = in->imageForState(platform::ui::kControlStateNormal);
        if (!image) return 0u;
        const auto bitmap = image->CGImage();
        for (int y = 0; y < bitmap->height(); ++y)
            for (int x = 0; x < bitmap->width(); ++x)
                if ((bitmap->pixelAt(x, y) >> 24) == 0xff) return bitmap->pixelAt(x, y);
        return 0u;
    };
    const std::uint32_t normalInk = inkOf();
    ASSERT_NE(normalInk, 0u) << "no zoom-in icon";
    auto touches = platform::ui::EventInjector::touchDown(
        {in->convertPoint_toView({in->bounds().size.width / 2, in->bounds().size.height / 2}, nullptr)}, window);
    // Recognised after 0.2 s, the first step 0.1 s later, then one every 0.05 s: 30 steps to 4.0
    // in about 1.55 s from the recognition.
    run(0.2 + 0.1 + 0.05 * 10 + 0.01);
    EXPECT_NE(inkOf(), normalInk) << "the held button keeps its normal look";
    EXPECT_NEAR(beauty->canvasScrollView()->zoomScale(), 2.1f, 0.051);
    EXPECT_FALSE(beauty->zoomScaleLabel()->isHidden());
    // The time held is now about 2 s. The 30 steps to 4.0 need 0.3 + 29 * 0.05 = 1.75 s, so the
    // zoom has reached its maximum and has to stay there.
    run(1.2);
    EXPECT_NEAR(beauty->canvasScrollView()->zoomScale(), 4.0f, 1e-3);
    EXPECT_FALSE(in->isEnabled()) << "at the maximum";
    platform::ui::EventInjector::touchUp(touches);
    // Ten more steps would fit into this half second if the release did not stop the repeating.
    run(0.5);
    EXPECT_EQ(inkOf(), normalInk);
    EXPECT_NEAR(beauty->canvasScrollView()->zoomScale(), 4.0f, 1e-3) << "no step after the release";
    EXPECT_FALSE(beauty->zoomScaleLabel()->isHidden());
    run(0.9);
    EXPECT_TRUE(beauty->zoomScaleLabel()->isHidden()) << "faded out a second after the release";
}

TEST_F(SPXBeautyImageEditViewControllerTest, TouchToolsZoomToTheFaceAndWithoutAFaceTo1_1) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    beauty->selectTab(3);
    run(0.6);
    // Both zooms in this test are held between 1 and 4 before they are compared, as the stage
    // cannot show a face or eyes zoom outside that range.
    const float faceZoom = std::clamp(status()->faceZoomScale(), 1.0f, 4.0f);
    EXPECT_NEAR(beauty->canvasScrollView()->zoomScale(), faceZoom, 0.01) << "the touch tab zooms to the face";
    beauty->chooseTouchTool(SPXBeautyTouchModeDarkCircle);
    run(0.5);  // the page slides in
    beauty->touchApplyDetailPage()->tapHelpOkButton();
    run(0.6);
    // The dark-circle tool asks for the eyes instead of the face, and Cancel leaves the zoom
    // there. Volumize ends with OK and goes back to 1.0, so the two ways out are both covered.
    EXPECT_NEAR(beauty->canvasScrollView()->zoomScale(), std::clamp(status()->eyesZoomScale(), 1.0f, 4.0f), 0.01)
        << "dark circles need the eyes";
    beauty->touchCancelButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.6);
    EXPECT_NEAR(beauty->canvasScrollView()->zoomScale(), std::clamp(status()->eyesZoomScale(), 1.0f, 4.0f), 0.01)
        << "cancelling the dark-circle tool stays on the eyes";
    beauty->chooseTouchTool(SPXBeautyTouchModeVolumize);
    run(0.5);  // the page slides in
    beauty->touchApplyDetailPage()->tapHelpOkButton();
    run(0.6);
    beauty->touchOkButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.6);
    EXPECT_NEAR(beauty->canvasScrollView()->zoomScale(), 1.0f, 0.01) << "finishing volumize resets the zoom";
}

TEST_F(SPXBeautyImageEditViewControllerTest, EachEditModePresentsItsCanvasesButtonsScrollingAndZoom) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    auto scroll = beauty->canvasScrollView();
    const float faceZoom = std::clamp(status()->faceZoomScale(), 1.0f, 4.0f);
    // Rows that keep the zoom expect 2.0 and rows that go to the face expect faceZoom. If the two
    // were almost equal, a mode doing the wrong one would still pass.
    ASSERT_GT(std::fabs(faceZoom - 2.0f), 0.05f) << "the fixture must tell the face zoom from the starting zoom";
    const auto image = beauty->photoView()->image()->size();
    const auto canvas = scroll->frame().size;
    // A photo at least as wide in proportion as the canvas leaves no free room at its sides, so
    // the touch page lowers the minimum to 0.9. A square photo on a canvas of 320 by 408 is such a
    // case: 1 against about 0.78.
    const float pageMinimum = image.width / image.height >= canvas.width / canvas.height ? 0.9f : 1.0f;
    // Negative values cannot be zooms, so they serve as marks in the table: keep what was there,
    // or go to the face zoom worked out at run time.
    constexpr float kUnchanged = -1, kFace = -2;
    struct Row {
        int mode;
        bool showOriginal, moveArea, gestures;
        unsigned fingers;
        float zoom;
        const char* canvasInFront;  // "face", "touch" or "" (neither shown)
    };
    const Row rows[] = {
        {1, true, false, true, 1, 1.1f, ""},       {2, true, false, true, 1, kFace, ""},
        {3, false, false, true, 2, kFace, "face"}, {4, true, false, true, 1, kFace, ""},
        {5, true, false, true, 1, kUnchanged, ""}, {6, true, true, true, 2, kUnchanged, "touch"},
        {7, true, false, true, 1, kFace, ""},      {8, true, false, true, 1, 1.1f, ""},
        {0, false, false, false, 1, kUnchanged, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        // Each row starts from mode 1 and a zoom of 2.0, so the result does not depend on the row
        // before it. Two is neither 1.1 nor the face zoom, which makes a zoom that was left alone
        // visible.
        beauty->setEditMode(1);
        run(0.6);
        scroll->setZoomScale_animated(2.0f, false);
        beauty->setEditMode(row.mode);
        // The order right away (a zoom's end brings both canvases forward, hidden or not).
        const std::string front = row.canvasInFront;
        // The last subview is the one drawn on top. With neither canvas in use the photo itself
        // must be last, so that no marker canvas lies over it.
        const auto* top = beauty->photoView()->superview()->subviews().back().get();
        if (front == "face") EXPECT_EQ(top, beauty->faceCanvas().get());
        else if (front == "touch") EXPECT_EQ(top, beauty->touchCanvas().get());
        else EXPECT_EQ(top, beauty->photoView().get()) << "the marker canvases lie behind the photo";
        run(0.6);
        EXPECT_EQ(beauty->showOriginalButton()->isHidden(), !row.showOriginal);
        EXPECT_EQ(beauty->moveAreaButton()->isHidden(), !row.moveArea);
        EXPECT_FALSE(beauty->moveAreaButton()->isSelected());
        EXPECT_EQ(scroll->gesturesEnabled(), row.gestures);
        EXPECT_EQ(scroll->isScrollEnabled(), row.gestures);
        EXPECT_EQ(scroll->requiredNumberOfTouchesForScroll(), row.fingers);
        EXPECT_EQ(beauty->faceCanvas()->isHidden(), front != "face");
        EXPECT_EQ(beauty->faceCanvas()->isGesturesEnabled(), front == "face");
        EXPECT_EQ(beauty->touchCanvas()->isHidden(), front != "touch");
        EXPECT_EQ(beauty->touchCanvas()->isUserInteractionEnabled(), front == "touch");
        // The minimum is checked for mode 6, which needs the page's room, and for the other modes
        // except 0 and 3.
        if (row.mode == 6) {
            EXPECT_NEAR(scroll->minimumZoomScale(), pageMinimum, 1e-4) << "room for the touch page";
        } else if (row.mode != 0 && row.mode != 3) {
            EXPECT_NEAR(scroll->minimumZoomScale(), 1.0f, 1e-4);
        }
        // Turns the marks into numbers: mode 5 keeps 2.0, mode 2 goes to faceZoom and mode 1 uses
        // its own 1.1.
        const float expected = row.zoom == kUnchanged ? 2.0f : row.zoom == kFace ? faceZoom : row.zoom;
        EXPECT_NEAR(scroll->zoomScale(), expected, 0.01);
    }
    EXPECT_EQ(ignoreCount(), ignoreBefore);
}

TEST_F(SPXBeautyImageEditViewControllerTest, InFaceSettingAPinchOnTheSelectedMarkScalesItAndLeavesTheZoom) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    beauty->selectTab(1);
    run(0.6);
    beauty->faceControlButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.6);
    ASSERT_TRUE(beauty->isFaceSettingMenuShown());
    auto canvas = beauty->faceCanvas();
    auto scroll = beauty->canvasScrollView();
    auto centreOf = [&](const Rect& r) {
        return canvas->convertPoint_toView({r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}, nullptr);
    };
    const Rect eye = canvas->facePosition().rEye;
    // A mark has to be selected before a pinch can scale it, so the tap comes first and
    // handlingLayer shows that it took hold.
    platform::ui::EventInjector::tap(centreOf(eye), window);
    run(0.5);
    ASSERT_TRUE(canvas->handlingLayer());

    // On the selected mark the pinch is the mark's: the stage waits for it and does not zoom.
    const float zoom = scroll->zoomScale();
    // The fingers go from 20 to 40 apart around the mark's middle. The position is read again, as
    // the tap may have changed the layout since the first reading.
    platform::ui::EventInjector::pinch(centreOf(canvas->facePosition().rEye), 20, 40, 0.3, window);
    run(0.6);
    EXPECT_GT(canvas->facePosition().rEye.size.width, eye.size.width + 1) << "the mark grows";
    EXPECT_NEAR(scroll->zoomScale(), zoom, 1e-3) << "the stage keeps its zoom";

    // Off the marks the face canvas takes no part and the stage zooms.
    platform::ui::EventInjector::pinch({40, 90}, 30, 15, 0.3, window);
    run(0.6);
    EXPECT_LT(scroll->zoomScale(), zoom - 0.05f);
    EXPECT_EQ(ignoreCount(), ignoreBefore);
}

TEST_F(SPXBeautyImageEditViewControllerTest, TheMoveAreaLetsOneFingerMoveThePhotoWhileATouchToolIsOpen) {
    // The guide for the move area is expected below, so the record of shown guides is cleared
    // first.
    SPXTooltipManager::resetTooltipManager_isSync(true, true);
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    EXPECT_TRUE(beauty->moveAreaButton()->isHidden()) << "touch tools only";
    EXPECT_TRUE(beauty->zoomWrapperView()->isHidden()) << "the zoom pair waits for the move area";
    beauty->selectTab(3);
    beauty->chooseTouchTool(SPXBeautyTouchModeSlimming);
    run(0.5);  // the page slides in
    beauty->touchApplyDetailPage()->tapHelpOkButton();
    run(0.6);
    const auto move = beauty->moveAreaButton();
    ASSERT_FALSE(move->isHidden());
    EXPECT_TRUE(beauty->faceControlButton()->isHidden()) << "the move button takes its place";
    ASSERT_EQ(beauty->canvasScrollView()->requiredNumberOfTouchesForScroll(), 2u) << "one finger is the tool's";
    // With the move area on, one finger scrolls the photo, so the touch canvas must stop taking
    // touches; otherwise the same finger would draw strokes. The undo group gives way to the zoom
    // pair. The second tap has to turn all of this back.
    move->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_TRUE(move->isSelected());
    EXPECT_TRUE(beauty->canvasScrollView()->isScrollEnabled());
    EXPECT_EQ(beauty->canvasScrollView()->requiredNumberOfTouchesForScroll(), 1u);
    EXPECT_FALSE(beauty->touchCanvas()->isUserInteractionEnabled());
    EXPECT_TRUE(beauty->undoRedoWrapperView()->isHidden());
    EXPECT_FALSE(beauty->zoomWrapperView()->isHidden()) << "the buttons zoom the photo one finger moves";
    EXPECT_EQ(beauty->zoomWrapperView()->tag(), 99);
    auto& tooltip = *SPXBeautyTooltip::sharedObject();
    ASSERT_TRUE(tooltip.isTooltipDisplayed());
    EXPECT_EQ(tooltip.displayingTooltipView()->tooltipModeType(), 7);
    tooltip.dismissTooltip();

    move->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_FALSE(move->isSelected());
    EXPECT_EQ(beauty->canvasScrollView()->requiredNumberOfTouchesForScroll(), 2u);
    EXPECT_TRUE(beauty->touchCanvas()->isUserInteractionEnabled());
    EXPECT_FALSE(beauty->undoRedoWrapperView()->isHidden());
    EXPECT_TRUE(beauty->zoomWrapperView()->isHidden());

    // Selected when the tool closes: the tool leaves it off and hidden, the photo scrollable.
    move->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    tooltip.dismissTooltip();
    beauty->touchCancelButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    run(0.6);
    EXPECT_FALSE(move->isSelected());
    EXPECT_TRUE(move->isHidden());
    EXPECT_TRUE(beauty->zoomWrapperView()->isHidden());
    EXPECT_TRUE(beauty->canvasScrollView()->isScrollEnabled());
    EXPECT_EQ(ignoreCount(), ignoreBefore);
}

TEST_F(SPXBeautyImageEditViewControllerTest, ALaterVisitKeepsTheFaceLayoutOfTheFirst) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    ASSERT_TRUE(status()->isFaceRecognized());
    // Copies, as the status and the engine are written again when the screen opens once more.
    const _facePosition first = status()->facePosition();
    const _facePosition engineFirst = beauty->beautyHelper()->facePosition();
    ASSERT_GT(first.mouth.size.height, 0);
    // The detected face is wider than the status's eyes-to-chin box.
    ASSERT_GT(engineFirst.face.size.width, first.face.size.width + 10);
    // Two more visits, because a change repeated at every opening would add up: a mouth shortened
    // a second and a third time moves further from the first height.
    for (int visit = 0; visit < 2; ++visit) {
        beauty->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
        ASSERT_TRUE(waitForHandBack());
        run(0.5);
        // The old screen is dropped before the next opens, so no part of it can pass its layout
        // on; what remains comes from the status and the engine.
        beauty.reset();
        openBeauty();
        ASSERT_TRUE(waitForRenders(1));
        // The mouth was shortened once, on detection; later visits leave it as it is (the engine
        // holds it in whole pixels).
        EXPECT_NEAR(status()->facePosition().mouth.size.height, first.mouth.size.height, 0.1);
        EXPECT_NEAR(beauty->beautyHelper()->facePosition().mouth.size.height, engineFirst.mouth.size.height, 1.0);
        // The engine keeps the detected face, not the status's box.
        const Rect face = beauty->beautyHelper()->facePosition().face;
        // The visit number in the message starts at 2, since the first visit took place before the
        // loop.
        EXPECT_NEAR(face.origin.x, engineFirst.face.origin.x, 1.0) << "visit " << visit + 2;
        EXPECT_NEAR(face.size.width, engineFirst.face.size.width, 1.0) << "visit " << visit + 2;
        EXPECT_NEAR(face.size.height, engineFirst.face.size.height, 1.0) << "visit " << visit + 2;
    }
}

TEST(SPXBeautyImageEditViewControllerTitles, TouchToolTitlesSpreadForLongLanguagesFirstMatchWinning) {
    struct Case {
        int mode;
        const char* language;
        float left, right;
    };
    // Modes 4 and 5 give -16 whatever the language. Below them the language counts per mode: "ms"
    // spreads the title for mode 0 but not for mode 2. It is compared whole, so "pt" matches for
    // mode 3 and "pt-PT" falls back to 1. The right inset is the left one less 1 in each case.
    for (const Case c : {Case{0, "en", 1, 0}, Case{0, "ms", -10, -11}, Case{0, "ru", -1, -2}, Case{1, "hi", -3, -4},
                         Case{1, "de", -1, -2}, Case{2, "vi", -3, -4}, Case{2, "ms", 1, 0}, Case{3, "th", -16, -17},
                         Case{3, "pt", -1, -2}, Case{3, "pt-PT", 1, 0}, Case{4, "en", -16, -17}, Case{5, "ja", -16, -17}}) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.language);
        const auto insets = SPXBeautyTouchCorrectionMenuView::titleInsets(c.mode, c.language);
        EXPECT_EQ(insets, (platform::graphics::EdgeInsets{39, c.left, 0, c.right}));
    }
}

// A touch tool's OK adds a history entry like any change: past five changes without a look at
// the original, "Original" blinks; the indicator stays until the touched photo is shown.
TEST_F(SPXBeautyImageEditViewControllerTest, ATouchCommitPastFiveChangesMakesOriginalBlink) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    int renders = 1;
    // Five changes reach the limit without passing it; the touch commit below is the sixth.
    for (float level : {50.f, 60.f, 70.f, 80.f, 90.f}) {
        release(beauty->smoothingSlider(), level);
        ASSERT_TRUE(waitForRenders(++renders));
    }
    const auto& controller = beauty->beautyController();
    const auto layer = beauty->showOriginalButton()->layer();
    // Stops a blink that may be running, so one found after OK must come from the commit.
    controller->animateShowOriginalButton(false);
    ASSERT_FALSE(layer->animationForKey(SPXBeautyController::kBlinkAnimationKey));
    beauty->selectTab(3);
    run(0.4);
    beauty->chooseTouchTool(SPXBeautyTouchModeVolumize);
    run(0.5);
    if (beauty->touchApplyDetailPage()->isHelpPopupShown()) beauty->touchApplyDetailPage()->tapHelpOkButton();
    const auto& canvas = beauty->touchCanvas();
    platform::ui::EventInjector::tap(
        canvas->convertPoint_toView({canvas->bounds().size.width / 2, canvas->bounds().size.height / 2}, nullptr), window);
    ASSERT_TRUE(waitForRenders(++renders));
    run(0.3);
    ASSERT_TRUE(beauty->touchOkButton()->isEnabled());
    beauty->touchOkButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    // Looked for at once, without turning the loop, because the reminder belongs to adding the
    // history entry and not to the photo that arrives later.
    EXPECT_TRUE(layer->animationForKey(SPXBeautyController::kBlinkAnimationKey)) << "no reminder after the commit";
    EXPECT_GT(ignoreCount(), ignoreBefore) << "touches wait for the committed photo";
    platform::dispatch::RunLoop::main().runUntil([&] { return ignoreCount() == ignoreBefore; }, snapora::testing::kHangLimit);
    EXPECT_EQ(ignoreCount(), ignoreBefore);
}

// With a look chosen, the beauty screen shows its previews through it; closed without Done, the
// effects that follow render from the editor's photo, not from the retouch that was cancelled.
TEST_F(SPXBeautyImageEditViewControllerTest, AfterACancelledVisitTheEffectsRenderTheEditorsPhoto) {
    openEditor(portrait());
    auto tool = chooseLook();
    ASSERT_TRUE(tool);
    // Leaves the filter segment, so the stage is settled under the look before it is kept for the
    // comparison at the end.
    editor->staticController()->updateSelectedMainMenuIndexWithIndex(SPXEditMenuSegmentOutFocus);
    run(1.0);
    waitForFilter();
    const auto looked = stageImage();
    ASSERT_TRUE(looked);
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    run(0.5);
    waitForFilter();
    const auto preview = beauty->photoView()->image();
    // Makes sure that the cancelled retouch can be told from the editor's photo; if the two looked
    // alike, the last check would prove nothing.
    ASSERT_GT(meanDifference(preview, looked), 1.0) << "the preview carries the automatic retouch";
    beauty->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForHandBack());
    run(0.5);

    // The vignette on and off again: the stage shows the look on the editor's photo, as before.
    auto menu = tool->fxMenuView();
    ASSERT_TRUE(menu);
    // Switching the vignette on and off makes the effects render twice and ends in the same
    // settings as before. The picture then shows which photo they start from, and the limit of 0.5
    // lies below the retouch's difference of more than 1.
    menu->handleVignettingButton();
    waitForFilter();
    menu->handleVignettingButton();
    waitForFilter();
    EXPECT_LT(meanDifference(stageImage(), looked), 0.5) << "the stage shows the cancelled retouch";
}

// Done hands the retouched photo back: the editor's look lies on it, as the engine renders the
// look on that photo.
TEST_F(SPXBeautyImageEditViewControllerTest, DoneHandsBackAPhotoThatKeepsTheEditorsLook) {
    openEditor(portrait());
    auto tool = chooseLook();
    ASSERT_TRUE(tool);
    // The opacity in use when the look was chosen; the comparison picture has to be made with the
    // same one.
    const int opacity = tool->opacityMenu()->opacitySlider()->adjustValue();
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    beauty->doneButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForHandBack());
    run(0.5);
    waitForFilter();
    const auto retouched = editor->cropImage();
    ASSERT_TRUE(retouched);
    const int pattern = tool->filterManager()->filterModelAtIndex(lookIndex)->patternId();
    // A helper of the test's own makes the expected picture, so the check does not depend on what
    // the editor's helper holds from the visit.
    SPXImageFilterHelper engine;
    const auto expected = engine.applyFilterWithFilterID_patternID_sourceImage(
        kBeamLook, pattern, retouched, 0, 0, 0, opacity, std::make_shared<SPXImageFilterEffect>());
    ASSERT_TRUE(expected);
    // The look must change the photo by more than 2 on average. A stage without the look would
    // then miss the limit of 1 in the next check.
    ASSERT_GT(meanDifference(expected, retouched), 2.0) << "the look changes the photo";
    EXPECT_LT(meanDifference(stageImage(), expected), 1.0) << "the stage lost the look";
}

// A photo retouched and handed back with Done opens a second visit as it is: no automatic
// whitening or smoothing again, the sliders at rest.
TEST_F(SPXBeautyImageEditViewControllerTest, ASecondVisitAfterDoneStartsFromTheRetouchedPhotoWithoutNewLevels) {
    openEditor(portrait());
    openBeauty();
    ASSERT_TRUE(waitForRenders(1));
    beauty->doneButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(waitForHandBack());
    run(0.5);
    beauty.reset();
    // Read after Done, so this is the photo that already carries the first visit's retouch. The
    // second visit has to show it as it is.
    const auto working = editor->cropImageForBeauty();

    openBeauty();
    run(1.0);
    // There may be no new render to count on this opening, so the test drains the bridge's queue
    // and then turns the loop to let a late result arrive. A second automatic retouch would show
    // in the picture by then.
    ASSERT_TRUE(editor->imageBeautyHelper()->waitUntilAllOperationsAreFinished());
    run(0.5);
    EXPECT_LT(meanDifference(beauty->photoView()->image(), working), 0.01) << "the photo was retouched again";
    EXPECT_EQ(beauty->operationModel()->getRightLevelForOperationType(SPXBeautyOperationTypeWhitening), 0);
    EXPECT_EQ(beauty->operationModel()->getRightLevelForOperationType(SPXBeautyOperationTypeSmoothing), 0);
    EXPECT_EQ(beauty->smoothingSlider()->value(), 0);
    EXPECT_EQ(beauty->whiteningSlider()->value(), 0);
}
