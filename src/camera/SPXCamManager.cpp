/*
 * Runs a camera session on top of RastelStillCamera and passes its frames and events to one weakly
 * held delegate. A live frame enters through captureOutput_didOutputSampleBuffer_fromConnection(),
 * which may drop it, and comes back from the base class in willOutputSampleBuffer(), because
 * init() makes the manager its own video-camera delegate. deliveryMutex_ ties both ends to
 * closeFrameDelivery(), which shuts the path and waits for what is under way. Focus, exposure,
 * flash and torch changes share one lock-and-configure helper. Delayed work and observers hold the
 * manager weakly, so they do nothing once it is gone.
 */
#include "camera/SPXCamManager.h"

#include <algorithm>
#include <cmath>

#include "foundation/SPXUtility.h"
#include "gpu/RastelContext.h"
#include "platform/capture/CaptureDeviceInput.h"
#include "platform/capture/CaptureSession.h"
#include "platform/dispatch/DispatchQueue.h"

using platform::capture::CaptureDevice;
using platform::capture::CaptureDevicePosition;
using platform::capture::CaptureExposureMode;
using platform::capture::CaptureFlashMode;
using platform::capture::CaptureFocusMode;
using platform::capture::CaptureTorchMode;
using platform::dispatch::DispatchQueue;
using platform::foundation::Notification;
using platform::foundation::NotificationCenter;

namespace {

constexpr double kStartDelay = 0.15;
constexpr double kToggleDelay = 0.3;
constexpr const char* kAdjustingFocusKey = "adjustingFocus";

}  // namespace

SPXCamManager::SPXCamManager(std::string sessionPreset, CaptureDevicePosition cameraPosition)
    : RastelStillCamera(std::move(sessionPreset), cameraPosition) {}

// Members are destroyed in reverse order of declaration, which would let go of the observed device
// before its observer token. Resetting the token here ends the observation while the device is
// still held.
SPXCamManager::~SPXCamManager() {
    removeObservers();
    focusObserver_.reset();
}

std::shared_ptr<SPXCamManager> SPXCamManager::initWithSessionPreset_cameraPosition(std::string sessionPreset,
                                                                                  CaptureDevicePosition position) {
    // The object must already belong to a shared_ptr when init() runs, since init() calls
    // shared_from_this(). A missing capture session afterwards is the sign that the camera did not
    // open.
    auto manager = RastelMake<SPXCamManager>(std::move(sessionPreset), position);
    return manager->captureSession() ? manager : nullptr;
}

void SPXCamManager::init() {
    RastelStillCamera::init();
    // Makes the base class report processed frames to this object's own willOutputSampleBuffer().
    setDelegate(std::dynamic_pointer_cast<SPXCamManager>(shared_from_this()));
    if (auto back = backFacingCamera(); back && back->isLowLightBoostSupported()) {
        (void)setConfigurationWithLock_configuration(back, [](CaptureDevice& device) {
            if (device.isLowLightBoostSupported()) device.setAutomaticallyEnablesLowLightBoostWhenAvailable(true);
        });
    }
    if (SPXUtility::isAvailableAutoOutfocus()) {
        faceDetection_ = std::make_shared<SPXCamManagerFaceDetection>(std::dynamic_pointer_cast<SPXCamManager>(shared_from_this()));
        // A failed setup drops the object, so a non-null faceDetection_ means that detection was
        // set up.
        if (!faceDetection_->setupAVFoundationFaceDetection()) faceDetection_.reset();
    }
    const int type = SPXUtility::deviceType();
    // Selects the divisor that applyManualExposure() uses for values of zero or below.
    iPhone6Style_ = type == 10 || type == 11;
    enterBackgroundMode_ = false;
    performaceDeviceType_ = SPXUtility::getDevicePerformanceType();
    cameraShootType_ = 0;
    cameraPositionType_ = 0;
    // Needs the video input, so it comes after the base class's init().
    addAdjustingFocusObserver();
}

void SPXCamManager::startCameraCapture() {
    auto session = captureSession();
    if (!session) return;
    if (session->isRunning() || enterBackgroundMode_) {
        RastelStillCamera::startCameraCapture();
        return;
    }
    stopCameraCapture();
    std::weak_ptr<SPXCamManager> weak = std::dynamic_pointer_cast<SPXCamManager>(shared_from_this());
    DispatchQueue::main()->after(kStartDelay, [weak] {
        // The qualified call goes straight to the base class. An unqualified one would enter this
        // method again, find the session stopped and schedule yet another delayed start.
        if (auto self = weak.lock()) self->RastelStillCamera::startCameraCapture();
    });
}

