// The camera's stamp mode with a recording camera screen and the real pop-up container: the
// canvas and undo stack parked between two controllers by memory size, the stamp count reports,
// the detail container's show and hide order, and the exact restore of a cancelled adjustment.
#include "camera/SPXLiveFrameController.h"
#include "camera/SPXLiveStampController.h"
#include "camera/SPXLiveStampDetailMenuView.h"

#include <gtest/gtest.h>

#include "catalogue/SPXPostBrushHistory.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostStampHistory.h"
#include "crop/SPXBorderViewController.h"
#include "crop/SPXImageShapeCropViewController.h"
#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "decorations/SPXStampIdNumber.h"
#include "decorations/SPXStaticStickerDetailMenuView.h"
#include "decorations/SPXStickerCanvas.h"
#include "decorations/StampHistoryTestSupport.h"
#include "decorations/brush/SPXBrushDrawingCanvas.h"
#include "decorations/brush/SPXPostBrushStampViewController.h"
#include "editkit/SPXStickerLayer.h"
#include "editor/EditorStageTestSupport.h"
#include "filters/SPXImageManualHelper.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXLocalizedString.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "net/SPXClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "support/AlertTexts.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "ui/SPXActivityHUD.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXPinSlider.h"

namespace A = SPXStickerLayerAttributes;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Application;

namespace {

struct Camera : SPXLiveStampControllerDelegate {
    std::vector<std::string> calls;
    void stickerCanvasDidSelectLayer() override { calls.push_back("showStampMenu"); }
    void sendSubviewToOriginal() override { calls.push_back("restack"); }
    void handleLiveStampButton(platform::ui::Button*) override { calls.push_back("stampButton"); }
    void liveStampControllerDidChangeStampCount(Controller*) override { calls.push_back("count"); }
    void checkNewMark() override { calls.push_back("checkNewMark"); }
    void liveStampController_willEnterStampDetail(Controller*, bool enter) override {
        calls.push_back(enter ? "enterDetail" : "leaveDetail");
    }
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

class SPXLiveStampControllerTest : public editorstage::EditorUITest {
protected:
    void SetUp() override {
        EditorUITest::SetUp();
        SPXCameraStatusManager::resetForTesting();
        screen = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(screen);
        capture = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 426));
        screen->view()->addSubview(capture);
    }
    void TearDown() override {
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
    void useMemory(std::uint64_t bytes) {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.physicalMemory = bytes;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        SPXUtility::resetForTesting();
    }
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
    // Every recogniser of the stamp menu and of its buttons: all on (1), all off (0), mixed (-1).
    static int menuGestures(const platform::ui::View& menu) {
        int on = 0, off = 0;
        auto count = [&](const platform::ui::View& view) {
            for (const auto& r : view.gestureRecognizers()) (r->isEnabled() ? on : off)++;
        };
        count(menu);
        for (const auto& view : menu.subviews()) count(*view);
        return off == 0 ? 1 : on == 0 ? 0 : -1;
    }
    int ignoring() const { return Application::sharedApplication().ignoringInteractionEventsCountForTesting(); }
    void waitForPreview(SPXLiveStampController& c) {
        ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
            [&] { return c.stampManualView()->isResetButtonEnabled(); }, snapora::testing::kHangLimit));
    }

    std::shared_ptr<platform::ui::ViewController> screen;
    std::shared_ptr<platform::ui::View> capture;
    std::shared_ptr<Camera> camera = std::make_shared<Camera>();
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
        EXPECT_EQ(controller->stickerManager()->layerHistoryCount(), 3u);
        EXPECT_TRUE(SPXCameraStatusManager::sharedInstance()->isStampApplied());
        auto canvas = controller->canvas();
        auto manager = controller->stickerManager();
        controller->cleanResource();
        controller.reset();

        second = make();
        EXPECT_EQ(second->canvas(), canvas);
        EXPECT_EQ(second->canvas()->layersCount(), 2u);
        EXPECT_EQ(second->stickerManager() == manager, c.keepsStack);
        EXPECT_EQ(second->stickerManager()->layerHistoryCount(), c.keepsStack ? 3u : 1u);
        // The new controller answers the parked canvas's callbacks.
        camera->calls.clear();
        place(*second, Point(150, 200));
        EXPECT_EQ(camera->count("count"), 1);
        second->cleanResource();
        second.reset();
    }
    // Nothing placed: nothing parked, and the next camera starts a new canvas.
    SPXCameraStatusManager::resetForTesting();
    controller = make();
    auto empty = controller->canvas();
    controller->cleanResource();
    EXPECT_EQ(SPXCameraStatusManager::sharedInstance()->stickerCanvas(), nullptr);
    EXPECT_EQ(SPXCameraStatusManager::sharedInstance()->stickerManager(), nullptr);
    second = make();
    EXPECT_NE(second->canvas(), empty);
}

