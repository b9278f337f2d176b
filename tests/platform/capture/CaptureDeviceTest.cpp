/*
 * Checks how the capture devices follow the device profile and guard their settings. A device's
 * settings change only between lockForConfiguration and unlockForConfiguration, and a value the
 * camera can't take is logged and leaves the old one in place. The profile, the devices and the
 * clock are shared by the whole process, so the tests override them and put them back. Focus
 * adjustment is the one part that finishes on another thread, and its test drives it with a manual
 * clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureDeviceInput.h"
#include "platform/capture/CaptureError.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace platform::capture;
using platform::foundation::CameraDevice;
using platform::foundation::DeviceProfile;
using platform::gl::MediaTime;

namespace capture_device_test {

// Every test starts from the profile's defaults and fresh devices.
class CaptureDeviceTest : public ::testing::Test {
protected:
    // The profile is reset before the devices, since the devices take their cameras and abilities
    // from it.
    void SetUp() override {
        DeviceProfile::resetForTesting();
        CaptureDevice::resetForTesting();
    }
    void TearDown() override { DeviceProfile::resetForTesting(); }
};

// Finds the first video device at a position, or null when the profile has no such camera. Most
// callers use the result without checking, so they rely on the profile having that camera.
std::shared_ptr<CaptureDevice> camera(CaptureDevicePosition position) {
    for (auto& device : CaptureDevice::devicesWithMediaType(kAVMediaTypeVideo)) {
        if (device->position() == position) return device;
    }
    return nullptr;
}

}  // namespace capture_device_test
using namespace capture_device_test;

TEST_F(CaptureDeviceTest, DevicesFollowTheProfilesCameras) {
    // This is a copy; editing it changes nothing until it is passed to overrideForTesting. The
    // same copy is edited and passed again further down.
    auto profile = DeviceProfile::current();
    profile.cameras = {{CameraDevice::Position::Back, true}};
    DeviceProfile::overrideForTesting(profile);

    auto videos = CaptureDevice::devicesWithMediaType(kAVMediaTypeVideo);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]->position(), CaptureDevicePosition::Back);
    EXPECT_TRUE(videos[0]->hasFlash());
    // Compares pointers, not contents. Settings and locks live in the instance, so two lookups
    // must lead to the same one.
    EXPECT_EQ(CaptureDevice::defaultDeviceWithMediaType(kAVMediaTypeVideo), videos[0]) << "same instance each time";
    EXPECT_TRUE(CaptureDevice::defaultDeviceWithMediaType(kAVMediaTypeAudio));

    profile.cameras = {{CameraDevice::Position::Back, false}, {CameraDevice::Position::Front, false}};
    DeviceProfile::overrideForTesting(profile);
    // The list follows the new profile without a device reset. The back camera loses its flash as
    // well, and with it the torch.
    EXPECT_EQ(CaptureDevice::devicesWithMediaType(kAVMediaTypeVideo).size(), 2u);
    EXPECT_FALSE(camera(CaptureDevicePosition::Back)->hasFlash());
    EXPECT_FALSE(camera(CaptureDevicePosition::Back)->isTorchModeSupported(CaptureTorchMode::On));
}

// Settings change only under the lock, which one thread holds at a time (counted for nesting).
TEST_F(CaptureDeviceTest, ConfigurationNeedsTheLockOfOneHolder) {
    auto back = camera(CaptureDevicePosition::Back);
    snapora::testing::LogCapture log;

    // No lock is held yet, so the call is ignored and logged, and the default mode stays.
    back->setFocusMode(CaptureFocusMode::Locked);
    EXPECT_EQ(back->focusMode(), CaptureFocusMode::ContinuousAutoFocus);
    EXPECT_TRUE(log.contains("does not hold lockForConfiguration"));

    // The lock call returns an optional error, so false means that the lock was taken. The same
    // reading applies to every ASSERT_FALSE on it below.
    ASSERT_FALSE(back->lockForConfiguration());
    ASSERT_FALSE(back->lockForConfiguration()) << "the holder may lock again";
    back->setFocusMode(CaptureFocusMode::Locked);
    EXPECT_EQ(back->focusMode(), CaptureFocusMode::Locked);

    std::optional<platform::foundation::Error> otherError;
    // A second thread plays the other holder. Joining at once makes otherError readable here
    // without a mutex.
    std::thread([&] { otherError = back->lockForConfiguration(); }).join();
    ASSERT_TRUE(otherError);
    EXPECT_EQ(otherError->domain, kAVFoundationErrorDomain);
    EXPECT_EQ(otherError->code, kAVErrorDeviceLockedForConfigurationByAnotherProcess);

    back->unlockForConfiguration();
    EXPECT_TRUE(back->isLockedForConfiguration()) << "one of two locks is still held";
    back->unlockForConfiguration();
    // Both locks are released now, so another thread may take the device. Its successful attempt
    // overwrites the earlier error with an empty value, and the torch it turned on stays on after
    // it unlocks and ends.
    std::thread([&] {
        otherError = back->lockForConfiguration();
        back->setTorchMode(CaptureTorchMode::On);
        back->unlockForConfiguration();
    }).join();
    EXPECT_FALSE(otherError);
    EXPECT_TRUE(back->isTorchActive());

    // Injects an error so that locking fails even though nobody holds the device.
    back->setLockFailureForTesting(captureError(kAVErrorDeviceLockedForConfigurationByAnotherProcess));
    EXPECT_TRUE(back->lockForConfiguration());
}

// Values the camera does not support leave it as it was, even under the lock.
TEST_F(CaptureDeviceTest, UnsupportedValuesAreRefused) {
    auto back = camera(CaptureDevicePosition::Back);
    auto front = camera(CaptureDevicePosition::Front);
    // Each row pairs a change the device must refuse with a check that the old value is still
    // there. For example, 1/240 s is too short a frame for the format, so the minimum stays at
    // 1/30 s. A new row needs a predicate that would fail if its change went through.
    struct Case {
        const char* name;
        std::shared_ptr<CaptureDevice> device;
        std::function<void(CaptureDevice&)> change;
        std::function<bool(const CaptureDevice&)> unchanged;
    } cases[] = {
        {"focus point on the fixed-focus front camera", front,
         [](CaptureDevice& d) { d.setFocusPointOfInterest({0.1f, 0.1f}); },
         [](const CaptureDevice& d) { return d.focusPointOfInterest().x == 0.5f; }},
        {"zoom beyond the format's largest", back, [](CaptureDevice& d) { d.setVideoZoomFactor(1000); },
         [](const CaptureDevice& d) { return d.videoZoomFactor() == 1.0f; }},
        {"zoom below 1", back, [](CaptureDevice& d) { d.setVideoZoomFactor(0.5f); },
         [](const CaptureDevice& d) { return d.videoZoomFactor() == 1.0f; }},
        {"a frame rate above the format's", back,
         [](CaptureDevice& d) { d.setActiveVideoMinFrameDuration(MediaTime::make(1, 240)); },
         [](const CaptureDevice& d) { return d.activeVideoMinFrameDuration() == MediaTime::make(1, 30); }},
        {"torch on the front camera without flash", front, [](CaptureDevice& d) { d.setTorchMode(CaptureTorchMode::On); },
         [](const CaptureDevice& d) { return d.torchMode() == CaptureTorchMode::Off; }},
        {"exposure bias beyond the range", back,
         [](CaptureDevice& d) { d.setExposureTargetBias_completionHandler(9, nullptr); },
         [](const CaptureDevice& d) { return d.exposureTargetBias() == 0.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Holding the lock rules out the other reason for a refusal, so the "not supported" line
        // must come from the value itself.
        ASSERT_FALSE(c.device->lockForConfiguration());
        // A new capture for each row keeps one row's log line from satisfying the check of the
        // next.
        snapora::testing::LogCapture log;
        c.change(*c.device);
        c.device->unlockForConfiguration();
        EXPECT_TRUE(c.unchanged(*c.device));
        EXPECT_TRUE(log.contains("not supported"));
    }
}

// Frame durations: a supported duration sets the rate, the invalid time restores the default,
// and the maximum never falls below the minimum.
TEST_F(CaptureDeviceTest, FrameDurationsSetTheRateAndRestoreTheDefault) {
    auto back = camera(CaptureDevicePosition::Back);
    ASSERT_FALSE(back->lockForConfiguration());
    // The maximum starts at 1/30 s, which is shorter than the new minimum of 1/15 s, so it is
    // raised along with it.
    back->setActiveVideoMinFrameDuration(MediaTime::make(1, 15));
    EXPECT_EQ(back->activeVideoMinFrameDuration(), MediaTime::make(1, 15));
    EXPECT_EQ(back->activeVideoMaxFrameDuration(), MediaTime::make(1, 15));
    // Each duration is given the invalid time in its own call, and both return to 1/30 s.
    back->setActiveVideoMinFrameDuration(MediaTime::invalid());
    back->setActiveVideoMaxFrameDuration(MediaTime::invalid());
    back->unlockForConfiguration();
    EXPECT_EQ(back->activeVideoMinFrameDuration(), MediaTime::make(1, 30));
    EXPECT_EQ(back->activeVideoMaxFrameDuration(), MediaTime::make(1, 30));
}

// An auto mode starts an adjustment that reports YES at once, then NO after 0.3 s of the clock
// (on a background queue).
TEST_F(CaptureDeviceTest, AdjustingFocusReportsYesThenNo) {
    auto clock = std::make_shared<platform::dispatch::ManualClock>();
    // The manual clock goes in before the adjustment starts, so that its 0.3 s are measured on a
    // clock that moves only when the test advances it.
    platform::dispatch::Clock::setClock(clock);
    auto back = camera(CaptureDevicePosition::Back);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> changes;
    // The callback for the end of the adjustment runs on a background queue, so the list is
    // guarded by the mutex and the waiting test is notified after each entry.
    auto token = back->addObserverForKeyPath("adjustingFocus", [&](const platform::foundation::Dictionary& change) {
        std::lock_guard lock(mutex);
        changes.push_back(platform::foundation::Value(change)[kKeyValueChangeNewKey].boolValue());
        changed.notify_all();
    });
    // Returns a copy made under the lock, so the comparison doesn't read the list while the
    // callback may be adding to it.
    auto changesSoFar = [&] {
        std::lock_guard lock(mutex);
        return changes;
    };

    ASSERT_FALSE(back->lockForConfiguration());
    back->setFocusPointOfInterest({0.2f, 0.8f});
    back->setFocusMode(CaptureFocusMode::AutoFocus);
    back->unlockForConfiguration();
    // Both the point and the mode were set, yet a single YES has been reported, and it was there
    // as soon as the calls returned.
    EXPECT_EQ(changesSoFar(), std::vector<bool>{true});
    EXPECT_TRUE(back->isAdjustingFocus());

    clock->advance(0.2);
    EXPECT_TRUE(back->isAdjustingFocus()) << "not yet due";
    // The two steps add up to 0.4 s, past the 0.3 s at which the adjustment ends; after the first
    // step it was still running.
    clock->advance(0.2);
    {
        std::unique_lock lock(mutex);
        // The second change may arrive before or after this line. The predicate covers both cases,
        // and the time limit is real time, not the manual clock, so a missing change fails the
        // test instead of hanging it.
        ASSERT_TRUE(changed.wait_for(lock, snapora::testing::kHangTime, [&] { return changes.size() == 2; }));
        EXPECT_FALSE(changes[1]);
    }
    EXPECT_FALSE(back->isAdjustingFocus());
    EXPECT_EQ(back->focusPointOfInterest().x, 0.2f);
    platform::dispatch::Clock::resetForTesting();
}

TEST_F(CaptureDeviceTest, SubjectAreaChangeIsPostedOnlyWhileMonitored) {
    auto back = camera(CaptureDevicePosition::Back);
    int posted = 0;
    auto token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        kAVCaptureDeviceSubjectAreaDidChangeNotification, back.get(),
        [&](const platform::foundation::Notification& note) { posted += note.object == back ? 1 : 100; });

    // While monitoring is off the report is dropped and returns false. The count of 1 at the end
    // confirms that nothing was posted for it.
    EXPECT_FALSE(back->reportSubjectAreaChange());
    ASSERT_FALSE(back->lockForConfiguration());
    back->setSubjectAreaChangeMonitoringEnabled(true);
    back->unlockForConfiguration();
    EXPECT_TRUE(back->reportSubjectAreaChange());
    EXPECT_EQ(posted, 1);
}

// The exposure target bias exists from system 8 on.
TEST_F(CaptureDeviceTest, ExposureTargetBiasNeedsSystemEight) {
    auto profile = DeviceProfile::current();
    profile.systemVersion = "7.1";
    DeviceProfile::overrideForTesting(profile);
    auto back = camera(CaptureDevicePosition::Back);
    ASSERT_FALSE(back->lockForConfiguration());
    EXPECT_FALSE(back->respondsToExposureTargetBias());
    // The lock is held and 1.5 is accepted further down, so the system version is the only reason
    // the value stays at 0.
    back->setExposureTargetBias_completionHandler(1.5f, nullptr);
    EXPECT_EQ(back->exposureTargetBias(), 0.0f);

    profile.systemVersion = "8.4";
    // The same device, still locked, follows the new version at once; it needn't be looked up
    // again.
    DeviceProfile::overrideForTesting(profile);
    back->setExposureTargetBias_completionHandler(1.5f, nullptr);
    back->unlockForConfiguration();
    EXPECT_EQ(back->exposureTargetBias(), 1.5f);
}

// The camera input needs camera access: refused and restricted fail, an undecided status asks.
TEST_F(CaptureDeviceTest, CameraInputNeedsAuthorisation) {
    auto profile = DeviceProfile::current();
    profile.cameraAuthorizationStatus = 2;
    DeviceProfile::overrideForTesting(profile);
    std::optional<platform::foundation::Error> error;
    // A refusal gives no input and fills in the error, which is checked before its code is read.
    EXPECT_FALSE(CaptureDeviceInput::deviceInputWithDevice_error(camera(CaptureDevicePosition::Back), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kAVErrorApplicationIsNotAuthorizedToUseDevice);
    EXPECT_TRUE(CaptureDeviceInput::deviceInputWithDevice_error(CaptureDevice::defaultDeviceWithMediaType(kAVMediaTypeAudio)))
        << "the microphone needs no camera access";

    profile.cameraAuthorizationStatus = 0;
    // The undecided status makes the call ask for access, and this value is the answer it gets.
    // The answer is stored, so the status reads Authorized afterwards.
    profile.cameraAccessAnswer = true;
    DeviceProfile::overrideForTesting(profile);
    EXPECT_EQ(CaptureDevice::authorizationStatusForMediaType(kAVMediaTypeVideo), AuthorizationStatus::NotDetermined);
    EXPECT_TRUE(CaptureDeviceInput::deviceInputWithDevice_error(camera(CaptureDevicePosition::Back), &error));
    // The variable still held the earlier refusal, so finding it empty shows that a successful
    // call clears the error.
    EXPECT_FALSE(error);
    EXPECT_EQ(CaptureDevice::authorizationStatusForMediaType(kAVMediaTypeVideo), AuthorizationStatus::Authorized);
}
