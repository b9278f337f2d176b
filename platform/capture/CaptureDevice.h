// platform::capture::CaptureDevice: stands in for the phone's capture device (AVCaptureDevice):
// the back and front cameras listed by the device profile, and the microphone.
// Reproduced:
// - the device list (the profile's cameras in its order, then the microphone), the default
//   device per media type, stable instances (the same object on every call while the profile's
//   camera list stays the same), unique id, name, position (1 back, 2 front);
// - camera authorisation from the device profile (status 0-3; a request is answered by the
//   profile's configured user answer, its handler run on a background queue);
// - formats with dimensions, still dimensions, frame-rate ranges and the largest zoom; the
//   session presets each serves; the active format and the active minimum and maximum frame
//   durations (a duration outside the format's ranges is refused; the invalid time restores the
//   default, one frame at the format's highest rate);
// - the configuration lock: lockForConfiguration answers an error (-11817) while another thread
//   holds it, or always when a failure is injected; the holding thread may lock again (counted).
//   Every setter below needs the caller to hold the lock and a supported value: otherwise it
//   changes nothing and logs one line (the phone raises an exception);
// - flash and torch (modes and availability; the torch only where there is a flash), focus and
//   exposure points of interest and modes, exposure target bias with its range (from system 8
//   on), white balance mode, zoom factor (1 to the active format's largest), low-light boost
//   (back camera), subject-area-change monitoring;
// - observation of "adjustingFocus", "adjustingExposure" and "adjustingWhiteBalance": setting an
//   auto or continuous mode starts an adjustment that reports YES, then NO 0.3 s later on the
//   dispatch clock, each change with the phone's change dictionary {"kind": 1, "old", "new"};
// - the subject-area-did-change notification (object: the device), posted by
//   reportSubjectAreaChange while monitoring is on (the window's F4 moves the phone).
// Stand-in additions: each camera looks at a FrameSource (a synthetic scene by default, or the
//   photo or folder named by SNAPORA_CAMERA_SOURCE, or the webcam of "v4l2:DEVICE"); the
//   observable key "frameSource" reports a change of source. Capabilities can be replaced by
//   tests (setCapabilitiesForTesting).
// Left out: custom exposure durations and ISO, lens position, the microphone's settings.
// Thread safety: any thread; state is locked; observers run on the thread that made the change
//   (the end of an adjustment: a background queue), outside the device's lock.
// Tests: tests/platform/capture/CaptureDeviceTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/capture/FormatDescription.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/gl/MediaTime.h"
#include "platform/graphics/Geometry.h"

namespace platform::capture {

class FrameSource;

// Session presets (AVCaptureSessionPreset...). Besides these, the stand-in accepts
// "AVCaptureSessionPreset<W>x<H>" for any positive size a format of the camera covers, so tests
// can ask for small frames.
inline constexpr const char* kAVCaptureSessionPresetPhoto = "AVCaptureSessionPresetPhoto";
inline constexpr const char* kAVCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";
inline constexpr const char* kAVCaptureSessionPresetMedium = "AVCaptureSessionPresetMedium";
inline constexpr const char* kAVCaptureSessionPresetLow = "AVCaptureSessionPresetLow";
inline constexpr const char* kAVCaptureSessionPreset352x288 = "AVCaptureSessionPreset352x288";
inline constexpr const char* kAVCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
inline constexpr const char* kAVCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";
inline constexpr const char* kAVCaptureSessionPreset1920x1080 = "AVCaptureSessionPreset1920x1080";
inline constexpr const char* kAVCaptureSessionPresetInputPriority = "AVCaptureSessionPresetInputPriority";

inline constexpr const char* kAVCaptureDeviceSubjectAreaDidChangeNotification =
    "AVCaptureDeviceSubjectAreaDidChangeNotification";

// Keys of a change dictionary.
inline constexpr const char* kKeyValueChangeKindKey = "kind";
inline constexpr const char* kKeyValueChangeNewKey = "new";
inline constexpr const char* kKeyValueChangeOldKey = "old";

enum class CaptureDevicePosition { Unspecified = 0, Back = 1, Front = 2 };
enum class CaptureFlashMode { Off = 0, On = 1, Auto = 2 };
enum class CaptureTorchMode { Off = 0, On = 1, Auto = 2 };
enum class CaptureFocusMode { Locked = 0, AutoFocus = 1, ContinuousAutoFocus = 2 };
enum class CaptureExposureMode { Locked = 0, AutoExpose = 1, ContinuousAutoExposure = 2, Custom = 3 };
enum class CaptureWhiteBalanceMode { Locked = 0, AutoWhiteBalance = 1, ContinuousAutoWhiteBalance = 2 };
enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// AVFrameRateRange.
struct FrameRateRange {
    double minFrameRate = 0;
    double maxFrameRate = 0;
    // One frame at the highest and at the lowest rate.
    gl::MediaTime minFrameDuration() const;
    gl::MediaTime maxFrameDuration() const;
    friend bool operator==(const FrameRateRange&, const FrameRateRange&) = default;
};

// A width and height in pixels.
struct PixelDimensions {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelDimensions&, const PixelDimensions&) = default;
};

