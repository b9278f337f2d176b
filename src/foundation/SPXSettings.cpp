/*
 * Reads and writes the app's options, for the larger part through one in-memory map in front of
 * the user defaults. The typed getters answer from the map and otherwise ask the user defaults;
 * the typed setters change both sides and synchronise when isSync asks for it. Many named options
 * are thin wrappers that pair one key with one typed accessor. A smaller group goes to the user
 * defaults directly, so a key's readers and writers have to agree on the route. The carrier
 * capture, the screen code and the direct edit flag live outside the map and last as long as the
 * process.
 */
#include "foundation/SPXSettings.h"

#include <atomic>
#include <cctype>
#include <mutex>

#include "foundation/SPXCameraUtils.h"
#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/CodableColor.h"

using platform::foundation::UserDefaults;

namespace {

using Value = SPXSettings::Value;
using Array = SPXSettings::Array;
using Dictionary = SPXSettings::Dictionary;

// ---- Keys (stored texts, spelled as the stored data has them) ----

// Integer options through the cache.
constexpr const char* kSilentCameraKey = "QBSilentCameraKey";
constexpr const char* kGridViewKey = "QBGridViewKey";
constexpr const char* kAdjustHorizontalViewKey = "QBAdjustHorizontalViewKey";
constexpr const char* kShootPreviewKey = "QBShootPreviewKey";
constexpr const char* kExposureViewKey = "QBExposureViewKey";
constexpr const char* kZoomViewKey = "QBZoomViewKey";
constexpr const char* kFlashModeKey = "_marlo_flash_mode";
constexpr const char* kOneTouchViewKey = "QBOneTouchViewKey";
constexpr const char* kLocationInfoNotifySaveKey = "QBLocationInfoNotifySaveKey";
constexpr const char* kShotLocationSaveKey = "QBShotLocationSaveKey";
constexpr const char* kDecoLocationSaveKey = "QBDecoLocationSaveKey";
constexpr const char* kSelfCameraFlipKey = "QBSelfCameraFlipKey";
constexpr const char* kTakenResolutionSaveKey = "QBTakenResolutionSaveKey";
constexpr const char* kEditedResolutionSaveKey = "QBEditedResolutionSaveKey";
constexpr const char* kCameraPrivateFolderKey = "QBCameraPrivateFolderKey";
constexpr const char* kPhotoSharedResolutionSaveKey = "QBPhotoSharedResolutionSaveKey";
constexpr const char* kPushNotificationKey = "QBPushNotificationKey";
constexpr const char* kStampWidthHandlerKey = "QBStampWidthHandlerOnOffKey";
constexpr const char* kStampHeightHandlerKey = "QBStampHeightHandlerOnOffKey";
constexpr const char* kTextStampWidthHandlerKey = "QBTextStampWidthHandlerOnOffKey";
constexpr const char* kTextStampHeightHandlerKey = "QBTextStampHeightHandlerOnOffKey";
constexpr const char* kShowTooltipKey = "QBShowTooltipKey";
constexpr const char* kCameraStartTypeKey = "QBCameraStartTypeKey";
constexpr const char* kExternalCalledTypeKey = "QBExternalCalledTypeKey";
constexpr const char* kBeautyCameraStartTypeKey = "QBBeautyCameraStartTypeKey";
constexpr const char* kCommonCameraStartTypeKey = "QBCommonCameraStartTypeKey";
constexpr const char* kSkinColorSettingKey = "QBSkinColorSettingKey";
constexpr const char* kTextFontSizeKey = "TextFontSize";
constexpr const char* kInstagramLogoIndexKey = "SPXInstagramLogoIndex";
constexpr const char* kSharePageEnabledKey = "QBSharePageEnabledKey";
// Read with getIntegerValueForKey_defaultValue, so a missing value gives 1 and not 0. Reading this
// key through getDefaultsValueForInteger first would cache a 0 and hide that default.
constexpr const char* kRatioModeKey = "_marlo_ratio_mode";
constexpr const char* kBeautyMenuAnimationKey = "QBBeautyMenuAnimationKey";
constexpr const char* kHomeSettingThemeTempKey = "QBHomeSettingThemeTempKey";
constexpr const char* kHomeSettingIconTempKey = "QBHomeSettingIconTempKey";
constexpr const char* kHomeSettingCharacterTempKey = "QBHomeSettingCharacterTempKey";
constexpr const char* kSharingAppIconsFoldingStatusKey = "SharingAppIconsFoldingStatus";
constexpr const char* kDelayKey = "delayKey";
// The item's id is appended to form the key: id "42" is stored under "QBNewMark_42". Changing the
// prefix would lose the marks already stored.
constexpr const char* kNewMarkKeyPrefix = "QBNewMark_";
constexpr const char* kInitialPageKey = "initialPage";
constexpr const char* kPhotoSizeKey = "photoSize";

// Boolean options through the cache.
constexpr const char* kRatio916NewMarkHiddenKey = "QBRatio916NewMarkHiddenKey";
constexpr const char* kMangaFilterScrollAnimationDoneKey = "QBMangaFilterScrollAnimationDoneKey";
constexpr const char* kSplitshootNewMarkHiddenKey = "QBSplitshootNewMarkHiddenKey";
constexpr const char* kTextHistoryMigrationKey = "TextHistoryMigration";
constexpr const char* kTextDirectoryMigrationKey = "TextDirectoryMigration";
// Written through the cache but read from the user defaults directly, as is the direct camera mark
// below.
constexpr const char* kHomeNewMarkCheckedKey = "SPXHomeNewMarkChecked";
constexpr const char* kDirectCameraNewMarkCheckedKey = "SPXDirectCameraNewMarkChecked";
constexpr const char* kShouldHideInstagramCropViewKey = "SPXShouldHideInstagramCropView";
constexpr const char* kAllStampStoreCoverImageKey = "SPXAllStampStoreCoverImage";
// Used in two ways: isFirstWelcome looks only at whether the key exists, isWelcomeViewClosed at
// its boolean value.
constexpr const char* kWelcomeKey = "keyWelcome";
constexpr const char* kWelcomeSkinSelectKey = "welcomeSkinSelect";
constexpr const char* kCameraIntroKey = "cameraIntro";
constexpr const char* kUnifiedBeautyKey = "unifiedBeauty";
constexpr const char* kHomeCameraButtonNewmarkKey = "QBHomeCameraButtonNewmarkKey";
constexpr const char* kLaunchReportSentKey = "SPXLaunchReportSent";

// Object options through the cache.
constexpr const char* kUserLanguageKey = "QBUserLanguageKey";
constexpr const char* kHomeSettingBgDicKey = "QBHomeSettingBgDicKey";
constexpr const char* kHomeSettingCustomDicKey = "QBHomeSettingCustomDicKey";
constexpr const char* kHomeSettingBgDicTempKey = "QBHomeSettingBgDicTempKey";
constexpr const char* kHomeSettingCustomDicTempKey = "QBHomeSettingCustomDicTempKey";
// Holds the colour as archived data, since a colour object is not a property list value.
constexpr const char* kInstagramBGColorKey = "SPXInstagramBGColor";
constexpr const char* kSkinNewlyAddedListKey = "QBSkinNewlyAddedListKey";
constexpr const char* kCampaignNameKey = "CampaignName";
constexpr const char* kFirstLaunchedDateKey = "FirstLaunchedDate";
constexpr const char* kSendToVomoFoldingStatusKey = "SPXSendToVomoFoldingStatusKey";
constexpr const char* kBeautyFilterOpacityKey = "SPXBeautyFilterOpacityKey";
constexpr const char* kStaticFilterOpacityKey = "SPXStaticFilterOpacityKey";
// Kept in the cache only.
constexpr const char* kCurrentLocationKey = "QBCurrentLocationKey";

// Read and written on the user defaults directly.
constexpr const char* kAppVersionKey = "appVersion";
constexpr const char* kPreviousAppVersionKey = "previousAppVersion";
// A boolean in the user defaults. The methods that set and clear it speak of a temp file, but they
// touch only this key.
constexpr const char* kCrashedKey = "SPXCrashed";
// This key and the next are flags by presence: what counts is that the key exists, not the value
// under it.
constexpr const char* kSharePageEnablerNewMarkKey = "kSharePageEnablerNewMarkKey";
constexpr const char* kMoreButtonNewMarkKey = "kMoreButtonNewMarkKey";
// Rewritten once in each process by isoCountryCode, in upper case, and as an empty text when the
// carrier gives no country.
constexpr const char* kTelephonyInfoCountryCodeKey = "telephonyInfoCountryCode";
constexpr const char* kLastCheckUserStatisticsKey = "lastCheckUserStatistics";
constexpr const char* kDeviceTokenStatusKey = "deviceTokenStatus";
// Holds one archived data object with the whole list, not a plain array.
constexpr const char* kSearchItemsKey = "searchItems";

constexpr std::int64_t kExternalCallEnded = 6168;

// ---- Process-wide state ----

struct Cache {
    // Guards every access to values. It is not recursive, so code that holds it must not call one
    // of the typed accessors, which lock it again.
    std::mutex mutex;
    // Entries of all types share this one map, whichever accessor put them there. A null entry
    // means that the key was looked up as an object and found absent.
    Dictionary values;
};

// The static is built on the first call, and the language makes that construction happen once even
// when threads race for it.
Cache& cache() {
    static Cache* shared = new Cache;  // never destroyed: other threads may read it during exit
    return *shared;
}

struct Carrier {
    std::mutex mutex;  // held for the whole of isoCountryCode
    // Set before the country is asked for, and stays true until resetForTesting, so the carrier is
    // asked once in a process.
    bool captured = false;
};

// Allocated and left alive like the cache, so a thread that is still running at exit finds a valid
// mutex.
Carrier& carrier() {
    static Carrier* shared = new Carrier;
    return *shared;
}

struct RatioCode {
    std::mutex mutex;
    // Empty until getScreenSizeRatio has measured the screen. An optional is needed because 0 is
    // itself a valid code.
    std::optional<unsigned> code;
};

RatioCode& ratioCode() {
    static RatioCode* shared = new RatioCode;
    return *shared;
}

// Atomic because it is read and written without a lock. It is not stored, so each process starts
// with false.
std::atomic<bool> directEditMode{false};

UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }

