/*
 * Turns the server's JSON for photo frames into frame, pack, category and list objects, derives
 * image and zip URLs from them, and writes and reads them as keyed archives. JSON enters through
 * the list constructor, which builds categories, which build packs through make, which builds the
 * frames and then copies the pack's number, colours and download type onto them; the URLs depend
 * on that copy. A detail object does the same for the full content of one pack. Archive keys are
 * repeated by hand in the encodeWithCoder methods and in registerClasses, so both sides must
 * change together, and registerClasses must run before an archive is read.
 */
#include "catalogue/SPXCamFrameModels.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "catalogue/SPXAppADInfo.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCatalogueCoding.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/NSDateStampDownload.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UIImageSPXAdditions.h"
#include "net/SPXClient.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Decoder.h"
#include "platform/graphics/Image.h"

using platform::foundation::Array;
using platform::foundation::Codable;
using platform::foundation::Coder;
using platform::foundation::Data;
using platform::foundation::Decoder;
using platform::foundation::URL;
using platform::foundation::Value;
using namespace SPXCatalogueCoding;

namespace {

// The position in this table is the slot number, so "PATTERN" is slot 4. Slot 1 has no id and
// can't be matched by any category. Reordering the table changes the results of
// categoryIndexFromId and the order of a list built from JSON.
constexpr std::array<const char*, SPXCamFrameListV4::kSlotCount> kSlotIds = {"SHOP", nullptr, "SPONSOR", "SIMPLE", "PATTERN",
                                                                             "SHAPE"};

// A colour read after its first character; the default when no digit is there.
std::uint32_t colorOr(const Value& value, std::uint32_t fallback) {
    // The first character is skipped without being checked: for "#F1F2F2" the test looks at 'F'.
    // Text of fewer than two characters, or with no hex digit in second place, gives the fallback
    // before the parser is called. The cast keeps isxdigit defined for bytes above 127.
    const auto* string = value.asString();
    if (!string || string->size() < 2 || !std::isxdigit(static_cast<unsigned char>((*string)[1]))) return fallback;
    return SPXCamStampModels::colorFromValue(value).value_or(fallback);
}

// Ends with a slash so that callers append the file name directly. Section 12 gives
// <base>/frame/12/.
std::string base(std::int64_t sectionId) { return SPXClient::getBaseResURL() + "/frame/" + std::to_string(sectionId) + "/"; }

// Copies the record's memory as it stands, so the field order, sizes and byte order of T become
// part of the archive format. T must be trivially copyable.
template <class T>
Data bytesOf(const T& record) {
    Data data(sizeof(T));
    std::memcpy(data.data(), &record, sizeof(T));
    return data;
}

// Reverse of bytesOf. Data that is missing or whose size differs from T is ignored and the
// default-constructed record is returned, so adding a field to a margin struct makes older
// archives lose that margin rather than read it shifted.
template <class T>
T recordOf(const std::optional<Data>& data) {
    T record;
    if (data && data->size() == sizeof(T)) std::memcpy(&record, data->data(), sizeof(T));
    return record;
}

}  // namespace

// Rounds toward zero, so a partly visible item isn't counted. A screen narrower than the inset
// gives a negative or zero count, which is raised to 1, so callers can divide by the result.
int SPXFrameRow::capacityForWidth(float screenWidth) {
    const int count = static_cast<int>(std::trunc((screenWidth - kInset) / kPitch));
    return count < 1 ? 1 : count;
}

// Worked out once, from the portrait width, and kept for the life of the process; rotating the
// device doesn't change it.
int SPXFrameRow::capacity() {
    static const int count = capacityForWidth(SPXUtility::screenBoundsFixedToPortraitOrientation().size.width);
    return count;
}

// ---- SPXCamFrameSticker ----

SPXCamFrameSticker::SPXCamFrameSticker(const Value& dictionary) : SPXModel(dictionary) {
    name = textFrom(dictionary["name"]);
    if (const auto* entries = dictionary["positions"].asArray()) {
        // The index in this table is the number stored in positions and in the archive, so "RT"
        // becomes 3 and the order must not change. Unknown codes and entries that aren't text are
        // skipped, which can leave the list shorter than the server's. A missing array leaves
        // positions unset, while an empty one gives an empty list.
        static const char* codes[] = {"LT", "LC", "LB", "RT", "RC", "RB", "TC", "BC", "CC"};
        positions.emplace();
        for (const auto& entry : *entries)
            if (const auto* code = entry.asString())
                for (std::int32_t i = 0; i < 9; ++i)
                    if (*code == codes[i]) {
                        positions->push_back(i);
                        break;
                    }
    }
}

// An unset positions list writes no key, so that reading the archive gives an unset list again and
// not an empty one.
void SPXCamFrameSticker::encodeWithCoder(Coder& coder) const {
    encodeText(coder, name, "name");
    if (positions) {
        Array array;
        for (auto position : *positions) array.emplace_back(position);
        coder.encodeObject_forKey(Value(std::move(array)), "positions");
    }
}

// ---- SPXCamFrameV4 ----

