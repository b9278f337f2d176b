/*
 * Turns the server's description of the stamp catalogue into model objects, writes them to keyed
 * archives, reads them back, and derives image, font and package URLs from them. Parsing runs
 * downwards: the list constructor hands one date formatter to its categories, these hand it to
 * SPXCamStampSection::make, and each pack copies its id, colours and detail flag onto its stamps,
 * because a stamp builds its URLs from its own sectionId. The list holds the same category objects
 * twice, by slot in slots_ and in slot order in list_, and both have to stay in step. Each
 * encodeWithCoder has a counterpart in registerClasses that reads the same keys, so the two change
 * together, and registerClasses has to run before an archive is read.
 */
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXAppADInfo.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "catalogue/SPXCatalogueCoding.h"
#include "catalogue/SPXDecoClock.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/SPXUtility.h"
#include "net/SPXClient.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/Locale.h"

using platform::foundation::Array;
using platform::foundation::Codable;
using platform::foundation::Coder;
using platform::foundation::CodableRegistry;
using platform::foundation::Date;
using platform::foundation::DateFormatter;
using platform::foundation::Decoder;
using platform::foundation::Dictionary;
using platform::foundation::URL;
using platform::foundation::Value;
using namespace SPXCatalogueCoding;

namespace {

// The reserved id of slot 1: no server category uses it.
constexpr const char* kReservedCategoryId = "$reserved";

// Takes a string as it is and a number in its string form, so an id or name may arrive either way.
// Null, dictionaries, arrays and the like give nothing, and callers use that to skip an entry.
std::optional<std::string> text(const Value& value) {
    if (const auto* string = value.asString()) return *string;
    if (value.isNumber()) return value.stringValue();
    return std::nullopt;
}

std::int64_t identifier(const Value& value) { return value.integerValue(); }

// Lets callers loop without a check of their own: a value that is not an array yields one shared
// empty array. The result is a reference, not a copy.
const Array& arrayOrEmpty(const Value& value) {
    static const Array empty;
    const auto* array = value.asArray();
    return array ? *array : empty;
}

std::string base() { return SPXClient::getBaseResURL(); }

// Pack 12 and file "cat_i.png" give "<base>/stamp/12/cat_i.png". Nothing is percent-escaped here;
// callers whose file names need it pass the result through escapedURL.
std::string stampPath(std::int64_t sectionId, const std::string& file) {
    return base() + "/stamp/" + std::to_string(sectionId) + "/" + file;
}

// Only the exact string "AUTO" gives 0, the automatic pack. A missing value, another spelling or a
// non-string gives 1, a manual pack, and make() then reads different keys.
unsigned downloadTypeFrom(const Value& value) {
    const auto* string = value.asString();
    return string && *string == "AUTO" ? 0u : 1u;
}

// Null counts as enabled, so the flag turns off only when the server sends a value that reads as
// false.
bool detailControlFrom(const Value& value) { return value.isNull() ? true : value.boolValue(); }

template <class T>
std::vector<std::shared_ptr<const Codable>> codables(const std::vector<std::shared_ptr<T>>& objects) {
    return {objects.begin(), objects.end()};
}

}  // namespace

// ---- shared helpers ----

namespace SPXCamStampModels {

// The calendar and locale are fixed because a formatter that follows the user's settings can
// misread server dates, for instance under a non-Gregorian calendar or a 12-hour clock preference.
// Code that parses many packs makes one formatter and passes it down.
std::unique_ptr<DateFormatter> makeServerDateFormatter() {
    auto formatter = std::make_unique<DateFormatter>();
    formatter->setCalendarIdentifier("gregorian");
    formatter->setLocale(platform::foundation::Locale("en_US_POSIX"));
    formatter->setDateFormat("yyyy-MM-dd'T'HH:mm:ssZ");
    return formatter;
}

// Gives nothing only when the value is not a string, so a caller's value_or default applies in
// that case alone; any string gives a number. "#828282" reads as 0x828282. The first character is
// skipped whatever it is, so "FF0000" without the "#" reads as 0x0F0000.
std::optional<std::uint32_t> colorFromValue(const Value& value) {
    const auto* string = value.asString();
    if (!string) return std::nullopt;
    // A hexadecimal scan from the second character: leading blanks and "0x" are allowed, the
    // scan stops at the first non-digit, and nothing scanned reads as 0 (black).
    std::size_t i = string->empty() ? 0 : 1;
    while (i < string->size() && std::isspace(static_cast<unsigned char>((*string)[i]))) ++i;
    // The prefix is skipped only when a hexadecimal digit follows it. Otherwise the "0" is read as
    // a digit and the scan ends at the "x", giving 0.
    if (i + 1 < string->size() && (*string)[i] == '0' && ((*string)[i + 1] == 'x' || (*string)[i + 1] == 'X') &&
        i + 2 < string->size() && std::isxdigit(static_cast<unsigned char>((*string)[i + 2])))
        i += 2;
    // 64 bits wide so that one more digit cannot overflow before the clamp: the largest step is
    // 0xFFFFFFFF * 16 + 15. With "#123456789" the ninth digit makes 0x123456789, which is clamped
    // to 0xFFFFFFFF, and further digits leave it there.
    std::uint64_t result = 0;
    for (; i < string->size() && std::isxdigit(static_cast<unsigned char>((*string)[i])); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>((*string)[i])));
        // Digits sort before letters, so one comparison with '9' tells them apart, and tolower has
        // already folded "A" to "F". 'f' becomes 102 - 97 + 10 = 15.
        result = result * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        if (result > 0xFFFFFFFFull) result = 0xFFFFFFFFull;  // saturates as the scanner does
    }
    // The result is not cut to 24 bits: eight digits such as "#FF112233" keep their top byte.
    return static_cast<std::uint32_t>(result);
}

