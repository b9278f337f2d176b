#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <set>
#include <sstream>
#include <thread>
#include <typeinfo>

#include "camera/SPXCameraFocusView.h"
#include "camera/SPXCameraGridView.h"
#include "camera/SPXCameraGuideView.h"
#include "camera/SPXCameraTakeButton.h"
#include "camera/SPXCameraViewController.h"
#include "camera/SPXLiveStampController.h"
#include "camera/SPXSplitshootThumbnailView.h"
#include "filters/FilterFioro.h"
#include "filters/SPXFilterManager.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXLocationUpdates.h"
#include "foundation/SPXPHAssetWriter.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "gallery/SPXGalleryAssetLoader.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryController.h"
#include "gallery/SPXGalleryImagePickerController.h"
#include "gallery/SPXGalleryLastInfo.h"
#include "gallery/SPXGalleryMediaInfo.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelOutput.h"
#include "gpu/RastelView.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/StepFrameSource.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/photos/Asset.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/FetchResult.h"
#include "platform/photos/PhotoFixtures.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"
#include "platform/system/CallCenter.h"
#include "platform/system/MotionManager.h"
#include "platform/system/VolumeButtonWatcher.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClickRow.h"
#include "support/DoubleClicks.h"
#include "platform/ui/Event.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/UnwritablePhotoLibrary.h"
#include "foundation/SPXUtility+View.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXSmartTooltip.h"
#include "support/Waits.h"

using platform::capture::CaptureDevice;
using platform::capture::StepFrameSource;
using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::foundation::DeviceProfile;
using platform::graphics::Bitmap;
using platform::graphics::Point;
using platform::graphics::Rect;
using ImagePtr = std::shared_ptr<platform::graphics::Image>;

namespace {

// The owner: records the hand-over and the close reports.
class Owner : public SPXCameraViewControllerDelegate {
public:
    bool keepShooting = true;
    std::vector<ImagePtr> images;
    std::vector<std::string> calls;
    void cameraViewController_didFinishResolutionCapturedImage(Camera*, const ImagePtr& image) override {
        images.push_back(image);
    }
    bool cameraViewController_shouldCountinueAfterCapture(Camera*, const ImagePtr&) override { return keepShooting; }
    void cameraViewControllerDidTapClose(Camera*) override { calls.push_back("close"); }
    void cameraViewControllerDidTapCameraClose(Camera*) override { calls.push_back("cameraClose"); }
    void cameraViewControllerDidTapGo2Home(Camera*) override { calls.push_back("home"); }
    void cameraViewControllerDidChangeSkinColor(Camera*) override { calls.push_back("skin"); }
    void cameraViewController_didFinishEditedImage(Camera*, const platform::foundation::Dictionary& info) override {
        calls.push_back("edited saved " + info.at("name").stringValue());
    }
    void cameraViewController_didFailEditedImage(Camera*, const platform::foundation::Dictionary& info) override {
        calls.push_back("edited failed " + info.at("name").stringValue());
    }
};

// A photo writer that keeps what it is given and answers when told.
class Writer : public SPXAssetWriter {
public:
    std::mutex mutex;
    std::vector<std::pair<Data, std::optional<Dictionary>>> saved;
    std::vector<Completion> pending;
    bool fail = false;
    std::optional<Error> failure;  // the error of a failed save (the older library's refusal by default)
    bool holdAnswers = false;
    void savePhotoData_metaData_photoKey_completion(const Data& data, const std::optional<Dictionary>& metadata,
                                                    const std::optional<std::string>&, Completion completion) override {
        std::lock_guard lock(mutex);
        saved.emplace_back(data, metadata);
        if (holdAnswers) {
            pending.push_back(std::move(completion));
            return;
        }
        if (fail) completion(std::nullopt, failure.value_or(Error("ALAssetsLibraryErrorDomain", -3301)));
        else completion(std::string("photo-") + std::to_string(saved.size()), std::nullopt);
    }
    std::size_t savedCount() {
        std::lock_guard lock(mutex);
        return saved.size();
    }
    void answerAll() {
        std::vector<Completion> answers;
        {
            std::lock_guard lock(mutex);
            answers.swap(pending);
        }
        for (auto& c : answers) c(std::string("late"), std::nullopt);
    }
};

class SPXCameraViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = platform::gl::GLContext::unavailableReason()) GTEST_SKIP() << *reason;
        clock = std::make_shared<ManualClock>();
        Clock::setClock(clock);
        CaptureDevice::resetForTesting();
        SPXCameraStatusManager::resetForTesting();
        // Closing the camera ignores touches until the owner takes over: no test inherits that.
        platform::ui::Application::sharedApplication().resetForTesting();
        SPXCameraViewController::sessionPresetOverride() = "AVCaptureSessionPreset160x120";
        source = std::make_shared<StepFrameSource>();
        for (const auto& device : CaptureDevice::devicesWithMediaType(platform::capture::kAVMediaTypeVideo)) {
            device->setFrameSource(source);
        }
    }
    void TearDown() override {
        window.reset();
        if (camera && camera->camManager()) camera->camManager()->stopCameraCapture();
        if (camera) (void)camera->photoSaveQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit);
        camera.reset();
        SPXCameraViewController::sessionPresetOverride().reset();
        platform::ui::Application::sharedApplication().resetForTesting();
        Clock::resetForTesting();
        CaptureDevice::resetForTesting();
        DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }
    // made: a camera of the test's own (a subclass), else the real one.
    void openCamera(bool introShown = true, std::shared_ptr<SPXCameraViewController> made = nullptr) {
        if (introShown) SPXSettings::saveFirstCameraIntroViewShowed();
        camera = made ? std::move(made) : SPXCameraViewController::make();
        camera->setDelegate(owner);
        if (writer) camera->setAssetWriter(writer);
        camera->loadViewIfNeeded();
        camera->viewWillAppear(false);
        camera->viewDidAppear(false);
    }
    // Feeds live frames until the chain is wired, the session runs and the camera has done the
    // work of its first start (live menus set up, focus reset to continuous): a test that acts
    // sooner races that work.
    void waitForLiveChain() {
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                source->deliverFrame(scene);
                return camera->camManager()->isRunning() && camera->cameraOutput() != nullptr &&
                       !camera->isFirstLanuch();
            },
            snapora::testing::kHangLimit));
    }
    // The camera opened as the root of a shown key window (`window`), its live chain running.
    void openCameraInWindow() {
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        openCamera();
        window->setRootViewController(camera);
        waitForLiveChain();
    }
    // The texts of the application's alerts on the window.
    std::vector<std::string> alertTexts() const {
        std::vector<std::string> texts;
        std::function<void(const platform::ui::View&)> collect = [&](const platform::ui::View& view) {
            if (auto label = dynamic_cast<const platform::ui::Label*>(&view)) texts.push_back(label->text());
            for (const auto& sub : view.subviews()) collect(*sub);
        };
        for (const auto& sub : window->subviews())
            if (std::dynamic_pointer_cast<SPXCustomAlertView>(sub)) collect(*sub);
        return texts;
    }
    // Takes one shot and waits for the hand-over.
    void shootAndWait(std::size_t images) {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return owner->images.size() >= images && !camera->isTakingPicture(); }, snapora::testing::kHangLimit));
    }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<StepFrameSource> source;
    std::shared_ptr<Bitmap> scene = Bitmap::createFilled(160, 120, 0xFF3060C0);
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<Writer> writer = std::make_shared<Writer>();
    std::shared_ptr<SPXCameraViewController> camera;
    std::shared_ptr<platform::ui::Window> window;
};

}  // namespace

// The camera lets go of the memory kept for the next still when it goes.
TEST_F(SPXCameraViewControllerTest, AClosedCameraLetsGoOfThePicturesMemory) {
    openCamera();
    auto& pool = platform::graphics::PixelMemoryPool::shared();
    { auto block = pool.acquire(platform::graphics::PixelMemoryPool::kMinimumPooledBytes); }
    ASSERT_GE(pool.statistics().idleBytes, platform::graphics::PixelMemoryPool::kMinimumPooledBytes);
    camera->viewWillDisappear(false);
    camera->viewDidDisappear(false);
    std::weak_ptr<SPXCameraViewController> gone = camera;
    camera.reset();
    ASSERT_TRUE(gone.expired()) << "something still holds the closed camera";
    EXPECT_EQ(pool.statistics().idleBytes, 0u);
}

TEST_F(SPXCameraViewControllerTest, StartsAfterAPauseAndCompletesTheFirstStartOnce) {
    openCamera();
    EXPECT_FALSE(camera->camManager()->isRunning());
    EXPECT_TRUE(camera->isFirstLanuch());
    RunLoop::main().runFor(0.2);
    EXPECT_TRUE(camera->camManager()->isRunning());
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !camera->isFirstLanuch(); }, snapora::testing::kHangLimit));
    EXPECT_EQ(camera->cameraSupportType(), 101);  // back camera with flash
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
}

TEST_F(SPXCameraViewControllerTest, ShotThroughNegativeIsSavedWithItsMetadata) {
    SPXCameraStatusManager::sharedInstance()->setSelectedFilterId(51);
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    source->setStillFrame(scene);
    camera->handleTakeButton();
    EXPECT_TRUE(camera->isTakingPicture());
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    ASSERT_TRUE(owner->images[0]);
    const auto& bitmap = *owner->images[0]->CGImage();
    const std::uint32_t pixel = bitmap.pixelAt(bitmap.width() / 2, bitmap.height() / 2);
    // 1 - c of the scene's (0x30, 0x60, 0xC0).
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), 0xFF - 0x30, 8);
    EXPECT_NEAR(int((pixel >> 8) & 0xFF), 0xFF - 0x60, 8);
    EXPECT_NEAR(int(pixel & 0xFF), 0xFF - 0xC0, 8);
    ASSERT_TRUE(camera->photoSaveQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    ASSERT_EQ(writer->savedCount(), 1u);
    const auto& [data, metadata] = writer->saved[0];
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->at("Orientation").integerValue(), 1);
    EXPECT_TRUE(platform::graphics::Image::imageWithData(data));
    EXPECT_TRUE(SPXCameraStatusManager::sharedInstance()->recentPhotoThumbnailKey());
}

// A camera that reports a new look just as its still is taken: the chain rebuild lands between
// the shot's preparation and the photo's trip through the chain.
class LateLookSource : public StepFrameSource {
public:
    std::function<void()> onStill;
    std::shared_ptr<const Bitmap> renderStill(double sceneTime, int width, int height) override {
        if (auto hook = std::exchange(onStill, nullptr)) hook();
        return StepFrameSource::renderStill(sceneTime, width, height);
    }
};

TEST_F(SPXCameraViewControllerTest, ALookReportedDuringTheCaptureDoesNotLoseTheShot) {
    auto late = std::make_shared<LateLookSource>();
    source = late;
    for (const auto& device : CaptureDevice::devicesWithMediaType(platform::capture::kAVMediaTypeVideo)) {
        device->setFrameSource(source);
    }
    SPXCameraStatusManager::sharedInstance()->setSelectedFilterId(51);
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    source->setStillFrame(scene);
    late->onStill = [this] {
        platform::dispatch::DispatchQueue::main()->sync([this] { camera->liveFilterControllerDidChangeFilterIndex(); });
        RastelRunOnProcessingQueueSync([] {});  // whatever the report asked of the chain is done
    };
    camera->handleTakeButton();
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    ASSERT_TRUE(owner->images[0]);
    const auto& bitmap = *owner->images[0]->CGImage();
    const std::uint32_t pixel = bitmap.pixelAt(bitmap.width() / 2, bitmap.height() / 2);
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), 0xFF - 0x30, 8);
    EXPECT_NEAR(int(pixel & 0xFF), 0xFF - 0xC0, 8);
    // The preview comes back with the chain rebuilt for it.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return camera->cameraOutput() && !camera->cameraCaptureOn(); }, snapora::testing::kHangLimit));
}

TEST_F(SPXCameraViewControllerTest, PreviewShowsTheLookOverTheLiveFrames) {
    SPXCameraStatusManager::sharedInstance()->setSelectedFilterId(51);
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    std::shared_ptr<const Bitmap> shown;
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            source->deliverFrame(scene);
            shown = camera->liveFilterView()->presentedImage();
            return shown != nullptr;
        },
        snapora::testing::kHangLimit));
    const std::uint32_t pixel = shown->pixelAt(shown->width() / 2, shown->height() / 2);
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), 0xFF - 0x30, 8);
    EXPECT_NEAR(int((pixel >> 8) & 0xFF), 0xFF - 0x60, 8);
    EXPECT_NEAR(int(pixel & 0xFF), 0xFF - 0xC0, 8);
}

TEST_F(SPXCameraViewControllerTest, FrontShotWithMirrorOffIsTheMirrorImageOfAMirroredOne) {
    SPXSettings::setCommonCameraStartType_isSync(1, true);  // front camera
    // Four quadrants so that any flip shows.
    std::vector<std::uint32_t> colours = {0xFFD02020, 0xFF20C030, 0xFF3040D0, 0xFFE0D030};
    auto context = platform::graphics::BitmapContext::create(160, 120);
    for (int q = 0; q < 4; ++q) {
        context->setFillColor(platform::graphics::Color::rgbHex(colours[q] & 0xFFFFFF));
        context->fillRect(platform::graphics::Rect((q % 2) * 80, (q / 2) * 60, 80, 60));
    }
    scene = context->makeImage();
    openCamera();
    EXPECT_EQ(camera->cameraSupportType(), 100);
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    source->setStillFrame(scene);
    camera->handleTakeButton();
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    SPXCameraStatusManager::sharedInstance()->setFrontMirrorMode(0);
    camera->handleTakeButton();
    ASSERT_NO_FATAL_FAILURE(shootAndWait(2));
    const auto& mirrored = *owner->images[0]->CGImage();
    const auto& unmirrored = *owner->images[1]->CGImage();
    ASSERT_EQ(mirrored.width(), unmirrored.width());
    ASSERT_EQ(mirrored.height(), unmirrored.height());
    const int w = mirrored.width(), h = mirrored.height();
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const int x = w * (1 + 2 * qx) / 4, y = h * (1 + 2 * qy) / 4;
            EXPECT_EQ(unmirrored.pixelAt(x, y), mirrored.pixelAt(w - 1 - x, y)) << qx << "," << qy;
            EXPECT_NE(unmirrored.pixelAt(x, y), mirrored.pixelAt(x, y)) << qx << "," << qy;
        }
    }
}

TEST_F(SPXCameraViewControllerTest, AZoomedShotComesBackAtFullSize) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    // A still of the size the camera's format records.
    const auto still = camera->camManager()->getHighResolutionImageSize();
    source->setStillFrame(Bitmap::createFilled(int(still.height), int(still.width), 0xFF3060C0));
    camera->handleTakeButton();
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    SPXCameraStatusManager::sharedInstance()->setLiveZoomScale(2.0f);
    camera->handleTakeButton();
    ASSERT_NO_FATAL_FAILURE(shootAndWait(2));
    EXPECT_EQ(owner->images[0]->size(), platform::graphics::Size(still.width, still.height));
    EXPECT_EQ(owner->images[1]->size(), owner->images[0]->size());
}

