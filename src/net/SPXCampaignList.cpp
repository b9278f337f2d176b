/*
 * Holds campaigns in input order, draws one by weighted lottery and moves the list to and from a
 * keyed archive. Both builders and decode end in initWithCampaigns, so an index drawn from a list
 * fits campaignAtIndex on that same list. Archiving writes the array made by encode; reading goes
 * through the decoder registered under the class name, which rebuilds the same shape for decode.
 * The random source is shared by the whole process behind one mutex.
 */
#include "net/SPXCampaignList.h"

#include <mutex>
#include <random>

#include "net/SPXClient.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;

namespace {

std::mutex& randomMutex() {
    static std::mutex mutex;
    return mutex;
}

SPXCampaignList::RandomSource& randomSourceSlot() {
    static SPXCampaignList::RandomSource source;
    return source;
}

// A custom source runs while the mutex is held, so it must not draw from a list or call
// setRandomSource: the mutex is not recursive. The lock also protects the built-in generator,
// whose state changes with each number.
std::uint32_t nextRandom() {
    std::lock_guard<std::mutex> lock(randomMutex());
    if (randomSourceSlot()) return randomSourceSlot()();
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<std::uint32_t>(generator());
}

}  // namespace

// Without a "campaigns" array the result is an empty list, whereas decode answers nullptr.
std::shared_ptr<SPXCampaignList> SPXCampaignList::initWithDictionary(const Value& result) {
    std::vector<SPXCampaign> campaigns;
    if (const auto* array = result["campaigns"].asArray())
        for (const Value& item : *array) campaigns.push_back(SPXCampaign::initWithDictionary(item));
    return initWithCampaigns(std::move(campaigns));
}

std::shared_ptr<SPXCampaignList> SPXCampaignList::initWithCampaigns(std::vector<SPXCampaign> campaigns) {
    auto list = std::make_shared<SPXCampaignList>();
    list->list_ = std::move(campaigns);
    return list;
}

// The pointer leads into list_, so it must not outlive the list.
const SPXCampaign* SPXCampaignList::campaignAtIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= list_.size()) return nullptr;
    return &list_[static_cast<std::size_t>(index)];
}

// Rates 3, 0 and 2 make 5 tickets. Ticket 7 becomes 7 % 5 = 2, which is below 3 and gives index 0.
// Ticket 8 becomes 3; taking off the first 3 leaves 0, the zero rate is skipped, and 0 < 2 gives
// index 2. eligible is asked in both passes and must answer the same each time.
int SPXCampaignList::indexForTicket(std::uint32_t ticket, const std::function<bool(int)>& eligible) const {
    std::uint64_t total = 0;
    int first = -1;
    for (std::size_t i = 0; i < list_.size(); ++i) {
        const int index = static_cast<int>(i);
        if (eligible && !eligible(index)) continue;
        if (first < 0) first = index;
        if (list_[i].rate > 0) total += static_cast<std::uint64_t>(list_[i].rate);
    }
    if (first < 0) return -1;
    if (total == 0) return first;
    std::uint64_t number = ticket % total;
    for (std::size_t i = 0; i < list_.size(); ++i) {
        const int index = static_cast<int>(i);
        if ((eligible && !eligible(index)) || list_[i].rate <= 0) continue;
        const auto tickets = static_cast<std::uint64_t>(list_[i].rate);
        if (number < tickets) return index;
        number -= tickets;
    }
    // Reached only if eligible changed its answers between the passes.
    return first;
}

int SPXCampaignList::randomIndex(const std::function<bool(int)>& eligible) const {
    if (list_.empty()) return -1;
    return indexForTicket(nextRandom(), eligible);
}

void SPXCampaignList::setRandomSource(RandomSource source) {
    std::lock_guard<std::mutex> lock(randomMutex());
    randomSourceSlot() = std::move(source);
}

Value SPXCampaignList::encode() const {
    Array campaigns;
    for (const SPXCampaign& campaign : list_) campaigns.push_back(campaign.encode());
    Dictionary archived;
    archived["campaigns"] = std::move(campaigns);
    return archived;
}

std::shared_ptr<SPXCampaignList> SPXCampaignList::decode(const Value& archived) {
    const auto* array = archived["campaigns"].asArray();
    if (!array) return nullptr;
    std::vector<SPXCampaign> campaigns;
    for (const Value& item : *array) campaigns.push_back(SPXCampaign::decode(item));
    return initWithCampaigns(std::move(campaigns));
}

void SPXCampaignList::encodeWithCoder(platform::foundation::Coder& coder) const {
    // The key must stay the one that the decoder in registerClasses reads.
    coder.encodeObject_forKey(encode()["campaigns"], "campaigns");
}

void SPXCampaignList::registerClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass(
            "SPXCampaignList",
            [](platform::foundation::Decoder& decoder) -> std::shared_ptr<platform::foundation::Codable> {
                Dictionary archived;
                if (auto campaigns = decoder.decodeArrayForKey("campaigns")) archived["campaigns"] = std::move(*campaigns);
                // With no array under the key the dictionary stays empty and decode reports the
                // archive as unreadable.
                return decode(Value(std::move(archived)));
            });
    });
}

// Worked out anew on each call, so after a change of language or country another file is read and
// written.
std::string SPXCampaignList::cachePath() {
    return SPXClient::dataFilePathWithFileName("campaign_overview_" + SPXClient::localeAndMcc() + ".ser");
}

bool SPXCampaignList::saveCache() const {
    const bool written = platform::foundation::KeyedArchiver::archiveRootObject_toFile(*this, cachePath());
    if (!written) platform::foundation::log("SPXCampaignList: the campaign archive could not be written");
    return written;
}

std::shared_ptr<SPXCampaignList> SPXCampaignList::loadCampaignListCache() {
    registerClasses();
    const std::string path = cachePath();
    if (!platform::foundation::FileManager::defaultManager().fileExistsAtPath(path)) return nullptr;
    // An archive whose root is some other class also ends as nullptr, through the cast.
    return std::dynamic_pointer_cast<SPXCampaignList>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithFile(path));
}
