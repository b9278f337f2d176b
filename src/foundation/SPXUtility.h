#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"

// SPXUtility: the device facts, capability gates, OS version tests and small shared services
// (screen geometry, authorisation, temporary files, disk space, languages) that every area asks.
// A namespace of free functions: other areas add their own members in "SPXUtility+Area.h"
// headers of their folders.
//
// The hardware model, system version and physical memory come from the device profile
// (platform::foundation::DeviceProfile) and are read once per process; the face-rectangle flag
// is decided once. resetForTesting() forgets all four so a test can switch profiles.
// Every member may be called from any thread.
// Tests: tests/foundation/SPXUtilityDeviceTest.cpp, tests/foundation/SPXUtilityToolboxTest.cpp

// Device type code, made from the hardware model (0 unknown, 1 simulator, 2-11 phones,
// 12-16 pod players, 17-23 tablets).
using SPXDeviceType = std::uint8_t;

// Performance class of a device type.
enum SPXDevicePerformanceType : int {
    SPXDevicePerformanceTypeLow = 0,
    SPXDevicePerformanceTypeMiddle = 1,
    SPXDevicePerformanceTypeHigh = 2,
};

// Language keys of the application's language choice; languageCodeWithLanguageKey gives codes.
enum SPXLanguageKey : int {
    SPXLanguageKeyJapanese = 0,            // "ja"
    SPXLanguageKeyKorean = 1,              // "ko"
    SPXLanguageKeyEnglish = 2,             // "en"
    SPXLanguageKeyChineseSimplified = 3,   // "zh-Hans"
    SPXLanguageKeyChineseTraditional = 4,  // "zh-Hant"
    SPXLanguageKeyThai = 5,                // "th"
    SPXLanguageKeyFrench = 6,              // "fr"
    SPXLanguageKeySpanish = 7,             // "es"
    SPXLanguageKeyPortuguesePortugal = 8,  // "pt-PT"
    SPXLanguageKeyPortuguese = 9,          // "pt"
    SPXLanguageKeyIndonesian = 10,         // "id"
    SPXLanguageKeyRussian = 11,            // "ru"
    SPXLanguageKeyGerman = 12,             // "de"
    SPXLanguageKeyHindi = 13,              // "hi"
    SPXLanguageKeyItalian = 14,            // "it"
    SPXLanguageKeyMalay = 15,              // "ms"
    SPXLanguageKeyVietnamese = 16,         // "vi"
    SPXLanguageKeyCount = 17,
};