// A caller with several writes passes false for the earlier ones and true for the last: one
// synchronise then covers them all.
void synchronizeIf(bool isSync) {
    if (isSync) defaults().synchronize();
}

// A value of another type is treated like a missing one, so a damaged or foreign entry gives
// nullopt and not a wrong dictionary. The result is a copy, because the value it is taken from
// ends with this function.
std::optional<Dictionary> dictionaryOption(const char* key) {
    auto value = SPXSettings::getDefaultsValueForObject(key);
    if (!value || !value->isDictionary()) return std::nullopt;
    return *value->asDictionary();
}

// The same check for texts: a number stored under the key is not converted, it gives nullopt.
std::optional<std::string> stringOption(const char* key) {
    auto value = SPXSettings::getDefaultsValueForObject(key);
    if (!value || !value->isString()) return std::nullopt;
    return *value->asString();
}

// Carries the absence on to the object setter, which removes the key for nullopt. Setting an
// option to nullopt therefore deletes it.
template <class T>
std::optional<Value> asValue(const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return Value(*value);
}

std::string upperCased(std::string text) {
    // The cast to unsigned char is needed: toupper has no defined result for a negative char other
    // than EOF. The change works byte by byte, which is enough for ASCII country codes.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lowerCased(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Stores a text directly in the user defaults; nullopt removes.
void setDirectString(const char* key, const std::optional<std::string>& value) {
    // This goes past the cache and does not synchronise. A key written here must be read directly
    // too; a cached copy of it would go stale.
    if (value) defaults().setObject(Value(*value), key);
    else defaults().removeObjectForKey(key);
}

}  // namespace

// ---- Typed accessors ------------------------------------------------------------------------

Dictionary SPXSettings::settingsValueDic() {
    // Returns a copy made under the lock, so the caller can walk it while others write. It holds
    // only what this process has cached so far, null markers and the current location included,
    // and not the whole of the user defaults.
    std::lock_guard lock(cache().mutex);
    return cache().values;
}

// The first read of a key asks the user defaults and caches the answer; later reads stay in the
// map. A key that was never written reads as 0 and that 0 is cached as well. A change made
// directly on the user defaults after that is not seen here, so writers must use the matching
// setter.
std::int64_t SPXSettings::getDefaultsValueForInteger(std::string_view key) {
    std::lock_guard lock(cache().mutex);
    auto& values = cache().values;
    // The entry may have been cached by an accessor of another type, so it is converted on the way
    // out.
    if (auto it = values.find(key); it != values.end()) return it->second.integerValue();
    const std::int64_t value = defaults().integerForKey(key);
    values.insert_or_assign(std::string(key), Value(value));
    return value;
}

void SPXSettings::setDefaultsValueForInteger_forKey_isSync(std::int64_t value, std::string_view key, bool isSync) {
    {
        // The lock covers the map entry only. It is released before the user defaults are written
        // and synchronised, so readers do not wait for that work.
        std::lock_guard lock(cache().mutex);
        cache().values.insert_or_assign(std::string(key), Value(value));
    }
    defaults().setInteger(value, key);
    synchronizeIf(isSync);
}

// Works like the integer getter, with false for a key that was never written. The cached false
// looks the same as a stored one, so a caller that must tell them apart has to ask the user
// defaults whether the key exists.
bool SPXSettings::getDefaultsValueForBool(std::string_view key) {
    std::lock_guard lock(cache().mutex);
    auto& values = cache().values;
    if (auto it = values.find(key); it != values.end()) return it->second.boolValue();
    const bool value = defaults().boolForKey(key);
    values.insert_or_assign(std::string(key), Value(value));
    return value;
}