TEST_F(SPXCameraViewControllerTest, AFourSectionSeriesHandsOverOnlyTheMerge) {
    auto state = SPXCameraStatusManager::sharedInstance();
    state->setSplitshootIndex(7);  // two by two
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    const std::uint32_t colours[4] = {0xFFD02020, 0xFF20C030, 0xFF3040D0, 0xFFE0D030};
    for (int shot = 0; shot < 4; ++shot) {
        source->setStillFrame(Bitmap::createFilled(160, 120, colours[shot]));
        camera->handleTakeButton();
        // The section being shot stops pulsing and shows as taken while the shot is processed
        // (after the last one, all four).
        const auto fills = camera->cameraBottomMenuView()->splitshootThumbnailView()->sectionsLayer()->sublayers();
        ASSERT_EQ(fills.size(), std::size_t(shot + 1)) << shot;
        EXPECT_FLOAT_EQ(fills[shot]->opacity(), 0.6f) << "section " << shot << " still shows as the next one";
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return !camera->isTakingPicture() && (shot < 3 || !owner->images.empty()); }, snapora::testing::kHangLimit))
            << shot;
        EXPECT_EQ(owner->images.size(), shot < 3 ? 0u : 1u) << shot;
        EXPECT_EQ(state->splitshootNextShootIndex(), shot < 3 ? shot + 1 : 0);
    }
    ASSERT_EQ(owner->images.size(), 1u);
    const auto& merged = *owner->images[0]->CGImage();
    EXPECT_EQ(platform::graphics::Size(merged.width(), merged.height()), state->saveImageSize());
    EXPECT_TRUE(camera->sectionManager()->sectionImagesArray().empty());
    // Started upright, the shots fill the quadrants in reading order.
    const int w = merged.width(), h = merged.height();
    for (int q = 0; q < 4; ++q) {
        const std::uint32_t got = merged.pixelAt(w * (1 + 2 * (q % 2)) / 4, h * (1 + 2 * (q / 2)) / 4);
        for (int shift : {16, 8, 0}) {
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((colours[q] >> shift) & 0xFF), 10) << "quadrant " << q;
        }
    }
}

TEST_F(SPXCameraViewControllerTest, LandscapeShotsCarryTheirOrientation) {
    struct Case {
        int device;
        platform::graphics::ImageOrientation orientation;
    } cases[] = {{1, platform::graphics::ImageOrientation::Up},
                 {2, platform::graphics::ImageOrientation::Up},
                 {3, platform::graphics::ImageOrientation::Left},
                 {4, platform::graphics::ImageOrientation::Right}};
    for (const Case& c : cases) {
        EXPECT_EQ(SPXCameraViewController::imageOrientationForShot(c.device), c.orientation) << c.device;
    }
}

TEST_F(SPXCameraViewControllerTest, TimerCountsDownThenShoots) {
    EXPECT_EQ(SPXCameraViewController::timerCountWithTimerMode(0), 0);
    EXPECT_EQ(SPXCameraViewController::timerCountWithTimerMode(1), 3);
    EXPECT_EQ(SPXCameraViewController::timerCountWithTimerMode(3), 10);
    EXPECT_EQ(SPXCameraViewController::timerCountWithTimerMode(7), 0);
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    SPXCameraStatusManager::sharedInstance()->setTimerMode(2);
    camera->handleTakeButton();
    std::vector<int> counts{camera->currentTimerNumer()};
    std::vector<std::string> digits{camera->guideView()->timerCountLabel()->text()};
    for (int i = 0; i < 4; ++i) {
        RunLoop::main().runFor(1.0);
        counts.push_back(camera->currentTimerNumer());
        digits.push_back(camera->guideView()->timerCountLabel()->text());
    }
    EXPECT_EQ(counts, (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(digits, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_TRUE(owner->images.empty());
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(camera->currentTimerNumer(), 0);
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
}

// A volume press shoots, but not while the camera's question ("reset your design?") waits for
// its answer.
TEST_F(SPXCameraViewControllerTest, AVolumePressShootsUnlessAnAlertWaits) {
    ASSERT_NO_FATAL_FAILURE(openCameraInWindow());
    camera->tapResetButton();
    ASSERT_TRUE(camera->isCoveredByAlert());
    platform::system::VolumeButtonWatcher::press(platform::system::VolumeButton::Up);
    RunLoop::main().runFor(2.0);
    EXPECT_FALSE(camera->isTakingPicture());
    EXPECT_TRUE(owner->images.empty());
    SPXCustomAlertView::hideAllCustomAlertView();
    ASSERT_FALSE(camera->isCoveredByAlert());
    platform::system::VolumeButtonWatcher::press(platform::system::VolumeButton::Up);
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    EXPECT_EQ(owner->images.size(), 1u);
}

// An alert shown just before a screen is presented over the camera's (the "logged in" message
// under the friends list) is over the camera again once that screen goes, and holds the volume
// key until it is answered; an alert that is not seen over the camera (hidden, lying under its
// screen, answered and fading) holds nothing back.
TEST_F(SPXCameraViewControllerTest, OnlyAnAlertSeenOverTheCameraHoldsTheVolumeKey) {
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    auto host = std::make_shared<platform::ui::ViewController>();
    window->setRootViewController(host);
    openCamera();
    host->view()->addSubview(camera->view());
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    auto press = [] { platform::system::VolumeButtonWatcher::press(platform::system::VolumeButton::Up); };
    auto position = [&](const std::shared_ptr<platform::ui::View>& view) {
        const auto subviews = window->subviews();
        return std::find(subviews.begin(), subviews.end(), view) - subviews.begin();
    };

    auto alert = SPXCustomAlertView::init();
    alert->showMessage_animated(std::string("logged in"), true);
    auto list = std::make_shared<platform::ui::ViewController>();
    host->presentViewController_animated_completion(list, true);
    RunLoop::main().runFor(0.5);
    list->dismissViewControllerAnimated_completion(true);
    RunLoop::main().runFor(0.5);
    ASSERT_EQ(alert->superview(), window);
    EXPECT_GT(position(alert), position(host->view())) << "the alert went under the screen, unseen";
    EXPECT_TRUE(camera->isCoveredByAlert());
    press();
    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(owner->images.empty()) << "a shot behind the alert";
    alert->tapSingleButton(nullptr);  // answered: it fades away
    press();
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(alert->superview(), nullptr);

    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<SPXCustomAlertView>&)> unseen;
    } const cases[] = {
        {"hidden", [](const auto& shown) { shown->setHidden(true); }},
        {"under the screen", [&](const auto& shown) { window->insertSubview_belowSubview(shown, host->view()); }},
    };
    std::size_t shots = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto left = SPXCustomAlertView::init();
        left->showMessage_animated(std::string("left over"), false);
        c.unseen(left);
        EXPECT_FALSE(camera->isCoveredByAlert());
        press();
        ASSERT_NO_FATAL_FAILURE(shootAndWait(++shots));
        left->removeFromSuperview();
    }
}

TEST_F(SPXCameraViewControllerTest, TwoQuickShotsSaveOneAfterTheOther) {
    writer->holdAnswers = true;
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    camera->handleTakeButton();
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    // The shutter is free again before the first photo is written.
    EXPECT_EQ(writer->savedCount(), 1u);
    camera->handleTakeButton();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return owner->images.size() >= 2; }, snapora::testing::kHangLimit));
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(writer->savedCount(), 1u);  // the second save waits for the first
    EXPECT_TRUE(camera->isTakingPicture());
    writer->answerAll();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return writer->savedCount() == 2 && !camera->isTakingPicture(); }, snapora::testing::kHangLimit));
    writer->answerAll();
}

// From the shutter on, a shot is a pending photo until the writer has it: the app's quit, which
// waits for pending photos, ends only once the photo is handed to the writer.
TEST_F(SPXCameraViewControllerTest, AShotIsPendingFromTheShutterUntilTheWriterHasIt) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    source->setStillFrame(scene);
    ASSERT_EQ(SPXAssetWriter::pendingPhotoCount(), 0u);
    camera->handleTakeButton();
    EXPECT_EQ(SPXAssetWriter::pendingPhotoCount(), 1u);
    EXPECT_EQ(writer->savedCount(), 0u);
    ASSERT_TRUE(SPXAssetWriter::waitForPendingPhotos(30));
    EXPECT_EQ(writer->savedCount(), 1u);
}

// A quit that gives up while a shot waits behind a save that does not move keeps that shot for
// the next start, as the writer got it; the shot already in the writer's hands is the writer's to
// keep (this writer keeps nothing), so it is neither kept a second time nor counted as lost.
TEST_F(SPXCameraViewControllerTest, AShotWaitingBehindAStalledSaveIsKeptAtAQuitThatGivesUp) {
    const std::filesystem::path staging = SPXPHAssetWriter::stagingFolder();
    std::filesystem::remove_all(staging);
    writer->holdAnswers = true;
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    camera->handleTakeButton();
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    camera->handleTakeButton();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return camera->photoSaveQueue()->operationCount() >= 2; },
                                         snapora::testing::kHangLimit));
    EXPECT_EQ(writer->savedCount(), 1u);
    const auto stalled = SPXAssetWriter::keepStalledPhotos();
    EXPECT_EQ(stalled.kept, 1u);
    EXPECT_EQ(stalled.notKept, 0u) << "the shot in the writer's hands was counted as a photo with nothing kept";
    const auto kept = snapora::testing::photos::filesBelow(staging);
    ASSERT_EQ(kept.size(), 1u);

    writer->answerAll();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return writer->savedCount() == 2; }, snapora::testing::kHangLimit));
    writer->answerAll();
    // The queue's operations ask the main thread for a turn: it is served meanwhile.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return camera->photoSaveQueue()->operationCount() == 0; },
                                         snapora::testing::kHangLimit));
    const std::string file = snapora::testing::readFile(staging / kept[0]);
    const platform::foundation::Data second = writer->saved[1].first;
    auto keptPixels = platform::graphics::JpegCodec::decode(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    auto savedPixels = platform::graphics::JpegCodec::decode(second.data(), second.size());
    ASSERT_TRUE(keptPixels && savedPixels);
    EXPECT_EQ(keptPixels->copyData(), savedPixels->copyData()) << "the kept photo is not the waiting shot";
}

TEST_F(SPXCameraViewControllerTest, AFailedWriteReleasesTheShutterAndALeftOwnerStopsShooting) {
    writer->fail = true;
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    snapora::testing::LogCapture log;
    camera->handleTakeButton();
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    ASSERT_TRUE(camera->photoSaveQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    EXPECT_TRUE(log.contains("the photo was not saved"));
    EXPECT_FALSE(camera->isTakingPicture());

    owner->keepShooting = false;  // the beauty camera's owner takes the shot to the editor
    camera->handleTakeButton();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return owner->images.size() >= 2; }, snapora::testing::kHangLimit));
    ASSERT_TRUE(camera->photoSaveQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    EXPECT_EQ(writer->savedCount(), 1u);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !camera->camManager()->isRunning(); }, snapora::testing::kHangLimit));
}

// A shot the photo library refuses (its folder cannot be written) is told with the alert the
// editor shows for a save that failed, and the photo the writer kept reaches the library once it
// can: here when the camera opens again.
TEST_F(SPXCameraViewControllerTest, ARefusedShotIsToldAndReachesTheLibraryWhenTheCameraOpensAgain) {
    snapora::testing::UnwritablePhotoLibrary refusing;
    writer = nullptr;  // the camera's own photo writer
    ASSERT_NO_FATAL_FAILURE(openCameraInWindow());
    source->setStillFrame(scene);
    snapora::testing::LogCapture log;
    camera->handleTakeButton();
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    ASSERT_TRUE(camera->photoSaveQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return camera->isCoveredByAlert(); }, snapora::testing::kHangLimit)) << "the lost shot was not told";
    EXPECT_TRUE(log.contains("the photo was not saved"));
    std::vector<std::string> texts;
    std::function<void(const platform::ui::View&)> collect = [&](const platform::ui::View& view) {
        if (auto label = dynamic_cast<const platform::ui::Label*>(&view)) texts.push_back(label->text());
        for (const auto& sub : view.subviews()) collect(*sub);
    };
    int alerts = 0;
    for (const auto& sub : window->subviews())
        if (std::dynamic_pointer_cast<SPXCustomAlertView>(sub)) ++alerts, collect(*sub);
    EXPECT_EQ(alerts, 1);
    // The library's folder cannot be made (no cause to name), and the writer kept the photo.
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        SPXLocalizedString("Unable to save image") + "\n" + SPXLocalizedString("save_failure_photo_kept")),
              texts.end());
    SPXCustomAlertView::hideAllCustomAlertView();
    const auto kept = snapora::testing::photos::filesBelow(SPXPHAssetWriter::stagingFolder());
    ASSERT_EQ(kept.size(), 1u) << "the refused shot was not kept";

    // The folder can be written again; the camera goes and comes back.
    refusing.makeWritable();
    auto library = [] { return platform::photos::Asset::fetchAssetsWithOptions(nullptr)->count(); };
    ASSERT_EQ(library(), 0u);
    camera->viewWillDisappear(false);
    camera->viewDidDisappear(false);
    camera->viewWillAppear(false);
    camera->viewDidAppear(false);
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] { return library() == 1 && snapora::testing::photos::filesBelow(SPXPHAssetWriter::stagingFolder()).empty(); }, snapora::testing::kHangLimit))
        << "the kept shot did not reach the library";
}

TEST_F(SPXCameraViewControllerTest, DeniedCameraShowsOneAlertThenGoesHome) {
    DeviceProfile profile;
    profile.cameraAuthorizationStatus = 2;
    DeviceProfile::overrideForTesting(profile);
    SPXSettings::setCameraStartType_isSync(1, true);  // opened from home: closing goes back there
    openCamera();
    RunLoop::main().runFor(0.5);
    EXPECT_TRUE(camera->notAvailableCameraAlertView());
    auto alert = camera->notAvailableCameraAlertView();
    camera->upgradeOrStartCamera(true);
    EXPECT_EQ(camera->notAvailableCameraAlertView(), alert);
    EXPECT_FALSE(camera->cameraOutput());  // no chain without camera access
    camera->goToHomeForce(false);
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"cameraClose"}));
    EXPECT_FALSE(camera->notAvailableCameraAlertView());
    EXPECT_FALSE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
}

TEST_F(SPXCameraViewControllerTest, CloseModesReportAfterTheSessionStopped) {
    struct Case {
        int mode;
        std::vector<std::string> calls;
    } cases[] = {{1, {"home"}}, {2, {"cameraClose"}}, {3, {"close"}}, {4, {}}, {5, {"skin"}}};
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    for (const Case& c : cases) {
        owner->calls.clear();
        camera->camManager()->startCameraCapture();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return camera->camManager()->isRunning(); }, snapora::testing::kHangLimit));
        camera->goToHomeWithCameraCloseModeType(c.mode);
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return camera->cameraCloseModeType() == 0; }, snapora::testing::kHangLimit)) << c.mode;
        RunLoop::main().runFor(0.05);
        EXPECT_EQ(owner->calls, c.calls) << c.mode;
        if (c.mode != 1 && c.mode != 2) platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
    }
}