SPXCamFrameV4::SPXCamFrameV4(const Value& dictionary) : SPXModel(dictionary) {
    name = textFrom(dictionary["name"]);
    const auto kind = textFrom(dictionary["type"]);
    // A missing or unknown type reads as single, the type that needs just the "_original" image.
    type = kind == "SEPARATED" ? SPXFrameTypeSeparated : kind == "BOTH" ? SPXFrameTypeBoth : SPXFrameTypeSingle;
    if (auto rendering = textFrom(dictionary["renderingType"])) {
        // The index is stored as renderingType: "ATTACH" is 2 and "NINE_PATCH_AND_PATTERN" is 4,
        // the two values tested later through kRenderingAttach and kRenderingNinePatchAndPattern.
        // An unknown text leaves the member's initial value.
        static const char* kinds[] = {"STRETCH", "NINE_PATCH", "ATTACH", "PATTERN_AND_MASKING", "NINE_PATCH_AND_PATTERN"};
        for (std::int32_t i = 0; i < 5; ++i)
            if (*rendering == kinds[i]) {
                renderingType = i;
                break;
            }
    }
    if (const auto* stickers = dictionary["stickerList"].asArray()) {
        stickerList.emplace();
        for (const auto& entry : *stickers)
            if (entry.isDictionary()) stickerList->push_back(std::make_shared<SPXCamFrameSticker>(entry));
    }
    const Value& stretch = dictionary["stretchMargin"];
    stretchMargin = {stretch["left"].floatValue(), stretch["top"].floatValue()};
    const Value& mask = dictionary["rectMaskMargin"];
    rectMaskMargin = {mask["left"].floatValue(), mask["top"].floatValue(), mask["right"].floatValue(), mask["bottom"].floatValue()};
    transparency = static_cast<std::int32_t>(dictionary["transparency"].integerValue());
    // These colours last only for a frame built on its own. When the frame belongs to a pack or a
    // detail, the owner's colours replace them straight after construction.
    backgroundColor = colorOr(dictionary["backgroundColor"], 0xF1F2F2);
    endBackgroundColor = colorOr(dictionary["endBackgroundColor"], 0xE1E3E5);
}

// Makes a frame of which only the name is known. Its section number is not set here, so its URLs
// point to the right folder only after adopt has run; the zero colours are placeholders until then
// too.
std::shared_ptr<SPXCamFrameV4> SPXCamFrameV4::withFrameName(const std::string& name) {
    auto frame = std::make_shared<SPXCamFrameV4>();
    frame->name = name;
    frame->backgroundColor = 0;
    frame->endBackgroundColor = 0;
    return frame;
}

// The frame's other URL getters end here, so sectionId must be set first. Section 12, name "leaf"
// and suffix "_original.png" give <base>/frame/12/leaf_original.png. A missing name counts as
// empty text, and the file name then starts with the suffix.
std::optional<URL> SPXCamFrameV4::part(std::string_view suffix) const {
    return URL::URLWithString(base(sectionId) + name.value_or("") + std::string(suffix));
}

std::optional<URL> SPXCamFrameV4::baseURL(int ratio, std::string_view thumb) const {
    // The word starts as "_original" and is replaced only where the type has another file. A BOTH
    // frame has one shared file for the non-original ratios, so vertical gives "_horizontal" as
    // well; a SEPARATED frame has one for each; a single frame stays with "_original" at any
    // ratio. With the thumb suffix the result reads "_horizontal_thumb.png".
    const char* word = "_original";
    if (type == SPXFrameTypeBoth && ratio != SPXFrameImageRatioOriginal) word = "_horizontal";
    if (type == SPXFrameTypeSeparated && ratio == SPXFrameImageRatioVertical) word = "_vertical";
    if (type == SPXFrameTypeSeparated && ratio == SPXFrameImageRatioHorizontal) word = "_horizontal";
    return part(std::string(word) + std::string(thumb) + ".png");
}

std::optional<URL> SPXCamFrameV4::originalURL(int ratio) const { return baseURL(ratio, ""); }
std::optional<URL> SPXCamFrameV4::thumbnailURL(int ratio) const { return baseURL(ratio, "_thumb"); }
std::optional<URL> SPXCamFrameV4::combineVerticalBigURL() const { return part("_combine_vertical_big.png"); }
std::optional<URL> SPXCamFrameV4::combineVerticalMediumURL() const { return part("_combine_vertical_medium.png"); }
std::optional<URL> SPXCamFrameV4::combineVerticalSmallURL() const { return part("_combine_vertical_small.png"); }
std::optional<URL> SPXCamFrameV4::combineHorizontalBigURL() const { return part("_combine_horizontal_big.png"); }
std::optional<URL> SPXCamFrameV4::combineHorizontalSmallURL() const { return part("_combine_horizontal_small.png"); }

namespace {
// Lists just the ratios that lead to different files in baseURL. Vertical is left out for BOTH
// because it would repeat the horizontal URL and cause the same file to be listed twice.
std::vector<int> baseRatios(std::int32_t type) {
    if (type == SPXFrameTypeSingle) return {SPXFrameImageRatioOriginal};
    if (type == SPXFrameTypeBoth) return {SPXFrameImageRatioOriginal, SPXFrameImageRatioHorizontal};
    return {SPXFrameImageRatioOriginal, SPXFrameImageRatioHorizontal, SPXFrameImageRatioVertical};
}
}  // namespace

std::vector<URL> SPXCamFrameV4::originalURLs() const {
    std::vector<URL> urls;
    for (int ratio : baseRatios(type))
        if (auto url = originalURL(ratio)) urls.push_back(*url);
    return urls;
}

std::vector<URL> SPXCamFrameV4::thumbnailURLs() const {
    std::vector<URL> urls;
    for (int ratio : baseRatios(type))
        if (auto url = thumbnailURL(ratio)) urls.push_back(*url);
    return urls;
}

std::vector<URL> SPXCamFrameV4::combineOriginalURLs() const {
    std::vector<URL> urls;
    for (auto url : {combineHorizontalBigURL(), combineVerticalBigURL()})
        if (url) urls.push_back(*url);
    return urls;
}

std::shared_ptr<platform::graphics::Image> SPXCamFrameV4::backgroundColorImage() const {
    // White gives no image, so a null result means either a white background or a square that
    // couldn't be made. The 5 point caps let the small square be stretched to any size.
    if (backgroundColor == 0xFFFFFF) return nullptr;
    auto square = UIImageSPXAdditions::colorSquareImage(UIColorSPXAdditions::colorWithRGB(backgroundColor));
    return square ? square->resizableImageWithCapInsets({5, 5, 5, 5}) : nullptr;
}

