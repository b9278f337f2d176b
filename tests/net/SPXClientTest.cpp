/*
 * Checks the client's endpoint addresses, storage keys, ETag store, server error mapping and
 * block-style GET, and then how errors are classified and worded for alerts. Requests go to a test
 * server through the get helper, which runs the main loop until a block has run and returns what
 * that block saw. Tests can then compare the outcome with the server's log of what was really
 * sent. Client, locale and device profile are global state, so whatever a test changes has to be
 * put back. The last two tests work on plain error values and need neither fixture nor server.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "foundation/NSErrorSPXAdditions.h"
#include "net/SPXClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/URLError.h"
#include "support/ContentServer.h"
#include "support/Waits.h"

using platform::dispatch::RunLoop;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::Locale;
using platform::foundation::UserDefaults;
using platform::foundation::Value;
using platform::net::HTTPRequestOperation;
using snapora::testing::TestContentServer;
using snapora::tools::LoggedRequest;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace spx_client_test {

// One block-style answer as the blocks saw it.
struct BlockOutcome {
    // Set by both blocks, as it ends the wait in get; `succeeded` is set by the success block
    // alone.
    bool done = false;
    bool succeeded = false;
    bool onMainThread = false;
    // False when the failure block got a null operation, which happens if the request could not
    // even be built.
    bool hadOperation = false;
    std::optional<Value> value;
    std::optional<Error> error;
    // Stays 0 when no response arrived, as with a dropped connection.
    int status = 0;
};

class SPXClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        Locale::setCurrentLocaleForTesting("ja_JP");
        Locale::setPreferredLanguagesForTesting(std::vector<std::string>{"ja-JP"});
        server_->setContent("/v2/stamp/store/shop", "{\"result\":{\"categories\":[]}}");
        // A fixed ETag lets a test store the same text by hand and so bring about a 304, or store
        // another and get a 200.
        server_->setETag("/v2/stamp/store/shop", "\"shop-1\"");
    }
    void TearDown() override {
        SPXClient::resetForTesting();
        Locale::setCurrentLocaleForTesting(std::nullopt);
        Locale::setPreferredLanguagesForTesting(std::nullopt);
    }

    // Sends a block-style GET and runs the main loop until one of its blocks ran.
    std::shared_ptr<BlockOutcome> get(const std::string& url, std::optional<std::string> eTagKey = std::nullopt,
                                      std::optional<Dictionary> params = std::nullopt) {
        // Shared with both blocks, so it lives as long as either of them does.
        auto outcome = std::make_shared<BlockOutcome>();
        SPXClient::sharedClient()->requestByGetWithURL_eTagKey_params_success_failure(
            url, std::move(eTagKey), std::move(params),
            [outcome](HTTPRequestOperation& operation, const std::optional<Value>& value) {
                outcome->done = outcome->succeeded = true;
                outcome->onMainThread = platform::dispatch::isMainThread();
                outcome->hadOperation = true;
                outcome->value = value;
                // The response is tested first because an operation can end without one.
                if (auto response = operation.response()) outcome->status = response->statusCode();
            },
            [outcome](HTTPRequestOperation* operation, const Error& error) {
                outcome->done = true;
                outcome->onMainThread = platform::dispatch::isMainThread();
                // The failure block takes a pointer where the success block takes a reference: a
                // failure can come before there is any operation, so it must be checked before
                // use.
                outcome->hadOperation = operation != nullptr;
                outcome->error = error;
                if (operation && operation->response()) outcome->status = operation->response()->statusCode();
            });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return outcome->done; }, snapora::testing::kHangLimit));
        return outcome;
    }

    TestContentServer server_;
};

// Compares names letter for letter, so "If-None-Match" does not match "IF-None-Match". It serves
// the check on the exact spelling that is sent, and returns the first match.
std::optional<std::string> headerSpelled(const LoggedRequest& request, const std::string& name) {
    for (const auto& [field, value] : request.headers)
        if (field == name) return value;
    return std::nullopt;
}

}  // namespace spx_client_test
using namespace spx_client_test;

TEST_F(SPXClientTest, OneSharedClientOnPhaseFourWithConfiguredEndpoints) {
    EXPECT_EQ(SPXClient::sharedClient(), SPXClient::sharedClient());
    // Asking for phase 1 has no effect on what is read back: the phase remains 4.
    SPXClient::setServerPhase(1);
    EXPECT_EQ(SPXClient::getServerPhase(), 4);
    EXPECT_EQ(SPXClient::getAPIServerURL(), server_.url());
    EXPECT_EQ(SPXClient::getAPILogServerFormat("/launch/log/LBC"), server_.url("/launch/log/LBC"));
    EXPECT_EQ(SPXClient::getBaseResURL(), server_.url("/res"));
    // Stamps and frames use the same numbering, 0 for the shop and 1 for the others, but different
    // paths.
    EXPECT_EQ(SPXClient::stampOverviewAPIURLWithCategory(0), server_.url("/v2/stamp/store/shop"));
    EXPECT_EQ(SPXClient::frameOverviewAPIURLWithCategory(1), server_.url("/frame/v4/category"));
    EXPECT_EQ(SPXClient::fontDetailAPIURLWithFontId(12), server_.url("/font/v2/section/12"));
}

// A key is the locale, "_", the country, "_" and the category name. With no country, "ja-JP" and
// "shop" give "ja-JP__shop" with two underscores. Font detail keys are the bare id, so -3 gives
// "QBFontDetailInfoKey_-3" without any locale.
TEST_F(SPXClientTest, OverviewKeysWithoutCarrierHaveAnEmptyCountry) {
    struct Row {
        std::string actual;
        std::string expected;
    } rows[] = {
        {SPXClient::locale(), "ja-JP"},
        {SPXClient::localeAndMcc(), "ja-JP_"},
        {SPXClient::stampOverviewUniqueKeyWithCategory(0), "ja-JP__shop"},
        {SPXClient::frameOverviewUniqueKeyWithCategory(1), "ja-JP__others"},
        {SPXClient::stampOverviewEtagWithUniqueKey("U"), "QBStampInfoKey_U"},
        {SPXClient::frameOverviewEtagWithUniqueKey("U"), "QBFrameInfoKey_U"},
        {SPXClient::fontDetailETagWithUniqueKey(SPXClient::fontDetailUniqueKeyWithFontId(-3)), "QBFontDetailInfoKey_-3"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.actual, row.expected);

    const std::string documents = platform::foundation::Sandbox::current().documents();
    EXPECT_EQ(SPXClient::stampOverviewSerializePathWithUniqueKey("U"), documents + "/category_overview_U.ser");
    EXPECT_EQ(SPXClient::frameOverviewSerializePathWithUniqueKey("U"), documents + "/frame_category_overview_U.ser");
    EXPECT_EQ(SPXClient::fontDetailSerializePathWithUniqueKey("7"), documents + "/font_detail_7.ser");

    // Written for stamps in category 1 only. The last two checks show that the other category and
    // the frames have entries of their own.
    SPXClient::setStampOverviewLastAccessKey_category("ja-JP__others", 1);
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("QBLastAccessStampParam_others"), "ja-JP__others");
    EXPECT_EQ(SPXClient::getStampOverviewLastAccessKeyWithCategory(1), "ja-JP__others");
    EXPECT_FALSE(SPXClient::getStampOverviewLastAccessKeyWithCategory(0));
    EXPECT_FALSE(SPXClient::getFrameOverviewLastAccessKeyWithCategory(1));
}

TEST_F(SPXClientTest, OverviewKeysCarryTheCarrierCountry) {
    auto profile = platform::foundation::DeviceProfile::current();
    // Given in lower case on purpose: the key carries it in upper case, "ja-JP_JP_shop".
    profile.carrierCountry = "jp";
    platform::foundation::DeviceProfile::overrideForTesting(profile);
    EXPECT_EQ(SPXClient::stampOverviewUniqueKeyWithCategory(0), "ja-JP_JP_shop");
    EXPECT_EQ(SPXClient::localeAndMcc(), "ja-JP_JP");
    // TearDown does not undo the profile override, so it has to be undone here or later tests
    // would see a carrier country in their keys.
    platform::foundation::DeviceProfile::resetForTesting();
}

TEST_F(SPXClientTest, ETagStoreRemovesWithNothingAndLeavesOtherEntries) {
    auto& defaults = UserDefaults::standardUserDefaults();
    // The quotes are part of the value: an ETag is kept with them, just as it travels in the
    // header.
    SPXClient::storeEtagValue_forKey("\"a\"", "QBStoreInfoKey_ja-JP_");
    SPXClient::storeEtagValue_forKey("\"b\"", "QBFontInfoKey_ja-JP_");
    EXPECT_EQ(defaults.stringForKey("QBStoreInfoKey_ja-JP_"), "\"a\"");

    // Storing nothing removes the entry instead of leaving an empty one.
    SPXClient::storeEtagValue_forKey(std::nullopt, "QBStoreInfoKey_ja-JP_");
    EXPECT_FALSE(defaults.objectForKey("QBStoreInfoKey_ja-JP_"));
    // This key was never stored, so removing it must simply do nothing.
    SPXClient::removeEtag("QBCampaignInfoKey_ja-JP_");
    EXPECT_FALSE(defaults.objectForKey("QBCampaignInfoKey_ja-JP_"));
    EXPECT_EQ(defaults.stringForKey("QBFontInfoKey_ja-JP_"), "\"b\"");
    SPXClient::removeEtag("QBFontInfoKey_ja-JP_");
    EXPECT_FALSE(SPXClient::storedEtagForKey("QBFontInfoKey_ja-JP_"));
}

// Only known names in "code" get a number of their own. An unknown name, a missing code and a code
// that is not a string all fall back to 1002, so the number 1005 gives 1002 while the string
// "StoreNotFound" gives 1005.
TEST_F(SPXClientTest, ServerErrorCodesMapToTheServerDomain) {
    const std::pair<Value, int> rows[] = {
        {Value(Dictionary{{"code", "Unexpected"}}), 1000},   {Value(Dictionary{{"code", "SectionNotFound"}}), 1001},
        {Value(Dictionary{{"code", "Whatever"}}), 1002},     {Value(Dictionary{}), 1002},
        {Value(Dictionary{{"code", "InMaintenance"}}), 1003}, {Value(Dictionary{{"code", "SectionExpired"}}), 1004},
        {Value(Dictionary{{"code", "StoreNotFound"}}), 1005}, {Value(Dictionary{{"code", 1005}}), 1002},
    };
    for (const auto& [errorObject, code] : rows) {
        // Names the row in a failure message, since the checks in the loop look the same for each.
        SCOPED_TRACE(errorObject.description());
        const Error error = SPXClient::errorFromServer(errorObject);
        EXPECT_EQ(error.domain, "SPXServerAPIDomain");
        EXPECT_EQ(error.code, code);
        EXPECT_TRUE(error.userInfo.empty());
    }
}

TEST_F(SPXClientTest, BlockStyleGetSendsHeadersParametersAndStoredETag) {
    const std::string key = SPXClient::stampOverviewEtagWithUniqueKey("ja-JP__shop");
    // Differs from the server's "shop-1", so the request is conditional yet still answered with a
    // full body.
    SPXClient::storeEtagValue_forKey("\"old\"", key);
    const auto outcome = get(SPXClient::stampOverviewAPIURLWithCategory(0), key,
                             Dictionary{{"locale", "ja-JP"}, {"occ", ""}, {"displayWidth", "640"}, {"mrs", "4"}});
    EXPECT_TRUE(outcome->succeeded);
    EXPECT_TRUE(outcome->onMainThread);
    // Stops the test before the next line would read a missing value.
    ASSERT_TRUE(outcome->value);
    EXPECT_TRUE((*outcome->value)["result"]["categories"].isArray());

    const auto logged = server_->requestsForPath("/v2/stamp/store/shop");
    ASSERT_EQ(logged.size(), 1u);
    // Looks for the exact spelling the client sends, capital F included.
    EXPECT_EQ(headerSpelled(logged[0], "IF-None-Match"), "\"old\"");
    EXPECT_EQ(logged[0].header("Accept"), "application/json");
    EXPECT_EQ(logged[0].header("User-Agent"), SPXClientOperation::userAgent());
    EXPECT_EQ(logged[0].queryValue("locale"), "ja-JP");
    // A parameter with an empty value is still sent; leaving it out would give no value here
    // instead of an empty one.
    EXPECT_EQ(logged[0].queryValue("occ"), "");
    EXPECT_EQ(logged[0].queryValue("displayWidth"), "640");
    EXPECT_EQ(logged[0].queryValue("mrs"), "4");
}

TEST_F(SPXClientTest, BlockStyleNotModifiedReachesTheFailureBlockWithItsStatus) {
    const std::string key = "QBStampInfoKey_ja-JP__shop";
    // An empty string is stored, which is not the same as no entry. The client must skip it and
    // send the request without a condition.
    SPXClient::storeEtagValue_forKey("", key);
    const auto first = get(SPXClient::stampOverviewAPIURLWithCategory(0), key);
    EXPECT_TRUE(first->succeeded);
    EXPECT_FALSE(server_->requests().back().header("If-None-Match")) << "an empty stored ETag is not sent";

    // Now equal to the server's ETag, so the same request is answered with 304.
    SPXClient::storeEtagValue_forKey("\"shop-1\"", key);
    const auto second = get(SPXClient::stampOverviewAPIURLWithCategory(0), key);
    // A 304 counts as a failure for the block-style call. Callers have to read the status from the
    // operation to tell it from a real error.
    EXPECT_FALSE(second->succeeded);
    EXPECT_TRUE(second->onMainThread);
    EXPECT_EQ(second->status, 304);
}

TEST_F(SPXClientTest, BlockStyleBadAnswersReachTheFailureBlock) {
    // Valid HTTP around cut-off JSON: the status is 200 and the error comes from parsing, hence a
    // domain unlike that of the other rows.
    server_->setContent("/cut", "{\"result\":{");
    server_->setMode("/maintenance", ModeSettings{ResponseMode::ErrorBody, "InMaintenance", 503});
    server_->setContent("/maintenance", "{}");
    // The connection ends without a response, so the expected status is 0.
    server_->setMode("/dropped", ResponseMode::Drop);
    server_->setContent("/dropped", "{}");
    struct Row {
        const char* path;
        std::string domain;
        int status;
    } rows[] = {
        {"/cut", "NSCocoaErrorDomain", 200},
        {"/maintenance", platform::foundation::kURLErrorDomain, 503},
        {"/missing", platform::foundation::kURLErrorDomain, 404},
        {"/dropped", platform::foundation::kURLErrorDomain, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const auto outcome = get(server_.url(row.path));
        EXPECT_FALSE(outcome->succeeded);
        // Guards the access to the error below; if it fails, the whole test ends and the remaining
        // rows are not run.
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->domain, row.domain);
        EXPECT_EQ(outcome->status, row.status);
    }
}

TEST_F(SPXClientTest, BlockStyleRequestThatCannotBeBuiltSendsNothing) {
    // The space in the host makes the address invalid, so the request fails before it reaches the
    // network. The failure block still has to run on the main thread, with a null operation.
    const auto outcome = get("http://bad host/x");
    EXPECT_FALSE(outcome->succeeded);
    EXPECT_FALSE(outcome->hadOperation);
    EXPECT_TRUE(outcome->onMainThread);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code, platform::net::kURLErrorBadURL);
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(SPXClientTest, BlockStyleRequestsRunConcurrently) {
    ModeSettings slow;
    slow.mode = ResponseMode::Delay;
    // Long enough for all three requests to reach the server while the first one is still held
    // back.
    slow.delayMs = 400;
    server_->setMode("/v2/stamp/store/shop", slow);
    // Takes the length of the server's log at the moment of each answer. Requests sent one after
    // another would give 1 for the first answer; concurrent ones give 3.
    std::vector<std::size_t> loggedWhenAnswered;
    for (int i = 0; i < 3; ++i) {
        SPXClient::sharedClient()->requestByGetWithURL_eTagKey_params_success_failure(
            SPXClient::stampOverviewAPIURLWithCategory(0), std::nullopt, std::nullopt,
            [&](HTTPRequestOperation&, const std::optional<Value>&) {
                loggedWhenAnswered.push_back(server_->requests().size());
            },
            nullptr);
    }
    // The requests have no failure block, so a failed one adds nothing to the vector and shows up
    // as this wait running out.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return loggedWhenAnswered.size() == 3; }, snapora::testing::kHangLimit));
    // All three were at the server before the first answer came back.
    EXPECT_EQ(loggedWhenAnswered.front(), 3u);
}

// Both classifications depend on the domain as well as the code: -1009 is a network error in the
// URL domain but not in the server domain.
TEST(NSErrorSPXAdditionsTest, NetworkAndUnexpectedClassification) {
    const auto url = [](std::int64_t code) { return Error(platform::foundation::kURLErrorDomain, code); };
    const auto older = [](std::int64_t code) { return Error(NSErrorSPXAdditions::kMRClientErrorDomain, code); };
    EXPECT_TRUE(NSErrorSPXAdditions::isNetworkError(url(-1009)));
    EXPECT_TRUE(NSErrorSPXAdditions::isNetworkError(url(-1001)));
    EXPECT_FALSE(NSErrorSPXAdditions::isNetworkError(url(-1002)));
    EXPECT_FALSE(NSErrorSPXAdditions::isNetworkError(Error("SPXServerAPIDomain", -1009)));

    // In the older client domain 10102 and 25000 are expected codes, while 10105 and -1 are not.
    EXPECT_FALSE(NSErrorSPXAdditions::isUnexpectedError(older(10102)));
    EXPECT_FALSE(NSErrorSPXAdditions::isUnexpectedError(older(25000)));
    EXPECT_TRUE(NSErrorSPXAdditions::isUnexpectedError(older(10105)));
    EXPECT_TRUE(NSErrorSPXAdditions::isUnexpectedError(older(-1)));
    // The server domain follows its own rule: 304 counts as unexpected there and 500 does not.
    EXPECT_TRUE(NSErrorSPXAdditions::isUnexpectedError(Error("SPXServerAPIDomain", 304)));
    EXPECT_FALSE(NSErrorSPXAdditions::isUnexpectedError(Error("SPXServerAPIDomain", 500)));
}

// The text is a message, a line break and the code in parentheses. Domain and code together choose
// the message: 10300 has its own in the server domain but gets the general one in the older client
// domain.
TEST(NSErrorSPXAdditionsTest, AlertTextEndsWithTheCodeInParentheses) {
    EXPECT_EQ(NSErrorSPXAdditions::localizedDescriptionMarlo(Error(platform::foundation::kURLErrorDomain, -1009)),
              "Check your network connection.\n(-1009)");
    EXPECT_EQ(NSErrorSPXAdditions::localizedDescriptionMarlo(Error(NSErrorSPXAdditions::kMRClientErrorDomain, 25000)),
              "The service is under maintenance.\n(25000)");
    EXPECT_EQ(NSErrorSPXAdditions::localizedDescriptionMarlo(Error("SPXServerAPIDomain", 10300)),
              "The direct message cannot be sent.\n(10300)");
    EXPECT_EQ(NSErrorSPXAdditions::localizedDescriptionMarlo(Error(NSErrorSPXAdditions::kMRClientErrorDomain, 10300)),
              "Unexpected response from server.\n(10300)");
}
