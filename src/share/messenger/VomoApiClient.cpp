/*
 * Sends the channel API's requests and hands the answers, as a JSON dictionary or an error, to
 * result blocks. The public calls build a VARequest and pass it down to execute, which makes the
 * HTTP request, waits for the answer and sorts it. Ordinary calls run one after another on a
 * serial queue shared by all clients and answer on the main queue; the token refresh runs and
 * answers on the calling thread. The tokens are shared state behind a mutex: execute replaces them
 * after a refresh and clears them when the answer's code is "401", posting a notification in both
 * cases.
 */
#include "share/messenger/VomoApiClient.h"

#include <algorithm>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLError.h"
#include "share/messenger/VomoAdapterUtil.h"

using platform::dispatch::DispatchQueue;
using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::Value;

namespace {

// Codes in kVomoAdapterErrorDomain. Expired and NotAuthorized stand for the body codes "412" and
// "401" of a refused request; Unknown covers other answers with a status besides 200, and a
// request that could not be built although a token is held.
constexpr std::int64_t kCodeJSONParsingFailed = 4;
constexpr std::int64_t kCodeNotAuthorized = 5;
constexpr std::int64_t kCodeExpired = 7;
constexpr std::int64_t kCodeNoAccessToken = 8;
constexpr std::int64_t kCodeUnknown = 9;

const std::shared_ptr<DispatchQueue>& requestQueue() {
    static const std::shared_ptr<DispatchQueue> queue = DispatchQueue::createSerial("VomoApiClient.requests");
    return queue;
}

Error kitError(std::int64_t code, Dictionary userInfo) { return Error(kVomoAdapterErrorDomain, code, std::move(userInfo)); }

Error kitError(std::int64_t code, const std::string& description) {
    return kitError(code, Dictionary{{platform::foundation::kLocalizedDescriptionKey, Value(description)}});
}

// The body as a JSON object, invalid Unicode sequences tolerated; nullopt when it is none.
std::optional<Dictionary> jsonObject(const std::optional<Data>& body) {
    if (!body || body->empty()) return std::nullopt;
    std::string text(body->begin(), body->end());
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(text);
    if (!value) {
        // Replace bytes that are not UTF-8 and try again.
        std::string cleaned;
        for (unsigned char c : text) cleaned.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        value = platform::foundation::JSONSerialization::JSONObjectWithData(cleaned);
    }
    if (!value || !value->asDictionary()) return std::nullopt;
    return *value->asDictionary();
}

// Gives the code as text whether the server sent a string or a number, so the comparisons with
// "412" and "401" need one form. An empty result means there is no code.
std::string statusCodeOf(const std::optional<Dictionary>& json) {
    if (!json) return {};
    const auto found = json->find("statusCode");
    if (found == json->end()) return {};
    return found->second.asString() ? *found->second.asString() : found->second.stringValue();
}

bool nonEmptyString(const Dictionary& answer, const char* key) {
    const auto found = answer.find(key);
    return found != answer.end() && found->second.asString() && !found->second.asString()->empty();
}

// The block runs after the caller has gone on, so name must be a constant that outlives it; only
// the pointer is kept. userInfo is copied.
void postOnMain(const char* name, const void* sender, Dictionary userInfo) {
    DispatchQueue::main()->async([name, sender, userInfo] {
        platform::foundation::NotificationCenter::defaultCenter().post(name, sender, userInfo);
    });
}

}  // namespace

// ---- Tokens and settings ------------------------------------------------------------------------