void SPXSettings::setDefaultsValueForBool_forKey_isSync(bool value, std::string_view key, bool isSync) {
    {
        std::lock_guard lock(cache().mutex);
        // An entry already cached under this key is replaced, even one of another type.
        cache().values.insert_or_assign(std::string(key), Value(value));
    }
    defaults().setBool(value, key);
    synchronizeIf(isSync);
}

std::optional<Value> SPXSettings::getDefaultsValueForObject(std::string_view key) {
    std::lock_guard lock(cache().mutex);
    auto& values = cache().values;
    if (auto it = values.find(key); it != values.end()) {
        // The null marker is turned back into nullopt here, so callers do not meet it. Without the
        // marker each read of an absent key would go to the user defaults again.
        if (it->second.isNull()) return std::nullopt;
        return it->second;
    }
    auto value = defaults().objectForKey(key);
    // An absent key is cached as the null marker, so it stays absent for this process.
    values.insert_or_assign(std::string(key), value.value_or(Value()));
    return value;
}

void SPXSettings::setDefaultsValueForObject_forKey_isSync(const std::optional<Value>& value, std::string_view key,
                                                          bool isSync) {
    // nullopt and a null value both mean removal. The map entry is erased and not marked as null,
    // so the next read asks the user defaults once more.
    if (!value || value->isNull()) {
        {
            std::lock_guard lock(cache().mutex);
            cache().values.erase(std::string(key));
        }
        defaults().removeObjectForKey(key);
        synchronizeIf(isSync);
        return;
    }
    // The user defaults refuse what is not a property list (with a log line); the cache then
    // keeps what it had, so the two never disagree.
    if (!defaults().setObject(*value, key)) return;
    {
        std::lock_guard lock(cache().mutex);
        cache().values.insert_or_assign(std::string(key), *value);
    }
    synchronizeIf(isSync);
}

// For options whose missing value is not 0. The order is the cache, then the stored value, then
// defaultValue. Only the existence of the key decides, so a stored 0 is returned as 0 and not
// replaced by the default.
std::int64_t SPXSettings::getIntegerValueForKey_defaultValue(std::string_view key, std::int64_t defaultValue) {
    std::lock_guard lock(cache().mutex);
    auto& values = cache().values;
    if (auto it = values.find(key); it != values.end()) return it->second.integerValue();
    if (auto stored = defaults().objectForKey(key)) return stored->integerValue();
    // The default is cached but not written to the user defaults. Until the key is set, the first
    // default used holds for the process: after a call with 1, a call with 5 still gets 1.
    values.insert_or_assign(std::string(key), Value(defaultValue));
    return defaultValue;
}

// ---- Computed values ----------------------------------------------------------------------

std::string SPXSettings::getQBLanguageCode() {
    // The user's own choice wins over the system's languages and is returned as stored, except for
    // "pt-BR", which is replaced by the code SPXUtility gives for Portuguese.
    if (auto chosen = stringOption(kUserLanguageKey)) {
        if (*chosen == "pt-BR") return SPXUtility::languageCodeWithLanguageKey(SPXLanguageKeyPortuguese);
        return *chosen;
    }
    const auto preferred = platform::foundation::Locale::preferredLanguages();
    // Only the first preferred language is looked at; the second is not tried when the first is
    // unsupported. An empty list gives an empty text, which goes through the same comparison.
    const std::string first = preferred.empty() ? std::string() : preferred.front();
    for (long key = 0; key < SPXLanguageKeyCount; ++key) {
        const std::string code = SPXUtility::languageCodeWithLanguageKey(key);
        // A prefix match, so that a region suffix does not matter: a code "ko" matches "ko-KR". A
        // text shorter than the code compares as different. The loop stops at the first match, so
        // the order of the language keys decides if two codes both fit.
        if (first.compare(0, code.size(), code) == 0) return code;
    }
    return SPXUtility::languageCodeWithLanguageKey(SPXLanguageKeyEnglish);
}

// nullopt removes the choice, and getQBLanguageCode then follows the system's languages again.
void SPXSettings::setUserLanguage_isSync(const std::optional<std::string>& language, bool isSync) {
    setDefaultsValueForObject_forKey_isSync(asValue(language), kUserLanguageKey, isSync);
}

Dictionary SPXSettings::getSupportedLanguageNames() {
    return Dictionary{
        {"ko", Value("Korean")},
        {"ja", Value("Japanese")},
        {"zh-hans", Value("Chinese: Simplified")},
        {"zh-hant", Value("Chinese: Traditional")},
        {"th", Value("Thailand")},
        {"fr", Value("france")},
        {"es", Value("Spain")},
    };
}

// Holds the same codes as the keys of getSupportedLanguageNames, but in a fixed order. A language
// added to one must be added to the other.
std::vector<std::string> SPXSettings::getSupportedLangugaes() {
    return {"ko", "ja", "zh-hans", "zh-hant", "th", "fr", "es"};
}

// The first call in a process captures the carrier's country into the user defaults; each call
// then answers from there. The lock spans both parts, so a second thread cannot read the text of
// the last launch while the first is still replacing it.
std::string SPXSettings::isoCountryCode() {
    std::lock_guard lock(carrier().mutex);
    if (!carrier().captured) {
        carrier().captured = true;
        const auto country = platform::foundation::DeviceProfile::current().carrierCountry;
        // A missing country is stored as an empty text, which overwrites what an earlier launch
        // had found. countryCode relies on this emptiness to turn to the locale.
        defaults().setObject(Value(upperCased(country.value_or(std::string()))), kTelephonyInfoCountryCodeKey);
        defaults().synchronize();
    }
    return defaults().stringForKey(kTelephonyInfoCountryCodeKey).value_or(std::string());
}

// The carrier's country comes before the region of the locale, and the answer is in lower case
// either way: a stored "KR" gives "kr". It is empty when neither source knows a country.
std::string SPXSettings::countryCode() {
    const std::string carrierCountry = isoCountryCode();
    if (!carrierCountry.empty()) return lowerCased(carrierCountry);
    return lowerCased(platform::foundation::Locale::currentLocale().countryCode().value_or(std::string()));
}

std::int64_t SPXSettings::getCameraStartType() {
    // 0 means that no type was chosen. The type worked out below is returned but not stored, so it
    // is worked out again on each call until setCameraStartType_isSync stores one.
    if (const std::int64_t stored = getDefaultsValueForInteger(kCameraStartTypeKey); stored != 0) return stored;
    // Without a camera the answer is 3, whatever the default start mode says; that mode is asked
    // only when there is a camera.
    if (!SPXUtility::isCameraSupport()) return 3;
    return SPXUtility::isDefaultStartModeHome() ? 2 : 10;
}

void SPXSettings::setCameraStartType_isSync(std::int64_t type, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(type, kCameraStartTypeKey, isSync);
}

bool SPXSettings::getShotLocationSaveMode() {
    const int status = SPXUtility::locationAuthStatus();
    // The permission is checked on every call and comes before the stored choice. With any status
    // but 3 or 4 the answer is false, yet the choice stays stored and takes effect again when the
    // permission returns.
    if (status != 3 && status != 4) return false;
    return getDefaultsValueForInteger(kShotLocationSaveKey) != 0;
}