bool SPXCamManager::isRunning() const {
    auto session = captureSession();
    return session && session->isRunning();
}

void SPXCamManager::notify(const Notification& n,
                           void (SPXCamManagerDelegate::*method)(SPXCamManager*, const Notification&)) {
    // The strong pointer keeps the delegate alive for the length of the call, and the member
    // pointer still dispatches virtually, so the delegate's override runs. Without a delegate the
    // notification is dropped.
    if (auto d = cameraManagerDelegate()) (d.get()->*method)(this, n);
}

void SPXCamManager::addObservers() {
    // Clears earlier tokens first, so calling this twice does not report each notification twice.
    removeObservers();
    auto& center = NotificationCenter::defaultCenter();
    std::weak_ptr<SPXCamManager> weak = std::dynamic_pointer_cast<SPXCamManager>(shared_from_this());
    const std::pair<const char*, void (SPXCamManagerDelegate::*)(SPXCamManager*, const Notification&)> table[] = {
        {platform::capture::kAVCaptureSessionDidStartRunningNotification,
         &SPXCamManagerDelegate::cameraManager_didReceiveSessionStartNotification},
        {platform::capture::kAVCaptureSessionDidStopRunningNotification,
         &SPXCamManagerDelegate::cameraManager_didReceiveSessionStopNotification},
        {platform::capture::kAVCaptureSessionRuntimeErrorNotification,
         &SPXCamManagerDelegate::cameraManager_didReceiveSessionRuntimeErrorNotification},
        {platform::capture::kAVCaptureSessionWasInterruptedNotification,
         &SPXCamManagerDelegate::cameraManager_didReceiveSessionInterruptedNotification},
        {platform::capture::kAVCaptureSessionInterruptionEndedNotification,
         &SPXCamManagerDelegate::cameraManager_didReceiveSessionInterruptionEndedNotification},
    };
    for (const auto& [name, method] : table) {
        // method is copied by an init-capture because C++17 lambdas cannot capture a structured
        // binding directly.
        sessionObservers_.push_back(center.addObserver(name, nullptr, [weak, method = method](const Notification& n) {
            if (auto self = weak.lock()) self->notify(n, method);
        }));
    }
}

void SPXCamManager::removeObservers() { sessionObservers_.clear(); }

void SPXCamManager::resetFrameRate_completion(int shootType, std::function<void()> completion) {
    cameraShootType_ = shootType;
    // The cast cuts off the fraction: a best rate of 14.99 is set as 14.
    setFrameRate(static_cast<int>(getBestFrameRate(shootType)));
    if (completion) completion();
}

float SPXCamManager::getBestFrameRate(int shootType) const {
    float target = (shootType == 1 && performaceDeviceType_ != SPXDevicePerformanceTypeHigh) ? 15.0f : 20.0f;
    if (auto camera = inputCamera()) {
        // Every range slower than the target lowers it, so maxima of 30 and 12 turn a target of 20
        // into 12, whatever their order. Without a camera the target stands.
        for (const auto& range : camera->activeFormat().videoSupportedFrameRateRanges) {
            if (range.maxFrameRate < target) target = static_cast<float>(range.maxFrameRate);
        }
    }
    return target;
}

unsigned SPXCamManager::cameraCount() const {
    return static_cast<unsigned>(CaptureDevice::devicesWithMediaType(platform::capture::kAVMediaTypeVideo).size());
}

// Each call schedules its own switch and none is cancelled, so two quick calls switch twice.
void SPXCamManager::toggleCamera() {
    if (cameraCount() < 2) return;
    std::weak_ptr<SPXCamManager> weak = std::dynamic_pointer_cast<SPXCamManager>(shared_from_this());
    DispatchQueue::main()->after(kToggleDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->clearFaceInfo(false);
        self->rotateCamera();
        // Has to follow the rotation: the best rate is read from the active format of the camera
        // now in use.
        self->resetFrameRate_completion(self->cameraShootType_, [] {});
        const bool back = self->cameraPosition() == CaptureDevicePosition::Back;
        // The bias depends on which camera is active, so the stored value is worked out again for
        // the new one.
        self->applyManualExposure(self->manualExposureValue_);
        self->cameraPositionType_ = back ? 1 : 0;
        if (auto d = self->cameraManagerDelegate()) {
            if (back) d->cameraManager_didChangeToBackCamera(self.get(), 1);
            else d->cameraManager_didChangeToFrontCamera(self.get(), 0);
        }
    });
}

