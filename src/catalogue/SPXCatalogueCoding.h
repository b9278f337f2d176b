// SPXCatalogueCoding: the small reading and archiving steps the stamp and frame catalogue models
// share (server dates, the overview's category entries, optional texts and dates in an archive,
// arrays of archived objects), and the steps their banners, pack summaries, categories, roots and
// pack details take alike. Each model keeps its own fields and keys beyond these.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Coder.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/Value.h"

namespace SPXCatalogueCoding {

// The text of a string value; nothing for any other value (a number included).
inline std::optional<std::string> textFrom(const platform::foundation::Value& value) {
    if (const auto* string = value.asString()) return *string;
    return std::nullopt;
}

// The date of a server date text; nothing for any other value or an unreadable text.
inline std::optional<platform::foundation::Date> dateFrom(const platform::foundation::Value& value,
                                                          const platform::foundation::DateFormatter& formatter) {
    const auto* string = value.asString();
    if (!string) return std::nullopt;
    return formatter.dateFromString(*string);
}

// The category entries of an overview: its "categories" array, or the overview itself when it
// is one category (no "categories", an "id").
inline platform::foundation::Array categoryEntries(const platform::foundation::Value& overview) {
    platform::foundation::Array categories;
    if (const auto* array = overview["categories"].asArray())
        categories = *array;
    else if (overview["categories"].isNull() && !overview["id"].isNull())
        categories.push_back(overview);
    return categories;
}

// Optional texts and dates are archived only when present.
inline void encodeText(platform::foundation::Coder& coder, const std::optional<std::string>& value, std::string_view key) {
    if (value) coder.encodeObject_forKey(platform::foundation::Value(*value), key);
}

inline void encodeDate(platform::foundation::Coder& coder, const std::optional<platform::foundation::Date>& value,
                       std::string_view key) {
    if (value) coder.encodeObject_forKey(platform::foundation::Value(*value), key);
}

// The archived objects of class T under the key, without empty entries (none when absent).
template <class T>
std::vector<std::shared_ptr<T>> decodedArray(platform::foundation::Decoder& decoder, std::string_view key) {
    std::vector<std::shared_ptr<T>> items;
    if (auto decoded = decoder.decodeArrayOfClass_forKey<T>(key))
        for (auto& item : *decoded)
            if (item) items.push_back(item);
    return items;
}

// ---- Banners ----

// "<model>, bannerImage:<name>, ratio:<rate>, sectionId:<pack id>" ("(null)" for what is missing).
template <class Pack>
std::string bannerDescription(const std::string& model, const std::optional<std::string>& bannerImageName, float rate,
                              const std::shared_ptr<Pack>& pack) {
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%g", static_cast<double>(rate));
    return model + ", bannerImage:" + bannerImageName.value_or("(null)") + ", ratio:" + rateText +
           ", sectionId:" + (pack ? std::to_string(pack->sectionId) : std::string("(null)"));
}

template <class Banner>
void encodeBanner(const Banner& banner, platform::foundation::Coder& coder) {
    encodeText(coder, banner.bannerImageName, "bannerImage");
    coder.encodeFloat_forKey(banner.rate, "rate");
}

template <class Banner>
std::shared_ptr<Banner> decodedBanner(platform::foundation::Decoder& decoder) {
    auto banner = std::make_shared<Banner>();
    banner->bannerImageName = decoder.decodeStringForKey("bannerImage");
    banner->rate = decoder.decodeFloatForKey("rate");
    return banner;
}

// ---- Pack summaries ----

// The banner entries of a pack summary ("bannerImages"; entries that are no dictionary are
// skipped), each pointing back at its pack through `owner`.
template <class Banner, class Pack>
void readBanners(const platform::foundation::Value& dictionary, const std::shared_ptr<Pack>& pack,
                 std::weak_ptr<Pack> Banner::*owner) {
    if (const auto* banners = dictionary["bannerImages"].asArray())
        for (const auto& entry : *banners) {
            if (!entry.isDictionary()) continue;
            auto banner = std::make_shared<Banner>(entry);
            (*banner).*owner = pack;
            pack->bannerImages.push_back(std::move(banner));
        }
}

// The archived fields that every pack summary has alike: its dates, banners, sample images,
// sponsor link and sale type.
template <class Pack>
void encodePackSummary(const Pack& pack, platform::foundation::Coder& coder) {
    encodeDate(coder, pack.downloadableDate, "downloadableDate");
    encodeDate(coder, pack.newmarkDate, "newMarkDate");
    coder.encodeObjects_forKey(pack.bannerImages, "bannerImages");
    encodeText(coder, pack.sampleImageName1, "smallSampleImage1");
    encodeText(coder, pack.sampleImageName2, "smallSampleImage2");
    encodeText(coder, pack.sponsorLink, "link");
    encodeText(coder, pack.saleType, "saleType");
}

// What encodePackSummary archived; the banners point back at the pack through `owner`.
template <class Banner, class Pack>
void decodePackSummary(platform::foundation::Decoder& decoder, const std::shared_ptr<Pack>& pack,
                       std::weak_ptr<Pack> Banner::*owner) {
    pack->downloadableDate = decoder.decodeDateForKey("downloadableDate");
    pack->newmarkDate = decoder.decodeDateForKey("newMarkDate");
    pack->bannerImages = decodedArray<Banner>(decoder, "bannerImages");
    for (auto& banner : pack->bannerImages) (*banner).*owner = pack;
    pack->sampleImageName1 = decoder.decodeStringForKey("smallSampleImage1");
    pack->sampleImageName2 = decoder.decodeStringForKey("smallSampleImage2");
    pack->sponsorLink = decoder.decodeStringForKey("link");
    pack->saleType = decoder.decodeStringForKey("saleType");
}

// ---- Categories and the catalogue root ----

// initWithID: a category with that id and no packs.
template <class Category>
std::shared_ptr<Category> categoryWithID(const std::string& categoryId) {
    auto category = std::make_shared<Category>();
    category->categroyId = categoryId;
    return category;
}

template <class Category>
void encodeCategory(const Category& category, platform::foundation::Coder& coder) {
    encodeText(coder, category.categroyId, "id");
    coder.encodeObjects_forKey(category.sectionList, "sectionSummaries");
}

template <class Category, class Pack>
std::shared_ptr<Category> decodedCategory(platform::foundation::Decoder& decoder) {
    auto category = std::make_shared<Category>();
    category->categroyId = decoder.decodeStringForKey("id");
    category->sectionList = decodedArray<Pack>(decoder, "sectionSummaries");
    return category;
}

// The category of a slot; nothing outside the slots.
template <class Category, std::size_t N>
std::shared_ptr<Category> categoryInSlotOf(const std::array<std::shared_ptr<Category>, N>& slots, int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= N) return nullptr;
    return slots[static_cast<std::size_t>(slot)];
}