std::vector<URL> SPXCamFrameV4::combineThumbnailURLs() const {
    // Only packs of download type 1 have a combined thumbnail here. The type is the one copied
    // from the pack, so a frame that hasn't been adopted may answer differently.
    if (downloadType != 1) return {};
    auto url = combineVerticalSmallURL();
    return url ? std::vector<URL>{*url} : std::vector<URL>{};
}

std::optional<URL> SPXCamFrameV4::stickerURL(const std::string& sticker, bool thumbnail) const {
    return part("_sticker_" + sticker + (thumbnail ? "_thumb.png" : ".png"));
}

std::optional<URL> SPXCamFrameV4::attachURL(std::string_view side, int ratio, bool thumbnail) const {
    // Differs from baseURL: a BOTH frame has its own vertical attach files here. BOTH, vertical,
    // side "top" and thumbnail give "_vertical_attach_top_thumb.png", while a single frame gives
    // "_original_attach_top_thumb.png" for the same arguments.
    const char* word = "_original";
    if (type != SPXFrameTypeSingle && ratio == SPXFrameImageRatioHorizontal) word = "_horizontal";
    if (type != SPXFrameTypeSingle && ratio == SPXFrameImageRatioVertical) word = "_vertical";
    return part(std::string(word) + "_attach_" + std::string(side) + (thumbnail ? "_thumb.png" : ".png"));
}

std::optional<URL> SPXCamFrameV4::patternURL(std::string_view side, bool thumbnail) const {
    return part("_pattern_" + std::string(side) + (thumbnail ? "_thumb.png" : ".png"));
}

namespace {

// These two numbers are positions in the renderingType table of the SPXCamFrameV4 constructor and
// must move with it.
constexpr std::int32_t kRenderingAttach = 2;
constexpr std::int32_t kRenderingNinePatchAndPattern = 4;

// Collects the extra files a frame needs for photos of any shape, where supportingURLsForPhoto
// picks those for one photo. A BOTH frame with attach rendering and two stickers gives 2 + 4 + 2 +
// 2 = 10 URLs. Sticker entries must not be null, as they are dereferenced directly; a sticker
// without a name still adds a URL with an empty name.
std::vector<URL> supportingURLs(const SPXCamFrameV4& frame, bool thumbnail) {
    std::vector<URL> urls;
    auto add = [&](const std::optional<URL>& url) {
        if (url) urls.push_back(*url);
    };
    if (frame.stickerList)
        for (const auto& sticker : *frame.stickerList) add(frame.stickerURL(sticker->name.value_or(""), thumbnail));
    if (frame.renderingType == kRenderingAttach) {
        for (const char* side : {"left", "right", "bottom", "top"}) add(frame.attachURL(side, SPXFrameImageRatioOriginal, thumbnail));
        // Vertical needs only the bottom and top pieces and horizontal only left and right,
        // matching the choice made for a single photo below. Single frames use the "_original"
        // files at each ratio, so adding these would only repeat URLs.
        if (frame.type != SPXFrameTypeSingle) {
            for (const char* side : {"bottom", "top"}) add(frame.attachURL(side, SPXFrameImageRatioVertical, thumbnail));
            for (const char* side : {"left", "right"}) add(frame.attachURL(side, SPXFrameImageRatioHorizontal, thumbnail));
        }
    }
    if (frame.renderingType == kRenderingNinePatchAndPattern)
        for (const char* side : {"left", "right", "top", "bottom"}) add(frame.patternURL(side, thumbnail));
    return urls;
}

// The parts one photo of (width x height) needs at one ratio.
std::vector<URL> supportingURLsForPhoto(const SPXCamFrameV4& frame, int ratio, float width, float height, bool thumbnail) {
    std::vector<URL> urls;
    auto add = [&](const std::optional<URL>& url) {
        if (url) urls.push_back(*url);
    };
    if (frame.stickerList)
        for (const auto& sticker : *frame.stickerList) add(frame.stickerURL(sticker->name.value_or(""), thumbnail));
    if (frame.renderingType == kRenderingAttach) {
        // A fixed horizontal or vertical ratio decides alone; otherwise the photo's shape does. At
        // the original ratio 400 x 300 takes left and right, and 300 x 400 takes bottom and top. A
        // 300 x 300 photo at that ratio takes neither, so no attach files are listed for it.
        const bool sides = ratio == SPXFrameImageRatioHorizontal ||
                           (ratio != SPXFrameImageRatioVertical && width > height);
        const bool ends = ratio == SPXFrameImageRatioVertical ||
                          (ratio != SPXFrameImageRatioHorizontal && height > width);
        if (sides)
            for (const char* side : {"left", "right"}) add(frame.attachURL(side, ratio, thumbnail));
        else if (ends)
            for (const char* side : {"bottom", "top"}) add(frame.attachURL(side, ratio, thumbnail));
    }
    if (frame.renderingType == kRenderingNinePatchAndPattern)
        for (const char* side : {"left", "right", "top", "bottom"}) add(frame.patternURL(side, thumbnail));
    return urls;
}

}  // namespace

std::vector<URL> SPXCamFrameV4::frameSupportingOriginalImageUrls() const { return supportingURLs(*this, false); }
std::vector<URL> SPXCamFrameV4::frameSupportingThumbImageUrls() const { return supportingURLs(*this, true); }
// Width and height matter only for attach rendering at a ratio that is neither horizontal nor
// vertical; in other cases the result is the same for any size.
std::vector<URL> SPXCamFrameV4::frameSupportingOriginalImageUrls_size(int ratio, float width, float height) const {
    return supportingURLsForPhoto(*this, ratio, width, height, false);
}
std::vector<URL> SPXCamFrameV4::frameSupportingThumbImageUrls_size(int ratio, float width, float height) const {
    return supportingURLsForPhoto(*this, ratio, width, height, true);
}