// The focus observer belongs to the device of the current input. It is taken off before the base
// class changes cameras and put on whatever device is the input afterwards; a device without focus
// point or auto focus support gets none.
void SPXCamManager::rotateCamera() {
    removeAdjustingFocusObserver();
    RastelStillCamera::rotateCamera();
    addAdjustingFocusObserver();
}

// Answers the first video device at that position, or nullptr when there is none.
std::shared_ptr<CaptureDevice> SPXCamManager::cameraWithPosition(CaptureDevicePosition position) {
    for (const auto& device : CaptureDevice::devicesWithMediaType(platform::capture::kAVMediaTypeVideo)) {
        if (device->position() == position) return device;
    }
    return nullptr;
}

std::shared_ptr<CaptureDevice> SPXCamManager::backFacingCamera() { return cameraWithPosition(CaptureDevicePosition::Back); }
std::shared_ptr<CaptureDevice> SPXCamManager::frontFacingCamera() { return cameraWithPosition(CaptureDevicePosition::Front); }

void SPXCamManager::focusWithMode_exposeMode_devicePoint_monitorSubjectAreaChange(int focusMode, int exposeMode,
                                                                                  platform::graphics::Point point,
                                                                                  bool monitor) {
    auto device = videoInput ? videoInput->device() : nullptr;
    if (!device) return;
    const auto focus = static_cast<CaptureFocusMode>(focusMode);
    auto exposure = static_cast<CaptureExposureMode>(exposeMode);
    // Where the utility allows it, a requested mode 1 is applied as continuous auto exposure. The
    // support check below still tests the requested mode, and the inner one tests the replacement,
    // so the point can be set while the mode stays as it was.
    if (exposeMode == 1 && SPXUtility::isAvailableDeviceExposure()) exposure = CaptureExposureMode::ContinuousAutoExposure;
    (void)setConfigurationWithLock_configuration(device, [&](CaptureDevice& d) {
        if (d.isFocusPointOfInterestSupported() && d.isFocusModeSupported(focus)) {
            // Point first, then mode: on the capture platform setting the point alone starts no
            // focusing, and the mode set afterwards makes it take effect. Exposure follows the
            // same order.
            d.setFocusPointOfInterest(point);
            d.setFocusMode(focus);
        }
        if (d.isExposurePointOfInterestSupported() && d.isExposureModeSupported(static_cast<CaptureExposureMode>(exposeMode))) {
            d.setExposurePointOfInterest(point);
            if (d.isExposureModeSupported(exposure)) d.setExposureMode(exposure);
        }
        d.setSubjectAreaChangeMonitoringEnabled(monitor);
    });
}

void SPXCamManager::applyManualExposure(float value) {
    // Stored before any early return, so toggleCamera() can apply it later even when it has no
    // effect now.
    manualExposureValue_ = value;
    if (!SPXUtility::isOSVersionOverIOS8()) return;
    auto camera = inputCamera();
    if (!camera) return;
    const auto position = camera->position();
    if (position != CaptureDevicePosition::Back && position != CaptureDevicePosition::Front) return;
    const bool back = position == CaptureDevicePosition::Back;
    const bool style = iPhone6Style_;
    (void)setConfigurationWithLock_configuration(camera, [value, back, style](CaptureDevice& d) {
        if (!d.respondsToExposureTargetBias()) return;
        const float range = d.maxExposureTargetBias() - d.minExposureTargetBias();
        const float divisor = value > 0 ? (back ? 8.5f : 6.5f) : (style ? 2.2f : 3.75f);
        // A quarter of the device's bias range is scaled by the divisor. With limits of -8 and 8
        // on the back camera, a value of 1 gives 4 / 8.5 + 0.8, about 1.27; -1 without the style
        // flag gives -4 / 3.75 + 0.8, about -0.27; and 0 gives 0.8.
        float bias = value * (range * 0.25f / divisor);
        if (back) bias += 0.8f;
        // The platform rejects a bias outside the device's limits, and the added 0.8 can push a
        // large value past the upper one.
        bias = std::clamp(bias, d.minExposureTargetBias(), d.maxExposureTargetBias());
        d.setExposureTargetBias_completionHandler(bias, nullptr);
    });
}