TEST_F(SPXLiveStampControllerTest, ZoomKeepsTheStampsOnTheSceneAboutThePreviewsCentre) {
    // The preview zooms about the capture view's centre: a capture view as high as the canvas
    // (the canvas zooms about its own centre) and the 3:4 one at the top of a 568-point screen.
    for (const float height : {568.0f, 426.0f}) {
        SCOPED_TRACE(height);
        SPXCameraStatusManager::resetForTesting();
        capture->setFrame(Rect(0, 0, 320, height));
        controller = make();
        auto canvas = controller->canvas();
        ASSERT_EQ(canvas->frame(), Rect(0, 0, 320, 568));
        auto layer = place(*controller, Point(100, 80));
        const Point centre(160, height / 2);
        const auto zoom = platform::ui::Transform3D::makeScale(2, 2, 1);

        controller->zoomCanvas(zoom);
        if (height == 568) { EXPECT_TRUE(canvas->layer()->transform() == zoom); }
        EXPECT_FLOAT_EQ(canvas->zoomScale(), 2);
        // A scene point p shows at centre + 2 (p - centre); the stamp goes with it.
        const Point shown = canvas->convertPoint_toView(layer->position(), screen->view().get());
        EXPECT_NEAR(shown.x, centre.x + 2 * (100 - centre.x), 1e-3);
        EXPECT_NEAR(shown.y, centre.y + 2 * (80 - centre.y), 1e-3);
        // The capture view's top left in zoomed canvas points: back to a canvas point it is the
        // canvas point shown at the screen's top left.
        const Point offset = canvas->scrollContentOffset();
        const Point topLeft = canvas->convertPoint_fromView(Point(0, 0), screen->view().get());
        EXPECT_NEAR(offset.x / 2, topLeft.x, 1e-3);
        EXPECT_NEAR(offset.y / 2, topLeft.y, 1e-3);
        if (height == 568) {
            EXPECT_NEAR(offset.x, (canvas->frame().size.width - 320) * 0.5f, 1e-3);
            EXPECT_NEAR(offset.y, (canvas->frame().size.height - 568) * 0.5f, 1e-3);
        }

        // Zoomed back to 1 the canvas is where the reset puts it.
        controller->zoomCanvas(platform::ui::Transform3D::identity());
        EXPECT_TRUE(canvas->layer()->transform() == platform::ui::Transform3D::identity());
        EXPECT_NEAR(canvas->scrollContentOffset().x, 0, 1e-3);
        EXPECT_NEAR(canvas->scrollContentOffset().y, 0, 1e-3);
        controller->zoomCanvas(zoom);
        controller->resetZoom();
        EXPECT_TRUE(canvas->layer()->transform() == platform::ui::Transform3D::identity());
        EXPECT_EQ(canvas->frame(), Rect(0, 0, 320, 568));
        controller->cleanResource();
        controller.reset();
    }
}

// Outside the editor fixture: the catalogue server answers every overview here.
TEST(SPXLiveStampControllerNewMarkTest, ChecksFollowEachOverviewThatArrivesAndNeedTheController) {
    snapora::testing::TestContentServer server(snapora::testing::binaryDir() / "deco-catalogue");
    platform::foundation::Locale::setCurrentLocaleForTesting("en_US");
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"en-US"});
    SPXCameraStatusManager::resetForTesting();
    // Each round starts as a first launch: no kept overview, no ETag.
    auto forget = [] {
        for (int category = 0; category < 2; ++category) {
            const auto key = SPXClient::stampOverviewUniqueKeyWithCategory(category);
            std::filesystem::remove(SPXClient::stampOverviewSerializePathWithUniqueKey(key));
            SPXClient::removeEtag(SPXClient::stampOverviewEtagWithUniqueKey(key));
        }
        for (const char* key : {"QBLastAccessStampParam_shop", "QBLastAccessStampParam_others"})
            platform::foundation::UserDefaults::standardUserDefaults().removeObjectForKey(key);
        SPXPostDecoList::resetSharedObjectForTesting();
    };
    auto& loop = platform::dispatch::RunLoop::main();
    auto screen = std::make_shared<platform::ui::ViewController>();
    auto capture = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 426));
    auto camera = std::make_shared<Camera>();

    // Both stamp overviews and then the store overview arrive: three checks. Each stamp
    // overview asks for the store overview; the second asking finds the first's answer current
    // (no report) unless it went out before that answer came, as on a busy machine: a fourth.
    forget();
    auto controller = SPXLiveStampController::create(capture, screen);
    controller->setDelegate(camera);
    controller->requestStampData();
    EXPECT_TRUE(loop.runUntil([&] { return camera->count("checkNewMark") >= 3; }, 60)) << camera->count("checkNewMark");
    loop.runFor(0.3);
    EXPECT_GE(camera->count("checkNewMark"), 3);
    EXPECT_LE(camera->count("checkNewMark"), 4);
    controller->cleanResource();
    controller.reset();

    // A controller gone before the answers: they find nothing and stop.
    forget();
    camera->calls.clear();
    controller = SPXLiveStampController::create(capture, screen);
    controller->setDelegate(camera);
    controller->requestStampData();
    controller.reset();
    EXPECT_TRUE(loop.runUntil([] { return SPXPostDecoList::sharedObject()->isStampDataLoaded(); }, 60));
    loop.runFor(0.5);
    EXPECT_EQ(camera->count("checkNewMark"), 0);

    forget();
    SPXClient::resetForTesting();
    SPXCameraStatusManager::resetForTesting();
    platform::foundation::Locale::setCurrentLocaleForTesting(std::nullopt);
    platform::foundation::Locale::setPreferredLanguagesForTesting(std::nullopt);
}

