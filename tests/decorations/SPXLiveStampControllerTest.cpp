// The camera's stamp mode with a recording camera screen and the real pop-up container: the
// canvas and undo stack parked between two controllers by memory size, the stamp count reports,
// the detail container's show and hide order, and the exact restore of a cancelled adjustment.
#include "decorations/SPXLiveStampController.h"

#include <gtest/gtest.h>

#include "camera/SPXCameraStatusManager.h"
#include "decorations/SPXStickerLayer.h"
#include "editor/EditorStageTestSupport.h"
#include "filters/SPXImageManualHelper.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "ui/SPXPinSlider.h"

namespace A = SPXStickerLayerAttributes;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Application;

namespace {

// Writes each callback down as a short name in one list, so a test can compare the order of calls
// as well as count them. The flag of the detail callback becomes two names for the same reason.
struct Camera : SPXLiveStampControllerDelegate {
    std::vector<std::string> calls;
    void stickerCanvasDidSelectLayer() override { calls.push_back("showStampMenu"); }
    void sendSubviewToOriginal() override { calls.push_back("restack"); }
    void liveStampControllerDidChangeStampCount(Controller*) override { calls.push_back("count"); }
    void liveStampController_willEnterStampDetail(Controller*, bool enter) override {
        calls.push_back(enter ? "enterDetail" : "leaveDetail");
    }
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

class SPXLiveStampControllerTest : public editorstage::EditorUITest {
protected:
    void SetUp() override {
        EditorUITest::SetUp();
        // The status manager is shared and holds the parked canvas and undo stack, so it is
        // cleared at both ends of a test; otherwise a controller could start with an earlier
        // test's stamps.
        SPXCameraStatusManager::resetForTesting();
        screen = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(screen);
        capture = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 426));
        screen->view()->addSubview(capture);
    }
    void TearDown() override {
        // The panel's pending operations are waited for before its controller goes; the panel may
        // be null, as when the detail was not opened. The braced list holds copies, so the members
        // themselves are released by the resets below.
        for (auto& c : {controller, second})
            if (c && c->stampManualView()) c->stampManualView()->stampManualHelper()->waitAllOperationFinished();
        controller.reset();
        second.reset();
        SPXCameraStatusManager::resetForTesting();
        EditorUITest::TearDown();
    }
    std::shared_ptr<SPXLiveStampController> make() {
        auto c = SPXLiveStampController::create(capture, screen);
        c->setDelegate(camera);
        screen->view()->addSubview(c->canvas());
        return c;
    }
    // Only the memory size of the current profile is replaced. SPXUtility is reset after the
    // override, not before, so that what it works out next rests on the new size.
    void useMemory(std::uint64_t bytes) {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.physicalMemory = bytes;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        SPXUtility::resetForTesting();
    }
    // Without animation the layer is on the canvas when the call returns, and as the newest it is
    // the last in the list.
    std::shared_ptr<platform::ui::Layer> place(SPXLiveStampController& c, Point at) {
        auto canvas = c.canvas();
        canvas->setOriginalStickerScale(1);
        canvas->createNewLayerWithImage_atPoint_animation(editorstage::quadrantImage(60, 40), at, false);
        return canvas->stickerLayers().back();
    }
    // The stamp menu in a container view, as the camera's pop-up container holds it.
    void showMenu(SPXLiveStampController& c) {
        auto holder = std::make_shared<platform::ui::View>(Rect(0, 400, 320, 168));
        screen->view()->addSubview(holder);
        holder->addSubview(c.menuView());
        c.menuExraButtonArray();
        c.menuWillAppear();
    }
    // Blocks nest, so 0 means that each one begun has also been ended.
    int ignoring() const { return Application::sharedApplication().ignoringInteractionEventsCountForTesting(); }
    // Runs the main loop for up to 20 seconds until the reset button is enabled. A failed ASSERT
    // here leaves only this helper; the calling test goes on.
    void waitForPreview(SPXLiveStampController& c) {
        ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
            [&] { return c.stampManualView()->isResetButtonEnabled(); }, 20));
    }

    std::shared_ptr<platform::ui::ViewController> screen;
    std::shared_ptr<platform::ui::View> capture;
    std::shared_ptr<Camera> camera = std::make_shared<Camera>();
    // The two stand for two camera sessions in a row: the second is made after the first has
    // parked its canvas.
    std::shared_ptr<SPXLiveStampController> controller, second;
};

