// The camera with its live stamp controller plugged in, on the step-mode camera: the stamp menu
// from the bottom bar, a stamp on the live canvas changing the reset state, stamps drawn into
// the saved JPEG where they were seen over the preview (zoomed with it), and the reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "camera/SPXCameraBottomMenuView.h"
#include "camera/SPXCameraFocusView.h"
#include "camera/SPXCameraToastMenuView.h"
#include "camera/SPXCameraTopMenuView2.h"
#include "camera/SPXCameraViewController.h"
#include "camera/SPXLiveStampController.h"
#include "decorations/SPXPostShopViewController.h"
#include "decorations/SPXPostStampTableViewController.h"
#include "decorations/StampHistoryTestSupport.h"
#include "foundation/SPXAssetWriter.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "gpu/RastelView.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/StepFrameSource.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/system/MotionManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Window.h"
#include "support/Waits.h"

using platform::capture::CaptureDevice;
using platform::capture::StepFrameSource;
using platform::dispatch::RunLoop;
using platform::graphics::Bitmap;
using platform::graphics::Point;
using ImagePtr = std::shared_ptr<platform::graphics::Image>;

namespace {

constexpr std::uint32_t kScene = 0xFF3060C0;
constexpr std::uint32_t kStamp = 0xFFE02020;

class Owner : public SPXCameraViewControllerDelegate {
public:
    std::vector<ImagePtr> images;
    void cameraViewController_didFinishResolutionCapturedImage(Camera*, const ImagePtr& image) override {
        images.push_back(image);
    }
    bool cameraViewController_shouldCountinueAfterCapture(Camera*, const ImagePtr&) override { return true; }
};

// Keeps the JPEG data the camera saves.
class Writer : public SPXAssetWriter {
public:
    std::mutex mutex;
    std::vector<Data> saved;
    void savePhotoData_metaData_photoKey_completion(const Data& data, const std::optional<Dictionary>&,
                                                    const std::optional<std::string>&, Completion completion) override {
        {
            std::lock_guard lock(mutex);
            saved.push_back(data);
        }
        completion(std::string("photo"), std::nullopt);
    }
};

bool near(std::uint32_t pixel, std::uint32_t rgb, int tolerance = 24) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

class SPXCameraLiveStampRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = platform::gl::GLContext::unavailableReason()) GTEST_SKIP() << *reason;
        platform::dispatch::Clock::setClock(std::make_shared<platform::dispatch::ManualClock>());
        CaptureDevice::resetForTesting();
        SPXCameraStatusManager::resetForTesting();
        state = SPXCameraStatusManager::sharedInstance();
        SPXCameraViewController::sessionPresetOverride() = "AVCaptureSessionPreset160x120";
        for (const auto& device : CaptureDevice::devicesWithMediaType(platform::capture::kAVMediaTypeVideo))
            device->setFrameSource(source);
        SPXSettings::saveFirstCameraIntroViewShowed();
        // A test may have left one-touch shooting or the front camera on.
        SPXSettings::setOneTouchMode_isSync(2, true);
        SPXSettings::setCommonCameraStartType_isSync(2, true);
        openCamera();
    }
    void openCamera() {
        if (camera && camera->camManager()) camera->camManager()->stopCameraCapture();
        camera.reset();
        stamps.reset();
        camera = SPXCameraViewController::make();
        camera->setDelegate(owner);
        camera->setAssetWriter(writer);
        camera->loadViewIfNeeded();
        camera->viewWillAppear(false);
        camera->viewDidAppear(false);
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                source->deliverFrame(scene);
                return camera->camManager()->isRunning() && camera->cameraOutput() != nullptr && !camera->isFirstLanuch();
            },
            snapora::testing::kHangLimit));
        stamps = std::dynamic_pointer_cast<SPXLiveStampController>(camera->liveController()->liveStampController());
        ASSERT_TRUE(stamps);
    }
    void TearDown() override {
        if (camera && camera->camManager()) camera->camManager()->stopCameraCapture();
        if (camera) (void)camera->photoSaveQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit);
        camera.reset();
        stamps.reset();
        SPXCameraStatusManager::resetForTesting();
        SPXCameraViewController::sessionPresetOverride().reset();
        platform::dispatch::Clock::resetForTesting();
        CaptureDevice::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }
    // A 60 x 40 point red stamp centred on a point given in fractions of the preview.
    void placeStamp(float fx, float fy) {
        const auto preview = camera->liveFilterView()->frame();
        const Point at(preview.origin.x + fx * preview.size.width, preview.origin.y + fy * preview.size.height);
        auto canvas = stamps->canvas();
        canvas->setOriginalStickerScale(1);
        auto image = platform::graphics::Image::imageWithCGImage(Bitmap::createFilled(60, 40, kStamp), 1);
        canvas->createNewLayerWithImage_atPoint_animation(image, canvas->convertPoint_fromView(at, camera->view().get()), false);
    }
    // The reset puts the live look back to look 0 too; the camera rebuilds its live chain after
    // the current run-loop pass, and a shot waits until the new chain has run a frame.
    void resetLook() {
        camera->resetStatus();
        RunLoop::main().runFor(0.1);
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                source->deliverFrame(scene);
                return camera->cameraOutput() != nullptr && !camera->isTakingPicture();
            },
            snapora::testing::kHangLimit));
        source->deliverFrame(scene);
        RunLoop::main().runFor(0.1);
    }
    // Shoots and decodes the JPEG the camera saved.
    std::shared_ptr<const Bitmap> shoot() {
        source->setStillFrame(scene);
        const std::size_t before = owner->images.size();
        camera->handleTakeButton();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return owner->images.size() > before && !camera->isTakingPicture(); }, snapora::testing::kHangLimit));
        EXPECT_TRUE(camera->photoSaveQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
        std::lock_guard lock(writer->mutex);
        if (writer->saved.empty()) return nullptr;
        auto photo = platform::graphics::Image::imageWithData(writer->saved.back());
        return photo ? photo->CGImage() : nullptr;
    }
    bool resetButtonShows() const { return camera->resetButton() && camera->resetButton()->alpha() == 1; }

    std::shared_ptr<StepFrameSource> source = std::make_shared<StepFrameSource>();
    std::shared_ptr<Bitmap> scene = Bitmap::createFilled(160, 120, kScene);
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<Writer> writer = std::make_shared<Writer>();
    std::shared_ptr<SPXCameraViewController> camera;
    std::shared_ptr<SPXLiveStampController> stamps;
    std::shared_ptr<SPXCameraStatusManager> state;
};

