// The phone this process stands for: model, system version, memory, screen, cameras, carrier,
// permissions, locale and free space, from defaults, the configuration file and SNAPORA_* variables.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::foundation {

// One camera of the device.
struct CameraDevice {
    enum class Position { Back, Front };
    Position position = Position::Back;
    bool hasFlash = false;

    friend bool operator==(const CameraDevice&, const CameraDevice&) = default;
};

// platform::foundation::DeviceProfile: the phone this process pretends to be. It stands in for
// the kernel's hardware queries ("hw.machine", physical memory), the device class (system name
// and version), the main screen and status bar, the capture devices, the telephony carrier and
// the permission states of camera, photo library and location.
//
// Defaults (a phone of the time): model "iPhone7,2", "iPhone OS" "8.4", a 320 x 568 point
// screen at scale 2, a 20-point status bar, a back camera with flash and a front camera without,
// no carrier, location services on, and camera, photos and location already allowed (3, 3, 4).
// Physical memory follows the model (1 GiB for the iPhone 5 and later and the iPad Air, 512 MiB
// for the iPhone 4 and 4S, ...); models outside that table, the simulator included, report the
// host's memory.
//
// Each value can be changed, later sources winning:
// 1. The JSON file at SNAPORA_CONFIG (default $XDG_CONFIG_HOME/snapora/config.json, i.e.
//    ~/.config/snapora/config.json). A missing file gives the defaults; a damaged file gives the
//    defaults and one log line; a key of the wrong type is ignored with one log line. Keys:
//      "deviceModel" text, "systemName" text, "osVersion" text, "memory" bytes,
//      "screen" {"width", "height", "scale"} or a text "375x667@2", "statusBarHeight" points,
//      "cameras" [{"position": "back"|"front", "flash": bool}], "carrierCountry" text or null,
//      "locationServicesEnabled" bool, "locationAuthorization" 0-4, "locationAccessAnswer" 0-4,
//      "cameraAuthorization" 0-3, "cameraAccessAnswer" bool,
//      "photoLibraryAuthorization" 0-3, "photoLibraryAccessAnswer" 0-3,
//      "maxTextureSize" pixels (the GPU's largest texture side; the driver's own limit caps it),
//      "deviceIdentifier" text, "push" "available"|"unavailable", "location" "LAT,LON,ALT" or null,
//      "freeDiskBytes" bytes or null.
//    (Other keys, such as the locale's "languages", belong to other readers and are ignored.)
// 2. Environment variables (a value that cannot be read is ignored with one log line):
//      SNAPORA_DEVICE_MODEL       hardware model, e.g. "iPhone5,2"; "" means it cannot be read
//      SNAPORA_OS_VERSION         system version, e.g. "7.1"
//      SNAPORA_MEMORY             physical memory in bytes
//      SNAPORA_SCREEN             "WIDTHxHEIGHT@SCALE" in points, e.g. "375x667@2"
//      SNAPORA_STATUS_BAR_HEIGHT  status bar height in points (0 hidden, 40 during a call)
//      SNAPORA_CAMERAS            "back+flash,front", "back", "front+flash" or "none"
//      SNAPORA_CARRIER_COUNTRY    carrier country code, e.g. "jp"; "" for none
//      SNAPORA_LOCATION_SERVICES  "0" or "1"
//      SNAPORA_LOCATION_AUTH, SNAPORA_CAMERA_AUTH, SNAPORA_PHOTOS_AUTH   status numbers
//      SNAPORA_CAMERA_ANSWER      "0" or "1": the user's answer when camera access is asked
//      SNAPORA_PHOTOS_ANSWER, SNAPORA_LOCATION_ANSWER                    status numbers
//      SNAPORA_MAX_TEXTURE_SIZE   the GPU's largest texture side in pixels, e.g. "2048"
//      SNAPORA_DEVICE_IDENTIFIER  the device's own identifier (push tokens derive from it)
//      SNAPORA_PUSH               "available" or "unavailable" (push registration fails)
//      SNAPORA_LOCATION           "LAT,LON,ALT": the fix the location hardware reports; "" none
//      SNAPORA_FREE_DISK_BYTES    the free space the file system reports, in bytes; "" the real one
// 3. update(): changes made while the process runs (a permission the user just answered).
// 4. overrideForTesting(): a whole profile set by a test.
// Thread-safe; current() answers a copy.
// Tests: tests/platform/foundation/DeviceProfileTest.cpp
struct DeviceProfile {
    // A position the location hardware reports (degrees and metres above sea level).
    struct LocationFix {
        double latitude = 0;
        double longitude = 0;
        double altitude = 0;
        friend bool operator==(const LocationFix&, const LocationFix&) = default;
    };

