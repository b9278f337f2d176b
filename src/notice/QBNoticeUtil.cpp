/*
 * Keeps the notice kit's state between launches in the user defaults and supplies its clock, cache
 * folders and device facts. The small values go straight through store and load, with no copy in
 * memory. The notice list is different: it is read once into gNotices, served from there under
 * gListMutex, and written back as a whole by setNoticeInfos and saveNoticeInfos. Replacing the
 * list also deletes the image files of banners that have dropped out, so list and image folder
 * change together.
 */
#include "notice/QBNoticeUtil.h"

#include <chrono>
#include <filesystem>
#include <mutex>

#include "notice/QBAppInfo.h"
#include "notice/QBNotificationInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"

using platform::foundation::Array;
using platform::foundation::UserDefaults;
using platform::foundation::Value;

namespace {

constexpr const char* kLastRevision = "com.vomo.common.noticeLastRevision";
constexpr const char* kServerTime = "com.vomo.common.noticeServerTime";
constexpr const char* kLocalTime = "com.vomo.common.noticeLocalTime";
constexpr const char* kNoticeInfo = "com.vomo.common.noticeInfo";
constexpr const char* kLanguage = "com.vomo.common.noticeLanguage";
constexpr const char* kCountry = "com.vomo.common.noticeCountry";
constexpr const char* kCacheDirectory = "com.vomo.common.cacheDirectory";
constexpr const char* kBoardTimestamp = "com.vomo.common.boardTimestamp";
constexpr const char* kAppInfoTimestamp = "com.vomo.common.appInfoTimestamp";
constexpr const char* kAppInfo = "com.vomo.common.appInfo";
constexpr const char* kBoardCachedTimestamp = "com.vomo.common.boardCachedTimestamp";
constexpr const char* kBoardNewCount = "com.vomo.common.boardNewCount";
constexpr const char* kIsInternal = "com.vomo.common.isInternal";
constexpr const char* kSavedUserHash = "com.vomo.common.savedUserHash";

std::mutex gTimeMutex;
// When empty, currentTime reads the system clock.
std::function<double()> gTimeSource;

// Recursive, so that a call made while the list is locked, such as removeImageFile, may take the
// lock again on the same thread.
std::recursive_mutex gListMutex;  // the class-wide lock of the saved list
// No value means the list has not been read yet; an empty vector means it was read or set and
// holds nothing.
std::optional<std::vector<std::shared_ptr<QBNotificationInfo>>> gNotices;

UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }

// An absent or null value removes the key, so passing nullopt to the setters below erases the
// entry. Each write is synchronized at once.
void store(const char* key, const std::optional<Value>& value) {
    if (value && !value->isNull()) defaults().setObject(*value, key);
    else defaults().removeObjectForKey(key);
    defaults().synchronize();
}

std::optional<Value> load(const char* key) { return defaults().objectForKey(key); }

std::optional<std::string> text(const char* key) {
    auto value = load(key);
    return value ? platform::foundation::optionalString(*value) : std::nullopt;
}

std::optional<Value> textValue(const std::optional<std::string>& text) {
    return text ? std::optional<Value>(*text) : std::nullopt;
}

std::optional<Value> numberValue(std::optional<std::int64_t> number) {
    return number ? std::optional<Value>(*number) : std::nullopt;
}

// Archives each record of the list under the saved-list key. Callers hold gListMutex.
void storeList(const std::vector<std::shared_ptr<QBNotificationInfo>>& infos) {
    Array archives;
    for (const auto& info : infos) {
        // Null entries are left out of the archive.
        if (info) archives.emplace_back(platform::foundation::KeyedArchiver::archivedDataWithRootObject(*info));
    }
    store(kNoticeInfo, Value(std::move(archives)));
}