TEST_F(SPXLiveStampControllerTest, OnlyTheShownZOrderButtonsTakeTouchesInTheirHolder) {
    controller = make();
    auto holder = std::make_shared<platform::ui::View>(Rect(0, 400, 320, 168));
    screen->view()->addSubview(holder);
    holder->addSubview(controller->menuView());
    const auto extra = controller->menuExraButtonArray();
    ASSERT_TRUE(extra && extra->size() == 2u);
    const auto zOrder = extra->front();
    controller->menuWillAppear();
    const Point up(17, 20), base(17, 110);
    auto hit = [&](Point at) { return zOrder->hitTest_withEvent(at, nullptr); };

    // No selection: the group is hidden and its whole place lets touches through.
    EXPECT_FALSE(hit(up));
    EXPECT_FALSE(hit(base));
    // A selected stamp shows the base button only; above it touches still pass.
    controller->canvas()->selectLayer(place(*controller, Point(160, 150)));
    EXPECT_EQ(hit(base), controller->layerZPositionButtonView()->subviews().front());
    EXPECT_FALSE(hit(up));
    // Opened, the up button takes its touches.
    controller->tapLayerZPositionBaseButton();
    EXPECT_EQ(hit(up), controller->layerZPositionUpButton());
}

TEST_F(SPXLiveStampControllerTest, StampCountIsReportedWhenTheCanvasTurnsEmptyOrNot) {
    controller = make();
    showMenu(*controller);
    EXPECT_FALSE(controller->stampMenuView()->undoButton()->isEnabled());
    auto first = place(*controller, Point(100, 100));
    EXPECT_EQ(camera->count("count"), 1);
    EXPECT_TRUE(controller->stampMenuView()->undoButton()->isEnabled());  // two snapshots
    EXPECT_TRUE(controller->stampMenuView()->trashButton()->isEnabled());
    place(*controller, Point(200, 100));
    EXPECT_EQ(camera->count("count"), 2);
    // An undo that keeps the canvas non-empty says nothing; one that empties it reports.
    controller->stampMenuView()->stickerMenuViewDidTapUndo(nullptr);
    EXPECT_EQ(camera->count("count"), 2);
    EXPECT_TRUE(controller->stampMenuView()->undoButton()->isEnabled()) << "two snapshots left";
    controller->stampMenuView()->stickerMenuViewDidTapUndo(nullptr);
    EXPECT_EQ(controller->canvas()->layersCount(), 0u);
    EXPECT_FALSE(controller->stampMenuView()->undoButton()->isEnabled()) << "one snapshot: nothing to undo";
    EXPECT_EQ(camera->count("count"), 3);
    EXPECT_FALSE(SPXCameraStatusManager::sharedInstance()->isStampApplied());

    // A layer with only its opacity changed shows the detail button selected; a layer whose
    // colour control is off has none.
    auto other = place(*controller, Point(120, 120));
    other->setOpacity(0.5f);
    controller->canvas()->selectLayer(other);
    EXPECT_FALSE(controller->detailButton()->isHidden());
    EXPECT_TRUE(controller->detailButton()->isSelected());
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
    camera->calls.clear();

    controller->handleManualButton();
    ASSERT_TRUE(controller->stampDetailMenuView());
    EXPECT_EQ(camera->calls, std::vector<std::string>{"enterDetail"});
    EXPECT_TRUE(controller->detailButton()->isHidden());
    EXPECT_TRUE(controller->layerZPositionButtonView()->isHidden());
    // The menu's recognisers stop while the panel shows; the canvas itself keeps ignoring touches.
    EXPECT_EQ(menuGestures(*controller->stampMenuView()), 0);
    EXPECT_FALSE(controller->canvas()->isUserInteractionEnabled());
    run(0.6);  // the container slides in, then the layer moves up
    EXPECT_EQ(camera->calls, (std::vector<std::string>{"enterDetail", "restack"}));
    waitForPreview(*controller);

    auto panel = controller->stampManualView();
    // No strip above the sliders: the panel's buttons lie in the container's strip.
    EXPECT_EQ(panel->sliderView()->frame(), Rect(0, 0, 320, 107));
    EXPECT_FALSE(panel->sliderViewTop()->superview());
    panel->transparencySlider()->setValue(40);
    panel->hueSlider()->setValue(50);
    panel->changeStampBHST();
    waitForPreview(*controller);
    EXPECT_FLOAT_EQ(layer->opacity(), 0.6f);
    EXPECT_TRUE(panel->manualDoneButton()->isSelected());
    panel->tapStampImageFlipButton();
    EXPECT_EQ(ignoring(), 1);  // the flip blocks touches while it turns
    run(0.4);
    EXPECT_EQ(ignoring(), 0);

    panel->tapStampManualCloseButton();
    run(0.3);  // the container slides out; the layer starts back
    EXPECT_EQ(camera->calls, (std::vector<std::string>{"enterDetail", "restack", "leaveDetail"}));
    EXPECT_EQ(layer->contents(), contents);
    EXPECT_FLOAT_EQ(layer->opacity(), 1);
    EXPECT_FLOAT_EQ(A::floatValue(*layer, A::kHue), 0);
    EXPECT_FALSE(A::boolValue(*layer, A::kFlip));
    run(0.5);
    EXPECT_EQ(camera->calls.back(), "restack");
    EXPECT_EQ(ignoring(), 0);
    EXPECT_TRUE(layer->transform() == transform);
    EXPECT_EQ(layer->position(), position);
    EXPECT_FALSE(controller->detailButton()->isHidden());
    EXPECT_EQ(menuGestures(*controller->stampMenuView()), 1);
    EXPECT_FALSE(controller->canvas()->isUserInteractionEnabled());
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
    // The panel's buttons are a row in the container's strip: close, reset, flip, done.
    auto row = panel->buttonAreaView();
    for (const auto& button : {panel->manualCloseButton(), panel->manualResetButton(), panel->imageFlipButton(),
                               panel->manualDoneButton()})
        EXPECT_EQ(button->superview(), row);
    EXPECT_LT(panel->manualCloseButton()->center().x, panel->manualResetButton()->center().x);
    EXPECT_LT(panel->imageFlipButton()->center().x, panel->manualDoneButton()->center().x);
    EXPECT_FALSE(panel->manualResetButton()->isEnabled());  // nothing to reset yet
    EXPECT_FALSE(panel->manualDoneButton()->isSelected());
    panel->transparencySlider()->setValue(40.5f);
    panel->changeStampBHST();
    waitForPreview(*controller);
    EXPECT_TRUE(panel->manualResetButton()->isEnabled());
    EXPECT_TRUE(panel->manualDoneButton()->isSelected());
    panel->tapStampManualDoneButton();
    run(1.0);
    EXPECT_FLOAT_EQ(layer->opacity(), 0.595f);
    EXPECT_TRUE(controller->detailButton()->isSelected());
    EXPECT_EQ(controller->stickerManager()->layerHistoryCount(), snapshots + 1);
    EXPECT_EQ(ignoring(), 0);
}