std::optional<std::string> VomoApiClient::accessToken() const {
    // The lock covers just this copy. Callers get their own value and hold no lock while a request
    // is on the network.
    std::lock_guard lock(mutex_);
    return accessToken_;
}
void VomoApiClient::setAccessToken(std::optional<std::string> token) {
    std::lock_guard lock(mutex_);
    accessToken_ = std::move(token);
}
std::optional<std::string> VomoApiClient::refreshToken() const {
    std::lock_guard lock(mutex_);
    return refreshToken_;
}
void VomoApiClient::setRefreshToken(std::optional<std::string> token) {
    std::lock_guard lock(mutex_);
    refreshToken_ = std::move(token);
}
std::string VomoApiClient::channelGatewayBaseURL() const {
    std::lock_guard lock(mutex_);
    return channelGatewayBaseURL_;
}
void VomoApiClient::setChannelGatewayBaseURL(std::string url) {
    std::lock_guard lock(mutex_);
    channelGatewayBaseURL_ = std::move(url);
}

const std::string& VomoApiClient::userAgent() {
    static const std::string agent = [] {
        auto bundle = platform::foundation::Bundle::mainBundle();
        const std::string identifier = bundle ? bundle->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue() : "";
        const std::string version = bundle ? bundle->objectForInfoDictionaryKey("CFBundleVersion").stringValue() : "";
        const auto profile = platform::foundation::DeviceProfile::current();
        std::string system = profile.systemVersion;
        // "9.3.1" becomes "9_3_1", the form used in the "CPU iPhone OS" part. The whole string is
        // built once, on first use.
        std::replace(system.begin(), system.end(), '.', '_');
        return identifier + "/" + version + " ChannelSDK/" + kSDKVersion + " (" + profile.hardwareModel + "; CPU iPhone OS " +
               system + " like Mac OS X)";
    }();
    return agent;
}

// ---- Calls --------------------------------------------------------------------------------------

void VomoApiClient::getOTPForChanneID_resultBlock(const std::string& channelID, ResultBlock block) {
    postRequest_completionBlock(VARequest::requestForGetOTPForChannelID(channelID), std::move(block));
}

void VomoApiClient::getAccessTokenForChannelID_withRequestToken_andOTP_resultBlock(const std::string& channelID,
                                                                                 const std::string& requestToken,
                                                                                 const std::string& otp, ResultBlock block) {
    postRequest_completionBlock(VARequest::requestForGetAccessTokenForChannelID_withRequestToken_andOTP(channelID, requestToken, otp),
                                std::move(block));
}

void VomoApiClient::getMyProfileWithResultBlock(ResultBlock block) {
    postRequest_completionBlock(VARequest::requestForGetMyProfile(), std::move(block));
}

void VomoApiClient::uploadProfileImage_lowQuality_resultBlock(const platform::graphics::Image& image, bool lowQuality,
                                                             ResultBlock block) {
    postRequest_completionBlock(VARequest::requestForUploadProfileImage_compress(image, lowQuality ? 0.3f : 0.7f), std::move(block));
}

// Both flags are true: the block has run on this thread by the time the call returns. The refresh
// in execute depends on this, since its block writes to a local variable.
void VomoApiClient::sync_refreshWithRefreshToken_resultBlock(const std::string& refreshToken, ResultBlock block) {
    postRequest_completionBlock_sync_resultSync(VARequest::requestForRefreshWithRefreshToken(refreshToken), std::move(block), true,
                                                true);
}

// ---- Machinery ----------------------------------------------------------------------------------

void VomoApiClient::postRequest_completionBlock(const VARequest& request, ResultBlock block) {
    postRequest_completionBlock_sync_resultSync(request, std::move(block), false, false);
}

void VomoApiClient::postRequest_completionBlock_sync_resultSync(const VARequest& request, ResultBlock block, bool sync,
                                                                bool resultSync) {
    // A synchronous request skips the queue. The refresh is started from inside a queued request,
    // and waiting there for another block on the same serial queue would never end.
    if (sync) {
        execute(request, block, resultSync, true);
        return;
    }
    // The shared pointer keeps the client alive until its queued request is done; the client must
    // therefore be owned by a shared_ptr. The HTTP request is built only when the block runs, so
    // it carries the token held at that moment, including one a previous request has just
    // refreshed.
    auto self = std::static_pointer_cast<VomoApiClient>(shared_from_this());
    requestQueue()->async([self, request, block, resultSync] { self->execute(request, block, resultSync, true); });
}

