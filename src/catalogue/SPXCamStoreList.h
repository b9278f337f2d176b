// The store overview as the content server describes it: the list of stamp stores, each with its
// artwork names, page colours and the packs it holds with their new-mark dates.
#pragma once

#include <cstdint>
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
class Calendar;
struct DateComponents;
}

// Rules of these models:
// - Ids are signed 64-bit, read from a number or a numeric text; texts are copied; a missing or
//   mistyped member reads as nothing (0 for numbers, an empty list for arrays).
// - Colours arrive as "#rrggbb" and are kept as 0xRRGGBB (0 when missing or empty).
// - Two keys differ between the JSON and the archive: "representativeImage" is archived as
//   "representative", "endBgColor" as "endColor".
// - Image URLs are "<resource base>/store/<id>/<name>.jpg" (banner, representative) and
//   ".png" (logo); names are inserted as they are; no name gives no URL.
// registerClasses() must run before an archive of these classes is read.
// Plain data without locks. Tests: tests/store/SPXCamStoreListTest.cpp

// SPXCamSectionSummary: one pack of a store and the moment from which it counts as new.
class SPXCamSectionSummary : public platform::foundation::Object, public platform::foundation::Codable {
public:
    SPXCamSectionSummary() = default;
    SPXCamSectionSummary(const platform::foundation::Value& dictionary, const platform::foundation::DateFormatter& formatter);
    std::string className() const override { return "SPXCamSectionSummary"; }

    std::int64_t sectionId = 0;                              // "id"
    std::optional<platform::foundation::Date> newmarkDate;  // "newMarkDate"

    std::string archiveClassName() const override { return "SPXCamSectionSummary"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

// SPXCamStore: one store.
class SPXCamStore : public platform::foundation::Object, public platform::foundation::Codable {
public:
    SPXCamStore() = default;
    SPXCamStore(const platform::foundation::Value& dictionary, const platform::foundation::DateFormatter& formatter);
    // initWithStoreID: a store that knows only its id.
    static std::shared_ptr<SPXCamStore> withStoreID(std::int64_t storeId);
    std::string className() const override { return "SPXCamStore"; }

    virtual std::int64_t storeId() const { return storeId_; }
    // 0xRRGGBB of the header gradient.
    virtual std::uint32_t startBGColor() const { return startBGColor_; }
    virtual std::uint32_t endBGColor() const { return endBGColor_; }

    std::int64_t storeId_ = 0;
    // The sponsor event the store belongs to ("eventId"); 0 for none.
    std::int64_t eventId = 0;
    std::optional<std::string> missionType, appScheme, appDownloadLink, appDescription;
    std::optional<std::string> bannerName;               // "banner"
    std::optional<std::string> logoName;                 // "logo"
    std::optional<std::string> representativeImageName;  // "representativeImage" / "representative"
    std::optional<std::string> coverImageName;           // "coverImage"
    std::optional<std::string> coverMessage;             // "coverMessage"
    std::uint32_t startBGColor_ = 0;                     // "startBgColor"
    std::uint32_t endBGColor_ = 0;                       // "endBgColor" / "endColor"
    std::vector<std::shared_ptr<SPXCamSectionSummary>> sectionSummaries;  // "newmarkSectionSummaries"

    std::optional<platform::foundation::URL> bannerURL() const;
    std::optional<platform::foundation::URL> logoURL() const;
    std::optional<platform::foundation::URL> representativeURL() const;
    // The cover image, at the ".jpg" address of the same form.
    std::optional<platform::foundation::URL> coverImageURL() const;

    std::string archiveClassName() const override { return "SPXCamStore"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

// SPXCamStoreList: the stores in the server's order.
class SPXCamStoreList : public platform::foundation::Object, public platform::foundation::Codable {
public:
    SPXCamStoreList() = default;
    // From the answer's "result": every entry of "stores" that is a dictionary.
    explicit SPXCamStoreList(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXCamStoreList"; }

    std::vector<std::shared_ptr<SPXCamStore>> storeList;

    // Drops the stores whose event id is among the completed sponsor events
    // (user default "kCompleteEventsKey", an array of numbers).
    void removeStoresOfCompletedEvents();

    std::string archiveClassName() const override { return "SPXCamStoreList"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;

    // Registers the four classes with the keyed unarchiver (idempotent, thread-safe).
    static void registerClasses();
    // The completed sponsor events' ids.
    static std::vector<std::int64_t> completeEvents();
    // YES when a pack of the summaries is new: not installed, not seen with this new-mark
    // date, and the moment (SPXDecoClock) between its new-mark date and 23:59:59 of that day
    // plus the components.
    static bool hasUpdatedWithSectionSummary_calendar_dateComponents(
        const std::vector<std::shared_ptr<SPXCamSectionSummary>>& summaries, const platform::foundation::Calendar& calendar,
        const platform::foundation::DateComponents& components);
};