void SPXSettings::setShotLocationSaveMode_isSync(bool save, bool isSync) {
    // Stored as 1 and 0, unlike the options that applyLaunchDefaults fills. A 0 here is a real
    // "off", so this key must stay out of that list.
    setDefaultsValueForInteger_forKey_isSync(save ? 1 : 0, kShotLocationSaveKey, isSync);
}

// Looks into the map itself and not through getDefaultsValueForObject, which would ask the user
// defaults and leave a null marker. The dictionary is copied while the lock is still held.
std::optional<Dictionary> SPXSettings::getCurrentLocationInfo() {
    std::lock_guard lock(cache().mutex);
    auto& values = cache().values;
    auto it = values.find(kCurrentLocationKey);
    if (it == values.end() || !it->second.isDictionary()) return std::nullopt;
    return *it->second.asDictionary();
}

void SPXSettings::setCurrentLocationInfo(const Dictionary& info) {
    std::lock_guard lock(cache().mutex);
    // Nothing is written to the user defaults, so the location is gone when the process ends.
    cache().values.insert_or_assign(kCurrentLocationKey, Value(info));
}

void SPXSettings::removeCurrentLocationInfo() {
    std::lock_guard lock(cache().mutex);
    cache().values.erase(kCurrentLocationKey);
}

std::optional<Dictionary> SPXSettings::getFilterOpacityDictionary(bool beautyMode) {
    // The two modes have separate keys, so changing the opacities of one leaves the other alone.
    return dictionaryOption(beautyMode ? kBeautyFilterOpacityKey : kStaticFilterOpacityKey);
}

void SPXSettings::setFilterOpacityDictionary_beautyMode(const std::optional<Dictionary>& opacities, bool beautyMode) {
    // Synchronises on every call; nullopt removes the dictionary of the chosen mode only.
    setDefaultsValueForObject_forKey_isSync(asValue(opacities), beautyMode ? kBeautyFilterOpacityKey : kStaticFilterOpacityKey,
                                            true);
}

std::int64_t SPXSettings::getRatioMode() {
    const std::int64_t mode = getIntegerValueForKey_defaultValue(kRatioModeKey, 1);
    // Mode 2 is answered only where SPXCameraUtils reports support for 9:16; elsewhere the caller
    // gets 1. The stored mode is not changed by this.
    if (mode == 2 && !SPXCameraUtils::is9_16RatioSupport()) return 1;
    return mode;
}

void SPXSettings::setRatioMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kRatioModeKey, isSync);
}

// Measures once and keeps the code for the process. That works because the bounds are those of the
// portrait orientation, so turning the device does not change the ratio.
unsigned SPXSettings::getScreenSizeRatio() {
    std::lock_guard lock(ratioCode().mutex);
    if (!ratioCode().code) {
        const auto bounds = SPXUtility::screenBoundsFixedToPortraitOrientation();
        const float ratio = static_cast<float>(bounds.size.width) / static_cast<float>(bounds.size.height);
        unsigned code = 0;
        // The exact comparisons hold because a float division rounds to the nearest value: 768 by
        // 1024 is exactly 0.75, and 320 by 480 gives the same float as 2.0 / 3.0. The third case
        // needs a range, since its screens differ slightly: 320 by 568 is about 0.563 and 375 by
        // 667 about 0.562, both code 2. A ratio outside all three, such as 375 by 812 with about
        // 0.46, keeps code 0.
        if (ratio == 0.75f) code = 0;
        else if (ratio == static_cast<float>(2.0 / 3.0)) code = 1;
        else if (ratio >= 0.56f && ratio < 0.57f) code = 2;
        ratioCode().code = code;
    }
    return *ratioCode().code;
}

bool SPXSettings::isDirectEditMode() { return directEditMode.load(); }
void SPXSettings::setDirectEditMode(bool directEdit) { directEditMode.store(directEdit); }

// Read directly from the user defaults, to match the direct writes of the two methods below. A key
// that is not there reads as false.
bool SPXSettings::isSnaporaCrashed() { return defaults().boolForKey(kCrashedKey); }

void SPXSettings::makeSnaporaCrashTempFile() {
    defaults().setBool(true, kCrashedKey);
    // Synchronised at once, since a process that crashes later may not get to it.
    defaults().synchronize();
}

void SPXSettings::removeSnaporaCrashTempFile() {
    // The key is removed, not set to false; isSnaporaCrashed reads both as false.
    defaults().removeObjectForKey(kCrashedKey);
    defaults().synchronize();
}

std::optional<std::string> SPXSettings::appVersion() { return defaults().stringForKey(kAppVersionKey); }
// Like the other direct texts, this is not synchronised here, and nullopt removes the key.
void SPXSettings::setAppVersion(const std::optional<std::string>& version) { setDirectString(kAppVersionKey, version); }
std::optional<std::string> SPXSettings::previousAppVersion() { return defaults().stringForKey(kPreviousAppVersionKey); }
void SPXSettings::setPreviousAppVersion(const std::optional<std::string>& version) {
    setDirectString(kPreviousAppVersionKey, version);
}

// Comes from the running bundle's information dictionary, not from the stored appVersion, so the
// two can differ after an update. It is empty when there is no main bundle.
std::string SPXSettings::getCurrentBundleShortVersion() {
    auto bundle = platform::foundation::Bundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue() : std::string();
}

// Removes just these two keys, despite its broad name. The map needs no change, because both are
// read and written directly and are not cached by their accessors.
void SPXSettings::removeSettings() {
    defaults().removeObjectForKey(kLastCheckUserStatisticsKey);
    defaults().removeObjectForKey(kDeviceTokenStatusKey);
}

std::optional<std::string> SPXSettings::lastCheckUserStatistics() {
    return defaults().stringForKey(kLastCheckUserStatisticsKey);
}
void SPXSettings::setLastCheckUserStatistics(const std::optional<std::string>& value) {
    setDirectString(kLastCheckUserStatisticsKey, value);
}
std::optional<std::string> SPXSettings::deviceTokenStatus() { return defaults().stringForKey(kDeviceTokenStatusKey); }
void SPXSettings::setDeviceTokenStatus(const std::optional<std::string>& value) {
    setDirectString(kDeviceTokenStatusKey, value);
}


// ---- Launch ---------------------------------------------------------------------------------

