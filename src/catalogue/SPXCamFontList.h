// The font catalogue as the content server describes it: the downloadable fonts with their
// files, dates, sizes and localised names.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {
class DateFormatter;
}

// Rules of these models: a missing member leaves a zero number, no text or no date; "version"
// 0 or missing reads 1; dates are server dates ("yyyy-MM-dd'T'HH:mm:ssZ", Gregorian,
// "en_US_POSIX"); a detail entry without a "language" text is skipped; of two entries of one
// language the later wins. The archive keys are the JSON keys ("fonts" for the list); the
// local download state is not archived. registerClasses() must run before reading an archive.
// Plain data without locks. Tests: tests/decorations/SPXCamFontListTest.cpp

// SPXCamFontDetail: the font's name in one language.
class SPXCamFontDetail : public platform::foundation::Object, public platform::foundation::Codable {
public:
    SPXCamFontDetail() = default;
    explicit SPXCamFontDetail(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXCamFontDetail"; }

    std::optional<std::string> language;
    std::optional<std::string> name;

    std::string archiveClassName() const override { return "SPXCamFontDetail"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

// SPXCamFont: one font.
class SPXCamFont : public platform::foundation::Object, public platform::foundation::Codable {
public:
    SPXCamFont() = default;
    // initWithDictionary:(formatter:)
    explicit SPXCamFont(const platform::foundation::Value& dictionary,
                        const platform::foundation::DateFormatter* formatter = nullptr);
    std::string className() const override { return "SPXCamFont"; }

    std::int64_t fontId = 0;                           // "id"
    std::optional<std::string> fileName;               // "fileName"
    std::optional<std::string> fontPostscriptName;     // "systemFontName"
    std::optional<platform::foundation::Date> downloadableDate;
    std::uint32_t availableDays = 0;
    std::int32_t version = 1;
    std::optional<platform::foundation::Date> newmarkDate;  // "newMarkDate"
    std::int32_t fileSize = 0;
    std::optional<std::string> fontFormatType;
    std::optional<std::string> author;
    std::optional<std::string> fontDescription;  // "description"
    std::optional<std::string> copyright;
    std::map<std::string, std::shared_ptr<SPXCamFontDetail>> details;  // by language

    // Local state, not archived.
    bool isDownloaded = false;
    bool isDownloading = false;
    bool isRegistered = false;
    bool isExpiredConfirmed = false;
    platform::foundation::Date lastCheckedNewMarkDate = platform::foundation::Date::distantPast();
    // The end of the download's validity; 4102412400 s after 1970 when it never ends.
    platform::foundation::Date useValidDate = platform::foundation::Date::withTimeIntervalSince1970(4102412400.0);
    // YES once the valid date has passed and the expiry is not confirmed yet.
    bool isWaitingForConfirmation() const;

    // <base>/font/<id>/<id>_<fileName>.<format in lower case>
    std::optional<platform::foundation::URL> fontURL() const;
    // <base>/font/<id>/<id>_<fileName>_<version>.zip
    std::optional<platform::foundation::URL> fontZIPURL() const;
    // <base>/font/<id>/<id>_<fileName>_<kind>_i_<version>.png: kind 2 "dp", 1 "dn", others "sn".
    std::optional<platform::foundation::URL> previewURL(int kind) const;
    // The three preview images (kinds 0, 1, 2).
    std::vector<platform::foundation::URL> previewURLs() const;

    std::string archiveClassName() const override { return "SPXCamFont"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

// SPXCamFontList: the fonts in the server's order.
class SPXCamFontList : public platform::foundation::Object, public platform::foundation::Codable {
public:
    SPXCamFontList() = default;
    // From the answer's "result": every dictionary of "fonts".
    explicit SPXCamFontList(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXCamFontList"; }

    std::vector<std::shared_ptr<SPXCamFont>> list;

    std::string archiveClassName() const override { return "SPXCamFontList"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;

    // Registers the three classes with the keyed unarchiver (idempotent, thread-safe).
    static void registerClasses();
    // Copies each font's state (SPXFontStateManager, a fresh one made for a font never seen)
    // onto it: the state's PostScript name when it has one, the flags and the two dates. Runs
    // when a list is built and when it is unarchived.
    void mergeFontStates();
    // Whether a raw catalogue entry is expired: a downloaded font once its valid date passed and
    // the expiry was confirmed; any other once the last second of its download date's day has
    // passed (no date: at once).
    static bool isExpiredFont(const platform::foundation::Value& entry);
};
