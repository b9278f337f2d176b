// The messenger login session: the delegate calls and texts for the kit's outcomes, the logout
// with and without a tag, the "keyAuthVO" mirror and the messenger API's token header, and what
// counts as a lost login.
#include <gtest/gtest.h>

#include "foundation/SPXLocalizedString.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/URLError.h"
#include "platform/ui/Application.h"
#include "share/SPXVomoClient.h"
#include "share/SPXVomoError.h"
#include "share/SPXVomoErrorHandler.h"
#include "share/SPXVomoNetworkManager.h"
#include "share/UserDefaults.h"
#include "share/messenger/VomoAdapter.h"

using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::Value;

namespace spx_vomo_client_test {

// Writes each callback down as a short text, so a test can compare the calls, their arguments and
// their order against one vector.
class Recorder : public SPXVomoClientDelegate {
public:
    std::vector<std::string> calls;
    void vomoClientDidLogin() override { calls.push_back("login"); }
    void vomoClientDidLoginFailWithErrorCode_errorMessage(std::int64_t code, const std::string& message) override {
        // The code and the message are joined with spaces: code 5 with the text "No" is kept as
        // "fail 5 No".
        calls.push_back("fail " + std::to_string(code) + " " + message);
    }
    void vomoClientDidLogout() override { calls.push_back("logout"); }
    void vomoClientDidLogoutWithTag(std::int64_t tag) override { calls.push_back("logout " + std::to_string(tag)); }
    void vomoClientDidTokenRefreshFail() override { calls.push_back("refresh failed"); }
    void vomoClientDidTokenRefreshSuccess() override { calls.push_back("refreshed"); }
};

class SPXVomoClientTest : public ::testing::Test {
protected:
    // The session, its adapter and the application object are shared between tests. They are reset
    // before the client is fetched, so the fixture's pointer refers to the session used after the
    // resets.
    void SetUp() override {
        platform::ui::Application::sharedApplication().resetForTesting();
        VomoAdapter::resetForTesting();
        SPXVomoClient::resetForTesting();
        client = SPXVomoClient::sharedVomoClient();
        ASSERT_TRUE(client);
    }
    void TearDown() override {
        // The fixture gives up its own reference before the shared session is reset, so it no
        // longer keeps the old client alive.
        client.reset();
        SPXVomoClient::resetForTesting();
        VomoAdapter::resetForTesting();
        // The network manager is not reset as a whole here. Its token has to be cleared by hand,
        // or the "A1" of one test would still be there in the next.
        SPXVomoNetworkManager::sharedManager()->setAccessToken(std::nullopt);
        platform::ui::Application::sharedApplication().resetForTesting();
    }
    // Plays the part of the adapter reporting a change. An error travels in the info dictionary
    // under "error"; without one the dictionary is empty, which is how both a login and a logout
    // look. The client's outcome then depends on whether the adapter's API client holds a token.
    void postChange(const std::optional<Error>& error) {
        Dictionary info;
        if (error) info["error"] = VomoAdapter::errorToValue(*error);
        platform::foundation::NotificationCenter::defaultCenter().post(kVomoAdapterAuthorizationDidChangeNotification,
                                                                       client->vomoAdapter().get(), info);
    }
    std::shared_ptr<SPXVomoClient> client;
    // The fixture owns the recorder for the length of the test, because the session is handed its
    // delegate as a weak pointer.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

}  // namespace spx_vomo_client_test
using namespace spx_vomo_client_test;

TEST_F(SPXVomoClientTest, LoginOutcomesReachTheDelegateWithTheirTexts) {
    // Builds the expected text by putting "VOMO" in place of the two characters of the first "%@".
    // A text without the placeholder comes back unchanged.
    auto with = [](const std::string& key) {
        std::string text = SPXLocalizedString(key);
        const auto at = text.find("%@");
        if (at != std::string::npos) text.replace(at, 2, "VOMO");
        return text;
    };
    struct Case {
        Error error;
        std::string message;
    };
    // The two adapter errors carry the service name in their texts. The two network errors have
    // plain texts, and being offline is told apart from a timeout.
    const std::vector<Case> cases = {
        {Error(kVomoAdapterErrorDomain, 5), with("share_disallowed")},
        {Error(kVomoAdapterErrorDomain, 6), with("share_auth_fail")},
        {Error(platform::foundation::kURLErrorDomain, platform::net::kURLErrorNotConnectedToInternet),
         SPXLocalizedString("alert_error_network_not_connected")},
        {Error(platform::foundation::kURLErrorDomain, platform::net::kURLErrorTimedOut), SPXLocalizedString("alert_error_network_default")},
    };
    // This call also makes the recorder the delegate. No other line in this test does so, and the
    // notifications posted below rely on it.
    client->authorizeWithDelegate(recorder);  // no messenger app: the store page opens instead
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the address begins with this scheme.
    EXPECT_EQ(platform::ui::Application::sharedApplication().openedURLs().back().rfind("itms-apps://", 0), 0u);
    for (const Case& c : cases) {
        recorder->calls.clear();
        // The flag is set before each failure, so finding it false afterwards proves that the
        // failure cleared it.
        UserDefaults::setVomoAuthorized(true);
        postChange(c.error);
        // Stops the test unless there is exactly one call, since the next check reads the first
        // entry.
        ASSERT_EQ(recorder->calls.size(), 1u);
        EXPECT_EQ(recorder->calls[0], "fail " + std::to_string(c.error.code) + " " + c.message);
        EXPECT_FALSE(UserDefaults::isVomoAuthorized());
    }
    recorder->calls.clear();
    // No error and no token: the session stays silent and reports neither a login nor a failure.
    postChange(std::nullopt);  // the echo of a logout
    EXPECT_TRUE(recorder->calls.empty());

    // A login: the token header follows the kit's token, and the flag is set.
    client->vomoAdapter()->getVomoApiClient()->setAccessToken(std::string("A1"));
    // The same empty notification as before the token was set. Only the token differs, and now it
    // counts as a login.
    postChange(std::nullopt);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"login"});
    EXPECT_TRUE(UserDefaults::isVomoAuthorized());
    EXPECT_EQ(SPXVomoNetworkManager::sharedManager()->accessToken(), "A1");
    // Losing the authorization reports a failed refresh and also removes the mirrored token, so
    // later messenger requests do not carry "A1".
    platform::foundation::NotificationCenter::defaultCenter().post(kVomoAdapterNoLongerAuthorizedNotification, nullptr);
    EXPECT_EQ(recorder->calls.back(), "refresh failed");
    EXPECT_FALSE(SPXVomoNetworkManager::sharedManager()->accessToken());
}