// Takes 32 points off the width and counts whole 72-point steps: 320 gives 288 / 72 = 4, and 414
// gives 382 / 72 = 5.3, so 5. There is no lower limit: a width under 104 gives 0 and one under 32
// a negative count.
int maxRepresentativeStampsForWidth(double width) { return static_cast<int>(std::floor((width - 20 - 12) / 72)); }

// 320 gives 187 / 37 = 5.05, so 5 + 1 = 6; 375 gives 242 / 37 = 6.5, so 6 + 1 = 7. The added one
// stands outside the floor, so widths from 133 up to just under 170 give 1.
int maxRepresentativeStampsForShopForWidth(double width) {
    return static_cast<int>(std::floor((width - 133) / 37)) + 1;
}

// Computed on the first call and kept for the life of the process. The portrait width is used so
// that the orientation at that first call does not decide the count.
int maxRepresentativeStamps() {
    static const int count = maxRepresentativeStampsForWidth(SPXUtility::screenBoundsFixedToPortraitOrientation().size.width);
    return count;
}

int maxRepresentativeStampsForShop() {
    static const int count =
        maxRepresentativeStampsForShopForWidth(SPXUtility::screenBoundsFixedToPortraitOrientation().size.width);
    return count;
}

// For addresses that contain stamp or font names, whose characters may not be legal in a URL.
// Escaping is applied to the whole address, base included. Banner, sample image and package URLs
// do not pass through here.
std::optional<URL> escapedURL(const std::string& text) {
    return URL::URLWithString(platform::foundation::stringByAddingPercentEscapes(text));
}

}  // namespace SPXCamStampModels

// ---- SPXGlyphModel ----

std::int32_t SPXGlyphModel::formatFromString(std::string_view text) {
    // The position in this table is the format code, and encodeWithCoder stores that number, so
    // reordering or inserting entries would change the meaning of existing archives; new formats
    // belong at the end. Matching is exact and case-sensitive: "mm" gives 2 and "min" gives 9.
    // Unknown text gives 0, the same code as "yyyy".
    static const std::array<const char*, 13> formats = {"yyyy", "mmm", "mm",   "dd",  ".", "/",  "-",
                                                        "hh24", "hh12", "min", "a",   "anh", "anm"};
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (text == formats[i]) return static_cast<std::int32_t>(i);
    return 0;
}

SPXGlyphModel::SPXGlyphModel(const Value& dictionary) {
    imageMapIndex = static_cast<std::int32_t>(dictionary["index"].integerValue());
    height = dictionary["height"].floatValue();
    x = dictionary["xposition"].floatValue();
    y = dictionary["yposition"].floatValue();
    angle = dictionary["angle"].floatValue();
    fontName = text(dictionary["font"]);
    // A format that is not a string leaves the member at its initial value, whereas an unknown
    // string sets it to 0.
    if (const auto* string = dictionary["format"].asString()) format = formatFromString(*string);
}

void SPXGlyphModel::encodeWithCoder(Coder& coder) const {
    // The keys are those of the server dictionary, but "format" holds the numeric code here and
    // text there, so an archive cannot be read by the dictionary constructor.
    coder.encodeInteger_forKey(imageMapIndex, "index");
    coder.encodeInt32_forKey(format, "format");
    coder.encodeFloat_forKey(height, "height");
    coder.encodeFloat_forKey(x, "xposition");
    coder.encodeFloat_forKey(y, "yposition");
    coder.encodeFloat_forKey(angle, "angle");
    encodeText(coder, fontName, "font");
}

// ---- SPXCamStampV2 ----

