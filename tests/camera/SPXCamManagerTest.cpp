/*
 * Runs SPXCamManager against a capture device whose model, capabilities and frames the tests
 * choose, and checks its start delay, frame rate, exposure, flash, camera switching and frame
 * reporting. The fixture installs a ManualClock and the tests advance the main RunLoop, so delayed
 * work happens at known points. A test picks the model or frame source first, then opens the
 * manager, starts it and reads results from the device or from a recording delegate. Frames are
 * processed asynchronously, so the frame tests poll atomic counters with a time limit instead of
 * reading them straight after a delivery.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "camera/SPXCamManager.h"
#include "foundation/SPXUtility.h"
#include "gpu/RastelContext.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/StepFrameSource.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/Bitmap.h"
#include "support/Waits.h"

using platform::capture::CaptureDevice;
using platform::capture::CaptureDeviceCapabilities;
using platform::capture::CaptureDevicePosition;
using platform::capture::CaptureFlashMode;
using platform::capture::CaptureTorchMode;
using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::foundation::DeviceProfile;

namespace spx_cam_manager_test {

// The bitmaps fed in by the frame tests are 160 by 120 as well, so they match the session's size.
constexpr const char* kSmallPreset = "AVCaptureSessionPreset160x120";

// The counters are atomic because a report may arrive on another thread while a RunLoop predicate
// in the test is reading them.
class Recorder : public SPXCamManagerDelegate {
public:
    std::atomic<int> frames{0}, starts{0}, backSwitches{0}, frontSwitches{0};
    void cameraManager_didOutputSampleBuffer(SPXCamManager*, const std::shared_ptr<platform::capture::SampleBuffer>&) override {
        ++frames;
    }
    void cameraManager_didReceiveSessionStartNotification(SPXCamManager*, const Notification&) override { ++starts; }
    void cameraManager_didChangeToBackCamera(SPXCamManager*, int type) override {
        // Back is type 1 and front is type 0, the same numbering cameraPositionType() returns. A
        // wrong type fails the running test from inside the callback.
        EXPECT_EQ(type, 1);
        ++backSwitches;
    }
    void cameraManager_didChangeToFrontCamera(SPXCamManager*, int type) override {
        EXPECT_EQ(type, 0);
        ++frontSwitches;
    }
};

class SPXCamManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once. GoogleTest then leaves out the test body but
        // still runs TearDown, which is why TearDown has to cope with a null manager.
        if (auto reason = platform::gl::GLContext::unavailableReason()) GTEST_SKIP() << *reason;
        clock = std::make_shared<ManualClock>();
        Clock::setClock(clock);
        CaptureDevice::resetForTesting();
    }
    void TearDown() override {
        // Capture stops while the clock and device it was started with are still installed.
        // Resetting those first would pull them from under a live session.
        if (manager) manager->stopCameraCapture();
        manager.reset();
        Clock::resetForTesting();
        CaptureDevice::resetForTesting();
        DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }
    // Call this before open(): it resets the capture devices, so a manager opened earlier would be
    // tied to a device from before the reset. The override goes in ahead of both resets, so
    // whatever is worked out afterwards comes from the new model.
    void useModel(const std::string& model) {
        DeviceProfile profile;
        profile.hardwareModel = model;
        DeviceProfile::overrideForTesting(profile);
        SPXUtility::resetForTesting();
        CaptureDevice::resetForTesting();
    }
    void open(CaptureDevicePosition position = CaptureDevicePosition::Back) {
        manager = SPXCamManager::initWithSessionPreset_cameraPosition(kSmallPreset, position);
        ASSERT_TRUE(manager);
        // The delegate is set before the observers are added, so a session notification cannot
        // come in with nobody to pass it to.
        manager->setCameraManagerDelegate(recorder);
        manager->addObservers();
    }
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<SPXCamManager> manager;
};

}  // namespace spx_cam_manager_test
using namespace spx_cam_manager_test;

TEST_F(SPXCamManagerTest, StartWaitsAFractionOfASecondUnlessInBackgroundMode) {
    open();
    manager->startCameraCapture();
    // The start is deferred: the session is still off after 0.1 s and on by 0.2 s, so the delay
    // lies between those two points.
    EXPECT_FALSE(manager->isRunning());
    RunLoop::main().runFor(0.1);
    EXPECT_FALSE(manager->isRunning());
    RunLoop::main().runFor(0.1);
    EXPECT_TRUE(manager->isRunning());
    // The start notification is awaited separately, since isRunning() turning true does not prove
    // that the delegate has been told.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return recorder->starts >= 1; }, snapora::testing::kHangLimit));

    // A running session is left alone.
    manager->startCameraCapture();
    EXPECT_TRUE(manager->isRunning());

    manager->stopCameraCapture();
    // Background mode has to be set before the start. The session then runs as soon as
    // startCameraCapture returns, with no RunLoop step, and the frame tests below use this to skip
    // the delay.
    manager->setEnterBackgroundMode(true);
    manager->startCameraCapture();
    EXPECT_TRUE(manager->isRunning());
}

TEST_F(SPXCamManagerTest, FrameRateTargetsAndSlowFormats) {
    useModel("iPhone7,2");  // high class
    open();
    EXPECT_EQ(manager->getBestFrameRate(0), 20.0f);
    EXPECT_EQ(manager->getBestFrameRate(1), 20.0f);
    manager->resetFrameRate_completion(1, nullptr);
    EXPECT_EQ(manager->frameRate(), 20);

    auto caps = CaptureDeviceCapabilities::camera(CaptureDevicePosition::Back, true);
    // Every format gets both ranges, so the active one has them whichever it is. The usual target
    // of 20 would fit the 2 to 24 range, yet the expected answer is 15, the top of the slower
    // range.
    for (auto& format : caps.formats) format.videoSupportedFrameRateRanges = {{2, 15}, {2, 24}};
    manager->inputCamera()->setCapabilitiesForTesting(caps);
    EXPECT_EQ(manager->getBestFrameRate(0), 15.0f);
}

TEST_F(SPXCamManagerTest, ShootTypeOneRunsSlowerBelowTheHighClass) {
    useModel("iPhone5,1");  // middle class
    open();
    // The high class model gets 20 for both shoot types. Here only type 1 drops to 15, so both the
    // type and the device class decide the rate.
    EXPECT_EQ(manager->getBestFrameRate(1), 15.0f);
    EXPECT_EQ(manager->getBestFrameRate(0), 20.0f);
}

TEST_F(SPXCamManagerTest, ExposureBiasMapping) {
    useModel("iPhone6,1");  // not the iPhone 6 style
    open();
    // The back camera's neutral point is 0.8, with a different slope on each side. 2.1 gives 0.8 +
    // 0.988 = 1.788, and -2.1 gives 0.8 - 2.24 = -1.44.
    struct Case {
        float value, bias;
    } backCases[] = {{0, 0.8f}, {2.1f, 0.8f + 2.1f * 4 / 8.5f}, {-2.1f, 0.8f - 2.1f * 4 / 3.75f}};
    for (const Case& c : backCases) {
        manager->applyManualExposure(c.value);
        EXPECT_NEAR(manager->inputCamera()->exposureTargetBias(), c.bias, 1e-4) << c.value;
        EXPECT_EQ(manager->manualExposureValue(), c.value);
    }
    // The loop ended on -2.1, so the device now holds -1.44. The lock check at the end needs that
    // value still in place, so the -2.1 case must stay last.
    EXPECT_NEAR(manager->inputCamera()->exposureTargetBias(), -1.44f, 0.01f);

    auto front = SPXCamManager::initWithSessionPreset_cameraPosition(kSmallPreset, CaptureDevicePosition::Front);
    ASSERT_TRUE(front);
    // The front camera has no 0.8 offset: 0 maps to 0, and 2.1 maps to about 1.292.
    front->applyManualExposure(0);
    EXPECT_EQ(front->inputCamera()->exposureTargetBias(), 0.0f);
    front->applyManualExposure(2.1f);
    EXPECT_NEAR(front->inputCamera()->exposureTargetBias(), 2.1f * 4 / 6.5f, 1e-4);

    // A locked device is left as it was.
    manager->inputCamera()->setLockFailureForTesting(platform::foundation::Error("AVFoundationErrorDomain", -11817));
    // With the lock available, 0 would move the bias to 0.8. An unchanged -1.44 shows that nothing
    // was written.
    manager->applyManualExposure(0);
    EXPECT_NEAR(manager->inputCamera()->exposureTargetBias(), -1.44f, 0.01f);
    manager->inputCamera()->setLockFailureForTesting(std::nullopt);
}

TEST_F(SPXCamManagerTest, FlashAndTorch) {
    open();
    auto back = SPXCamManager::backFacingCamera();
    // The rows share one device and build on each other. Mode 3 expects the flash On only because
    // mode 1 ran just before it; straight after mode 0 it would still be Auto.
    struct Case {
        unsigned mode;
        CaptureFlashMode flash;
        CaptureTorchMode torch;
    } cases[] = {
        {0, CaptureFlashMode::Auto, CaptureTorchMode::Off},
        {1, CaptureFlashMode::On, CaptureTorchMode::Off},
        {3, CaptureFlashMode::On, CaptureTorchMode::On},  // torch on, flash left as it was
        {2, CaptureFlashMode::Off, CaptureTorchMode::Off},
    };
    for (const Case& c : cases) {
        manager->setBackCameraFlashMode(c.mode);
        EXPECT_EQ(back->flashMode(), c.flash) << c.mode;
        EXPECT_EQ(back->torchMode(), c.torch) << c.mode;
    }

    // Without a torch, mode 3 changes nothing, not even the flash.
    auto caps = CaptureDeviceCapabilities::camera(CaptureDevicePosition::Back, false);
    back->setCapabilitiesForTesting(caps);
    // Read after the capabilities are replaced, so that any change the replacement itself makes is
    // not blamed on mode 3.
    const auto before = back->flashMode();
    manager->setBackCameraFlashMode(3);
    EXPECT_EQ(back->torchMode(), CaptureTorchMode::Off);
    EXPECT_EQ(back->flashMode(), before);
}

TEST_F(SPXCamManagerTest, FramesAreDroppedInBackgroundModeAndWhileSkipping) {
    auto source = std::make_shared<platform::capture::StepFrameSource>();
    // The source is attached before open(), so it is already in place when the manager sets up its
    // session.
    CaptureDevice::defaultDeviceWithMediaType(platform::capture::kAVMediaTypeVideo)->setFrameSource(source);
    open();
    manager->setEnterBackgroundMode(true);
    manager->startCameraCapture();
    ASSERT_TRUE(manager->isRunning());
    // In background mode a frame that reaches processing is not reported.
    manager->willOutputSampleBuffer(nullptr);
    EXPECT_EQ(recorder->frames, 0);

    // The session keeps running when background mode ends, so frames can be fed straight away
    // without a second, delayed start.
    manager->setEnterBackgroundMode(false);
    manager->setSkipFrameCount(2);
    auto frame = platform::graphics::Bitmap::createFilled(160, 120, 0xFF336699);
    source->deliverFrame(frame);
    source->deliverFrame(frame);
    // Both frames must be used up before the count is checked. Otherwise zero reports could simply
    // mean that nothing had been processed yet. The count goes from 2 to 0, and the third frame is
    // the first one reported.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return manager->skipFrameCount() == 0; }, snapora::testing::kHangLimit));
    EXPECT_EQ(recorder->frames, 0);
    source->deliverFrame(frame);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return recorder->frames >= 1; }, snapora::testing::kHangLimit));
}

TEST_F(SPXCamManagerTest, ToggleSwitchesAfterADelayEachTime) {
    open();
    // Two toggles in a row are not merged. Each makes its own switch more than 0.2 s and at most
    // 0.4 s later, back to front and then front to back, so the camera ends where it began.
    manager->toggleCamera();
    manager->toggleCamera();
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(recorder->frontSwitches + recorder->backSwitches, 0);
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(recorder->frontSwitches, 1);
    EXPECT_EQ(recorder->backSwitches, 1);
    EXPECT_EQ(manager->cameraPosition(), CaptureDevicePosition::Back);
    EXPECT_EQ(manager->cameraPositionType(), 1);
}

namespace spx_cam_manager_test {

// Reports that take a moment, as a screen's work on a frame would, and notice any report made
// after the close has returned.
class ClosingRecorder : public SPXCamManagerDelegate {
public:
    std::atomic<int> frames{0}, afterClose{0};
    // The test sets closed only after closeFrameDelivery has returned, so a report that finds it
    // set has come too late. While inside is true, a report is in progress.
    std::atomic<bool> inside{false}, closed{false};
    void cameraManager_didOutputSampleBuffer(SPXCamManager*, const std::shared_ptr<platform::capture::SampleBuffer>&) override {
        inside = true;
        if (closed) ++afterClose;
        // The pause widens the window in which a close can meet a report that is still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++frames;
        inside = false;
    }
};

}  // namespace spx_cam_manager_test

TEST_F(SPXCamManagerTest, AClosedFramePathReportsNothingMoreAndWaitsForTheFrameOnItsWay) {
    auto source = std::make_shared<platform::capture::StepFrameSource>();
    CaptureDevice::defaultDeviceWithMediaType(platform::capture::kAVMediaTypeVideo)->setFrameSource(source);
    auto frame = platform::graphics::Bitmap::createFilled(160, 120, 0xFF336699);
    // The outcome depends on how two threads interleave, so the close is tried 20 times, each with
    // a fresh manager and recorder on the same source.
    for (int round = 0; round < 20; ++round) {
        auto closing = std::make_shared<ClosingRecorder>();
        manager = SPXCamManager::initWithSessionPreset_cameraPosition(kSmallPreset, CaptureDevicePosition::Back);
        ASSERT_TRUE(manager);
        manager->setCameraManagerDelegate(closing);
        manager->setEnterBackgroundMode(true);  // starts at once
        manager->startCameraCapture();
        manager->setEnterBackgroundMode(false);
        ASSERT_TRUE(manager->isRunning());

        std::atomic<bool> feeding{true};
        std::atomic<std::int64_t> handedAfterClose{0};
        // The thread captures this round's locals by reference, so it must be joined before they
        // go out of scope.
        std::thread feeder([&] {
            while (feeding) {
                source->deliverFrame(frame);
                if (closing->closed) ++handedAfterClose;
            }
        });
        // Closing after 2, 3 or 4 reports in turn shifts the moment of the close from round to
        // round.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return closing->frames >= 2 + round % 3; }, snapora::testing::kHangLimit));
        manager->closeFrameDelivery();
        // Read before closed is set: a report that was under way must have ended by the time the
        // close returns.
        EXPECT_FALSE(closing->inside) << "round " << round << ": a report was still running after the close";
        closing->closed = true;
        EXPECT_TRUE(manager->isFrameDeliveryClosed());
        // Frames keep coming for a while; none of them is reported.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return handedAfterClose >= 5; }, snapora::testing::kHangLimit));
        feeding = false;
        feeder.join();
        // With the feeder joined, no new frames arrive. The empty block waits its turn on the
        // processing queue, so work queued ahead of it is done before afterClose is read.
        RastelRunOnProcessingQueueSync([] {});
        EXPECT_EQ(closing->afterClose, 0) << "round " << round;
        manager->stopCameraCapture();
        manager.reset();
    }
}