TEST_F(SPXCameraViewControllerTest, ResignAndBecomeActiveStopAndRestartTheSession) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    camera->willReceiveResignActiveNotification();
    EXPECT_FALSE(camera->camManager()->isRunning());
    EXPECT_TRUE(camera->camManager()->enterBackgroundMode());
    camera->didReceiveBecomeActiveNotification();
    EXPECT_FALSE(camera->camManager()->enterBackgroundMode());
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return camera->camManager()->isRunning(); }, snapora::testing::kHangLimit));
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
}

TEST_F(SPXCameraViewControllerTest, ACallStopsTheSessionUntilTheAppIsActiveAgain) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    camera->didReceiveBecomeActiveNotification();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return camera->camManager()->isRunning(); }, snapora::testing::kHangLimit));
    platform::system::CallCenter::injectCall(platform::system::kCTCallStateIncoming);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->camManager()->isRunning(); }, snapora::testing::kHangLimit));
    // Only the first event counts: the handler is gone.
    EXPECT_EQ(platform::system::CallCenter::callCenterCount(), 0u);
    camera->didReceiveBecomeActiveNotification();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return camera->camManager()->isRunning(); }, snapora::testing::kHangLimit));
    platform::system::CallCenter::resetForTesting();
}

TEST_F(SPXCameraViewControllerTest, OrientationFollowsTheSmoothedAccelerometer) {
    SPXCameraViewController::resetSmoothedAccelerationForTesting();
    openCamera();
    auto state = SPXCameraStatusManager::sharedInstance();
    struct Case {
        double x, y;
        int readings;
        int orientation;
    } cases[] = {
        {0, 0, 10, 1},          // lying flat on start keeps portrait
        {1, 0, 1, 1},           // one spike is smoothed away
        {1, 0, 10, 4},          // right edge down
        {0.6, -0.6, 10, 4},     // held at 45 degrees: the orientation in force stays
        {-1, 0, 10, 3},         // left edge down
        {0, 1, 10, 2},          // upside down
        {0, -1, 10, 1},         // upright again
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.readings; ++i) camera->handleReceiveAccelerationData({c.x, c.y, 0});
        EXPECT_EQ(camera->deviceOrientation(), c.orientation) << c.x << "," << c.y;
        EXPECT_EQ(state->currentDeviceOrientation(), c.orientation);
    }
    // The motion manager feeds the same path on the dispatch clock.
    platform::system::MotionManager::setDeviceAcceleration({-1, 0, 0});
    RunLoop::main().runFor(2.0);
    EXPECT_EQ(camera->deviceOrientation(), 3);
    platform::system::MotionManager::resetForTesting();
}

TEST(SPXCameraViewControllerSupportTest, CameraSupportTypes) {
    using platform::foundation::CameraDevice;
    struct Case {
        std::vector<CameraDevice> cameras;
        int back, front;
    } cases[] = {
        {{{CameraDevice::Position::Front, false}}, 102, 102},
        {{{CameraDevice::Position::Front, true}}, 100, 100},
        {{{CameraDevice::Position::Back, false}}, 103, 103},
        {{{CameraDevice::Position::Back, true}}, 101, 101},
        {{{CameraDevice::Position::Back, false}, {CameraDevice::Position::Front, false}}, 103, 102},
        {{{CameraDevice::Position::Back, true}, {CameraDevice::Position::Front, false}}, 101, 100},
        {{{CameraDevice::Position::Back, false}, {CameraDevice::Position::Front, true}}, 103, 102},
        {{{CameraDevice::Position::Back, true}, {CameraDevice::Position::Front, true}}, 101, 100},
        {{}, 101, 100},
    };
    for (const Case& c : cases) {
        DeviceProfile profile;
        profile.cameras = c.cameras;
        DeviceProfile::overrideForTesting(profile);
        SCOPED_TRACE(SPXUtility::cameraSupportType());
        EXPECT_EQ(SPXCameraViewController::toggleCameraSupportTypeToBack(), c.back);
        EXPECT_EQ(SPXCameraViewController::toggleCameraSupportTypeToFront(), c.front);
    }
    DeviceProfile::resetForTesting();
}

TEST_F(SPXCameraViewControllerTest, RatioCycleFollowsThePreviousRatio) {
    struct Case {
        float screenHeight;
        std::vector<unsigned> cycle;
    } cases[] = {
        {568, {0, 1, 2, 1, 0, 1, 2}},  // 9:16 comes after 3:4 only when coming from 1:1
        {480, {0, 1, 0, 1, 0}},        // no 9:16 on a 320 x 480 screen
    };
    for (const Case& c : cases) {
        DeviceProfile profile;
        profile.screenHeight = c.screenHeight;
        DeviceProfile::overrideForTesting(profile);
        SPXCameraStatusManager::resetForTesting();
        openCamera();
        auto state = SPXCameraStatusManager::sharedInstance();
        state->setCameraRatio(c.cycle[0]);
        state->setPrevCameraRatio(1);
        for (std::size_t i = 1; i < c.cycle.size(); ++i) {
            camera->changeNextRatioMode();
            EXPECT_EQ(state->cameraRatio(), c.cycle[i]) << c.screenHeight << " step " << i;
            EXPECT_EQ(state->prevCameraRatio(), c.cycle[i - 1]);
            EXPECT_EQ(SPXSettings::getRatioMode(), c.cycle[i]);
        }
        RunLoop::main().runFor(0.5);
        EXPECT_EQ(camera->captureView()->frame(),
                  SPXCameraViewLayout::captureViewFrameWithPreviewRatio(state->getCameraPreviewRatio()));
        EXPECT_FALSE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
        camera->camManager()->stopCameraCapture();
        camera.reset();
    }
}

// The stored flash choice is applied while the screen is set up, before the session first starts.
TEST_F(SPXCameraViewControllerTest, SetUpAppliesTheStoredFlashBeforeTheSessionStarts) {
    SPXSettings::setFlashMode_isSync(3, true);  // the torch
    SPXSettings::saveFirstCameraIntroViewShowed();
    camera = SPXCameraViewController::make();
    camera->setDelegate(owner);
    camera->loadViewIfNeeded();
    ASSERT_TRUE(camera->camManager());
    EXPECT_FALSE(camera->camManager()->isRunning());
    auto back = platform::capture::CaptureDevice::defaultDeviceWithMediaType(platform::capture::kAVMediaTypeVideo);
    EXPECT_EQ(back->torchMode(), platform::capture::CaptureTorchMode::On);
    SPXSettings::setFlashMode_isSync(0, true);
}

TEST_F(SPXCameraViewControllerTest, TopBarOptionCycles) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    auto state = SPXCameraStatusManager::sharedInstance();
    auto back = platform::capture::CaptureDevice::defaultDeviceWithMediaType(platform::capture::kAVMediaTypeVideo);

    // Flash 0 -> 1 -> 2 -> 3 -> 0, stored and applied to the back camera (3 is the torch).
    const std::uint32_t flashes[] = {1, 2, 3, 0};
    for (std::uint32_t expected : flashes) {
        camera->cameraTopMenuView_didTapFlashButton(nullptr);
        EXPECT_EQ(state->flashMode(), expected);
        EXPECT_EQ(SPXSettings::getFlashMode(), expected);
        EXPECT_EQ(back->torchMode() == platform::capture::CaptureTorchMode::On, expected == 3);
    }
    EXPECT_EQ(back->flashMode(), platform::capture::CaptureFlashMode::Auto);
    // Silent mode forces the flash off, and the torch steps to off instead of automatic.
    camera->cameraTopMenuView_didTapFlashButton(nullptr);
    camera->cameraTopMenuView_didTapFlashButton(nullptr);
    camera->cameraTopMenuView_didTapFlashButton(nullptr);
    ASSERT_EQ(state->flashMode(), 3u);
    camera->cameraTopMenuView_didTapMuteButton(nullptr);
    EXPECT_EQ(state->muteMode(), 1u);
    EXPECT_EQ(state->flashMode(), 2u);
    state->setFlashMode(3);
    camera->cameraTopMenuView_didTapFlashButton(nullptr);
    EXPECT_EQ(state->flashMode(), 2u);
    camera->cameraTopMenuView_didTapMuteButton(nullptr);
    EXPECT_EQ(SPXSettings::silentCameraMode(), 2);

    // Timer 0 -> 3 s -> 5 s -> 10 s -> off.
    for (std::uint32_t expected : {1u, 2u, 3u, 0u}) {
        camera->cameraTopMenuView_didTapTimerButton(nullptr);
        EXPECT_EQ(state->timerMode(), expected);
    }
    // An out-of-range stored mode stalls its button.
    state->setGridMode(7);
    camera->cameraTopMenuView_didTapGridButton(nullptr);
    EXPECT_EQ(state->gridMode(), 7u);
    state->setGridMode(0);
    camera->cameraTopMenuView_didTapGridButton(nullptr);
    EXPECT_EQ(SPXSettings::getGridViewMode(), 1);
    camera->cameraTopMenuView_didTapFlipButton(nullptr);
    EXPECT_EQ(state->frontMirrorMode(), 0u);
    EXPECT_EQ(SPXSettings::getSelfCameraFlipMode(), 2);
    camera->cameraTopMenuView_didTapOneTouchButton(nullptr);
    EXPECT_EQ(state->oneTouchMode(), 1u);
    EXPECT_EQ(SPXSettings::getOneTouchMode(), 1);
}

TEST_F(SPXCameraViewControllerTest, AnotherReaderFindsOrientationAndFlashInTheSavedShots) {
    if (snapora::testing::runCommand("exiftool -ver").status != 0) GTEST_SKIP() << "exiftool is not installed";
    writer.reset();  // the real photo writer into the test's photo library
    SPXCameraViewController::resetSmoothedAccelerationForTesting();
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isFirstLanuch(); }, snapora::testing::kHangLimit));
    auto state = SPXCameraStatusManager::sharedInstance();
    struct Case {
        platform::system::Acceleration gravity;
        int device;
        std::uint32_t flashMode;
        const char* orientation;
        const char* flash;
    } cases[] = {
        {{0, -1, 0}, 1, 1, "1", "9"},
        {{-1, 0, 0}, 3, 2, "8", "16"},
        {{1, 0, 0}, 4, 2, "6", "16"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 20; ++i) camera->handleReceiveAccelerationData(c.gravity);
        ASSERT_EQ(camera->deviceOrientation(), c.device);
        state->setFlashMode(c.flashMode);
        camera->turnOnOffFlash();
        const auto before = owner->images.size();
        auto store = platform::photos::PhotoLibrary::sharedPhotoLibrary()->store();
        std::set<std::string> known;
        for (const auto& record : store->assets()) known.insert(record.localIdentifier);
        camera->handleTakeButton();
        ASSERT_NO_FATAL_FAILURE(shootAndWait(before + 1));
        ASSERT_TRUE(camera->photoSaveQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
        // The shot is the library's one new photo, and its newest: shots within one second keep
        // their order by the milliseconds of their dates.
        std::optional<platform::photos::AssetRecord> saved;
        ASSERT_TRUE(RunLoop::main().runUntil([&] {
            for (const auto& record : store->assets())
                if (!known.count(record.localIdentifier)) saved = record;
            return saved.has_value();
        }, snapora::testing::kHangLimit));
        platform::photos::FetchOptions newestFirst;
        newestFirst.sortByCreationDateAscending = false;
        auto newest = platform::photos::Asset::fetchAssetsWithOptions(&newestFirst)->firstObject();
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->localIdentifier(), saved->localIdentifier) << "device " << c.device;
        const auto file = store->fileOfAsset(*saved);
        const auto read = snapora::testing::runCommand(
            "exiftool -n -s3 -Orientation -Flash -Make -DateTimeOriginal -SubSecTimeOriginal '" + file.string() + "'");
        ASSERT_EQ(read.status, 0);
        std::istringstream lines(read.output);
        std::string orientation, flash, make, date, subsec;
        std::getline(lines, orientation);
        std::getline(lines, flash);
        std::getline(lines, make);
        std::getline(lines, date);
        std::getline(lines, subsec);
        EXPECT_EQ(orientation, c.orientation) << "device " << c.device;
        EXPECT_EQ(flash, c.flash) << "device " << c.device;
        EXPECT_FALSE(make.empty());
        EXPECT_FALSE(date.empty());
        EXPECT_EQ(subsec.size(), 3u) << read.output;
        const auto validate = snapora::testing::runCommand("exiftool -s3 -validate -warning -a '" + file.string() + "'");
        EXPECT_EQ(validate.output, "OK\n") << "device " << c.device;
    }
}

TEST_F(SPXCameraViewControllerTest, CurtainClosesOnAppearingAndOpensOnceTheSessionRuns) {
    openCamera();
    EXPECT_TRUE(camera->isShowingShutter());
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isShowingShutter() && !camera->isShutterAnimating(); }, snapora::testing::kHangLimit));

    // An animated hide while the curtain still moves is dropped; forced, it is carried out.
    camera->showShutter_animated(true, true);
    ASSERT_TRUE(camera->isShutterAnimating());
    camera->showShutter_animated(false, true);
    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(camera->isShowingShutter());
    camera->showShutter_animated(true, true);
    camera->showShutter_animated_isToForce(false, true, true);
    RunLoop::main().runFor(1.0);
    EXPECT_FALSE(camera->isShowingShutter());
}

TEST_F(SPXCameraViewControllerTest, CameraSwitchHappensBehindTheCurtain) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isShowingShutter() && !camera->isShutterAnimating(); }, snapora::testing::kHangLimit));
    camera->cameraTopMenuView_didTapCameraToggleButton(nullptr);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return camera->cameraSupportType() == 100; }, snapora::testing::kHangLimit));
    EXPECT_EQ(SPXCameraStatusManager::sharedInstance()->devicePositionMode(), 0u);
    EXPECT_EQ(SPXSettings::getCommonCameraStartType(), 1);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !camera->isShowingShutter() && !camera->isShutterAnimating(); }, snapora::testing::kHangLimit));
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
}

