/*
 * Finds the gallery's texts in one language folder and picks plural forms by ICU's rules. All
 * lookups go through localizationBundle, which caches the folder's bundle in a variable shared by
 * the whole process. Switching the language replaces that cached bundle, so the next lookup reads
 * the new folder, and the plural language follows because it is read from the bundle's path.
 */
#include "gallery/SPXGalleryLocaleManager.h"

#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

#include "foundation/SPXSettings.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryDateUtil.h"
#include "platform/foundation/UserDefaults.h"

using platform::foundation::Bundle;

namespace {

// Passed as the default answer of a lookup, so that a missing key can be told from a text that was
// found.
constexpr const char* kMissing = "\x01";

// Guards cachedBundle. It is not recursive: localizationBundle must not be called while it is
// held.
std::mutex bundleMutex;
std::shared_ptr<Bundle> cachedBundle;

std::string currentBundleName() {
    auto config = SPXGalleryConfigManager::currentConfig();
    return config ? config->bundleName() : SPXGalleryConfig::kDefaultBundleName;
}

// An empty bundle name falls back to the default one. For example "VomoPhotos.bundle" and "en"
// give <resources>/VomoPhotos.bundle/en.lproj.
std::filesystem::path languageFolder(const std::string& bundleName, const std::string& languageCode) {
    const std::string name = bundleName.empty() ? SPXGalleryConfig::kDefaultBundleName : bundleName;
    return std::filesystem::path(Bundle::mainBundle()->resourcePath()) / name / (languageCode + ".lproj");
}

}  // namespace

std::shared_ptr<SPXGalleryLocaleManager> SPXGalleryLocaleManager::sharedInstance() {
    static const auto instance = std::make_shared<SPXGalleryLocaleManager>();
    return instance;
}

void SPXGalleryLocaleManager::resetForTesting() {
    std::lock_guard lock(bundleMutex);
    cachedBundle.reset();
}

// The lock is released while the bundle is made, so two callers may both make one; the second
// check keeps the one stored first, and a language switched meanwhile is not overwritten. A null
// bundle leaves the cache empty.
std::shared_ptr<Bundle> SPXGalleryLocaleManager::localizationBundle() {
    {
        std::lock_guard lock(bundleMutex);
        if (cachedBundle) return cachedBundle;
    }
    auto folder = languageFolder(currentBundleName(), SPXSettings::getQBLanguageCode());
    auto bundle = Bundle::bundleWithPath(folder.string());
    std::lock_guard lock(bundleMutex);
    if (!cachedBundle) cachedBundle = bundle;
    return cachedBundle;
}

std::optional<std::string> SPXGalleryLocaleManager::localizedStringForKey(std::string_view key) {
    auto bundle = localizationBundle();
    if (!bundle) return std::nullopt;
    return bundle->localizedStringForKey(key, {}, kTableName);
}

std::string SPXGalleryLocaleManager::pluralsStringForKey_pluralValue(std::string_view key, std::int32_t value) {
    return pluralizedStringWithKey_table_pluralValue(key, kTableName, static_cast<float>(value));
}

// Takes the language from the folder name: a path ending in "en.lproj" gives "en". The argument is
// used only when there is no bundle or its path has another extension.
std::string SPXGalleryLocaleManager::languageForPlurals(std::string_view localization) {
    auto bundle = localizationBundle();
    if (bundle) {
        const std::filesystem::path path(bundle->bundlePath());
        if (path.extension() == ".lproj") return path.stem().string();
    }
    return std::string(localization);
}

// In English 1 gives "one" and 5 gives "other". If ICU rejects the language tag or has no rules to
// hand, the answer is "other".
std::string SPXGalleryLocaleManager::pluralCategory(std::string_view language, float value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(std::string(language), status);
    if (U_FAILURE(status)) return "other";
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
    if (U_FAILURE(status) || !rules) return "other";
    std::string category;
    rules->select(static_cast<double>(value)).toUTF8String(category);
    return category;
}

std::string SPXGalleryLocaleManager::pluralizedStringWithKey_table_pluralValue(std::string_view key,
                                                                              std::string_view table, float value) {
    auto bundle = localizationBundle();
    const std::string tableName = table.empty() ? std::string("Localizable") : std::string(table);
    // The localization bundle is one language folder: its language is the only candidate.
    const std::string language = languageForPlurals("en");
    // With key "photos" and value 1 in English this is "photos##{one}".
    const std::string pluralKey = std::string(key) + "##{" + pluralCategory(language, value) + "}";
    if (bundle) {
        std::string text = bundle->localizedStringForKey(pluralKey, kMissing, tableName);
        // An empty translation counts as missing too.
        if (text != kMissing && !text.empty()) return text;
    }
    if (platform::foundation::UserDefaults::standardUserDefaults().boolForKey(kShowNonLocalizedStringsKey)) {
        std::string upper = pluralKey;
        // The unsigned char parameter matters: std::toupper is undefined for negative values other
        // than EOF, which bytes above 127 become where char is signed.
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return upper;
    }
    return std::string(key);
}

void SPXGalleryLocaleManager::changeLanguageCode(const std::string& languageCode) {
    changeLanguageCode_bundleName(languageCode, currentBundleName());
}

// Every check comes before the first change, so a refused language leaves both the date locale and
// the cached bundle as they were.
void SPXGalleryLocaleManager::changeLanguageCode_bundleName(const std::string& languageCode,
                                                            const std::string& bundleName) {
    if (languageCode.empty()) return;
    const auto folder = languageFolder(bundleName, languageCode);
    std::error_code error;
    // The overload with an error code does not throw; a folder that cannot be examined is treated
    // as absent.
    if (!std::filesystem::is_directory(folder, error)) return;
    auto bundle = Bundle::bundleWithPath(folder.string());
    if (!bundle) return;
    SPXGalleryDateUtil::changeLocale(platform::foundation::Locale(languageCode));
    std::lock_guard lock(bundleMutex);
    cachedBundle = std::move(bundle);
}