SPXCamStampV2::SPXCamStampV2(const Value& dictionary) : SPXModel(dictionary) {
    // The server's "id" is the stem of the stamp's image file names. The pack id is not in this
    // dictionary: sectionId and the colours are set afterwards by the pack or pack detail that
    // owns the stamp, and the URL methods are of use only from then on.
    name = text(dictionary["id"]);
    scale = dictionary["scale"].floatValue();
    width = static_cast<int>(dictionary["width"].integerValue());
    height = static_cast<int>(dictionary["height"].integerValue());
    const auto* stampType = dictionary["stampType"].asString();
    // A missing or unknown stampType makes an ordinary stamp, which gets no glyph list even when
    // details are present.
    type = !stampType ? Ordinary : *stampType == "DATE" ? Date : *stampType == "TIME" ? Clock : Ordinary;
    // For a date or time stamp an absent glyph list and an empty one are different: null details
    // leave it absent, while details that hold no dictionaries give an empty list. The archive
    // keeps that difference.
    if (type != Ordinary && !dictionary["details"].isNull()) {
        glyphList.emplace();
        for (const auto& entry : arrayOrEmpty(dictionary["details"]))
            if (entry.isDictionary()) glyphList->push_back(std::make_shared<SPXGlyphModel>(entry));
    }
}

// For the representative stamps of manual packs, which arrive as bare names. Size, scale and type
// keep their defaults, and the caller still has to adopt the stamp into its pack.
std::shared_ptr<SPXCamStampV2> SPXCamStampV2::withStampName(const std::string& stampName) {
    auto stamp = std::make_shared<SPXCamStampV2>();
    stamp->name = stampName;
    return stamp;
}

// Stamp "cat" of pack 12 gives "<base>/stamp/12/cat_i.png"; the original differs only in its "_o"
// ending. A stamp without a name still yields an address, ending in "/_i.png".
std::optional<URL> SPXCamStampV2::thumbnailURL() const {
    return SPXCamStampModels::escapedURL(stampPath(sectionId, name.value_or("") + "_i.png"));
}

std::optional<URL> SPXCamStampV2::originalURL() const {
    return SPXCamStampModels::escapedURL(stampPath(sectionId, name.value_or("") + "_o.png"));
}

// The glyph map lies in the pack's own folder under the glyph's font name, so a font name is
// looked up per pack and not shared across packs.
std::optional<URL> SPXCamStampV2::dateFontURL(const std::string& glyphMapName) const {
    if (type == Ordinary) return std::nullopt;
    return SPXCamStampModels::escapedURL(stampPath(sectionId, glyphMapName + ".png"));
}

// Lists each glyph map once, in the order of first use: glyphs with fonts A, B, A give the URLs of
// A and B. An ordinary stamp gives nothing, while a date or time stamp without named fonts gives
// an empty list.
std::optional<std::vector<URL>> SPXCamStampV2::dateFontURLList() const {
    if (type == Ordinary) return std::nullopt;
    std::vector<std::string> names;
    if (glyphList)
        for (const auto& glyph : *glyphList) {
            if (!glyph || !glyph->fontName) continue;
            if (std::find(names.begin(), names.end(), *glyph->fontName) == names.end()) names.push_back(*glyph->fontName);
        }
    std::vector<URL> urls;
    for (const auto& fontName : names)
        if (auto url = dateFontURL(fontName)) urls.push_back(*url);
    return urls;
}

void SPXCamStampV2::encodeWithCoder(Coder& coder) const {
    encodeText(coder, name, "id");
    coder.encodeInt64_forKey(sectionId, "sectionId");
    coder.encodeFloat_forKey(scale, "scale");
    coder.encodeInt_forKey(width, "width");
    coder.encodeInt_forKey(height, "height");
    coder.encodeInt_forKey(type, "type");
    // Written only when present, because the reader tests for the key to tell an absent list from
    // an empty one.
    if (glyphList) coder.encodeObjects_forKey(*glyphList, "glyphList");
    // Has to be written every time, even for white: the reader takes a missing "backgroundColor"
    // as the mark of an older archive and looks for "backgroundType" instead.
    coder.encodeInteger_forKey(backgroundColor, "backgroundColor");
    coder.encodeInteger_forKey(backgroundColorInHome, "backgroundColorInHome");
    coder.encodeInt_forKey(isDetailControlEnabled ? 1 : 0, "detailControlEnabled");
    coder.encodeInt_forKey(isValidationCheck ? 1 : 0, "validationCheck");
}

// ---- SPXCamStampBannerImage ----

SPXCamStampBannerImage::SPXCamStampBannerImage(const Value& dictionary) : SPXModel(dictionary) {
    bannerImageName = text(dictionary["bannerImage"]);
    rate = dictionary["rate"].floatValue();
}

std::optional<URL> SPXCamStampBannerImage::bannerImageURL() const {
    // The link to the pack is weak, so a banner does not keep its pack alive. Once the pack is
    // gone the id falls back to 0 and the address points below "/stamp/0/", so callers should hold
    // the pack while they use its banners.
    const auto section = stampSection.lock();
    return URL::URLWithString(stampPath(section ? section->sectionId : 0, bannerImageName.value_or("") + ".jpg"));
}

std::string SPXCamStampBannerImage::description() const {
    return bannerDescription(SPXModel::description(), bannerImageName, rate, stampSection.lock());
}

