/*
 * Drives the catalogue requests of SPXClient against a local content server and follows the ETags
 * and archives they keep between launches. A test sends a request, waits for its end and for the
 * main queue, then compares what the caller was told, what the server logged, and what is left in
 * files and user defaults. SPXClient::resetForTesting plays the part of a relaunch, while
 * useLocale changes the key under which overview entries are kept. Steps inside a test depend on
 * their order, since each starts from the ETag and archive left by the one before.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "catalogue/SPXCamFontList.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"
#include "catalogue/SPXPostDecoList.h"
#include "frames/SPXFrameTableViewCell.h"
#include "net/SPXCampaignList.h"
#include "net/BlockRequestWaits.h"
#include "net/SPXClient.h"
#include "net/SPXClientOperation.h"
#include "net/SPXClientDelegate.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using platform::dispatch::RunLoop;
using platform::foundation::Error;
using platform::foundation::Locale;
using platform::foundation::UserDefaults;
using snapora::testing::TestContentServer;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace spx_client_catalogue_request_test {

// Paths as the content server knows them. The ids 5 and 77 inside them must agree with the ids
// that the tests pass to the client.
constexpr const char* kCampaignPath = "/campaign/overview";
constexpr const char* kStorePath = "/store/overview";
constexpr const char* kStoreDetailPath = "/store/5/stamps";
constexpr const char* kFontPath = "/font/v2/overview";
constexpr const char* kDetailPath = "/v2/stamp/section/77";
constexpr const char* kSeriesPath = "/v2/stamp/series/77";

// Records every callback it hears, with the model (as an object) or the error.
class Requester : public platform::foundation::Object, public SPXClientDelegate {
public:
    struct Call {
        std::string name;
        // Held as the base class so that one vector takes every kind of model. A test gets its
        // type back with dynamic_pointer_cast, which gives null both when nothing came and when
        // another type did.
        std::shared_ptr<platform::foundation::Object> model;
        // Model and error may both be empty: that is how some requests report a 304 with nothing
        // new to hand over.
        std::optional<Error> error;
    };
    void client_didGetCameraCampaignList_error(SPXClient&, const std::shared_ptr<SPXCampaignList>& list,
                                               const std::optional<Error>& error) override {
        calls.push_back({"campaign", list, error});
    }
    void client_didGetStoreOverview_error(SPXClient&, const std::shared_ptr<SPXCamStoreList>& list,
                                          const std::optional<Error>& error) override {
        calls.push_back({"store", list, error});
    }
    void client_didGetStoreDetail_error(SPXClient&, const std::shared_ptr<SPXCamStampCategory>& detail,
                                        const std::optional<Error>& error) override {
        calls.push_back({"storeDetail", detail, error});
    }
    void client_didGetCameraFontList_error(SPXClient&, const std::shared_ptr<SPXCamFontList>& list,
                                           const std::optional<Error>& error) override {
        calls.push_back({"font", list, error});
    }
    void client_didGetStampSectionDetail_error(SPXClient&, const std::shared_ptr<SPXCamStampSectionDetail>& detail,
                                               const std::optional<Error>& error) override {
        calls.push_back({"detail", detail, error});
    }
    void client_didGetSeriesStampList_error(SPXClient&, const std::shared_ptr<SPXCamSeriesStampList>& list,
                                            const std::optional<Error>& error) override {
        calls.push_back({"series", list, error});
    }
    void client_didGetFrameSectionDetail_error(SPXClient&, const std::shared_ptr<SPXCamFrameSectionDetail>& detail,
                                               const std::optional<Error>& error) override {
        calls.push_back({"frameDetail", detail, error});
    }
    // Has no lock: the reports come on the main queue, and exchange lets that queue run before it
    // reads the calls.
    std::vector<Call> calls;
};

// Sets region and language together, because they are separate overrides and the tests expect the
// client's key to change with the pair.
void useLocale(const char* locale, const char* language) {
    Locale::setCurrentLocaleForTesting(locale);
    Locale::setPreferredLanguagesForTesting(std::vector<std::string>{language});
}

class CatalogueRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixed before every test, so that keys and the "locale" parameter do not depend on the
        // machine's own settings.
        useLocale("ja_JP", "ja-JP");
        // Store 5 belongs to event 900 and store 7 to none, so completing that event must remove
        // exactly one of the two.
        server_->setContent(kStorePath, R"({"result":{"stores":[
            {"id":5,"banner":"b5","eventId":900,"startBgColor":"#102030","endBgColor":"#405060",
             "newmarkSectionSummaries":[{"id":77,"newMarkDate":"2015-03-01T10:00:00+0900"}]},
            {"id":7,"banner":"b7","representativeImage":"r7"}]}})");
        server_->setContent(kStoreDetailPath, R"({"result":{"id":"STORE","sectionSummaries":[
            {"id":77,"downloadType":"AUTO","stamps":[{"id":"s1"}]}]}})");
        // The font's version of 0 and its second detail without a language are edge cases: the
        // font list test expects version 1 and a single detail.
        server_->setContent(kFontPath, R"({"result":{"fonts":[
            {"id":3,"fileName":"Round","fontFormatType":"OTF","version":0,"details":[{"language":"en","name":"Round"},{"name":"no language"}]}]}})");
        server_->setContent(kDetailPath, R"({"result":{"id":77,"name":"Pack","stamps":[{"id":"s1"}]}})");
        server_->setContent(kSeriesPath, R"({"result":{"sectionId":77,"series":[{"title":"More","sectionSummaries":[{"id":78}]}]}})");
    }
    void TearDown() override {
        // The client goes while server_ still runs, since the fixture's members are destroyed only
        // after TearDown. The two nullopt calls end the overrides, so the next test does not
        // inherit them.
        SPXClient::resetForTesting();
        Locale::setCurrentLocaleForTesting(std::nullopt);
        Locale::setPreferredLanguagesForTesting(std::nullopt);
    }

    // Sends one request (made by `send` for the requester, which answers its operation) and waits
    // for its end: the answer read and handled on the request's thread, and whatever that reported
    // on the main queue, queued ahead of this wait's own block, handled too. Answers the calls
    // made. (The server logs a request as it comes, before its status is known.)
    template <class Send>
    std::vector<Requester::Call> exchange(Send send) {
        // This pointer stays until the function returns, so the requester outlives the request
        // however the client holds its delegate.
        auto requester = std::make_shared<Requester>();
        const SPXClient::OperationPtr request = send(*SPXClient::sharedClient(), requester);
        EXPECT_TRUE(request);
        // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used in one that
        // returns a value, so a null request needs its own way out before it is dereferenced
        // below.
        if (!request) return {};
        // The request ends on a thread of its own, which does not wake the main loop: look again
        // every 50 ms.
        for (const auto end = std::chrono::steady_clock::now() + snapora::testing::kHangTime;
             !request->isFinished() && std::chrono::steady_clock::now() < end;)
            RunLoop::main().runUntil([&] { return request->isFinished(); }, 0.05);
        // The loop above also ends at the time limit, so this check tells a finished request from
        // one that hung.
        EXPECT_TRUE(request->isFinished());
        bool handled = false;
        platform::dispatch::DispatchQueue::main()->async([&handled] { handled = true; });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return handled; }, snapora::testing::kHangLimit));
        return requester->calls;
    }
    std::vector<Requester::Call> storeOverview() {
        return exchange([](SPXClient& client, const std::shared_ptr<Requester>& r) { return client.getStoreOverviewWithDelegate(r); });
    }
    // Needs at least one logged request, since back() on an empty log is undefined. It answers the
    // newest entry, so it must be read before the next request is sent.
    const snapora::tools::LoggedRequest lastRequest() { return server_->requests().back(); }

    TestContentServer server_;
};

}  // namespace spx_client_catalogue_request_test
using namespace spx_client_catalogue_request_test;

// The letters name the cases, and the steps run as a, d, b, c, e, f, g because each uses what
// earlier ones left: d needs the ETag of a, c needs b to have moved the last access to English,
// and e needs the English archive and ETag from b.
TEST_F(CatalogueRequestTest, StoreOverviewArchiveAndETagLifeCycleAcrossRestartsAndLanguages) {
    const std::string ja = SPXClient::localeAndMcc();
    // a. First launch: unconditional, 200, archive + ETag + last access, the list reported.
    auto calls = storeOverview();
    ASSERT_EQ(calls.size(), 1u);
    auto list = std::dynamic_pointer_cast<SPXCamStoreList>(calls[0].model);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->storeList.size(), 2u);
    // "#102030" is read as one hexadecimal number, two digits for each colour and no alpha.
    EXPECT_EQ(list->storeList[0]->startBGColor(), 0x102030u);
    EXPECT_FALSE(lastRequest().header("If-None-Match"));
    EXPECT_EQ(lastRequest().status, 200);
    EXPECT_EQ(lastRequest().queryValue("locale"), "ja-JP");
    EXPECT_TRUE(std::filesystem::exists(SPXClient::storeOverviewSerializePath(ja)));
    const auto eTag = SPXClient::storedEtagForKey(SPXClient::storeOverviewEtagKey(ja));
    ASSERT_TRUE(eTag);
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(SPXClient::kLastAccessStoreKey), ja);

    // d. Next launch, unchanged: If-None-Match, 304, nothing reported.
    SPXClient::resetForTesting();
    // The last access entry still names this key, so a 304 means the caller has nothing new to
    // learn and no callback comes.
    EXPECT_TRUE(storeOverview().empty());
    EXPECT_EQ(lastRequest().header("If-None-Match"), eTag);
    EXPECT_EQ(lastRequest().status, 304);

    // b. Another language: its own key, no ETag yet, a 200 of its own.
    useLocale("en_US", "en-US");
    const std::string en = SPXClient::localeAndMcc();
    // If both languages gave the same key, the steps below would work on a single entry and prove
    // nothing about keeping them apart.
    ASSERT_NE(en, ja);
    // This 200 also makes English the last accessed key, which is what lets the next 304 for
    // Japanese reload an archive.
    ASSERT_EQ(storeOverview().size(), 1u);
    EXPECT_FALSE(lastRequest().header("If-None-Match"));

    // c. Back to Japanese: 304 for a key that is not the last accessed reloads its archive.
    useLocale("ja_JP", "ja-JP");
    // Marks the event of store 5 as completed. The server's answer is a 304 without a list, so the
    // shorter list can only come from leaving the store out when the archive is used.
    UserDefaults::standardUserDefaults().setObject(platform::foundation::Value(platform::foundation::Array{900}),
                                                   "kCompleteEventsKey");
    calls = storeOverview();
    EXPECT_EQ(lastRequest().status, 304);
    ASSERT_EQ(calls.size(), 1u);
    list = std::dynamic_pointer_cast<SPXCamStoreList>(calls[0].model);
    ASSERT_TRUE(list) << "the archived list";
    ASSERT_EQ(list->storeList.size(), 1u) << "the store of the completed event is left out";
    EXPECT_EQ(list->storeList[0]->storeId(), 7);
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(SPXClient::kLastAccessStoreKey), ja);

    // e. English archive deleted: 304, the ETag goes, nothing reported; f. then unconditional.
    std::filesystem::remove(SPXClient::storeOverviewSerializePath(en));
    useLocale("en_US", "en-US");
    EXPECT_TRUE(storeOverview().empty());
    EXPECT_EQ(lastRequest().status, 304);
    // The ETag must not outlive its archive: if it stayed, the server would go on answering 304
    // and the client would never get a list to show.
    EXPECT_FALSE(SPXClient::storedEtagForKey(SPXClient::storeOverviewEtagKey(en)));
    // The ETag is gone, so the whole list comes again. English becomes the last accessed key once
    // more, which makes the Japanese request of step g go to its archive.
    ASSERT_EQ(storeOverview().size(), 1u);
    EXPECT_FALSE(lastRequest().header("If-None-Match"));
    EXPECT_EQ(lastRequest().status, 200);

    // g. Corrupt Japanese archive: deleted with its ETag, (nothing, nothing) reported.
    snapora::testing::writeFile(SPXClient::storeOverviewSerializePath(ja), "not an archive");
    useLocale("ja_JP", "ja-JP");
    calls = storeOverview();
    EXPECT_EQ(lastRequest().status, 304);
    ASSERT_EQ(calls.size(), 1u);
    // A broken archive is reported with neither list nor error, while the missing archive of step
    // e brought no callback at all.
    EXPECT_FALSE(calls[0].model);
    EXPECT_FALSE(calls[0].error);
    EXPECT_FALSE(std::filesystem::exists(SPXClient::storeOverviewSerializePath(ja)));
    EXPECT_FALSE(SPXClient::storedEtagForKey(SPXClient::storeOverviewEtagKey(ja)));
    // With file and ETag both removed, one more request is enough to recover: it gets a full
    // answer.
    ASSERT_EQ(storeOverview().size(), 1u);
    EXPECT_FALSE(lastRequest().header("If-None-Match")) << "the next request is unconditional";
}

// Follows one key K throughout, so each 304 here meets an unchanged last access entry and stays
// silent. The steps are a first list, a changed list that triggers the picture clean-up, an
// unchanged list, and a lost archive.
TEST_F(CatalogueRequestTest, CampaignListArchiveETagAndCleanUp) {
    const std::string K = SPXClient::localeAndMcc();
    // Turns each character into one campaign: "123" gives ids 1, 2 and 3 with images pic1, pic2
    // and pic3. Ids are therefore limited to a single digit.
    auto campaigns = [this](const char* ids) {
        std::string body = R"({"result":{"campaigns":[)";
        for (const char* id = ids; *id; ++id) {
            // The comma goes before each entry except the first, which keeps the JSON valid for a
            // list of any length.
            if (id != ids) body += ",";
            body += std::string(R"({"id":)") + *id + R"(,"image":"pic)" + *id + R"(","rate":1})";
        }
        server_->setContent(kCampaignPath, body + "]}}");
    };
    auto campaignList = [this] {
        return exchange([](SPXClient& client, const std::shared_ptr<Requester>& r) { return client.getCameraCampaignListWithDelegate(r); });
    };

    // A 200: archive, ETag and last access of K; the font list's entry is untouched.
    campaigns("123");
    auto calls = campaignList();
    ASSERT_EQ(calls.size(), 1u);
    auto list = std::dynamic_pointer_cast<SPXCampaignList>(calls[0].model);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->list().size(), 3u);
    EXPECT_EQ(lastRequest().queryValue("locale"), "ja-JP");
    EXPECT_TRUE(lastRequest().queryValue("displayWidth"));
    EXPECT_TRUE(std::filesystem::exists(SPXClient::campaignOverviewSerializePath(K)));
    const auto eTag = SPXClient::storedEtagForKey(SPXClient::campaignOverviewEtagKey(K));
    ASSERT_TRUE(eTag);
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(SPXClient::kLastAccessCampaignKey), K);
    EXPECT_FALSE(UserDefaults::standardUserDefaults().stringForKey(SPXClient::kLastAccessFontKey));
    // Read through SPXPostDecoList, while the path checked above came from SPXClient: the two must
    // agree on where the archive lies.
    auto archived = SPXPostDecoList::loadCampaignListCache();
    ASSERT_TRUE(archived);
    EXPECT_EQ(archived->list().size(), 3u);

    // A new list of 2, 3, 4: only campaign 1's cached picture is deleted.
    auto cache = TQDiskCache::sharedDiskCache();
    // The scope is registered before anything is stored, since the cache keeps nothing for a scope
    // it does not know.
    cache->addScope("campaigns");
    std::vector<platform::foundation::URL> pictures;
    for (const auto& campaign : list->list()) {
        ASSERT_TRUE(campaign.imageURL());
        pictures.push_back(*campaign.imageURL());
        // A token body will do, because the clean-up is judged by whether an entry is there and
        // not by what it holds. The pictures keep the order of the list, so pictures[0] belongs to
        // campaign 1.
        ASSERT_TRUE(cache->setData_forRemoteURL_scope(platform::foundation::Data{1}, pictures.back(), "campaigns"));
    }
    campaigns("234");
    ASSERT_EQ(campaignList().size(), 1u);
    // The clean-up is not finished when the callback arrives, so the cache may be looked at only
    // after this wait.
    SPXPostDecoList::waitForCleanUpForTesting();
    EXPECT_FALSE(cache->isCachedForRemoteURL_scope(pictures[0], "campaigns"));
    EXPECT_TRUE(cache->isCachedForRemoteURL_scope(pictures[1], "campaigns"));
    EXPECT_TRUE(cache->isCachedForRemoteURL_scope(pictures[2], "campaigns"));

    // Unchanged with the same K: 304 and no callback.
    EXPECT_TRUE(campaignList().empty());
    EXPECT_EQ(lastRequest().status, 304);
    EXPECT_TRUE(lastRequest().header("If-None-Match"));

    // The archive gone, still the same K: 304, no callback, the ETag goes; then unconditional.
    std::filesystem::remove(SPXClient::campaignOverviewSerializePath(K));
    // Same rule as for the store overview: the 304 finds no archive, so the ETag is dropped
    // without a callback and the request after it brings the list.
    EXPECT_TRUE(campaignList().empty());
    EXPECT_EQ(lastRequest().status, 304);
    EXPECT_FALSE(SPXClient::storedEtagForKey(SPXClient::campaignOverviewEtagKey(K)));
    ASSERT_EQ(campaignList().size(), 1u);
    EXPECT_FALSE(lastRequest().header("If-None-Match"));
}

TEST_F(CatalogueRequestTest, StoreDetailAndFontListKeepTheirOwnEntries) {
    auto detail = exchange([](SPXClient& client, const std::shared_ptr<Requester>& r) {
        return client.getStoreDetailWithDelegate_storeId(r, 5);
    });
    ASSERT_EQ(detail.size(), 1u);
    auto category = std::dynamic_pointer_cast<SPXCamStampCategory>(detail[0].model);
    ASSERT_TRUE(category);
    EXPECT_EQ(category->sectionList.size(), 1u);
    EXPECT_TRUE(lastRequest().queryValue("mrs"));
    // The last access key contains the store's id, so each store detail has an entry of its own,
    // apart from that of the store overview.
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(SPXClient::storeDetailLastAccessKey(5)),
              SPXClient::localeAndMcc());
    // The same detail again: 304 with the same key reports (nothing, nothing).
    detail = exchange([](SPXClient& client, const std::shared_ptr<Requester>& r) {
        return client.getStoreDetailWithDelegate_storeId(r, 5);
    });
    EXPECT_EQ(lastRequest().status, 304);
    ASSERT_EQ(detail.size(), 1u);
    // Here the requester does hear of an unchanged answer, while the store overview stays silent
    // in the same situation.
    EXPECT_FALSE(detail[0].model);
    EXPECT_FALSE(detail[0].error);
    // Since the report carries no model, the detail has to be read from the archive, which must
    // still load after the 304.
    ASSERT_TRUE(SPXPostDecoList::loadStoreDetailCache(5));

    auto fonts = exchange([](SPXClient& client, const std::shared_ptr<Requester>& r) { return client.getCameraFontListWithDelegate(r); });
    ASSERT_EQ(fonts.size(), 1u);
    auto list = std::dynamic_pointer_cast<SPXCamFontList>(fonts[0].model);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->list.size(), 1u);
    // The server sent version 0, and the model answers 1.
    EXPECT_EQ(list->list[0]->version, 1);
    EXPECT_EQ(list->list[0]->details.size(), 1u) << "the entry without a language is skipped";
    // The name is built from the font's own fields: id 3 gives the folder and the prefix, then
    // comes the file name Round, and the format OTF gives the extension in lower case.
    EXPECT_TRUE(list->list[0]->fontURL()->absoluteString().ends_with("/font/3/3_Round.otf"));
    EXPECT_FALSE(UserDefaults::standardUserDefaults().stringForKey(SPXClient::kLastAccessStoreKey))
        << "the store overview's entry is untouched";
    // Checks the archive as well as the reported list, so the details must have survived being
    // saved and read back.
    auto cached = SPXPostDecoList::loadFontListCache();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->list[0]->details.count("en"), 1u);
}

TEST_F(CatalogueRequestTest, PackDetailAndSeriesAreSavedWithTheirETags) {
    auto detail = exchange([](SPXClient& client, const std::shared_ptr<Requester>& r) {
        return client.getStampSectionDetailWithDelegate_sectionId_apiType(r, 77, true);
    });
    ASSERT_EQ(detail.size(), 1u);
    ASSERT_TRUE(detail[0].model);
    EXPECT_TRUE(SPXClient::storedEtagForKey(SPXClient::stampDetailEtagKey(77)));
    // The saved detail matters for the second request: its 304 brings no model, so the archive is
    // then the only source.
    EXPECT_TRUE(SPXSectionDetailCache().loadStampSectionDetail(77));
    detail = exchange([](SPXClient& client, const std::shared_ptr<Requester>& r) {
        return client.getStampSectionDetailWithDelegate_sectionId_apiType(r, 77, true);
    });
    EXPECT_EQ(lastRequest().status, 304);
    ASSERT_EQ(detail.size(), 1u);
    // One report still comes for the 304, but without a model.
    EXPECT_FALSE(detail[0].model);

    auto series = exchange([](SPXClient& client, const std::shared_ptr<Requester>& r) {
        return client.getSeriesStampListWithDelegate_sectionId_productIds(r, 77, std::nullopt);
    });
    ASSERT_EQ(series.size(), 1u);
    const auto request = lastRequest();
    EXPECT_EQ(request.method, "POST");
    // The series request carries its parameters in a JSON body and not in the query, so they are
    // read from there. The dictionary check must come first, because the lines below count and
    // index its members.
    auto body = platform::foundation::JSONSerialization::JSONObjectWithData(request.body);
    ASSERT_TRUE(body && body->isDictionary());
    EXPECT_EQ(body->count(), 5u) << "locale, occ, displayWidth, mrs, mrss without productIds";
    EXPECT_TRUE((*body)["mrs"].isString());
    EXPECT_TRUE(SPXSectionDetailCache::loadSeriesStampList(77));
    series = exchange([](SPXClient& client, const std::shared_ptr<Requester>& r) {
        // The body differs from the first one, as it now has product ids, yet the answer is a 304:
        // the ETag saved by the first series request was sent regardless of them.
        return client.getSeriesStampListWithDelegate_sectionId_productIds(r, 77, platform::foundation::Array{1, 2});
    });
    EXPECT_EQ(lastRequest().status, 304);
    EXPECT_TRUE(series.empty()) << "a 304 for the series reports nothing";
}

// The bad answers every request of this kind meets: what reaches the requester.
TEST_F(CatalogueRequestTest, BadAnswersReachTheRequesterAsErrors) {
    struct Case {
        const char* note;
        const char* path;
        ResponseMode mode;
        int status;  // the mode's status when 0
        // Null skips the check of domain and code, because the error of a dropped connection comes
        // from the transport and not from the server's answer.
        const char* domain;
        std::int64_t code;  // 0: any transport error
    } cases[] = {
        {"store list as an array", kStorePath, ResponseMode::ArrayBody, 0, SPXServerAPIDomain, 1000},
        {"font list as an array", kFontPath, ResponseMode::ArrayBody, 0, "SnaporaAPIDomain", 1000},
        {"campaign list as an array", kCampaignPath, ResponseMode::ArrayBody, 0, "SnaporaAPIDomain", 1000},
        {"campaign list as HTML", kCampaignPath, ResponseMode::HTMLBody, 0, "SnaporaAPIDomain", 1000},
        {"store list as HTML", kStorePath, ResponseMode::HTMLBody, 0, SPXServerAPIDomain, 1000},
        {"empty font list body", kFontPath, ResponseMode::EmptyBody, 0, "SnaporaAPIDomain", 1000},
        {"store list error member", kStorePath, ResponseMode::ErrorBody, 0, SPXServerAPIDomain, 1003},
        {"detail not found with 404", kDetailPath, ResponseMode::NotFoundJSON, 0, SPXServerAPIDomain, 1001},
        {"store detail server error", kStoreDetailPath, ResponseMode::ServerError, 0, SPXServerAPIDomain, 1000},
        {"detail dropped connection", kDetailPath, ResponseMode::Drop, 0, nullptr, 0},
        {"series as an array", kSeriesPath, ResponseMode::ArrayBody, 0, SPXServerAPIDomain, 1000},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.note);
        ModeSettings settings;
        settings.mode = row.mode;
        settings.status = row.status;
        // The error text in the answer picks the code: the rows expect 1003 for "InMaintenance"
        // and 1001 for "SectionNotFound". Bodies of the wrong shape, unreadable bodies and the
        // server error all come out as 1000.
        if (row.mode == ResponseMode::ErrorBody) settings.errorCode = "InMaintenance";
        if (row.mode == ResponseMode::NotFoundJSON) settings.errorCode = "SectionNotFound";
        server_->setMode(row.path, settings);
        // A std::string, so that the comparisons below compare text. Two const char pointers would
        // be compared by address.
        const std::string path = row.path;
        auto calls = exchange([&path](SPXClient& client, const std::shared_ptr<Requester>& r) {
            // The lambda's return type is deduced, so every branch has to give the same pointer
            // type. The last return serves the series path, the only one left.
            if (path == kCampaignPath) return client.getCameraCampaignListWithDelegate(r);
            if (path == kStorePath) return client.getStoreOverviewWithDelegate(r);
            if (path == kFontPath) return client.getCameraFontListWithDelegate(r);
            if (path == kStoreDetailPath) return client.getStoreDetailWithDelegate_storeId(r, 5);
            if (path == kDetailPath) return client.getStampSectionDetailWithDelegate_sectionId_apiType(r, 77, true);
            return client.getSeriesStampListWithDelegate_sectionId_productIds(r, 77, std::nullopt);
        });
        // Cleared before the assertions, since a failing ASSERT leaves the test at once. It also
        // keeps one row's mode from reaching the next row.
        server_->clearModes();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0].model);
        ASSERT_TRUE(calls[0].error);
        if (row.domain) {
            EXPECT_EQ(calls[0].error->domain, row.domain);
            EXPECT_EQ(calls[0].error->code, row.code);
        }
        EXPECT_FALSE(SPXClient::storedEtagForKey(SPXClient::storeOverviewEtagKey(SPXClient::localeAndMcc())))
            << "nothing kept from a bad answer";
    }
}

// Unlike the overviews, which stay silent when nothing changed, this request calls its success
// block with the archived font on a 304. The second half shows that reading a broken archive also
// cleans it up.
TEST_F(CatalogueRequestTest, FontDetailAlwaysRereadsItsArchiveOn304) {
    server_->setContent("/font/v2/section/3", R"({"result":{"id":3,"fileName":"Round","fontFormatType":"TTF","version":2}})");
    std::vector<std::shared_ptr<SPXCamFont>> received;
    auto request = [&] {
        // The block writes to the local vector by reference, so the request has to be waited for
        // before received goes out of scope.
        auto sent = SPXClient::sharedClient()->requestFontDetailWithFontId_success_failure(
            3, [&](const std::shared_ptr<SPXCamFont>& font) { received.push_back(font); }, [](const Error&) {});
        EXPECT_TRUE(snapora::testing::requestHandled(sent));
    };
    request();
    ASSERT_EQ(received.size(), 1u);
    ASSERT_TRUE(received[0]);
    request();
    EXPECT_EQ(lastRequest().status, 304);
    ASSERT_EQ(received.size(), 2u);
    ASSERT_TRUE(received[1]) << "read from the archive";
    EXPECT_EQ(received[1]->version, 2);
    // The archive's name ends in the version: id 3, file name Round and version 2 give
    // 3_Round_2.zip.
    EXPECT_TRUE(received[1]->fontZIPURL()->absoluteString().ends_with("/font/3/3_Round_2.zip"));

    // The same archive as the font lists read it; an unreadable one goes with its ETag.
    auto cached = SPXClient::cachedFontWithFontId(3);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->version, 2);
    // Font 4 was never requested, so it has no archive and the answer is null.
    EXPECT_FALSE(SPXClient::cachedFontWithFontId(4));
    const std::string path = SPXClient::fontDetailSerializePathWithUniqueKey("3");
    snapora::testing::writeFile(path, "not an archive");
    // This read changes what is stored: finding the file unreadable, it removes both the file and
    // the ETag, so the next request can fetch the font anew.
    EXPECT_FALSE(SPXClient::cachedFontWithFontId(3));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(SPXClient::storedEtagForKey(SPXClient::fontDetailETagWithUniqueKey("3")));
}

// The frame overview is a pair of requests with one success block between them. The test sends the
// pair, repeats it after a relaunch when both answers are 304, and then takes one section's detail
// through saving, an unchanged answer and a broken archive.
TEST_F(CatalogueRequestTest, FrameOverviewsAndDetailKeepTheirArchivesAcrossARestart) {
    server_->setContent("/frame/v4/store/shop", R"({"result":{"categories":[{"id":"SHOP","sectionSummaries":[
        {"sectionId":21,"downloadType":"AUTO","frames":[{"name":"f1"}]}]}]}})");
    server_->setContent("/frame/v4/category", R"({"result":{"categories":[{"id":"SIMPLE","sectionSummaries":[
        {"sectionId":23,"downloadType":"AUTO","frames":[{"name":"f3"}]},{"sectionId":24,"representativeFrameNames":["f4"],"downloadableDate":"2060-01-01T00:00:00+0000"}]}]}})");
    server_->setContent("/frame/v4/section/24", R"({"result":{"sectionId":24,"version":2,"frames":[{"name":"f4"}]}})");
    // Starts from an empty shared object, so that the frame data found later can only come from
    // this test's requests and archives.
    SPXPostDecoList::resetSharedObjectForTesting();
    // Shared between the test and the block, which holds its own pointer: the counter stays valid
    // even if the block runs after requestBoth has returned.
    struct Outcome {
        int calls = 0;
        std::shared_ptr<SPXCamFrameListV4> last;
    };
    auto requestBoth = [&] {
        auto outcome = std::make_shared<Outcome>();
        auto pair = SPXClient::sharedClient()->requestFrameOverviewWithSuccess_failure(
            [outcome](const std::shared_ptr<SPXCamFrameListV4>& list) {
                ++outcome->calls;
                outcome->last = list;
            },
            [](const Error& error) { ADD_FAILURE() << error.domain << " " << error.code; });
        EXPECT_TRUE(snapora::testing::pairHandled(pair));
        EXPECT_TRUE(pair->second) << "the second category is asked for";
        return outcome;
    };
    auto first = requestBoth();
    EXPECT_EQ(first->calls, 1) << "once, with the second category";
    ASSERT_TRUE(first->last);
    // The request names the number of frames a table cell shows, taken from the cell class itself,
    // so the two values cannot drift apart here.
    EXPECT_EQ(lastRequest().queryValue("mrs"), std::to_string(SPXFrameTableViewCell::maxRepresentativeFrames()));
    ASSERT_TRUE(SPXPostDecoList::sharedObject()->isFrameDataLoaded());

    // Next launch: the frame catalogue loads from its archives before any answer; both
    // overviews are unchanged and the success block still runs once, with nothing.
    SPXClient::resetForTesting();
    SPXPostDecoList::resetSharedObjectForTesting();
    // Marks the end of the log so far: entries from this index on belong to the second launch.
    const std::size_t before = server_->requests().size();
    ASSERT_TRUE(SPXPostDecoList::sharedObject()->loadFrameJSONV4());
    EXPECT_TRUE(SPXPostDecoList::sharedObject()->sectionFrameInfo(24));
    // The catalogue came from the archives alone: section 24 can be found while the server has
    // seen no further request.
    EXPECT_EQ(server_->requests().size(), before);
    auto second = requestBoth();
    EXPECT_EQ(second->calls, 1);
    // With both overviews unchanged there is no new list to pass, so the block gets null and its
    // caller must be ready for that.
    EXPECT_FALSE(second->last);
    for (std::size_t i = before; i < server_->requests().size(); ++i) {
        EXPECT_TRUE(server_->requests()[i].header("IF-None-Match"));
        EXPECT_EQ(server_->requests()[i].status, 304);
    }

    auto detail = exchange([](SPXClient& client, const std::shared_ptr<Requester>& r) {
        return client.getFrameSectionDetailWithDelegate_sectionId_apiType(r, 24, true);
    });
    ASSERT_EQ(detail.size(), 1u);
    ASSERT_TRUE(detail[0].model);
    EXPECT_TRUE(SPXClient::storedEtagForKey(SPXClient::frameDetailEtagKey(24)));
    auto stored = SPXPostDecoList::sharedObject()->loadFrameSectionDetail(24);
    ASSERT_TRUE(stored);
    // Version 2 is given only in the section's own answer and not in the category overview, so
    // this value shows that the detail was saved.
    EXPECT_EQ(stored->version, 2);
    detail = exchange([](SPXClient& client, const std::shared_ptr<Requester>& r) {
        return client.getFrameSectionDetailWithDelegate_sectionId_apiType(r, 24, true);
    });
    EXPECT_EQ(lastRequest().status, 304);
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_FALSE(detail[0].model);

    // An unreadable detail archive loses its ETag but stays for the next save.
    snapora::testing::writeFile(SPXPostDecoList::frameSectionDetailPath(24), "not an archive");
    // Differs from the font detail and the store overview, whose unreadable archives are deleted:
    // here just the ETag goes. That is enough, because the next request is then unconditional and
    // gets a whole answer.
    EXPECT_FALSE(SPXPostDecoList::sharedObject()->loadFrameSectionDetail(24));
    EXPECT_FALSE(SPXClient::storedEtagForKey(SPXClient::frameDetailEtagKey(24)));
    EXPECT_TRUE(std::filesystem::exists(SPXPostDecoList::frameSectionDetailPath(24)));
    // Keeps this test's frame data out of whatever runs later in the same process.
    SPXPostDecoList::resetSharedObjectForTesting();
}

// Answers that still arrive whole: a gzip-encoded body and a redirect to the same content.
TEST_F(CatalogueRequestTest, GzipAndRedirectedAnswersArriveAsModels) {
    // Has one store where the usual content has two, which is why the check at the end asks only
    // for a list that is not empty.
    server_->setContent("/store/moved", R"({"result":{"stores":[{"id":5}]}})");
    struct Case {
        const char* note;
        ModeSettings settings;
    } cases[] = {
        {"gzip", [] {
             // Each lambda is called on the spot, which lets the settings be filled field by field
             // inside the initialiser of the table.
             ModeSettings settings;
             settings.mode = ResponseMode::Gzip;
             return settings;
         }()},
        {"redirect", [] {
             ModeSettings settings;
             settings.mode = ResponseMode::Redirect;
             settings.target = "/store/moved";
             return settings;
         }()},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.note);
        // The row before has left an ETag for this same key. With it the request would be
        // conditional and could end in a 304, which reports no list to check.
        SPXClient::removeEtag(SPXClient::storeOverviewEtagKey(SPXClient::localeAndMcc()));
        server_->setMode(kStorePath, row.settings);
        auto calls = storeOverview();
        server_->clearModes();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0].error);
        auto list = std::dynamic_pointer_cast<SPXCamStoreList>(calls[0].model);
        ASSERT_TRUE(list);
        EXPECT_FALSE(list->storeList.empty());
    }
}