TEST_F(SPXLiveStampControllerTest, ShopPickerPlacesAtTheCentreAndSwitchesTheStampModeOn) {
    // Two photo stamps in the history, the older one picked: it moves to the front.
    auto history = stamphistorytest::freshSharedHistory();
    const auto picked = stamphistorytest::addPhotoStamp(*history);
    const auto newer = stamphistorytest::addPhotoStamp(*history);
    ASSERT_GT(picked, 0);
    ASSERT_GT(newer, 0);
    controller = make();
    controller->presentStampList_tableState(true, SPXStampTableState{});
    auto shop = std::dynamic_pointer_cast<SPXPostShopViewController>(screen->presentedViewController());
    ASSERT_TRUE(shop && shop->stampList());
    auto list = shop->stampList();
    EXPECT_TRUE(list->isShopStampMode());
    EXPECT_TRUE(list->isLiveStampMode());
    ASSERT_TRUE(list->tableState());
    EXPECT_EQ(list->tableState()->selectedTabIndex, 1);
    EXPECT_FALSE(list->tableState()->isMaintainPosition);
    run(0.6);

    auto menu = controller->stampMenuView();
    menu->postStampTableViewController_didFinishWithPhotoStamp(list.get(), SPXStampIdNumber::numberWithLongLong(picked));
    run(0.6);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(history->photoStampHistoryList(), (std::vector<std::int64_t>{picked, newer}));
    ASSERT_EQ(controller->canvas()->layersCount(), 1u);
    const auto frame = controller->canvas()->frame();
    EXPECT_EQ(controller->canvas()->stickerLayers().back()->position(), Point(frame.size.width / 2, frame.size.height / 2));
    EXPECT_EQ(camera->count("stampButton"), 1);  // the shop choice turns the stamp mode on
    // A shop visit leaves the normal list's place alone.
    SPXStampTableState visited;
    visited.selectedTabIndex = 5;
    menu->postStampTableViewController_didFinishWithTableState(list.get(), visited);
    EXPECT_NE(menu->tableState().selectedTabIndex, 5);

    // The sticker button's picker is a live one too, not in shop mode.
    menu->stickerMenuViewDidTapSticker(nullptr);
    auto plain = std::dynamic_pointer_cast<SPXPostShopViewController>(screen->presentedViewController());
    ASSERT_TRUE(plain && plain->stampList());
    EXPECT_FALSE(plain->stampList()->isShopStampMode());
    EXPECT_TRUE(plain->stampList()->isLiveStampMode());
    screen->dismissViewControllerAnimated_completion(false);
    run(0.6);
    SPXPostStampHistory::resetSharedHistoryForTesting();
}