// Lists thumbnails first, then originals, then the five combined images: 7 URLs for a single
// frame, 9 for BOTH and 11 for other types. It builds names only and doesn't look at what a cache
// holds. Sticker, attach and pattern files are not included; they come from the frameSupporting
// methods.
std::vector<URL> SPXCamFrameV4::cachedImageURLs() const {
    std::vector<URL> urls;
    // By type: 0 gives ratio 0; BOTH ratios 0 and 2; any other type 0, 1 and 2, each through
    // the frame's own URL getters.
    const std::vector<int> ratios = type == SPXFrameTypeSingle ? std::vector<int>{0}
                                    : type == SPXFrameTypeBoth ? std::vector<int>{0, 2}
                                                               : std::vector<int>{0, 1, 2};
    for (int ratio : ratios)
        if (auto url = thumbnailURL(ratio)) urls.push_back(*url);
    for (int ratio : ratios)
        if (auto url = originalURL(ratio)) urls.push_back(*url);
    for (auto url : {combineVerticalBigURL(), combineVerticalMediumURL(), combineVerticalSmallURL(), combineHorizontalBigURL(),
                     combineHorizontalSmallURL()})
        if (url) urls.push_back(*url);
    return urls;
}

void SPXCamFrameV4::encodeWithCoder(Coder& coder) const {
    // The values copied from the pack are archived with each frame, because unarchiving doesn't
    // call adopt again. Without them a restored frame would build its URLs from the wrong folder.
    coder.encodeInt64_forKey(sectionId, "sectionId");
    encodeText(coder, name, "name");
    coder.encodeInt_forKey(type, "type");
    coder.encodeInt_forKey(renderingType, "renderingType");
    // Written only when set, so that the reader can tell an unset list from an empty one by the
    // presence of the key.
    if (stickerList) coder.encodeObjects_forKey(*stickerList, "stickerList");
    coder.encodeObject_forKey(Value(bytesOf(stretchMargin)), "stretchMargin");
    coder.encodeObject_forKey(Value(bytesOf(rectMaskMargin)), "rectMaskMargin");
    coder.encodeInt_forKey(transparency, "transparency");
    // Colours are unsigned 32-bit numbers and go out as 64-bit ones, so that a value above
    // 0x7FFFFFFF doesn't turn negative.
    coder.encodeInt64_forKey(backgroundColor, "backgroundColor");
    coder.encodeInt64_forKey(endBackgroundColor, "endBackgroundColor");
    coder.encodeInt_forKey(downloadType, "downloadType");
    coder.encodeBool_forKey(isDetailControlEnabled, "detailControlEnabled");
}

// ---- SPXCamFrameBannerImage ----

SPXCamFrameBannerImage::SPXCamFrameBannerImage(const Value& dictionary) : SPXModel(dictionary) {
    bannerImageName = textFrom(dictionary["bannerImage"]);
    rate = dictionary["rate"].floatValue();
}

std::optional<URL> SPXCamFrameBannerImage::bannerImageURL() const {
    // The banner doesn't keep its pack alive. Once the pack is gone, or if the link was never set,
    // the URL falls back to folder 0, so ask for it while the pack is held. Banners are .jpg,
    // unlike the .png frame images.
    auto section = frameSection.lock();
    return URL::URLWithString(base(section ? section->sectionId : 0) + bannerImageName.value_or("") + ".jpg");
}

std::string SPXCamFrameBannerImage::description() const {
    return bannerDescription(SPXModel::description(), bannerImageName, rate, frameSection.lock());
}

std::string SPXCamFrameSection::description() const { return SPXModel::description() + " - " + std::to_string(sectionId); }

void SPXCamFrameBannerImage::encodeWithCoder(Coder& coder) const { encodeBanner(*this, coder); }

// ---- SPXCamFrameSection ----

void SPXCamFrameSection::adopt(SPXCamFrameV4& frame) const {
    // Overwrites whatever the frame read from its own JSON, so that the frames of one pack agree
    // with it. The pack's five fields must be final before this runs; a later change to the pack
    // doesn't reach its frames.
    frame.sectionId = sectionId;
    frame.downloadType = downloadType;
    frame.backgroundColor = backgroundColor;
    frame.endBackgroundColor = endBackgroundColor;
    frame.isDetailControlEnabled = isDetailControlEnabled;
}