// Yields nullopt when the address does not parse or when the request needs an access token and
// none is held. Parameters travel in the query, or in the form body for a POST; an image upload
// sends its content data as multipart instead.
std::optional<platform::net::URLRequest> VomoApiClient::makeURLRequestFromVARequest(const VARequest& request) const {
    std::string text = channelGatewayBaseURL() + request.protocol;
    const bool hasContent = request.parameters || request.contentData;
    const bool isPost = request.method == "POST";
    if (hasContent && !isPost && request.parameters)
        text += "?" + VomoAdapterUtil::VAQueryStringFromDictionary(*request.parameters);
    auto url = platform::foundation::URL::URLWithString(text);
    if (!url) return std::nullopt;
    platform::net::URLRequest http(*url);
    http.setCachePolicy(platform::net::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    http.setTimeoutInterval(timeoutInterval_);
    http.setHTTPMethod(request.method);
    http.setValue_forHTTPHeaderField("application/json", "Accept");
    http.setValue_forHTTPHeaderField(userAgent(), "User-Agent");
    if (request.needsAccessToken()) {
        const auto token = accessToken();
        if (!token) return std::nullopt;
        http.setValue_forHTTPHeaderField(*token, "X-Vomo-ChannelToken");
    }
    if (hasContent && isPost) {
        if (request.type == VARequest::kTypeUploadProfileImage) {
            const std::string boundary = kMultipartBoundary;
            std::string head = "--" + boundary + "\r\n" +
                               "Content-Disposition: form-data; name=\"Filedata\"; filename=\"attached_file.jpg\"\r\n" +
                               "Content-Type: image/jpeg\r\n\r\n";
            Data body(head.begin(), head.end());
            if (request.contentData) body.insert(body.end(), request.contentData->begin(), request.contentData->end());
            // The leading line break belongs to the delimiter, not to the image, and the two
            // dashes after the boundary mark the end of the last part.
            const std::string tail = "\r\n--" + boundary + "--\r\n";
            body.insert(body.end(), tail.begin(), tail.end());
            http.setHTTPBody(std::move(body));
            http.setValue_forHTTPHeaderField("multipart/form-data; boundary=" + boundary, "Content-Type");
        } else if (request.parameters) {
            const std::string form = VomoAdapterUtil::VAQueryStringFromDictionary(*request.parameters);
            http.setHTTPBody(Data(form.begin(), form.end()));
            http.setValue_forHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
        }
    }
    return http;
}

// Copies the two status entries of the answer over those of the dictionary, the answer's values
// winning. Without an answer the dictionary comes back unchanged.
Dictionary VomoApiClient::dictionary_addingResultCodeAndMessage(const std::optional<Dictionary>& dictionary,
                                                               const std::optional<Dictionary>& answer) {
    Dictionary result = dictionary.value_or(Dictionary{});
    if (answer) {
        for (const char* key : {"statusCode", "statusMessage"}) {
            const auto found = answer->find(key);
            if (found != answer->end()) result[key] = found->second;
        }
    }
    return result;
}

// Runs one request to its end on the current thread. resultSync calls the block here instead of on
// the main queue; mayRefresh allows one answer of "412" to be met with a token refresh and a
// repeat of the request.
void VomoApiClient::execute(const VARequest& request, const ResultBlock& block, bool resultSync, bool mayRefresh) {
    auto deliver = [&block, resultSync](std::optional<Dictionary> result, std::optional<Error> error) {
        if (!block) return;
        if (resultSync) {
            block(result, error);
            return;
        }
        DispatchQueue::main()->async([block, result, error] { block(result, error); });
    };

    const auto http = makeURLRequestFromVARequest(request);
    if (!http) {
        // With a token held, the missing request is put down to its address; without one,
        // observers are also told that a login is needed.
        if (accessToken()) {
            deliver(std::nullopt, kitError(kCodeUnknown, "Unknown Error Occured."));
        } else {
            postOnMain(kVomoAdapterNoLongerAuthorizedNotification, this, {});
            deliver(std::nullopt, kitError(kCodeNoAccessToken, "No Access Token. Authorization Required."));
        }
        return;
    }

    // Status 0 stands until an answer fills it in. A missing body marks a transport failure, and
    // only then is transportError used.
    platform::net::HTTPURLResponse response(http->URL(), 0, {});
    Error transportError;
    const auto body = platform::net::URLConnection::sendSynchronousRequest(*http, &response, &transportError);
    std::optional<Error> error;
    bool gotResponse = body.has_value();
    if (!body) error = transportError;
    auto json = jsonObject(body);

    // The challenge: a refused request whose JSON body says why.
    const std::string challenge = gotResponse && response.statusCode() == 401 ? statusCodeOf(json) : std::string();
    // A 401 counts as a challenge only if its JSON names a code, so json is set in here. For
    // example, HTTP 401 with {"statusCode":"412"} leads to a refresh, while a 401 without a code
    // is left to the kCodeUnknown branch below.
    if (!challenge.empty()) {
        error = Error(platform::foundation::kURLErrorDomain, platform::net::kURLErrorUserCancelledAuthentication, *json);
        gotResponse = false;  // the phone hands back no response with this error
        if (challenge == "412" && mayRefresh) {
            const auto refresh = refreshToken();
            std::optional<Dictionary> refreshed;
            if (refresh) {
                sync_refreshWithRefreshToken_resultBlock(*refresh, [&refreshed](const std::optional<Dictionary>& result,
                                                                                const std::optional<Error>&) { refreshed = result; });
            }
            // Without both strings the refresh counts as failed: this branch leaves the tokens as
            // they are, and the request ends below with kCodeExpired.
            if (refreshed && nonEmptyString(*refreshed, "mid") && nonEmptyString(*refreshed, "accessToken")) {
                // The new tokens must be in place before the repeat, which builds its header from
                // them. If the answer brings no refresh token, the old one is dropped, and a later
                // "412" then ends as expired without a refresh.
                setAccessToken(refreshed->at("accessToken").stringValue());
                const auto newRefresh = refreshed->find("refreshToken");
                setRefreshToken(newRefresh != refreshed->end() && newRefresh->second.asString()
                                    ? std::optional<std::string>(*newRefresh->second.asString())
                                    : std::nullopt);
                postOnMain(kVomoAdapterRefreshedTokenNotification, this, *refreshed);
                // The refused request once more, at once; its block on the main queue.
                execute(request, block, false, false);
                return;
            }
        } else if (challenge == "401") {
            setAccessToken(std::nullopt);
            setRefreshToken(std::nullopt);
            postOnMain(kVomoAdapterNoLongerAuthorizedNotification, this, *json);
        }
    }

    // Token changes and notifications are already done by now, so a request without a block still
    // has those effects.
    if (!block) return;
    std::optional<Dictionary> result;
    if (!gotResponse && json) {
        // Turns the challenge into the kit's own error. Any other code, such as "403", keeps the
        // URL error set above with the JSON as its user info.
        const std::string code = statusCodeOf(json);
        if (code == "412") error = kitError(kCodeExpired, *json);
        else if (code == "401") error = kitError(kCodeNotAuthorized, *json);
    }
    // Only status 200 is a success, and it still needs a JSON object: an empty body gives
    // kCodeJSONParsingFailed. Any other status gives kCodeUnknown with the JSON, if there is some,
    // as user info.
    if (gotResponse && response.statusCode() == 200) {
        if (json) result = json;
        else error = kitError(kCodeJSONParsingFailed, "JSON Parsing Failed");
    } else if (gotResponse) {
        error = kitError(kCodeUnknown, json.value_or(Dictionary{}));
    } else if (error) {
        error = Error(error->domain, error->code, dictionary_addingResultCodeAndMessage(error->userInfo, json));
    }
    deliver(result, error);
}