// AVCaptureDeviceFormat.
struct CaptureDeviceFormat {
    std::string mediaType = kAVMediaTypeVideo;
    PixelDimensions dimensions;                          // landscape, the sensor's way up
    PixelDimensions highResolutionStillImageDimensions;  // what a still photo records
    std::vector<FrameRateRange> videoSupportedFrameRateRanges;
    float videoMaxZoomFactor = 1;
    std::vector<std::string> presets;  // the session presets this format serves

    FormatDescription formatDescription() const;
    // The highest rate of any range (0 without ranges).
    double maxFrameRate() const;
    friend bool operator==(const CaptureDeviceFormat&, const CaptureDeviceFormat&) = default;
};

// What a camera can do; defaults per position and flash come from camera().
struct CaptureDeviceCapabilities {
    std::vector<CaptureDeviceFormat> formats;
    bool hasFlash = false;
    bool hasTorch = false;
    bool focusPointOfInterestSupported = false;
    std::vector<CaptureFocusMode> focusModes;
    bool exposurePointOfInterestSupported = false;
    std::vector<CaptureExposureMode> exposureModes;
    std::vector<CaptureWhiteBalanceMode> whiteBalanceModes;
    float minExposureTargetBias = -8;
    float maxExposureTargetBias = 8;
    bool lowLightBoostSupported = false;
    // Lens facts written into photos' EXIF.
    double focalLength = 4.15;
    double fNumber = 2.2;

    // A phone camera of the time: the back one with auto focus and low-light boost, the front
    // one with fixed focus; the torch goes with the flash.
    static CaptureDeviceCapabilities camera(CaptureDevicePosition position, bool hasFlash);
};

class CaptureDevice : public foundation::Object {
    struct Token {};

public:
    using ChangeObserver = std::function<void(const foundation::Dictionary& change)>;

    // ---- The device list ----
    static std::vector<std::shared_ptr<CaptureDevice>> devices();
    static std::vector<std::shared_ptr<CaptureDevice>> devicesWithMediaType(std::string_view mediaType);
    // Video: the back camera (else the first camera); audio: the microphone; nullptr otherwise.
    static std::shared_ptr<CaptureDevice> defaultDeviceWithMediaType(std::string_view mediaType);
    static std::shared_ptr<CaptureDevice> deviceWithUniqueID(std::string_view uniqueID);
    // Forgets the devices; the next call builds them again from the device profile.
    static void resetForTesting();

    // ---- Authorisation ----
    static AuthorizationStatus authorizationStatusForMediaType(std::string_view mediaType);
    // Asks the user when undecided (the profile's answer) and calls handler(granted) on a
    // background queue.
    static void requestAccessForMediaType_completionHandler(std::string_view mediaType,
                                                            std::function<void(bool granted)> handler);

    // ---- Identity ----
    const std::string& uniqueID() const { return uniqueID_; }
    const std::string& modelID() const { return modelID_; }
    const std::string& localizedName() const { return localizedName_; }
    CaptureDevicePosition position() const { return position_; }
    bool hasMediaType(std::string_view mediaType) const;
    bool isConnected() const { return true; }

