// SPXCamManager: the camera source of the shooting screen, a still camera that also chooses the
// frame rate, switches cameras, applies focus and exposure points, exposure bias, flash and
// torch, forwards session notifications and drops frames while the application is inactive.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera/SPXFaceDetectInfo.h"
#include "camera/SPXCamManagerFaceDetection.h"
#include "gpu/RastelStillCamera.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

class SPXCamManager;
namespace platform::ui {
class View;
}

// Every method optional. Frames arrive on the processing queue, everything else on the main
// queue or the thread that posted the notification.
class SPXCamManagerDelegate {
public:
    using Notification = platform::foundation::Notification;
    virtual ~SPXCamManagerDelegate() = default;
    virtual void cameraManager_didOutputSampleBuffer(SPXCamManager* manager,
                                                     const std::shared_ptr<platform::capture::SampleBuffer>& buffer) {
        (void)manager, (void)buffer;
    }
    virtual void cameraManager_didDetectedFace_faceCount(SPXCamManager* manager, const SPXFaceDetectInfo* faces,
                                                         int faceCount) {
        (void)manager, (void)faces, (void)faceCount;
    }
    virtual void cameraManager_didNotDetectedFace_faceCount(SPXCamManager* manager, SPXFaceDetectInfo info,
                                                            int faceCount) {
        (void)manager, (void)info, (void)faceCount;
    }
    virtual void cameraManager_didReceiveSessionStartNotification(SPXCamManager* manager, const Notification& n) {
        (void)manager, (void)n;
    }
    virtual void cameraManager_didReceiveSessionStopNotification(SPXCamManager* manager, const Notification& n) {
        (void)manager, (void)n;
    }
    virtual void cameraManager_didReceiveSessionRuntimeErrorNotification(SPXCamManager* manager,
                                                                        const Notification& n) {
        (void)manager, (void)n;
    }
    virtual void cameraManager_didReceiveSessionInterruptedNotification(SPXCamManager* manager,
                                                                       const Notification& n) {
        (void)manager, (void)n;
    }
    virtual void cameraManager_didReceiveSessionInterruptionEndedNotification(SPXCamManager* manager,
                                                                             const Notification& n) {
        (void)manager, (void)n;
    }
    virtual void cameraManager_didChangeToBackCamera(SPXCamManager* manager, int cameraPositionType) {
        (void)manager, (void)cameraPositionType;
    }
    virtual void cameraManager_didChangeToFrontCamera(SPXCamManager* manager, int cameraPositionType) {
        (void)manager, (void)cameraPositionType;
    }
    virtual void cameraManager_didChangeAdjustingFocus(SPXCamManager* manager,
                                                       const platform::foundation::Dictionary& change) {
        (void)manager, (void)change;
    }
};

// Made in two steps like its base (make with std::make_shared, then init(); or use the factory,
// which answers nullptr when the camera cannot open). Control calls come from the main thread;
// the delayed start (0.15 s) and camera switch (0.3 s) run on the main queue on the dispatch
// clock. enterBackgroundMode and skipFrameCount are atomics read on the capture queues; the
// delegate is read on the processing queue and set on the main thread under one lock, and a
// frame's report lets go of it on the main queue (so the delegate never ends on the processing
// queue).
// Closing: the owner that goes calls closeFrameDelivery() first (see there).
// Tests: tests/camera/SPXCamManagerTest.cpp
class SPXCamManager : public RastelStillCamera, public RastelVideoCameraDelegate {
public:
    using CaptureDevice = platform::capture::CaptureDevice;
    using Error = platform::foundation::Error;

    SPXCamManager(std::string sessionPreset, CaptureDevicePosition cameraPosition);
    ~SPXCamManager() override;
    void init() override;
    static std::shared_ptr<SPXCamManager> initWithSessionPreset_cameraPosition(std::string sessionPreset,
                                                                              CaptureDevicePosition cameraPosition);

