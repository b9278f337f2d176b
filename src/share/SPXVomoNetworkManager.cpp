/*
 * Talks to the content server for the profile, friends list, sends and timeline posts, and to the
 * object store for photo uploads. Content-server calls go through request, which adds the access
 * token and, for the two loads, the stored ETag, then sorts the answer into success or failure.
 * Loaded data is archived before its ETag is stored, so a later 304 can stand for the archive and
 * reaches the caller as a null result. Sending a photo takes two steps: the upload yields an
 * object id, which the message or timeline call then names.
 */
#include "share/SPXVomoNetworkManager.h"

#include "foundation/SPXDataManager.h"
#include "foundation/SPXSettings.h"
#include "foundation/UIDeviceIdentifierAddition.h"
#include "net/SPXClientOperation.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/Image.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"
#include "share/SPXVomoClient.h"
#include "share/messenger/VomoAdapter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/ServerConfiguration.h"
#include "share/SPXVomoError.h"
#include "share/SPXVomoFriendListContainer.h"
#include "share/SPXVomoItem.h"

namespace {

// Stored names, spelled as the stored data has them.
constexpr const char* kProfileEtagKey = "vomo_profile_etag";
constexpr const char* kFriendsListEtagKey = "vomo_frinds_list_etag";

// Passing nullopt removes the stored tag rather than keeping the old one, so the next load goes
// out without If-None-Match and asks for the full data.
void storeEtag(const char* key, const std::optional<std::string>& etag) {
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    if (etag)
        defaults.setObject(platform::foundation::Value(*etag), key);
    else
        defaults.removeObjectForKey(key);
    defaults.synchronize();
}

}  // namespace

std::shared_ptr<SPXVomoNetworkManager> SPXVomoNetworkManager::sharedManager() {
    // One object made once serves every caller.
    static const std::shared_ptr<SPXVomoNetworkManager> shared = std::make_shared<SPXVomoNetworkManager>();
    return shared;
}

void SPXVomoNetworkManager::setProfileEtag(const std::optional<std::string>& etag) {
    storeEtag(kProfileEtagKey, etag);
}

void SPXVomoNetworkManager::setFriendsListEtag(const std::optional<std::string>& etag) {
    storeEtag(kFriendsListEtagKey, etag);
}

void SPXVomoNetworkManager::setAccessToken(const std::optional<std::string>& token) {
    std::lock_guard lock(mutex_);
    accessToken_ = token;
}

// Returns a copy made under the lock, so the caller's value stays valid when setAccessToken
// replaces the token afterwards.
std::optional<std::string> SPXVomoNetworkManager::accessToken() const {
    std::lock_guard lock(mutex_);
    return accessToken_;
}