TEST_F(SPXCameraLiveStampRoadTest, TheBottomBarOpensTheStampMenuOverTheCanvas) {
    // The canvas and its gesture view sit right above the capture view and the frame overlay.
    auto subviews = camera->view()->subviews();
    auto index = [&](const std::shared_ptr<platform::ui::View>& v) {
        return std::find(subviews.begin(), subviews.end(), v) - subviews.begin();
    };
    EXPECT_EQ(index(camera->liveController()->liveFrameController()->frameImageView()), index(camera->captureView()) + 1);
    EXPECT_EQ(index(stamps->canvas()), index(camera->captureView()) + 2);
    EXPECT_EQ(index(stamps->gestureView()), index(stamps->canvas()) + 1);

    camera->cameraBottomMenuView()->stampButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(state->currentShowingToastMenuName(), 2u);
    EXPECT_TRUE(stamps->isStampMode());
    auto container = camera->toastMenuViewWithName(2);
    ASSERT_TRUE(stamps->stampMenuView());
    EXPECT_TRUE(stamps->stampMenuView()->isDescendantOfView(container.get()));
    // The canvas's gestures take the preview's touches now.
    EXPECT_TRUE(stamps->gestureView()->isUserInteractionEnabled());
    EXPECT_FALSE(camera->captureView()->isUserInteractionEnabled());

    // Turning one-touch shooting on closes the stamp menu, which gives the preview back.
    camera->cameraTopMenuView_didTapOneTouchButton(camera->topMenuView().get());
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(state->currentShowingToastMenuName(), 0u);
    EXPECT_FALSE(stamps->isStampMode());
    EXPECT_TRUE(camera->captureView()->isUserInteractionEnabled());
    EXPECT_FALSE(stamps->gestureView()->isUserInteractionEnabled());

    // The device turned right edge down: stamps made from now on take that rotation.
    SPXCameraViewController::resetSmoothedAccelerationForTesting();
    for (int i = 0; i < 10; ++i) camera->handleReceiveAccelerationData({1, 0, 0});
    EXPECT_EQ(camera->deviceOrientation(), 4);
    EXPECT_EQ(stamps->canvas()->orientation(), 4);
    SPXCameraViewController::resetSmoothedAccelerationForTesting();
}