void SPXCamStampBannerImage::encodeWithCoder(Coder& coder) const { encodeBanner(*this, coder); }

// ---- SPXCamStampSection ----

void SPXCamStampSection::adopt(SPXCamStampV2& stamp) const {
    // Copies values, not a link: a later change to the pack does not reach its stamps. It must
    // therefore run after the pack's id, colours and detail flag are set. The constructor of
    // SPXCamStampSectionDetail copies the same four fields by hand, so a field added here is
    // needed there too.
    stamp.sectionId = sectionId;
    stamp.backgroundColor = backgroundColor;
    stamp.backgroundColorInHome = backgroundColorInHome;
    stamp.isDetailControlEnabled = isDetailControlEnabled;
}

std::shared_ptr<SPXCamStampSection> SPXCamStampSection::make(const Value& dictionary,
                                                             const SPXCamStampModels::DateFormatter* formatter) {
    // Owns a formatter only when the caller gave none, and keeps it alive until the pack is built.
    // Callers with many packs pass theirs, which saves making one per pack.
    std::unique_ptr<DateFormatter> own;
    if (!formatter) {
        own = SPXCamStampModels::makeServerDateFormatter();
        formatter = own.get();
    }
    auto pack = std::make_shared<SPXCamStampSection>();
    pack->sectionId = identifier(dictionary["id"]);
    pack->name = text(dictionary["name"]);
    pack->saleType = text(dictionary["saleType"]);
    pack->downloadType = downloadTypeFrom(dictionary["downloadType"]);
    pack->backgroundColor = SPXCamStampModels::colorFromValue(dictionary["backgroundColor"]).value_or(0xFFFFFF);
    // Falls back to the colour read just before, so the order of the two matters. A pack with only
    // backgroundColor "#828282" gets 0x828282 for both, and one with neither gets white for both.
    pack->backgroundColorInHome =
        SPXCamStampModels::colorFromValue(dictionary["backgroundColorInHome"]).value_or(pack->backgroundColor);
    // Takes the pack as a shared_ptr together with the banner member that points back to it.
    // Inside a constructor no shared_ptr to the object would exist yet, so this work belongs in a
    // factory function.
    readBanners(dictionary, pack, &SPXCamStampBannerImage::stampSection);
    pack->sampleImageName1 = text(dictionary["smallSampleImage1"]);
    pack->sampleImageName2 = text(dictionary["smallSampleImage2"]);
    pack->sponsorLink = text(dictionary["link"]);
    pack->downloadableDate = dateFrom(dictionary["downloadableDate"], *formatter);
    pack->newmarkDate = dateFrom(dictionary["newMarkDate"], *formatter);
    pack->isDetailControlEnabled = detailControlFrom(dictionary["detailControlEnabled"]);
    pack->hideOnList = dictionary["hideOnList"].boolValue();

    // Makes name-only stamps in server order, keeps duplicates and skips entries that are neither
    // strings nor numbers. It calls adopt, so it may be used only once the pack's own fields above
    // are filled.
    auto stampsFromNames = [&](const Value& names) {
        StampList stamps;
        for (const auto& entry : arrayOrEmpty(names)) {
            auto name = text(entry);
            if (!name) continue;
            auto stamp = SPXCamStampV2::withStampName(*name);
            pack->adopt(*stamp);
            stamps.push_back(std::move(stamp));
        }
        return stamps;
    };
    // Manual packs carry representative names only, automatic packs carry full stamp dictionaries.
    // One branch runs, so stampList stays absent for a manual pack and the representative lists
    // stay absent for an automatic one.
    if (pack->downloadType == 1) {
        pack->representativeStampList = stampsFromNames(dictionary["representativeStamps"]);
        auto forShop = stampsFromNames(dictionary["representativeStampsForShop"]);
        // An empty shop list is left absent, while representativeStampList is set even when it is
        // empty.
        if (!forShop.empty()) pack->representativeStampListForShop = std::move(forShop);
    } else {
        // Created before the loop so that an automatic pack has a list even when the server sent
        // no stamps.
        pack->stampList.emplace();
        for (const auto& entry : arrayOrEmpty(dictionary["stamps"])) {
            if (!entry.isDictionary()) continue;
            auto stamp = std::make_shared<SPXCamStampV2>(entry);
            pack->adopt(*stamp);
            pack->stampList->push_back(std::move(stamp));
        }
    }
    return pack;
}

std::optional<URL> SPXCamStampSection::imageURL(const std::string& imageName) const {
    return URL::URLWithString(stampPath(sectionId, imageName + ".png"));
}

bool SPXCamStampSection::isDownloadableDateExpired() const {
    // Automatic packs leave before the date is looked at, so a date on such a pack has no effect.
    if (downloadType == 0) return false;
    const Date endOfDay = NSDateStampDownload::calculateTomorrowMidnight(downloadableDate);
    // The comparison is strict: at the very moment computed the pack still counts as available.
    // The time comes from SPXDecoClock, so expiry follows that clock.
    return SPXDecoClock::now() > endOfDay;
}