bool SPXSettings::applyLaunchDefaults() {
    // Collects whether any option was written, which decides both the single synchronise at the
    // end and the answer. A second run finds every option non-zero, writes nothing and returns
    // false.
    bool wrote = false;
    // Writes the default when the option was never written; answers whether it did.
    auto fill = [&wrote](const char* key, std::int64_t value) {
        // 0 stands for "never written", so an option in this list must not use 0 as a real value:
        // it would be replaced by its default on the next run.
        if (getDefaultsValueForInteger(key) != 0) return false;
        // Goes through the cached setter, because the check above has just cached a 0 that must be
        // replaced too.
        setDefaultsValueForInteger_forKey_isSync(value, key, false);
        wrote = true;
        return true;
    };
    fill(kDecoLocationSaveKey, 2);
    fill(kSelfCameraFlipKey, 1);
    // The notice starts on once the user has answered the permission question (any answer) and
    // location services are on; the location delegate corrects it when the permission changes.
    const bool decided = SPXUtility::locationAuthStatus() != 0;
    // 1 is on and 2 is off, which leaves 0 free for "never written". With the question answered
    // and services on this gives 1; if either fails it gives 2. The value is fixed at that first
    // run, and later launches do not work it out again.
    fill(kLocationInfoNotifySaveKey, decided && SPXUtility::isLocationServicesEnabled() ? 1 : 2);
    fill(kGridViewKey, 2);
    fill(kAdjustHorizontalViewKey, 2);
    fill(kExposureViewKey, 1);
    fill(kZoomViewKey, 1);
    fill(kCameraPrivateFolderKey, 1);
    fill(kPhotoSharedResolutionSaveKey, 2);
    fill(kPushNotificationKey, 1);
    fill(kStampWidthHandlerKey, 1);
    fill(kStampHeightHandlerKey, 2);
    // The tooltips are reset only when the option had no value, so a later launch leaves their
    // state alone. The reset is told not to synchronise, as the call at the end of this method
    // does it.
    if (fill(kShowTooltipKey, 1)) SPXTooltipManager::resetTooltipManager_isSync(true, false);
    fill(kBeautyCameraStartTypeKey, 1);
    fill(kCommonCameraStartTypeKey, 2);
    fill(kTextStampWidthHandlerKey, 1);
    fill(kTextStampHeightHandlerKey, 1);
    fill(kSharePageEnabledKey, 1);
    // One synchronise for all the writes above; a launch that changed nothing skips it.
    if (wrote) defaults().synchronize();
    return wrote;
}

void SPXSettings::applyEveryLaunchValues() {
    // Both values are overwritten each time this runs, so a choice made in an earlier session does
    // not last. The first write is not synchronised, because the second does it for both.
    setInstagramLogoIndex_isSync(1, false);
    setInstagramBGColor_isSync(Color::whiteColor(), true);
}

// ---- Integer options ------------------------------------------------------------------------

