#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::foundation {

// platform::foundation::Locale: stands in for the phone's locale class.
// A locale is a value naming a language, an optional script and an optional region, written as
// an identifier with underscores ("en_US", "zh_Hant_TW", "en_US_POSIX"); "@key=value" keywords
// (a calendar, a collation) are kept as they are.
//
// Reproduced: the current locale (the region format the user chose), its language and country
// codes, and the user's preferred languages as BCP-47 tags in the form the phone of the time
// answered ("zh-Hant-TW", "pt-BR", "en-GB", "ja").
// Where they come from, first match wins:
//   preferred languages: SNAPORA_LANGUAGES (comma list), the "languages" entry of the
//     configuration file (SNAPORA_CONFIG: a list or a comma text), then the POSIX locale
//     variables LANGUAGE (colon list), LC_ALL, LC_MESSAGES, LANG; default "en-US".
//   current locale: SNAPORA_LOCALE, the configuration's "locale", then LC_ALL, LC_TIME, LANG;
//     default "en_US". "C" and "POSIX" count as unset.
// Everything is read on each call (the environment is cheap to read), so the test overrides
// and changed variables take effect at once. Thread-safe.
// Tests: tests/platform/foundation/LocaleTest.cpp
class Locale {
public:
    // A locale from an identifier in either spelling ("en-US" or "en_US").
    explicit Locale(std::string_view identifier);

    static Locale currentLocale();
    // The user's languages in order of preference, never empty.
    static std::vector<std::string> preferredLanguages();

    // Test overrides; nullopt returns to the environment.
    static void setCurrentLocaleForTesting(std::optional<std::string> identifier);
    static void setPreferredLanguagesForTesting(std::optional<std::vector<std::string>> languages);

    // Turns a POSIX locale name ("zh_TW.UTF-8", "sr_RS@latin", "pt_BR") or a tag into the
    // phone's language tag: language, then the script where the language is written in more
    // than one ("zh-Hant-TW", "zh-Hans-CN"), then the region. nullopt for "C", "POSIX" and "".
    static std::optional<std::string> languageTagFromPOSIXName(std::string_view name);

    const std::string& localeIdentifier() const { return identifier_; }
    // "en" for "en_US"; "" when the identifier names no language.
    std::string languageCode() const;
    // "US" for "en_US"; nullopt when no region is named.
    std::optional<std::string> countryCode() const;
    // "Hant" for "zh_Hant_TW"; nullopt when no script is named.
    std::optional<std::string> scriptCode() const;
    // The name of the locale `identifier` in this locale's language ("English (United States)"
    // for "en_US" in an English locale, "anglais (États-Unis)" in a French one); "" for "".
    std::string displayNameForLocaleIdentifier(std::string_view identifier) const;

    friend bool operator==(const Locale& a, const Locale& b) { return a.identifier_ == b.identifier_; }

private:
    std::string identifier_;
};

}  // namespace platform::foundation