TEST_F(SPXLiveStampControllerTest, HoldingTheDownButtonStepsToTheBottomAndTheTopDoesNotRepeat) {
    controller = make();
    showMenu(*controller);
    auto low = place(*controller, Point(100, 100));
    auto middle = place(*controller, Point(140, 100));
    auto top = place(*controller, Point(180, 100));
    controller->canvas()->selectLayer(top);
    controller->tapLayerZPositionBaseButton();
    EXPECT_FALSE(controller->layerZPositionUpButton()->isEnabled());
    EXPECT_TRUE(controller->layerZPositionDownButton()->isEnabled());
    const auto snapshots = controller->stickerManager()->layerHistoryCount();

    controller->handleLayerZPosition(controller->layerZPositionUpButton());  // already top-most
    run(1.0);
    EXPECT_EQ(controller->canvas()->stickerLayers(), (SPXStickerCanvas::Layers{low, middle, top}));

    controller->handleLayerZPosition(controller->layerZPositionDownButton());
    run(0.31);
    EXPECT_EQ(controller->canvas()->stickerLayers(), (SPXStickerCanvas::Layers{low, top, middle}));
    run(1.5);
    EXPECT_EQ(controller->canvas()->stickerLayers(), (SPXStickerCanvas::Layers{top, low, middle}));
    EXPECT_FALSE(controller->layerZPositionDownButton()->isEnabled());
    EXPECT_TRUE(controller->layerZPositionUpButton()->isEnabled());
    EXPECT_EQ(controller->stickerManager()->layerHistoryCount(), snapshots + 2);  // one per step, no more
}

struct Gallery : SPXGalleryController {
    Gallery() : SPXGalleryController(std::weak_ptr<SPXGalleryControllerDelegate>()) {}
    std::shared_ptr<platform::ui::NavigationController> navigation = std::make_shared<platform::ui::NavigationController>();
    bool launched = false;
    bool savesState = false;
    void launchGalleryWithConfig(const std::shared_ptr<SPXGalleryConfig>&) override { launched = true; }
    void setShouldSaveLastState(bool flag) override { savesState = flag; }
    std::shared_ptr<platform::ui::NavigationController> imagePickerController() const override { return navigation; }
};

// The live menu with the test's gallery door behind its Photo button.
class DoorMenu : public SPXLiveStampMenuView {
public:
    DoorMenu(const Rect& frame, const std::shared_ptr<platform::ui::ViewController>& screen,
             const std::shared_ptr<SPXStickerCanvas>& canvas, const std::shared_ptr<SPXStickerManager>& manager,
             std::shared_ptr<Gallery> door)
        : SPXLiveStampMenuView(frame, screen, canvas, manager), door_(std::move(door)) {}

protected:
    std::shared_ptr<SPXGalleryController> newGalleryController(std::weak_ptr<SPXGalleryControllerDelegate>) override {
        return door_;
    }

private:
    std::shared_ptr<Gallery> door_;
};

struct Picked : SPXGalleryMediaInfo {
    ImagePtr image;
    std::shared_ptr<platform::foundation::Object> photo = std::make_shared<platform::foundation::Object>();
    std::shared_ptr<platform::foundation::Object> asset() const override { return photo; }
    ImagePtr fullScreenImage() const override { return image; }
};