    // Starts the session: at once when it runs or while in background mode, otherwise stops it
    // and starts it 0.15 s later on the main queue.
    void startCameraCapture();
    bool isRunning() const;
    void addObservers();
    void removeObservers();
    void resetFrameRate_completion(int shootType, std::function<void()> completion);
    // 15 fps for shoot type 1 below the high class, else 20; lowered to the smallest maximum of
    // any slower range of the active format.
    float getBestFrameRate(int shootType) const;
    unsigned cameraCount() const;
    // Switches cameras 0.3 s later (nothing with fewer than two cameras).
    void toggleCamera();
    void rotateCamera();
    static std::shared_ptr<CaptureDevice> cameraWithPosition(CaptureDevicePosition position);
    static std::shared_ptr<CaptureDevice> backFacingCamera();
    static std::shared_ptr<CaptureDevice> frontFacingCamera();
    // Focus and exposure modes are the platform's numbers; the point is 0..1 of the sensor.
    void focusWithMode_exposeMode_devicePoint_monitorSubjectAreaChange(int focusMode, int exposeMode,
                                                                       platform::graphics::Point devicePoint,
                                                                       bool monitor);
    void applyManualExposure(float value);
    // 0 auto, 1 on, 2 off, 3 torch; always on the back camera.
    void setBackCameraFlashMode(unsigned mode);
    // Locks the device, runs configuration and unlocks; answers the lock's error.
    std::optional<Error> setConfigurationWithLock_configuration(const std::shared_ptr<CaptureDevice>& device,
                                                                const std::function<void(CaptureDevice&)>& configuration);
    void addAdjustingFocusObserver();
    void removeAdjustingFocusObserver();
    // The active format's still dimensions as (shorter, longer).
    CGSize getHighResolutionImageSize() const;
    void removeInputsAndOutputs() override;
    // Face detection (on devices where isAvailableAutoOutfocus): removes the boxes and reports the
    // faces cleared, count 0 when forced, else 50. Nothing without face detection.
    void clearFaceInfo(bool force);
    // The face detection; nullptr where the device has none or the session took no face output.
    const std::shared_ptr<SPXCamManagerFaceDetection>& faceDetection() const { return faceDetection_; }

    // Closes the frame path for good: frames and photos that arrive afterwards are dropped and
    // nothing more is reported to the delegate; a frame already on its way (handed to the
    // processing queue, or being reported) has finished when this returns. The camera screen
    // calls it before it lets go of what the frames reach. Any thread, the processing queue
    // included. The wait is for the processing queue, on which the main thread already waits
    // elsewhere (orientation, targets): work there never waits for the main thread.
    void closeFrameDelivery();
    bool isFrameDeliveryClosed() const;

    // The manager's own video-camera delegate: reports each processed frame.
    void willOutputSampleBuffer(const std::shared_ptr<SampleBuffer>& sampleBuffer) override;
    void captureOutput_didOutputSampleBuffer_fromConnection(const std::shared_ptr<CaptureOutput>& captureOutput,
                                                            const std::shared_ptr<SampleBuffer>& sampleBuffer,
                                                            const std::shared_ptr<CaptureConnection>& connection) override;

    std::shared_ptr<SPXCamManagerDelegate> cameraManagerDelegate() const;
    void setCameraManagerDelegate(const std::shared_ptr<SPXCamManagerDelegate>& d);
    std::shared_ptr<platform::ui::View> cameraBackgroundView() const { return cameraBackgroundView_.lock(); }
    void setCameraBackgroundView(const std::shared_ptr<platform::ui::View>& v) { cameraBackgroundView_ = v; }
    bool enterBackgroundMode() const { return enterBackgroundMode_.load(); }
    void setEnterBackgroundMode(bool value) { enterBackgroundMode_ = value; }
    int skipFrameCount() const { return skipFrameCount_.load(); }
    void setSkipFrameCount(int count) { skipFrameCount_ = count; }
    CGSize sampleBufferSize() const;
    void setSampleBufferSize(CGSize size);
    int performaceDeviceType() const { return performaceDeviceType_; }
    int cameraShootType() const { return cameraShootType_; }
    int cameraPositionType() const { return cameraPositionType_; }
    float manualExposureValue() const { return manualExposureValue_; }
    bool iPhone6Style() const { return iPhone6Style_; }

private:
    void notify(const platform::foundation::Notification& n,
                void (SPXCamManagerDelegate::*method)(SPXCamManager*, const platform::foundation::Notification&));

    mutable std::mutex deliveryMutex_;  // the delegate, the closed flag and the count below
    std::condition_variable deliveryDone_;
    std::weak_ptr<SPXCamManagerDelegate> cameraManagerDelegate_;
    bool deliveryClosed_ = false;
    int framesBeingHandedOn_ = 0;  // frame callbacks between the closed check and their hand-off
    std::weak_ptr<platform::ui::View> cameraBackgroundView_;
    std::atomic<bool> enterBackgroundMode_{false};
    std::atomic<int> skipFrameCount_{0};
    mutable std::mutex sizeMutex_;
    CGSize sampleBufferSize_;
    int performaceDeviceType_ = 0;
    int cameraShootType_ = 0;
    int cameraPositionType_ = 0;
    float manualExposureValue_ = 0;
    bool iPhone6Style_ = false;
    std::vector<platform::foundation::ObserverToken> sessionObservers_;
    platform::foundation::ObserverToken focusObserver_;
    std::shared_ptr<CaptureDevice> focusObservedDevice_;
    std::shared_ptr<SPXCamManagerFaceDetection> faceDetection_;
};