// The in-memory list, read from the user defaults on first use. Callers hold gListMutex.
std::vector<std::shared_ptr<QBNotificationInfo>>& loadedList() {
    if (gNotices) return *gNotices;
    // Filling the optional before reading marks the list as loaded, so later calls return at once
    // even when nothing was stored.
    gNotices.emplace();
    // The record classes are registered before the first archive is decoded below.
    QBNotificationInfo::registerArchiveClasses();
    const auto stored = defaults().arrayForKey(kNoticeInfo);
    if (!stored) return *gNotices;
    bool damaged = false;
    for (const Value& archive : *stored) {
        const auto* bytes = archive.asData();
        auto object = bytes ? platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(*bytes) : nullptr;
        auto info = std::dynamic_pointer_cast<QBNotificationInfo>(object);
        // One record that is no data, cannot be decoded or has another class condemns the whole
        // list: with three records and a bad second one, the first is dropped too and the third is
        // not tried.
        if (!info) {
            damaged = true;
            break;
        }
        gNotices->push_back(std::move(info));
    }
    if (damaged) {
        platform::foundation::log("QBNoticeUtil: the saved notice list cannot be read; starting from an empty one");
        gNotices->clear();
        // Removing the entry keeps the next launch from running into the same damaged archive.
        store(kNoticeInfo, std::nullopt);
    }
    return *gNotices;
}

}  // namespace

double QBNoticeUtil::currentTime() {
    std::function<double()> source;
    {
        std::lock_guard lock(gTimeMutex);
        // The source is copied under the lock and called after it is released, so it may itself
        // replace the time source without a deadlock.
        source = gTimeSource;
    }
    if (source) return source();
    // Seconds since the epoch with their fraction, whereas some stamps below are kept in whole
    // milliseconds.
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void QBNoticeUtil::setTimeSourceForTesting(std::function<double()> source) {
    std::lock_guard lock(gTimeMutex);
    gTimeSource = std::move(source);
}

void QBNoticeUtil::setLastRevision(std::optional<Value> revision) { store(kLastRevision, revision); }
std::optional<Value> QBNoticeUtil::lastRevision() { return load(kLastRevision); }
void QBNoticeUtil::setServerTime(std::optional<Value> time) { store(kServerTime, time); }
std::optional<Value> QBNoticeUtil::serverTime() { return load(kServerTime); }
void QBNoticeUtil::setLocalTime(std::optional<std::int64_t> milliseconds) { store(kLocalTime, numberValue(milliseconds)); }
std::optional<std::int64_t> QBNoticeUtil::localTime() {
    auto value = load(kLocalTime);
    // A stored value that is not a number counts as no time at all.
    return value && value->isNumber() ? std::optional<std::int64_t>(value->integerValue()) : std::nullopt;
}
void QBNoticeUtil::setLanguage(Text language) { store(kLanguage, textValue(language)); }
QBNoticeUtil::Text QBNoticeUtil::language() { return text(kLanguage); }
void QBNoticeUtil::setCountry(Text country) { store(kCountry, textValue(country)); }
QBNoticeUtil::Text QBNoticeUtil::country() { return text(kCountry); }
void QBNoticeUtil::setSavedUserHash(Text hash) { store(kSavedUserHash, textValue(hash)); }
QBNoticeUtil::Text QBNoticeUtil::savedUserHash() { return text(kSavedUserHash); }
void QBNoticeUtil::setCachedDocumentNewCount(std::optional<Value> count) { store(kBoardNewCount, count); }
std::optional<Value> QBNoticeUtil::cachedDocumentNewCount() { return load(kBoardNewCount); }
// In milliseconds, while the application information and board cache stamps are in seconds;
// convert before comparing them.
void QBNoticeUtil::setBoardTimestamp(std::optional<std::int64_t> milliseconds) {
    store(kBoardTimestamp, numberValue(milliseconds));
}
std::string QBNoticeUtil::boardTimestamp() {
    auto value = load(kBoardTimestamp);
    // The stamp is handed out as text, and a missing one as an empty string.
    return value ? value->stringValue() : std::string();
}
void QBNoticeUtil::setAppInfoTimestamp(std::optional<std::int64_t> seconds) { store(kAppInfoTimestamp, numberValue(seconds)); }
// Returns a plain integer, so a caller gets no separate sign that the stamp is missing, as it does
// from localTime.
std::int64_t QBNoticeUtil::appInfoTimestamp() { return defaults().integerForKey(kAppInfoTimestamp); }
void QBNoticeUtil::setBoardCachedTimestamp(std::optional<std::int64_t> seconds) {
    store(kBoardCachedTimestamp, numberValue(seconds));
}
std::int64_t QBNoticeUtil::boardCachedTimestamp() { return defaults().integerForKey(kBoardCachedTimestamp); }

void QBNoticeUtil::setCachedAppInfo(const std::shared_ptr<QBAppInfo>& info) {
    if (!info) return store(kAppInfo, std::nullopt);
    store(kAppInfo, Value(platform::foundation::KeyedArchiver::archivedDataWithRootObject(*info)));
}

// Decodes the archive anew on each call, so changes to the returned object last only if it is
// passed to setCachedAppInfo. The result is null when nothing is stored or the archive holds
// another class.
std::shared_ptr<QBAppInfo> QBNoticeUtil::cachedAppInfo() {
    QBAppInfo::registerArchiveClass();
    const auto bytes = defaults().dataForKey(kAppInfo);
    if (!bytes) return nullptr;
    return std::dynamic_pointer_cast<QBAppInfo>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(*bytes));
}