namespace {

using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::Value;
using platform::net::HTTPRequestOperation;

// A stored value of another kind than text counts as no tag, which makes the load unconditional.
std::optional<std::string> storedEtag(const char* key) {
    const auto value = platform::foundation::UserDefaults::standardUserDefaults().objectForKey(key);
    if (value && value->isString()) return *value->asString();
    return std::nullopt;
}

// The status of a failed operation, 0 without an answer.
int statusOf(const HTTPRequestOperation* operation) {
    // The null check matters: request reports failures that happen before an operation exists with
    // a null operation.
    if (!operation) return 0;
    const auto response = operation->response();
    return response ? response->statusCode() : 0;
}

// An answer without the header gives nullopt, and the etag setters then clear the stored tag. A
// tag from an older answer is thus never paired with newly saved data.
std::optional<std::string> etagOf(const HTTPRequestOperation& operation) {
    const auto response = operation.response();
    if (!response) return std::nullopt;
    const auto& headers = response->allHeaderFields();
    const auto found = headers.find("ETag");
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

// The "locale" of a send: the application's language, "-", the device locale's country.
std::string sendLocale() {
    // Language "ja" with country "JP" gives "ja-JP"; without a country the dash stays, as in
    // "ja-".
    return SPXSettings::getQBLanguageCode() + "-" + platform::foundation::Locale::currentLocale().countryCode().value_or("");
}

}  // namespace

// The common path of the content-server calls. The received callback is called unchecked and must
// be set, while failed may be empty. When the address or the request cannot be built, failed runs
// before this method returns and gets a null operation, so callers must be ready for both.
void SPXVomoNetworkManager::request(const std::string& method, const std::string& path,
                                    const std::optional<Dictionary>& body, const char* etagKey,
                                    std::function<void(HTTPRequestOperation&, const Value&)> received,
                                    std::function<void(HTTPRequestOperation*, const Error&)> failed) {
    const auto base = platform::foundation::URL::URLWithString(platform::net::ServerConfiguration::current().secureContentServer);
    if (!base) {
        if (failed) failed(nullptr, Error(platform::foundation::kURLErrorDomain, -1000));
        return;
    }
    platform::net::HTTPClient client(*base);
    client.setDefaultHeader("Accept", "application/json");
    client.setDefaultHeader("User-Agent", SPXClientOperation::userAgent());
    // An empty value leaves the header out.
    client.setDefaultHeader("x-ztk", accessToken().value_or(""));
    // Calls that pass no etagKey, such as the posts, never become conditional.
    client.setDefaultHeader("If-None-Match", etagKey ? storedEtag(etagKey).value_or("") : "");
    Error error;
    auto built = client.requestWithMethod_URLString_parameters_error(method, path, body, &error);
    if (!built) {
        if (failed) failed(nullptr, error);
        return;
    }
    auto operation = client.HTTPRequestOperationWithRequest_success_failure(
        *built,
        [received, failed](HTTPRequestOperation& operation, const std::optional<Value>& answer) {
            // An answer that is not an object reads as an empty one.
            const Value object = answer && answer->isDictionary() ? *answer : Value(Dictionary{});
            // The server can report an error inside an answer the HTTP layer counts as a success.
            // It is turned into a failure here, before received can read a result from it. The
            // operation is passed along so that the failure callback can still look at the status.
            if (!object["error"].isNull()) {
                if (failed) failed(&operation, SPXVomoError(object["error"]));
                return;
            }
            received(operation, object);
        },
        [failed](HTTPRequestOperation* operation, const Error& error) {
            if (failed) failed(operation, error);
        });
    client.enqueue(operation);
}

void SPXVomoNetworkManager::requestProfileWithSuccess_failure(std::function<void(std::shared_ptr<SPXVomoItem>)> success,
                                                               Failure failure) {
    // The callback holds this reference, so the manager lives until the answer has been handled.
    // It requires the manager to be owned by a shared_ptr, as the one from sharedManager is.
    auto self = std::static_pointer_cast<SPXVomoNetworkManager>(shared_from_this());
    request(
        "GET", "/vomo/profile", std::nullopt, kProfileEtagKey,
        [self, success](HTTPRequestOperation& operation, const Value& answer) {
            auto profile = std::make_shared<SPXVomoItem>(answer["result"], SPXVomoItem::kProfile);
            // The tag is stored only when the profile was saved. Otherwise the server could later
            // answer 304 for data that is not in the archive, and the caller would have nothing to
            // show.
            if (SPXDataManager::sharedManager()->saveProfile(profile)) self->setProfileEtag(etagOf(operation));
            if (success) success(profile);
        },
        [success, failure](HTTPRequestOperation* operation, const Error& error) {
            // A 304 arrives on the failure path but means the archived profile is still current,
            // so success gets nullptr and the caller keeps what it has. Errors in the server's own
            // domain stay failures, whatever the status.
            if (statusOf(operation) == 304 && error.domain != SPXVomoError::kServerDomain) {
                if (success) success(nullptr);
            } else if (failure) {
                failure(error);
            }
        });
}

void SPXVomoNetworkManager::requestVomoFriendsListWithSuccess_failure(
    std::function<void(std::shared_ptr<SPXVomoFriendListContainer>)> success, Failure failure) {
    auto self = std::static_pointer_cast<SPXVomoNetworkManager>(shared_from_this());
    request(
        "GET", "/vomo/friends", std::nullopt, kFriendsListEtagKey,
        [self, success](HTTPRequestOperation& operation, const Value& answer) {
            auto container = std::make_shared<SPXVomoFriendListContainer>(answer["result"]);
            // Same order as for the profile: save first, then the tag, so that the tag describes a
            // list that is really in the archive.
            if (SPXDataManager::sharedManager()->saveFriendsList(container)) self->setFriendsListEtag(etagOf(operation));
            if (success) success(container);
        },
        [success, failure](HTTPRequestOperation* operation, const Error& error) {
            // Here too nullptr means "unchanged", not "no friends"; callers must not clear their
            // list on it.
            if (statusOf(operation) == 304 && error.domain != SPXVomoError::kServerDomain) {
                if (success) success(nullptr);
            } else if (failure) {
                failure(error);
            }
        });
}

void SPXVomoNetworkManager::sendStickerToVomoWithOid_targetMid_vomoItemType_invitation(
    const std::string& oid, const std::string& targetMid, std::int32_t itemType, bool invitation,
    std::function<void(const Value&, bool)> success, Failure failure) {
    const std::string device = UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier();
    const Dictionary body{{"toMid", Value(targetMid)}, {"oid", Value(oid)},       {"invite", Value(invitation)},
                          {"deviceId", Value(device)}, {"locale", Value(sendLocale())}, {"sno", Value(device)}};
    // Only kFriend takes the F path. Every other type, kProfile included, goes to the G path, so
    // the caller has to sort out the profile row beforehand.
    const std::string path = itemType == SPXVomoItem::kFriend ? "/vomo/message/image/F" : "/vomo/message/image/G";
    request(
        "POST", path, body, nullptr,
        [success](HTTPRequestOperation&, const Value& answer) {
            // An answer without "invited" counts as invited, whatever the request asked for; only
            // a value that reads as false reports that no invitation went out.
            const Value& invited = answer["invited"];
            if (success) success(answer, invited.isNull() ? true : invited.boolValue());
        },
        [failure](HTTPRequestOperation*, const Error& error) {
            if (failure) failure(error);
        });
}

void SPXVomoNetworkManager::sendStickerToTimeLineWithOid_message(const std::string& oid, const std::string& message,
                                                                 std::function<void(const Value&)> success, Failure failure) {
    // No etagKey is passed, and success receives the whole answer object, not just its "result".
    request(
        "POST", "/vomo/timeline", Dictionary{{"oid", Value(oid)}, {"message", Value(message)}}, nullptr,
        [success](HTTPRequestOperation&, const Value& answer) {
            if (success) success(answer);
        },
        [failure](HTTPRequestOperation*, const Error& error) {
            if (failure) failure(error);
        });
}

namespace {

// The same constant goes into the Content-Type header and the body. If the two differed, the store
// could not split the form into its parts.
constexpr const char* kUploadBoundary = "----SnaporaObjectStoreBoundary";

void appendText(platform::foundation::Data& body, std::string_view text) { body.insert(body.end(), text.begin(), text.end()); }

// The upload's form: the JSON parameters, then the photo as a plain field (no file name, no
// part type), as the object store reads it.
platform::foundation::Data uploadBody(const platform::foundation::Data& jpeg) {
    const Value params(Dictionary{{"name", Value("snaporaImage.jpg")}, {"ver", Value("2.0")}, {"type", Value("image")},
                                  {"quality", Value("80")}});
    const auto paramsText = platform::foundation::JSONSerialization::stringWithValue(params);
    platform::foundation::Data body;
    // The blank line after the part's header ends that header; what follows is content, up to the
    // next boundary.
    appendText(body, std::string("--") + kUploadBoundary + "\r\nContent-Disposition: form-data; name=\"params\"\r\n\r\n");
    if (paramsText) body.insert(body.end(), paramsText->begin(), paramsText->end());
    // The leading line break belongs to the boundary, not to the parameters before it. The same
    // holds for the closing boundary, so the photo's bytes arrive without an added line end.
    appendText(body, std::string("\r\n--") + kUploadBoundary +
                         "\r\nContent-Disposition: form-data; name=\"snaporaImage.jpg\"\r\n\r\n");
    body.insert(body.end(), jpeg.begin(), jpeg.end());
    // The two dashes after the boundary mark the end of the form.
    appendText(body, std::string("\r\n--") + kUploadBoundary + "--\r\n");
    return body;
}

}  // namespace

// Makes the last part of the upload address: mid "u1" gives "u1tffffffff". This is not the id to
// send to friends; that one comes from the store's answer.
std::string SPXVomoNetworkManager::createOID(const std::string& mid) { return mid + "t" + "ffffffff"; }

void SPXVomoNetworkManager::sendToOBS(const platform::graphics::Image& image, std::function<void(const std::string&)> success,
                                      Failure failure) {
    auto client = SPXVomoClient::sharedVomoClient();
    // Without the kit's configuration there is no login, so no upload: the store's refusal.
    if (!client) {
        if (failure) failure(SPXVomoError(SPXVomoError::kObjectStoreDomain, 403));
        return;
    }
    // The upload uses the messenger client's token, not the accessToken_ that the content-server
    // calls send. Both values are read now, so a login change after this point does not affect an
    // upload already started.
    sendToOBS_mid_token(image, client->vomoAdapter()->MID(), client->accessToken(), std::move(success), std::move(failure));
}

void SPXVomoNetworkManager::sendToOBS_mid_token(const platform::graphics::Image& image, const std::optional<std::string>& mid,
                                                const std::optional<std::string>& token,
                                                std::function<void(const std::string&)> success, Failure failure) {
    // Wraps the optional callback, so each check below can report and leave in one statement even
    // when no failure callback was given.
    const auto fail = [failure](const Error& error) {
        if (failure) failure(error);
    };
    // The mid forms part of the upload address, so without one the upload is refused before the
    // photo is encoded, with the same error as a 403 from the store.
    if (!mid || mid->empty()) return fail(SPXVomoError(SPXVomoError::kObjectStoreDomain, 403));
    const auto jpeg = platform::graphics::imageJPEGRepresentation(image, 0.8f);
    if (!jpeg) return fail(Error(platform::foundation::kCocoaErrorDomain, 512));
    const auto& configuration = platform::net::ServerConfiguration::current();
    // Always the secure address: the upload carries the token and the photo.
    const auto url = platform::foundation::URL::URLWithString(configuration.vomoObjectStoreServer + "/r/cp/" +
                                                             configuration.vomoObjectStoreServiceId + "/" + createOID(*mid));
    if (!url) return fail(Error(platform::foundation::kURLErrorDomain, platform::net::kURLErrorBadURL));
    platform::net::URLRequest request(*url);
    request.setHTTPMethod("POST");
    request.setValue_forHTTPHeaderField(std::string("multipart/form-data; boundary=") + kUploadBoundary, "Content-Type");
    request.setValue_forHTTPHeaderField(SPXClientOperation::userAgent(), "User-Agent");
    // A missing token does not stop the upload; the header is left out and the store decides.
    if (token) request.setValue_forHTTPHeaderField(*token, "X-Vomo-ChannelToken");
    request.setHTTPBody(uploadBody(*jpeg));

    platform::net::HTTPClient http(*url);
    auto operation = http.HTTPRequestOperationWithRequest_success_failure(
        request,
        [success, fail](HTTPRequestOperation& operation, const std::optional<Value>&) {
            const auto response = operation.response();
            // Without a response an empty header set stands in, so the lookup below fails in the
            // normal way. The reference keeps the temporary alive to the end of the callback.
            const auto& headers = response ? response->allHeaderFields() : platform::net::HTTPHeaderFields{};
            const auto found = headers.find("x-obs-oid");
            // An accepted upload without an object id is still a failure, because there would be
            // nothing to name in the message that follows.
            if (found == headers.end()) return fail(SPXVomoError(SPXVomoError::kObjectStoreDomain, SPXVomoError::kMissingObjectIdCode));
            if (success) success(found->second);
        },
        [fail](HTTPRequestOperation* operation, const Error& error) {
            // After a cancelled upload neither callback runs, so a caller must not count on one of
            // them to end its waiting state.
            if (error.domain == platform::foundation::kURLErrorDomain && error.code == platform::net::kURLErrorCancelled) return;
            const int status = statusOf(operation);
            // These two statuses become object store errors that carry the status as their code,
            // so callers can tell a refusal from a network failure. Other errors pass through
            // unchanged.
            if (status == 400 || status == 403) return fail(SPXVomoError(SPXVomoError::kObjectStoreDomain, status));
            fail(error);
        });
    http.enqueue(operation);
}
