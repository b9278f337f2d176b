/*
 * Works out which locale and languages the app uses, and answers questions about a locale
 * identifier through ICU. currentLocale() and preferredLanguages() each try the test override, the
 * app's own variable, the configuration file and the POSIX variables in turn, and end in a fixed
 * default. The overrides and the parsed configuration are shared by the whole process, each behind
 * its own mutex. Identifiers are kept with underscores and language tags with hyphens, so text is
 * converted on its way into either form.
 */
#include "platform/foundation/Locale.h"

#include "platform/foundation/ConfigurationFile.h"
#include "platform/foundation/DeviceProfile.h"

#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/foundation/JSONSerialization.h"

namespace platform::foundation {
namespace {

// An empty optional means no override is set. The mutex guards both fields, so take it before
// reading or writing either.
struct Overrides {
    std::mutex mutex;
    std::optional<std::string> currentLocale;
    std::optional<std::vector<std::string>> preferredLanguages;
};

Overrides& overrides() {
    static Overrides instance;
    return instance;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Blank text has to leave here, because substr would throw when given npos as its start.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The search steps past each separator and blank parts are dropped: "en, ,fr" starts at 0, 3
    // and 5 and gives "en" and "fr". When the text ends in a separator, start equals the size and
    // the last, empty part is dropped too.
    while (start <= text.size()) {
        auto end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (auto part = trimmed(text.substr(start, end - start)); !part.empty()) parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one look the same to callers, which test only for emptiness.
    return value ? value : "";
}

bool isUnsetPOSIXName(std::string_view name) {
    // The dotted forms catch names such as "C.UTF-8" that still carry their encoding.
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("POSIX.");
}

// The configuration file's value for a key, or null when there is no file, it is not JSON,
// or the key is missing. A broken configuration must not stop the app, so errors are quiet.
nlohmann::json configurationValue(const char* key) {
    // Formatters and calendars ask for the locale often: the file named by the configuration
    // path is parsed once, and again only when the path changes (as tests do).
    const std::string path = DeviceProfile::configurationPath();
    static std::mutex cacheMutex;
    static std::optional<std::string> cachedPath;
    static nlohmann::json cached;
    // Held through reading and parsing, so threads that arrive together parse the file once.
    std::lock_guard lock(cacheMutex);
    // An empty cachedPath equals no string, so the first call loads whatever the path is. Edits to
    // the file under the same path are not noticed.
    if (path != cachedPath) {
        // A file that cannot be read or nests too deep is left alone here; the device profile
        // reports it.
        const auto text = readConfigurationFile();
        // The nesting check must come before the parser sees the text. With exceptions off,
        // malformed JSON gives a discarded value, which is not an object and so fails the test
        // below.
        cached = text && !JSONSerialization::nestsTooDeep(*text)
                     ? nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false)
                     : nlohmann::json();
        cachedPath = path;
    }
    // The key is checked first because operator[] on a non-const object would insert a null for a
    // missing one. The result is a copy, so callers hold nothing that the mutex guards.
    if (!cached.is_object() || !cached.contains(key)) return nullptr;
    return cached[key];
}

std::vector<std::string> configuredLanguages() {
    auto value = configurationValue("languages");
    std::vector<std::string> languages;
    if (value.is_string()) return split(value.get<std::string>(), ',');
    if (value.is_array()) {
        for (const auto& entry : value) {
            if (entry.is_string()) {
                if (auto tag = trimmed(entry.get<std::string>()); !tag.empty()) languages.push_back(tag);
            }
        }
    }
    return languages;
}

// Tags written by people may use underscores; the phone's tags use hyphens.
std::string hyphenated(std::string tag) {
    for (auto& c : tag) {
        if (c == '_') c = '-';
    }
    return tag;
}

// "zh_TW.UTF-8@euro" -> "zh_TW" and the modifier "euro".
std::pair<std::string, std::string> stripEncoding(std::string_view name) {
    std::string modifier;
    // The modifier is cut off before the encoding, since it follows it: in "sr_RS.UTF-8@latin",
    // cutting at the dot first would lose "latin".
    if (auto at = name.find('@'); at != std::string_view::npos) {
        modifier = std::string(name.substr(at + 1));
        name = name.substr(0, at);
    }
    if (auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    return {std::string(name), modifier};
}

// ICU fills in the script a locale most likely uses, so "zh_TW" gives "Hant". An ICU failure gives
// an empty string.
std::string likelyScript(const std::string& localeName) {
    icu::Locale locale(localeName.c_str());
    UErrorCode status = U_ZERO_ERROR;
    locale.addLikelySubtags(status);
    return U_SUCCESS(status) ? locale.getScript() : "";
}

std::string posixIdentifierFromEnvironment(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        std::string value = environment(name);
        // A variable set to "C" does not end the search: with LC_ALL=C and LANG=de_DE.UTF-8 the
        // answer is "de_DE".
        if (isUnsetPOSIXName(value)) continue;
        return stripEncoding(value).first;
    }
    return {};
}

}  // namespace

Locale::Locale(std::string_view identifier) {
    // Keywords ("@calendar=japanese") keep their own spelling; only the name part changes.
    std::string_view name = identifier;
    std::string keywords;
    if (auto at = identifier.find('@'); at != std::string_view::npos) {
        name = identifier.substr(0, at);
        // The "@" stays with the keywords, so appending them restores the text:
        // "zh-Hant-TW@calendar=japanese" becomes "zh_Hant_TW@calendar=japanese".
        keywords = std::string(identifier.substr(at));
    }
    identifier_.assign(name);
    for (auto& c : identifier_) {
        if (c == '-') c = '_';
    }
    identifier_ += keywords;
}

Locale Locale::currentLocale() {
    {
        // The inner block releases the mutex before the environment and the configuration file are
        // read.
        auto& o = overrides();
        std::lock_guard lock(o.mutex);
        if (o.currentLocale) return Locale(*o.currentLocale);
    }
    if (auto value = environment("SNAPORA_LOCALE"); !value.empty()) return Locale(value);
    // A "locale" entry that is empty or not a string is passed over, and the POSIX variables
    // decide.
    if (auto value = configurationValue("locale"); value.is_string() && !value.get<std::string>().empty()) {
        return Locale(value.get<std::string>());
    }
    if (auto name = posixIdentifierFromEnvironment({"LC_ALL", "LC_TIME", "LANG"}); !name.empty()) return Locale(name);
    return Locale("en_US");
}

std::vector<std::string> Locale::preferredLanguages() {
    {
        auto& o = overrides();
        std::lock_guard lock(o.mutex);
        // An empty override list is ignored, which keeps the promise that the answer is never
        // empty.
        if (o.preferredLanguages && !o.preferredLanguages->empty()) return *o.preferredLanguages;
    }
    std::vector<std::string> languages;
    // Keeps the first of equal tags, so the order of preference holds: "pt_BR,pt-BR" yields a
    // single "pt-BR" once hyphenated. The comparison is exact, so tags differing in case both
    // stay.
    auto addTag = [&languages](std::string tag) {
        if (tag.empty()) return;
        for (const auto& existing : languages) {
            if (existing == tag) return;
        }
        languages.push_back(std::move(tag));
    };

    for (auto& tag : split(environment("SNAPORA_LANGUAGES"), ',')) addTag(hyphenated(tag));
    // Sources are not merged: a later one is asked only when the earlier ones gave no tag.
    if (languages.empty()) {
        for (auto& tag : configuredLanguages()) addTag(hyphenated(tag));
    }
    if (languages.empty()) {
        // gettext's order: the LANGUAGE list first, then the single locale variables.
        for (const auto& name : split(environment("LANGUAGE"), ':')) {
            if (auto tag = languageTagFromPOSIXName(name)) addTag(*tag);
        }
        // This tag follows those from LANGUAGE. With LANGUAGE=de and only LANG=en_GB beside it,
        // the list is "de", "en-GB".
        const std::string single = posixIdentifierFromEnvironment({"LC_ALL", "LC_MESSAGES", "LANG"});
        if (auto tag = languageTagFromPOSIXName(single)) addTag(*tag);
    }
    if (languages.empty()) languages.push_back("en-US");
    return languages;
}

void Locale::setCurrentLocaleForTesting(std::optional<std::string> identifier) {
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    o.currentLocale = std::move(identifier);
}

void Locale::setPreferredLanguagesForTesting(std::optional<std::vector<std::string>> languages) {
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    o.preferredLanguages = std::move(languages);
}

// Splits the name with ICU, settles the script and joins the parts with hyphens. "zh_TW.UTF-8"
// becomes "zh-Hant-TW", "sr_RS@latin" becomes "sr-Latn-RS" and "pt_BR" becomes "pt-BR".
std::optional<std::string> Locale::languageTagFromPOSIXName(std::string_view posixName) {
    auto [name, modifier] = stripEncoding(trimmed(posixName));
    if (isUnsetPOSIXName(name)) return std::nullopt;
    for (auto& c : name) {
        if (c == '-') c = '_';
    }
    icu::Locale locale(name.c_str());
    if (locale.isBogus() || std::string(locale.getLanguage()).empty()) return std::nullopt;

    const std::string language = locale.getLanguage();
    const std::string region = locale.getCountry();
    std::string script = locale.getScript();
    // glibc spells a script as a modifier ("sr_RS@latin").
    if (script.empty() && modifier == "latin") script = "Latn";
    if (script.empty() && modifier == "cyrillic") script = "Cyrl";
    // A script already named, in the identifier or by the modifier, is never replaced. Without a
    // region nothing is added, so plain "zh" stays "zh".
    if (script.empty() && !region.empty()) {
        // The script is named where the region decides it (Taiwanese Chinese is written in
        // traditional characters) and always for Chinese, as the phone does.
        const std::string regionScript = likelyScript(language + "_" + region);
        // The script is added when the region changes what the language alone would suggest.
        // "zh_CN" and "zh" both suggest "Hans", so Chinese needs its own test to be given a script
        // there.
        if (language == "zh" || regionScript != likelyScript(language)) script = regionScript;
    }

    std::string tag = language;
    if (!script.empty()) tag += "-" + script;
    if (!region.empty()) tag += "-" + region;
    return tag;
}

std::string Locale::languageCode() const {
    // ICU's pointer belongs to the temporary locale; returning a std::string copies the text
    // before that locale is destroyed.
    return icu::Locale(identifier_.c_str()).getLanguage();
}

std::optional<std::string> Locale::countryCode() const {
    std::string country = icu::Locale(identifier_.c_str()).getCountry();
    if (country.empty()) return std::nullopt;
    return country;
}

std::optional<std::string> Locale::scriptCode() const {
    std::string script = icu::Locale(identifier_.c_str()).getScript();
    if (script.empty()) return std::nullopt;
    return script;
}

std::string Locale::displayNameForLocaleIdentifier(std::string_view identifier) const {
    if (identifier.empty()) return {};
    icu::UnicodeString name;
    // The view is copied into a string first because ICU expects null-terminated text, which a
    // string_view does not promise.
    icu::Locale(std::string(identifier).c_str()).getDisplayName(icu::Locale(identifier_.c_str()), name);
    std::string text;
    name.toUTF8String(text);
    return text;
}

}  // namespace platform::foundation
