/*
 * Runs the client's stamp overview requests against a test server and checks what is reported,
 * archived and stored. A 200 leaves an archive, an ETag and a last access key for its category. A
 * 304 is reported only if the last access key differs from the current key and the archive of the
 * current key can be read. Archive paths and ETag entries are built from a key that contains the
 * locale, so the locale has to be set before anything is requested or wiped. Blocks arrive on the
 * main run loop, so the request helpers run that loop before a test looks at the outcome.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "net/SPXClient.h"
#include "platform/dispatch/RunLoop.h"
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

namespace {

// In the tests below category 0 is answered on the shop path and category 1 on the others path.
constexpr const char* kShopPath = "/v2/stamp/store/shop";
constexpr const char* kOthersPath = "/v2/stamp/category";

// The blocks hold it through a shared_ptr, so a block that lands after the helper has returned
// still writes to a live object. A reported list may be null, so tests check the pointer before
// reading it.
struct Outcome {
    std::vector<std::shared_ptr<SPXCamStampListV2>> successes;
    int successCalls = 0;
    std::optional<Error> error;
};

class StampOverviewRequestTest : public ::testing::Test {
protected:
    // The locale comes before wipe(), which works out the file names and ETag entries from the
    // current locale.
    void SetUp() override {
        Locale::setCurrentLocaleForTesting("ja_JP");
        Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"ja-JP"});
        server_->setContent(kShopPath, R"({"result":{"categories":[{"id":"SHOP","sectionSummaries":[
            {"id":11,"name":"Shop pack","representativeStamps":["s1","s2"]}]}]}})");
        server_->setContent(kOthersPath, R"({"result":{"categories":[
            {"id":"KIRAKIRA","sectionSummaries":[{"id":31,"downloadType":"AUTO","stamps":[{"id":"k1"},{"id":"k2"}]}]},
            {"id":"MESSAGE","sectionSummaries":[{"id":61,"downloadType":"AUTO","stamps":[{"id":"m1"}]}]}]}})");
        wipe();
    }
    // wipe() has to run while the Japanese locale is still set; after the locale reset it would
    // look for files of another key and leave the ja-JP ones behind.
    void TearDown() override {
        wipe();
        SPXClient::resetForTesting();
        Locale::setCurrentLocaleForTesting(std::nullopt);
        Locale::setPreferredLanguagesForTesting(std::nullopt);
    }
    // Forgets archives, entries and the in-memory store, as a fresh installation.
    void wipe() {
        // Only the keys of the current locale are reached. A test that has also used another
        // locale must switch to it and wipe once more.
        for (int category = 0; category < 2; ++category) {
            const auto key = SPXClient::stampOverviewUniqueKeyWithCategory(category);
            std::filesystem::remove(SPXClient::stampOverviewSerializePathWithUniqueKey(key));
            SPXClient::removeEtag(SPXClient::stampOverviewEtagWithUniqueKey(key));
        }
        auto& defaults = UserDefaults::standardUserDefaults();
        // The last access entries are named by category alone, without the locale, so one removal
        // each is enough for every language.
        defaults.removeObjectForKey("QBLastAccessStampParam_shop");
        defaults.removeObjectForKey("QBLastAccessStampParam_others");
        SPXPostDecoList::resetSharedObjectForTesting();
    }
    // A new "launch": the client and the catalogue store made again over the same home.
    void relaunch() {
        // Archives, ETags and last access keys stay in place; only the objects in memory go.
        // Pointers to the store must be fetched again afterwards.
        SPXClient::resetForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
    }
    // Worked out anew at each call, so the same category gives a different key once the locale has
    // changed.
    static std::string key(int category) { return SPXClient::stampOverviewUniqueKeyWithCategory(category); }
    static std::string archive(int category) { return SPXClient::stampOverviewSerializePathWithUniqueKey(key(category)); }
    static std::optional<std::string> storedETag(int category) {
        return SPXClient::storedEtagForKey(SPXClient::stampOverviewEtagWithUniqueKey(key(category)));
    }

    // Runs both categories and waits until the server has answered `requests` more requests.
    std::shared_ptr<Outcome> requestBoth(std::size_t requests) {
        auto outcome = std::make_shared<Outcome>();
        // Counted before sending, so entries already in the log are not taken for new ones: with 2
        // logged and `requests` 2, the wait ends at 4.
        const std::size_t before = server_->requests().size();
        SPXClient::sharedClient()->requestStampOverviewWithSuccess_failure(
            [outcome](const std::shared_ptr<SPXCamStampListV2>& list) {
                ++outcome->successCalls;
                outcome->successes.push_back(list);
            },
            [outcome](const Error& error) { outcome->error = error; });
        // The server's log is watched instead of the blocks, because unchanged 304s call neither
        // block and there would be nothing else to wait for.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return server_->requests().size() >= before + requests; }, snapora::testing::kHangLimit));
        RunLoop::main().runUntil([&] { return false; }, 0.3);  // lets the blocks land
        return outcome;
    }
    // Waits for the request's report; one that reports nothing by design (`reports` false) is
    // waited for at the server, then the main loop runs briefly to show that no block comes.
    std::shared_ptr<Outcome> requestOne(int category, bool reports = true) {
        auto outcome = std::make_shared<Outcome>();
        bool done = false;
        const auto before = server_->requests().size();
        SPXClient::sharedClient()->requestStampOverviewWithCategory_success_failure(
            category,
            [outcome, &done](const std::shared_ptr<SPXCamStampListV2>& list) {
                ++outcome->successCalls;
                outcome->successes.push_back(list);
                done = true;
            },
            [outcome, &done](const Error& error) {
                outcome->error = error;
                done = true;
            });
        if (reports) {
            RunLoop::main().runUntil([&] { return done; }, snapora::testing::kHangLimit);
        } else {
            // One more entry than before is enough, as a single category sends a single request.
            EXPECT_TRUE(RunLoop::main().runUntil([&] { return server_->requests().size() > before; }, snapora::testing::kHangLimit));
            // Ends early if a block does come, and the outcome then shows the unexpected call to
            // the test.
            RunLoop::main().runUntil([&] { return done; }, 0.3);
        }
        return outcome;
    }

    // GoogleTest builds a new fixture object for each test, and this member with it.
    TestContentServer server_;
};

TEST_F(StampOverviewRequestTest, ArchivesAndETagsCarryTheCatalogueAcrossARestart) {
    // First launch: nothing kept, two unconditional 200s.
    EXPECT_FALSE(SPXPostDecoList::sharedObject()->isStampDataLoaded());
    // The wipe in SetUp removed both ETags, so neither request has a validator to send.
    auto first = requestBoth(2);
    ASSERT_EQ(first->successCalls, 2);
    EXPECT_FALSE(first->error);
    auto log = server_->requests();
    ASSERT_EQ(log.size(), 2u);
    // The log order shows that category 0 is asked for before category 1; the loop over 304s
    // further down relies on it.
    EXPECT_EQ(log[0].path, kShopPath);
    EXPECT_EQ(log[1].path, kOthersPath);
    for (const auto& request : log) {
        EXPECT_FALSE(request.header("If-None-Match")) << request.path;
        EXPECT_EQ(request.status, 200);
        EXPECT_EQ(request.queryValue("locale"), "ja-JP");
        EXPECT_EQ(request.queryValue("mrs"), std::to_string(SPXCamStampModels::maxRepresentativeStamps()));
        EXPECT_TRUE(request.queryValue("mrss"));
        EXPECT_TRUE(request.queryValue("displayWidth"));
    }
    EXPECT_TRUE(std::filesystem::exists(archive(0)));
    EXPECT_TRUE(std::filesystem::exists(archive(1)));
    EXPECT_TRUE(storedETag(0));
    EXPECT_TRUE(storedETag(1));
    // With the last access key equal to the current key, a later 304 means that nothing changed
    // for the reader.
    EXPECT_EQ(SPXClient::getStampOverviewLastAccessKeyWithCategory(0), key(0));
    EXPECT_EQ(SPXClient::getStampOverviewLastAccessKeyWithCategory(1), key(1));
    EXPECT_TRUE(SPXPostDecoList::sharedObject()->isStampDataLoaded());

    // Second launch: the archived catalogue is there before any answer.
    relaunch();
    server_->clearLog();
    // Making the store is what reads the archives. The log was cleared just before, so its being
    // empty below proves that the data came from disk.
    auto store = SPXPostDecoList::sharedObject();
    ASSERT_TRUE(store->isStampDataLoaded());
    ASSERT_TRUE(store->stampSectionWithSectionId(31));
    // Section 31 was served with the stamps k1 and k2, hence 2.
    EXPECT_EQ(store->stampSectionWithSectionId(31)->stampList->size(), 2u);
    EXPECT_TRUE(server_->requests().empty());

    // Unchanged on the server: conditional requests, 304s, nothing reported.
    auto second = requestBoth(2);
    // The ETags outlived the relaunch and the last access keys still match, so there is nothing
    // new to hand over.
    EXPECT_EQ(second->successCalls, 0);
    EXPECT_FALSE(second->error);
    log = server_->requests();
    ASSERT_EQ(log.size(), 2u);
    for (int category = 0; category < 2; ++category) {
        EXPECT_EQ(log[static_cast<std::size_t>(category)].header("If-None-Match"), storedETag(category));
        EXPECT_EQ(log[static_cast<std::size_t>(category)].status, 304);
    }
}

TEST_F(StampOverviewRequestTest, ALanguageChangeRereadsTheArchiveOfTheKeyOnA304) {
    requestBoth(2);
    const std::string japaneseShop = key(0);
    Locale::setCurrentLocaleForTesting("en_US");
    Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"en-US"});
    // Without two distinct keys the rest of the test would show nothing about a language change.
    ASSERT_NE(key(0), japaneseShop);
    auto english = requestOne(0);
    ASSERT_EQ(english->successCalls, 1);
    ASSERT_TRUE(english->successes[0]);
    // The English answer moves the last access key away from the Japanese one, which sets up the
    // next step.
    EXPECT_EQ(SPXClient::getStampOverviewLastAccessKeyWithCategory(0), key(0));

    Locale::setCurrentLocaleForTesting("ja_JP");
    Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"ja-JP"});
    server_->clearLog();
    auto back = requestOne(0);
    ASSERT_EQ(server_->requests().size(), 1u);
    // The Japanese ETag is still stored and the content is the same. The last access key is now
    // the English one, though, so this 304 is reported with the archived list.
    EXPECT_EQ(server_->requests()[0].status, 304);
    ASSERT_EQ(back->successCalls, 1);
    ASSERT_TRUE(back->successes[0]) << "the archive of the Japanese key is read";
    EXPECT_EQ(back->successes[0]->categoryInSlot(0)->sectionList.at(0)->sectionId, 11);
    EXPECT_EQ(SPXClient::getStampOverviewLastAccessKeyWithCategory(0), japaneseShop);

    // Cleaning up the English files too.
    Locale::setCurrentLocaleForTesting("en_US");
    Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"en-US"});
    wipe();
    // Back to Japanese, so that the wipe in TearDown finds the Japanese files.
    Locale::setCurrentLocaleForTesting("ja_JP");
    Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"ja-JP"});
}

TEST_F(StampOverviewRequestTest, MissingAndCorruptArchivesDropTheirETags) {
    requestBoth(2);
    // One kind of damage for each category: category 1 loses its archive and category 0 keeps an
    // unreadable one.
    std::filesystem::remove(archive(1));
    snapora::testing::writeFile(archive(0), "not an archive at all");
    relaunch();
    // The checks happen while the new store loads. If an ETag outlived its archive, the server
    // would answer 304 and no catalogue would ever be downloaded again.
    auto store = SPXPostDecoList::sharedObject();
    EXPECT_FALSE(store->isStampDataLoaded());
    EXPECT_FALSE(storedETag(0));
    EXPECT_FALSE(storedETag(1));
    EXPECT_FALSE(std::filesystem::exists(archive(0))) << "the corrupt archive is deleted";

    server_->clearLog();
    auto again = requestBoth(2);
    EXPECT_EQ(again->successCalls, 2);
    for (const auto& request : server_->requests()) {
        EXPECT_FALSE(request.header("If-None-Match")) << request.path;
        EXPECT_EQ(request.status, 200);
    }
    // The store made before the requests is filled by them; no further relaunch is needed.
    EXPECT_TRUE(store->isStampDataLoaded());
}

TEST_F(StampOverviewRequestTest, A304ForAChangedKeyWithoutArchiveReportsNothingAndKeepsTheETag) {
    requestBoth(2);
    // No relaunch follows, so no new store loads and drops the ETag. The request therefore stays
    // conditional.
    std::filesystem::remove(archive(1));
    // A value that differs from the current key makes the client treat the 304 as a key change and
    // turn to the archive, which is gone.
    UserDefaults::standardUserDefaults().setObject(platform::foundation::Value("other-key"), "QBLastAccessStampParam_others");
    const auto kept = storedETag(1);
    auto outcome = requestOne(1, false);
    EXPECT_EQ(outcome->successCalls, 0);
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(server_->requests().back().status, 304);
    EXPECT_EQ(storedETag(1), kept);
}

// Each mode is applied to the shop path alone. Gzip is the one that must work like a plain answer
// and let the sequence go on to category 1.
TEST_F(StampOverviewRequestTest, BadAnswersReachTheFailureBlockAndEndTheSequence) {
    struct Case {
        ResponseMode mode;
        bool failure;
    } cases[] = {
        {ResponseMode::ErrorBody, true},  {ResponseMode::ArrayBody, true}, {ResponseMode::HTMLBody, true},
        {ResponseMode::EmptyBody, true},  {ResponseMode::Drop, true},      {ResponseMode::ServerError, true},
        {ResponseMode::Gzip, false},
    };
    for (const auto& c : cases) {
        // Each round needs an empty start: a stored ETag or archive from an earlier one would
        // spoil the checks on what this mode leaves behind.
        wipe();
        server_->clearLog();
        ModeSettings settings;
        settings.mode = c.mode;
        server_->setMode(kShopPath, settings);
        // Waits for one request only, since after a failure on the shop path a second never comes
        // and the wait would run to the limit.
        auto outcome = requestBoth(1);
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(outcome->error.has_value(), c.failure);
        if (c.failure) {
            EXPECT_EQ(outcome->successCalls, 0);
            EXPECT_EQ(server_->requestsForPath(kOthersPath).size(), 0u) << "category 1 is not asked for";
            EXPECT_FALSE(std::filesystem::exists(archive(0)));
            EXPECT_FALSE(storedETag(0));
        } else {
            // requestBoth waited for the shop request alone, so the one for category 1 may still
            // be on its way.
            RunLoop::main().runUntil([&] { return server_->requestsForPath(kOthersPath).size() == 1; }, snapora::testing::kHangLimit);
            EXPECT_TRUE(std::filesystem::exists(archive(0)));
        }
        server_->clearModes();
    }
}

}  // namespace
