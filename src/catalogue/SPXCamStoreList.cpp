/*
 * Builds the tree of store list, stores and pack summaries from a server dictionary, writes it to
 * an archive and rebuilds it from one. Reading runs top down: the list constructor passes each
 * store entry to SPXCamStore, which passes its summary entries to SPXCamSectionSummary. The
 * encodeWithCoder methods write the same tree, and the factories in registerClasses() set the same
 * fields again from the archive keys, so a field added to one side needs the other two as well.
 * Dropping completed events is a separate step on the list in memory, which neither reading nor
 * decoding takes.
 */
#include "catalogue/SPXCamStoreList.h"

#include <algorithm>
#include <mutex>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCatalogueCoding.h"
#include "net/SPXClient.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/UserDefaults.h"

using platform::foundation::Codable;
using platform::foundation::Coder;
using platform::foundation::Decoder;
using platform::foundation::Value;
using namespace SPXCatalogueCoding;

namespace {

// A colour that can't be read becomes 0, so callers can't tell it from a real "#000000".
std::uint32_t colorOf(const Value& value) { return SPXCamStampModels::colorFromValue(value).value_or(0); }

std::optional<platform::foundation::URL> storeImageURL(std::int64_t storeId, const std::optional<std::string>& name,
                                                       const char* extension) {
    if (!name) return std::nullopt;
    // For id 12, name "main" and extension ".png" this gives the resource base followed by
    // "/store/12/main.png".
    return platform::foundation::URL::URLWithString(SPXClient::getBaseResURL() + "/store/" + std::to_string(storeId) + "/" +
                                                    *name + extension);
}

}  // namespace

// ---- SPXCamSectionSummary ----

SPXCamSectionSummary::SPXCamSectionSummary(const Value& dictionary, const platform::foundation::DateFormatter& formatter) {
    sectionId = dictionary["id"].integerValue();
    // An unreadable date leaves this empty, yet the summary itself stays in its store with its id.
    newmarkDate = dateFrom(dictionary["newMarkDate"], formatter);
}

// The id is written even when 0, while a missing date leaves no key at all and so is still missing
// after decoding.
void SPXCamSectionSummary::encodeWithCoder(Coder& coder) const {
    coder.encodeInt64_forKey(sectionId, "id");
    encodeDate(coder, newmarkDate, "newMarkDate");
}

// ---- SPXCamStore ----

SPXCamStore::SPXCamStore(const Value& dictionary, const platform::foundation::DateFormatter& formatter) {
    storeId_ = dictionary["id"].integerValue();
    eventId = dictionary["eventId"].integerValue();
    missionType = textFrom(dictionary["missionType"]);
    appScheme = textFrom(dictionary["appScheme"]);
    appDownloadLink = textFrom(dictionary["appDownloadLink"]);
    appDescription = textFrom(dictionary["appDescription"]);
    bannerName = textFrom(dictionary["banner"]);
    logoName = textFrom(dictionary["logo"]);
    coverImageName = textFrom(dictionary["coverImage"]);
    coverMessage = textFrom(dictionary["coverMessage"]);
    representativeImageName = textFrom(dictionary["representativeImage"]);
    startBGColor_ = colorOf(dictionary["startBgColor"]);
    endBGColor_ = colorOf(dictionary["endBgColor"]);
    // asArray() gives null for anything but an array, which leaves the list empty; entries that
    // are no dictionary are skipped without dropping the store.
    if (const auto* summaries = dictionary["newmarkSectionSummaries"].asArray())
        for (const auto& entry : *summaries)
            if (entry.isDictionary()) sectionSummaries.push_back(std::make_shared<SPXCamSectionSummary>(entry, formatter));
}

// All other fields keep their defaults, so the image URL methods return nothing until a name is
// set.
std::shared_ptr<SPXCamStore> SPXCamStore::withStoreID(std::int64_t storeId) {
    auto store = std::make_shared<SPXCamStore>();
    store->storeId_ = storeId;
    return store;
}

// The image URLs are built anew on each call from the current id, name and resource base. Only the
// names are archived, so a restored store follows the base in use at that time.
std::optional<platform::foundation::URL> SPXCamStore::bannerURL() const { return storeImageURL(storeId_, bannerName, ".jpg"); }
std::optional<platform::foundation::URL> SPXCamStore::logoURL() const { return storeImageURL(storeId_, logoName, ".png"); }
std::optional<platform::foundation::URL> SPXCamStore::representativeURL() const {
    return storeImageURL(storeId_, representativeImageName, ".jpg");
}
std::optional<platform::foundation::URL> SPXCamStore::coverImageURL() const {
    return storeImageURL(storeId_, coverImageName, ".jpg");
}