void QBNoticeUtil::setIsInternal(bool internal) { store(kIsInternal, Value(internal)); }
bool QBNoticeUtil::isInternal() { return defaults().boolForKey(kIsInternal); }

// Replaces the saved list and drops image files no longer needed. With old banners 3 and 5 and new
// notices 5 and 8, the file of 3 is removed and that of 5 stays. An empty list removes the files
// of the old banners one by one, while nullopt empties the whole image folder, including files
// that no record names.
void QBNoticeUtil::setNoticeInfos(const std::optional<std::vector<std::shared_ptr<QBNotificationInfo>>>& infos) {
    std::lock_guard lock(gListMutex);
    if (infos) {
        // Must run before gNotices is overwritten, since the old records are what leads to their
        // files. On first use loadedList fetches them from the defaults, so banners of an earlier
        // launch are covered too.
        for (const auto& old : loadedList()) {
            bool kept = false;
            // Only the id is compared: a new record with the same id keeps the old file even if
            // its other contents differ.
            for (const auto& info : *infos) kept = kept || (info && info->noticeId() == old->noticeId());
            if (kept) continue;
            if (auto banner = std::dynamic_pointer_cast<QBNotificationBannerInfo>(old)) banner->removeImageFile();
        }
    } else {
        clearSDKDataCacheDirectory(QBNoticeCacheDirectoryBannerImages);
    }
    // With nullopt the list becomes empty but counts as loaded, and the next line stores an empty
    // array instead of removing the key.
    gNotices = infos.value_or(std::vector<std::shared_ptr<QBNotificationInfo>>());
    storeList(*gNotices);
}

// The vector is a copy but its records are shared with the saved list. A change to a record is
// seen by other holders at once, yet reaches the defaults only through saveNoticeInfos or
// setNoticeInfos.
std::vector<std::shared_ptr<QBNotificationInfo>> QBNoticeUtil::noticeInfos() {
    std::lock_guard lock(gListMutex);
    return loadedList();
}

void QBNoticeUtil::saveNoticeInfos() {
    std::lock_guard lock(gListMutex);
    storeList(loadedList());
}

// The name itself is stored, so it outlasts the launch. Files under the former folder are not
// moved.
void QBNoticeUtil::setSDKDataCacheDirectoryName(Text name) { store(kCacheDirectory, textValue(name)); }

std::string QBNoticeUtil::sdkDataCacheRootDirectoryPath() {
    const auto name = text(kCacheDirectory);
    // A missing or empty name selects the folder "PIMSDK" in the caches directory.
    const std::string path = platform::foundation::Sandbox::current().caches() + "/" +
                             (name && !name->empty() ? *name : std::string("PIMSDK"));
    // Made under the folder rule: a link at its name is set aside, never written through.
    (void)platform::foundation::FileManager::defaultManager().createDirectoryAtPath(path, true);
    // The path is returned whether or not the folder could be made, so callers must still expect
    // file operations on it to fail.
    return path;
}

