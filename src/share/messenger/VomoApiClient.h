// VomoApiClient: the messenger kit's client of the channel API. It turns request records into
// HTTP requests, runs them one at a time on a serial queue shared by every client, meets the
// API's authentication challenge (a refused request whose JSON body says "412" is retried once
// after a token refresh; "401" drops both tokens) and hands each caller the JSON answer or an
// error of "VomoAdapterErrorDomain" (codes 4, 5, 7, 8, 9; transport errors keep their domain).
//
// The challenge arrives as an HTTP 401 answer whose JSON body carries "statusCode"; the client
// reads it as the phone's authentication challenge (-1012 with that body). At most one refresh
// per request: a second "412" ends with code 7.
// Tokens are guarded by a mutex: the request queue writes them during a refresh or a refusal,
// the main thread at login and logout.
// Tests: tests/share/VomoKitTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"
#include "share/messenger/VARequest.h"

namespace platform::graphics {
class Image;
}

inline constexpr const char* kVomoAdapterErrorDomain = "VomoAdapterErrorDomain";
inline constexpr const char* kVomoAdapterRefreshedTokenNotification = "VomoAdapterRefreshedTokenNotification";
inline constexpr const char* kVomoAdapterNoLongerAuthorizedNotification = "VomoAdapterNoLongerAuthorizedNotification";

class VomoApiClient : public platform::foundation::Object {
public:
    using Dictionary = platform::foundation::Dictionary;
    using Error = platform::foundation::Error;
    using ResultBlock = std::function<void(const std::optional<Dictionary>& result, const std::optional<Error>& error)>;

    static constexpr const char* kSDKVersion = "3.1.6";

    std::string className() const override { return "VomoApiClient"; }

    std::optional<std::string> accessToken() const;
    void setAccessToken(std::optional<std::string> token);
    std::optional<std::string> refreshToken() const;
    void setRefreshToken(std::optional<std::string> token);
    std::string channelGatewayBaseURL() const;
    void setChannelGatewayBaseURL(std::string url);
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

    // ---- Calls (blocks on the main queue) ----
    void getOTPForChanneID_resultBlock(const std::string& channelID, ResultBlock block);
    void getAccessTokenForChannelID_withRequestToken_andOTP_resultBlock(const std::string& channelID,
                                                                      const std::string& requestToken,
                                                                      const std::string& otp, ResultBlock block);
    void getMyProfileWithResultBlock(ResultBlock block);
    // JPEG quality 0.3 when lowQuality, else 0.7.
    void uploadProfileImage_lowQuality_resultBlock(const platform::graphics::Image& image, bool lowQuality, ResultBlock block);
    // Runs at once on the calling thread; the block is called there.
    void sync_refreshWithRefreshToken_resultBlock(const std::string& refreshToken, ResultBlock block);

    // ---- Machinery ----
    void postRequest_completionBlock(const VARequest& request, ResultBlock block);
    void postRequest_completionBlock_sync_resultSync(const VARequest& request, ResultBlock block, bool sync,
                                                     bool resultSync);
    // nullopt when the record needs the access token and there is none.
    std::optional<platform::net::URLRequest> makeURLRequestFromVARequest(const VARequest& request) const;
    static Dictionary dictionary_addingResultCodeAndMessage(const std::optional<Dictionary>& dictionary,
                                                            const std::optional<Dictionary>& answer);
    // "<bundle id>/<version> ChannelSDK/3.1.6 (<model>; CPU iPhone OS <version with _> like Mac OS X)".
    static const std::string& userAgent();
    // The multipart boundary of an upload: 33 letters, digits and underscores, the same for every upload.
    static constexpr const char* kMultipartBoundary = "VomoChannelSDK_Boundary_3A9F2C71E";

private:
    // One run of a request; `mayRefresh` is NO for the repetition after a refresh.
    void execute(const VARequest& request, const ResultBlock& block, bool resultSync, bool mayRefresh);

    mutable std::mutex mutex_;
    std::optional<std::string> accessToken_;
    std::optional<std::string> refreshToken_;
    std::string channelGatewayBaseURL_;
    double timeoutInterval_ = 10;
};