TEST_F(SPXCameraLiveStampRoadTest, AStampOnTheCanvasCountsAsADecorationUntilTheReset) {
    camera->showToastMenu_animation(2, false);
    placeStamp(0.5f, 0.5f);
    EXPECT_TRUE(state->isStampApplied());
    EXPECT_TRUE(camera->isNeedDecoImage());
    EXPECT_TRUE(camera->liveController()->isDecoed());
    // No reset button while the menu shows; it comes when the menu hides.
    EXPECT_FALSE(resetButtonShows());
    camera->hideToastMenuWithAnimation(false);
    RunLoop::main().runFor(0.5);
    EXPECT_TRUE(resetButtonShows());

    camera->showToastMenu_animation(2, false);
    // Handling a stamp lifts the canvas above the bars; letting go puts it back at its place.
    camera->liveStampControllerDidBeginHandling();
    EXPECT_EQ(camera->view()->subviews().back(), stamps->canvas());
    camera->liveStampControllerDidEndHandling();
    RunLoop::main().runFor(0.5);
    auto subviews = camera->view()->subviews();
    const auto at = std::find(subviews.begin(), subviews.end(), stamps->canvas());
    ASSERT_NE(at, subviews.end());
    EXPECT_EQ(*(at + 1), stamps->gestureView());
    EXPECT_EQ(camera->topMenuView()->alpha(), 1);
    EXPECT_EQ(camera->cameraBottomMenuView()->alpha(), 1);

    camera->hideToastMenuWithAnimation(false);
    camera->changeZoomScale_transform(2, platform::ui::Transform3D::makeScale(2, 2, 1));
    EXPECT_EQ(stamps->canvas()->layer()->transform().m11, 2);
    resetLook();
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(stamps->canvas()->layersCount(), 0u);
    EXPECT_FALSE(state->isStampApplied());
    EXPECT_EQ(stamps->canvas()->layer()->transform().m11, 1);
    EXPECT_EQ(state->liveZoomScale(), 1);
    EXPECT_FALSE(camera->isNeedDecoImage());
    EXPECT_FALSE(resetButtonShows());
}