std::shared_ptr<SPXCamFrameSection> SPXCamFrameSection::make(const Value& dictionary,
                                                             const platform::foundation::DateFormatter& formatter) {
    // The pack has to exist as a shared pointer before the banners are read, since readBanners
    // receives it together with the member that links a banner back to its pack. That is why this
    // is a factory and not a constructor.
    auto pack = std::make_shared<SPXCamFrameSection>();
    pack->sectionId = dictionary["sectionId"].integerValue();
    pack->name = textFrom(dictionary["name"]);
    pack->saleType = textFrom(dictionary["saleType"]);
    // Only the exact text "AUTO" gives 0. Any other text, or none, gives 1, which means the frames
    // themselves arrive in a separate detail object.
    pack->downloadType = textFrom(dictionary["downloadType"]) == "AUTO" ? 0 : 1;
    pack->backgroundColor = colorOr(dictionary["backgroundColor"], 0xF1F2F2);
    pack->endBackgroundColor = colorOr(dictionary["endBackgroundColor"], 0xE1E3E5);
    pack->homeIconImage = textFrom(dictionary["homeIconImage"]);
    readBanners(dictionary, pack, &SPXCamFrameBannerImage::frameSection);
    pack->sampleImageName1 = textFrom(dictionary["smallSampleImage1"]);
    pack->sampleImageName2 = textFrom(dictionary["smallSampleImage2"]);
    pack->sponsorLink = textFrom(dictionary["link"]);
    pack->downloadableDate = dateFrom(dictionary["downloadableDate"], formatter);
    // The two flags have opposite defaults: a missing "detailControlEnabled" reads as true, a
    // missing "hideOnList" as false. The null test is what separates missing from an explicit
    // false.
    pack->isDetailControlEnabled = dictionary["detailControlEnabled"].isNull() || dictionary["detailControlEnabled"].boolValue();
    pack->newmarkDate = dateFrom(dictionary["newMarkDate"], formatter);
    pack->hideOnList = !dictionary["hideOnList"].isNull() && dictionary["hideOnList"].boolValue();
    if (dictionary["representativeFrame"].isDictionary())
        pack->representativeFrame = std::make_shared<SPXCamFrameV4>(dictionary["representativeFrame"]);
    // Makes name-only frames from an array of texts, in the same order. Entries that aren't text
    // are skipped, and a missing array gives an empty list.
    auto named = [](const Value& names) {
        FrameList frames;
        if (const auto* array = names.asArray())
            for (const auto& entry : *array)
                if (const auto* frameName = entry.asString()) frames.push_back(SPXCamFrameV4::withFrameName(*frameName));
        return frames;
    };
    // Which lists are set depends on the download type. Type 1 sets the representative list even
    // when it is empty, sets the shop list only when it has entries, and leaves frameList unset.
    // Type 0 sets frameList, possibly empty, and leaves both representative lists unset.
    if (pack->downloadType == 1) {
        pack->representativeFrameList = named(dictionary["representativeFrameNames"]);
        auto forShop = named(dictionary["representativeFrameNamesForShop"]);
        if (!forShop.empty()) pack->representativeFrameListForShop = std::move(forShop);
    } else {
        pack->frameList.emplace();
        if (const auto* frames = dictionary["frames"].asArray())
            for (const auto& entry : *frames)
                if (entry.isDictionary()) pack->frameList->push_back(std::make_shared<SPXCamFrameV4>(entry));
    }
    // Must stay last: the frames made from names have no section number until now, and those made
    // from dictionaries still carry their own colours.
    if (pack->representativeFrame) pack->adopt(*pack->representativeFrame);
    for (const auto* list : {&pack->frameList, &pack->representativeFrameList, &pack->representativeFrameListForShop})
        if (*list)
            for (const auto& frame : **list) pack->adopt(*frame);
    return pack;
}

std::optional<URL> SPXCamFrameSection::imageURL(const std::string& imageName) const {
    return URL::URLWithString(base(sectionId) + imageName + ".png");
}

bool SPXCamFrameSection::isDownloadableDateExpired() const {
    // Packs of type 0 don't expire. For the others the comparison is strict, so the pack still
    // counts as current at the computed instant itself.
    if (downloadType == 0) return false;
    return SPXDecoClock::now() > NSDateStampDownload::calculateTomorrowMidnight(downloadableDate);
}

void SPXCamFrameSection::encodeWithCoder(Coder& coder) const {
    coder.encodeInt64_forKey(sectionId, "sectionId");
    encodeText(coder, name, "name");
    // Archive keys don't follow the JSON here. "representativeFrameNames" holds whole frame
    // objects, not names, and the shop list is stored as "representativeFramesForShop" where the
    // JSON says "representativeFrameNamesForShop". Renaming either key would drop the lists from
    // existing archives.
    if (frameList) coder.encodeObjects_forKey(*frameList, "frames");
    if (representativeFrame) coder.encodeObject_forKey(std::static_pointer_cast<const Codable>(representativeFrame), "representativeFrame");
    if (representativeFrameList) coder.encodeObjects_forKey(*representativeFrameList, "representativeFrameNames");
    if (representativeFrameListForShop) coder.encodeObjects_forKey(*representativeFrameListForShop, "representativeFramesForShop");
    encodePackSummary(*this, coder);
    coder.encodeBool_forKey(isDetailControlEnabled, "detailControlEnabled");
    coder.encodeInt_forKey(downloadType, "downloadType");
    coder.encodeInt64_forKey(backgroundColor, "backgroundColor");
    coder.encodeInt64_forKey(endBackgroundColor, "endBackgroundColor");
    encodeText(coder, homeIconImage, "homeIconImage");
    coder.encodeBool_forKey(hideOnList, "hideOnList");
}

// ---- SPXCamFrameCategory ----

SPXCamFrameCategory::SPXCamFrameCategory(const Value& dictionary, const platform::foundation::DateFormatter& formatter)
    : SPXModel(dictionary) {
    categroyId = textFrom(dictionary["id"]);
    // The packs keep the server's order. Entries that aren't dictionaries are skipped, and one
    // formatter serves the whole list so that it isn't built again for each pack.
    if (const auto* packs = dictionary["sectionSummaries"].asArray())
        for (const auto& entry : *packs)
            if (entry.isDictionary()) sectionList.push_back(SPXCamFrameSection::make(entry, formatter));
}

void SPXCamFrameListV4::setCategoryList(std::vector<std::shared_ptr<SPXCamFrameCategory>> categories) {
    // Clears the slots first, so that a category absent from the new list doesn't linger. A
    // category with an unknown id stays in the list but gets no slot. If "SHOP" comes twice, both
    // stay in the list and the later one holds slot 0.
    slots_ = {};
    categoryList_ = std::move(categories);
    for (const auto& category : categoryList_) {
        const int slot = category && category->categroyId ? categoryIndexFromId(*category->categroyId) : -1;
        if (slot >= 0) slots_[static_cast<std::size_t>(slot)] = category;
    }
}

std::shared_ptr<SPXCamFrameCategory> SPXCamFrameCategory::withID(const std::string& categoryId) {
    return categoryWithID<SPXCamFrameCategory>(categoryId);
}

void SPXCamFrameCategory::encodeWithCoder(Coder& coder) const { encodeCategory(*this, coder); }

// ---- SPXCamFrameListV4 ----

SPXCamFrameListV4::SPXCamFrameListV4() {
    // A new list starts with an empty category for each of the five known ids. The list and the
    // slot share the same object, so packs added through one are seen through the other.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (kSlotIds[static_cast<std::size_t>(slot)]) {
            slots_[static_cast<std::size_t>(slot)] = SPXCamFrameCategory::withID(kSlotIds[static_cast<std::size_t>(slot)]);
            categoryList_.push_back(slots_[static_cast<std::size_t>(slot)]);
        }
}