void SPXCamStore::encodeWithCoder(Coder& coder) const {
    coder.encodeInt64_forKey(storeId_, "id");
    coder.encodeInt64_forKey(eventId, "eventId");
    encodeText(coder, missionType, "missionType");
    encodeText(coder, appScheme, "appScheme");
    encodeText(coder, appDownloadLink, "appDownloadLink");
    encodeText(coder, appDescription, "appDescription");
    encodeText(coder, bannerName, "banner");
    encodeText(coder, logoName, "logo");
    // This key must equal the one the SPXCamStore factory reads; using the JSON key on one side
    // alone would lose the name on a round trip.
    encodeText(coder, representativeImageName, "representative");
    coder.encodeObjects_forKey(sectionSummaries, "newmarkSectionSummaries");
    encodeText(coder, coverImageName, "coverImage");
    encodeText(coder, coverMessage, "coverMessage");
    // The unsigned 32-bit colours are widened to 64 bits here, so the factory's cast back loses
    // nothing.
    coder.encodeInt64_forKey(startBGColor_, "startBgColor");
    coder.encodeInt64_forKey(endBGColor_, "endColor");
}

// ---- SPXCamStoreList ----

SPXCamStoreList::SPXCamStoreList(const Value& dictionary) {
    // One formatter serves all stores and their summaries. They take it by reference during
    // construction only and don't keep it.
    const auto formatter = SPXCamStampModels::makeServerDateFormatter();
    if (const auto* stores = dictionary["stores"].asArray())
        for (const auto& entry : *stores)
            if (entry.isDictionary()) storeList.push_back(std::make_shared<SPXCamStore>(entry, *formatter));
}

void SPXCamStoreList::encodeWithCoder(Coder& coder) const { coder.encodeObjects_forKey(storeList, "stores"); }

// Reads the user defaults afresh on each call. A missing key gives an empty list, and entries that
// are not numbers are skipped.
std::vector<std::int64_t> SPXCamStoreList::completeEvents() {
    std::vector<std::int64_t> events;
    if (auto array = platform::foundation::UserDefaults::standardUserDefaults().arrayForKey("kCompleteEventsKey"))
        for (const auto& entry : *array)
            if (entry.isNumber()) events.push_back(entry.integerValue());
    return events;
}

// With completed events {7} and stores whose event ids are 0, 7 and 9, those with 0 and 9 remain,
// in their old order. A store without an event (0) stays unless 0 itself is in the completed list.
void SPXCamStoreList::removeStoresOfCompletedEvents() {
    const auto events = completeEvents();
    if (events.empty()) return;
    std::erase_if(storeList, [&](const std::shared_ptr<SPXCamStore>& store) {
        // The null check comes first because the event id is read through the pointer; null
        // entries stay in the list.
        return store && std::find(events.begin(), events.end(), store->eventId) != events.end();
    });
}

void SPXCamStoreList::registerClasses() {
    static std::once_flag once;
    // Threads that arrive during the first run wait until all registrations are done, and later
    // calls return at once. If the lambda throws, the flag stays unset and the next call runs it
    // again.
    std::call_once(once, [] {
        using platform::foundation::CodableRegistry;
        CodableRegistry::registerClass("SPXCamSectionSummary", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            auto summary = std::make_shared<SPXCamSectionSummary>();
            summary->sectionId = decoder.decodeInt64ForKey("id");
            summary->newmarkDate = decoder.decodeDateForKey("newMarkDate");
            return summary;
        });
        CodableRegistry::registerClass("SPXCamStore", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            auto store = std::make_shared<SPXCamStore>();
            store->storeId_ = decoder.decodeInt64ForKey("id");
            store->eventId = decoder.decodeInt64ForKey("eventId");
            store->missionType = decoder.decodeStringForKey("missionType");
            store->appScheme = decoder.decodeStringForKey("appScheme");
            store->appDownloadLink = decoder.decodeStringForKey("appDownloadLink");
            store->appDescription = decoder.decodeStringForKey("appDescription");
            store->bannerName = decoder.decodeStringForKey("banner");
            store->logoName = decoder.decodeStringForKey("logo");
            store->representativeImageName = decoder.decodeStringForKey("representative");
            store->coverImageName = decoder.decodeStringForKey("coverImage");
            store->coverMessage = decoder.decodeStringForKey("coverMessage");
            store->startBGColor_ = static_cast<std::uint32_t>(decoder.decodeInt64ForKey("startBgColor"));
            store->endBGColor_ = static_cast<std::uint32_t>(decoder.decodeInt64ForKey("endColor"));
            store->sectionSummaries = decodedArray<SPXCamSectionSummary>(decoder, "newmarkSectionSummaries");
            return store;
        });
        CodableRegistry::registerClass("SPXCamStoreList", [](Decoder& decoder) -> std::shared_ptr<Codable> {
            auto list = std::make_shared<SPXCamStoreList>();
            // The list comes back as it was archived, so stores whose events were completed since
            // then are still in it until removeStoresOfCompletedEvents() is called.
            list->storeList = decodedArray<SPXCamStore>(decoder, "stores");
            return list;
        });
    });
}