TEST_F(SPXVomoClientTest, LogoutWithAndWithoutATag) {
    client->vomoAdapter()->getVomoApiClient()->setAccessToken(std::string("A1"));
    // A token alone is not enough. The session also wants the "vomo" scheme to be installed, which
    // the next line provides.
    EXPECT_FALSE(client->isAuthorized()) << "authorized without the messenger app";
    platform::ui::Application::sharedApplication().installURLScheme("vomo");
    EXPECT_TRUE(client->isAuthorized());
    // With the token gone, the loop shows that a logout still reports to the delegate and clears
    // the flag when there is nothing left to revoke.
    client->vomoAdapter()->getVomoApiClient()->setAccessToken(std::nullopt);
    // Tag 0 means no tag and leads to the plain logout call; 3 leads to the call that carries the
    // tag.
    for (std::int64_t tag : {0, 3}) {
        UserDefaults::setVomoAuthorized(true);
        client->unAuthorizeWithDelegate_withTag(recorder, tag);
        EXPECT_EQ(recorder->calls.back(), tag == 0 ? "logout" : "logout 3");
        // The session lets go of its delegate after a logout, so each pass hands the recorder over
        // again.
        EXPECT_FALSE(client->delegate());
        EXPECT_FALSE(UserDefaults::isVomoAuthorized());
    }
}