// Stricter than setCategoryList: entries with an unknown or missing id are dropped, and of two
// with the same id only the later remains. Categories the answer lacks stay null in their slot,
// unlike in the default constructor.
SPXCamFrameListV4::SPXCamFrameListV4(const Value& dictionary) : SPXModel(dictionary) {
    auto formatter = SPXCamStampModels::makeServerDateFormatter();
    for (const auto& entry : categoryEntries(dictionary)) {
        if (!entry.isDictionary()) continue;
        const auto id = textFrom(entry["id"]);
        const int slot = id ? categoryIndexFromId(*id) : -1;
        if (slot < 0) continue;
        slots_[static_cast<std::size_t>(slot)] = std::make_shared<SPXCamFrameCategory>(entry, *formatter);
    }
    // Filled from the slots, so the order is that of kSlotIds and not the server's.
    for (const auto& category : slots_)
        if (category) categoryList_.push_back(category);
}

int SPXCamFrameListV4::categoryIndexFromId(std::string_view categoryId) {
    // The comparison is exact, including case. The null test must come first because a string view
    // can't be compared with a null pointer.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (kSlotIds[static_cast<std::size_t>(slot)] && categoryId == kSlotIds[static_cast<std::size_t>(slot)]) return slot;
    return -1;
}

bool SPXCamFrameListV4::updateCategory(const SPXCamFrameListV4& other) {
    // Hands over the list and the slots together because they refer to the same objects and must
    // stay in step.
    return replaceCategories(categoryList_, slots_, other.categoryList_, [](std::string_view id) { return categoryIndexFromId(id); });
}

std::shared_ptr<SPXCamFrameCategory> SPXCamFrameListV4::categoryInSlot(int slot) const { return categoryInSlotOf(slots_, slot); }

// Slots aren't archived; they are worked out again from the category ids on reading.
void SPXCamFrameListV4::encodeWithCoder(Coder& coder) const { coder.encodeObjects_forKey(categoryList_, "categories"); }

// ---- SPXCamFrameSectionDetail ----

SPXCamFrameSectionDetail::SPXCamFrameSectionDetail(const Value& dictionary) : SPXModel(dictionary) {
    const auto formatter = SPXCamStampModels::makeServerDateFormatter();
    sectionId = dictionary["sectionId"].integerValue();
    name = textFrom(dictionary["name"]);
    downloadType = textFrom(dictionary["downloadType"]) == "AUTO" ? 0 : 1;
    backgroundColor = colorOr(dictionary["backgroundColor"], 0xF1F2F2);
    endBackgroundColor = colorOr(dictionary["endBackgroundColor"], 0xE1E3E5);
    // Needs sectionId, read above. Section 7 and name "leaf" give
    // <base>/frame/7/leaf_combine_vertical_big.png. The URL is kept as text and archived that way,
    // including the base in use when the detail was built.
    if (auto representative = textFrom(dictionary["representativeFrameName"]))
        representativeImageURL = base(sectionId) + *representative + "_combine_vertical_big.png";
    availableDays = static_cast<std::uint32_t>(dictionary["availableDays"].integerValue());
    version = static_cast<std::int32_t>(dictionary["version"].integerValue());
    // The version is part of the zip's file name, so a missing number has to become 1 before
    // frameZIPURL is used.
    if (version == 0) version = 1;
    frameDescription = textFrom(dictionary["description"]);
    author = textFrom(dictionary["author"]);
    copyright = textFrom(dictionary["copyright"]);
    downloadableDate = dateFrom(dictionary["downloadableDate"], *formatter);
    isDetailControlEnabled = dictionary["detailControlEnabled"].isNull() || dictionary["detailControlEnabled"].boolValue();
    if (const auto* frames = dictionary["frames"].asArray())
        for (const auto& entry : *frames)
            if (entry.isDictionary()) {
                auto frame = std::make_shared<SPXCamFrameV4>(entry);
                // Same copying as SPXCamFrameSection::adopt, with one difference: the frames get
                // download type 1 whatever the detail's own type is, so combineThumbnailURLs gives
                // a URL for them. A field added to adopt probably belongs here too.
                frame->sectionId = sectionId;
                frame->downloadType = 1;
                frame->backgroundColor = backgroundColor;
                frame->endBackgroundColor = endBackgroundColor;
                frame->isDetailControlEnabled = isDetailControlEnabled;
                frameList.push_back(frame);
            }
    fileSize = static_cast<std::int32_t>(dictionary["packageSize"].integerValue());
    readSaleTerms<SPXAppADInfo>(*this, dictionary, &textFrom);
    sponsorLink = textFrom(dictionary["link"]);
    sampleImageType = textFrom(dictionary["sampleImageType"]);
    if (const auto* samples = dictionary["sampleImageList"].asArray()) sampleImageList = *samples;
}

std::optional<URL> SPXCamFrameSectionDetail::frameZIPURL() const {
    // Section 7 at version 3 gives <base>/frame/7/7_3.zip, so a new version has a new address.
    return URL::URLWithString(base(sectionId) + std::to_string(sectionId) + "_" + std::to_string(version) + ".zip");
}