// Whenever the curtain closes over the preview - for a switch of camera, a return to the camera
// from another screen, a return of the app to the foreground - the exposure slider is not left
// standing on it, even when it showed (or, on the return, is shown again for a kept exposure).
TEST_F(SPXCameraViewControllerTest, TheExposureSliderIsHiddenWhileTheCurtainIsClosed) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    const struct {
        const char* event;
        std::function<void()> close;   // closes the curtain as the event does
        std::function<void()> reopen;  // what opens it again afterwards
    } events[] = {
        {"a switch of camera", [&] { camera->cameraTopMenuView_didTapCameraToggleButton(nullptr); }, [] {}},
        {"a return to the camera",
         [&] {
             camera->viewWillDisappear(false);
             camera->viewDidDisappear(false);
             camera->viewWillAppear(false);
         },
         [&] { camera->viewDidAppear(false); }},
        {"a resume", [&] { camera->willEnterForegroundNotification(); }, [&] { camera->didReceiveBecomeActiveNotification(); }},
    };
    for (const auto& e : events) {
        SCOPED_TRACE(e.event);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isShowingShutter() && !camera->isShutterAnimating(); }, snapora::testing::kHangLimit));
        // An exposure set by hand: the slider shows, and a return to the camera shows it again.
        auto slider = camera->exposureSlider();
        camera->exposureSlider_didValueChanged(*slider, 1.0f);
        slider->activate();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return slider->alpha() > 0.5f; }, snapora::testing::kHangLimit));
        e.close();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return camera->isShowingShutter(); }, snapora::testing::kHangLimit)) << "the curtain did not close";
        EXPECT_EQ(slider->alpha(), 0) << "the exposure slider stands on the closed curtain";
        e.reopen();
    }
}

TEST_F(SPXCameraViewControllerTest, LowStorageSavesNothingAndAFailedShotResetsTheSeries) {
    DeviceProfile profile;
    profile.freeDiskBytes = 10ull * 1024 * 1024;  // under the 20 MB a shot needs
    DeviceProfile::overrideForTesting(profile);
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    camera->handleTakeButton();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isTakingPicture(); }, snapora::testing::kHangLimit));
    RunLoop::main().runFor(0.2);
    EXPECT_TRUE(owner->images.empty());
    EXPECT_EQ(writer->savedCount(), 0u);
    EXPECT_EQ(SPXAssetWriter::pendingPhotoCount(), 0u) << "a shot given up still holds a quit back";

    // A shot that brought no picture ends through the failure path: a split series starts over.
    auto state = SPXCameraStatusManager::sharedInstance();
    state->setSplitshootIndex(7);
    state->setSplitshootNextShootIndex(2);
    camera->sectionManager()->addSectionImage_shootIndex(owner->images.empty() ? nullptr : owner->images[0], 0);
    snapora::testing::LogCapture log;
    camera->processProcessedImage_shootInfo(nullptr, std::make_shared<SPXCameraShootInfo>());
    EXPECT_EQ(state->splitshootNextShootIndex(), 0);
    // The thumbnail shows the series from its start: one section, the next to shoot.
    EXPECT_EQ(camera->cameraBottomMenuView()->splitshootThumbnailView()->sectionsLayer()->sublayers().size(), 1u);
    EXPECT_TRUE(camera->sectionManager()->sectionImagesArray().empty());
    EXPECT_FALSE(camera->isTakingPicture());
}

TEST_F(SPXCameraViewControllerTest, SplitLayoutChoiceThroughTheHub) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    auto state = SPXCameraStatusManager::sharedInstance();
    auto split = camera->liveController()->liveSplitShootController();
    ASSERT_TRUE(split);
    EXPECT_EQ(camera->liveController()->toastMenuSubWithName(4), split);
    EXPECT_TRUE(camera->splitShootController_shouldTapSplitShootThumbnailIndex(*split, 7));
    camera->splitShootController_didSelectSplitShootIndex(*split, 7);
    EXPECT_EQ(state->splitshootIndex(), 7);
    // A series under way: another layout asks first and is not taken yet.
    state->setSplitshootNextShootIndex(1);
    EXPECT_TRUE(camera->splitShootController_shouldTapSplitShootThumbnailIndex(*split, 7));
    EXPECT_FALSE(camera->splitShootController_shouldTapSplitShootThumbnailIndex(*split, 3));
    EXPECT_EQ(state->splitshootIndex(), 7);
    camera->changeSplitshootIndex(3);
    EXPECT_EQ(state->splitshootNextShootIndex(), 0);
    EXPECT_FALSE(camera->isDecorated());
    RunLoop::main().runFor(0.5);
}

TEST_F(SPXCameraViewControllerTest, ViewfinderTouchesZoomFocusAndShoot) {
    ASSERT_NO_FATAL_FAILURE(openCameraInWindow());
    RunLoop::main().runFor(1.0);
    auto state = SPXCameraStatusManager::sharedInstance();

    // Pinching out to twice the distance zooms to x2.0; the zoom stays within 1-4.
    platform::ui::EventInjector::pinch({160, 200}, 60, 120, 0.3, window);
    RunLoop::main().runFor(0.5);
    EXPECT_NEAR(state->liveZoomScale(), 2.0f, 0.05f);
    camera->changeZoomScale_transform(9.0f, platform::ui::Transform3D::identity());
    EXPECT_EQ(state->liveZoomScale(), 4.0f);
    camera->changeZoomScale_transform(1.0f, platform::ui::Transform3D::identity());

    // A tap focuses there; in one-touch mode it shoots.
    platform::ui::EventInjector::tap({100, 150}, window);
    RunLoop::main().runFor(0.5);
    EXPECT_TRUE(owner->images.empty());
    state->setOneTouchMode(1);
    platform::ui::EventInjector::tap({100, 150}, window);
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    window->setRootViewController(nullptr);
}

TEST_F(SPXCameraViewControllerTest, BottomBarButtonsStepTheStateAndTheResetButtonFollows) {
    openCamera();
    auto state = SPXCameraStatusManager::sharedInstance();
    auto bottom = camera->cameraBottomMenuView();
    ASSERT_TRUE(bottom && camera->topMenuView());
    // The bars sit above the focus indicator, the bottom bar above the top one.
    const auto subviews = camera->view()->subviews();
    const auto indexOf = [&](const auto& v) {
        return std::find(subviews.begin(), subviews.end(), std::static_pointer_cast<platform::ui::View>(v)) - subviews.begin();
    };
    EXPECT_LT(indexOf(camera->cameraFocusView()), indexOf(camera->topMenuView()));
    EXPECT_LT(indexOf(camera->topMenuView()), indexOf(bottom));

    // Out-focus: off -> circle -> line -> (face when available) -> off; a stored type 5 stalls.
    const bool face = SPXUtility::isAvailableAutoOutfocus();
    std::vector<std::int32_t> types;
    for (int i = 0; i < (face ? 4 : 3); ++i) {
        bottom->outFocusButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
        types.push_back(state->outFocusingType());
    }
    EXPECT_EQ(types, face ? (std::vector<std::int32_t>{0, 1, 2, -1}) : (std::vector<std::int32_t>{0, 1, -1}));
    state->setOutFocusingType(5);
    bottom->outFocusButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(state->outFocusingType(), 5);
    state->setOutFocusingType(-1);
    camera->checkResetStatus();

    // Vignetting on picks 1-10 and shows the reset button; off hides it again.
    EXPECT_FALSE(camera->resetButton() && camera->resetButton()->alpha() > 0);
    bottom->vignettingButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_GE(state->selectedVignettingId(), 1);
    EXPECT_LE(state->selectedVignettingId(), 10);
    EXPECT_TRUE(bottom->vignettingButton()->isSelected());
    ASSERT_TRUE(camera->resetButton());
    EXPECT_EQ(camera->resetButton()->alpha(), 1);
    bottom->vignettingButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(state->selectedVignettingId(), 0);
    EXPECT_EQ(camera->resetButton()->alpha(), 0);

    // The sub-menu button flips the state the bar lays itself out from.
    bottom->subMenuButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_TRUE(state->isBottomSubMenuOpen());
    EXPECT_TRUE(bottom->subMenuButton()->isSelected());
}

TEST_F(SPXCameraViewControllerTest, OnePopUpMenuAtATimeAndNoResetButtonWhileOneShows) {
    openCamera();
    auto state = SPXCameraStatusManager::sharedInstance();
    camera->showToastMenu_animation(1, false);
    camera->showToastMenu_animation(2, false);
    EXPECT_EQ(state->currentShowingToastMenuName(), 2u);
    EXPECT_FALSE(camera->toastMenuViewWithName(1)->isMenuShow());
    EXPECT_TRUE(camera->toastMenuViewWithName(2)->isMenuShow());
    // Hiding another name keeps the showing one.
    camera->hideToastMenu_animation(1, false);
    EXPECT_EQ(state->currentShowingToastMenuName(), 2u);

    state->setSelectedFilterId(51);
    camera->checkResetStatus();
    EXPECT_FALSE(camera->resetButton() && camera->resetButton()->alpha() > 0);
    camera->hideToastMenuWithAnimation(false);
    EXPECT_EQ(state->currentShowingToastMenuName(), 0u);
    ASSERT_TRUE(camera->resetButton());
    EXPECT_EQ(camera->resetButton()->alpha(), 1);
    // Placed above the bar, at the right edge.
    const auto frame = camera->resetButton()->frame();
    EXPECT_FLOAT_EQ(frame.origin.x + frame.size.width, SPXUtility::screenBoundsFixedToPortraitOrientation().size.width - 10);
    EXPECT_LT(frame.origin.y + frame.size.height, camera->cameraBottomMenuView()->frame().origin.y + 1);

    // Reset puts the look back even with no filter list to do it.
    camera->resetStatus();
    EXPECT_EQ(state->selectedFilterId(), 0);
    EXPECT_EQ(camera->resetButton()->alpha(), 0);
}

// A desktop double click (0.45 s apart) on the filter, stamp or frame button: the first click
// brings up the pop-up menu over the button, and the second, meant for the button, reaches
// nothing in the menu: no look, stamp or frame is chosen and the menu stays.
TEST_F(SPXCameraViewControllerTest, ADoubleClickOnAPopUpMenuButtonChoosesNothingInTheMenu) {
    ASSERT_NO_FATAL_FAILURE(openCameraInWindow());
    RunLoop::main().runFor(1.0);  // the bars' coming in takes no touches while it runs
    auto state = SPXCameraStatusManager::sharedInstance();
    auto bottom = camera->cameraBottomMenuView();
    const struct {
        const char* name;
        std::shared_ptr<platform::ui::Button> button;
        std::uint32_t menu;
        bool inSecondRow;  // shown once the bar's second row is open
    } cases[] = {{"filter", bottom->filterButton(), 1, false},
                 {"stamp", bottom->stampButton(), 2, true},
                 {"frame", bottom->frameButton(), 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inSecondRow && !state->isBottomSubMenuOpen()) {
            bottom->subMenuButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
            RunLoop::main().runFor(1.0);
        }
        ASSERT_TRUE(c.button && c.button->window());
        const auto bounds = c.button->bounds();
        const Point at = c.button->convertPoint_toView(Point{bounds.midX(), bounds.midY()}, nullptr);
        {
            auto reached = window->hitTest_withEvent(at, nullptr);
            const platform::ui::View* shown = reached.get();
            ASSERT_TRUE(reached && reached->isDescendantOfView(c.button.get()))
                << "a click there reaches " << (shown ? typeid(*shown).name() : "nothing");
        }
        platform::ui::ClickRow clicks;
        auto click = [&] {
            const double now = Clock::now();
            auto touches = platform::ui::EventInjector::touchDown({at}, nullptr, now, clicks.press(at, now));
            clicks.made(touches);
            platform::ui::EventInjector::wait(0.05);
            platform::ui::EventInjector::touchUp(touches);
        };
        click();
        platform::ui::EventInjector::wait(0.4);
        ASSERT_EQ(state->currentShowingToastMenuName(), c.menu);
        // The premise: what lies under the pointer now is the menu, not the button.
        auto menu = camera->toastMenuViewWithName(c.menu);
        auto under = window->hitTest_withEvent(at, nullptr);
        ASSERT_TRUE(under && under->isDescendantOfView(menu.get()));

        click();
        platform::ui::EventInjector::wait(0.5);
        EXPECT_EQ(state->currentShowingToastMenuName(), c.menu);
        EXPECT_EQ(state->selectedFilterId(), 0);
        EXPECT_FALSE(state->isStampApplied());
        EXPECT_FALSE(state->isFrameApplied());
        camera->hideToastMenuWithAnimation(false);
        platform::ui::EventInjector::wait(0.5);
    }
}

// Every control one can click on the camera screen, double-clicked (0.45 s apart) on a fresh
// camera: whatever the first click brings up (a pop-up menu, a row of options, another screen),
// the second reaches the first click's view or nothing.
TEST_F(SPXCameraViewControllerTest, EveryControlDoubleClickedGivesTheSecondClickToTheFirstsViewOrNothing) {
    ASSERT_NO_FATAL_FAILURE(openCameraInWindow());
    RunLoop::main().runFor(1.0);
    const auto centres = snapora::testing::clickableControls(window);
    ASSERT_GE(centres.size(), 8u) << "the camera's bars";
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const Point at = centres[i];
        SCOPED_TRACE("the control at " + std::to_string(at.x) + ", " + std::to_string(at.y));
        if (i > 0) {
            TearDown();
            SetUp();
            ASSERT_NO_FATAL_FAILURE(openCameraInWindow());
            RunLoop::main().runFor(1.0);
        }
        const auto clicks = snapora::testing::doubleClick(at, 0.45);
        ASSERT_TRUE(clicks.first);
        if (!clicks.secondReachedTheFirstsViewOrNothing()) {
            const platform::ui::View& first = *clicks.first;
            const platform::ui::View& second = *clicks.second;
            ADD_FAILURE() << "the second click reached a " << typeid(second).name() << ", not the first's "
                          << typeid(first).name();
        }
        platform::ui::EventInjector::wait(0.5);
    }
}

TEST_F(SPXCameraViewControllerTest, ATouchOnTheBottomBarStopsTheCountdownAndFoldsTheTopMenu) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    SPXCameraStatusManager::sharedInstance()->setTimerMode(2);
    camera->handleTakeButton();
    ASSERT_EQ(camera->currentTimerNumer(), 5);
    camera->topMenuView()->showMoreMenusWithAnimation(false);
    ASSERT_TRUE(camera->topMenuView()->isMoreMenuOpen());

    // A touch on the shutter itself keeps the countdown.
    auto bottom = camera->cameraBottomMenuView();
    platform::ui::Event touch;
    touch.setTimestamp(3);
    const auto onTake = bottom->takeButtonAreaView()->convertPoint_toView(bottom->takeButton()->center(), bottom.get());
    bottom->hitTest_withEvent(onTake, &touch);
    EXPECT_EQ(camera->currentTimerNumer(), 5);
    EXPECT_FALSE(camera->topMenuView()->isMoreMenuOpen());

    camera->topMenuView()->showMoreMenusWithAnimation(false);
    platform::ui::Event other;
    other.setTimestamp(4);
    bottom->hitTest_withEvent(bottom->subMenuButton()->center(), &other);
    EXPECT_EQ(camera->currentTimerNumer(), 0);
    EXPECT_FALSE(camera->topMenuView()->isMoreMenuOpen());
    RunLoop::main().runFor(6.0);
    EXPECT_TRUE(owner->images.empty());
}