TEST_F(SPXCameraLiveStampRoadTest, ShotsCarryTheStampsWhereThePreviewShowedThem) {
    // Selected (border and handles on screen), a quarter in from the left and from the top.
    camera->showToastMenu_animation(2, false);
    placeStamp(0.25f, 0.25f);
    ASSERT_TRUE(stamps->canvas()->selectingLayer());
    // Where the selection's handles show before the shot (the shutter closes the menu).
    const auto preview = camera->liveFilterView()->frame();
    auto canvas = stamps->canvas();
    std::vector<Point> handles;
    for (const std::shared_ptr<platform::ui::View>& handle :
         {canvas->handlerImageView(), std::static_pointer_cast<platform::ui::View>(canvas->widthResizingView()),
          std::static_pointer_cast<platform::ui::View>(canvas->heightResizingView())}) {
        if (!handle || handle->isHidden()) continue;
        const Point c = handle->superview()->convertPoint_toView(handle->center(), camera->view().get());
        handles.emplace_back((c.x - preview.origin.x) / preview.size.width, (c.y - preview.origin.y) / preview.size.height);
    }
    EXPECT_FALSE(handles.empty());
    auto photo = shoot();
    ASSERT_TRUE(photo);
    int w = photo->width(), h = photo->height();
    const struct {
        float x, y;
        std::uint32_t colour;
    } samples[] = {{0.25f, 0.25f, kStamp}, {0.75f, 0.25f, kScene}, {0.25f, 0.75f, kScene}, {0.5f, 0.5f, kScene}};
    for (const auto& c : samples) {
        const std::uint32_t pixel = photo->pixelAt(int(c.x * w), int(c.y * h));
        EXPECT_TRUE(near(pixel, c.colour)) << c.x << "," << c.y << ": " << std::hex << pixel;
    }
    // The selection's handles stay out of the picture.
    for (const Point& p : handles) {
        if (p.x < 0 || p.x >= 1 || p.y < 0 || p.y >= 1) continue;
        const std::uint32_t pixel = photo->pixelAt(int(p.x * w), int(p.y * h));
        EXPECT_TRUE(near(pixel, kScene) || near(pixel, kStamp)) << std::hex << pixel << " at " << p.x << "," << p.y;
    }

    // Zoomed twice: the stamp is where the zoomed canvas shows it, at twice its size.
    resetLook();
    placeStamp(0.375f, 0.5f);
    camera->changeZoomScale_transform(2, platform::ui::Transform3D::makeScale(2, 2, 1));
    auto layer = canvas->stickerLayers().back();
    const Point shown = canvas->convertPoint_toView(layer->position(), camera->view().get());
    photo = shoot();
    ASSERT_TRUE(photo);
    w = photo->width(), h = photo->height();
    auto at = [&](float x, float y) {
        return photo->pixelAt(int((x - preview.origin.x) / preview.size.width * w),
                              int((y - preview.origin.y) / preview.size.height * h));
    };
    // The stamp's half width is 30 points, 60 once zoomed.
    EXPECT_TRUE(near(at(shown.x, shown.y), kStamp)) << std::hex << at(shown.x, shown.y);
    EXPECT_TRUE(near(at(shown.x + 50, shown.y), kStamp)) << std::hex << at(shown.x + 50, shown.y);
    EXPECT_TRUE(near(at(shown.x + 70, shown.y), kScene)) << std::hex << at(shown.x + 70, shown.y);

    // After the reset a shot is the plain scene.
    resetLook();
    photo = shoot();
    ASSERT_TRUE(photo);
    w = photo->width(), h = photo->height();
    EXPECT_TRUE(near(at(shown.x, shown.y), kScene));
}

TEST_F(SPXCameraLiveStampRoadTest, AFrontShotSavedUnmirroredKeepsItsStampsAsSeen) {
    SPXSettings::setCommonCameraStartType_isSync(1, true);  // front camera
    openCamera();
    ASSERT_EQ(camera->cameraSupportType(), 100);
    state->setFrontMirrorMode(0);
    ASSERT_TRUE(camera->isMirrorModeOff());
    placeStamp(0.25f, 0.25f);
    auto photo = shoot();
    ASSERT_TRUE(photo);
    const int w = photo->width(), h = photo->height();
    EXPECT_TRUE(near(photo->pixelAt(w / 4, h / 4), kStamp)) << std::hex << photo->pixelAt(w / 4, h / 4);
    EXPECT_TRUE(near(photo->pixelAt(3 * w / 4, h / 4), kScene)) << std::hex << photo->pixelAt(3 * w / 4, h / 4);
}