std::string SPXCamStampSection::description() const {
    return SPXModel::description() + " - " + std::to_string(sectionId);
}

void SPXCamStampSection::encodeWithCoder(Coder& coder) const {
    // The pack id is stored under "id", whereas a stamp stores its pack's id under "sectionId" and
    // its own name under "id".
    coder.encodeInt64_forKey(sectionId, "id");
    encodeText(coder, name, "name");
    coder.encodeInteger_forKey(downloadType, "downloadType");
    coder.encodeInteger_forKey(backgroundColor, "backgroundColor");
    coder.encodeInteger_forKey(backgroundColorInHome, "backgroundColorInHome");
    // Each optional list is written only when present, and the reader checks for each key, so
    // absent lists come back absent and not empty.
    if (stampList) coder.encodeObjects_forKey(*stampList, "stamps");
    if (representativeStampList) coder.encodeObjects_forKey(*representativeStampList, "representativeStamps");
    if (representativeStampListForShop)
        coder.encodeObjects_forKey(*representativeStampListForShop, "representativeStampsForShop");
    // The counterpart of decodePackSummary in registerClasses; the fields it covers are not
    // written here a second time.
    encodePackSummary(*this, coder);
    coder.encodeInt_forKey(isDetailControlEnabled ? 1 : 0, "detailControlEnabled");
    coder.encodeBool_forKey(hideOnList, "hideOnList");
}

// ---- SPXCamStampCategory ----

SPXCamStampCategory::SPXCamStampCategory(const Value& dictionary, const SPXCamStampModels::DateFormatter* formatter)
    : SPXModel(dictionary) {
    std::unique_ptr<DateFormatter> own;
    if (!formatter) {
        own = SPXCamStampModels::makeServerDateFormatter();
        formatter = own.get();
    }
    // The id is taken as it comes, even when it names no slot; the catalogue constructor filters
    // ids before it builds a category.
    categroyId = text(dictionary["id"]);
    // Packs keep the server's order, and entries that are not dictionaries are dropped.
    for (const auto& entry : arrayOrEmpty(dictionary["sectionSummaries"]))
        if (entry.isDictionary()) sectionList.push_back(SPXCamStampSection::make(entry, formatter));
}

std::shared_ptr<SPXCamStampCategory> SPXCamStampCategory::withID(const std::string& categoryId) {
    return categoryWithID<SPXCamStampCategory>(categoryId);
}

std::shared_ptr<SPXCamStampSection> SPXCamStampCategory::stampSectionWithSectionIndex(int index) const {
    // The sign is tested before the cast, since a negative index turned into size_t would become a
    // huge number. An index outside the list gives null.
    if (index < 0 || static_cast<std::size_t>(index) >= sectionList.size()) return nullptr;
    return sectionList[static_cast<std::size_t>(index)];
}

void SPXCamStampCategory::encodeWithCoder(Coder& coder) const { encodeCategory(*this, coder); }

// ---- SPXCamStampListV2 ----

const std::array<const char*, SPXCamStampListV2::kSlotCount>& SPXCamStampListV2::categoryTable() {
    // The position of an id is its slot, and slot order is also the order of list(). "$reserved"
    // keeps position 1 occupied, so "SPONSOR" is 2 and "KIRAKIRA" is 3.
    static const std::array<const char*, kSlotCount> table = {"SHOP",      "$reserved", "SPONSOR", "KIRAKIRA",
                                                              "CHARACTER", "ACCESSORY", "MESSAGE", "ALPHABET"};
    return table;
}

int SPXCamStampListV2::categoryIndexFromId(std::string_view categoryId) {
    // Compares exactly, including case. "$reserved" is found as well and gives 1, so code that
    // reads server data has to exclude it separately.
    const auto& table = categoryTable();
    for (int i = 0; i < kSlotCount; ++i)
        if (categoryId == table[static_cast<std::size_t>(i)]) return i;
    return -1;
}

SPXCamStampListV2::SPXCamStampListV2() {
    // Fills every slot, the reserved one included, so here a position in list() equals the slot.
    // In a parsed catalogue only the received categories are listed and the two can differ; use
    // categoryInSlot to look up by slot.
    for (int i = 0; i < kSlotCount; ++i) slots_[static_cast<std::size_t>(i)] = SPXCamStampCategory::withID(categoryTable()[static_cast<std::size_t>(i)]);
    rebuildListFromSlots();
}