// Replaces, in `held` and in its slot, every held category whose id equals an incoming category
// that has packs. YES when something was replaced.
template <class Category, std::size_t N, class SlotOf>
bool replaceCategories(std::vector<std::shared_ptr<Category>>& held, std::array<std::shared_ptr<Category>, N>& slots,
                       const std::vector<std::shared_ptr<Category>>& incoming, SlotOf slotOf) {
    bool replaced = false;
    for (const auto& category : incoming) {
        if (!category || category->sectionList.empty() || !category->categroyId) continue;
        const int slot = slotOf(*category->categroyId);
        for (auto& entry : held)
            if (entry && entry->categroyId == category->categroyId) {
                entry = category;
                if (slot >= 0) slots[static_cast<std::size_t>(slot)] = category;
                replaced = true;
            }
    }
    return replaced;
}

// ---- Pack details ----

// The sale terms of a pack detail: "saleType", then the advertised app of an APP_ADVERTISEMENT
// pack, or the description and link of a MUST_SEE or MUST_REVIEW one; texts read through `text`.
template <class AppInfo, class Detail, class Text>
void readSaleTerms(Detail& detail, const platform::foundation::Value& dictionary, Text text) {
    detail.saleType = text(dictionary["saleType"]);
    if (detail.saleType == "APP_ADVERTISEMENT") {
        detail.appAdvertisementInfo = std::make_shared<AppInfo>(dictionary["advertisedApp"]);
    } else if (detail.saleType == "MUST_SEE" || detail.saleType == "MUST_REVIEW") {
        detail.appDescription = text(dictionary["appDescription"]);
        detail.mustURL = text(dictionary["mustUrl"]);
    }
}

}  // namespace SPXCatalogueCoding