    // ---- Formats, presets and frame durations ----
    std::vector<CaptureDeviceFormat> formats() const;
    CaptureDeviceFormat activeFormat() const;
    void setActiveFormat(const CaptureDeviceFormat& format);
    bool supportsAVCaptureSessionPreset(std::string_view preset) const;
    // A preset name the stand-in knows: one of the constants above or a size preset with a
    // positive width and height.
    static bool isKnownSessionPreset(std::string_view preset);
    // The format a preset selects, the size of the frames it delivers and of its stills;
    // nullopt when the preset is not supported.
    std::optional<CaptureDeviceFormat> formatForSessionPreset(std::string_view preset) const;
    std::optional<PixelDimensions> videoDimensionsForSessionPreset(std::string_view preset) const;
    std::optional<PixelDimensions> stillDimensionsForSessionPreset(std::string_view preset) const;
    // Called by a session that uses the camera when its preset takes effect: the preset's format
    // becomes active and the frame durations return to their defaults. No lock needed.
    void applySessionPreset(std::string_view preset);

    // The device answers the active frame-duration calls (always, as from system 7 on; tests may
    // turn it off to reach the connection fallback).
    bool respondsToActiveVideoFrameDurations() const;
    void setRespondsToActiveVideoFrameDurationsForTesting(bool responds);
    gl::MediaTime activeVideoMinFrameDuration() const;
    void setActiveVideoMinFrameDuration(gl::MediaTime duration);
    gl::MediaTime activeVideoMaxFrameDuration() const;
    void setActiveVideoMaxFrameDuration(gl::MediaTime duration);

    // ---- The configuration lock ----
    // nullopt when the calling thread now holds the lock.
    [[nodiscard]] std::optional<foundation::Error> lockForConfiguration();
    void unlockForConfiguration();
    // True while any thread holds the lock.
    bool isLockedForConfiguration() const;
    // With an error, every lock attempt fails with it (another app holds the camera).
    void setLockFailureForTesting(std::optional<foundation::Error> error);

    // ---- Flash and torch ----
    bool hasFlash() const;
    bool isFlashAvailable() const;
    bool isFlashModeSupported(CaptureFlashMode mode) const;
    CaptureFlashMode flashMode() const;
    void setFlashMode(CaptureFlashMode mode);
    bool hasTorch() const;
    bool isTorchAvailable() const;
    bool isTorchModeSupported(CaptureTorchMode mode) const;
    CaptureTorchMode torchMode() const;
    void setTorchMode(CaptureTorchMode mode);
    bool isTorchActive() const;

    // ---- Focus (points in 0..1, the sensor frame's coordinates) ----
    bool isFocusPointOfInterestSupported() const;
    graphics::Point focusPointOfInterest() const;
    void setFocusPointOfInterest(graphics::Point point);
    bool isFocusModeSupported(CaptureFocusMode mode) const;
    CaptureFocusMode focusMode() const;
    void setFocusMode(CaptureFocusMode mode);
    bool isAdjustingFocus() const;

    // ---- Exposure ----
    bool isExposurePointOfInterestSupported() const;
    graphics::Point exposurePointOfInterest() const;
    void setExposurePointOfInterest(graphics::Point point);
    bool isExposureModeSupported(CaptureExposureMode mode) const;
    CaptureExposureMode exposureMode() const;
    void setExposureMode(CaptureExposureMode mode);
    bool isAdjustingExposure() const;
    // The target bias exists from system 8 on (device profile); before, the calls are refused.
    bool respondsToExposureTargetBias() const;
    float minExposureTargetBias() const;
    float maxExposureTargetBias() const;
    float exposureTargetBias() const;
    // Needs the lock and a bias within the range; the handler (may be empty) gets the clock's
    // time of the change on a background queue.
    void setExposureTargetBias_completionHandler(float bias, std::function<void(gl::MediaTime syncTime)> handler);

    // ---- White balance ----
    bool isWhiteBalanceModeSupported(CaptureWhiteBalanceMode mode) const;
    CaptureWhiteBalanceMode whiteBalanceMode() const;
    void setWhiteBalanceMode(CaptureWhiteBalanceMode mode);
    bool isAdjustingWhiteBalance() const;