TEST_F(SPXCameraLiveStampRoadTest, PreviewLongPressesReachTheCanvasAndWithOneTouchAwayFromStampsShoot) {
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(camera);
    RunLoop::main().runFor(0.5);
    // The new stamp is selected and opens the stamp menu; with the menu closed it is not.
    placeStamp(0.5f, 0.5f);
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(state->currentShowingToastMenuName(), 2u);
    camera->hideToastMenuWithAnimation(false);
    RunLoop::main().runFor(0.5);
    ASSERT_FALSE(stamps->canvas()->selectingLayer());
    ASSERT_FALSE(stamps->isStampMode());
    const auto preview = camera->liveFilterView()->frame();
    const Point middle(preview.midX(), preview.midY()), corner(preview.origin.x + 40, preview.origin.y + 80);
    // The stamp pan only receives touches on the stamp.
    EXPECT_TRUE(camera->stickerCanvasHandlesPoint(camera->captureView()->convertPoint_fromView(middle, camera->view().get())));
    EXPECT_FALSE(camera->stickerCanvasHandlesPoint(camera->captureView()->convertPoint_fromView(corner, camera->view().get())));

    // A long press on the stamp selects it, which opens the stamp menu.
    platform::ui::EventInjector::longPress(middle, 0.8, window);
    RunLoop::main().runFor(0.5);
    EXPECT_TRUE(stamps->canvas()->selectingLayer());
    EXPECT_EQ(state->currentShowingToastMenuName(), 2u);
    EXPECT_TRUE(stamps->isStampMode());
    camera->hideToastMenuWithAnimation(false);
    RunLoop::main().runFor(0.5);
    EXPECT_FALSE(stamps->canvas()->selectingLayer());

    // With one-touch shooting, a long press away from the stamps ends in a shot.
    state->setOneTouchMode(1);
    source->setStillFrame(scene);
    platform::ui::EventInjector::longPress(corner, 0.8, window);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return owner->images.size() == 1 && !camera->isTakingPicture(); }, snapora::testing::kHangLimit));
    EXPECT_EQ(state->currentShowingToastMenuName(), 0u);
    window->setRootViewController(nullptr);
}

TEST_F(SPXCameraLiveStampRoadTest, TheShopButtonOpensTheStampListInShopModeAndKeepsTheSession) {
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(camera);
    camera->cameraBottomMenuView()->shopButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    auto shop = std::dynamic_pointer_cast<SPXPostShopViewController>(camera->presentedViewController());
    ASSERT_TRUE(shop && shop->stampList());
    EXPECT_TRUE(shop->stampList()->isShopStampMode());
    ASSERT_TRUE(shop->stampList()->tableState());
    EXPECT_EQ(shop->stampList()->tableState()->selectedTabIndex, 1);
    EXPECT_FALSE(shop->stampList()->tableState()->isMaintainPosition);
    // The picker covers the camera without stopping its session.
    EXPECT_TRUE(camera->isMaintainSessionMode());
    window->setRootViewController(nullptr);
}

// A photo stamp chosen in the history of the gallery the camera opened lands over the viewfinder,
// and the gallery closes.
TEST_F(SPXCameraLiveStampRoadTest, APhotoStampChosenInTheGallerysHistoryIsPlacedOverThePreview) {
    auto history = stamphistorytest::freshSharedHistory();
    const auto id = stamphistorytest::addPhotoStamp(*history);
    ASSERT_GE(id, 0);
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(camera);
    // The stamp menu's Photo button opened the gallery.
    camera->showToastMenu_animation(2, false);
    auto gallery = std::make_shared<platform::ui::ViewController>();
    camera->presentViewController_animated_completion(gallery, false, nullptr);
    ASSERT_EQ(camera->presentedViewController(), gallery);
    const auto before = stamps->canvas()->layersCount();

    camera->postPhotoStampHistoryTableViewController_didFinishWithPhotoStamp(nullptr, id);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return camera->presentedViewController() == nullptr; }, 60))
        << "the gallery stayed open";
    EXPECT_EQ(stamps->canvas()->layersCount(), before + 1) << "no stamp was placed over the preview";
    EXPECT_EQ(history->photoStampHistoryList().front(), id);
    window->setRootViewController(nullptr);
    SPXPostStampHistory::resetSharedHistoryForTesting();
}

}  // namespace
