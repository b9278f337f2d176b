// The messenger kit against a channel API started here: phases, the login through the messenger
// app (one-time password, the opened authorization URL, the return URL, the token exchange),
// the session record in the keychain (read back by plistutil) and a later process restoring it,
// the API client's errors and its answer to the authentication challenge, the logout's DELETE,
// and the form encoding.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/ui/Application.h"
#include "share/messenger/VomoAdapter.h"
#include "share/messenger/VomoAdapterUtil.h"
#include "share/messenger/VARequest.h"
#include "share/messenger/VomoApiClient.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::Value;
using platform::ui::Application;

namespace vomo_kit_test {

// Must equal the channel in VomoAdapter.plist: the tests create the adapter both from this
// constant and from that file and expect the same channel.
constexpr const char* kChannel = "1600000001";

struct Logged {
    std::string method, path, token, body;
};

// The messenger's channel API, as far as the kit uses it.
class ChannelServer {
public:
    // The routes are in place before the port is bound, and the constructor returns once the
    // server is running. A test can therefore send its first request at once.
    ChannelServer() {
        server_.Post("/v1/oauth/otp", [this](const httplib::Request& req, httplib::Response& res) {
            // Logged before the answer is written, so a test that has seen the effect of an answer
            // also finds its request in requests().
            log(req);
            res.set_content(emptyOtpId ? R"({"otp":"o1","otpId":""})" : R"({"otp":"o1","otpId":"id1"})", "application/json");
        });
        server_.Post("/v1/oauth/accessToken", [this](const httplib::Request& req, httplib::Response& res) {
            log(req);
            // One path serves both the first token exchange and the refresh; a refreshToken
            // parameter tells them apart.
            if (req.has_param("refreshToken")) {
                ++refreshes;
                // A refresh that fails is still a normal HTTP answer, just without tokens in its
                // JSON. It is counted in refreshes all the same.
                res.set_content(refreshWorks ? R"({"mid":"u1","accessToken":")" + refreshedToken + R"(","refreshToken":"R2"})" : "{}",
                                "application/json");
                return;
            }
            res.set_content(R"({"mid":"u1","accessToken":"A1","refreshToken":"R1"})", "application/json");
        });
        server_.Get("/v1/profile", [this](const httplib::Request& req, httplib::Response& res) {
            log(req);
            const std::string token = req.get_header_value("X-Vomo-ChannelToken");
            // A set mode wins over the token check, so "500", "empty" and "revoked" answer the
            // same way whatever token was sent. With no mode set, the token decides.
            if (profileMode == "500") {
                res.status = 500;
                res.set_content(R"({"statusCode":"500","statusMessage":"broken"})", "application/json");
            } else if (profileMode == "empty") {
                res.set_content("", "application/json");
            } else if (profileMode == "revoked") {
                res.status = 401;
                res.set_content(R"({"statusCode":"401","statusMessage":"revoked"})", "application/json");
            } else if (token != validToken) {
                // Expired and revoked tokens share HTTP status 401. Just the statusCode in the
                // body differs, 412 against 401, and the client's reaction depends on it.
                res.status = 401;
                res.set_content(R"({"statusCode":"412","statusMessage":"expired"})", "application/json");
            } else {
                res.set_content(R"({"mid":"u1","displayName":"Ana"})", "application/json");
            }
        });
        server_.Delete("/v1/oauth/logout", [this](const httplib::Request& req, httplib::Response& res) {
            log(req);
            res.set_content("{}", "application/json");
        });
        // Takes a free port and stores it before the listening thread starts, so address() never
        // has to wait for that thread.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~ChannelServer() {
        // stop() makes the listening call return, which lets join() finish. A std::thread
        // destroyed while still joinable would end the process.
        server_.stop();
        thread_.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Logged> requests() {
        // Returns a copy made under the lock, because server threads may append while a test
        // reads.
        std::lock_guard lock(mutex_);
        return log_;
    }

    // The fields from here to refreshes steer the handlers, which use them on server threads
    // without the mutex. Change them only while no request is under way.
    bool emptyOtpId = false;
    bool refreshWorks = true;
    std::string refreshedToken = "A2";
    // Matches the token of the first exchange, so a fresh login can read the profile. The
    // refreshed token "A2" is refused until a test changes this field.
    std::string validToken = "A1";
    std::string profileMode;
    int refreshes = 0;

private:
    void log(const httplib::Request& req) {
        std::lock_guard lock(mutex_);
        log_.push_back({req.method, req.path, req.get_header_value("X-Vomo-ChannelToken"), req.body});
    }
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Logged> log_;
};

class VomoKitTest : public ::testing::Test {
protected:
    // The server address has to be in the configuration before an adapter is made, since the
    // client's base URL comes from it. The URL scheme is installed after the application reset and
    // stands for an installed messenger app.
    void SetUp() override {
        Application::sharedApplication().resetForTesting();
        auto configuration = platform::net::ServerConfiguration::current();
        configuration.vomoChannelServer = server.address();
        platform::net::ServerConfiguration::overrideForTesting(configuration);
        VomoAdapter::resetForTesting();
        Application::sharedApplication().installURLScheme("vomoauth");
        changes = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            kVomoAdapterAuthorizationDidChangeNotification, nullptr, [this](const platform::foundation::Notification& note) {
                // A change without an "error" entry is recorded as nullopt, so the list also shows
                // starts and successes, in order.
                const auto found = note.userInfo.find("error");
                changeErrors.push_back(found == note.userInfo.end() ? std::nullopt : VomoAdapter::errorFromValue(found->second));
            });
    }
    void TearDown() override {
        // The observer goes first: its block writes to changeErrors, and a change announced during
        // the resets below must not reach it.
        changes.reset();
        VomoAdapter::resetForTesting();
        platform::net::ServerConfiguration::resetForTesting();
        Application::sharedApplication().resetForTesting();
        platform::dispatch::RunLoop::resetForTesting();
    }
    bool runUntil(const std::function<bool()>& done, double seconds = snapora::testing::kHangLimit) {
        return platform::dispatch::RunLoop::main().runUntil(done, seconds);
    }
    // A login up to the messenger app (state 2).
    std::shared_ptr<VomoAdapter> loginToTheApp() {
        auto adapter = VomoAdapter::initWithChannelID_Phase(kChannel, 2);
        adapter->authorize();
        // authorize() gets the one-time password over the network, so the waiting state is reached
        // only while the run loop turns.
        EXPECT_TRUE(runUntil([&] { return adapter->state() == VomoAdapter::kStateWaitingForApp; })) << adapter->state();
        return adapter;
    }
    // Plays the messenger app's return: the query is appended as it stands, so callers must
    // percent-encode it. The result tells whether the adapter took the URL.
    bool answer(VomoAdapter& adapter, const std::string& query) {
        return adapter.handleOpenURL(*platform::foundation::URL::URLWithString("vomo3rdp.com.snapora.app://authorize/?" + query));
    }
    std::shared_ptr<VomoAdapter> loggedIn() {
        auto adapter = loginToTheApp();
        answer(*adapter, "resultCode=SUCCESS&requestToken=rt1");
        EXPECT_TRUE(runUntil([&] { return adapter->state() == VomoAdapter::kStateAuthorized; }));
        // Drops the changes of the login itself, so a test counts just what happens afterwards.
        changeErrors.clear();
        return adapter;
    }
    // The client's one answer.
    std::pair<std::optional<Dictionary>, std::optional<Error>> call(const std::function<void(VomoApiClient::ResultBlock)>& start) {
        // The block captures these locals by reference, so the loop must run until it has been
        // called. If that takes longer than the limit, the expectation fails and both optionals
        // come back empty.
        bool done = false;
        std::pair<std::optional<Dictionary>, std::optional<Error>> got;
        start([&](const std::optional<Dictionary>& result, const std::optional<Error>& error) {
            got = {result, error};
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return got;
    }

    // As a member it is already listening when SetUp() asks for its address, and it is stopped
    // only after TearDown().
    ChannelServer server;
    platform::foundation::ObserverToken changes;
    // One entry for each authorization change; nullopt stands for a change without an error.
    std::vector<std::optional<Error>> changeErrors;
};

}  // namespace vomo_kit_test
using namespace vomo_kit_test;

TEST_F(VomoKitTest, PhasesFromTheConfiguration) {
    struct Case {
        std::optional<Value> value;
        int phase;
    };
    // The names are matched exactly: "beta" in small letters, a number and a missing value all
    // fall back to phase 2.
    for (const Case& c : {Case{Value("BETA"), 0}, Case{Value("RC"), 1}, Case{Value("REAL"), 2}, Case{Value("beta"), 2},
                          Case{Value(3), 2}, Case{std::nullopt, 2}})
        EXPECT_EQ(VomoAdapter::phaseFromValue(c.value), c.phase) << (c.value ? c.value->stringValue() : "none");
    auto adapter = VomoAdapter::initWithConfigFile();
    ASSERT_TRUE(adapter) << "VomoAdapter.plist was not read";
    EXPECT_EQ(adapter->channelID(), kChannel);
    EXPECT_EQ(adapter->adapterPhase(), 2);
    EXPECT_EQ(adapter->getVomoApiClient()->channelGatewayBaseURL(), server.address() + "/v1/");
    // There is one shared adapter, so creating it again by channel returns the one read from the
    // file. An empty channel gives null even though that adapter exists.
    EXPECT_EQ(VomoAdapter::initWithChannelID_Phase(kChannel, 2), adapter) << "a second creation made a second adapter";
    EXPECT_FALSE(VomoAdapter::initWithChannelID_Phase("", 2));
}

TEST_F(VomoKitTest, LoginThroughTheMessengerAppAndTheSessionRecord) {
    auto adapter = loginToTheApp();
    EXPECT_EQ(adapter->OTP(), "o1");
    EXPECT_EQ(adapter->OTPID(), "id1");
    ASSERT_FALSE(Application::sharedApplication().openedURLs().empty());
    // The return URL is itself a parameter, so its ':' and '/' must arrive as %3A and %2F.
    EXPECT_EQ(Application::sharedApplication().openedURLs().back(),
              "vomoauth://authorize//?channelId=1600000001&otpId=id1&returnUrl=vomo3rdp.com.snapora.app%3A%2F%2Fauthorize%2F");
    EXPECT_EQ(platform::foundation::UserDefaults::standardUserDefaults().stringForKey(VomoAdapter::lastAuthorizingChannelKey()),
              kChannel);
    EXPECT_EQ(server.requests().front().token, "") << "the one-time password went with a token header";

    // A URL whose host is not "authorize" is refused and must leave the login waiting, or the
    // proper answer on the next line would come too late.
    EXPECT_FALSE(adapter->handleOpenURL(*platform::foundation::URL::URLWithString("vomo3rdp.com.snapora.app://other/?resultCode=SUCCESS")));
    // The token decodes to "rt&x" and has to be encoded again for the exchange. Sent raw, its '&'
    // would end the parameter and the server would read the token as "rt".
    EXPECT_TRUE(answer(*adapter, "resultCode=SUCCESS&requestToken=rt%26x"));
    ASSERT_TRUE(runUntil([&] { return adapter->state() == VomoAdapter::kStateAuthorized; }));
    EXPECT_TRUE(adapter->isAuthorized());
    EXPECT_EQ(adapter->MID(), "u1");
    EXPECT_FALSE(adapter->OTP());
    EXPECT_EQ(adapter->getVomoApiClient()->refreshToken(), "R1");
    const auto exchange = server.requests().back();
    EXPECT_EQ(exchange.path, "/v1/oauth/accessToken");
    EXPECT_NE(exchange.body.find("requestToken=rt%26x"), std::string::npos) << exchange.body;
    EXPECT_NE(exchange.body.find("otp=o1"), std::string::npos) << exchange.body;
    ASSERT_FALSE(changeErrors.empty());
    EXPECT_FALSE(changeErrors.back()) << "the login ended with an error";

    // The record: a keyed archive in the keychain that another reader takes apart, and a marker.
    EXPECT_TRUE(platform::foundation::UserDefaults::standardUserDefaults().boolForKey(adapter->markerKey()));
    // Looks the record up by kit prefix and channel. kSecReturnData asks for the stored bytes
    // themselves.
    Dictionary query{{platform::foundation::kSecClass, Value(platform::foundation::kSecClassGenericPassword)},
                     {platform::foundation::kSecAttrService, Value(VomoAdapter::kKitPrefix)},
                     {platform::foundation::kSecAttrAccount, Value(kChannel)},
                     {platform::foundation::kSecReturnData, Value(true)}};
    Value data;
    ASSERT_EQ(platform::foundation::SecItemCopyMatching(query, &data), platform::foundation::errSecSuccess);
    ASSERT_TRUE(data.asData());
    const auto file = std::filesystem::path(platform::foundation::Sandbox::current().tmp()) / "record.plist";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // plistutil opens the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.asData()->data()),
                                                static_cast<std::streamsize>(data.asData()->size()));
    const auto xml = snapora::testing::runCommand("plistutil -i '" + file.string() + "' -f xml -o -");
    ASSERT_EQ(xml.status, 0) << xml.output;
    // After the login the one-time password and its id are gone from the record.
    for (const char* key : {"version", "state", "channelID", "MID", "accessToken", "refreshToken"})
        EXPECT_NE(xml.output.find(key), std::string::npos) << key << " missing from the record";
    // "state" and the tokens must stay in the record, but the id of the used one-time password
    // must not.
    EXPECT_EQ(xml.output.find("OTPID"), std::string::npos);
    EXPECT_NE(xml.output.find("A1"), std::string::npos);