// The Photo button launches a gallery door that keeps the picker's last screen.
TEST_F(SPXLiveStampControllerTest, PhotoButtonLaunchesTheGalleryDoor) {
    controller = make();
    auto gallery = std::make_shared<Gallery>();
    auto menu = std::make_shared<DoorMenu>(Rect(0, 0, 320, 98), screen, controller->canvas(),
                                           controller->stickerManager(), gallery);
    menu->init();
    menu->stickerMenuViewDidTapPhoto(menu->photoButton().get());
    EXPECT_EQ(menu->galleryController(), gallery);
    EXPECT_TRUE(gallery->launched);
    EXPECT_TRUE(gallery->savesState);
}

TEST_F(SPXLiveStampControllerTest, PhotoRoadRefusesASideUnder200AndPlacesTheBorderedStampAtTheCentre) {
    auto gallery = std::make_shared<Gallery>();
    controller = make();
    showMenu(*controller);
    auto menu = controller->stampMenuView();

    auto pick = [&](int w, int h) {
        auto info = std::make_shared<Picked>();
        info->image = editorstage::quadrantImage(w, h);
        menu->galleryController_didFinishPickingMediaWithInfos(gallery.get(), {info});
    };
    // A spinner left by the picker goes when the refusal shows.
    SPXActivityHUD::show();
    run(0.3);
    ASSERT_TRUE(SPXActivityHUD::sharedView()->superview());
    pick(199, 400);
    EXPECT_TRUE(gallery->navigation->viewControllers().empty()) << "no crop for a side under 200";
    run(0.3);
    EXPECT_FALSE(SPXActivityHUD::sharedView()->superview());
    EXPECT_EQ(snapora::testing::shownAlertTexts(), std::vector<std::string>{SPXLocalizedString("Less than 200px in width or height")});
    SPXCustomAlertView::hideAllCustomAlertView();
    // A library photo whose picture cannot be decoded gives no image: the alert says so, and the
    // spinner goes too.
    SPXActivityHUD::show();
    run(0.3);
    auto unreadable = std::make_shared<Picked>();
    menu->galleryController_didFinishPickingMediaWithInfos(gallery.get(), {unreadable});
    EXPECT_TRUE(gallery->navigation->viewControllers().empty());
    run(0.3);
    EXPECT_FALSE(SPXActivityHUD::sharedView()->superview());
    EXPECT_EQ(snapora::testing::shownAlertTexts(), std::vector<std::string>{"This photo cannot be opened."});
    SPXCustomAlertView::hideAllCustomAlertView();
    pick(200, 200);
    ASSERT_EQ(gallery->navigation->viewControllers().size(), 1u);
    auto crop = std::dynamic_pointer_cast<SPXImageShapeCropViewController>(gallery->navigation->topViewController());
    ASSERT_TRUE(crop);

    menu->borderViewController_willSaveImageShapeCropFrameAtIndex_frameWidth(nullptr, 2, 4.0f);
    EXPECT_EQ(menu->previousSelectedImageShapeCropFrameIndex(), 2);
    menu->borderViewController_didFinishStampImage_withScale(nullptr, editorstage::quadrantImage(80, 80), 0.5f);
    ASSERT_EQ(controller->canvas()->layersCount(), 1u);
    const auto frame = controller->canvas()->frame();
    auto layer = controller->canvas()->stickerLayers().back();
    EXPECT_EQ(layer->position(), Point(frame.size.width / 2, frame.size.height / 2));
    EXPECT_FLOAT_EQ(A::floatValue(*layer, A::kOriginalScale), 0.5f);
    // The camera's reset forgets the remembered border.
    controller->resetCanvas();
    EXPECT_EQ(menu->previousSelectedImageShapeCropFrameIndex(), 0);
    EXPECT_EQ(controller->canvas()->layersCount(), 0u);
}

// The live road with the real shape crop: the crop knows it serves the live camera, a picker's
// spinner goes when the crop loads, and Done places the bordered stamp at the centre.
TEST_F(SPXLiveStampControllerTest, PhotoRoadThroughTheRealShapeCropPlacesTheStamp) {
    auto gallery = std::make_shared<Gallery>();
    controller = make();
    showMenu(*controller);
    auto menu = controller->stampMenuView();
    auto info = std::make_shared<Picked>();
    info->image = editorstage::quadrantImage(400, 300);
    SPXActivityHUD::show();
    run(0.3);
    menu->galleryController_didFinishPickingMediaWithInfos(gallery.get(), {info});
    auto crop = std::dynamic_pointer_cast<SPXImageShapeCropViewController>(gallery->navigation->topViewController());
    ASSERT_TRUE(crop);
    EXPECT_TRUE(crop->isLiveStampMode());
    crop->view();
    run(0.3);
    EXPECT_FALSE(SPXActivityHUD::sharedView()->superview());
    crop->tapOkButton();
    run(0.5);
    auto border = std::dynamic_pointer_cast<SPXBorderViewController>(gallery->navigation->topViewController());
    ASSERT_TRUE(border);
    border->view();
    border->tapOkButton();
    run(0.5);
    ASSERT_EQ(controller->canvas()->layersCount(), 1u);
    const auto frame = controller->canvas()->frame();
    EXPECT_EQ(controller->canvas()->stickerLayers().back()->position(),
              Point(frame.size.width / 2, frame.size.height / 2));
    EXPECT_FLOAT_EQ(A::floatValue(*controller->canvas()->stickerLayers().back(), A::kOriginalScale),
                    border->stampScale());
}

}  // namespace