TEST_F(SPXCameraViewControllerTest, ALongPressInTheFilterListSetsThatLook) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    auto state = SPXCameraStatusManager::sharedInstance();
    const int index = camera->filterManager()->filterIndexForFilterID(51);
    ASSERT_GE(index, 0);
    camera->liveFilterController_didLongpressAtIndex(index);
    EXPECT_EQ(state->selectedFilterId(), 51);
    EXPECT_TRUE(camera->cameraBottomMenuView()->filterButton()->isSelected());
    EXPECT_EQ(camera->resetButton()->alpha(), 1);
    // An index outside the catalogue changes nothing.
    camera->liveFilterController_didLongpressAtIndex(100000);
    EXPECT_EQ(state->selectedFilterId(), 51);
}

TEST_F(SPXCameraViewControllerTest, TheFirstLaunchIntroShowsOnceAndHoldsTheVolumeShutter) {
    openCamera(false);
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    auto intro = camera->introView();
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->superview(), camera->view());
    platform::system::VolumeButtonWatcher::press(platform::system::VolumeButton::Up);
    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(owner->images.empty());

    // Swiped past the last page: the setting is kept, the intro goes and the volume key shoots again.
    intro->mainScrollView()->setContentOffset({3 * camera->view()->frame().size.width, 0});
    intro->scrollViewDidEndDecelerating(*intro->mainScrollView());
    RunLoop::main().runFor(0.1);
    EXPECT_TRUE(SPXSettings::isFirstCameraIntroViewShowed());
    EXPECT_FALSE(camera->introView());
    EXPECT_EQ(intro->superview(), nullptr);
    platform::system::VolumeButtonWatcher::press(platform::system::VolumeButton::Up);
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
}

TEST_F(SPXCameraViewControllerTest, PickedPhotosNeedTwoHundredPixelsEachWay) {
    openCamera();
    struct PickOwner : Owner {
        std::vector<std::shared_ptr<platform::graphics::Image>> picked;
        void imagePickerController_didFinishSelectImage(const std::shared_ptr<platform::ui::NavigationController>&,
                                                        const ImagePtr& image) override {
            picked.push_back(image);
        }
    };
    auto picker = std::make_shared<PickOwner>();
    camera->setDelegate(picker);
    struct Case {
        int width, height;
        bool handed;
    } cases[] = {{199, 800, false}, {800, 199, false}, {200, 200, true}, {4000, 3000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto before = picker->picked.size();
        SPXImagePickerInfo info;
        info.originalImage = platform::graphics::Image::imageWithCGImage(Bitmap::createFilled(c.width, c.height, 0xFF808080));
        camera->imagePickerController_didFinishPickingMediaWithInfo(nullptr, info);
        ASSERT_EQ(picker->picked.size(), before + (c.handed ? 1 : 0));
        if (c.handed) { EXPECT_LE(std::max(picker->picked.back()->size().width, picker->picked.back()->size().height), 2560); }
    }
    // A modal screen keeps the session; with no gallery the album button changes nothing.
    camera->willAppearModalView(true);
    EXPECT_TRUE(camera->isMaintainSessionMode());
}

TEST_F(SPXCameraViewControllerTest, TheRecentPhotoButtonFollowsTheNewestPhoto) {
    openCamera();
    auto state = SPXCameraStatusManager::sharedInstance();
    auto bottom = camera->cameraBottomMenuView();
    ASSERT_TRUE(camera->galleryAssetLoader());
    auto& loader = *camera->galleryAssetLoader();
    auto photo = [](const char* path) {
        auto asset = std::make_shared<SPXGalleryRecentAsset>();
        asset->setALAssetURL(platform::foundation::URL::fileURLWithPath(path));
        asset->setThumbnail(platform::graphics::Image::imageWithCGImage(Bitmap::createFilled(4, 4, 0xFF204080)));
        return asset;
    };
    auto shown = photo("/photos/a.jpg");
    state->setLastSavedPhotoIdentifier(shown->identifier());
    const struct {
        const char* note;
        std::vector<std::shared_ptr<SPXGalleryRecentAsset>> assets;
        bool force;
        bool replaced;
    } cases[] = {
        {"the photo already shown", {shown}, false, false},
        {"an empty library", {}, true, false},
        {"the photo shown, forced", {shown}, true, true},
        {"another photo", {photo("/photos/b.jpg")}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        bottom->recentPhotoImageView()->setImage(nullptr);
        camera->galleryAssetsLoader_didLoadRecentAssets_forceLoad(loader, c.assets, c.force);
        EXPECT_EQ(bottom->recentPhotoImageView()->image() != nullptr, c.replaced);
        if (c.replaced) { EXPECT_EQ(state->lastSavedPhotoIdentifier(), c.assets[0]->identifier()); }
    }
    EXPECT_EQ(camera->numberOfAssetsForGalleryAssetsLoader(loader), 1u);
}

TEST_F(SPXCameraViewControllerTest, TwentyMegabytesFreeAreEnoughToSave) {
    openCamera();
    const struct {
        std::uint64_t bytes;
        bool enough;
    } cases[] = {{20ull << 20, true}, {(20ull << 20) - 100 * 1024, false}, {1ull << 30, true}};
    for (const auto& c : cases) {
        DeviceProfile profile;
        profile.freeDiskBytes = c.bytes;
        DeviceProfile::overrideForTesting(profile);
        EXPECT_EQ(camera->checkAvailableDiskSpace(), c.enough) << c.bytes;
    }
    RunLoop::main().runFor(0.5);  // the alert shows on the main queue
}

TEST_F(SPXCameraViewControllerTest, TheGalleryFillsTheRecentPhotoButtonThePullUpAndTheAlbum) {
    using namespace snapora::testing::photos;
    EmptyPhotoLibrary library;
    const auto folder = platform::photos::PhotoStore::defaultRoot();
    writeBytes(folder / "older.jpg", makeJpeg(300, 200, shotProperties("2014:05:01 10:00:00", 35.68, 139.69)));
    writeBytes(folder / "newer.jpg", makeJpeg(300, 200, shotProperties("2014:05:03 10:00:00", 35.68, 139.69)));
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    openCamera();
    window->setRootViewController(camera);

    // The recent-photo button shows the library's newest photo once the loader has answered.
    auto bar = camera->cameraBottomMenuView();
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            RunLoop::main().runFor(0.2);
            return bar->recentAsset() && bar->recentPhotoImageView()->image();
        },
        snapora::testing::kHangLimit));
    ASSERT_NE(bar->recentAsset()->phAsset(), nullptr);
    const auto newest = bar->recentAsset()->identifier();
    std::optional<std::string> newer;
    for (const auto& record : platform::photos::PhotoStore::shared()->assets())
        if (record.relativePath == "newer.jpg") newer = record.localIdentifier;
    ASSERT_TRUE(newer);
    EXPECT_EQ(newest, newer);
    EXPECT_EQ(SPXCameraStatusManager::sharedInstance()->lastSavedPhotoIdentifier(), newest);

    // Thumbnails are decoded off the main thread: one that comes after a newer photo took the
    // button is dropped rather than covering it.
    std::shared_ptr<platform::photos::Asset> olderPhoto;
    // The fetch result is held for the loop: a range over the dereferenced temporary would walk
    // a result already released.
    const auto fetched = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
    ASSERT_TRUE(fetched);
    for (const auto& photo : *fetched)
        if (photo->record().relativePath == "older.jpg") olderPhoto = photo;
    ASSERT_TRUE(olderPhoto);
    auto late = std::make_shared<SPXGalleryRecentAsset>();
    late->setPhAsset(olderPhoto);
    bar->updateRecentAsset(late);
    bar->loadRecentPhotoThumbnailFromRecentAsset();
    auto kept = std::make_shared<SPXGalleryRecentAsset>();
    kept->setALAssetURL(platform::foundation::URL::fileURLWithPath("/photos/kept.jpg"));
    kept->setThumbnail(platform::graphics::Image::imageWithCGImage(Bitmap::createFilled(4, 4, 0xFF204080)));
    bar->updateRecentAsset(kept);
    bar->loadRecentPhotoThumbnailFromRecentAsset();
    EXPECT_EQ(bar->recentPhotoImageView()->image(), kept->thumbnail());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return late->thumbnail() != nullptr; }, snapora::testing::kHangLimit));
    EXPECT_EQ(bar->recentPhotoImageView()->image(), kept->thumbnail()) << "the older photo's late thumbnail took the button";
    bar->updateRecentAsset(late);
    bar->loadRecentPhotoThumbnailFromRecentAsset();
    EXPECT_EQ(bar->recentPhotoImageView()->image(), late->thumbnail());

    // The pull-up gesture works on the camera's own view; its selection opens the real picker.
    auto gesture = std::dynamic_pointer_cast<KXGestureController>(camera->galleryGestureController());
    ASSERT_NE(gesture, nullptr);
    EXPECT_EQ(gesture->parentView(), camera->view());
    camera->gestureControllerDidSelectGallery(*gesture);
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            RunLoop::main().runFor(0.2);
            return std::dynamic_pointer_cast<SPXGalleryImagePickerController>(camera->presentedViewController()) != nullptr;
        },
        snapora::testing::kHangLimit));
    camera->presentedViewController()->dismissViewControllerAnimated_completion(false);
    RunLoop::main().runFor(0.5);
}

// A camera whose live hub answers the stamp catalogue's new-mark check with 2 and counts the asks.
class CountingHub : public SPXLiveController {
public:
    std::shared_ptr<std::atomic<int>> checks;

protected:
    std::function<std::int32_t()> stampNewMarkCheck() const override {
        return [checks = checks] {
            ++*checks;
            return std::int32_t{2};
        };
    }
};

class CountingCamera : public SPXCameraViewController {
public:
    std::shared_ptr<std::atomic<int>> checks = std::make_shared<std::atomic<int>>(0);

protected:
    std::shared_ptr<SPXLiveController> newLiveController(const std::shared_ptr<platform::ui::View>& parentView) override {
        auto hub = std::make_shared<CountingHub>();
        hub->checks = checks;
        hub->initWithParentView_viewController(parentView,
                                               std::static_pointer_cast<platform::ui::ViewController>(shared_from_this()));
        return hub;
    }
};

// The shop button's new mark is asked for 2 s after the screen appears; appearing again restarts
// the wait, and closing the camera drops the pending request.
TEST_F(SPXCameraViewControllerTest, NewMarksAreCheckedTwoSecondsAfterAppearingUnlessTheCameraCloses) {
    auto counting = std::make_shared<CountingCamera>();
    std::atomic<int>& checks = *counting->checks;
    ASSERT_NO_FATAL_FAILURE(openCamera(true, counting));
    auto shopMark = camera->cameraBottomMenuView()->shopNewmarkView();
    // The first session start builds the stamp controller, which checks its marks on its own;
    // the counting starts once that has settled.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isFirstLanuch(); }, snapora::testing::kHangLimit));
    // The opening's own check runs on a background queue; its answer shows the mark.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !shopMark->isHidden(); }, snapora::testing::kHangLimit));
    RunLoop::main().runFor(3.0);
    checks = 0;
    shopMark->setHidden(true);
    camera->viewWillAppear(false);
    RunLoop::main().runFor(1.5);
    EXPECT_EQ(checks.load(), 0);
    EXPECT_TRUE(shopMark->isHidden());
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !shopMark->isHidden(); }, snapora::testing::kHangLimit));
    EXPECT_EQ(checks.load(), 1);

    camera->viewWillAppear(false);
    camera->goToHomeWithCameraCloseModeType(4);
    RunLoop::main().runFor(3.0);
    EXPECT_EQ(checks.load(), 1);
    platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
}

// A look kept in the camera state from the last visit shows the reset button once the first
// session start has completed the screen.
TEST_F(SPXCameraViewControllerTest, ALookKeptFromTheLastVisitShowsTheResetButtonAfterTheStart) {
    SPXCameraStatusManager::sharedInstance()->setSelectedFilterId(51);
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isFirstLanuch(); }, snapora::testing::kHangLimit));
    RunLoop::main().runFor(0.5);
    ASSERT_TRUE(camera->resetButton());
    EXPECT_EQ(camera->resetButton()->alpha(), 1);
}

// A photo picked from the library reaches the owner as the gallery's media record with its
// full-screen image; one edited in the photo app (an adjustment sidecar) and one the library does
// not know go as the picker's own image; a library photo under 200 pixels goes nowhere.
TEST_F(SPXCameraViewControllerTest, APickedLibraryPhotoGoesAsItsMediaRecordUnlessEditedElsewhere) {
    using namespace snapora::testing::photos;
    EmptyPhotoLibrary library;
    const auto folder = platform::photos::PhotoStore::defaultRoot();
    writeBytes(folder / "wide.jpg", makeJpeg(600, 400));
    writeBytes(folder / "edited.jpg", makeJpeg(600, 400));
    const std::string xmp = "<x:xmpmeta/>";
    writeBytes(folder / "edited.jpg.xmp", Data(xmp.begin(), xmp.end()));
    writeBytes(folder / "thin.jpg", makeJpeg(150, 1000));
    std::map<std::string, std::string> urls;
    for (const auto& record : platform::photos::PhotoStore::shared()->assets())
        urls[record.relativePath] = platform::photos::AssetsLibrary::assetURLForRecord(record).absoluteString();
    ASSERT_EQ(urls.size(), 3u);

    struct PickOwner : Owner {
        std::vector<std::string> handed;
        void imagePickerController_didFinishSelectImage(const std::shared_ptr<platform::ui::NavigationController>&,
                                                        const ImagePtr& image) override {
            handed.push_back(image ? "image" : "no image");
        }
        void imagePickerController_didFinishSelectGalleryMediaInfo_withFullScreenImage(
            const std::shared_ptr<platform::ui::NavigationController>&, const std::shared_ptr<SPXGalleryMediaInfo>& info,
            const ImagePtr& image) override {
            handed.push_back(info && image ? "media" : "empty media");
        }
    };
    auto picker = std::make_shared<PickOwner>();
    // In a window: the thin photo's only sign is its alert there.
    ASSERT_NO_FATAL_FAILURE(openCameraInWindow());
    camera->setDelegate(picker);
    const struct {
        std::optional<std::string> url;
        const char* handed;
    } cases[] = {
        {urls["wide.jpg"], "media"},
        {urls["edited.jpg"], "image"},
        {std::string("assets-library://asset/asset.JPG?id=00000000-0000-0000-0000-000000000000&ext=JPG"), "image"},
        {urls["thin.jpg"], nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("none"));
        picker->handed.clear();
        SPXImagePickerInfo info;
        info.originalImage = platform::graphics::Image::imageWithCGImage(Bitmap::createFilled(640, 480, 0xFF808080));
        info.referenceURL = c.url;
        camera->imagePickerController_didFinishPickingMediaWithInfo(nullptr, info);
        // Handed over, or refused with the size alert: either ends the pick.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !picker->handed.empty() || camera->isCoveredByAlert(); },
                                             snapora::testing::kHangLimit));
        RunLoop::main().runFor(0.2);  // nothing else follows
        EXPECT_EQ(picker->handed, c.handed ? std::vector<std::string>{c.handed} : std::vector<std::string>{});
        const auto texts = alertTexts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), SPXLocalizedString("Less than 200px in width or height")),
                  c.handed ? 0 : 1);
        SPXCustomAlertView::hideAllCustomAlertView();
    }
    window->setRootViewController(nullptr);
}