void SPXCamManager::setBackCameraFlashMode(unsigned mode) {
    auto back = backFacingCamera();
    if (!back) return;
    // Torch mode returns early and leaves the flash mode as it was. The other modes turn the torch
    // off first, so leaving mode 3 ends its light; any number above 3 sets the flash to off.
    if (mode == 3) {
        if (back->hasTorch() && back->isTorchModeSupported(CaptureTorchMode::On)) {
            (void)setConfigurationWithLock_configuration(back, [](CaptureDevice& d) { d.setTorchMode(CaptureTorchMode::On); });
        }
        return;
    }
    if (back->hasTorch() && back->isTorchModeSupported(CaptureTorchMode::Off)) {
        (void)setConfigurationWithLock_configuration(back, [](CaptureDevice& d) { d.setTorchMode(CaptureTorchMode::Off); });
    }
    if (back->hasFlash()) {
        const CaptureFlashMode flash = mode == 0 ? CaptureFlashMode::Auto : mode == 1 ? CaptureFlashMode::On : CaptureFlashMode::Off;
        if (back->isFlashModeSupported(flash)) {
            (void)setConfigurationWithLock_configuration(back, [flash](CaptureDevice& d) { d.setFlashMode(flash); });
        }
    }
}

std::optional<platform::foundation::Error> SPXCamManager::setConfigurationWithLock_configuration(
    const std::shared_ptr<CaptureDevice>& device, const std::function<void(CaptureDevice&)>& configuration) {
    // A null device also answers nullopt, so an empty result means that no lock error occurred,
    // not that the configuration ran.
    if (!device) return std::nullopt;
    // On a failed lock neither the configuration nor the unlock runs, and the device keeps its
    // settings.
    if (auto error = device->lockForConfiguration()) return error;
    if (configuration) configuration(*device);
    device->unlockForConfiguration();
    return std::nullopt;
}

void SPXCamManager::addAdjustingFocusObserver() {
    auto device = videoInput ? videoInput->device() : nullptr;
    if (!device || !device->isFocusPointOfInterestSupported() || !device->isFocusModeSupported(CaptureFocusMode::AutoFocus)) {
        return;
    }
    std::weak_ptr<SPXCamManager> weak = std::dynamic_pointer_cast<SPXCamManager>(shared_from_this());
    // Held for as long as the observer, so the device outlives the token that watches it.
    focusObservedDevice_ = device;
    focusObserver_ = device->addObserverForKeyPath(kAdjustingFocusKey, [weak](const platform::foundation::Dictionary& change) {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->cameraManagerDelegate()) d->cameraManager_didChangeAdjustingFocus(self.get(), change);
    });
}

void SPXCamManager::removeAdjustingFocusObserver() {
    // The token goes before the device it observes.
    focusObserver_.reset();
    focusObservedDevice_.reset();
}

platform::graphics::Size SPXCamManager::getHighResolutionImageSize() const {
    auto camera = inputCamera();
    if (!camera) return {};
    const auto still = camera->activeFormat().highResolutionStillImageDimensions;
    const float a = static_cast<float>(still.width), b = static_cast<float>(still.height);
    // Dimensions of 4032 x 3024 come out as width 3024 and height 4032. Without a camera the
    // result is a default size.
    return {std::min(a, b), std::max(a, b)};
}

void SPXCamManager::removeInputsAndOutputs() {
    // Ends the observation while the input's device is still in place; the base class then removes
    // the inputs.
    removeAdjustingFocusObserver();
    RastelStillCamera::removeInputsAndOutputs();
}

// Promotes the weak reference under the lock, so a caller gets either a delegate it keeps alive
// itself or nullptr.
std::shared_ptr<SPXCamManagerDelegate> SPXCamManager::cameraManagerDelegate() const {
    std::lock_guard lock(deliveryMutex_);
    return cameraManagerDelegate_.lock();
}