void SPXCamFrameSectionDetail::encodeWithCoder(Coder& coder) const {
    coder.encodeInt64_forKey(sectionId, "sectionId");
    encodeText(coder, name, "name");
    encodeText(coder, author, "author");
    encodeText(coder, copyright, "copyright");
    // Some keys differ from the JSON: the description is stored as "frameDescription" and the
    // package size as "fileSize". An archive therefore can't be read through the JSON constructor.
    encodeText(coder, frameDescription, "frameDescription");
    encodeText(coder, representativeImageURL, "representativeImageURL");
    coder.encodeObjects_forKey(frameList, "frames");
    encodeDate(coder, downloadableDate, "downloadableDate");
    coder.encodeInt64_forKey(availableDays, "availableDays");
    coder.encodeInt_forKey(version, "version");
    coder.encodeInt_forKey(downloadType, "downloadType");
    coder.encodeInt64_forKey(backgroundColor, "backgroundColor");
    coder.encodeInt64_forKey(endBackgroundColor, "endBackgroundColor");
    coder.encodeInt_forKey(fileSize, "fileSize");
    encodeText(coder, saleType, "saleType");
    if (appAdvertisementInfo)
        coder.encodeObject_forKey(std::static_pointer_cast<const platform::foundation::Codable>(appAdvertisementInfo), "advertisementInfo");
    encodeText(coder, sponsorLink, "sponsorLink");
    coder.encodeBool_forKey(isDetailControlEnabled, "detailControlEnabled");
    encodeText(coder, sampleImageType, "sampleImageType");
    coder.encodeObject_forKey(Value(sampleImageList), "sampleImageList");
    encodeText(coder, appDescription, "appDescription");
    encodeText(coder, mustURL, "mustUrl");
}

// ---- keyed unarchiving ----

struct SPXCamFrameModelsAccess {
    // Goes through the JSON constructor with a null value to get a list without categories. The
    // default constructor would put five empty ones in the slots, and those missing from the
    // archive would remain there.
    static std::shared_ptr<SPXCamFrameListV4> emptyList() { return std::shared_ptr<SPXCamFrameListV4>(new SPXCamFrameListV4(nullptr)); }
    // Follows the same rules as setCategoryList but doesn't clear the slots, so it must be given a
    // list whose slots are still empty, such as the one from emptyList.
    static void fill(SPXCamFrameListV4& list, std::vector<std::shared_ptr<SPXCamFrameCategory>> categories) {
        list.categoryList_ = std::move(categories);
        for (const auto& category : list.categoryList_) {
            const int slot = category && category->categroyId ? SPXCamFrameListV4::categoryIndexFromId(*category->categroyId) : -1;
            if (slot >= 0) list.slots_[static_cast<std::size_t>(slot)] = category;
        }
    }
};

int SPXCamFrameModels::maxRepresentativeFramesForShop() {
    // The first item is counted by the + 1 and the rest by whole steps of 65. A width of 320 gives
    // 210 / 65 = 3.2, so 3 + 1 = 4; a width of 375 gives 4 + 1 = 5. Computed once and then kept.
    static const int count = static_cast<int>(std::floor((SPXUtility::screenBoundsFixedToPortraitOrientation().size.width - 110) / 65)) + 1;
    return count;
}