TEST_F(SPXLiveStampControllerTest, DrawOpensTheStampMakerWhoseDoneLeavesTheStampOnTheLiveCanvas) {
    SPXPostBrushHistory::resetSharedHistoryForTesting();
    SPXPostBrushHistory::sharedHistory()->setUserHash("snapora");
    controller = make();
    showMenu(*controller);
    ASSERT_TRUE(controller->stampMenuView());
    controller->stampMenuView()->stickerMenuViewDidTapDraw(nullptr);
    run(0.6);
    auto maker = std::dynamic_pointer_cast<SPXPostBrushStampViewController>(screen->presentedViewController());
    ASSERT_TRUE(maker);
    // From the camera there is no photo to draw on: white, grey and black only.
    EXPECT_EQ(maker->backgroundChoices().size(), 3u);
    auto live = std::dynamic_pointer_cast<SPXBrushDrawingCanvas>(maker->editContext()->brushDrawingCanvas);
    ASSERT_TRUE(live);
    auto touches = platform::ui::EventInjector::touchDown({live->convertPoint_toView({60, 100}, nullptr)});
    for (float x = 70; x <= 200; x += 10)
        platform::ui::EventInjector::touchMove(touches, {live->convertPoint_toView({x, 100}, nullptr)});
    platform::ui::EventInjector::touchUp(touches);
    run(0.2);
    ASSERT_EQ(maker->brushCanvas()->drawingCount(), 1);
    maker->didTapDoneButton(maker->doneButton().get());
    run(0.6);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    ASSERT_EQ(controller->canvas()->layersCount(), 1u);
    EXPECT_EQ(SPXPostBrushHistory::sharedHistory()->stampListCount(), 1u);
    EXPECT_EQ(camera->count("count"), 1);  // the camera hears of its first stamp
    SPXPostBrushHistory::resetSharedHistoryForTesting();
}

namespace {

// The camera's frame mode as the stamp menu's picker sees it.
struct FrameMode : SPXLiveFrameController {
    FrameMode() : SPXLiveFrameController(nullptr, nullptr) {}
    void setDelegate(std::weak_ptr<SPXLiveFrameControllerDelegate>) override {}
    std::shared_ptr<platform::ui::View> frameImageView() const override { return nullptr; }
    bool isFrameEdited() const override { return false; }
    void resetToBasic() override {}
    void restoreFrameStatus(const SPXCameraStatusManager&) override {}
    void updateMenuText() override {}
    void removeFrameThumbCache() override {}
    void setStampDelegateOfFrameMenu(const std::shared_ptr<SPXLiveStampController>&) override {}
    SPXFrameTableState tableState() const override {
        SPXFrameTableState state{};
        state.isMaintainPosition = true;
        state.selectedTabIndex = 5;
        state.selectedSectionId = 3004;
        return state;
    }
    std::int32_t imageMode() const override { return 2; }
};

}  // namespace

TEST_F(SPXLiveStampControllerTest, ThePickersFrameListReportsToTheFrameModeAndOpensWhereItSays) {
    auto frameMode = std::make_shared<FrameMode>();
    std::vector<std::weak_ptr<SPXPostStampTableViewController>> lists;
    controller = make();
    controller->setFrameDelegateOfStampMenu(frameMode);
    controller->presentStampList_tableState(true, SPXStampTableState{});
    auto picker = std::dynamic_pointer_cast<SPXPostShopViewController>(screen->presentedViewController());
    ASSERT_TRUE(picker);
    lists.push_back(picker->stampList());
    auto frames = std::dynamic_pointer_cast<SPXPostFrameTableViewController>(picker->frameTableViewController());
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->delegate(), std::static_pointer_cast<SPXPostFrameTableViewControllerDelegate>(frameMode));
    EXPECT_EQ(frames->tableState().selectedTabIndex, 5);
    EXPECT_EQ(frames->tableState().selectedSectionId, 3004);
    EXPECT_EQ(frames->frameRatio, 2) << "the preview's image mode";
    frames.reset();

    // Without a frame mode the frame list opens from a zero state and reports to nobody.
    screen->dismissViewControllerAnimated_completion(false);
    run(0.6);
    second = SPXLiveStampController::create(capture, screen);
    second->presentStampList_tableState(true, SPXStampTableState{});
    picker = std::dynamic_pointer_cast<SPXPostShopViewController>(screen->presentedViewController());
    ASSERT_TRUE(picker);
    lists.push_back(picker->stampList());
    frames = std::dynamic_pointer_cast<SPXPostFrameTableViewController>(picker->frameTableViewController());
    ASSERT_TRUE(frames);
    EXPECT_FALSE(frames->delegate());
    EXPECT_EQ(frames->tableState().selectedTabIndex, 0);
    frames.reset();
    // The pickers go, so their lists stop following the app's notifications.
    run(0.6);
    screen->dismissViewControllerAnimated_completion(false);
    picker.reset();
    second.reset();
    run(0.6);
    for (const auto& list : lists) EXPECT_TRUE(list.expired()) << "a picker's list outlived it";
}