void SPXCamManager::setCameraManagerDelegate(const std::shared_ptr<SPXCamManagerDelegate>& d) {
    std::lock_guard lock(deliveryMutex_);
    cameraManagerDelegate_ = d;
}

void SPXCamManager::closeFrameDelivery() {
    {
        // The wait releases this mutex while it sleeps, which lets the callbacks under way lower
        // the count. The flag is never set back, so a closed manager stays closed.
        std::unique_lock lock(deliveryMutex_);
        deliveryClosed_ = true;
        // A callback that passed the check before the close hands its frame on; then the
        // processing queue's turn below finds it queued ahead.
        deliveryDone_.wait(lock, [this] { return framesBeingHandedOn_ == 0; });
    }
    // Frames run on the processing queue one at a time and in order: once this empty block has
    // run, the frame that was being processed and reported, and every one queued before, is done.
    RastelRunOnProcessingQueueSync([] {});
}

bool SPXCamManager::isFrameDeliveryClosed() const {
    std::lock_guard lock(deliveryMutex_);
    return deliveryClosed_;
}

void SPXCamManager::willOutputSampleBuffer(const std::shared_ptr<SampleBuffer>& sampleBuffer) {
    // Tested again here because the application may have gone inactive after the frame passed the
    // capture callback.
    if (enterBackgroundMode_) return;
    std::shared_ptr<SPXCamManagerDelegate> d;
    {
        std::lock_guard lock(deliveryMutex_);
        if (deliveryClosed_) return;
        d = cameraManagerDelegate_.lock();
    }
    if (!d) return;
    // Reported outside the lock: a close waits for this report through the processing queue.
    d->cameraManager_didOutputSampleBuffer(this, sampleBuffer);
    // The report's hold on the delegate is let go on the main queue: when the owner let go of
    // the camera screen during the report, this hold is the last one, and the screen's teardown
    // (views, the live chain, observers) must run on the main thread, never here.
    DispatchQueue::main()->async([d = std::move(d)] {});
}

void SPXCamManager::captureOutput_didOutputSampleBuffer_fromConnection(
    const std::shared_ptr<CaptureOutput>& captureOutput, const std::shared_ptr<SampleBuffer>& sampleBuffer,
    const std::shared_ptr<CaptureConnection>& connection) {
    {
        std::lock_guard lock(deliveryMutex_);
        if (deliveryClosed_) return;  // a photo dropped here fails its capture ("did not reach the chain")
        // Raised under the same lock as the closed check. A callback therefore either sees the
        // flag and drops its buffer, or is counted before the close looks at the count; it cannot
        // slip between the two.
        ++framesBeingHandedOn_;
    }
    // Lowers the count on every way out, the early returns for dropped frames included. A missed
    // decrement would leave closeFrameDelivery() waiting for ever.
    struct HandedOn {
        SPXCamManager& manager;
        ~HandedOn() {
            {
                std::lock_guard lock(manager.deliveryMutex_);
                --manager.framesBeingHandedOn_;
            }
            manager.deliveryDone_.notify_all();
        }
    } handedOn{*this};
    // Stills always go through: only live frames are dropped.
    if (captureOutput == videoOutput) {
        // Comes before the skip count, so frames dropped in background mode do not use it up.
        if (enterBackgroundMode_) return;
        int skip = skipFrameCount_.load();
        while (skip >= 1) {
            // A failed exchange reloads skip, so a count set by another thread meanwhile is
            // respected rather than overwritten. With a count of 2 the next two live frames are
            // dropped, the count reaches 0 and the third goes through.
            if (skipFrameCount_.compare_exchange_weak(skip, skip - 1)) return;
        }
    }
    RastelStillCamera::captureOutput_didOutputSampleBuffer_fromConnection(captureOutput, sampleBuffer, connection);
}

platform::graphics::Size SPXCamManager::sampleBufferSize() const {
    // Width and height are read and written as a pair under the lock, so a reader never gets one
    // from an old size and the other from a new one.
    std::lock_guard lock(sizeMutex_);
    return sampleBufferSize_;
}

void SPXCamManager::setSampleBufferSize(CGSize size) {
    std::lock_guard lock(sizeMutex_);
    sampleBufferSize_ = size;
}

void SPXCamManager::clearFaceInfo(bool force) {
    if (faceDetection_) faceDetection_->clearFaceInfo(force);
}