SPXCamStampListV2::SPXCamStampListV2(const Value& dictionary) : SPXModel(dictionary) {
    // One formatter serves every category and pack below; it is only lent to them during
    // construction.
    auto formatter = SPXCamStampModels::makeServerDateFormatter();
    for (const auto& entry : categoryEntries(dictionary)) {
        if (!entry.isDictionary()) continue;
        const auto id = text(entry["id"]);
        const int slot = id ? categoryIndexFromId(*id) : -1;
        // Skips entries whose id is missing, unknown or reserved. A missing id has already made
        // slot -1, so the id is not dereferenced then. When two entries share an id, the later one
        // replaces the earlier in its slot.
        if (slot < 0 || *id == kReservedCategoryId) continue;
        slots_[static_cast<std::size_t>(slot)] = std::make_shared<SPXCamStampCategory>(entry, formatter.get());
    }
    rebuildListFromSlots();
}

// Has to follow any direct change to slots_, as list() and the archive see only list_. Empty slots
// leave no gap, and the order is that of the slots, not of the server: MESSAGE (6) followed by
// SHOP (0) is listed as SHOP, MESSAGE.
void SPXCamStampListV2::rebuildListFromSlots() {
    list_.clear();
    for (const auto& category : slots_)
        if (category) list_.push_back(category);
}

std::shared_ptr<SPXCamStampCategory> SPXCamStampListV2::categoryInSlot(int slot) const { return categoryInSlotOf(slots_, slot); }

bool SPXCamStampListV2::updateCategory(const SPXCamStampListV2& other) {
    // Hands over both containers, because each holds pointers to the categories and replacing one
    // in list_ alone would leave the old object in its slot.
    return replaceCategories(list_, slots_, other.list(), [](std::string_view id) { return categoryIndexFromId(id); });
}

// The slots are not archived; the reader finds them again from each category's id.
void SPXCamStampListV2::encodeWithCoder(Coder& coder) const { coder.encodeObjects_forKey(list_, "categories"); }

// ---- SPXCamStampSectionDetail ----

SPXCamStampSectionDetail::SPXCamStampSectionDetail(const Value& dictionary) : SPXModel(dictionary) {
    auto formatter = SPXCamStampModels::makeServerDateFormatter();
    // Read first because the representative image's address below is built from it.
    sectionId = identifier(dictionary["id"]);
    name = text(dictionary["name"]);
    downloadType = downloadTypeFrom(dictionary["downloadType"]);
    backgroundColor = SPXCamStampModels::colorFromValue(dictionary["backgroundColor"]).value_or(0xFFFFFF);
    backgroundColorInHome =
        SPXCamStampModels::colorFromValue(dictionary["backgroundColorInHome"]).value_or(backgroundColor);
    // Kept as finished text, so it holds the resource base in force at parsing, while the URL
    // methods ask for the base at each call. Without a representativeId it stays unset.
    if (auto representative = text(dictionary["representativeId"]))
        representativeImageURL = stampPath(sectionId, *representative + ".png");
    // Negative counts are raised to 0 before the cast; otherwise -1 would turn into 4294967295
    // days.
    availableDays = static_cast<unsigned>(std::max<std::int64_t>(0, dictionary["availableDays"].integerValue()));
    version = static_cast<int>(dictionary["version"].integerValue());
    // Version 0 is taken as 1, since the number becomes part of the package's file name.
    if (version == 0) version = 1;
    stampDescription = text(dictionary["description"]);
    author = text(dictionary["author"]);
    copyright = text(dictionary["copyright"]);
    downloadableDate = dateFrom(dictionary["downloadableDate"], *formatter);
    isDetailControlEnabled = detailControlFrom(dictionary["detailControlEnabled"]);
    for (const auto& entry : arrayOrEmpty(dictionary["stamps"])) {
        if (!entry.isDictionary()) continue;
        auto stamp = std::make_shared<SPXCamStampV2>(entry);
        // The same four values that SPXCamStampSection::adopt copies; the pack's fields above have
        // to be set before this loop.
        stamp->sectionId = sectionId;
        stamp->backgroundColor = backgroundColor;
        stamp->backgroundColorInHome = backgroundColorInHome;
        stamp->isDetailControlEnabled = isDetailControlEnabled;
        stampList.push_back(std::move(stamp));
    }
    fileSize = static_cast<int>(dictionary["packageSize"].integerValue());
    readSaleTerms<SPXAppADInfo>(*this, dictionary, &text);
    sponsorLink = text(dictionary["link"]);
    sampleImageType = text(dictionary["sampleImageType"]);
    sampleImageList = arrayOrEmpty(dictionary["sampleImageList"]);
    isExistSeries = dictionary["existSeries"].boolValue();
}

// Pack 12 at version 3 gives "<base>/stamp/12/iphone_3.zip", so a raised version leads to a new
// address.
std::optional<URL> SPXCamStampSectionDetail::stampZIPURL() const {
    return URL::URLWithString(stampPath(sectionId, "iphone_" + std::to_string(version) + ".zip"));
}

void SPXCamStampSectionDetail::encodeWithCoder(Coder& coder) const {
    // Only the name, stamps, two colours and mustURL are kept. After reading, the other fields,
    // the pack id and version among them, have their defaults; the stamps store their own
    // sectionId, so their image URLs do not depend on the detail's.
    encodeText(coder, name, "name");
    coder.encodeObjects_forKey(stampList, "stamps");
    coder.encodeInteger_forKey(backgroundColor, "backgroundColor");
    coder.encodeInteger_forKey(backgroundColorInHome, "backgroundColorInHome");
    encodeText(coder, mustURL, "mustUrl");
}

