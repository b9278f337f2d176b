// SPXGalleryLocaleManager: the gallery's own texts, from "<bundle>/<language>.lproj/
// VomoPhotosLocalizable.strings" in the resources (the bundle named by the current picker
// configuration, "VomoPhotos.bundle" by default), and plural texts under "key##{category}" with
// the CLDR plural category (ICU's rules) of the number in the gallery language.
// - The language folder is made on first use from the application language (tried again on each
//   use while missing); changeLanguageCode switches it, and the date utility's locale, only when
//   the new language has a folder, else the gallery keeps its language.
// - A missing key answers the key; with no folder at all, plain lookups answer nullopt. With the
//   user default "NSShowNonLocalizedStrings" on, a missing plural text answers the plural key in
//   upper case.
// Main thread (the language is kept under a lock all the same).
// Tests: tests/gallery/SPXGalleryStringsTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Bundle.h"

class SPXGalleryLocaleManager {
public:
    virtual ~SPXGalleryLocaleManager() = default;

    static constexpr const char* kTableName = "VomoPhotosLocalizable";
    static constexpr const char* kShowNonLocalizedStringsKey = "NSShowNonLocalizedStrings";

    static std::shared_ptr<SPXGalleryLocaleManager> sharedInstance();
    static void resetForTesting();

    static std::shared_ptr<platform::foundation::Bundle> localizationBundle();
    static std::optional<std::string> localizedStringForKey(std::string_view key);
    static std::string pluralsStringForKey_pluralValue(std::string_view key, std::int32_t value);
    static std::string pluralizedStringWithKey_table_pluralValue(std::string_view key, std::string_view table, float value);
    static std::string languageForPlurals(std::string_view localization);
    // The CLDR category ("zero", "one", "two", "few", "many", "other") of value in language.
    static std::string pluralCategory(std::string_view language, float value);

    // Switches the gallery's strings to a language (virtual: the start-up and language page tests
    // record it).
    virtual void changeLanguageCode(const std::string& languageCode);
    static void changeLanguageCode_bundleName(const std::string& languageCode, const std::string& bundleName);
};