TEST(SPXVomoErrorHandlerTest, ServerErrorDictionariesBecomeErrors) {
    // A code may be a number or a text that is a number as a whole: "12901" gives 12901, while
    // "12a" gives 0 and not 12. Input that is no dictionary still makes an error, with code 0.
    const struct {
        Value dictionary;
        std::int64_t code;
        std::optional<std::string> message;
    } cases[] = {
        {Value(Dictionary{{"code", Value(150420)}, {"message", Value("too big")}}), 150420, "too big"},
        {Value(Dictionary{{"code", Value("12901")}}), 12901, std::nullopt},
        {Value(Dictionary{{"code", Value("12a")}}), 0, std::nullopt},
        {Value(Dictionary{{"message", Value("x")}}), 0, "x"},
        {Value("not a dictionary"), 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const SPXVomoError error(c.dictionary);
        EXPECT_EQ(error.domain, "errorDomainSnapora");
        EXPECT_EQ(error.code, c.code) << c.dictionary.description();
        if (c.message) {
            EXPECT_EQ(error.localizedDescription(), *c.message);
        } else {
            // Without a message nothing is put into the user info, not even an empty text.
            EXPECT_TRUE(error.userInfo.empty()) << c.dictionary.description();
        }
    }
}

// What the caller is told for each kind of error; a logout code also logs out through the
// session with the handler's delegate.
TEST(SPXVomoErrorHandlerTest, CompletionsByDomainAndCode) {
    // An empty key means that the completion gets no text at all, and `completed` false means that
    // it is not called.
    struct Case {
        const char* domain;
        std::int64_t code;
        bool completed;
        bool fromServer;
        std::optional<std::string> key;
    };
    // The range for "errorDomainOBS" is tried at its edges: 400 and 499 complete with a network
    // text, 500 does not complete. Code 42 has no text of its own and gets the general server
    // text.
    const Case cases[] = {
        {"errorDomainOBS", 400, true, true, "Network_error"},
        {"errorDomainOBS", 499, true, true, "Network_error"},
        {"errorDomainOBS", 500, false, false, std::nullopt},
        {"errorDomainSnapora", 12901, true, true, std::nullopt},
        {"errorDomainSnapora", 150420, true, true, "alert_send_image_fail"},
        {"errorDomainSnapora", 42, true, true, "alert_error_server_default"},
        {kVomoAdapterErrorDomain, 5, true, false, std::nullopt},
        {"NSURLErrorDomain", -1009, true, false, "alert_error_network_not_connected"},
        {"NSURLErrorDomain", -1001, true, false, "alert_error_network_default"},
    };
    auto recorder = std::make_shared<Recorder>();
    SPXVomoErrorHandler handler;
    handler.delegate = recorder;
    for (const Case& c : cases) {
        // Calls are counted instead of merely flagged, so a completion that ran twice would fail
        // the test.
        int calls = 0;
        bool fromServer = false;
        std::optional<std::string> text;
        handler.handleError(Error(c.domain, c.code), [&](bool server, std::optional<std::string> message) {
            ++calls;
            fromServer = server;
            text = std::move(message);
        });
        EXPECT_EQ(calls, c.completed ? 1 : 0) << c.domain << " " << c.code;
        if (!c.completed) continue;
        EXPECT_EQ(fromServer, c.fromServer) << c.domain << " " << c.code;
        EXPECT_EQ(text, c.key ? std::optional(SPXLocalizedString(*c.key)) : std::nullopt) << c.domain << " " << c.code;
        if (c.key) {
            // A lookup that handed back the key itself would pass the comparison above, so a
            // missing translation is caught here.
            EXPECT_NE(*text, *c.key) << "no English text for " << *c.key;
        }
    }
    // The recorder is not cleared between cases, so one entry means that the nine cases together
    // caused a single logout.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"logout"}));
    handler.handleError(Error("errorDomainOBS", 400));  // no completion: nothing to call
}

TEST(SPXVomoErrorHandlerTest, LostLogins) {
    struct Case {
        const char* domain;
        std::int64_t code;
        bool lost;
    };
    // Codes that count are set beside close ones that do not: 13426 against 13427, 403 against
    // 400, and 5 and 8 against 4. Being offline (-1009) does not count as a lost login.
    for (const Case& c : {Case{kVomoAdapterErrorDomain, 5, true}, Case{kVomoAdapterErrorDomain, 4, false},
                          Case{kVomoAdapterErrorDomain, 8, true}, Case{"errorDomainSnapora", 13426, true},
                          Case{"errorDomainSnapora", 13427, false}, Case{"errorDomainOBS", 403, true},
                          Case{"errorDomainOBS", 400, false}, Case{"NSURLErrorDomain", -1009, false}})
        EXPECT_EQ(SPXVomoErrorHandler::isAuthorizeFail(Error(c.domain, c.code)), c.lost) << c.domain << " " << c.code;
}