// ---- series ----

SPXCamStampSeries::SPXCamStampSeries(const Value& dictionary, const SPXCamStampModels::DateFormatter* formatter)
    : SPXModel(dictionary) {
    std::unique_ptr<DateFormatter> own;
    if (!formatter) {
        own = SPXCamStampModels::makeServerDateFormatter();
        formatter = own.get();
    }
    // Packs in a series are built by the same factory as those in a category, so they follow the
    // same rules for downloadType, colours and lists.
    title = text(dictionary["title"]);
    for (const auto& entry : arrayOrEmpty(dictionary["sectionSummaries"]))
        if (entry.isDictionary()) stampList.push_back(SPXCamStampSection::make(entry, formatter));
}

void SPXCamStampSeries::encodeWithCoder(Coder& coder) const {
    encodeText(coder, title, "title");
    coder.encodeObjects_forKey(stampList, "sectionSummaries");
}

SPXCamSeriesStampList::SPXCamSeriesStampList(const Value& dictionary) : SPXModel(dictionary) {
    auto formatter = SPXCamStampModels::makeServerDateFormatter();
    sectionId = identifier(dictionary["sectionId"]);
    // The server's key is "series", but the archive stores the list under "seriesStampList"; the
    // two names are not interchangeable.
    for (const auto& entry : arrayOrEmpty(dictionary["series"]))
        if (entry.isDictionary()) seriesStampList.push_back(std::make_shared<SPXCamStampSeries>(entry, formatter.get()));
}

void SPXCamSeriesStampList::encodeWithCoder(Coder& coder) const {
    coder.encodeInt64_forKey(sectionId, "sectionId");
    coder.encodeObjects_forKey(seriesStampList, "seriesStampList");
}

// ---- keyed unarchiving ----

