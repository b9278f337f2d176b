// The stamp catalogue as the content server describes it: the root with its eight category slots,
// categories, pack summaries, stamps with their glyphs, banners, pack details and series lists.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/SPXModel.h"
#include "platform/foundation/Codable.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform::foundation {
class DateFormatter;
class Calendar;
struct DateComponents;
}
class SPXAppADInfo;
class SPXCamStampListDelegate;

// Rules shared by every model here:
// - Resource URLs are formats applied to SPXClient::getBaseResURL(); stamp URLs are
//   percent-escaped as a whole (letters, digits, '_' and '-' stay; spaces and non-ASCII
//   letters become UTF-8 escapes; the URL separators stay).
// - Server dates use one formatter per parsed tree (Gregorian, "en_US_POSIX",
//   "yyyy-MM-dd'T'HH:mm:ssZ"); a missing or unparsable date is nothing.
// - Colours arrive as "#rrggbb" and are kept as 0xRRGGBB; a pack's colour is white when missing
//   or not a text, its home colour the pack colour when missing.
// - Ids are signed 64-bit, read from a number or a text.
// - Members of an unexpected kind read as missing: a text where an array belongs gives an empty
//   array, an array entry that is not a dictionary (or, for stamp names, not a text) is skipped.
// - Each class writes exactly its archive keys (archive class name = class name); decoding sets
//   only those fields. SPXCamStampModels::registerClasses() must run before reading an archive.
// The models are plain data without locks; the catalogue store guards the catalogue it holds.
// Tests: tests/decorations/SPXCamStampModelsTest.cpp
namespace SPXCamStampModels {
using DateFormatter = platform::foundation::DateFormatter;
// A formatter for server dates.
std::unique_ptr<DateFormatter> makeServerDateFormatter();
// 0xRRGGBB of a "#rrggbb" text: hexadecimal digits read from the second character on.
std::optional<std::uint32_t> colorFromValue(const platform::foundation::Value& value);
// The text escaped as the stamp URLs are, made into a URL.
std::optional<platform::foundation::URL> escapedURL(const std::string& text);
// Row size N: stamp thumbnails per list row, floor((W - 32) / 72) for the portrait screen width W
// in points (320 and 375 give 4, 414 gives 5); computed once per process.
int maxRepresentativeStamps();
// Representative stamps per shop row: floor((W - 133) / 37) + 1 (6, 7, 8 for 320, 375, 414).
int maxRepresentativeStampsForShop();
// The two counts for a width (what the two above answer for the screen's).
int maxRepresentativeStampsForWidth(double width);
int maxRepresentativeStampsForShopForWidth(double width);
// Registers every catalogue class with the keyed unarchiver (idempotent, thread-safe).
void registerClasses();
}  // namespace SPXCamStampModels

// What a glyph of a date or clock stamp shows.
enum SPXGlyphFormat : std::int32_t {
    SPXGlyphFormatYear = 0,         // "yyyy" one digit of the year
    SPXGlyphFormatMonthName = 1,    // "mmm" one glyph of the month's name
    SPXGlyphFormatMonth = 2,        // "mm" one digit of the month number
    SPXGlyphFormatDay = 3,          // "dd"
    SPXGlyphFormatDot = 4,          // "."
    SPXGlyphFormatSlash = 5,        // "/"
    SPXGlyphFormatHyphen = 6,       // "-"
    SPXGlyphFormatHour24 = 7,       // "hh24"
    SPXGlyphFormatHour12 = 8,       // "hh12"
    SPXGlyphFormatMinute = 9,       // "min"
    SPXGlyphFormatAmPm = 10,        // "a"
    SPXGlyphFormatHourHand = 11,    // "anh"
    SPXGlyphFormatMinuteHand = 12,  // "anm"
};