std::int64_t SPXSettings::silentCameraMode() { return getDefaultsValueForInteger(kSilentCameraKey); }
// The mode is stored as given, without a range check; this holds for the other integer setters in
// this part as well. Callers have to pass a value that the readers of the option understand.
void SPXSettings::setSilentCameraMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kSilentCameraKey, isSync);
}
// Reads 2 once applyLaunchDefaults has run and nothing else was chosen. Read before that, a new
// installation gives 0.
std::int64_t SPXSettings::getGridViewMode() { return getDefaultsValueForInteger(kGridViewKey); }
void SPXSettings::setGridViewMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kGridViewKey, isSync);
}
// Stored under the older wording of kAdjustHorizontalViewKey; the method name and the key text
// differ, but they mean one option.
std::int64_t SPXSettings::getInclinometerViewMode() { return getDefaultsValueForInteger(kAdjustHorizontalViewKey); }
void SPXSettings::setInclinometerViewMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kAdjustHorizontalViewKey, isSync);
}
// Not among the options applyLaunchDefaults fills, so 0 is a normal answer here until a mode is
// set.
std::int64_t SPXSettings::getShootPreviewMode() { return getDefaultsValueForInteger(kShootPreviewKey); }
void SPXSettings::setShootPreviewMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kShootPreviewKey, isSync);
}
std::int64_t SPXSettings::exposureViewMode() { return getDefaultsValueForInteger(kExposureViewKey); }
void SPXSettings::setExposureViewMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kExposureViewKey, isSync);
}
std::int64_t SPXSettings::zoomViewMode() { return getDefaultsValueForInteger(kZoomViewKey); }
void SPXSettings::setZoomViewMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kZoomViewKey, isSync);
}
// Has no launch default either: 0 comes back until the first call of the setter.
std::int64_t SPXSettings::getFlashMode() { return getDefaultsValueForInteger(kFlashModeKey); }
void SPXSettings::setFlashMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kFlashModeKey, isSync);
}
std::int64_t SPXSettings::getOneTouchMode() { return getDefaultsValueForInteger(kOneTouchViewKey); }
void SPXSettings::setOneTouchMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kOneTouchViewKey, isSync);
}
// 1 is on and 2 is off, so testing the result for non-zero would take "off" for "on".
std::int64_t SPXSettings::getLocationInfoNotifySaveMode() { return getDefaultsValueForInteger(kLocationInfoNotifySaveKey); }
void SPXSettings::setLocationInfoNotifySaveMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kLocationInfoNotifySaveKey, isSync);
}
std::int64_t SPXSettings::getDecoLocationSaveMode() { return getDefaultsValueForInteger(kDecoLocationSaveKey); }
void SPXSettings::setDecoLocationSaveMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kDecoLocationSaveKey, isSync);
}
std::int64_t SPXSettings::getSelfCameraFlipMode() { return getDefaultsValueForInteger(kSelfCameraFlipKey); }
void SPXSettings::setSelfCameraFlipMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kSelfCameraFlipKey, isSync);
}
// This and the edited resolution below have no launch default and read 0 until set, while the
// shared resolution starts at 2.
std::int64_t SPXSettings::getTakenResolutionSaveMode() { return getDefaultsValueForInteger(kTakenResolutionSaveKey); }
void SPXSettings::setTakenResolutionSaveMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kTakenResolutionSaveKey, isSync);
}
std::int64_t SPXSettings::getEditedResolutionSaveMode() { return getDefaultsValueForInteger(kEditedResolutionSaveKey); }
void SPXSettings::setEditedResolutionSaveMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kEditedResolutionSaveKey, isSync);
}
std::int64_t SPXSettings::getCameraPrivateFolderMode() { return getDefaultsValueForInteger(kCameraPrivateFolderKey); }
void SPXSettings::setCameraPrivateFolderMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kCameraPrivateFolderKey, isSync);
}
std::int64_t SPXSettings::getPhotoSharedResolutionSaveMode() {
    return getDefaultsValueForInteger(kPhotoSharedResolutionSaveKey);
}
void SPXSettings::setPhotoSharedResolutionSaveMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kPhotoSharedResolutionSaveKey, isSync);
}
// Starts at 1 through applyLaunchDefaults. The value is only this app's option; nothing here asks
// the system for its notification permission.
std::int64_t SPXSettings::getPushNotificationeMode() { return getDefaultsValueForInteger(kPushNotificationKey); }
void SPXSettings::setPushNotificationMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kPushNotificationKey, isSync);
}
std::int64_t SPXSettings::getStampWidthHandlerMode() { return getDefaultsValueForInteger(kStampWidthHandlerKey); }
void SPXSettings::setStampWidthHandlerMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kStampWidthHandlerKey, isSync);
}
// Starts at 2, while the width handler above and both text stamp handlers start at 1.
std::int64_t SPXSettings::getStampHeightHandlerMode() { return getDefaultsValueForInteger(kStampHeightHandlerKey); }
void SPXSettings::setStampHeightHandlerMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kStampHeightHandlerKey, isSync);
}
std::int64_t SPXSettings::getTextStampWidthHandlerMode() { return getDefaultsValueForInteger(kTextStampWidthHandlerKey); }
void SPXSettings::setTextStampWidthHandlerMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kTextStampWidthHandlerKey, isSync);
}
std::int64_t SPXSettings::getTextStampHeightHandlerMode() {
    return getDefaultsValueForInteger(kTextStampHeightHandlerKey);
}
void SPXSettings::setTextStampHeightHandlerMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kTextStampHeightHandlerKey, isSync);
}
std::int64_t SPXSettings::getShowTooltipMode() { return getDefaultsValueForInteger(kShowTooltipKey); }
// Storing 0 does not last: the next run of applyLaunchDefaults takes it for a missing value,
// writes 1 and resets the tooltips.
void SPXSettings::setShowTooltipMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kShowTooltipKey, isSync);
}
std::int64_t SPXSettings::getExternalCalledType() { return getDefaultsValueForInteger(kExternalCalledTypeKey); }
void SPXSettings::setExternalCalledType_isSync(std::int64_t type, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(type, kExternalCalledTypeKey, isSync);
}
bool SPXSettings::isExternalCalled() {
    const std::int64_t type = getExternalCalledType();
    return type == 0 || type == kExternalCallEnded;
}
std::int64_t SPXSettings::getBeautyCameraStartType() { return getDefaultsValueForInteger(kBeautyCameraStartTypeKey); }
void SPXSettings::setBeautyCameraStartType_isSync(std::int64_t type, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(type, kBeautyCameraStartTypeKey, isSync);
}
// Starts at 2 and the beauty type above at 1. Both are separate from getCameraStartType, which
// works out its own answer when nothing is stored.
std::int64_t SPXSettings::getCommonCameraStartType() { return getDefaultsValueForInteger(kCommonCameraStartTypeKey); }
void SPXSettings::setCommonCameraStartType_isSync(std::int64_t type, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(type, kCommonCameraStartTypeKey, isSync);
}
std::int64_t SPXSettings::getSkinColorSetting() { return getDefaultsValueForInteger(kSkinColorSettingKey); }
void SPXSettings::setSkinColorSetting_isSync(std::int64_t skinType, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(skinType, kSkinColorSettingKey, isSync);
}
// 0 means that no size was stored; it is passed on as it is, so the caller must not use it as a
// size unchecked.
std::int64_t SPXSettings::getTextFontSize() { return getDefaultsValueForInteger(kTextFontSizeKey); }
void SPXSettings::setTextFontSize_isSync(std::int64_t size, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(size, kTextFontSizeKey, isSync);
}
// applyEveryLaunchValues sets this back to 1 whenever it runs.
std::int64_t SPXSettings::getInstagramLogoIndex() { return getDefaultsValueForInteger(kInstagramLogoIndexKey); }
void SPXSettings::setInstagramLogoIndex_isSync(std::int64_t index, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(index, kInstagramLogoIndexKey, isSync);
}
std::int64_t SPXSettings::sharePageEnabled() { return getDefaultsValueForInteger(kSharePageEnabledKey); }
void SPXSettings::setSharePageEnabled_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kSharePageEnabledKey, isSync);
}
std::int64_t SPXSettings::getBeautyMenuAnimationMode() { return getDefaultsValueForInteger(kBeautyMenuAnimationKey); }
void SPXSettings::setBeautyMenuAnimationMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kBeautyMenuAnimationKey, isSync);
}
std::int64_t SPXSettings::getHomeSettingThemeTemp() { return getDefaultsValueForInteger(kHomeSettingThemeTempKey); }
void SPXSettings::setHomeSettingThemeTemp_isSync(std::int64_t value, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(value, kHomeSettingThemeTempKey, isSync);
}
std::int64_t SPXSettings::getHomeSettingIconTemp() { return getDefaultsValueForInteger(kHomeSettingIconTempKey); }
void SPXSettings::setHomeSettingIconTemp_isSync(std::int64_t value, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(value, kHomeSettingIconTempKey, isSync);
}
std::int64_t SPXSettings::getHomeSettingCharacterTemp() {
    return getDefaultsValueForInteger(kHomeSettingCharacterTempKey);
}
void SPXSettings::setHomeSettingCharacterTemp_isSync(std::int64_t value, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(value, kHomeSettingCharacterTempKey, isSync);
}
std::int64_t SPXSettings::getSharingAppIconsFoldingStatus() {
    return getDefaultsValueForInteger(kSharingAppIconsFoldingStatusKey);
}
void SPXSettings::setSharingAppIconsFoldingStatus_isSync(std::int64_t value, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(value, kSharingAppIconsFoldingStatusKey, isSync);
}
std::int64_t SPXSettings::getDelayMode() {
    const std::int64_t mode = getDefaultsValueForInteger(kDelayKey);
    // Turns the 0 of a missing value into 1 without storing it. A stored 3 comes back as 3, but a
    // stored 0 also comes back as 1.
    return mode == 0 ? 1 : mode;
}
void SPXSettings::setDelayMode_isSync(std::int64_t mode, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(mode, kDelayKey, isSync);
}
std::int64_t SPXSettings::getNewMarkCheckType(std::string_view itemId) {
    // Each id has its own entry in the map and in the user defaults. An id without a mark reads as
    // 0, and that 0 is cached under the full key.
    return getDefaultsValueForInteger(kNewMarkKeyPrefix + std::string(itemId));
}
void SPXSettings::setNewMarkCheckType_withId_isSync(std::int64_t type, std::string_view itemId, bool isSync) {
    setDefaultsValueForInteger_forKey_isSync(type, kNewMarkKeyPrefix + std::string(itemId), isSync);
}
// Clears both sides, since a cached mark would otherwise go on being answered after the stored one
// is gone. The next read finds no key and gives 0.
void SPXSettings::removeNewMarkCheckTypeWithId_isSync(std::string_view itemId, bool isSync) {
    const std::string key = kNewMarkKeyPrefix + std::string(itemId);
    {
        std::lock_guard lock(cache().mutex);
        cache().values.erase(key);
    }
    defaults().removeObjectForKey(key);
    synchronizeIf(isSync);
}
// Its old companion that named the rows of a six-row settings list is not kept: nothing asks for
// those names, and no list of them survives to say which text belongs to which section and row.
std::int64_t SPXSettings::initialPage() { return getDefaultsValueForInteger(kInitialPageKey); }
// Not synchronised here, so the write reaches the disk when the user defaults next save by
// themselves or another option synchronises.
void SPXSettings::setInitialPage(std::int64_t page) { setDefaultsValueForInteger_forKey_isSync(page, kInitialPageKey, false); }
std::int64_t SPXSettings::photoSize() {
    const std::int64_t size = getDefaultsValueForInteger(kPhotoSizeKey);
    // 640 replaces the 0 of a size that was never stored; the stored data is not changed by
    // reading.
    return size == 0 ? 640 : size;
}
void SPXSettings::setPhotoSize(std::int64_t size) { setDefaultsValueForInteger_forKey_isSync(size, kPhotoSizeKey, false); }