namespace SPXUtility {

using platform::graphics::CGFloat;

// ---- Device facts ----

// The hardware model string ("iPhone7,2"); nullopt when it cannot be read.
std::optional<std::string> machine();
SPXDeviceType deviceType();
// The marketing name ("iPhone 6"); "Unknown" for models outside the table.
std::string deviceModel();
// 0 no camera; 1/2 front only without/with flash; 3/4 back only without/with flash;
// 5 both without flash; 6 front without, back with flash; 7 front with, back without; 8 both with.
int cameraSupportType();
// Physical memory in bytes (64-bit, so hosts above 4 GiB are counted right).
std::uint64_t getHardwareMemory();
bool isHardwareMemoryOver1GB();    // above 1,000,000,000 bytes
bool isHardwareMemoryOver512MB();  // above 500,000,000 bytes
SPXDevicePerformanceType getDevicePerformanceType();
std::string getCurrentDeviceSystemVersion();

// ---- Capability gates (sets of device types) ----

bool isLiveStampSupport();
bool isAvailableLiveDeco();
bool isAvailableExposure();
bool isLiveFilterShortcutAvailableDevice();
bool isProgressBarShowDevice();
bool isAvailableAllLiveFilter();
bool isUseCameraDelayLoading();
bool isAvailableAutoOutfocus();
bool isOutfocusButtonEnable();
// Decided at the first call and remembered for the process.
bool isAdjustFaceRect();
bool isAvailableCropImage2560Size();
bool isMaintainLiveStampHistory();
bool isAvailableDeviceExposure();
bool isAvailableALAssetFullResolutionImage(platform::graphics::Size size);
// The device has a camera the image picker can use.
bool isCameraSupport();
// The settings' country code is "jp", "th" or "tw".
bool isDefaultStartModeHome();

// ---- OS version tests (numeric comparison of the system version) ----

bool isOSVersionOverIOS7();            // >= 7.0
bool isOSVersionOverIOS7_0_1();        // >= 7.0.1
bool isOSVersionOverIOS7_1_0();        // >= 7.1
bool isOSVersionOver7_0Under7_0_3();   // >= 7.0 and < 7.0.3
bool isOSVersionAbove7_0Below7_0_3();  // >= 7.0 and <= 7.0.3
bool isOSVersion7_x_x();               // >= 7.0 and < 7.1
bool isOSVersionOverIOS8();            // >= 8.0
bool isOSVersion8_0_x();               // >= 8.0 and < 8.1
bool isOSVersion9();                   // >= 9.0

// ---- Screen ----

// The main screen's bounds in portrait orientation, in points: (0, 0, width, height).
platform::graphics::Rect screenBoundsFixedToPortraitOrientation();
CGFloat screenWidth();
CGFloat screenHeight();
// Width and height times the screen scale.
platform::graphics::Size screenSizeInPixel();
bool isHighResolutionScreen();
// 20 for a normal status bar on iOS 7 and later, 0 for the 40-point in-call bar, 40 for a
// device without one; before iOS 7 the same minus 20. 0 while the application hides the bar.
CGFloat statusBarHeight();

// ---- Orientation ----

// Device rotation 1-4 to the interface orientation mask 2, 4, 8, 16; any other value gives 2.
unsigned long traslateOrientationMaskFromDeviceRotation(long rotation);
// The rotation itself for 1 to 4, else 1.
long traslateOrientationFromDeviceRotation(long rotation);
// 2 gives pi, 3 pi/2, 4 -pi/2, any other value 0 (radians).
float invertAngleFromDeviceRotation(long rotation);
// 2 gives (x, -y), 3 (y, -x), 4 (-y, x), else the point.
platform::graphics::Point transformPoint_forInterfaceOrientation(platform::graphics::Point point, long orientation);
// Origin and size components each differ by at most 0.5 point.
bool isAlmostSameRect_withRect(const platform::graphics::Rect& a, const platform::graphics::Rect& b);

// ---- Authorisation ----

// 0 undecided, 1 restricted, 2 denied, 3 authorised (always 2 without a camera).
long cameraAuthStatus();
// cameraAuthStatus; while undecided it also asks for video access and posts
// "kAVAuthorizationDeterminedVideoCheckNotification" when the user has answered.
long cameraAuthStatusWithRequest();
bool isAvaiableCamera();
// YES when the photo library is authorised. While the user has not decided, a caller off the
// main thread waits for the decision; on the main thread (which the prompt itself needs) the
// answer is NO until the decision is made.
bool isAvailableAccessPhotoAlbum();
// Location: the authorisation status 0 undecided, 1 restricted, 2 denied, 3 always,
// 4 while in use; and whether location services are on at all.
int locationAuthStatus();
bool isLocationServicesEnabled();

// ---- Image sizes ----

// Scaled so the longer side is maxLength, each side truncated; unchanged when already within.
platform::graphics::Size getSize_withMaxLength(platform::graphics::Size size, CGFloat maxLength);
// Width / height above 16:9 or below 9:16.
bool isImageSizeRatioOverLimit(platform::graphics::Size size);

// ---- Temporary and home background files ----

// Caches/saveSourceImage/saveSourceImage.dat
std::string sourceImageFullPath();
// Caches/editSourceImage/editSourceImage<seconds since 2001>.dat, a new name on each call.
std::string editSourceImageFullPath();
// Caches/beautyTemp/beautyTempImage<index>.dat
std::string beautySourceImageFullPath(long index);
// Documents/HomeBackground/Tumbo.dat, .../HomeBackgroundFiltered/..., .../HomeBackgroundThumbnail/...
std::string homeBackgroundImageFullPath();
std::string homeBackgroundFilteredImageFullPath();
std::string homeBackgroundThumbnailImageFullPath();
// Each removes its file's folder with everything in it.
void removeHomeBackgroundImage();
void removeHomeBackgroundFilteredImage();
void removeHomeBackgroundThumbnailImage();

// ---- Disk and languages ----

// Free bytes of the file system holding the documents folder; 0 when it cannot be asked.
std::uint64_t getAvailableDiskSpaceByte();
std::uint64_t getAvailableDiskSpaceKByte();
std::uint64_t getAvailableDiskSpaceMByte();
// The code of a language key; "en" for any value outside 0-16.
std::string languageCodeWithLanguageKey(long languageKey);

// Forgets the facts read once per process (model, version, memory, face-rectangle flag).
void resetForTesting();

}  // namespace SPXUtility