// SPXGlyphModel: one glyph of a date or clock stamp, from one entry of the stamp's "details".
class SPXGlyphModel : public platform::foundation::Object, public platform::foundation::Codable {
public:
    SPXGlyphModel() = default;
    explicit SPXGlyphModel(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXGlyphModel"; }

    std::int32_t imageMapIndex = 0;  // "index"
    float height = 0;                // "height", in units of the original image
    float x = 0, y = 0;              // "xposition", "yposition": the token's centre
    float angle = 0;                 // "angle", degrees
    std::optional<std::string> fontName;  // "font": the glyph map's name
    std::int32_t format = 0;              // "format" through the table above; unknown texts 0

    // The stored value of a format text (exact match), 0 for anything else.
    static std::int32_t formatFromString(std::string_view text);

    std::string archiveClassName() const override { return "SPXGlyphModel"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

// SPXCamStampV2: one stamp.
class SPXCamStampV2 : public SPXModel, public platform::foundation::Codable {
public:
    enum Type : int { Ordinary = 0, Date = 1, Clock = 2 };

    SPXCamStampV2() = default;
    // "id", "scale", "width", "height", "stampType" ("DATE" 1, "TIME" 2, else 0) and, for
    // types 1 and 2, "details". The owner sets the pack's id, colours and detail flag.
    explicit SPXCamStampV2(const platform::foundation::Value& dictionary);
    // initWithStampName:
    static std::shared_ptr<SPXCamStampV2> withStampName(const std::string& name);
    std::string className() const override { return "SPXCamStampV2"; }

    std::optional<std::string> name;
    std::int64_t sectionId = 0;
    float scale = 0;
    int width = 0;
    int height = 0;
    int type = Ordinary;
    std::optional<std::vector<std::shared_ptr<SPXGlyphModel>>> glyphList;
    std::uint32_t backgroundColor = 0xFFFFFF;
    std::uint32_t backgroundColorInHome = 0xFFFFFF;
    bool isDetailControlEnabled = true;
    bool isValidationCheck = false;

    // base/stamp/<sectionId>/<name>_i.png and _o.png.
    std::optional<platform::foundation::URL> thumbnailURL() const;
    std::optional<platform::foundation::URL> originalURL() const;
    // base/stamp/<sectionId>/<glyph map>.png; nothing for an ordinary stamp.
    std::optional<platform::foundation::URL> dateFontURL(const std::string& glyphMapName) const;
    // dateFontURL of each distinct glyph map of glyphList, in order of first appearance;
    // nothing for an ordinary stamp.
    std::optional<std::vector<platform::foundation::URL>> dateFontURLList() const;
    // Whether the lists draw a coloured background behind the stamp (not white).
    bool hasBackgroundColorImage() const { return backgroundColor != 0xFFFFFF; }

    std::string archiveClassName() const override { return "SPXCamStampV2"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

class SPXCamStampSection;

// SPXCamStampBannerImage: a promotion banner of a pack.
class SPXCamStampBannerImage : public SPXModel, public platform::foundation::Codable {
public:
    SPXCamStampBannerImage() = default;
    explicit SPXCamStampBannerImage(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXCamStampBannerImage"; }

    std::optional<std::string> bannerImageName;  // "bannerImage"
    float rate = 0;                              // "rate"
    std::weak_ptr<SPXCamStampSection> stampSection;

    // base/stamp/<owning pack id>/<name>.jpg (pack id 0 once the pack is gone).
    std::optional<platform::foundation::URL> bannerImageURL() const;
    std::string description() const override;

    std::string archiveClassName() const override { return "SPXCamStampBannerImage"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

// SPXCamStampSection: a pack summary.
class SPXCamStampSection : public SPXModel, public platform::foundation::Codable {
public:
    using StampList = std::vector<std::shared_ptr<SPXCamStampV2>>;
    SPXCamStampSection() = default;
    std::string className() const override { return "SPXCamStampSection"; }

    // initWithDictionary:(dateFormatter:); made shared so that the banners can point back.
    static std::shared_ptr<SPXCamStampSection> make(const platform::foundation::Value& dictionary,
                                                    const SPXCamStampModels::DateFormatter* formatter = nullptr);

    std::int64_t sectionId = 0;
    std::optional<std::string> name;
    unsigned downloadType = 1;  // 0 only for "AUTO"
    std::uint32_t backgroundColor = 0xFFFFFF;
    std::uint32_t backgroundColorInHome = 0xFFFFFF;
    std::optional<StampList> stampList;                        // type 0
    std::optional<StampList> representativeStampList;          // type 1
    std::optional<StampList> representativeStampListForShop;   // type 1, only when not empty
    std::optional<platform::foundation::Date> downloadableDate;
    std::optional<platform::foundation::Date> newmarkDate;
    std::vector<std::shared_ptr<SPXCamStampBannerImage>> bannerImages;
    std::optional<std::string> sampleImageName1, sampleImageName2;
    std::optional<std::string> sponsorLink;
    std::optional<std::string> saleType;
    bool isDetailControlEnabled = true;
    bool hideOnList = false;
    bool isEventStore = false;

    // base/stamp/<sectionId>/<name>.png, not escaped.
    std::optional<platform::foundation::URL> imageURL(const std::string& name) const;
    // A package pack is expired once the clock is past 23:59:59 of its downloadable day (device
    // time zone); without that date it is always expired; an automatic pack never is.
    bool isDownloadableDateExpired() const;
    std::string description() const override;

    std::string archiveClassName() const override { return "SPXCamStampSection"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;

private:
    void adopt(SPXCamStampV2& stamp) const;
    friend void SPXCamStampModels::registerClasses();
};

// SPXCamStampCategory: one category with its packs in server order.
class SPXCamStampCategory : public SPXModel, public platform::foundation::Codable {
public:
    SPXCamStampCategory() = default;
    explicit SPXCamStampCategory(const platform::foundation::Value& dictionary,
                                 const SPXCamStampModels::DateFormatter* formatter = nullptr);
    // initWithID:
    static std::shared_ptr<SPXCamStampCategory> withID(const std::string& categoryId);
    std::string className() const override { return "SPXCamStampCategory"; }

    std::optional<std::string> categroyId;
    std::vector<std::shared_ptr<SPXCamStampSection>> sectionList;

    std::shared_ptr<SPXCamStampSection> stampSectionWithSectionIndex(int index) const;

    std::string archiveClassName() const override { return "SPXCamStampCategory"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

// Told on the main queue which picture and colour stand for the newest stamp goods.
class SPXCamStampListDelegate {
public:
    virtual ~SPXCamStampListDelegate() = default;
    virtual void updateNewmarkStamp_backgroundColor(const std::optional<std::string>& url, std::uint32_t color) = 0;
};

// SPXCamStampListV2: the catalogue root; slot = position in the category table.
class SPXCamStampListV2 : public SPXModel, public platform::foundation::Codable {
public:
    static constexpr int kSlotCount = 8;
    // "SHOP", reserved, "SPONSOR", "KIRAKIRA", "CHARACTER", "ACCESSORY", "MESSAGE", "ALPHABET".
    static const std::array<const char*, kSlotCount>& categoryTable();

    // init: one empty category per slot.
    SPXCamStampListV2();
    // From a server answer's "result" (or one category given alone).
    explicit SPXCamStampListV2(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXCamStampListV2"; }

    // The slot of an id (exact match), -1 when the table has no such id.
    static int categoryIndexFromId(std::string_view categoryId);
    // Replaces, in `list` and in its slot, every held category whose id equals a category of
    // `other` that has packs. YES when something was replaced.
    bool updateCategory(const SPXCamStampListV2& other);

    const std::vector<std::shared_ptr<SPXCamStampCategory>>& list() const { return list_; }
    std::shared_ptr<SPXCamStampCategory> categoryInSlot(int slot) const;

    std::string archiveClassName() const override { return "SPXCamStampListV2"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;

    // ---- New-mark checks (SPXCamStampListV2+NewMark.cpp) ----
    // A pack is new from its newmarkDate through 23:59:59 of its day plus the components
    // (14 days), unless installed, hidden from the lists or already seen (its state's
    // sectionNewMarkDate equals its newmarkDate). The moment is SPXDecoClock's.
    // Whole catalogue (after removing expired packs): 1 when SHOP or a cached store has a new
    // pack, 2 when another category has, else 0. The first category with news decides, and
    // the delegate hears (on the main queue) its picture and colour.
    static int hasUpdatedStamp();
    static int hasUpdatedStampWithDelegate(const std::weak_ptr<SPXCamStampListDelegate>& delegate);
    static bool hasUpdatedStampCategory(const SPXCamStampCategory& category);
    static bool hasUpdatedStampCategory_calendar_dateComponents(const SPXCamStampCategory& category,
                                                                const platform::foundation::Calendar& calendar,
                                                                const platform::foundation::DateComponents& components);
    static bool hasUpdatedStampWithDelegate_stampCategory_calendar_dateComponents(
        const std::weak_ptr<SPXCamStampListDelegate>& delegate, const SPXCamStampCategory& category,
        const platform::foundation::Calendar& calendar, const platform::foundation::DateComponents& components);

private:
    explicit SPXCamStampListV2(std::nullptr_t) {}
    void rebuildListFromSlots();
    friend void SPXCamStampModels::registerClasses();

    std::vector<std::shared_ptr<SPXCamStampCategory>> list_;
    std::array<std::shared_ptr<SPXCamStampCategory>, kSlotCount> slots_{};
};

// SPXCamStampSectionDetail: a pack detail. Its archive keeps only the name, the stamps, the two
// colours and the mission page.
class SPXCamStampSectionDetail : public SPXModel, public platform::foundation::Codable {
public:
    SPXCamStampSectionDetail() = default;
    explicit SPXCamStampSectionDetail(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXCamStampSectionDetail"; }

    std::int64_t sectionId = 0;
    std::optional<std::string> name;
    unsigned downloadType = 1;
    std::uint32_t backgroundColor = 0xFFFFFF;
    std::uint32_t backgroundColorInHome = 0xFFFFFF;
    std::optional<std::string> representativeImageURL;
    unsigned availableDays = 0;
    int version = 1;  // 0 or missing read as 1
    std::optional<std::string> stampDescription, author, copyright;
    std::optional<platform::foundation::Date> downloadableDate;
    bool isDetailControlEnabled = true;
    std::vector<std::shared_ptr<SPXCamStampV2>> stampList;
    int fileSize = 0;
    std::optional<std::string> saleType;
    // "advertisedApp" of an APP_ADVERTISEMENT pack; nullptr for other packs.
    std::shared_ptr<SPXAppADInfo> appAdvertisementInfo;
    std::optional<std::string> appDescription;  // MUST_SEE / MUST_REVIEW
    std::optional<std::string> mustURL;         // MUST_SEE / MUST_REVIEW
    std::optional<std::string> sponsorLink;
    std::optional<std::string> sampleImageType;
    platform::foundation::Array sampleImageList;
    bool isExistSeries = false;

    // base/stamp/<sectionId>/iphone_<version>.zip
    std::optional<platform::foundation::URL> stampZIPURL() const;

    std::string archiveClassName() const override { return "SPXCamStampSectionDetail"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

// SPXCamStampSeries: one series of packs.
class SPXCamStampSeries : public SPXModel, public platform::foundation::Codable {
public:
    SPXCamStampSeries() = default;
    SPXCamStampSeries(const platform::foundation::Value& dictionary, const SPXCamStampModels::DateFormatter* formatter);
    std::string className() const override { return "SPXCamStampSeries"; }

    std::optional<std::string> title;
    std::vector<std::shared_ptr<SPXCamStampSection>> stampList;  // "sectionSummaries"

    std::string archiveClassName() const override { return "SPXCamStampSeries"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};

// SPXCamSeriesStampList: the series of a pack.
class SPXCamSeriesStampList : public SPXModel, public platform::foundation::Codable {
public:
    SPXCamSeriesStampList() = default;
    explicit SPXCamSeriesStampList(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXCamSeriesStampList"; }

    std::int64_t sectionId = 0;
    std::vector<std::shared_ptr<SPXCamStampSeries>> seriesStampList;

    std::string archiveClassName() const override { return "SPXCamSeriesStampList"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};