// The zoom slider sits just above the bottom bar and the exposure slider along the preview's
// right edge; a pinch shows the zoom slider, a drag on it zooms, the reset puts both back, and
// the stamp and frame menus keep both hidden.
TEST_F(SPXCameraViewControllerTest, TheSlidersSitByThePreviewAndDriveZoomAndExposure) {
    ASSERT_NO_FATAL_FAILURE(openCameraInWindow());
    RunLoop::main().runFor(1.0);
    auto state = SPXCameraStatusManager::sharedInstance();
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    const auto zoomFrame = camera->zoomSliderContainer()->frame();
    const float bottomHeight = SPXCameraViewLayout::currentBottomMenuHeightWithCameraPreviewRatio_isSubMenuOpen_isToastMenuOpen(
        state->getCameraPreviewRatio(), state->isBottomSubMenuOpen(), false);
    EXPECT_EQ(zoomFrame, Rect(0, camera->view()->bounds().size.height - bottomHeight - 51, width, 51));
    const auto preview = SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(state->getCameraPreviewRatio());
    EXPECT_EQ(camera->exposureSliderContainer()->frame(), Rect(width - 58, preview.origin.y, 58, preview.size.height));

    platform::ui::EventInjector::pinch({160, 200}, 60, 120, 0.3, window);
    RunLoop::main().runFor(0.3);
    EXPECT_NEAR(camera->zoomSlider()->value(), state->liveZoomScale(), 0.01f);
    ASSERT_GT(camera->zoomSlider()->alpha(), 0);
    const float pinched = state->liveZoomScale();
    const Point middle(zoomFrame.origin.x + zoomFrame.size.width / 2, zoomFrame.origin.y + zoomFrame.size.height / 2);
    platform::ui::EventInjector::drag(middle, Point(middle.x + 60, middle.y), 0.3, window);
    RunLoop::main().runFor(0.3);
    EXPECT_GT(state->liveZoomScale(), pinched + 0.1f);
    EXPECT_NEAR(camera->zoomSlider()->value(), state->liveZoomScale(), 0.01f);

    camera->exposureSlider_didValueChanged(*camera->exposureSlider(), 1.0f);
    EXPECT_NE(state->liveExposure(), 0);
    camera->resetStatus();
    EXPECT_EQ(state->liveZoomScale(), 1);
    EXPECT_EQ(camera->zoomSlider()->value(), 1);
    EXPECT_EQ(state->liveExposure(), 0);

    for (std::uint32_t menu : {2u, 3u}) {
        state->setCurrentShowingToastMenuName(menu);
        EXPECT_TRUE(camera->zoomSliderShouldHide());
        EXPECT_TRUE(camera->exposureSliderShouldHide());
    }
    state->setCurrentShowingToastMenuName(1);
    EXPECT_FALSE(camera->zoomSliderShouldHide());
    state->setCurrentShowingToastMenuName(0);
    window->setRootViewController(nullptr);
}

TEST(SPXCameraViewControllerSupportTest, ChainExposureForSliderValues) {
    const struct {
        float value;
        bool back;
        float exposure;
    } cases[] = {{2.25f, true, 1.55f}, {-5.5f, false, -4.0f}, {30.0f, true, 10.0f}, {-30.0f, false, -10.0f}, {0.0f, false, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(SPXCameraViewController::chainExposureForSliderValue(c.value, c.back), c.exposure, 1e-5f) << c.value;
}

// A changed skin closes the camera through the session stop, so the owner rebuilds it; an
// unchanged one leaves the camera running.
TEST_F(SPXCameraViewControllerTest, AChangedSkinClosesTheCameraThroughTheSessionStop) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    camera->skinSettingViewController_didCloseMenuView(nullptr, false);
    RunLoop::main().runFor(0.2);
    EXPECT_TRUE(camera->camManager()->isRunning());
    EXPECT_TRUE(owner->calls.empty());
    camera->skinSettingViewController_didCloseMenuView(nullptr, true);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !owner->calls.empty(); }, snapora::testing::kHangLimit));
    EXPECT_EQ(owner->calls, std::vector<std::string>{"skin"});
    EXPECT_FALSE(camera->camManager()->isRunning());
    EXPECT_EQ(camera->cameraCloseModeType(), 0);
}

// Back from the album (a modal screen that keeps the session) the camera neither restarts the
// session nor resets the zoom; the torch, switched off while the album covered it, comes back.
// A plain disappearance closes the curtain and stops the session.
TEST_F(SPXCameraViewControllerTest, BackFromAModalScreenOnlyTheFlashIsAppliedAgain) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    auto state = SPXCameraStatusManager::sharedInstance();
    auto back = platform::capture::CaptureDevice::defaultDeviceWithMediaType(platform::capture::kAVMediaTypeVideo);
    state->setFlashMode(3);
    camera->turnOnOffFlash();
    camera->changeZoomScale_transform(2.0f, platform::ui::Transform3D::makeScale(2, 2, 1));

    camera->willAppearModalView(true);
    camera->viewWillDisappear(false);
    camera->viewDidDisappear(false);
    EXPECT_NE(back->torchMode(), platform::capture::CaptureTorchMode::On);
    EXPECT_TRUE(camera->camManager()->isRunning());
    camera->viewWillAppear(false);
    camera->viewDidAppear(false);
    EXPECT_EQ(back->torchMode(), platform::capture::CaptureTorchMode::On);
    EXPECT_EQ(state->liveZoomScale(), 2.0f);
    EXPECT_EQ(camera->zoomSlider()->value(), 2.0f);
    EXPECT_FALSE(camera->isShowingShutter());
    EXPECT_FALSE(camera->isMaintainSessionMode());

    camera->viewWillDisappear(false);
    camera->viewDidDisappear(false);
    RunLoop::main().runFor(0.5);
    EXPECT_TRUE(camera->isShowingShutter());
    EXPECT_FALSE(camera->camManager()->isRunning());
}

namespace {

// A gallery door that records how the camera launches it.
class RecordingGalleryDoor : public SPXGalleryController {
public:
    struct Launch {
        std::shared_ptr<platform::foundation::Object> asset;
        std::int32_t index;
        bool useAlbumState, showImageEnd;
    };
    RecordingGalleryDoor() : SPXGalleryController(std::weak_ptr<SPXGalleryControllerDelegate>()) {}
    std::vector<Launch> launches;
    bool saveLastState = false;
    void launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(
        const std::shared_ptr<SPXGalleryConfig>&, const std::shared_ptr<platform::foundation::Object>& asset,
        std::int32_t index, bool useAlbumState, bool shouldShowImageEnd) override {
        launches.push_back({asset, index, useAlbumState, shouldShowImageEnd});
    }
    void setShouldSaveLastState(bool flag) override { saveLastState = flag; }
};

// A camera whose album roads open the recording door.
class DoorCamera : public SPXCameraViewController {
public:
    explicit DoorCamera(std::shared_ptr<RecordingGalleryDoor> door) : door_(std::move(door)) {}

protected:
    std::shared_ptr<SPXGalleryController> newGalleryController(std::weak_ptr<SPXGalleryControllerDelegate>) override {
        return door_;
    }

private:
    std::shared_ptr<RecordingGalleryDoor> door_;
};

// A picked photo of the album, with its full-screen image.
class PickedMedia : public SPXGalleryMediaInfo {
public:
    explicit PickedMedia(ImagePtr image) : image_(std::move(image)) {}
    ImagePtr fullScreenImage() const override { return image_; }

private:
    ImagePtr image_;
};

}  // namespace

TEST_F(SPXCameraViewControllerTest, TheAlbumOpensOnTheNewestPhotoAndAPickedPhotoReachesTheOwner) {
    auto door = std::make_shared<RecordingGalleryDoor>();
    openCamera(true, std::make_shared<DoorCamera>(door));
    platform::ui::Button button;
    camera->bottomMenuView_didTapRecentPhotoButton(camera->cameraBottomMenuView().get(), button);
    ASSERT_EQ(door->launches.size(), 1u);
    EXPECT_EQ(door->launches[0].asset, nullptr);
    EXPECT_EQ(door->launches[0].index, -1);
    EXPECT_FALSE(door->launches[0].useAlbumState);
    EXPECT_TRUE(door->launches[0].showImageEnd);
    EXPECT_TRUE(door->saveLastState);
    EXPECT_TRUE(camera->isMaintainSessionMode());  // the camera waits paused behind the album

    struct PickOwner : Owner {
        std::vector<std::shared_ptr<SPXGalleryMediaInfo>> picked;
        std::vector<ImagePtr> images;
        void imagePickerController_didFinishSelectGalleryMediaInfo_withFullScreenImage(
            const std::shared_ptr<platform::ui::NavigationController>&, const std::shared_ptr<SPXGalleryMediaInfo>& info,
            const ImagePtr& image) override {
            picked.push_back(info);
            images.push_back(image);
        }
    };
    auto picker = std::make_shared<PickOwner>();
    camera->setDelegate(picker);
    auto photo = std::make_shared<PickedMedia>(platform::graphics::Image::imageWithCGImage(Bitmap::createFilled(800, 600, 0xFF808080)));
    camera->goToCropView_imagePickerController(photo, nullptr);
    ASSERT_EQ(picker->picked.size(), 1u);
    EXPECT_EQ(picker->picked[0], photo);
    EXPECT_EQ(picker->images[0], photo->fullScreenImage());
    // Under the minimum size the helper's alert shows and nothing is handed on.
    auto tiny = std::make_shared<PickedMedia>(platform::graphics::Image::imageWithCGImage(Bitmap::createFilled(8, 8, 0xFF808080)));
    camera->goToCropView_imagePickerController(tiny, nullptr);
    EXPECT_EQ(picker->picked.size(), 1u);
    RunLoop::main().runFor(0.5);
}

// The shot shows on the recent-photo button as soon as it is kept; the writer's identifier does
// not stop the library loader from taking the new photo afterwards.
TEST_F(SPXCameraViewControllerTest, AKeptShotShowsOnTheRecentPhotoButtonAtOnce) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    auto bar = camera->cameraBottomMenuView();
    bar->recentPhotoImageView()->setImage(nullptr);
    auto state = SPXCameraStatusManager::sharedInstance();
    state->setCurrentAlbumIndex(4);
    auto gallery = SPXGalleryConfigManager::lastInfo();
    gallery->setAssetIndex(7);
    gallery->setState(SPXGalleryViewStateThumbnails);
    source->setStillFrame(scene);
    camera->handleTakeButton();
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    auto thumbnail = bar->recentPhotoImageView()->image();
    ASSERT_TRUE(thumbnail);
    const auto& pixels = *thumbnail->CGImage();
    const std::uint32_t centre = pixels.pixelAt(pixels.width() / 2, pixels.height() / 2);
    const std::uint32_t shot = owner->images[0]->CGImage()->pixelAt(owner->images[0]->CGImage()->width() / 2,
                                                                     owner->images[0]->CGImage()->height() / 2);
    for (int shift : {16, 8, 0}) EXPECT_NEAR(int((centre >> shift) & 0xFF), int((shot >> shift) & 0xFF), 6);
    // The album position is forgotten, and the gallery's remembered screens with it.
    EXPECT_EQ(state->currentAlbumIndex(), -1);
    EXPECT_EQ(gallery->assetIndex(), -1);
    EXPECT_EQ(gallery->state(), SPXGalleryViewStatePhotoView);

    // The library reports the new photo's identifier, then the loader finds that photo.
    auto asset = std::make_shared<SPXGalleryRecentAsset>();
    asset->setALAssetURL(platform::foundation::URL::fileURLWithPath("/photos/new-shot.jpg"));
    asset->setThumbnail(platform::graphics::Image::imageWithCGImage(Bitmap::createFilled(4, 4, 0xFF204080)));
    camera->assetWriter_didAcquireAssetIdentifier(nullptr, asset->identifier());
    RunLoop::main().runFor(0.1);
    camera->galleryAssetsLoader_didLoadRecentAssets_forceLoad(*camera->galleryAssetLoader(), {asset}, false);
    EXPECT_EQ(state->lastSavedPhotoIdentifier(), asset->identifier());
    EXPECT_EQ(bar->recentAsset(), asset);
}

// The saving pie stops once the writer has answered, even when it answers before the shot's
// thumbnail is on the button: neither a saved nor a refused photo leaves the pie turning.
TEST_F(SPXCameraViewControllerTest, TheSavingPieStopsOnceTheWriterAnswers) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    source->setStillFrame(scene);
    std::size_t shots = 0;
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "saved");
        writer->fail = refused;
        camera->handleTakeButton();
        ASSERT_NO_FATAL_FAILURE(shootAndWait(++shots));
        ASSERT_TRUE(camera->photoSaveQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
        RunLoop::main().runFor(0.1);  // the stop goes to the main thread
        auto area = camera->cameraBottomMenuView()->takeButtonAreaView();
        auto pie = std::dynamic_pointer_cast<SPXPieAnimationView>(area->viewWithTag(SPXCameraBottomMenuView::kPieTag));
        ASSERT_TRUE(pie);  // the shot's thumbnail came with the pie, before the writer's answer ran
        // A stopped pie fades out within six ticks; a turning one never does.
        for (int tick = 0; tick < 6 && pie->superview(); ++tick) pie->tick();
        EXPECT_EQ(pie->superview(), nullptr);
    }
}

// The alert for a refused shot names the cause the writer's error tells, and promises the photo
// only when the writer kept it.
TEST_F(SPXCameraViewControllerTest, TheFailedShotsAlertSaysWhyAndWhetherThePhotoWaits) {
    ASSERT_NO_FATAL_FAILURE(openCameraInWindow());
    source->setStillFrame(scene);
    auto fileError = [](int errnoValue) {
        return platform::foundation::FileManager::errorForErrno(errnoValue, "/home/user/Pictures/IMG_0001.JPG",
                                                                platform::foundation::FileManager::Access::Write);
    };
    auto keptError = [&](int errnoValue) {
        platform::foundation::Error error = fileError(errnoValue);
        error.userInfo[SPXAssetWriter::kPhotoKeptKey] = platform::foundation::Value(true);
        return error;
    };
    const std::string failed = SPXLocalizedString("Unable to save image");
    struct Row {
        const char* name;
        platform::foundation::Error error;
        std::string message;
    } rows[] = {
        {"a read-only Pictures folder", keptError(EROFS),
         failed + "\n" + SPXLocalizedString("save_failure_folder_not_writable") + "\n" +
             SPXLocalizedString("save_failure_photo_kept")},
        {"a full disk, nothing kept", fileError(ENOSPC), failed + "\n" + SPXLocalizedString("save_failure_disk_full")},
    };
    std::size_t shots = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writer->fail = true;
        writer->failure = row.error;
        camera->handleTakeButton();
        ASSERT_NO_FATAL_FAILURE(shootAndWait(++shots));
        ASSERT_TRUE(camera->photoSaveQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return camera->isCoveredByAlert(); }, snapora::testing::kHangLimit)) << "the lost shot was not told";
        const auto texts = alertTexts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), row.message), texts.end())
            << "shown: " << (texts.empty() ? std::string("nothing") : texts.front());
        SPXCustomAlertView::hideAllCustomAlertView();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isCoveredByAlert(); }, snapora::testing::kHangLimit));
    }
}