void SPXCamStampModels::registerClasses() {
    // Repeated calls do nothing, and a thread that calls while the first registration is running
    // waits for it to finish, so the classes are registered whenever this returns.
    static std::once_flag once;
    std::call_once(once, [] {
        // Gives each factory the same return type, a pointer to the Codable base. The factories
        // capture it by value because they are kept after this function has returned.
        auto asCodable = [](auto object) { return std::static_pointer_cast<Codable>(object); };

        // The registered name has to equal the class name written in the archive, and the keys
        // those of encodeWithCoder.
        CodableRegistry::registerClass("SPXGlyphModel", [asCodable](Decoder& decoder) {
            auto glyph = std::make_shared<SPXGlyphModel>();
            glyph->imageMapIndex = static_cast<std::int32_t>(decoder.decodeIntegerForKey("index"));
            glyph->format = decoder.decodeInt32ForKey("format");
            glyph->height = decoder.decodeFloatForKey("height");
            glyph->x = decoder.decodeFloatForKey("xposition");
            glyph->y = decoder.decodeFloatForKey("yposition");
            glyph->angle = decoder.decodeFloatForKey("angle");
            glyph->fontName = decoder.decodeStringForKey("font");
            return asCodable(glyph);
        });

        CodableRegistry::registerClass("SPXCamStampV2", [asCodable](Decoder& decoder) {
            auto stamp = std::make_shared<SPXCamStampV2>();
            stamp->name = decoder.decodeStringForKey("id");
            stamp->sectionId = decoder.decodeInt64ForKey("sectionId");
            stamp->scale = decoder.decodeFloatForKey("scale");
            stamp->width = decoder.decodeIntForKey("width");
            stamp->height = decoder.decodeIntForKey("height");
            stamp->type = decoder.decodeIntForKey("type");
            if (decoder.containsValueForKey("glyphList"))
                stamp->glyphList = decodedArray<SPXGlyphModel>(decoder, "glyphList");
            if (decoder.containsValueForKey("backgroundColor")) {
                stamp->backgroundColor = static_cast<std::uint32_t>(decoder.decodeIntegerForKey("backgroundColor"));
                stamp->backgroundColorInHome =
                    static_cast<std::uint32_t>(decoder.decodeIntegerForKey("backgroundColorInHome"));
            } else {
                // Stamps archived before colours were kept name a background kind instead.
                const auto kind = decoder.decodeIntegerForKey("backgroundType");
                // Here a single kind stands for both colours: 0 gives white, 1 gives 0x828282, 2
                // gives 0x1C1C1C and any other number black, and the home colour takes the same
                // value.
                stamp->backgroundColor = kind == 0 ? 0xFFFFFF : kind == 1 ? 0x828282 : kind == 2 ? 0x1C1C1C : 0x000000;
                stamp->backgroundColorInHome = stamp->backgroundColor;
            }
            stamp->isDetailControlEnabled = decoder.decodeIntegerForKey("detailControlEnabled") != 0;
            stamp->isValidationCheck = decoder.decodeIntegerForKey("validationCheck") != 0;
            return asCodable(stamp);
        });

        CodableRegistry::registerClass("SPXCamStampBannerImage", [asCodable](Decoder& decoder) {
            return asCodable(decodedBanner<SPXCamStampBannerImage>(decoder));
        });

        CodableRegistry::registerClass("SPXCamStampSection", [asCodable](Decoder& decoder) {
            auto pack = std::make_shared<SPXCamStampSection>();
            pack->sectionId = decoder.decodeInt64ForKey("id");
            pack->name = decoder.decodeStringForKey("name");
            pack->downloadType = static_cast<unsigned>(decoder.decodeIntegerForKey("downloadType"));
            pack->backgroundColor = static_cast<std::uint32_t>(decoder.decodeIntegerForKey("backgroundColor"));
            pack->backgroundColorInHome = static_cast<std::uint32_t>(decoder.decodeIntegerForKey("backgroundColorInHome"));
            // The stamps come back with their own sectionId, colours and detail flag, so the pack
            // does not adopt them again.
            if (decoder.containsValueForKey("stamps")) pack->stampList = decodedArray<SPXCamStampV2>(decoder, "stamps");
            if (decoder.containsValueForKey("representativeStamps"))
                pack->representativeStampList = decodedArray<SPXCamStampV2>(decoder, "representativeStamps");
            if (decoder.containsValueForKey("representativeStampsForShop"))
                pack->representativeStampListForShop = decodedArray<SPXCamStampV2>(decoder, "representativeStampsForShop");
            // Receives the same back link as readBanners in make(), since bannerImageURL needs the
            // banner's pack.
            decodePackSummary(decoder, pack, &SPXCamStampBannerImage::stampSection);
            pack->isDetailControlEnabled = decoder.decodeIntegerForKey("detailControlEnabled") != 0;
            pack->hideOnList = decoder.decodeBoolForKey("hideOnList");
            return asCodable(pack);
        });

        CodableRegistry::registerClass("SPXCamStampCategory", [asCodable](Decoder& decoder) {
            return asCodable(decodedCategory<SPXCamStampCategory, SPXCamStampSection>(decoder));
        });

        CodableRegistry::registerClass("SPXCamStampListV2", [asCodable](Decoder& decoder) {
            // Starts from the nullptr constructor because the default one puts a category in every
            // slot, and slots that the archive does not mention would then show up as empty
            // categories.
            auto root = std::shared_ptr<SPXCamStampListV2>(new SPXCamStampListV2(nullptr));
            for (auto& category : decodedArray<SPXCamStampCategory>(decoder, "categories")) {
                // Categories without an id or with an unknown one are dropped. Unlike the server
                // constructor this accepts "$reserved", so a default catalogue comes back with its
                // reserved slot filled.
                const int slot = category->categroyId ? SPXCamStampListV2::categoryIndexFromId(*category->categroyId) : -1;
                if (slot >= 0) root->slots_[static_cast<std::size_t>(slot)] = category;
            }
            // Runs once after the loop, so the list follows slot order whatever order the archive
            // had.
            root->rebuildListFromSlots();
            return asCodable(root);
        });

        CodableRegistry::registerClass("SPXCamStampSectionDetail", [asCodable](Decoder& decoder) {
            // Reads just the five values that the detail's encodeWithCoder writes; a field added
            // there needs a line here.
            auto detail = std::make_shared<SPXCamStampSectionDetail>();
            detail->name = decoder.decodeStringForKey("name");
            detail->stampList = decodedArray<SPXCamStampV2>(decoder, "stamps");
            detail->backgroundColor = static_cast<std::uint32_t>(decoder.decodeIntegerForKey("backgroundColor"));
            detail->backgroundColorInHome = static_cast<std::uint32_t>(decoder.decodeIntegerForKey("backgroundColorInHome"));
            detail->mustURL = decoder.decodeStringForKey("mustUrl");
            return asCodable(detail);
        });

        CodableRegistry::registerClass("SPXCamStampSeries", [asCodable](Decoder& decoder) {
            auto series = std::make_shared<SPXCamStampSeries>();
            series->title = decoder.decodeStringForKey("title");
            // The archived packs are full SPXCamStampSection objects, so that class has to be
            // registered as well for a series to be read.
            series->stampList = decodedArray<SPXCamStampSection>(decoder, "sectionSummaries");
            return asCodable(series);
        });

        CodableRegistry::registerClass("SPXCamSeriesStampList", [asCodable](Decoder& decoder) {
            auto list = std::make_shared<SPXCamSeriesStampList>();
            list->sectionId = decoder.decodeInt64ForKey("sectionId");
            list->seriesStampList = decodedArray<SPXCamStampSeries>(decoder, "seriesStampList");
            return asCodable(list);
        });
    });
}