// The items drawn into a given context at an offset and scale (the border and handles left out),
// their pictures emptied on request; the history emptied by clearCache.
TEST_F(SPXLiveStampControllerTest, ItemsDrawAtAnOffsetAndScaleAndTheHistoryClears) {
    controller = make();
    auto layer = place(*controller, Point(100, 100));  // 60 x 40: red, green / blue, yellow
    controller->canvas()->selectLayer(layer);
    const auto draw = [&](bool clear) {
        auto context = platform::graphics::BitmapContext::createImageContext({200, 200}, false, 1);
        controller->applyResolutionStampImage_clear_offsetX_offsetY_scaleX_scaleY(*context, clear, 10, 20, 0.5f, 0.5f);
        return context->makeImage();
    };
    const auto picture = draw(false);
    // Moved by (10, 20), then halved: the item's centre at (60, 70), 30 x 20.
    EXPECT_EQ(picture->pixelAt(53, 65), 0xffff0000u);  // red quarter
    EXPECT_EQ(picture->pixelAt(67, 75), 0xffffff00u);  // yellow quarter
    // Nothing outside the item: not drawn in place, and neither the selection border, its
    // dotted touch area nor the handles.
    int outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if ((x < 44 || x > 75 || y < 59 || y > 80) && (picture->pixelAt(x, y) >> 24) != 0) ++outside;
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(layer->contents());
    draw(true);
    EXPECT_FALSE(layer->contents()) << "the item's picture was kept";

    controller->stickerManager()->pushLayers(controller->canvas()->stickerLayers());
    ASSERT_GE(controller->stickerManager()->layerHistoryCount(), 2u);
    controller->clearCache();
    EXPECT_EQ(controller->stickerManager()->layerHistoryCount(), 1u);
}

// A colour preview that finishes after its panel went: the camera's panel leaves the stamp and
// the reset buttons alone; the editor's applies it as long as the canvas is there.
TEST_F(SPXLiveStampControllerTest, APreviewFinishingAfterTheCamerasPanelWentChangesNothing) {
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "camera panel" : "editor panel");
        auto canvas = SPXStickerCanvas::create(Rect(0, 0, 320, 408));
        screen->view()->addSubview(canvas);
        canvas->setOriginalStickerScale(1);
        canvas->createNewLayerWithImage_atPoint_animation(editorstage::quadrantImage(40, 20), Point(160, 200), false);
        auto layer = canvas->stickerLayers().back();
        A::setString(*layer, A::kType, std::string(A::kTypeStamp));
        canvas->selectLayer(layer);
        std::shared_ptr<SPXStaticStickerDetailMenuView> panel;
        if (live) panel = SPXLiveStampDetailMenuView::create(Rect(0, 428, 320, 140), canvas, nullptr);
        else panel = SPXStaticStickerDetailMenuView::create(Rect(0, 428, 320, 140), canvas, nullptr);
        panel->openStampDetailAdjustment();
        ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return panel->isResetButtonEnabled(); }, snapora::testing::kHangLimit));
        ASSERT_FLOAT_EQ(layer->opacity(), 1);

        int enabled = 0;
        auto observer = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            "resetButtonEnabled", nullptr, [&](const platform::foundation::Notification&) { ++enabled; });
        panel->transparencySlider()->setValue(40);
        panel->changeStampBHST();
        // The preview is computed; its result waits on the main queue while the panel goes.
        auto helper = panel->stampManualHelper();
        helper->waitAllOperationFinished();
        panel.reset();
        run(0.2);
        EXPECT_FLOAT_EQ(layer->opacity(), live ? 1.0f : 0.6f);
        EXPECT_EQ(enabled, live ? 0 : 1);
        canvas->removeFromSuperview();
    }
}