// A single shot shows no preview; the last shot of a series shows the merge over the screen
// until it hides itself 2 s later.
TEST_F(SPXCameraViewControllerTest, OnlyASplitSeriesShowsItsPreviewAfterTheShot) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    source->setStillFrame(scene);
    camera->handleTakeButton();
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    EXPECT_FALSE(camera->shootPreviewImageView());
    SPXCameraStatusManager::sharedInstance()->setSplitshootIndex(1);  // two sections
    for (int shot = 0; shot < 2; ++shot) {
        camera->handleTakeButton();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isTakingPicture(); }, snapora::testing::kHangLimit)) << shot;
    }
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return owner->images.size() == 2; }, snapora::testing::kHangLimit));
    auto preview = camera->shootPreviewImageView();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->backgroundImageForState(platform::ui::kControlStateNormal), owner->images[1]);
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(preview->alpha(), 1.0f);
    RunLoop::main().runFor(2.0);
    EXPECT_FALSE(camera->shootPreviewImageView());
    EXPECT_EQ(preview->superview(), nullptr);
}

TEST_F(SPXCameraViewControllerTest, TheShutterHoldsTheButtonsUntilTheShotIsKept) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    source->setStillFrame(scene);
    camera->handleTakeButton();
    ASSERT_TRUE(camera->isTakingPicture());
    EXPECT_FALSE(camera->viewfinderGestures()->cameraSingleTap()->isEnabled());
    ASSERT_NO_FATAL_FAILURE(shootAndWait(1));
    EXPECT_TRUE(camera->viewfinderGestures()->cameraSingleTap()->isEnabled());
}

TEST_F(SPXCameraViewControllerTest, OneTouchModeShowsThePointerAndLetsItBeDragged) {
    SPXSettings::setOneTouchMode_isSync(1, true);
    openCamera();
    auto pan = camera->viewfinderGestures()->oneTouchFocusPanGesture();
    auto focus = camera->cameraFocusView();
    EXPECT_TRUE(pan->isEnabled());
    EXPECT_TRUE(focus->alwaysShowing());
    EXPECT_FALSE(focus->isHidden());
    EXPECT_FALSE(focus->oneTouchFocusView()->isHidden());
    camera->cameraTopMenuView_didTapOneTouchButton(camera->topMenuView().get());
    EXPECT_FALSE(pan->isEnabled());
    EXPECT_FALSE(focus->alwaysShowing());
    EXPECT_TRUE(focus->isHidden());
    camera->cameraTopMenuView_didTapOneTouchButton(camera->topMenuView().get());
    EXPECT_TRUE(pan->isEnabled());
    EXPECT_FALSE(focus->isHidden());
}

// The vignette is a stage of the live chain: turning it on must change the picture shown.
TEST_F(SPXCameraViewControllerTest, TheVignettingButtonChangesThePreview) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    auto cornerShown = [&] {
        std::shared_ptr<const Bitmap> shown;
        source->deliverFrame(scene);
        RunLoop::main().runFor(0.05);
        shown = camera->liveFilterView()->presentedImage();
        return shown ? std::optional<std::uint32_t>(shown->pixelAt(1, 1)) : std::nullopt;
    };
    std::optional<std::uint32_t> before;
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return (before = cornerShown()).has_value(); }, snapora::testing::kHangLimit));
    platform::ui::Button button;
    camera->bottomMenuView_didTapVignettingButton(camera->cameraBottomMenuView().get(), button);
    ASSERT_GE(SPXCameraStatusManager::sharedInstance()->selectedVignettingId(), 1);
    std::optional<std::uint32_t> after;
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] {
            after = cornerShown();
            return after && *after != *before;
        },
        snapora::testing::kHangLimit))
        << "the corner stays " << std::hex << *before;
}

TEST_F(SPXCameraViewControllerTest, TheRouterSwitchesTheOpenCameraToBeautyAndBackToDirect) {
    SPXSettings::setRatioMode_isSync(1, true);
    openCamera();
    auto state = SPXCameraStatusManager::sharedInstance();
    state->setSplitshootIndex(7);
    camera->changeBeautyCameraMode();
    EXPECT_EQ(camera->cameraStartType(), 4);
    EXPECT_EQ(SPXSettings::getCameraStartType(), 4);
    EXPECT_EQ(SPXSettings::getBeautyCameraStartType(), 1);
    EXPECT_EQ(state->cameraRatio(), 0u);
    EXPECT_EQ(state->splitshootIndex(), 0);
    EXPECT_TRUE(camera->cameraSupportType() == 100 || camera->cameraSupportType() == 102);
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(camera->captureView()->frame(), SPXCameraViewLayout::captureViewFrameWithPreviewRatio(state->getCameraPreviewRatio()));

    SPXSettings::setCommonCameraStartType_isSync(2, true);  // the direct camera uses the back one
    camera->changeDirectCameraMode();
    EXPECT_EQ(camera->cameraStartType(), 10);
    EXPECT_EQ(SPXSettings::getCameraStartType(), 10);
    EXPECT_TRUE(camera->cameraSupportType() == 101 || camera->cameraSupportType() == 103);
    RunLoop::main().runFor(0.5);
}

// The camera starts with the previous ratio equal to the current one, so the first tap from
// 3:4 goes to 1:1; from 1:1 the cycle then passes 9:16.
TEST_F(SPXCameraViewControllerTest, TheFirstRatioTapAfterThreeByFourGoesToOneByOne) {
    SPXSettings::saveFirstCameraIntroViewShowed();
    SPXSettings::setRatioMode_isSync(1, true);
    openCamera();
    auto state = SPXCameraStatusManager::sharedInstance();
    ASSERT_EQ(state->cameraRatio(), 1u);
    camera->changeNextRatioMode();
    EXPECT_EQ(state->cameraRatio(), 0u);
    camera->changeNextRatioMode();
    camera->changeNextRatioMode();
    EXPECT_EQ(state->cameraRatio(), 2u);
    RunLoop::main().runFor(0.5);
}

TEST_F(SPXCameraViewControllerTest, ARatioChangeHidesTheGridUntilTheNewLayoutAndResizesTheCurtain) {
    SPXSettings::setGridViewMode_isSync(1, true);
    SPXSettings::setRatioMode_isSync(0, true);
    openCamera();
    RunLoop::main().runFor(0.5);
    auto grid = camera->guideView()->gridView();
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->alpha(), 1.0f);
    camera->changeNextRatioMode();  // 1:1 -> 3:4
    RunLoop::main().runFor(0.5);
    camera->changeNextRatioMode();  // 3:4 -> 9:16, coming from 1:1
    ASSERT_EQ(SPXCameraStatusManager::sharedInstance()->cameraRatio(), 2u);
    EXPECT_EQ(camera->guideView()->shutterView()->frame(), SPXCameraViewLayout::captureViewFrameWithPreviewRatio(2));
    EXPECT_EQ(grid->alpha(), 0.0f);
    RunLoop::main().runFor(0.6);
    EXPECT_EQ(grid->alpha(), 1.0f);
    EXPECT_EQ(grid->frame(), SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(2));
    EXPECT_FALSE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
}

// With the timer off nothing is counted on the viewfinder when the modes are applied again.
TEST_F(SPXCameraViewControllerTest, NoTimerDigitOverTheViewfinderWithTheTimerOff) {
    openCamera();
    RunLoop::main().runFor(1.0);
    camera->showTimerCountIfNeeded();
    camera->changeNextRatioMode();
    camera->hideMenuView();
    auto label = camera->guideView()->timerCountLabel();
    EXPECT_TRUE(!label || label->alpha() == 0 || label->isHidden() || !label->superview())
        << "shows \"" << label->text() << "\" at alpha " << label->alpha();
    RunLoop::main().runFor(0.5);
}

TEST_F(SPXCameraViewControllerTest, ATapFocusReturnsToContinuousFocusWhenTheSceneChanges) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    auto device = camera->camManager()->inputCamera();
    ASSERT_TRUE(device);
    auto mark = camera->cameraFocusView();
    ASSERT_TRUE(mark);
    camera->focusToPoint_focusType({100, 100}, 1);
    EXPECT_EQ(device->focusMode(), platform::capture::CaptureFocusMode::AutoFocus);
    EXPECT_TRUE(device->isSubjectAreaChangeMonitoringEnabled());
    // The tap's mark shows at the tapped point and goes 2.25 s later.
    EXPECT_FALSE(mark->isHidden());
    const Point tapped = camera->captureView()->convertPoint_toView({100, 100}, camera->view().get());
    EXPECT_EQ(mark->layer()->position(), tapped);
    RunLoop::main().runFor(2.0);
    EXPECT_FALSE(mark->isHidden());
    RunLoop::main().runFor(0.4);
    EXPECT_TRUE(mark->isHidden());
    ASSERT_TRUE(device->reportSubjectAreaChange());
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(device->focusMode(), platform::capture::CaptureFocusMode::ContinuousAutoFocus);
    EXPECT_FALSE(device->isSubjectAreaChangeMonitoringEnabled());
    EXPECT_EQ(device->focusPointOfInterest(), Point(0.5f, 0.5f));
    // Continuous focus's mark shows at the preview's centre, for 1.1 s.
    EXPECT_FALSE(mark->isHidden());
    const auto bounds = camera->captureView()->bounds();
    EXPECT_EQ(mark->layer()->position(),
              camera->captureView()->convertPoint_toView({bounds.size.width / 2, bounds.size.height / 2}, camera->view().get()));
    RunLoop::main().runFor(1.2);
    EXPECT_TRUE(mark->isHidden());
}

TEST_F(SPXCameraViewControllerTest, AViewfinderTapFocusesOnlyOnThePreviewWithNoMenuOpen) {
    SPXSettings::setRatioMode_isSync(0, true);  // 1:1: the preview band leaves room above and below
    ASSERT_NO_FATAL_FAILURE(openCameraInWindow());
    RunLoop::main().runFor(1.0);
    auto device = camera->camManager()->inputCamera();
    ASSERT_TRUE(device);
    auto state = SPXCameraStatusManager::sharedInstance();
    const float top = SPXCameraViewLayout::curtainTopSize(0).height;
    const float bottom = top + SPXCameraViewLayout::previewSizeWithCameraRatio(0).height;
    const Point below{160, bottom + 10};
    ASSERT_LT(below.y, camera->captureView()->frame().maxY());
    auto hit = window->hitTest_withEvent(below, nullptr);
    ASSERT_TRUE(hit && hit->isDescendantOfView(camera->captureView().get())) << "the tap must reach the viewfinder";
    auto focusMode = [&] { return device->focusMode(); };
    const auto resting = focusMode();
    ASSERT_NE(resting, platform::capture::CaptureFocusMode::AutoFocus);

    platform::ui::EventInjector::tap(below, window);  // outside the preview band
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(focusMode(), resting);

    camera->showToastMenu_animation(1, false);  // the filter menu closes; nothing is focused
    platform::ui::EventInjector::tap({160, top + 40}, window);
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(focusMode(), resting);
    EXPECT_EQ(state->currentShowingToastMenuName(), 0u);

    platform::ui::EventInjector::tap({160, top + 40}, window);
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(focusMode(), platform::capture::CaptureFocusMode::AutoFocus);
    window->setRootViewController(nullptr);
}

TEST_F(SPXCameraViewControllerTest, TheLiveMaskTakesTheSkinsBackgroundColour) {
    openCamera();
    const auto expected = SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(30)->alpha(0.8f));
    ASSERT_TRUE(expected);
    const auto mask = camera->filterFioro()->maskColor();
    EXPECT_EQ(mask, *expected);
    EXPECT_FLOAT_EQ(mask.alpha(), 0.8f);
}

// The same transform, to the rounding of a few turns in single precision.
static bool nearTransform(const platform::ui::Transform3D& a, const platform::ui::Transform3D& b) {
    const double x[] = {a.m11, a.m12, a.m21, a.m22, a.m33, a.m41, a.m42}, y[] = {b.m11, b.m12, b.m21, b.m22, b.m33, b.m41, b.m42};
    for (std::size_t i = 0; i < std::size(x); ++i)
        if (std::abs(x[i] - y[i]) > 1e-3) return false;
    return true;
}

// Held sideways, the camera stays in portrait and turns what the user reads: the bars' icons,
// the sliders' labels and a smart tooltip (not upside down); upright again, all of it turns back.
TEST_F(SPXCameraViewControllerTest, TurningThePhoneTurnsTheBarsTheSliderLabelsAndTheTooltips) {
    SPXCameraViewController::resetSmoothedAccelerationForTesting();
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    auto tooltip = std::make_shared<SPXSmartTooltip>();
    tooltip->initWithTooltipType_withDeviceOrientation(SPXSmartTooltipTypeKeepCamera, 1);
    camera->view()->addSubview(tooltip);
    const std::vector<std::pair<const char*, std::shared_ptr<platform::ui::View>>> turned = {
        {"home button", camera->topMenuView()->homeButton()},
        {"ratio button", camera->topMenuView()->ratioButton()},
        {"filter icon", camera->cameraBottomMenuView()->filterButton()->imageView()},
        {"vignetting icon", camera->cameraBottomMenuView()->vignettingButton()->imageView()},
        {"zoom label", camera->zoomSlider()->valueLabel()},
        {"exposure label", camera->exposureSlider()->valueLabel()},
    };
    struct Case {
        platform::system::Acceleration gravity;
        int orientation;
        int tooltipOrientation;  // upside down the tooltip keeps its last turn
    } cases[] = {{{1, 0, 0}, 4, 4}, {{0, 1, 0}, 2, 4}, {{0, -1, 0}, 1, 1}};
    // Each turns from its own upright look (the exposure label stands along its vertical slider).
    std::vector<platform::ui::Transform3D> upright;
    for (const auto& [name, view] : turned) {
        ASSERT_TRUE(view) << name;
        upright.push_back(view->layer()->transform());
    }
    for (const Case& c : cases) {
        for (int i = 0; i < 20; ++i) camera->handleReceiveAccelerationData(c.gravity);
        ASSERT_EQ(camera->deviceOrientation(), c.orientation);
        const auto turn = SPXUtility::makeTransformForOrientation_currentOrientation(c.orientation, 1);
        for (std::size_t i = 0; i < turned.size(); ++i) {
            EXPECT_TRUE(nearTransform(turned[i].second->layer()->transform(), upright[i].concat(turn)))
                << turned[i].first << " in orientation " << c.orientation;
        }
        EXPECT_EQ(tooltip->deviceOrientation(), c.tooltipOrientation) << "orientation " << c.orientation;
    }
}