    std::string hardwareModel = "iPhone7,2";
    std::string systemName = "iPhone OS";
    std::string systemVersion = "8.4";
    std::uint64_t physicalMemory = 0;  // bytes; 0 in a bare record means "by the model"
    float screenWidth = 320;           // points, portrait
    float screenHeight = 568;
    float screenScale = 2;
    float statusBarHeight = 20;  // the bar's frame height; 0 when hidden
    std::vector<CameraDevice> cameras{{CameraDevice::Position::Back, true}, {CameraDevice::Position::Front, false}};
    std::optional<std::string> carrierCountry;
    bool locationServicesEnabled = true;
    int locationAuthorizationStatus = 4;      // 0 undecided, 1 restricted, 2 denied, 3 always, 4 in use
    int locationAccessAnswer = 4;             // the status the user picks when asked
    int cameraAuthorizationStatus = 3;        // 0 undecided, 1 restricted, 2 denied, 3 authorised
    bool cameraAccessAnswer = true;           // YES: the user allows the camera when asked
    int photoLibraryAuthorizationStatus = 3;  // 0 undecided, 1 restricted, 2 denied, 3 authorised
    int photoLibraryAccessAnswer = 3;
    int maxTextureSize = 4096;  // the GPU's largest texture side in pixels (a phone's of the time)
    // The device's own identifier; by default the host's machine id (or a fixed text without one).
    std::string deviceIdentifier;
    bool remoteNotificationsAvailable = true;  // NO: push registration fails
    std::optional<LocationFix> locationFix;     // nothing: the hardware has no fix to report
    std::optional<std::uint64_t> freeDiskBytes;  // nothing: the file system's real free space

    // The profile in force (defaults, file, environment, updates, test override).
    static DeviceProfile current();
    // Changes the profile in force for the rest of the process (or until a reset). The change
    // runs under the profile's lock and must not call back into DeviceProfile.
    static void update(const std::function<void(DeviceProfile&)>& change);
    // Replaces the profile in force; a physicalMemory of 0 is filled in from the model.
    static void overrideForTesting(DeviceProfile profile);
    // Forgets overrides and updates; the next current() reads the file and environment again.
    static void resetForTesting();

    // The user answers a permission prompt: an undecided status (0) becomes the configured
    // answer (camera: 3 allowed or 2 denied; photos: photoLibraryAccessAnswer) and stays so for
    // the process. A decided status is left as it is. Answers the status afterwards.
    static int requestCameraAccess();
    static int requestPhotoLibraryAccess();

    // Defaults, then the configuration file, then the environment.
    static DeviceProfile load();
    // The memory a model had, or the host's memory for a model outside the table.
    static std::uint64_t defaultMemoryForModel(std::string_view model);
    // The configuration file's path (SNAPORA_CONFIG or the XDG default).
    static std::string configurationPath();

    bool hasCameraAt(CameraDevice::Position position) const;
    // "LAT,LON,ALT" (altitude optional, 0 without it); nothing when it does not read as one, or
    // when a latitude or longitude is out of range.
    static std::optional<LocationFix> parseLocationFix(std::string_view text);
};

}  // namespace platform::foundation
