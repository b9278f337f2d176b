/*
 * Answers questions about the device, screen, OS, permissions, paths and disk space, largely by
 * asking the platform at the moment of the call. The model, version, memory and face-rectangle
 * flag are instead kept in one shared record behind a mutex. The model string runs through a rule
 * table to a small type number, and the performance class and many capability gates are set tests
 * on that number. The version tests share one numeric comparison with the remembered version.
 * Callers need no set order, but a helper that takes the mutex must not be called while it is
 * held.
 */
#include "foundation/SPXUtility.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <thread>

#include "foundation/SPXSettings.h"
#include "foundation/UIDeviceSPXAdditions.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StringCompare.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/ui/Application.h"

using platform::foundation::DeviceProfile;
using platform::foundation::FileManager;
using platform::foundation::Sandbox;
using platform::foundation::stringByAppendingPathComponent;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace SPXUtility {
namespace {

// ---- Facts read once per process ----

struct Facts {
    // Guards the fields below. It is not recursive, so code holding it must not call
    // rememberedModel, rememberedVersion or anything built on them, such as deviceType.
    std::mutex mutex;
    // Tells "not asked yet" from "asked and got nothing": an empty answer leaves model unset, and
    // without this flag the query would run again on each call.
    bool modelRead = false;
    std::optional<std::string> model;
    std::optional<std::string> version;
    std::optional<std::uint64_t> memory;
    // Optional so that a remembered false differs from no decision yet.
    std::optional<bool> adjustFaceRect;
};

// The record is built at the first call, which C++ makes thread-safe, so the functions here also
// work during the static initialisation of other files.
Facts& facts() {
    static Facts value;
    return value;
}

// Returns a copy, so the caller's string stays valid after the lock is released, even if
// resetForTesting clears the stored one.
std::optional<std::string> rememberedModel() {
    Facts& f = facts();
    std::lock_guard lock(f.mutex);
    if (!f.modelRead) {
        f.modelRead = true;
        // An empty model stands for a failed kernel query: every test on it fails (type 0).
        std::string model = DeviceProfile::current().hardwareModel;
        if (!model.empty()) f.model = std::move(model);
    }
    return f.model;
}

std::string rememberedVersion() {
    Facts& f = facts();
    std::lock_guard lock(f.mutex);
    // The profile is read while the lock is held, so two threads making the first call cannot
    // store different versions.
    if (!f.version) f.version = DeviceProfile::current().systemVersion;
    return *f.version;
}

// ---- The device table ----

struct ModelRule {
    // Is compares the whole string, Begins only its start. The prefixes in the table end with the
    // comma, so "iPhone3," cannot match a model such as "iPhone30,1".
    enum class Match { Is, Begins };
    Match match;
    std::string_view model;
    SPXDeviceType type;
    // The marketing name; for a prefix rule it belongs only to namedModel.
    std::string_view name;
    // When empty, the name holds for whatever the rule matches: "iPhone6,1" and "iPhone6,2" are
    // both "iPhone 5S".
    std::string_view namedModel = {};
};

// Tested in this order; the first matching rule decides.
constexpr ModelRule kModelRules[] = {
    {ModelRule::Match::Is, "iPhone1,1", 2, "iPhone 1G"},
    {ModelRule::Match::Is, "iPhone1,2", 3, "iPhone 3G"},
    {ModelRule::Match::Is, "iPhone2,1", 4, "iPhone 3GS"},
    {ModelRule::Match::Begins, "iPhone3,", 5, "iPhone 4", "iPhone3,1"},
    {ModelRule::Match::Begins, "iPhone4,", 6, "iPhone 4S", "iPhone4,1"},
    {ModelRule::Match::Is, "iPhone5,1", 7, "iPhone 5"},
    {ModelRule::Match::Is, "iPhone5,2", 7, "iPhone 5"},
    {ModelRule::Match::Is, "iPhone5,3", 8, "iPhone 5C"},
    {ModelRule::Match::Is, "iPhone5,4", 8, "iPhone 5C"},
    {ModelRule::Match::Begins, "iPhone6,", 9, "iPhone 5S"},
    {ModelRule::Match::Is, "iPhone7,1", 11, "iPhone 6 Plus"},
    {ModelRule::Match::Is, "iPhone7,2", 10, "iPhone 6"},
    {ModelRule::Match::Is, "iPod1,1", 12, "iPod Touch 1G"},
    {ModelRule::Match::Is, "iPod2,1", 13, "iPod Touch 2G"},
    {ModelRule::Match::Is, "iPod3,1", 14, "iPod Touch 3G"},
    {ModelRule::Match::Is, "iPod4,1", 15, "iPod Touch 4G"},
    {ModelRule::Match::Begins, "iPod5,", 16, "iPod Touch 5G", "iPod5,1"},
    {ModelRule::Match::Begins, "iPad1,", 17, "iPad 1G"},
    {ModelRule::Match::Is, "iPad2,1", 18, "iPad 2G"},
    {ModelRule::Match::Is, "iPad2,2", 18, "iPad 2G"},
    {ModelRule::Match::Is, "iPad2,3", 18, "iPad 2G"},
    {ModelRule::Match::Is, "iPad2,4", 18, "iPad 2G"},
    {ModelRule::Match::Begins, "iPad2,", 19, "iPad mini 1G"},
    {ModelRule::Match::Is, "iPad4,4", 20, "iPad mini 2G"},
    {ModelRule::Match::Is, "iPad4,5", 20, "iPad mini 2G"},
    {ModelRule::Match::Is, "iPad3,1", 21, "iPad 3G"},
    {ModelRule::Match::Is, "iPad3,2", 21, "iPad 3G"},
    {ModelRule::Match::Is, "iPad3,3", 21, "iPad 3G"},
    {ModelRule::Match::Is, "iPad3,4", 22, "iPad 4G"},
    {ModelRule::Match::Is, "iPad3,5", 22, "iPad 4G"},
    {ModelRule::Match::Is, "iPad3,6", 22, "iPad 4G"},
    {ModelRule::Match::Begins, "iPad4,", 23, "iPad Air"},
    {ModelRule::Match::Is, "i386", 1, "iPhone Simulator"},
    {ModelRule::Match::Is, "x86_64", 1, "iPhone Simulator"},
};

// The result points into the constant table, so it stays valid for the whole run. It is null for
// an unread model and for one that no rule matches.
const ModelRule* ruleForModel(const std::optional<std::string>& model) {
    if (!model) return nullptr;
    // Order matters where an exact rule and a prefix overlap: "iPad2,1" stops at its own rule with
    // type 18, while "iPad2,5" passes the four exact rules and reaches the prefix "iPad2," with
    // type 19. With the prefix first, both would be 19.
    for (const ModelRule& rule : kModelRules) {
        const bool matches = rule.match == ModelRule::Match::Is ? *model == rule.model : model->starts_with(rule.model);
        if (matches) return &rule;
    }
    return nullptr;
}

bool typeIn(std::initializer_list<int> types) {
    const int type = deviceType();
    for (int t : types) {
        if (t == type) return true;
    }
    return false;
}

// Both ends belong to the range.
bool typeBetween(int low, int high) {
    const int type = deviceType();
    return type >= low && type <= high;
}

// ---- OS versions ----

int compareVersion(std::string_view other) {
    // The parts are compared as numbers, so "10.0" ranks above "9.0", where a plain text
    // comparison would rank it below. Callers use only the sign of the result.
    return platform::foundation::compareNumeric(rememberedVersion(), other);
}
bool atLeast(std::string_view version) { return compareVersion(version) >= 0; }
bool below(std::string_view version) { return compareVersion(version) < 0; }

// ---- Files ----

constexpr const char* kSourceImageFolder = "saveSourceImage";
constexpr const char* kEditSourceImageFolder = "editSourceImage";
constexpr const char* kBeautyTempFolder = "beautyTemp";
// The three home background folders share this file name, so the folder alone tells their images
// apart.
constexpr const char* kHomeBackgroundFile = "Tumbo.dat";

// The parts appended to one string. (Written as std::string(kFolder) + "/name", GCC 12 wrongly
// warns that moving the temporary reads past its inline buffer.)
template <typename... Parts>
std::string joined(std::string_view first, const Parts&... parts) {
    // The parts are appended from left to right with nothing put between them, so callers supply
    // the "/" themselves.
    std::string path(first);
    (path.append(parts), ...);
    return path;
}

std::string inCaches(std::string_view relative) {
    return stringByAppendingPathComponent(Sandbox::current().caches(), relative);
}

std::string inDocuments(std::string_view relative) {
    return stringByAppendingPathComponent(Sandbox::current().documents(), relative);
}

// "%.0f" of the seconds since the reference date: the time stamp of file names.
std::string timeStamp(double seconds) {
    // "%.0f" writes no exponent, so a present-day stamp takes about nine digits and fits easily.
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", seconds);
    return text;
}

// A folder that does not exist is passed over. The result of the removal is dropped, so callers
// are not told whether it succeeded.
void removeFolder(const std::string& folder) {
    FileManager& files = FileManager::defaultManager();
    if (files.fileExistsAtPath(folder)) (void)files.removeItemAtPath(folder);
}

}  // namespace

// ---- Device facts ----

std::optional<std::string> machine() { return rememberedModel(); }

// Type 0 covers both an unread and an unlisted model. It passes the gates written as "not one of
// these types" and fails those that list the admitted types, unless 0 is listed, as in
// isAdjustFaceRect.
SPXDeviceType deviceType() {
    const ModelRule* rule = ruleForModel(rememberedModel());
    return rule ? rule->type : 0;
}

std::string deviceModel() {
    const std::optional<std::string> model = rememberedModel();
    const ModelRule* rule = ruleForModel(model);
    if (!rule) return "Unknown";
    // A rule was found, so the model is present and may be dereferenced. "iPhone3,1" gives "iPhone
    // 4", while "iPhone3,3" has the same type 5 but gives "Unknown".
    if (!rule->namedModel.empty() && *model != rule->namedModel) return "Unknown";
    return std::string(rule->name);
}

// First gathers all cameras into four flags, then turns the flags into one code. One camera with a
// flash is enough for its side, and any position other than Back counts as front.
int cameraSupportType() {
    bool back = false, backFlash = false, front = false, frontFlash = false;
    for (const auto& camera : DeviceProfile::current().cameras) {
        if (camera.position == platform::foundation::CameraDevice::Position::Back) {
            back = true;
            backFlash = backFlash || camera.hasFlash;
        } else {
            front = true;
            frontFlash = frontFlash || camera.hasFlash;
        }
    }
    if (!front && !back) return 0;
    if (front && !back) return frontFlash ? 2 : 1;
    if (back && !front) return backFlash ? 4 : 3;
    if (!frontFlash && !backFlash) return 5;
    if (!frontFlash && backFlash) return 6;
    if (frontFlash && !backFlash) return 7;
    return 8;
}

std::uint64_t getHardwareMemory() {
    Facts& f = facts();
    {
        std::lock_guard lock(f.mutex);
        if (f.memory) return *f.memory;
    }
    // The query runs without the lock, so two threads may both make it. The first to store its
    // answer wins, and both return that stored value.
    const std::uint64_t memory = UIDeviceSPXAdditions::getHardwareMemory();
    std::lock_guard lock(f.mutex);
    if (!f.memory) f.memory = memory;
    return *f.memory;
}

// The limit is decimal, so a device reporting 1 GiB, 1,073,741,824 bytes, counts as over, while
// exactly 1,000,000,000 does not.
bool isHardwareMemoryOver1GB() { return getHardwareMemory() > 1000000000ull; }
bool isHardwareMemoryOver512MB() { return getHardwareMemory() > 500000000ull; }

// Types 2 to 6 and 12 to 18 are low, and 7, 8 and 19 to 22 middle. The rest are high: 1, 9, 10, 11
// and 23, but also 0, so a model missing from the table is treated as fast.
SPXDevicePerformanceType getDevicePerformanceType() {
    if (typeIn({2, 3, 4, 5, 6}) || typeBetween(12, 18)) return SPXDevicePerformanceTypeLow;
    if (typeIn({7, 8}) || typeBetween(19, 22)) return SPXDevicePerformanceTypeMiddle;
    return SPXDevicePerformanceTypeHigh;
}

std::string getCurrentDeviceSystemVersion() { return rememberedVersion(); }

// ---- Capability gates ----

bool isLiveStampSupport() { return !typeIn({2, 3, 4, 12, 13, 14, 15, 17, 18}); }
// Refuses the types isLiveStampSupport refuses, and type 5 as well.
bool isAvailableLiveDeco() { return !typeIn({2, 3, 4, 5, 12, 13, 14, 15, 17, 18}); }
bool isAvailableExposure() { return isAvailableLiveDeco(); }
bool isLiveFilterShortcutAvailableDevice() { return !typeIn({2, 3, 4, 12, 13, 14, 15, 17}); }
// Lists the same ten types that isAvailableLiveDeco refuses, so the two give opposite answers; a
// type added to one list alone would break that.
bool isProgressBarShowDevice() { return typeIn({2, 3, 4, 5, 12, 13, 14, 15, 17, 18}); }
bool isAvailableAllLiveFilter() { return typeBetween(1, 7) || typeBetween(12, 19) || typeIn({21}); }
// The isProgressBarShowDevice list with type 19 added.
bool isUseCameraDelayLoading() { return typeIn({2, 3, 4, 5, 12, 13, 14, 15, 17, 18, 19}); }
bool isAvailableAutoOutfocus() { return !(typeIn({2, 3, 4, 5}) || typeBetween(12, 19)); }
bool isOutfocusButtonEnable() { return !typeIn({5}); }

bool isAdjustFaceRect() {
    Facts& f = facts();
    {
        std::lock_guard lock(f.mutex);
        if (f.adjustFaceRect) return *f.adjustFaceRect;
    }
    // Worked out between the two locks, because typeIn reaches rememberedModel, which takes the
    // same mutex; doing this under the lock would block the thread on itself.
    const bool adjust = typeIn({0, 1, 10, 11, 23});
    std::lock_guard lock(f.mutex);
    if (!f.adjustFaceRect) f.adjustFaceRect = adjust;
    return *f.adjustFaceRect;
}

bool isAvailableCropImage2560Size() { return getDevicePerformanceType() != SPXDevicePerformanceTypeLow; }
bool isMaintainLiveStampHistory() { return isHardwareMemoryOver1GB(); }
bool isAvailableDeviceExposure() { return isOSVersionOverIOS8(); }

// Each side is tested on its own: 3264 x 2448 passes, 3265 x 100 does not. Type 15 is refused
// whatever the size.
bool isAvailableALAssetFullResolutionImage(Size size) {
    if (deviceType() == 15) return false;
    return size.width <= 3264 && size.height <= 3264;
}

bool isCameraSupport() { return !DeviceProfile::current().cameras.empty(); }

// The match is exact and in lower case; any other code, an empty one included, gives false.
bool isDefaultStartModeHome() {
    const std::string country = SPXSettings::countryCode();
    return country == "jp" || country == "th" || country == "tw";
}

// ---- OS version tests ----

bool isOSVersionOverIOS7() { return atLeast("7.0"); }
bool isOSVersionOverIOS7_0_1() { return atLeast("7.0.1"); }
bool isOSVersionOverIOS7_1_0() { return atLeast("7.1"); }
bool isOSVersionOver7_0Under7_0_3() { return atLeast("7.0") && below("7.0.3"); }
// Differs from the test above only at 7.0.3 itself, which is accepted here.
bool isOSVersionAbove7_0Below7_0_3() { return atLeast("7.0") && compareVersion("7.0.3") <= 0; }
bool isOSVersion7_x_x() { return atLeast("7.0") && below("7.1"); }
bool isOSVersionOverIOS8() { return atLeast("8.0"); }
bool isOSVersion8_0_x() { return atLeast("8.0") && below("8.1"); }
// There is no upper bound, so later major versions pass too.
bool isOSVersion9() { return atLeast("9.0"); }

// ---- Screen ----

Rect screenBoundsFixedToPortraitOrientation() {
    // The profile describes the screen in portrait already: on iOS 8 the fixed coordinate
    // space and on iOS 7 the plain bounds give the same rectangle.
    const DeviceProfile profile = DeviceProfile::current();
    return Rect(0, 0, profile.screenWidth, profile.screenHeight);
}

CGFloat screenWidth() { return screenBoundsFixedToPortraitOrientation().size.width; }
CGFloat screenHeight() { return screenBoundsFixedToPortraitOrientation().size.height; }

Size screenSizeInPixel() {
    const DeviceProfile profile = DeviceProfile::current();
    // A 375 x 667 point screen at scale 2 gives 750 x 1334.
    return Size{profile.screenWidth * profile.screenScale, profile.screenHeight * profile.screenScale};
}

bool isHighResolutionScreen() { return DeviceProfile::current().screenScale > 1; }

// The hidden test has to come first: a bar height of 0 would otherwise run through the formula
// below and give 40 on iOS 7 and later.
CGFloat statusBarHeight() {
    // A hidden bar takes no room: screens laid out below it start at the top.
    if (platform::ui::Application::sharedApplication().isStatusBarHidden()) return 0;
    const DeviceProfile profile = DeviceProfile::current();
    // The bar's frame spans the screen's width; h is its smaller side (0 when hidden).
    const CGFloat h = profile.statusBarHeight > 0 ? std::min(profile.statusBarHeight, profile.screenWidth) : 0;
    // This comes to 40 - h on iOS 7 and later and 20 - h before, so the result shrinks as the bar
    // grows; a 40-point bar gives -20 before iOS 7.
    return isOSVersionOverIOS7() ? 20 - (h - 20) : 0 - (h - 20);
}

// ---- Orientation ----

unsigned long traslateOrientationMaskFromDeviceRotation(long rotation) {
    // The mask is the bit whose number is the rotation: 3 gives 1 << 3, which is 8. Values such as
    // 0 or 5 fall back to the bit of rotation 1.
    switch (rotation) {
    case 1: return 1ul << 1;
    case 2: return 1ul << 2;
    case 3: return 1ul << 3;
    case 4: return 1ul << 4;
    default: return 1ul << 1;
    }
}

long traslateOrientationFromDeviceRotation(long rotation) { return rotation >= 1 && rotation <= 4 ? rotation : 1; }

float invertAngleFromDeviceRotation(long rotation) {
    switch (rotation) {
    case 2: return static_cast<float>(M_PI);
    case 3: return static_cast<float>(M_PI_2);
    case 4: return static_cast<float>(-M_PI_2);
    default: return 0;
    }
}

// Cases 3 and 4 are opposite quarter turns about the origin and undo each other: (10, 4) becomes
// (4, -10) under 3, and 4 turns that back into (10, 4).
Point transformPoint_forInterfaceOrientation(Point point, long orientation) {
    switch (orientation) {
    case 2: return {point.x, -point.y};
    case 3: return {point.y, -point.x};
    case 4: return {-point.y, point.x};
    default: return point;
    }
}

// Closeness does not carry over: x values 0 and 0.5 match, as do 0.5 and 1, but 0 and 1 do not. A
// NaN component makes the answer false.
bool isAlmostSameRect_withRect(const Rect& a, const Rect& b) {
    return std::fabs(a.origin.x - b.origin.x) <= 0.5f && std::fabs(a.origin.y - b.origin.y) <= 0.5f &&
           std::fabs(a.size.width - b.size.width) <= 0.5f && std::fabs(a.size.height - b.size.height) <= 0.5f;
}

// ---- Authorisation ----

long cameraAuthStatus() {
    const bool camera = isCameraSupport();
    // Before iOS 8 no stored permission is consulted: having a camera counts as authorised.
    if (!isOSVersionOverIOS8()) return camera ? 3 : 2;
    if (!camera) return 2;
    return DeviceProfile::current().cameraAuthorizationStatus;
}

// Returns the status from before the request, so the first caller still gets 0. The notification
// carries no answer; its observers have to ask for the status again. Each call made while
// undecided queues another request.
long cameraAuthStatusWithRequest() {
    const long status = cameraAuthStatus();
    if (status == 0) {
        // The platform asks the user and reports the answer later, on a queue of its own.
        platform::dispatch::DispatchQueue::global()->async([] {
            (void)DeviceProfile::requestCameraAccess();
            platform::foundation::NotificationCenter::defaultCenter().post(
                "kAVAuthorizationDeterminedVideoCheckNotification");
        });
    }
    return status;
}

// Undecided counts as no, and asking here does not prompt the user.
bool isAvaiableCamera() { return cameraAuthStatus() == 3; }

bool isAvailableAccessPhotoAlbum() {
    int status = platform::photos::AssetsLibrary::authorizationStatus();
    // The prompt that decides needs the main thread, so the main thread never waits for it: it
    // answers NO now and asks again later. Other threads wait for the decision, as on the phone.
    while (status == 0 && !platform::dispatch::isMainThread()) {
        // Polls with no time limit, so the calling thread stays blocked for as long as the user
        // has not answered, and may notice the answer up to 666 ms late.
        std::this_thread::sleep_for(std::chrono::milliseconds(666));
        status = platform::photos::AssetsLibrary::authorizationStatus();
    }
    return status == 3;
}

int locationAuthStatus() { return DeviceProfile::current().locationAuthorizationStatus; }
bool isLocationServicesEnabled() { return DeviceProfile::current().locationServicesEnabled; }

// ---- Image sizes ----

Size getSize_withMaxLength(Size size, CGFloat maxLength) {
    const double longer = std::max(size.width, size.height);
    // Sizes already within the limit are not enlarged, and the second test keeps a zero or
    // negative length out of the division below.
    if (longer <= maxLength || longer <= 0) return size;
    const double scale = static_cast<double>(maxLength) / longer;
    // 4000 x 3001 with a limit of 1000 has scale 0.25 and gives 1000 x 750, the 750.25 being cut.
    return Size{static_cast<CGFloat>(std::trunc(size.width * scale)), static_cast<CGFloat>(std::trunc(size.height * scale))};
}

bool isImageSizeRatioOverLimit(Size size) {
    const float ratio = size.width / size.height;
    // Exactly 16:9 and 9:16 are within the limits: 1920 / 1080 rounds to the same float as
    // 1.7777778f, and 1080 / 1920 is 0.5625.
    return ratio > 1.7777778f || ratio < 0.5625f;
}

// ---- Temporary and home background files ----

std::string sourceImageFullPath() {
    return inCaches(joined(kSourceImageFolder, "/saveSourceImage.dat"));
}

std::string editSourceImageFullPath() {
    // The name carries the second of the call. Two calls within one second must not name the
    // same file (the second image would overwrite the first), so a stamp already handed out,
    // or a file already there, moves the stamp on by one.
    static std::mutex mutex;
    // Lies below any real stamp, so the first call keeps the clock's second. It lasts only for the
    // process; names from earlier runs are caught by the file test.
    static double lastStamp = -1e300;
    std::lock_guard lock(mutex);
    double stamp = std::round(platform::foundation::Date::now().timeIntervalSinceReferenceDate());
    // Calls at 100.2 and 100.4 both round to 100, so the second gets 101. A clock set back also
    // continues from the last stamp.
    if (stamp <= lastStamp) stamp = lastStamp + 1;
    auto pathFor = [](double s) {
        return inCaches(joined(kEditSourceImageFolder, "/editSourceImage", timeStamp(s), ".dat"));
    };
    while (FileManager::defaultManager().fileExistsAtPath(pathFor(stamp))) stamp += 1;
    // Stored after the search, so the next call starts beyond any names skipped here. This also
    // reserves the name, since no file is created.
    lastStamp = stamp;
    return pathFor(stamp);
}

std::string beautySourceImageFullPath(long index) {
    return inCaches(joined(kBeautyTempFolder, "/beautyTempImage", std::to_string(index), ".dat"));
}

std::string homeBackgroundImageFullPath() { return inDocuments(joined("HomeBackground/", kHomeBackgroundFile)); }
std::string homeBackgroundFilteredImageFullPath() {
    return inDocuments(joined("HomeBackgroundFiltered/", kHomeBackgroundFile));
}
std::string homeBackgroundThumbnailImageFullPath() {
    return inDocuments(joined("HomeBackgroundThumbnail/", kHomeBackgroundFile));
}

// The folder names here repeat those in the path functions above and must change together with
// them, or the removal would miss the image.
void removeHomeBackgroundImage() { removeFolder(inDocuments("HomeBackground")); }
void removeHomeBackgroundFilteredImage() { removeFolder(inDocuments("HomeBackgroundFiltered")); }
void removeHomeBackgroundThumbnailImage() { removeFolder(inDocuments("HomeBackgroundThumbnail")); }

// ---- Disk and languages ----

std::uint64_t getAvailableDiskSpaceByte() {
    const auto attributes = FileManager::defaultManager().attributesOfFileSystemForPath(Sandbox::current().documents());
    if (!attributes) return 0;
    const auto free = attributes->find(platform::foundation::kFileSystemFreeSize);
    // A missing entry gives 0, as missing attributes do, so callers cannot tell an unanswered
    // question from a full disk.
    return free == attributes->end() ? 0 : static_cast<std::uint64_t>(free->second.integerValue());
}

// Whole units only, the rest being cut: 1,500,000 bytes are 1464 KB and 1 MB.
std::uint64_t getAvailableDiskSpaceKByte() { return getAvailableDiskSpaceByte() / 1024; }
std::uint64_t getAvailableDiskSpaceMByte() { return getAvailableDiskSpaceByte() / 1048576; }

std::string languageCodeWithLanguageKey(long languageKey) {
    // Indexed by SPXLanguageKey, so the order must follow that enum. A code too many does not
    // compile, but one too few leaves a null pointer at the end, from which no string can be made.
    static constexpr const char* kCodes[SPXLanguageKeyCount] = {
        "ja", "ko", "en", "zh-Hans", "zh-Hant", "th", "fr", "es", "pt-PT",
        "pt", "id", "ru", "de", "hi", "it", "ms", "vi",
    };
    if (languageKey < 0 || languageKey >= SPXLanguageKeyCount) return "en";
    return kCodes[languageKey];
}

void resetForTesting() {
    Facts& f = facts();
    std::lock_guard lock(f.mutex);
    // Has to be cleared together with model; left true, it would make the next call report the
    // model as unreadable without asking.
    f.modelRead = false;
    f.model.reset();
    f.version.reset();
    f.memory.reset();
    f.adjustFaceRect.reset();
}

}  // namespace SPXUtility