    // ---- Zoom ----
    float videoZoomFactor() const;
    // 1 up to the active format's videoMaxZoomFactor.
    void setVideoZoomFactor(float factor);

    // ---- Low light and subject area ----
    bool isLowLightBoostSupported() const;
    bool isLowLightBoostEnabled() const;
    bool automaticallyEnablesLowLightBoostWhenAvailable() const;
    void setAutomaticallyEnablesLowLightBoostWhenAvailable(bool enables);
    bool isSubjectAreaChangeMonitoringEnabled() const;
    void setSubjectAreaChangeMonitoringEnabled(bool enabled);
    // The scene in front of the camera changed (the phone was moved): posts the
    // subject-area-did-change notification when monitoring is on; answers whether it did.
    bool reportSubjectAreaChange();
    // The phone was moved: every camera that monitors its subject area reports the change.
    static void reportDeviceMoved();

    // ---- Observation ----
    // Calls observer with the change dictionary whenever the value at keyPath changes, until the
    // token is dropped.
    [[nodiscard]] foundation::ObserverToken addObserverForKeyPath(std::string keyPath, ChangeObserver observer);

    // ---- What the camera looks at ----
    std::shared_ptr<FrameSource> frameSource() const;
    // nullptr restores the default source.
    void setFrameSource(std::shared_ptr<FrameSource> source);

    // ---- Capabilities ----
    CaptureDeviceCapabilities capabilities() const;
    // Replaces what the camera can do; the active format becomes the new formats' "High" one
    // (or the first), modes that are no longer supported fall back to the first supported.
    void setCapabilitiesForTesting(CaptureDeviceCapabilities capabilities);

    CaptureDevice(Token, std::string uniqueID, std::string modelID, std::string localizedName,
                  CaptureDevicePosition position, std::string mediaType, CaptureDeviceCapabilities capabilities);
    ~CaptureDevice() override;

private:
    enum class Adjustment { Focus, Exposure, WhiteBalance };

    bool holdsLock(const char* setter) const;
    bool checkConfigurable(const char* setter, bool supported) const;
    void startAdjustment(Adjustment adjustment);
    void finishAdjustment(Adjustment adjustment, std::uint64_t generation);
    void postChange(const char* keyPath, foundation::Value oldValue, foundation::Value newValue);
    void resetFrameDurationsLocked();
    std::optional<CaptureDeviceFormat> formatForPresetLocked(std::string_view preset) const;

    const std::string uniqueID_;
    const std::string modelID_;
    const std::string localizedName_;
    const CaptureDevicePosition position_;
    const std::string mediaType_;

    mutable std::mutex mutex_;
    CaptureDeviceCapabilities capabilities_;
    CaptureDeviceFormat activeFormat_;
    gl::MediaTime minFrameDuration_;
    gl::MediaTime maxFrameDuration_;
    bool respondsToFrameDurations_ = true;

    std::thread::id lockHolder_;
    int lockCount_ = 0;
    std::optional<foundation::Error> lockFailure_;

    CaptureFlashMode flashMode_ = CaptureFlashMode::Off;
    CaptureTorchMode torchMode_ = CaptureTorchMode::Off;
    graphics::Point focusPoint_{0.5f, 0.5f};
    CaptureFocusMode focusMode_ = CaptureFocusMode::Locked;
    graphics::Point exposurePoint_{0.5f, 0.5f};
    CaptureExposureMode exposureMode_ = CaptureExposureMode::Locked;
    float exposureTargetBias_ = 0;
    CaptureWhiteBalanceMode whiteBalanceMode_ = CaptureWhiteBalanceMode::Locked;
    float zoomFactor_ = 1;
    bool autoLowLightBoost_ = false;
    bool subjectAreaMonitoring_ = false;
    bool adjusting_[3] = {false, false, false};
    std::uint64_t adjustmentGeneration_[3] = {0, 0, 0};

    mutable std::shared_ptr<FrameSource> frameSource_;  // made on first use
    std::unique_ptr<foundation::NotificationCenter> observers_;
};

}  // namespace platform::capture