// ---- Boolean options ------------------------------------------------------------------------

bool SPXSettings::getRatio916NewMarkHidden() { return getDefaultsValueForBool(kRatio916NewMarkHiddenKey); }
void SPXSettings::setRatio916NewMarkHidden_isSync(bool hidden, bool isSync) {
    setDefaultsValueForBool_forKey_isSync(hidden, kRatio916NewMarkHiddenKey, isSync);
}
bool SPXSettings::getMangaFilterScrollAnimationDone() { return getDefaultsValueForBool(kMangaFilterScrollAnimationDoneKey); }
void SPXSettings::setMangaFilterScrollAnimationDone_isSync(bool done, bool isSync) {
    setDefaultsValueForBool_forKey_isSync(done, kMangaFilterScrollAnimationDoneKey, isSync);
}
bool SPXSettings::getSplitshootNewMarkHiddenKey() { return getDefaultsValueForBool(kSplitshootNewMarkHiddenKey); }
void SPXSettings::setSplitshootNewMarkHiddenKey_isSync(bool hidden, bool isSync) {
    setDefaultsValueForBool_forKey_isSync(hidden, kSplitshootNewMarkHiddenKey, isSync);
}
bool SPXSettings::isTextHistoryMigration() { return getDefaultsValueForBool(kTextHistoryMigrationKey); }
// Synchronised without a choice for the caller: if the process ended with the mark unsaved, the
// next launch would see the migration as not done.
void SPXSettings::setTextHistoryMirgation(bool migration) {
    setDefaultsValueForBool_forKey_isSync(migration, kTextHistoryMigrationKey, true);
}
bool SPXSettings::isTextDirectoryMigration() { return getDefaultsValueForBool(kTextDirectoryMigrationKey); }
void SPXSettings::setTextDirectoryMirgation(bool migration) {
    setDefaultsValueForBool_forKey_isSync(migration, kTextDirectoryMigrationKey, true);
}
// Asks the user defaults and not the cache. It agrees with the setter because that writes both
// sides before it returns.
bool SPXSettings::isHomeNewMarkChecked() { return defaults().boolForKey(kHomeNewMarkCheckedKey); }
void SPXSettings::setHomeNewMarkChecked_isSync(bool checked, bool isSync) {
    setDefaultsValueForBool_forKey_isSync(checked, kHomeNewMarkCheckedKey, isSync);
}
bool SPXSettings::isDirectCameraNewMarkChecked() { return defaults().boolForKey(kDirectCameraNewMarkCheckedKey); }
void SPXSettings::setDirectCameraNewMarkChecked_isSync(bool checked, bool isSync) {
    setDefaultsValueForBool_forKey_isSync(checked, kDirectCameraNewMarkCheckedKey, isSync);
}
bool SPXSettings::shouldHideInstagramCropView() { return getDefaultsValueForBool(kShouldHideInstagramCropViewKey); }
void SPXSettings::setShouldHideInstagramCropView_isSync(bool hide, bool isSync) {
    setDefaultsValueForBool_forKey_isSync(hide, kShouldHideInstagramCropViewKey, isSync);
}
bool SPXSettings::isAllStampStoreCoverImageDownloaded() { return getDefaultsValueForBool(kAllStampStoreCoverImageKey); }
void SPXSettings::setIsAllStampStoreCoverImageDownloaded_isSync(bool downloaded, bool isSync) {
    setDefaultsValueForBool_forKey_isSync(downloaded, kAllStampStoreCoverImageKey, isSync);
}
// Tests whether the key exists, since a boolean read gives false both for a missing key and for a
// stored false. The test must go to the user defaults directly: the cache may already hold the
// false of an earlier boolean read.
bool SPXSettings::isFirstWelcome() { return !defaults().objectForKey(kWelcomeKey).has_value(); }
bool SPXSettings::isWelcomeViewClosed() { return getDefaultsValueForBool(kWelcomeKey); }
// Ends the first welcome and marks the view closed in one write, as both answers come from this
// key. The skin selection has its own key and stays pending.
void SPXSettings::setWelcomeViewDisable() { setDefaultsValueForBool_forKey_isSync(true, kWelcomeKey, true); }
// By existence as well, for the same reason as isFirstWelcome.
bool SPXSettings::isFirstWelcomeSkinSelect() { return !defaults().objectForKey(kWelcomeSkinSelectKey).has_value(); }
void SPXSettings::setWelcomeSkinSelectDisable() {
    setDefaultsValueForBool_forKey_isSync(true, kWelcomeSkinSelectKey, true);
    // Finishing the skin selection also finishes the welcome; the reverse does not hold.
    setDefaultsValueForBool_forKey_isSync(true, kWelcomeKey, true);
}
// True once the intro has been shown, not while it is still due, although the name begins with
// "isFirst".
bool SPXSettings::isFirstCameraIntroViewShowed() { return getDefaultsValueForBool(kCameraIntroKey); }
void SPXSettings::saveFirstCameraIntroViewShowed() { setDefaultsValueForBool_forKey_isSync(true, kCameraIntroKey, true); }
bool SPXSettings::isUnifiedBeautyUsed() { return getDefaultsValueForBool(kUnifiedBeautyKey); }
void SPXSettings::setUnifiedBeautyAsUsed() { setDefaultsValueForBool_forKey_isSync(true, kUnifiedBeautyKey, true); }
bool SPXSettings::shouldHideHomeCameraButtonNewmark() { return getDefaultsValueForBool(kHomeCameraButtonNewmarkKey); }
void SPXSettings::setShouldHideHomeCameraButtonNewmark_isSync(bool hide, bool isSync) {
    setDefaultsValueForBool_forKey_isSync(hide, kHomeCameraButtonNewmarkKey, isSync);
}
bool SPXSettings::isSharePageEnablerNewMarkEnabled() {
    return defaults().objectForKey(kSharePageEnablerNewMarkKey).has_value();
}
void SPXSettings::setSharePageEnablerNewMarkEnabled(bool enabled) {
    // Turning the mark off has to remove the key. A stored false would still exist, and the getter
    // above would call the mark enabled.
    if (enabled) defaults().setBool(true, kSharePageEnablerNewMarkKey);
    else defaults().removeObjectForKey(kSharePageEnablerNewMarkKey);
}
// Enabled means that the key exists, as with the share page mark, so a new installation starts
// without the mark.
bool SPXSettings::isMoreButtonNewMarkEnabled() { return defaults().objectForKey(kMoreButtonNewMarkKey).has_value(); }
// Written directly and not synchronised; the getter reads directly too, so it sees the change at
// once.
void SPXSettings::setMoreButtonNewMarkEnabled(bool enabled) {
    if (enabled) defaults().setBool(true, kMoreButtonNewMarkKey);
    else defaults().removeObjectForKey(kMoreButtonNewMarkKey);
}
bool SPXSettings::isLaunchReportSent() { return getDefaultsValueForBool(kLaunchReportSentKey); }
void SPXSettings::setLaunchReportSent(bool sent) {
    // Through the cache as well, so the getter never answers a stale value.
    setDefaultsValueForBool_forKey_isSync(sent, kLaunchReportSentKey, true);
}

