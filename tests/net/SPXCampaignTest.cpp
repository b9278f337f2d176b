// Campaign banner list: reading the server's JSON, the archive, the weighted lottery, titles,
// and the request against the project's content server.
#include <gtest/gtest.h>

#include <random>

#include "foundation/SPXSettings.h"
#include "net/SPXCampaignList.h"
#include "net/SPXClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"

using platform::foundation::Value;

namespace {

// Passes on only the "result" member, since the list is built from the inner dictionary and not
// from the whole answer.
std::shared_ptr<SPXCampaignList> fixtureList() {
    auto json = platform::foundation::JSONSerialization::JSONObjectWithData(
        snapora::testing::readFile(snapora::testing::fixturePath("home/campaign_overview.json")));
    EXPECT_TRUE(json);
    return SPXCampaignList::initWithDictionary((*json)["result"]);
}

SPXCampaign withRate(int rate) {
    SPXCampaign campaign;
    campaign.rate = rate;
    return campaign;
}

TEST(SPXCampaignTest, ReadsTheServersCampaigns) {
    auto list = fixtureList();
    // An ASSERT, because the lines below index up to entry 3.
    ASSERT_EQ(list->list().size(), 4u);
    const auto& store = list->list()[0];
    EXPECT_EQ(store.campaignId, 101);
    EXPECT_EQ(store.imageName, "spring");
    EXPECT_EQ(store.rate, 1);
    EXPECT_EQ(store.linkType, SPXCampaignLinkTypeStore);
    EXPECT_EQ(store.titles->at("ja"), "春のセール");
    // The partner app's scheme is read only for "APP_OR_STORE".
    EXPECT_EQ(list->list()[1].linkType, SPXCampaignLinkTypeAppOrStore);
    EXPECT_EQ(list->list()[1].appScheme, "partnerapp://open");
    EXPECT_EQ(list->list()[2].linkType, SPXCampaignLinkTypeInApp);
    EXPECT_FALSE(list->list()[2].appScheme);
    // Ids beyond 2^53 survive as 64-bit integers; no details leave no titles.
    EXPECT_EQ(list->list()[3].campaignId, 9007199254740993LL);
    EXPECT_EQ(list->list()[3].linkType, SPXCampaignLinkTypeExternal);
    EXPECT_FALSE(list->list()[3].titles);
}

TEST(SPXCampaignTest, LinkTypesFromTheirNames) {
    struct Row {
        std::optional<std::string> text;
        // Names match exactly, case included: "store" gives 0, just as an empty or a missing name
        // does.
        int type;
    } rows[] = {{"STORE", 1}, {"APP_OR_STORE", 2}, {"EX_URL", 3}, {"store", 0}, {"", 0}, {std::nullopt, 0}};
    for (const Row& row : rows) EXPECT_EQ(SPXCampaign::linkTypeFromString(row.text), row.type) << row.text.value_or("nil");
}

// Goes through the archive twice: first in memory with encode and decode, compared field by field,
// then through the cache file, where the number of campaigns is enough.
TEST(SPXCampaignTest, ArchiveRoundTripKeepsEveryField) {
    auto list = fixtureList();
    auto back = SPXCampaignList::decode(list->encode());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->list().size(), list->list().size());
    for (std::size_t i = 0; i < list->list().size(); ++i) {
        const auto& a = list->list()[i];
        const auto& b = back->list()[i];
        EXPECT_EQ(a.campaignId, b.campaignId);
        EXPECT_EQ(a.imageName, b.imageName);
        EXPECT_EQ(a.linkUrl, b.linkUrl);
        EXPECT_EQ(a.rate, b.rate);
        EXPECT_EQ(a.linkType, b.linkType);
        EXPECT_EQ(a.appScheme, b.appScheme);
        EXPECT_EQ(a.titles, b.titles);
    }
    ASSERT_TRUE(list->saveCache());
    auto cached = SPXCampaignList::loadCampaignListCache();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->list().size(), 4u);
}

TEST(SPXCampaignTest, LotteryIsWeightedByRate) {
    // Rates 1, 0, 3: ticket 0 is the first campaign's, tickets 1 to 3 the third's.
    auto list = SPXCampaignList::initWithCampaigns({withRate(1), withRate(0), withRate(3)});
    EXPECT_EQ(list->indexForTicket(0), 0);
    EXPECT_EQ(list->indexForTicket(1), 2);
    EXPECT_EQ(list->indexForTicket(3), 2);
    EXPECT_EQ(list->indexForTicket(4), 0);  // wraps around the total

    // Over a seeded generator the shares come out near 1/4, 0 and 3/4.
    std::mt19937 generator(42);
    // The source keeps a reference to the local generator, so it must be taken away again before
    // this test returns.
    SPXCampaignList::setRandomSource([&generator] { return static_cast<std::uint32_t>(generator()); });
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 4000; ++i) ++counts[list->randomIndex()];
    SPXCampaignList::setRandomSource(nullptr);
    EXPECT_EQ(counts[1], 0);
    // With 4000 draws the standard deviation of a 1/4 share is about 0.007, so 0.03 leaves more
    // than four of them. The fixed seed also makes the generator's sequence the same on each run.
    EXPECT_NEAR(counts[0] / 4000.0, 0.25, 0.03);
    EXPECT_NEAR(counts[2] / 4000.0, 0.75, 0.03);
}

TEST(SPXCampaignTest, LotteryEdges) {
    // No positive rate: the first campaign, whatever the ticket; negative rates carry no tickets.
    auto zeros = SPXCampaignList::initWithCampaigns({withRate(0), withRate(0)});
    EXPECT_EQ(zeros->indexForTicket(7), 0);
    auto negative = SPXCampaignList::initWithCampaigns({withRate(-5), withRate(2)});
    // The total is 2 and not -3, so six tickets go round it three times and land on the second
    // campaign each time.
    for (std::uint32_t ticket = 0; ticket < 6; ++ticket) EXPECT_EQ(negative->indexForTicket(ticket), 1);
    // An empty list has no index to give, so the draw answers -1 and a caller must check for it
    // before indexing.
    EXPECT_EQ(SPXCampaignList::initWithCampaigns({})->randomIndex(), -1);
    // Restricted to eligible campaigns (the offline draw among cached pictures).
    auto three = SPXCampaignList::initWithCampaigns({withRate(1), withRate(0), withRate(3)});
    // The total counts eligible campaigns only. Here it is 1, so ticket 1 wraps to 0 and falls to
    // the first campaign, while in the whole list ticket 1 belongs to the third.
    EXPECT_EQ(three->indexForTicket(1, [](int i) { return i == 0; }), 0);
    // No eligible campaign gives -1, unlike a list whose rates are all zero, which still gives its
    // first campaign.
    EXPECT_EQ(three->indexForTicket(0, [](int) { return false; }), -1);
}

TEST(SPXCampaignTest, TitleFallsBackToEnglishThenNothing) {
    auto list = fixtureList();
    // The asked language is matched without regard to case: "JA" finds the title stored under
    // "ja".
    EXPECT_EQ(list->list()[0].titleForLanguage("JA"), "春のセール");
    EXPECT_EQ(list->list()[0].titleForLanguage("fr"), "Spring sale");
    EXPECT_EQ(list->list()[2].titleForLanguage("ja"), "お知らせ");
    // The third campaign has a Japanese title but no English one to fall back on, so nothing is
    // answered.
    EXPECT_EQ(list->list()[2].titleForLanguage("ko"), std::nullopt);
    EXPECT_EQ(list->list()[3].titleForLanguage("en"), std::nullopt);
}

}  // namespace
