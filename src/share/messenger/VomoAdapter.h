// VomoAdapter: the messenger kit's front: its configuration ("VomoAdapter.plist": "ChannelId" and
// "Phase"), one adapter per channel and phase per process, the login through the messenger app
// (a one-time password from the channel API, the app opened with it, the request token back
// through this application's return URL, exchanged for tokens), the session kept in the keychain
// (a keyed archive, "version" 3, under the kit prefix and the channel; a marker in the user
// defaults), the reactions to refreshed and refused tokens, and the logout.
//
// Login states: 0 idle, 1 one-time password requested, 2 waiting for the messenger app, 3
// exchanging the request token, 4 logged in. isAuthorized is YES while the API client holds an
// access token. "VomoAdapterAuthorizationDidChangeNotification" (object the adapter) is posted on
// the main thread when a login starts (no user info) and when a login or logout ends (user info
// {"error": the error} or empty).
//
// The channel API's environments live below ServerConfiguration's vomoChannelServer: "/v1/"
// (production, phase 2), "/beta/v1/" (phase 0) and "/rc/v1/" (phase 1).
// State is guarded by a recursive mutex; answers arrive on the main queue.
// Tests: tests/share/VomoKitTest.cpp
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "share/messenger/VomoApiClient.h"

inline constexpr const char* kVomoAdapterAuthorizationDidChangeNotification = "VomoAdapterAuthorizationDidChangeNotification";
inline constexpr const char* kVomoAdapterAuthorizationResultCode = "VomoAdapterAuthorizationResultCode";
inline constexpr const char* kVomoAdapterLoginErrorCode = "VomoAdapterLoginErrorCode";

class VomoAdapter : public platform::foundation::Object {
public:
    using Dictionary = platform::foundation::Dictionary;
    using Error = platform::foundation::Error;
    using URL = platform::foundation::URL;

    // The kit's name: the keychain service of the session and the prefix of its defaults keys.
    static constexpr const char* kKitPrefix = "com.vomo.channelsdk";
    static constexpr std::int64_t kRecordVersion = 3;

    enum State : int { kStateIdle = 0, kStateOTPRequested = 1, kStateWaitingForApp = 2, kStateExchanging = 3, kStateAuthorized = 4 };

    std::string className() const override { return "VomoAdapter"; }

    // ---- Creation ----
    // "VomoAdapter.plist" of the main bundle; nullopt when missing.
    static std::optional<Dictionary> configFile();
    // "BETA" 0, "RC" 1, anything else 2.
    static int phaseFromValue(const std::optional<platform::foundation::Value>& value);
    // The adapter of the configuration; nullptr when it is missing or names no channel.
    static std::shared_ptr<VomoAdapter> initWithConfigFile();
    // The registered adapter of the channel and phase, made and registered when there is none;
    // nullptr for an empty channel identifier.
    static std::shared_ptr<VomoAdapter> initWithChannelID_Phase(const std::string& channelID, int phase);
    // The user default of the channel of the last login that opened the messenger app.
    static std::string lastAuthorizingChannelKey();
    // Forgets every registered adapter.
    static void resetForTesting();

    // The error a did-change notification carries under "error", and back.
    static platform::foundation::Value errorToValue(const Error& error);
    static std::optional<Error> errorFromValue(const platform::foundation::Value& value);

    // ---- Class entries (+handleOpenURL:, +handleLaunchOptions:) ----
    static bool handleOpenURL_class(const URL& url);
    static bool handleLaunchOptions_class(const Dictionary& options);

    ~VomoAdapter() override;

    // ---- Login ----
    const std::string& channelID() const { return channelID_; }
    int state() const;
    std::optional<std::string> OTP() const;
    std::optional<std::string> OTPID() const;
    std::optional<std::string> MID() const;
    int adapterPhase() const { return adapterPhase_; }
    std::string returnURL() const;
    std::string appAuthURLFormat() const { return appAuthURLFormat_; }
    // The messenger authorization URL with the form-encoded channel, one-time password id and
    // return URL (only when both the channel and the id are known).
    std::string authorizationURL() const;
    bool canAuthorizeUsingVomoApp() const;
    void authorize();
    bool isAuthorizing() const;
    bool isAuthorized() const;
    bool handleOpenURL(const URL& url);
    bool handleLaunchOptions(const Dictionary& options);

    // ---- Session ----
    std::shared_ptr<VomoApiClient> getVomoApiClient();
    void unauthorize();
    void serialize();
    void deserialize();
    // The marker key "<prefix>.authorization.<channel>".
    std::string markerKey() const;
    // The logout's request: DELETE "oauth/logout" with the access token, on a global queue.
    void sendRequestWithURL_HTTPMethod_accessToken(const URL& url, const std::string& method,
                                                   const std::optional<std::string>& accessToken);

private:
    VomoAdapter(std::string channelID, int phase);
    void applyPhase(int phase);
    void observeClient();
    void setStateLocked(int state) { state_ = state; }
    // Ends a login (or logout): the did-change notification on the main thread.
    void finishWithError(const std::optional<Error>& error);
    void failWithCode(int code, Dictionary userInfo = {});
    void didReceiveOTP(const std::optional<Dictionary>& result, const std::optional<Error>& error);
    void didReceiveTokens(const std::optional<Dictionary>& result, const std::optional<Error>& error);
    void refreshedToken();
    void noLongerAuthorized();
    void openAuthorizationApp();

    mutable std::recursive_mutex mutex_;
    std::string channelID_;
    int state_ = kStateIdle;
    std::optional<std::string> OTP_;
    std::optional<std::string> OTPID_;
    std::optional<std::string> MID_;
    int adapterPhase_ = 2;
    std::string returnURLSchemePrefix_;
    std::string appAuthURLFormat_;
    std::shared_ptr<VomoApiClient> client_;
    std::vector<platform::foundation::ObserverToken> observers_;
};