// ---- Object options -------------------------------------------------------------------------

std::optional<Dictionary> SPXSettings::getHomeSettingBackgroundDictionary() { return dictionaryOption(kHomeSettingBgDicKey); }
// nullopt removes the stored dictionary. A dictionary that contains something the user defaults
// refuse leaves the old one in place, and the caller is not told.
void SPXSettings::setHomeSettingBackgroundDictionary_isSync(const std::optional<Dictionary>& background, bool isSync) {
    setDefaultsValueForObject_forKey_isSync(asValue(background), kHomeSettingBgDicKey, isSync);
}
std::optional<Dictionary> SPXSettings::getHomeSettingCustomDictionary() { return dictionaryOption(kHomeSettingCustomDicKey); }
void SPXSettings::setHomeSettingCustomDictionary_isSync(const std::optional<Dictionary>& custom, bool isSync) {
    setDefaultsValueForObject_forKey_isSync(asValue(custom), kHomeSettingCustomDicKey, isSync);
}
// The temp dictionaries have keys of their own, so writing one leaves the lasting background or
// custom dictionary unchanged. Nothing here copies one to the other; that is up to the caller.
std::optional<Dictionary> SPXSettings::getHomeSettingBackgroundTempDictionary() {
    return dictionaryOption(kHomeSettingBgDicTempKey);
}
void SPXSettings::setHomeSettingBackgroundTempDictionary_isSync(const std::optional<Dictionary>& background,
                                                                bool isSync) {
    setDefaultsValueForObject_forKey_isSync(asValue(background), kHomeSettingBgDicTempKey, isSync);
}
std::optional<Dictionary> SPXSettings::getHomeSettingCustomTempDictionary() {
    return dictionaryOption(kHomeSettingCustomDicTempKey);
}
void SPXSettings::setHomeSettingCustomTempDictionary_isSync(const std::optional<Dictionary>& custom, bool isSync) {
    setDefaultsValueForObject_forKey_isSync(asValue(custom), kHomeSettingCustomDicTempKey, isSync);
}

std::optional<SPXSettings::Color> SPXSettings::getInstagramBGColor() {
    auto stored = getDefaultsValueForObject(kInstagramBGColorKey);
    // An entry that is not data is treated as no colour, so the unarchiver is not given a value of
    // another type.
    if (!stored || !stored->isData()) return std::nullopt;
    return platform::graphics::CodableColor::colorWithArchivedData(*stored->asData());
}

void SPXSettings::setInstagramBGColor_isSync(const Color& color, bool isSync) {
    // Archived first, because the user defaults accept data but not a colour object.
    // getInstagramBGColor undoes this on each read, as the cache holds the data and not the
    // colour.
    setDefaultsValueForObject_forKey_isSync(Value(platform::graphics::CodableColor::archivedDataWithColor(color)),
                                            kInstagramBGColorKey, isSync);
}

std::optional<Array> SPXSettings::newlyAddedSkinArray() {
    auto value = getDefaultsValueForObject(kSkinNewlyAddedListKey);
    if (!value || !value->isArray()) return std::nullopt;
    // Copies the array out, since the value it belongs to ends with this function. An empty stored
    // array comes back as an empty array, not as nullopt.
    return *value->asArray();
}
void SPXSettings::setNewlyAddedSkinArray_isSync(const std::optional<Array>& skins, bool isSync) {
    setDefaultsValueForObject_forKey_isSync(asValue(skins), kSkinNewlyAddedListKey, isSync);
}
std::optional<std::string> SPXSettings::getCampaignName() { return stringOption(kCampaignNameKey); }
void SPXSettings::setCampaignName_isSync(const std::optional<std::string>& name, bool isSync) {
    setDefaultsValueForObject_forKey_isSync(asValue(name), kCampaignNameKey, isSync);
}
// The date is kept as a text and returned as it was stored; its format is the caller's affair, and
// nothing here parses it.
std::optional<std::string> SPXSettings::getFirstLaunchedDate() { return stringOption(kFirstLaunchedDateKey); }
void SPXSettings::setFirstLaunchedDate_isSync(const std::optional<std::string>& date, bool isSync) {
    setDefaultsValueForObject_forKey_isSync(asValue(date), kFirstLaunchedDateKey, isSync);
}
// Unlike the folding status of the sharing icons, which is one integer, this is a dictionary, and
// it gives nullopt until one is stored.
std::optional<Dictionary> SPXSettings::getSendToVomoSectionFoldingStatus() {
    return dictionaryOption(kSendToVomoFoldingStatusKey);
}
void SPXSettings::setSendToVomoSectionFoldingStatus_isSync(const std::optional<Dictionary>& status, bool isSync) {
    setDefaultsValueForObject_forKey_isSync(asValue(status), kSendToVomoFoldingStatusKey, isSync);
}

// A missing key, data that cannot be unarchived and an archive that holds no array all give an
// empty list, so the caller cannot tell them from a list stored empty. The data is unarchived
// again on every call, as nothing is cached.
Array SPXSettings::searchItems() {
    auto data = defaults().dataForKey(kSearchItemsKey);
    if (!data) return {};
    auto value = platform::foundation::KeyedUnarchiver::unarchiveValueWithData(*data);
    if (!value || !value->isArray()) return {};
    return *value->asArray();
}

void SPXSettings::setSearchItems(const std::optional<Array>& items) {
    // nullopt removes the key, while an empty array is archived and stored like any other list.
    if (!items) {
        defaults().removeObjectForKey(kSearchItemsKey);
        return;
    }
    auto data = platform::foundation::KeyedArchiver::archivedDataWithRootObject(Value(*items));
    // Empty data means that there is no archive to store; the list saved before then stays.
    if (!data.empty()) defaults().setObject(Value(std::move(data)), kSearchItemsKey);
}

// Forgets only what this process holds in memory. The user defaults keep their contents, so a test
// that wants a fresh start must clear them too. Each lock is released before the next is taken, so
// no order between them has to be kept.
void SPXSettings::resetForTesting() {
    {
        std::lock_guard lock(cache().mutex);
        cache().values.clear();
    }
    {
        std::lock_guard lock(carrier().mutex);
        // The next isoCountryCode asks the carrier again and overwrites the stored country.
        carrier().captured = false;
    }
    {
        std::lock_guard lock(ratioCode().mutex);
        // Lets a test change the screen bounds and have the code measured anew.
        ratioCode().code.reset();
    }
    directEditMode = false;
}
