/*
 * Models the cameras and microphone of the device profile. devices() builds one shared list, and
 * the lookups by media type or ID search it. Most setters take mutex_, check that the calling
 * thread holds the configuration lock and that the value is supported, and otherwise log and
 * change nothing. Choosing a format, directly or through a preset, resets the frame durations and
 * caps the zoom. Focus, exposure and white balance modes start a timed adjustment that ends on the
 * global queue; observers are told after mutex_ is released.
 */
#include "platform/capture/CaptureDevice.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/capture/CaptureError.h"
#include "platform/capture/PhotoFrameSource.h"
#include "platform/capture/SyntheticFrameSource.h"
#include "platform/capture/V4L2FrameSource.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelBuffer.h"

namespace platform::capture {

namespace {

using foundation::Value;
using gl::MediaTime;

constexpr double kAdjustmentDuration = 0.3;  // seconds an auto focus, exposure or balance takes
// Used for rates that aren't whole: 12.5 frames a second gives 80000/1000000 s.
constexpr std::int32_t kDurationTimescale = 1000000;
constexpr const char* kPresetPrefix = "AVCaptureSessionPreset";
// Indexed by the value of Adjustment, so the order here must match that enum.
constexpr const char* kAdjustingKeys[] = {"adjustingFocus", "adjustingExposure", "adjustingWhiteBalance"};
constexpr const char* kFrameSourceKey = "frameSource";

// One frame at the rate: exactly 1/rate for whole rates (1/30 s), else rounded to microseconds.
MediaTime durationForRate(double rate) {
    // Written as a negation so that NaN is refused along with zero and negative rates.
    if (!(rate > 0)) return MediaTime::invalid();
    // The upper bound keeps the cast within 32 bits.
    if (rate == std::floor(rate) && rate <= 1e6) return MediaTime::make(1, static_cast<std::int32_t>(rate));
    return MediaTime::makeWithSeconds(1.0 / rate, kDurationTimescale);
}

// The frame rates of 2 to 30 and the zoom limit of 16 are the same for all formats made here; only
// sizes and presets differ.
CaptureDeviceFormat makeFormat(int width, int height, int stillWidth, int stillHeight, std::vector<std::string> presets) {
    CaptureDeviceFormat format;
    format.dimensions = {width, height};
    format.highResolutionStillImageDimensions = {stillWidth, stillHeight};
    format.videoSupportedFrameRateRanges = {{2, 30}};
    format.videoMaxZoomFactor = 16;
    format.presets = std::move(presets);
    return format;
}

// "AVCaptureSessionPreset<W>x<H>" with positive W and H.
std::optional<PixelDimensions> parseSizePreset(std::string_view preset) {
    const std::string_view prefix = kPresetPrefix;
    // substr stops at the end of a short name, which then just compares unequal.
    if (preset.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view rest = preset.substr(prefix.size());
    const auto x = rest.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    PixelDimensions size;
    // Both numbers must fill their part completely. "1280x720" splits at index 4 into 1280 and
    // 720; "1280x720p" is refused because the second number ends before the text does, and "x720"
    // because the first has no digits.
    const auto w = std::from_chars(rest.data(), rest.data() + x, size.width);
    const auto h = std::from_chars(rest.data() + x + 1, rest.data() + rest.size(), size.height);
    if (w.ec != std::errc() || w.ptr != rest.data() + x || h.ec != std::errc() || h.ptr != rest.data() + rest.size()) {
        return std::nullopt;
    }
    // from_chars accepts a minus sign, so "-640x480" gets as far as this.
    if (size.width <= 0 || size.height <= 0) return std::nullopt;
    return size;
}

int systemMajorVersion() {
    const std::string version = foundation::DeviceProfile::current().systemVersion;
    // atoi stops at the first character that isn't a digit, so "8.1.2" gives 8; text without a
    // leading number gives 0.
    return std::atoi(version.c_str());
}

// A copy of value, a member of the device, taken under the device's mutex (the getters' one step).
template <class T>
T readLocked(std::mutex& mutex, const T& value) {
    // The returned copy is finished before the lock is released, so callers never hold a reference
    // into the device. mutex_ isn't recursive: don't call this with it held.
    std::lock_guard lock(mutex);
    return value;
}

template <class Mode>
bool contains(const std::vector<Mode>& modes, Mode mode) {
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// The device list, built from the device profile and rebuilt when its camera list changes.
struct Registry {
    // Guards the other members. cameras is the profile's list that devices was built from, kept
    // for comparison.
    std::mutex mutex;
    bool built = false;
    std::vector<foundation::CameraDevice> cameras;
    std::vector<std::shared_ptr<CaptureDevice>> devices;
};

Registry& registry() {
    // Never deleted, so it can still be used while other static objects are being destroyed at
    // exit.
    static Registry* shared = new Registry;
    return *shared;
}

}  // namespace

// ---- Records ----

MediaTime FrameRateRange::minFrameDuration() const { return durationForRate(maxFrameRate); }
// The longest frame belongs to the slowest rate: a range of 2 to 30 gives 1/2 s here and 1/30 s as
// the minimum.
MediaTime FrameRateRange::maxFrameDuration() const { return durationForRate(minFrameRate); }

FormatDescription CaptureDeviceFormat::formatDescription() const {
    FormatDescription description;
    description.mediaType = mediaType;
    description.mediaSubType = static_cast<std::uint32_t>(gl::PixelFormat::YCbCr420BiPlanarFullRange);
    description.width = dimensions.width;
    description.height = dimensions.height;
    return description;
}

double CaptureDeviceFormat::maxFrameRate() const {
    // Stays 0 for a format without ranges, which durationForRate turns into the invalid time.
    double rate = 0;
    for (const auto& range : videoSupportedFrameRateRanges) rate = std::max(rate, range.maxFrameRate);
    return rate;
}

// The features of a built-in camera. The torch comes with the flash. Each preset is listed in just
// one format of a camera, so the first match in formatForPresetLocked is the only one.
CaptureDeviceCapabilities CaptureDeviceCapabilities::camera(CaptureDevicePosition position, bool hasFlash) {
    CaptureDeviceCapabilities caps;
    caps.hasFlash = hasFlash;
    caps.hasTorch = hasFlash;
    caps.exposurePointOfInterestSupported = true;
    caps.exposureModes = {CaptureExposureMode::Locked, CaptureExposureMode::AutoExpose,
                          CaptureExposureMode::ContinuousAutoExposure};
    caps.whiteBalanceModes = {CaptureWhiteBalanceMode::Locked, CaptureWhiteBalanceMode::AutoWhiteBalance,
                              CaptureWhiteBalanceMode::ContinuousAutoWhiteBalance};
    // These presets all run the sensor at 640 x 480; videoDimensionsForSessionPreset then gives
    // the smaller frame size where one applies.
    const std::string small[] = {kAVCaptureSessionPresetMedium, kAVCaptureSessionPresetLow,
                                 kAVCaptureSessionPreset352x288, kAVCaptureSessionPreset640x480};
    if (position == CaptureDevicePosition::Front) {
        // The front camera has fixed focus: no automatic mode and no focus point.
        caps.focusModes = {CaptureFocusMode::Locked};
        caps.formats = {makeFormat(640, 480, 640, 480, {std::begin(small), std::end(small)}),
                        makeFormat(1280, 720, 1280, 720, {kAVCaptureSessionPresetHigh, kAVCaptureSessionPreset1280x720}),
                        makeFormat(1280, 960, 1280, 960, {kAVCaptureSessionPresetPhoto})};
        caps.focalLength = 2.65;
        caps.fNumber = 2.2;
    } else {
        // Any position other than Front gets the back camera's features.
        caps.focusPointOfInterestSupported = true;
        caps.focusModes = {CaptureFocusMode::Locked, CaptureFocusMode::AutoFocus,
                           CaptureFocusMode::ContinuousAutoFocus};
        caps.lowLightBoostSupported = true;
        caps.formats = {makeFormat(640, 480, 640, 480, {std::begin(small), std::end(small)}),
                        makeFormat(1280, 720, 1280, 720, {kAVCaptureSessionPreset1280x720}),
                        makeFormat(1920, 1080, 1920, 1080,
                                   {kAVCaptureSessionPresetHigh, kAVCaptureSessionPreset1920x1080}),
                        makeFormat(3264, 2448, 3264, 2448, {kAVCaptureSessionPresetPhoto})};
    }
    return caps;
}

// ---- The device list ----

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::devices() {
    const auto profile = foundation::DeviceProfile::current();
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    // While the profile's cameras stay the same, callers get the same objects, so modes, locks and
    // frame sources set on a device last. A changed list replaces all devices; an old one lives on
    // only as long as someone holds it.
    if (reg.built && reg.cameras == profile.cameras) return reg.devices;

    reg.devices.clear();
    int index = 0;
    for (const auto& camera : profile.cameras) {
        const bool back = camera.position == foundation::CameraDevice::Position::Back;
        const auto position = back ? CaptureDevicePosition::Back : CaptureDevicePosition::Front;
        // The index makes the IDs differ: the first camera ends in ":0", the second in ":1".
        // Numbering starts again at each rebuild.
        reg.devices.push_back(std::make_shared<CaptureDevice>(
            Token{}, "com.apple.avfoundation.avcapturedevice.built-in_video:" + std::to_string(index++),
            "com.apple.avfoundation.avcapturedevice.built-in_video", back ? "Back Camera" : "Front Camera", position,
            kAVMediaTypeVideo, CaptureDeviceCapabilities::camera(position, camera.hasFlash)));
    }
    // The microphone is always there and comes after the cameras, even when the profile has none.
    reg.devices.push_back(std::make_shared<CaptureDevice>(
        Token{}, "com.apple.avfoundation.avcapturedevice.built-in_audio:0",
        "com.apple.avfoundation.avcapturedevice.built-in_audio", "iPhone Microphone",
        CaptureDevicePosition::Unspecified, kAVMediaTypeAudio, CaptureDeviceCapabilities{}));
    // Remembered for the comparison at the top of the next call.
    reg.cameras = profile.cameras;
    reg.built = true;
    return reg.devices;
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::devicesWithMediaType(std::string_view mediaType) {
    std::vector<std::shared_ptr<CaptureDevice>> result;
    // devices() returns a copy of the list, so the registry's lock isn't held during the search.
    for (auto& device : devices()) {
        if (device->hasMediaType(mediaType)) result.push_back(device);
    }
    return result;
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDeviceWithMediaType(std::string_view mediaType) {
    auto candidates = devicesWithMediaType(mediaType);
    for (auto& device : candidates) {
        // A back camera wins wherever it stands in the list.
        if (device->position() == CaptureDevicePosition::Back) return device;
    }
    // With no back camera the first candidate is taken; the microphone, whose position is
    // Unspecified, is found this way.
    return candidates.empty() ? nullptr : candidates.front();
}

std::shared_ptr<CaptureDevice> CaptureDevice::deviceWithUniqueID(std::string_view uniqueID) {
    for (auto& device : devices()) {
        if (device->uniqueID() == uniqueID) return device;
    }
    return nullptr;
}

void CaptureDevice::resetForTesting() {
    // The next call of devices() builds new objects, with all modes and sources back at their
    // defaults.
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    reg.built = false;
    reg.cameras.clear();
    reg.devices.clear();
}

// ---- Authorisation ----

AuthorizationStatus CaptureDevice::authorizationStatusForMediaType(std::string_view mediaType) {
    // Only the camera is subject to permission; any other type counts as authorized.
    if (mediaType != kAVMediaTypeVideo) return AuthorizationStatus::Authorized;
    const int status = foundation::DeviceProfile::current().cameraAuthorizationStatus;
    // Clamped so that an odd profile value still maps to a status: 7 is read as 3.
    return static_cast<AuthorizationStatus>(std::clamp(status, 0, 3));
}

void CaptureDevice::requestAccessForMediaType_completionHandler(std::string_view mediaType,
                                                                std::function<void(bool granted)> handler) {
    // The profile is asked only for video, on the caller's thread, and also when there is no
    // handler to tell.
    const bool granted = mediaType != kAVMediaTypeVideo ||
                         foundation::DeviceProfile::requestCameraAccess() ==
                             static_cast<int>(AuthorizationStatus::Authorized);
    if (!handler) return;
    // The handler runs on the global queue, not inside this call, so the caller may hold locks
    // that the handler needs.
    dispatch::DispatchQueue::global()->async([handler = std::move(handler), granted] { handler(granted); });
}

// ---- Instance ----

CaptureDevice::CaptureDevice(Token, std::string uniqueID, std::string modelID, std::string localizedName,
                             CaptureDevicePosition position, std::string mediaType,
                             CaptureDeviceCapabilities capabilities)
    : uniqueID_(std::move(uniqueID)),
      modelID_(std::move(modelID)),
      localizedName_(std::move(localizedName)),
      position_(position),
      mediaType_(std::move(mediaType)),
      observers_(std::make_unique<foundation::NotificationCenter>()) {
    // The helpers ending in Locked expect mutex_ to be held, here as elsewhere.
    std::lock_guard lock(mutex_);
    capabilities_ = std::move(capabilities);
    // The High preset sets the starting format: 1920 x 1080 for the back camera, 1280 x 720 for
    // the front one.
    if (auto high = formatForPresetLocked(kAVCaptureSessionPresetHigh)) {
        activeFormat_ = *high;
    } else if (!capabilities_.formats.empty()) {
        activeFormat_ = capabilities_.formats.front();
    }
    resetFrameDurationsLocked();
    // The modes start as continuous where supported. They are set directly, not through the
    // setters, so no adjustment starts and no configuration lock is needed; weak_from_this, which
    // an adjustment uses, wouldn't work yet in a constructor.
    if (contains(capabilities_.focusModes, CaptureFocusMode::ContinuousAutoFocus)) {
        focusMode_ = CaptureFocusMode::ContinuousAutoFocus;
    }
    if (contains(capabilities_.exposureModes, CaptureExposureMode::ContinuousAutoExposure)) {
        exposureMode_ = CaptureExposureMode::ContinuousAutoExposure;
    }
    if (contains(capabilities_.whiteBalanceModes, CaptureWhiteBalanceMode::ContinuousAutoWhiteBalance)) {
        whiteBalanceMode_ = CaptureWhiteBalanceMode::ContinuousAutoWhiteBalance;
    }
}

CaptureDevice::~CaptureDevice() = default;

// Takes no lock, as the media type is set only at construction. frameSource relies on this and
// calls it with mutex_ held.
bool CaptureDevice::hasMediaType(std::string_view mediaType) const { return mediaType == mediaType_; }

// ---- Checks shared by the setters (called with mutex_ held) ----

bool CaptureDevice::holdsLock(const char* setter) const {
    // The configuration lock belongs to a thread: one that hasn't taken it itself is refused even
    // while another holds it.
    if (lockCount_ > 0 && lockHolder_ == std::this_thread::get_id()) return true;
    foundation::log(std::string("CaptureDevice: ") + setter + " of " + localizedName_ +
                    " ignored: the caller does not hold lockForConfiguration");
    return false;
}

// The lock is checked before the value, so a refused call logs one reason, not two.
bool CaptureDevice::checkConfigurable(const char* setter, bool supported) const {
    if (!holdsLock(setter)) return false;
    if (supported) return true;
    foundation::log(std::string("CaptureDevice: ") + setter + " of " + localizedName_ +
                    " ignored: the value is not supported");
    return false;
}

// ---- Formats, presets and frame durations ----

std::vector<CaptureDeviceFormat> CaptureDevice::formats() const { return readLocked(mutex_, capabilities_.formats); }

CaptureDeviceFormat CaptureDevice::activeFormat() const { return readLocked(mutex_, activeFormat_); }

void CaptureDevice::setActiveFormat(const CaptureDeviceFormat& format) {
    std::lock_guard lock(mutex_);
    // The format must equal one of the device's own, so take it from formats() rather than
    // building one.
    if (!checkConfigurable("setActiveFormat", contains(capabilities_.formats, format))) return;
    activeFormat_ = format;
    // Durations chosen for the old format are lost; set them after the format, not before.
    resetFrameDurationsLocked();
    // The zoom is lowered only if the new format can't reach it: 10 becomes 4 under a limit of 4,
    // while 2 stays. A limit below 1 counts as 1.
    zoomFactor_ = std::min(zoomFactor_, std::max(1.0f, activeFormat_.videoMaxZoomFactor));
}

std::optional<CaptureDeviceFormat> CaptureDevice::formatForPresetLocked(std::string_view preset) const {
    // This preset leaves the choice to the input, so the answer is whatever format is active now.
    if (preset == kAVCaptureSessionPresetInputPriority) {
        if (capabilities_.formats.empty()) return std::nullopt;
        return activeFormat_;
    }
    // A format that names the preset wins over any match by size.
    for (const auto& format : capabilities_.formats) {
        if (std::find(format.presets.begin(), format.presets.end(), preset) != format.presets.end()) return format;
    }
    // What is left can only be a size that no format lists.
    auto size = parseSizePreset(preset);
    if (!size) return std::nullopt;
    // The smallest format that covers the size.
    const CaptureDeviceFormat* best = nullptr;
    for (const auto& format : capabilities_.formats) {
        // Both sides must be covered. For 1024x768 on the back camera, 1280 x 720 is too low, so
        // 1920 x 1080 (2073600 pixels) is chosen over 3264 x 2448 (7990272).
        if (format.dimensions.width < size->width || format.dimensions.height < size->height) continue;
        const long area = static_cast<long>(format.dimensions.width) * format.dimensions.height;
        // On equal areas the earlier format stays.
        if (!best || area < static_cast<long>(best->dimensions.width) * best->dimensions.height) best = &format;
    }
    // The size is larger than the sensor offers, such as 3840x2160 on the back camera; the preset
    // is then unsupported.
    if (!best) return std::nullopt;
    return *best;
}

// Judges the name alone, without any device: a well-formed size is known even if no camera can
// deliver it. supportsAVCaptureSessionPreset answers for one device.
bool CaptureDevice::isKnownSessionPreset(std::string_view preset) {
    static constexpr const char* kNamed[] = {kAVCaptureSessionPresetPhoto, kAVCaptureSessionPresetHigh,
                                             kAVCaptureSessionPresetMedium, kAVCaptureSessionPresetLow,
                                             kAVCaptureSessionPresetInputPriority};
    for (const char* name : kNamed) {
        if (preset == name) return true;
    }
    return parseSizePreset(preset).has_value();
}

bool CaptureDevice::supportsAVCaptureSessionPreset(std::string_view preset) const {
    std::lock_guard lock(mutex_);
    return formatForPresetLocked(preset).has_value();
}

std::optional<CaptureDeviceFormat> CaptureDevice::formatForSessionPreset(std::string_view preset) const {
    std::lock_guard lock(mutex_);
    return formatForPresetLocked(preset);
}

// The size of the live frames, which can be smaller than the sensor's format. Support is settled
// first, so a fixed size is never returned for a preset the device lacks.
std::optional<PixelDimensions> CaptureDevice::videoDimensionsForSessionPreset(std::string_view preset) const {
    std::lock_guard lock(mutex_);
    auto format = formatForPresetLocked(preset);
    if (!format) return std::nullopt;
    const PixelDimensions dims = format->dimensions;
    if (preset == kAVCaptureSessionPresetPhoto) {
        // Live frames of the photo preset are at most 1280 wide, in the format's shape.
        if (dims.width <= 1280) return dims;
        // The back camera's 3264 x 2448 becomes 1280 x 960, since 1280 * 2448 / 3264 = 960.
        return PixelDimensions{1280, static_cast<int>(std::lround(1280.0 * dims.height / dims.width))};
    }
    if (preset == kAVCaptureSessionPresetMedium) return PixelDimensions{480, 360};
    if (preset == kAVCaptureSessionPresetLow) return PixelDimensions{192, 144};
    // Frames have the size asked for, not the covering format's: 1024x768 stays 1024 x 768
    // although the sensor runs at 1920 x 1080.
    if (auto size = parseSizePreset(preset)) return *size;
    // Reached by High and by the input-priority preset, which use the format's full size.
    return dims;
}

std::optional<PixelDimensions> CaptureDevice::stillDimensionsForSessionPreset(std::string_view preset) const {
    // Only the photo preset takes stills larger than its live frames: 3264 x 2448 against 1280 x
    // 960 on the back camera.
    if (preset == kAVCaptureSessionPresetPhoto) {
        std::lock_guard lock(mutex_);
        auto format = formatForPresetLocked(preset);
        if (!format) return std::nullopt;
        return format->highResolutionStillImageDimensions;
    }
    // Called without mutex_, since it takes the lock itself.
    return videoDimensionsForSessionPreset(preset);
}

// Switches the format as setActiveFormat does, but asks for no configuration lock. A preset the
// device lacks changes nothing and isn't logged.
void CaptureDevice::applySessionPreset(std::string_view preset) {
    std::lock_guard lock(mutex_);
    // Without this return the format would stay the same, but durations set by the client would be
    // reset.
    if (preset == kAVCaptureSessionPresetInputPriority) return;
    auto format = formatForPresetLocked(preset);
    if (!format) return;
    activeFormat_ = *format;
    resetFrameDurationsLocked();
    zoomFactor_ = std::min(zoomFactor_, std::max(1.0f, activeFormat_.videoMaxZoomFactor));
}

void CaptureDevice::resetFrameDurationsLocked() {
    // Both bounds get the shortest frame, so the device starts at a steady top rate: 1/30 s for
    // both with the built-in formats.
    minFrameDuration_ = durationForRate(activeFormat_.maxFrameRate());
    maxFrameDuration_ = minFrameDuration_;
}

bool CaptureDevice::respondsToActiveVideoFrameDurations() const {
    return readLocked(mutex_, respondsToFrameDurations_);
}

void CaptureDevice::setRespondsToActiveVideoFrameDurationsForTesting(bool responds) {
    std::lock_guard lock(mutex_);
    respondsToFrameDurations_ = responds;
}

MediaTime CaptureDevice::activeVideoMinFrameDuration() const { return readLocked(mutex_, minFrameDuration_); }

MediaTime CaptureDevice::activeVideoMaxFrameDuration() const { return readLocked(mutex_, maxFrameDuration_); }

namespace {

// A duration one of the ranges allows (a small slack for rounding to the timescale).
bool durationInRanges(const CaptureDeviceFormat& format, const MediaTime& duration) {
    const double seconds = duration.seconds();
    for (const auto& range : format.videoSupportedFrameRateRanges) {
        // Skipped because the next line divides by both rates.
        if (range.maxFrameRate <= 0 || range.minFrameRate <= 0) continue;
        // For 2 to 30 frames a second this allows about 0.033332 to 0.500001 s. Without the slack,
        // 33333/1000000 s would fall just below 1/30 and be refused.
        if (seconds >= 1.0 / range.maxFrameRate - 1e-6 && seconds <= 1.0 / range.minFrameRate + 1e-6) return true;
    }
    return false;
}

}  // namespace

// The invalid time restores the default; the other bound follows so that min <= max holds.
void CaptureDevice::setActiveVideoMinFrameDuration(MediaTime duration) {
    std::lock_guard lock(mutex_);
    if (!duration.isValid()) {
        // Restoring the default needs the configuration lock only; there is no value to check
        // against the ranges.
        if (!holdsLock("setActiveVideoMinFrameDuration")) return;
        minFrameDuration_ = durationForRate(activeFormat_.maxFrameRate());
    } else {
        if (!checkConfigurable("setActiveVideoMinFrameDuration", durationInRanges(activeFormat_, duration))) return;
        minFrameDuration_ = duration;
    }
    // From the default of 1/30 for both, a minimum of 1/15 would exceed the maximum, so the
    // maximum becomes 1/15 too.
    if (MediaTime::compare(maxFrameDuration_, minFrameDuration_) < 0) maxFrameDuration_ = minFrameDuration_;
}

void CaptureDevice::setActiveVideoMaxFrameDuration(MediaTime duration) {
    std::lock_guard lock(mutex_);
    if (!duration.isValid()) {
        if (!holdsLock("setActiveVideoMaxFrameDuration")) return;
        // The default maximum is also the frame of the top rate, so restoring it pulls a longer
        // minimum down with it: with a minimum of 1/15, both end at 1/30.
        maxFrameDuration_ = durationForRate(activeFormat_.maxFrameRate());
    } else {
        if (!checkConfigurable("setActiveVideoMaxFrameDuration", durationInRanges(activeFormat_, duration))) return;
        maxFrameDuration_ = duration;
    }
    if (MediaTime::compare(minFrameDuration_, maxFrameDuration_) > 0) minFrameDuration_ = maxFrameDuration_;
}

// ---- The configuration lock ----

std::optional<foundation::Error> CaptureDevice::lockForConfiguration() {
    std::lock_guard lock(mutex_);
    // A failure set for a test comes first, even for a thread that already holds the lock, and
    // leaves the count as it was.
    if (lockFailure_) return lockFailure_;
    const auto self = std::this_thread::get_id();
    // Another thread gets an error at once; this call never waits for the lock to come free.
    if (lockCount_ > 0 && lockHolder_ != self) {
        return captureError(kAVErrorDeviceLockedForConfigurationByAnotherProcess,
                            localizedName_ + " is locked for configuration by another client");
    }
    lockHolder_ = self;
    // The same thread may lock again. Every successful call needs its own unlockForConfiguration.
    ++lockCount_;
    return std::nullopt;
}

void CaptureDevice::unlockForConfiguration() {
    std::lock_guard lock(mutex_);
    // Stops the count from going below zero.
    if (lockCount_ == 0) {
        foundation::log("CaptureDevice: unlockForConfiguration of " + localizedName_ + " without a lock");
        return;
    }
    // The holder is forgotten only with the last unlock; after two locks and one unlock the thread
    // can still change settings.
    if (--lockCount_ == 0) lockHolder_ = std::thread::id();
}

bool CaptureDevice::isLockedForConfiguration() const {
    std::lock_guard lock(mutex_);
    // True whichever thread holds it, so it doesn't tell the caller whether its own setters will
    // work.
    return lockCount_ > 0;
}

void CaptureDevice::setLockFailureForTesting(std::optional<foundation::Error> error) {
    std::lock_guard lock(mutex_);
    // Passing no error makes locking work again.
    lockFailure_ = std::move(error);
}

// ---- Flash and torch ----

bool CaptureDevice::hasFlash() const { return readLocked(mutex_, capabilities_.hasFlash); }

bool CaptureDevice::isFlashAvailable() const { return hasFlash(); }

bool CaptureDevice::isFlashModeSupported(CaptureFlashMode mode) const {
    std::lock_guard lock(mutex_);
    // Off is accepted without a flash, so switching it off needs no check of the device first.
    return capabilities_.hasFlash || mode == CaptureFlashMode::Off;
}

CaptureFlashMode CaptureDevice::flashMode() const { return readLocked(mutex_, flashMode_); }

void CaptureDevice::setFlashMode(CaptureFlashMode mode) {
    std::lock_guard lock(mutex_);
    if (!checkConfigurable("setFlashMode", capabilities_.hasFlash || mode == CaptureFlashMode::Off)) return;
    flashMode_ = mode;
}

bool CaptureDevice::hasTorch() const { return readLocked(mutex_, capabilities_.hasTorch); }

bool CaptureDevice::isTorchAvailable() const { return hasTorch(); }

bool CaptureDevice::isTorchModeSupported(CaptureTorchMode mode) const {
    std::lock_guard lock(mutex_);
    return capabilities_.hasTorch || mode == CaptureTorchMode::Off;
}

CaptureTorchMode CaptureDevice::torchMode() const { return readLocked(mutex_, torchMode_); }

void CaptureDevice::setTorchMode(CaptureTorchMode mode) {
    std::lock_guard lock(mutex_);
    // The same rule as for the flash: Off is always allowed, other modes need the hardware.
    if (!checkConfigurable("setTorchMode", capabilities_.hasTorch || mode == CaptureTorchMode::Off)) return;
    torchMode_ = mode;
}

// Follows the mode that was set; anything but On counts as inactive.
bool CaptureDevice::isTorchActive() const { return readLocked(mutex_, torchMode_) == CaptureTorchMode::On; }

// ---- Focus, exposure, white balance ----

bool CaptureDevice::isFocusPointOfInterestSupported() const {
    return readLocked(mutex_, capabilities_.focusPointOfInterestSupported);
}

graphics::Point CaptureDevice::focusPointOfInterest() const { return readLocked(mutex_, focusPoint_); }

void CaptureDevice::setFocusPointOfInterest(graphics::Point point) {
    std::lock_guard lock(mutex_);
    if (!checkConfigurable("setFocusPointOfInterest", capabilities_.focusPointOfInterestSupported)) return;
    // Stores the point and nothing more. A client sets the focus mode afterwards to start an
    // adjustment.
    focusPoint_ = point;
}

bool CaptureDevice::isFocusModeSupported(CaptureFocusMode mode) const {
    std::lock_guard lock(mutex_);
    return contains(capabilities_.focusModes, mode);
}

CaptureFocusMode CaptureDevice::focusMode() const { return readLocked(mutex_, focusMode_); }

// Setting the mode that is already active isn't skipped: it starts a new adjustment, which is how
// a client focuses again.
void CaptureDevice::setFocusMode(CaptureFocusMode mode) {
    {
        // The block ends before startAdjustment, which takes mutex_ itself and would deadlock if
        // it were still held.
        std::lock_guard lock(mutex_);
        if (!checkConfigurable("setFocusMode", contains(capabilities_.focusModes, mode))) return;
        focusMode_ = mode;
    }
    if (mode != CaptureFocusMode::Locked) startAdjustment(Adjustment::Focus);
}

bool CaptureDevice::isAdjustingFocus() const {
    return readLocked(mutex_, adjusting_[static_cast<int>(Adjustment::Focus)]);
}

bool CaptureDevice::isExposurePointOfInterestSupported() const {
    return readLocked(mutex_, capabilities_.exposurePointOfInterestSupported);
}

graphics::Point CaptureDevice::exposurePointOfInterest() const { return readLocked(mutex_, exposurePoint_); }

void CaptureDevice::setExposurePointOfInterest(graphics::Point point) {
    std::lock_guard lock(mutex_);
    if (!checkConfigurable("setExposurePointOfInterest", capabilities_.exposurePointOfInterestSupported)) return;
    // As with focus, the point by itself starts no adjustment.
    exposurePoint_ = point;
}

bool CaptureDevice::isExposureModeSupported(CaptureExposureMode mode) const {
    std::lock_guard lock(mutex_);
    return contains(capabilities_.exposureModes, mode);
}

CaptureExposureMode CaptureDevice::exposureMode() const { return readLocked(mutex_, exposureMode_); }

void CaptureDevice::setExposureMode(CaptureExposureMode mode) {
    {
        std::lock_guard lock(mutex_);
        if (!checkConfigurable("setExposureMode", contains(capabilities_.exposureModes, mode))) return;
        exposureMode_ = mode;
    }
    // Names the automatic modes instead of excluding Locked, so another mode added to the enum
    // starts nothing here.
    if (mode == CaptureExposureMode::AutoExpose || mode == CaptureExposureMode::ContinuousAutoExposure) {
        startAdjustment(Adjustment::Exposure);
    }
}

bool CaptureDevice::isAdjustingExposure() const {
    return readLocked(mutex_, adjusting_[static_cast<int>(Adjustment::Exposure)]);
}

// Needs both a camera and a system of major version 8 or later; "7.1.2" gives 7 and so false.
bool CaptureDevice::respondsToExposureTargetBias() const { return hasMediaType(kAVMediaTypeVideo) && systemMajorVersion() >= 8; }

float CaptureDevice::minExposureTargetBias() const { return readLocked(mutex_, capabilities_.minExposureTargetBias); }

float CaptureDevice::maxExposureTargetBias() const { return readLocked(mutex_, capabilities_.maxExposureTargetBias); }

float CaptureDevice::exposureTargetBias() const { return readLocked(mutex_, exposureTargetBias_); }

void CaptureDevice::setExposureTargetBias_completionHandler(float bias,
                                                            std::function<void(MediaTime syncTime)> handler) {
    // A refused call, here or at the range check, never runs the handler; don't wait for it
    // without checking first.
    if (!respondsToExposureTargetBias()) {
        foundation::log("CaptureDevice: setExposureTargetBias of " + localizedName_ +
                        " ignored: the exposure target bias needs system 8 or later");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // A value outside the range is refused, not clamped. NaN fails both comparisons and is
        // refused too.
        const bool inRange = bias >= capabilities_.minExposureTargetBias && bias <= capabilities_.maxExposureTargetBias;
        if (!checkConfigurable("setExposureTargetBias", inRange)) return;
        exposureTargetBias_ = bias;
    }
    if (!handler) return;
    // Read before the handler is queued, so it gets the time of the change and not that of its own
    // start.
    const MediaTime now = MediaTime::makeWithSeconds(dispatch::Clock::now(), 1000000000);
    dispatch::DispatchQueue::global()->async([handler = std::move(handler), now] { handler(now); });
}

bool CaptureDevice::isWhiteBalanceModeSupported(CaptureWhiteBalanceMode mode) const {
    std::lock_guard lock(mutex_);
    return contains(capabilities_.whiteBalanceModes, mode);
}

CaptureWhiteBalanceMode CaptureDevice::whiteBalanceMode() const { return readLocked(mutex_, whiteBalanceMode_); }

void CaptureDevice::setWhiteBalanceMode(CaptureWhiteBalanceMode mode) {
    {
        std::lock_guard lock(mutex_);
        if (!checkConfigurable("setWhiteBalanceMode", contains(capabilities_.whiteBalanceModes, mode))) return;
        whiteBalanceMode_ = mode;
    }
    // Runs after mutex_ is released, as in setFocusMode.
    if (mode != CaptureWhiteBalanceMode::Locked) startAdjustment(Adjustment::WhiteBalance);
}

bool CaptureDevice::isAdjustingWhiteBalance() const {
    return readLocked(mutex_, adjusting_[static_cast<int>(Adjustment::WhiteBalance)]);
}

// An adjustment reports YES at once and NO after kAdjustmentDuration; a new one started meanwhile
// extends it (only the latest schedules the end).
void CaptureDevice::startAdjustment(Adjustment adjustment) {
    const int index = static_cast<int>(adjustment);
    std::uint64_t generation;
    bool wasAdjusting;
    {
        std::lock_guard lock(mutex_);
        // Each start gets a new number, and its timer carries it. If one starts at 0 s and the
        // next at 0.2 s, the timer at 0.3 s finds a newer number and does nothing; the one at 0.5
        // s ends the adjustment.
        generation = ++adjustmentGeneration_[index];
        wasAdjusting = adjusting_[index];
        adjusting_[index] = true;
    }
    // Observers hear only of the change from false to true, not of an extension. They are called
    // without mutex_, since they may read the device's getters.
    if (!wasAdjusting) postChange(kAdjustingKeys[index], false, true);
    // A pending timer holds the device weakly, so it doesn't keep it alive. The pointer is to the
    // base class Object, hence the cast in the closure.
    std::weak_ptr<Object> weak = weak_from_this();
    dispatch::DispatchQueue::global()->after(kAdjustmentDuration, [weak, adjustment, generation] {
        if (auto self = weak.lock()) static_cast<CaptureDevice*>(self.get())->finishAdjustment(adjustment, generation);
    });
}

void CaptureDevice::finishAdjustment(Adjustment adjustment, std::uint64_t generation) {
    const int index = static_cast<int>(adjustment);
    {
        std::lock_guard lock(mutex_);
        // Returns for a timer overtaken by a newer adjustment, so the end is posted once.
        if (adjustmentGeneration_[index] != generation || !adjusting_[index]) return;
        adjusting_[index] = false;
    }
    // Posted outside the block above, so an observer that calls a getter doesn't deadlock.
    postChange(kAdjustingKeys[index], true, false);
}

// Sends a change to this device's own observers: the key path serves as the notification's name,
// and the old and new values travel in its dictionary. Must be called without mutex_.
void CaptureDevice::postChange(const char* keyPath, Value oldValue, Value newValue) {
    foundation::Dictionary change{{kKeyValueChangeKindKey, 1},
                                  {kKeyValueChangeOldKey, std::move(oldValue)},
                                  {kKeyValueChangeNewKey, std::move(newValue)}};
    observers_->post(keyPath, this, std::move(change));
}

// ---- Zoom, low light, subject area ----

float CaptureDevice::videoZoomFactor() const { return readLocked(mutex_, zoomFactor_); }

void CaptureDevice::setVideoZoomFactor(float factor) {
    std::lock_guard lock(mutex_);
    // From 1 to the active format's limit, and exactly 1 if that limit is lower. A factor outside
    // is refused here, while a format change caps it instead.
    const bool inRange = factor >= 1.0f && factor <= std::max(1.0f, activeFormat_.videoMaxZoomFactor);
    if (!checkConfigurable("setVideoZoomFactor", inRange)) return;
    zoomFactor_ = factor;
}

bool CaptureDevice::isLowLightBoostSupported() const {
    return readLocked(mutex_, capabilities_.lowLightBoostSupported);
}

// The stand-in's scenes are never dark enough for the boost to switch on.
bool CaptureDevice::isLowLightBoostEnabled() const { return false; }

bool CaptureDevice::automaticallyEnablesLowLightBoostWhenAvailable() const {
    return readLocked(mutex_, autoLowLightBoost_);
}

void CaptureDevice::setAutomaticallyEnablesLowLightBoostWhenAvailable(bool enables) {
    std::lock_guard lock(mutex_);
    // Checked even when switching off, so a camera without the boost refuses both values.
    if (!checkConfigurable("setAutomaticallyEnablesLowLightBoostWhenAvailable", capabilities_.lowLightBoostSupported)) {
        return;
    }
    autoLowLightBoost_ = enables;
}

bool CaptureDevice::isSubjectAreaChangeMonitoringEnabled() const { return readLocked(mutex_, subjectAreaMonitoring_); }

void CaptureDevice::setSubjectAreaChangeMonitoringEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    // Any device accepts this, so only the configuration lock is checked.
    if (!holdsLock("setSubjectAreaChangeMonitoringEnabled")) return;
    subjectAreaMonitoring_ = enabled;
}

bool CaptureDevice::reportSubjectAreaChange() {
    // The getter has released mutex_ before the notification is posted, so receivers can use the
    // device. The result tells whether one was sent.
    if (!isSubjectAreaChangeMonitoringEnabled()) return false;
    // Goes to the default centre for all listeners, unlike postChange. shared_from_this needs the
    // device to be owned by a shared_ptr, as those made in devices() are.
    foundation::NotificationCenter::defaultCenter().post(
        foundation::Notification::withObject(kAVCaptureDeviceSubjectAreaDidChangeNotification, shared_from_this()));
    return true;
}

void CaptureDevice::reportDeviceMoved() {
    // Devices that aren't monitoring ignore the call, so it can go to the whole list, microphone
    // included.
    for (const auto& device : devices()) device->reportSubjectAreaChange();
}

// ---- Observation, source, capabilities ----

foundation::ObserverToken CaptureDevice::addObserverForKeyPath(std::string keyPath, ChangeObserver observer) {
    // The centre belongs to this device, so the same key path on another device isn't heard here.
    return observers_->addObserver(std::move(keyPath), nullptr,
                                   [observer = std::move(observer)](const foundation::Notification& note) {
                                       // Calling an empty std::function would throw, so an empty
                                       // observer is passed over.
                                       if (observer) observer(note.userInfo);
                                   });
}

std::shared_ptr<FrameSource> CaptureDevice::frameSource() const {
    // Held while the source is made, so two threads asking at once get the same one.
    std::lock_guard lock(mutex_);
    // A source set by setFrameSource wins over the environment, and this comes before the media
    // type check, so a microphone given one returns it.
    if (frameSource_) return frameSource_;
    if (!hasMediaType(kAVMediaTypeVideo)) return nullptr;
    // The default, made on first use: the webcam ("v4l2:DEVICE") or the photo or folder named by
    // the environment, else the scene.
    if (const char* path = std::getenv("SNAPORA_CAMERA_SOURCE"); path && *path) {
        const std::string value = path;
        static constexpr std::string_view kWebcamPrefix = "v4l2:";
        if (value.starts_with(kWebcamPrefix)) {
            const std::string device = value.substr(kWebcamPrefix.size());
            // "v4l2:/dev/video2" opens /dev/video2; "v4l2:" with nothing after it takes the
            // default device.
            frameSource_ = V4L2FrameSource::shared(device.empty() ? V4L2FrameSource::kDefaultDevice : device);
        } else {
            frameSource_ = std::make_shared<PhotoFrameSource>(value);
        }
    } else {
        // Any position but Front gets the back camera's scene.
        frameSource_ = std::make_shared<SyntheticFrameSource>(position_ == CaptureDevicePosition::Front
                                                                       ? SyntheticFrameSource::Camera::Front
                                                                       : SyntheticFrameSource::Camera::Back);
    }
    // The source is kept, so later changes to the environment variable have no effect on this
    // device while it is set.
    return frameSource_;
}

void CaptureDevice::setFrameSource(std::shared_ptr<FrameSource> source) {
    {
        std::lock_guard lock(mutex_);
        // A null source brings back the default: the next frameSource() call makes it anew.
        frameSource_ = std::move(source);
    }
    // Both values are empty, so an observer learns only that the source changed and must call
    // frameSource() for it. It may do so, as mutex_ is free again.
    postChange(kFrameSourceKey, Value(), Value());
}

CaptureDeviceCapabilities CaptureDevice::capabilities() const { return readLocked(mutex_, capabilities_); }

// Replaces the features without a configuration lock and brings the settings in line with them, so
// that no mode or format remains that the new set lacks.
void CaptureDevice::setCapabilitiesForTesting(CaptureDeviceCapabilities capabilities) {
    std::lock_guard lock(mutex_);
    capabilities_ = std::move(capabilities);
    if (auto high = formatForPresetLocked(kAVCaptureSessionPresetHigh)) {
        activeFormat_ = *high;
    } else if (!capabilities_.formats.empty()) {
        activeFormat_ = capabilities_.formats.front();
    } else {
        // With no formats left the old one must not stay active.
        activeFormat_ = CaptureDeviceFormat{};
    }
    resetFrameDurationsLocked();
    // Keeps the current mode if it is still listed, else takes the first one listed, else the
    // fallback. A camera in continuous focus that is given only Locked ends in Locked. No
    // adjustment starts.
    auto firstOr = [](const auto& modes, auto current, auto fallback) {
        if (contains(modes, current)) return current;
        return modes.empty() ? fallback : modes.front();
    };
    focusMode_ = firstOr(capabilities_.focusModes, focusMode_, CaptureFocusMode::Locked);
    exposureMode_ = firstOr(capabilities_.exposureModes, exposureMode_, CaptureExposureMode::Locked);
    whiteBalanceMode_ = firstOr(capabilities_.whiteBalanceModes, whiteBalanceMode_, CaptureWhiteBalanceMode::Locked);
    if (!capabilities_.hasFlash) flashMode_ = CaptureFlashMode::Off;
    if (!capabilities_.hasTorch) torchMode_ = CaptureTorchMode::Off;
    // Brought into the new range rather than reset: a bias of 2 becomes 1 when the range is -1 to
    // 1.
    exposureTargetBias_ =
        std::clamp(exposureTargetBias_, capabilities_.minExposureTargetBias, capabilities_.maxExposureTargetBias);
}

}  // namespace platform::capture