void SPXCamFrameModels::registerClasses() {
    // Needed because a section detail contains an SPXAppADInfo object. It runs on each call,
    // outside the once block that guards the registrations below.
    SPXAppADInfo::registerClasses();
    static std::once_flag once;
    std::call_once(once, [] {
        using platform::foundation::CodableRegistry;
        CodableRegistry::registerClass("SPXCamFrameSticker", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            auto sticker = std::make_shared<SPXCamFrameSticker>();
            sticker->name = decoder.decodeStringForKey("name");
            if (auto positions = decoder.decodeArrayForKey("positions")) {
                sticker->positions.emplace();
                // The archive holds the position numbers, not the two-letter codes, so no table
                // lookup is needed.
                for (const auto& entry : *positions) sticker->positions->push_back(static_cast<std::int32_t>(entry.integerValue()));
            }
            return sticker;
        });
        CodableRegistry::registerClass("SPXCamFrameV4", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            auto frame = std::make_shared<SPXCamFrameV4>();
            frame->sectionId = decoder.decodeInt64ForKey("sectionId");
            frame->name = decoder.decodeStringForKey("name");
            frame->type = decoder.decodeInt32ForKey("type");
            frame->renderingType = decoder.decodeInt32ForKey("renderingType");
            // The presence test keeps an unset list unset; decoding without it would turn it into
            // an empty one.
            if (decoder.containsValueForKey("stickerList")) frame->stickerList = decodedArray<SPXCamFrameSticker>(decoder, "stickerList");
            frame->stretchMargin = recordOf<SPXCamFrameV4::StretchMargin>(decoder.decodeDataForKey("stretchMargin"));
            frame->rectMaskMargin = recordOf<SPXCamFrameV4::RectMargin>(decoder.decodeDataForKey("rectMaskMargin"));
            frame->transparency = decoder.decodeInt32ForKey("transparency");
            // A frame archived without colours reads 0, not the 0xF1F2F2 and 0xE1E3E5 that the
            // JSON constructor would choose.
            frame->backgroundColor = decoder.containsValueForKey("backgroundColor")
                                         ? static_cast<std::uint32_t>(decoder.decodeInt64ForKey("backgroundColor")) : 0;
            frame->endBackgroundColor = decoder.containsValueForKey("endBackgroundColor")
                                            ? static_cast<std::uint32_t>(decoder.decodeInt64ForKey("endBackgroundColor")) : 0;
            frame->downloadType = decoder.decodeInt32ForKey("downloadType");
            frame->isDetailControlEnabled = decoder.decodeBoolForKey("detailControlEnabled");
            return frame;
        });
        CodableRegistry::registerClass("SPXCamFrameBannerImage", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            return decodedBanner<SPXCamFrameBannerImage>(decoder);
        });
        CodableRegistry::registerClass("SPXCamFrameSection", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            auto pack = std::make_shared<SPXCamFrameSection>();
            pack->sectionId = decoder.decodeInt64ForKey("sectionId");
            pack->name = decoder.decodeStringForKey("name");
            if (decoder.containsValueForKey("frames")) pack->frameList = decodedArray<SPXCamFrameV4>(decoder, "frames");
            pack->representativeFrame = decoder.decodeObjectOfClass_forKey<SPXCamFrameV4>("representativeFrame");
            if (decoder.containsValueForKey("representativeFrameNames"))
                pack->representativeFrameList = decodedArray<SPXCamFrameV4>(decoder, "representativeFrameNames");
            if (decoder.containsValueForKey("representativeFramesForShop"))
                pack->representativeFrameListForShop = decodedArray<SPXCamFrameV4>(decoder, "representativeFramesForShop");
            // Receives the pack and the banner's link member, as readBanners does in make, because
            // bannerImageURL takes its folder number from that link.
            decodePackSummary(decoder, pack, &SPXCamFrameBannerImage::frameSection);
            pack->isDetailControlEnabled = decoder.decodeBoolForKey("detailControlEnabled");
            pack->downloadType = decoder.decodeInt32ForKey("downloadType");
            pack->backgroundColor = static_cast<std::uint32_t>(decoder.decodeInt64ForKey("backgroundColor"));
            pack->endBackgroundColor = static_cast<std::uint32_t>(decoder.decodeInt64ForKey("endBackgroundColor"));
            pack->homeIconImage = decoder.decodeStringForKey("homeIconImage");
            pack->hideOnList = decoder.decodeBoolForKey("hideOnList");
            return pack;
        });
        CodableRegistry::registerClass("SPXCamFrameCategory", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            return decodedCategory<SPXCamFrameCategory, SPXCamFrameSection>(decoder);
        });
        CodableRegistry::registerClass("SPXCamFrameListV4", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            auto list = SPXCamFrameModelsAccess::emptyList();
            SPXCamFrameModelsAccess::fill(*list, decodedArray<SPXCamFrameCategory>(decoder, "categories"));
            return list;
        });
        CodableRegistry::registerClass("SPXCamFrameSectionDetail", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            auto detail = std::make_shared<SPXCamFrameSectionDetail>();
            detail->sectionId = decoder.decodeInt64ForKey("sectionId");
            detail->name = decoder.decodeStringForKey("name");
            detail->author = decoder.decodeStringForKey("author");
            detail->copyright = decoder.decodeStringForKey("copyright");
            detail->frameDescription = decoder.decodeStringForKey("frameDescription");
            detail->representativeImageURL = decoder.decodeStringForKey("representativeImageURL");
            detail->frameList = decodedArray<SPXCamFrameV4>(decoder, "frames");
            detail->downloadableDate = decoder.decodeDateForKey("downloadableDate");
            detail->availableDays = static_cast<std::uint32_t>(decoder.decodeInt64ForKey("availableDays"));
            // Taken as stored, without the step from 0 to 1, which the JSON constructor has
            // already applied.
            detail->version = decoder.decodeInt32ForKey("version");
            detail->downloadType = decoder.decodeInt32ForKey("downloadType");
            detail->backgroundColor = static_cast<std::uint32_t>(decoder.decodeInt64ForKey("backgroundColor"));
            detail->endBackgroundColor = static_cast<std::uint32_t>(decoder.decodeInt64ForKey("endBackgroundColor"));
            detail->fileSize = decoder.decodeInt32ForKey("fileSize");
            detail->saleType = decoder.decodeStringForKey("saleType");
            detail->sponsorLink = decoder.decodeStringForKey("sponsorLink");
            detail->isDetailControlEnabled = decoder.decodeBoolForKey("detailControlEnabled");
            detail->sampleImageType = decoder.decodeStringForKey("sampleImageType");
            if (auto samples = decoder.decodeArrayForKey("sampleImageList")) detail->sampleImageList = *samples;
            detail->appDescription = decoder.decodeStringForKey("appDescription");
            detail->mustURL = decoder.decodeStringForKey("mustUrl");
            detail->appAdvertisementInfo = decoder.decodeObjectOfClass_forKey<SPXAppADInfo>("advertisementInfo");
            // Details cached by earlier builds kept the advertised app under its JSON key.
            if (!detail->appAdvertisementInfo)
                detail->appAdvertisementInfo = decoder.decodeObjectOfClass_forKey<SPXAppADInfo>("advertisedApp");
            return detail;
        });
    });
}

// ---- Catalogue queries ----

int SPXCamFrameListV4::getFrameCategoryIndex(std::string_view categoryId) {
    // An unknown id gives 0, which is also the slot of "SHOP": "PATTERN" gives 4, while "OTHER"
    // and "SHOP" both give 0. Use categoryIndexFromId, which answers -1, where the difference
    // matters.
    const int index = categoryIndexFromId(categoryId);
    return index < 0 ? 0 : index;
}

// Searches the shared store in category, pack and frame order and returns the first frame with
// this name. The name alone is compared, so when two packs use the same one the earlier pack wins.
// Null is returned when nothing matches.
std::shared_ptr<SPXCamFrameV4> SPXCamFrameListV4::getFrameWithName(const std::string& name) {
    auto store = SPXPostDecoList::sharedObject();
    auto states = SPXFrameSectionStateManager::sharedObject();
    for (const auto& category : store->frameCategoryArray()) {
        if (!category) continue;
        for (const auto& section : category->sectionList) {
            if (!section) continue;
            // A plain pointer into either the pack or the detail. The detail is declared beside it
            // so that its shared pointer keeps the frames alive until the loop below is done.
            const SPXCamFrameSection::FrameList* frames = nullptr;
            std::shared_ptr<SPXCamFrameSectionDetail> detail;
            if (section->downloadType == 1) {
                // Frames of a type 1 pack count only when the pack is downloaded, isn't waiting
                // for confirmation and has a detail in the store. Otherwise the search goes on
                // with the next pack, so a frame whose name is known can still give null.
                auto state = states->sectionStateInfo(section->sectionId);
                if (!state || state->downloadStatus != SPXSectionDownloadStatusDownloaded || state->isWaitingForConfirmation()) continue;
                detail = store->frameSectionDetailInfo(section->sectionId);
                if (detail) frames = &detail->frameList;
            } else if (section->frameList) {
                frames = &*section->frameList;
            }
            if (!frames) continue;
            for (const auto& frame : *frames)
                if (frame && frame->name && *frame->name == name) return frame;
        }
    }
    return nullptr;
}