    // A later process restores the login.
    VomoAdapter::resetForTesting();
    auto again = VomoAdapter::initWithChannelID_Phase(kChannel, 2);
    // The old adapter is still held here, so its address cannot be reused and a different pointer
    // really means a new object.
    EXPECT_NE(again, adapter);
    EXPECT_TRUE(again->isAuthorized());
    EXPECT_EQ(again->MID(), "u1");
    EXPECT_EQ(again->state(), VomoAdapter::kStateAuthorized);
}

TEST_F(VomoKitTest, AWaitingLoginSurvivesTheProcessAndALaunchURLCompletesIt) {
    auto adapter = loginToTheApp();
    // Drops the adapter in memory, as the end of a process would. What the next one knows about
    // the waiting login must come from the stored record.
    VomoAdapter::resetForTesting();
    Dictionary options{{platform::ui::kUIApplicationLaunchOptionsURLKey,
                        Value("vomo3rdp.com.snapora.app://authorize/?resultCode=SUCCESS&requestToken=rt2")}};
    // As the application delegate hands it over at launch: through the class entry.
    VomoAdapter::handleLaunchOptions_class(options);
    // The file names the same channel, so this reaches the login that was started by channel and
    // phase above.
    auto restored = VomoAdapter::initWithConfigFile();
    ASSERT_TRUE(restored);
    EXPECT_TRUE(runUntil([&] { return restored->isAuthorized(); }));
}

TEST_F(VomoKitTest, LoginFailuresFromTheMessengerApp) {
    struct Case {
        std::string query;
        std::int64_t code;
        std::string description;
    };
    // A refusal or a cancel by the user gives code 5. A login failure and a success without a
    // token both give code 6. The text comes from resultMessage in the first case and from
    // errorMessage in the third.
    const std::vector<Case> cases = {
        {"resultCode=DISALLOWED&resultMessage=No", 5, "No"},
        {"resultCode=CANCELLED", 5, ""},
        {"resultCode=LOGINFAIL&errorCode=E1&errorMessage=Bad%20password", 6, "Bad password"},
        {"resultCode=SUCCESS", 6, ""},  // no request token to exchange
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // The adapter is shared by all the rounds. Each one must end in the idle state, checked at
        // the bottom of the loop, for the next login to start.
        auto adapter = loginToTheApp();
        // Removes the changes announced while the login started, so the wait below ends with the
        // change caused by the answer.
        changeErrors.clear();
        EXPECT_TRUE(answer(*adapter, c.query));
        ASSERT_TRUE(runUntil([&] { return !changeErrors.empty(); }));
        ASSERT_TRUE(changeErrors.back());
        EXPECT_EQ(changeErrors.back()->domain, kVomoAdapterErrorDomain);
        EXPECT_EQ(changeErrors.back()->code, c.code);
        // Two checks in one. With an expected text such as "No", the description must equal it.
        // With an empty expectation, the two must differ, which means the error still has to carry
        // some text of its own.
        EXPECT_EQ(changeErrors.back()->localizedDescription() == c.description, !c.description.empty());
        EXPECT_EQ(adapter->state(), VomoAdapter::kStateIdle);
    }
    // No login under way: a success is only acknowledged.
    auto adapter = VomoAdapter::initWithChannelID_Phase(kChannel, 2);
    changeErrors.clear();
    // The earlier rounds left requests in the log, so the count is compared instead of expecting
    // an empty log. The short run gives a wrongly started exchange time to show up.
    const auto before = server.requests().size();
    EXPECT_TRUE(answer(*adapter, "resultCode=SUCCESS&requestToken=late"));
    platform::dispatch::RunLoop::main().runFor(0.3);
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_TRUE(changeErrors.empty());
}

TEST_F(VomoKitTest, AnEmptyOneTimePasswordIdFailsTheLogin) {
    server.emptyOtpId = true;
    auto adapter = VomoAdapter::initWithChannelID_Phase(kChannel, 2);
    adapter->authorize();
    // The start is announced without an error, so waiting for the first change alone would stop
    // too early.
    ASSERT_TRUE(runUntil([&] { return changeErrors.size() >= 2; }));  // the start, then the end
    ASSERT_TRUE(changeErrors.back());
    EXPECT_EQ(changeErrors.back()->code, 4);
    EXPECT_EQ(adapter->state(), VomoAdapter::kStateIdle);
    // With the scheme gone, no app can open the authorization URL. The first change already
    // carries the error this time, so one entry is enough to wait for.
    Application::sharedApplication().uninstallURLScheme("vomoauth");
    changeErrors.clear();
    adapter->authorize();
    ASSERT_TRUE(runUntil([&] { return !changeErrors.empty(); }));
    EXPECT_EQ(changeErrors.back()->code, 2) << "no messenger app";
}

// The blocks build on each other: the tokens one leaves in the client are the starting point of
// the next, so their order matters.
TEST_F(VomoKitTest, ApiClientErrorsAndTheChallenge) {
    auto adapter = VomoAdapter::initWithChannelID_Phase(kChannel, 2);
    auto client = adapter->getVomoApiClient();
    {
        SCOPED_TRACE("logged out");
        bool told = false;
        // Listens for this client as the sender, so the notification of another object would not
        // count.
        auto observer = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            kVomoAdapterNoLongerAuthorizedNotification, client.get(), [&](const auto&) { told = true; });
        const auto [result, error] = call([&](auto block) { client->getMyProfileWithResultBlock(block); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 8);
        EXPECT_EQ(error->localizedDescription(), "No Access Token. Authorization Required.");
        // Waited for separately, since the notification may arrive after the result block has been
        // called.
        EXPECT_TRUE(runUntil([&] { return told; }));
        EXPECT_TRUE(server.requests().empty()) << "a request went out without a token";
    }
    // "old" is not the server's valid token, so the next profile request is answered with 412 and
    // sets off a refresh with "R1".
    client->setAccessToken(std::string("old"));
    client->setRefreshToken(std::string("R1"));
    {
        SCOPED_TRACE("412, refreshed and replayed once");
        // The refresh hands out "A2", so making that the valid token lets the repeated request
        // succeed.
        server.validToken = "A2";
        const auto [result, error] = call([&](auto block) { client->getMyProfileWithResultBlock(block); });
        ASSERT_TRUE(result) << (error ? error->localizedDescription() : "");
        EXPECT_EQ(result->at("displayName").stringValue(), "Ana");
        const auto log = server.requests();
        // The profile request with "old", the refresh, and the same profile request again with
        // "A2".
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0].token, "old");
        EXPECT_EQ(log[1].path, "/v1/oauth/accessToken");
        EXPECT_NE(log[1].body.find("channelSecret=&"), std::string::npos) << log[1].body;
        EXPECT_EQ(log[2].token, "A2");
        EXPECT_EQ(client->refreshToken(), "R2");
    }
    {
        SCOPED_TRACE("412 again after the refresh: code 7, one refresh only");
        // No token the server hands out equals this, so the repeated request gets 412 as well. The
        // client must then give up with code 7; refreshing again on each 412 would never end.
        server.validToken = "never";
        server.refreshedToken = "A3";
        server.refreshes = 0;
        const auto [result, error] = call([&](auto block) { client->getMyProfileWithResultBlock(block); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 7);
        EXPECT_EQ(error->userInfo.at("statusCode").stringValue(), "412");
        EXPECT_EQ(server.refreshes, 1);
    }
    {
        SCOPED_TRACE("a refresh that fails");
        server.refreshWorks = false;
        const auto [result, error] = call([&](auto block) { client->getMyProfileWithResultBlock(block); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 7);
        // "A3" comes from the refresh in the block before. An answer without tokens must not
        // overwrite what the client holds.
        EXPECT_EQ(client->accessToken(), "A3") << "a failed refresh changed the tokens";
    }
    struct Case {
        const char* mode;
        std::int64_t code;
    };
    // "revoked" has to come last: it clears the tokens, and without an access token a later call
    // would end with code 8 before any request went out. An HTTP error gives 9, an empty body 4.
    for (const Case& c : {Case{"500", 9}, Case{"empty", 4}, Case{"revoked", 5}}) {
        SCOPED_TRACE(c.mode);
        server.profileMode = c.mode;
        const auto [result, error] = call([&](auto block) { client->getMyProfileWithResultBlock(block); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, kVomoAdapterErrorDomain);
        EXPECT_EQ(error->code, c.code);
    }
    // Unlike the 412 failures above, which left the tokens alone, a body with statusCode 401 makes
    // the client drop both.
    EXPECT_FALSE(client->accessToken()) << "a 401 challenge keeps the tokens";
    EXPECT_FALSE(client->refreshToken());
}

TEST_F(VomoKitTest, LogoutSendsDeleteAndClearsTheSession) {
    {
        auto adapter = VomoAdapter::initWithChannelID_Phase(kChannel, 2);
        adapter->unauthorize();
        // Gives a wrongly sent request or notification time to arrive before the two checks for
        // silence.
        platform::dispatch::RunLoop::main().runFor(0.3);
        EXPECT_TRUE(changeErrors.empty()) << "a logout without a login announced one";
        EXPECT_TRUE(server.requests().empty());
    }
    auto adapter = loggedIn();
    adapter->unauthorize();
    // Checked before the run loop turns again, so the session must be cleared inside unauthorize()
    // itself and not when the server answers.
    EXPECT_FALSE(adapter->isAuthorized()) << "the session was not cleared at once";
    EXPECT_FALSE(adapter->MID());
    // Exactly one change, without an error. loggedIn() emptied the list, so those of the login are
    // not in it.
    ASSERT_EQ(changeErrors.size(), 1u);
    EXPECT_FALSE(changeErrors.front());
    // The log already holds the requests of the login, so back() is valid here and the wait ends
    // when the newest entry is the DELETE.
    ASSERT_TRUE(runUntil([&] { return server.requests().back().method == "DELETE"; }));
    EXPECT_EQ(server.requests().back().path, "/v1/oauth/logout");
    // The session is already cleared by now, so the request must have taken the token along before
    // that.
    EXPECT_EQ(server.requests().back().token, "A1");
    // A new adapter sees just what was stored, which shows that the logout reached the record and
    // not only the object in memory.
    VomoAdapter::resetForTesting();
    EXPECT_FALSE(VomoAdapter::initWithChannelID_Phase(kChannel, 2)->isAuthorized()) << "the record kept the tokens";
}

TEST_F(VomoKitTest, FormEncodingEscapesEveryReservedCharacter) {
    // A space becomes %20, not '+', and a number is written as its text. '&' and '=' inside a
    // value are escaped, so they cannot be taken for separators.
    EXPECT_EQ(VomoAdapterUtil::VAQueryStringFromDictionary({{"a b", Value("x&y=z")}, {"n", Value(7)}}), "a%20b=x%26y%3Dz&n=7");
    // The last character is two bytes in UTF-8, C3 A9, and each byte gets its own escape.
    EXPECT_EQ(VomoAdapterUtil::VAPercentEncode("!*'();:@&=+$,/?%#[]é"), "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%C3%A9");
    // Pairs are split before they are decoded, so %26 in "1%262" becomes part of the value "1&2".
    // A pair is cut at its first '=', which leaves "x%3Dy=z" for b. A name without '=' gets an
    // empty value, and the doubled '&' does no harm.
    const auto query = VomoAdapterUtil::VADictionaryFromQueryString("a=1%262&&flag&b=x%3Dy=z");
    EXPECT_EQ(query.at("a"), "1&2");
    EXPECT_EQ(query.at("flag"), "");
    EXPECT_EQ(query.at("b"), "x=y=z");
}

// A profile image goes up as one multipart part under a fixed boundary of 33 letters, digits and
// underscores, named in the Content-Type header and opening and closing the body.
TEST_F(VomoKitTest, AnUploadIsOneMultipartPartUnderItsBoundary) {
    auto adapter = VomoAdapter::initWithChannelID_Phase(kChannel, 2);
    auto client = adapter->getVomoApiClient();
    client->setAccessToken(std::string("A1"));
    auto request = VARequest::requestForUploadProfileImage_compress(
        *platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(4, 4, 0xff336699)), 0.9f);
    ASSERT_TRUE(request.contentData);
    // The request is built but not sent, so its header and body can be examined directly.
    const auto http = client->makeURLRequestFromVARequest(request);
    ASSERT_TRUE(http);
    const std::string type = http->valueForHTTPHeaderField("Content-Type").value_or("");
    const std::string prefix = "multipart/form-data; boundary=";
    // rfind with position 0 tests just the start of the string, so this means "begins with"; the
    // same form is used on the body below.
    ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
    const std::string boundary = type.substr(prefix.size());
    EXPECT_EQ(boundary.size(), 33u) << boundary;
    EXPECT_TRUE(std::all_of(boundary.begin(), boundary.end(),
                            [](unsigned char c) { return std::isalnum(c) || c == '_'; }))
        << boundary;
    const std::string body(http->HTTPBody().begin(), http->HTTPBody().end());
    const std::string head = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"Filedata\"; filename=\"attached_file.jpg\"\r\n"
                             "Content-Type: image/jpeg\r\n\r\n";
    EXPECT_EQ(body.rfind(head, 0), 0u);
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    // Must be fatal: with a body shorter than the tail, the unsigned subtraction below would wrap
    // around and substr would throw. It also rules out that head and tail overlap.
    ASSERT_GE(body.size(), head.size() + tail.size());
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
    // With head and tail already matched, the sizes leave room for exactly the image bytes between
    // them, so no second part or extra line break fits in.
    EXPECT_EQ(body.size(), head.size() + request.contentData->size() + tail.size());
}