TEST_F(SPXLiveStampControllerTest, CanvasIsParkedAndTheStackKeptOnlyAboveOneGigabyte) {
    const struct {
        std::uint64_t memory;
        bool keepsStack;
    } cases[] = {{2ull << 30, true}, {512ull << 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memory);
        SPXCameraStatusManager::resetForTesting();
        useMemory(c.memory);
        controller = make();
        place(*controller, Point(100, 100));
        place(*controller, Point(200, 100));
        // The empty start state counts as a snapshot and each placed layer adds one: 1 + 2 = 3.
        EXPECT_EQ(controller->stickerManager()->layerHistoryCount(), 3u);
        EXPECT_TRUE(SPXCameraStatusManager::sharedInstance()->isStampApplied());
        // Held here, the old canvas cannot be freed, so finding the same pointer below means
        // finding the same object.
        auto canvas = controller->canvas();
        auto manager = controller->stickerManager();
        // This is what parks the canvas, so it has to come before the controller is released.
        controller->cleanResource();
        controller.reset();

        second = make();
        EXPECT_EQ(second->canvas(), canvas);
        EXPECT_EQ(second->canvas()->layersCount(), 2u);
        // Both memory sizes get the canvas and its two layers back. At 512 MB the undo stack is a
        // new one, counting a single snapshot although two layers are there.
        EXPECT_EQ(second->stickerManager() == manager, c.keepsStack);
        EXPECT_EQ(second->stickerManager()->layerHistoryCount(), c.keepsStack ? 3u : 1u);
        // The new controller answers the parked canvas's callbacks.
        camera->calls.clear();
        place(*second, Point(150, 200));
        // Exactly one report, so the first controller does not answer as well.
        EXPECT_EQ(camera->count("count"), 1);
        second->cleanResource();
        second.reset();
    }
    // Nothing placed: nothing parked, and the next camera starts a new canvas.
    SPXCameraStatusManager::resetForTesting();
    controller = make();
    // Held so that the next canvas cannot come to lie at the same address, which would upset the
    // comparison at the end.
    auto empty = controller->canvas();
    controller->cleanResource();
    EXPECT_EQ(SPXCameraStatusManager::sharedInstance()->stickerCanvas(), nullptr);
    EXPECT_EQ(SPXCameraStatusManager::sharedInstance()->stickerManager(), nullptr);
    second = make();
    EXPECT_NE(second->canvas(), empty);
}

TEST_F(SPXLiveStampControllerTest, StampCountIsReportedWhenTheCanvasTurnsEmptyOrNot) {
    controller = make();
    showMenu(*controller);
    // A single snapshot leaves no earlier state to go back to.
    EXPECT_FALSE(controller->stampMenuView()->undoButton()->isEnabled());
    auto first = place(*controller, Point(100, 100));
    EXPECT_EQ(camera->count("count"), 1);
    EXPECT_TRUE(controller->stampMenuView()->undoButton()->isEnabled());  // two snapshots
    EXPECT_TRUE(controller->stampMenuView()->trashButton()->isEnabled());
    place(*controller, Point(200, 100));
    // Placing a layer reports again although the canvas already held one.
    EXPECT_EQ(camera->count("count"), 2);
    // An undo that keeps the canvas non-empty says nothing; one that empties it reports.
    controller->stampMenuView()->stickerMenuViewDidTapUndo(nullptr);
    EXPECT_EQ(camera->count("count"), 2);
    // This goes back to the first snapshot, the empty canvas, and brings the third report.
    controller->stampMenuView()->stickerMenuViewDidTapUndo(nullptr);
    EXPECT_EQ(controller->canvas()->layersCount(), 0u);
    EXPECT_EQ(camera->count("count"), 3);
    EXPECT_FALSE(SPXCameraStatusManager::sharedInstance()->isStampApplied());

    // A layer with only its opacity changed shows the detail button selected; a layer whose
    // colour control is off has none.
    auto other = place(*controller, Point(120, 120));
    // The layer is changed directly; selecting it again is what brings the detail button up to
    // date.
    other->setOpacity(0.5f);
    controller->canvas()->selectLayer(other);
    EXPECT_FALSE(controller->detailButton()->isHidden());
    EXPECT_TRUE(controller->detailButton()->isSelected());
    // The opacity is still 0.5, yet the button is hidden: the disabled control wins over the
    // changed value.
    A::setBool(*other, A::kDetailControlDisabled, true);
    controller->canvas()->selectLayer(other);
    EXPECT_TRUE(controller->detailButton()->isHidden());
    (void)first;
}