// A camera switch moves the subject-area watch to the new camera and stops a running countdown:
// nothing is shot behind the user's back; the buttons come back once the curtain opens.
TEST_F(SPXCameraViewControllerTest, ASwitchMovesTheFocusWatchAndStopsTheCountdown) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isShowingShutter() && !camera->isShutterAnimating(); }, snapora::testing::kHangLimit));
    auto back = camera->camManager()->inputCamera();
    ASSERT_TRUE(back);
    EXPECT_EQ(camera->subjectAreaCamera(), back);
    auto state = SPXCameraStatusManager::sharedInstance();
    state->setTimerMode(2);
    state->setLiveExposure(0.4f);
    camera->handleTakeButton();
    ASSERT_EQ(camera->currentTimerNumer(), 5);
    RunLoop::main().runFor(1.0);
    camera->cameraTopMenuView_didTapCameraToggleButton(nullptr);
    EXPECT_EQ(camera->currentTimerNumer(), 0);
    EXPECT_FALSE(camera->topMenuView()->moreButton()->isEnabled()) << "the buttons stay live during the switch";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return camera->cameraSupportType() == 100; }, snapora::testing::kHangLimit));
    auto front = camera->camManager()->inputCamera();
    ASSERT_TRUE(front);
    EXPECT_NE(front, back);
    EXPECT_EQ(camera->subjectAreaCamera(), front);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isShowingShutter() && !camera->isShutterAnimating(); }, snapora::testing::kHangLimit));
    EXPECT_TRUE(camera->topMenuView()->moreButton()->isEnabled());
    auto restored = SPXCameraExposureSlider::create(camera->exposureSlider()->frame());
    restored->refreshWithLiveExposureValue(0.4f);
    ASSERT_NE(restored->value(), 0.0f);
    EXPECT_FLOAT_EQ(camera->exposureSlider()->value(), restored->value()) << "the exposure slider lost the live exposure";
    // Well past the countdown's end: no shot.
    RunLoop::main().runFor(6.0);
    EXPECT_FALSE(camera->isTakingPicture());
    EXPECT_TRUE(owner->images.empty());
    EXPECT_EQ(writer->savedCount(), 0u);
    // After a tap focus, the new camera's scene change brings back continuous focus and its mark.
    camera->focusToPoint_focusType({100, 100}, 1);
    RunLoop::main().runFor(3.0);
    ASSERT_TRUE(camera->cameraFocusView()->isHidden());
    ASSERT_TRUE(front->reportSubjectAreaChange());
    RunLoop::main().runFor(0.1);
    EXPECT_FALSE(camera->cameraFocusView()->isHidden()) << "the scene change of the new camera went unheard";
}

// A take request first clears the transient views: with a timer the focus mark does not stay
// over the countdown.
TEST_F(SPXCameraViewControllerTest, ATakeRequestClearsTheFocusMarkBeforeTheCountdown) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isShowingShutter() && !camera->isShutterAnimating(); }, snapora::testing::kHangLimit));
    SPXCameraStatusManager::sharedInstance()->setTimerMode(1);
    camera->focusToPoint_focusType({100, 100}, 1);
    ASSERT_FALSE(camera->cameraFocusView()->isHidden());
    camera->handleTakeButton();
    EXPECT_EQ(camera->currentTimerNumer(), 3);
    EXPECT_TRUE(camera->cameraFocusView()->isHidden());
    camera->cancelAllTimer();
}

// In one-touch mode clearing the menus keeps the pointer, and the pending hide of an earlier tap
// focus is dropped with them, so the pointer does not vanish a moment later.
TEST_F(SPXCameraViewControllerTest, ClearingTheMenusDropsThePendingHideOfTheFocusMark) {
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !camera->isShowingShutter() && !camera->isShutterAnimating(); }, snapora::testing::kHangLimit));
    camera->beginFocusAnimationWithPoint_focusType({100, 100}, 1);
    ASSERT_FALSE(camera->cameraFocusView()->isHidden());
    SPXSettings::setOneTouchMode_isSync(1, true);
    SPXCameraStatusManager::sharedInstance()->setOneTouchMode(1);
    camera->hideMenuView();
    RunLoop::main().runFor(3.0);
    EXPECT_FALSE(camera->cameraFocusView()->isHidden());
    SPXSettings::setOneTouchMode_isSync(0, true);
}

// The photo library's reports of an edited image's save reach the owner on the main queue.
TEST_F(SPXCameraViewControllerTest, EditedImageSaveReportsReachTheOwner) {
    openCamera();
    camera->cameraManager_didFinishEditedImageSaved(platform::foundation::Dictionary{{"name", std::string("a")}});
    camera->cameraManager_didFailEditedImageSaved(platform::foundation::Dictionary{{"name", std::string("b")}});
    EXPECT_TRUE(owner->calls.empty()) << "reported before the main queue's turn";
    RunLoop::main().runFor(0.05);
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"edited saved a", "edited failed b"}));
}

// The beauty switch forces 1:1: the live frame lays out for it too.
TEST_F(SPXCameraViewControllerTest, TheBeautySwitchGivesTheLiveFrameItsSquareRatio) {
    SPXSettings::setRatioMode_isSync(1, true);
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    auto frame = camera->liveController()->liveFrameController();
    ASSERT_TRUE(frame);
    frame->menuView();
    ASSERT_EQ(frame->imageMode(), 1);
    camera->changeBeautyCameraMode();
    EXPECT_EQ(frame->imageMode(), 0);
    RunLoop::main().runFor(1.0);
}

// The split thumbnail turns with the phone while a series is under way; a new layout starts the
// series over and sets it upright again.
TEST_F(SPXCameraViewControllerTest, TheSplitThumbnailTurnsDuringASeriesAndANewLayoutSetsItUpright) {
    SPXCameraViewController::resetSmoothedAccelerationForTesting();
    auto state = SPXCameraStatusManager::sharedInstance();
    state->setSplitshootIndex(7);
    openCamera();
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    state->setSplitshootNextShootIndex(1);
    auto thumbs = camera->cameraBottomMenuView()->splitshootThumbnailView();
    for (int i = 0; i < 20; ++i) camera->handleReceiveAccelerationData({1, 0, 0});
    ASSERT_EQ(camera->deviceOrientation(), 4);
    EXPECT_TRUE(nearTransform(thumbs->layer()->transform(), SPXUtility::makeTransformForOrientation_currentOrientation(4, 1)));
    camera->changeSplitshootIndex(8);
    EXPECT_EQ(state->splitshootNextShootIndex(), 0);
    EXPECT_TRUE(nearTransform(thumbs->layer()->transform(), platform::ui::Transform3D::identity()));
    RunLoop::main().runFor(0.5);
}

// The application's location updates run while the camera shows: started when it has appeared,
// stopped when it has gone.
TEST_F(SPXCameraViewControllerTest, LocationUpdatesRunWhileTheCameraShows) {
    std::vector<std::string> updates;
    SPXLocationUpdates::setHandlers([&] { updates.push_back("start"); }, [&] { updates.push_back("stop"); });
    openCamera();
    EXPECT_EQ(updates, std::vector<std::string>{"start"});
    camera->viewWillDisappear(false);
    camera->viewDidDisappear(false);
    EXPECT_EQ(updates, (std::vector<std::string>{"start", "stop"}));
    SPXLocationUpdates::setHandlers(nullptr, nullptr);
}

// The first session start asks the frame catalogue for news a moment later, filed under the
// live frame controller: a camera closed at once never sends it.
TEST_F(SPXCameraViewControllerTest, TheFirstStartAsksTheFrameCatalogueUnlessTheCameraCloses) {
    snapora::testing::TestContentServer server(snapora::testing::binaryDir() / "deco-catalogue");
    auto frameRequests = [&] {
        std::size_t n = 0;
        for (const auto& request : server->requests())
            if (request.path.find("frame") != std::string::npos) ++n;
        return n;
    };
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed at once" : "left open");
        openCamera();
        ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
        const std::size_t before = frameRequests();
        if (closed) {
            camera->goToHomeWithCameraCloseModeType(4);
            RunLoop::main().runFor(2.0);
            EXPECT_EQ(frameRequests(), before);
            platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
            camera.reset();
        } else {
            EXPECT_TRUE(RunLoop::main().runUntil([&] { return frameRequests() > before; }, snapora::testing::kHangLimit));
        }
    }
}

// A refused permission reported by the system is told with the privacy text, also on a device
// without a camera (whose own start says the camera is restricted).
TEST_F(SPXCameraViewControllerTest, ARefusedPermissionIsToldWithThePrivacyText) {
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    DeviceProfile profile;
    profile.cameras = {};
    DeviceProfile::overrideForTesting(profile);
    SPXUtility::resetForTesting();
    auto texts = [](const std::shared_ptr<platform::ui::View>& root) {
        std::vector<std::string> found;
        std::function<void(const std::shared_ptr<platform::ui::View>&)> walk = [&](const std::shared_ptr<platform::ui::View>& v) {
            if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(v)) found.push_back(label->text());
            for (const auto& sub : v->subviews()) walk(sub);
        };
        walk(root);
        return found;
    };
    auto has = [](const std::vector<std::string>& all, const std::string& text) {
        return std::find(all.begin(), all.end(), text) != all.end();
    };
    openCamera();
    window->setRootViewController(camera);
    RunLoop::main().runFor(0.5);
    ASSERT_TRUE(camera->notAvailableCameraAlertView());
    EXPECT_TRUE(has(texts(camera->notAvailableCameraAlertView()), SPXLocalizedString("restrictions_camera_off_alert")));
    camera->goToHomeForce(true);
    ASSERT_FALSE(camera->notAvailableCameraAlertView());
    camera->addObservers();  // as on the screen's next appearance
    platform::foundation::NotificationCenter::defaultCenter().post("kAVAuthorizationDeterminedVideoCheckNotification");
    RunLoop::main().runFor(0.1);
    ASSERT_TRUE(camera->notAvailableCameraAlertView());
    EXPECT_TRUE(has(texts(camera->notAvailableCameraAlertView()), SPXLocalizedString("privacy_camera_off_alert")));
    SPXCustomAlertView::hideAllCustomAlertView();
}

namespace {

// What a camera screen's frame reports saw, kept outside the screen so it outlives it.
struct FrameTally {
    std::atomic<int> frames{0}, afterClose{0};
    std::atomic<bool> closed{false};
};

class TallyingCamera : public SPXCameraViewController {
public:
    explicit TallyingCamera(std::shared_ptr<FrameTally> tally) : tally_(std::move(tally)) {}
    void cameraManager_didOutputSampleBuffer(SPXCamManager*, const std::shared_ptr<platform::capture::SampleBuffer>&) override {
        if (tally_->closed) ++tally_->afterClose;
        ++tally_->frames;
    }

private:
    std::shared_ptr<FrameTally> tally_;
};

}  // namespace

// A camera closed while frames keep coming: once it has gone, no frame reaches it, however the
// close falls among the frames.
TEST_F(SPXCameraViewControllerTest, ACameraClosedWhileFramesFlowHearsOfNoFrameAfterwards) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto tally = std::make_shared<FrameTally>();
        openCamera(true, std::make_shared<TallyingCamera>(tally));
        ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
        std::atomic<bool> feeding{true};
        std::atomic<int> handedAfterClose{0};
        std::thread feeder([&] {
            while (feeding) {
                source->deliverFrame(scene);
                if (tally->closed) ++handedAfterClose;
            }
        });
        const int seen = tally->frames;
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return tally->frames > seen + round % 3; }, snapora::testing::kHangLimit));
        std::weak_ptr<SPXCameraViewController> gone = camera;
        camera.reset();  // the session still runs and the feeder goes on
        // A frame being reported when the screen let go keeps it for that report only.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return gone.expired(); }, snapora::testing::kHangLimit)) << "something still holds the closed camera";
        tally->closed = true;
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return handedAfterClose >= 5; }, snapora::testing::kHangLimit));
        feeding = false;
        feeder.join();
        RastelRunOnProcessingQueueSync([] {});
        EXPECT_EQ(tally->afterClose, 0);
    }
}

namespace {

// A frame report the test holds open, and the thread the screen's teardown ran on; kept outside
// the screen so it outlives it.
struct HeldReport {
    std::mutex mutex;
    std::condition_variable changed;
    bool holdNext = false, holding = false, letGo = false;
    std::optional<std::thread::id> tornDownOn;
};

class HeldReportCamera : public SPXCameraViewController {
public:
    explicit HeldReportCamera(std::shared_ptr<HeldReport> report) : report_(std::move(report)) {}
    ~HeldReportCamera() override {
        {
            std::lock_guard lock(report_->mutex);
            report_->tornDownOn = std::this_thread::get_id();
        }
        wakeTheTest();
    }
    void cameraManager_didOutputSampleBuffer(SPXCamManager*, const std::shared_ptr<platform::capture::SampleBuffer>&) override {
        std::unique_lock lock(report_->mutex);
        if (!report_->holdNext) return;
        report_->holdNext = false;
        report_->holding = true;
        report_->changed.notify_all();
        wakeTheTest();
        // The limit only bounds a hang of the test.
        report_->changed.wait_for(lock, std::chrono::seconds(60), [&] { return report_->letGo; });
        report_->holding = false;
    }

private:
    // The test waits in the main run loop, which sleeps until work is posted to it.
    static void wakeTheTest() { platform::dispatch::DispatchQueue::main()->async([] {}); }

    std::shared_ptr<HeldReport> report_;
};

}  // namespace

// The screen let go while a frame is being reported: the report's hold is the last one, and the
// teardown it leads to still runs on the main thread.
TEST_F(SPXCameraViewControllerTest, AScreenLetGoDuringAFrameReportIsTornDownOnTheMainThread) {
    auto report = std::make_shared<HeldReport>();
    openCamera(true, std::make_shared<HeldReportCamera>(report));
    ASSERT_NO_FATAL_FAILURE(waitForLiveChain());
    {
        std::lock_guard lock(report->mutex);
        report->holdNext = true;
    }
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            bool holding = false;
            {
                std::lock_guard lock(report->mutex);
                holding = report->holding;
            }
            if (!holding) source->deliverFrame(scene);
            return holding;
        },
        snapora::testing::kHangLimit));
    std::weak_ptr<SPXCameraViewController> gone = camera;
    camera.reset();
    // Whatever else held the screen lets go; the report in flight keeps it.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return gone.use_count() == 1; }, snapora::testing::kHangLimit)) << gone.use_count();
    {
        std::lock_guard lock(report->mutex);
        report->letGo = true;
    }
    report->changed.notify_all();
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            std::lock_guard lock(report->mutex);
            return report->tornDownOn.has_value();
        },
        snapora::testing::kHangLimit));
    EXPECT_EQ(*report->tornDownOn, std::this_thread::get_id()) << "the screen was torn down off the main thread";
    EXPECT_TRUE(gone.expired());
}
