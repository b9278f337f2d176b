// SPXCampaignList: the content server's campaign list, its archive and the banner lottery.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/SPXCampaign.h"
#include "platform/foundation/Codable.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

// SPXCampaignList: campaigns in server order, built from the answer's "result" object
// ({"campaigns": [...]}) and kept as the keyed archive "campaign_overview_<K>.ser" in Documents
// (K: language, region and carrier country, SPXClient::localeAndMcc), which the content client
// writes for a new answer and rereads on a 304 for another K.
// The lottery draws an index weighted by the campaigns' rates: rates of 0 or below carry no
// tickets; when no rate is positive the first campaign is drawn.
// Reading is safe from any thread; the list is not changed after it is built.
// Tests: tests/net/SPXCampaignTest.cpp
class SPXCampaignList : public platform::foundation::Object, public platform::foundation::Codable {
public:
    using RandomSource = std::function<std::uint32_t()>;

    std::string className() const override { return "SPXCampaignList"; }
    std::string archiveClassName() const override { return "SPXCampaignList"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    // Must run before an archive of this class is read.
    static void registerClasses();

    static std::shared_ptr<SPXCampaignList> initWithDictionary(const platform::foundation::Value& result);
    static std::shared_ptr<SPXCampaignList> initWithCampaigns(std::vector<SPXCampaign> campaigns);

    const std::vector<SPXCampaign>& list() const { return list_; }
    bool empty() const { return list_.empty(); }
    const SPXCampaign* campaignAtIndex(int index) const;

    // ---- Lottery ----
    // The index that the ticket number (already reduced below the ticket total or not) falls on,
    // among the campaigns for which eligible answers YES; -1 when none is eligible. With tickets
    // but a total of 0 (no positive rate), the first eligible campaign.
    int indexForTicket(std::uint32_t ticket, const std::function<bool(int)>& eligible = nullptr) const;
    // A weighted draw with the random source: -1 for an empty list or when none is eligible.
    int randomIndex(const std::function<bool(int)>& eligible = nullptr) const;
    // The random numbers of the draws (tests set a seeded generator; nullptr restores the
    // system's random numbers).
    static void setRandomSource(RandomSource source);

    // ---- Archive ----
    platform::foundation::Value encode() const;
    static std::shared_ptr<SPXCampaignList> decode(const platform::foundation::Value& archived);
    // Documents/"campaign_overview_<K>.ser".
    static std::string cachePath();
    // Writes the archive; NO when it could not be written.
    bool saveCache() const;
    // The archived list, or nullptr when there is none or it cannot be read (nothing is
    // deleted).
    static std::shared_ptr<SPXCampaignList> loadCampaignListCache();

private:
    std::vector<SPXCampaign> list_;
};