TEST_F(SPXLiveStampControllerTest, DetailCancelRestoresTheLayerExactlyInContainerOrder) {
    controller = make();
    showMenu(*controller);
    auto layer = place(*controller, Point(160, 150));
    controller->canvas()->selectLayer(layer);
    const auto contents = layer->contents();
    const auto transform = layer->transform();
    const auto position = layer->position();
    // Placing the layer has already reported, so the lists compared below start at the opening of
    // the detail.
    camera->calls.clear();

    controller->handleManualButton();
    ASSERT_TRUE(controller->stampDetailMenuView());
    EXPECT_EQ(camera->calls, std::vector<std::string>{"enterDetail"});
    EXPECT_TRUE(controller->detailButton()->isHidden());
    EXPECT_TRUE(controller->layerZPositionButtonView()->isHidden());
    EXPECT_FALSE(controller->canvas()->gesturesEnabled());
    run(0.6);  // the container slides in, then the layer moves up
    EXPECT_EQ(camera->calls, (std::vector<std::string>{"enterDetail", "restack"}));
    waitForPreview(*controller);

    auto panel = controller->stampManualView();
    panel->transparencySlider()->setValue(40);
    panel->hueSlider()->setValue(50);
    // The sliders are set from code, and this call then applies their values to the stamp.
    panel->changeStampBHST();
    waitForPreview(*controller);
    // A transparency of 40 out of 100 gives 1 - 0.4 = 0.6.
    EXPECT_FLOAT_EQ(layer->opacity(), 0.6f);
    EXPECT_TRUE(panel->manualDoneButton()->isSelected());
    panel->tapStampImageFlipButton();
    EXPECT_EQ(ignoring(), 1);  // the flip blocks touches while it turns
    run(0.4);
    EXPECT_EQ(ignoring(), 0);

    panel->tapStampManualCloseButton();
    run(0.3);  // the container slides out; the layer starts back
    EXPECT_EQ(camera->calls, (std::vector<std::string>{"enterDetail", "restack", "leaveDetail"}));
    // The stamp's look is back while the layer is still on its way; the second restack comes only
    // after the next wait.
    EXPECT_EQ(layer->contents(), contents);
    EXPECT_FLOAT_EQ(layer->opacity(), 1);
    EXPECT_FLOAT_EQ(A::floatValue(*layer, A::kHue), 0);
    EXPECT_FALSE(A::boolValue(*layer, A::kFlip));
    run(0.5);
    EXPECT_EQ(camera->calls.back(), "restack");
    EXPECT_EQ(ignoring(), 0);
    // Compared exactly, without a tolerance: undoing the move by reverse arithmetic could leave a
    // rounding error and fail here.
    EXPECT_TRUE(layer->transform() == transform);
    EXPECT_EQ(layer->position(), position);
    EXPECT_FALSE(controller->detailButton()->isHidden());
    EXPECT_TRUE(controller->canvas()->gesturesEnabled());
    EXPECT_FALSE(controller->detailButton()->isSelected());
}

TEST_F(SPXLiveStampControllerTest, DetailDoneKeepsTheAdjustment) {
    controller = make();
    showMenu(*controller);
    auto layer = place(*controller, Point(160, 150));
    controller->canvas()->selectLayer(layer);
    const auto snapshots = controller->stickerManager()->layerHistoryCount();
    controller->handleManualButton();
    run(0.6);
    waitForPreview(*controller);
    auto panel = controller->stampManualView();
    // The half step shows that the value is not rounded to a whole percent: 1 - 0.405 = 0.595,
    // where 40 would give 0.6 and 41 would give 0.59.
    panel->transparencySlider()->setValue(40.5f);
    panel->changeStampBHST();
    waitForPreview(*controller);
    panel->tapStampManualDoneButton();
    run(1.0);
    EXPECT_FLOAT_EQ(layer->opacity(), 0.595f);
    EXPECT_TRUE(controller->detailButton()->isSelected());
    // The whole adjustment adds one snapshot, not one for each slider change or preview.
    EXPECT_EQ(controller->stickerManager()->layerHistoryCount(), snapshots + 1);
    EXPECT_EQ(ignoring(), 0);
}

}  // namespace