std::string QBNoticeUtil::sdkDataCacheDirectoryPath(int kind) {
    // Any kind other than banner images means the root folder, which contains the banner folder.
    if (kind != QBNoticeCacheDirectoryBannerImages) return sdkDataCacheRootDirectoryPath();
    const std::string path = sdkDataCacheRootDirectoryPath() + "/BannerImages";
    (void)platform::foundation::FileManager::defaultManager().createDirectoryAtPath(path, true);
    return path;
}

// Removes the entries and leaves the folder itself. For a kind other than banner images this
// empties the root, banner folder included.
void QBNoticeUtil::clearSDKDataCacheDirectory(int kind) {
    std::error_code ignored;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(sdkDataCacheDirectoryPath(kind), ignored)) {
        (void)platform::foundation::FileManager::defaultManager().removeItemAtPath(entry.path().string());
    }
}

std::string QBNoticeUtil::deviceName() { return platform::foundation::DeviceProfile::current().hardwareModel; }
std::string QBNoticeUtil::deviceVersion() { return platform::foundation::DeviceProfile::current().systemVersion; }

// The device's first preferred language, unlike language(), which returns the stored setting.
QBNoticeUtil::Text QBNoticeUtil::currentLanguage() {
    const auto languages = platform::foundation::Locale::preferredLanguages();
    if (languages.empty()) return std::nullopt;
    return languages.front();
}

QBNoticeUtil::Text QBNoticeUtil::currentCountry() { return platform::foundation::Locale::currentLocale().countryCode(); }

std::uint32_t QBNoticeUtil::currentInterfaceOrientations() {
    const Value list = platform::foundation::Bundle::mainBundle()->objectForInfoDictionaryKey("UISupportedInterfaceOrientations");
    // Each orientation sets the bit of its own number: portrait (1) and landscape right (3) give 2
    // + 8 = 10. Unknown names add nothing, and without a list the mask stays 0.
    std::uint32_t mask = 0;
    if (const auto* entries = list.asArray()) {
        for (const Value& entry : *entries) {
            const std::string name = entry.stringValue();
            if (name == "UIInterfaceOrientationPortrait") mask |= 1u << 1;
            else if (name == "UIInterfaceOrientationPortraitUpsideDown") mask |= 1u << 2;
            else if (name == "UIInterfaceOrientationLandscapeRight") mask |= 1u << 3;
            else if (name == "UIInterfaceOrientationLandscapeLeft") mask |= 1u << 4;
        }
    }
    return mask;
}

bool QBNoticeUtil::shouldAutorotateToInterfaceOrientation_supportedInterfaceOrientationsMask(int orientation,
                                                                                             std::uint32_t mask) {
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such
    // orientations are refused first. With mask 10, orientation 3 tests bit 8 and passes, while 4
    // tests bit 16 and fails.
    if (orientation < 0 || orientation >= 32) return false;
    return (mask & (1u << orientation)) != 0;
}

std::string QBNoticeUtil::convertSha1(const std::string& text) { return platform::foundation::sha1Hex(text); }

namespace {
int firstVersionDigit() {
    const std::string version = QBNoticeUtil::deviceVersion();
    return !version.empty() && version[0] >= '0' && version[0] <= '9' ? version[0] - '0' : 0;
}
}  // namespace

bool QBNoticeUtil::isIOS5Over() { return firstVersionDigit() > 4; }
bool QBNoticeUtil::isIOS6Over() { return firstVersionDigit() > 5; }

// Forgets only the list in memory and the time source. The user defaults stay, so the next access
// reads the saved list again, as after a fresh launch.
void QBNoticeUtil::resetForTesting() {
    {
        std::lock_guard lock(gListMutex);
        gNotices.reset();
    }
    setTimeSourceForTesting(nullptr);
}
