// SPXVomoNetworkManager: the messenger network manager of the process. It keeps the ETags that
// make the profile and friends-list requests conditional; each lives in the standard user
// defaults and is written to disk at once, so a stored ETag never outlives its archive across
// a crash. The data manager clears them when it cannot read the matching archive. It also
// holds the messenger access token its requests carry.
//
// It is the client of the content server's messenger API (the secure content server's
// "/vomo/..." paths, JSON both ways, "Accept: application/json", the token as "x-ztk" and the
// content client's User-Agent): the profile and the friends list, each conditional on its
// ETag and archived through the data manager (the ETag is stored only once the archive is
// written; a 304 answers nothing and the caller reads the archive), and the sends of an
// uploaded photo to a friend, a group or the timeline. An answer's "error" becomes an
// SPXVomoError; a transport failure or another status reaches the failure block unchanged.
// Blocks run on the main queue.
// Any thread (the user defaults are thread-safe; the token has its own lock).
// Tests: tests/share/SPXVomoNetworkManagerTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform::graphics {
class Image;
}
namespace platform::net {
class HTTPRequestOperation;
}
class SPXVomoFriendListContainer;
class SPXVomoItem;

class SPXVomoNetworkManager : public platform::foundation::Object {
public:
    // The one manager of the process.
    static std::shared_ptr<SPXVomoNetworkManager> sharedManager();

    // Stores the ETag sent with the next profile request ("vomo_profile_etag"); nullopt removes
    // it. Synchronises the user defaults at once.
    void setProfileEtag(const std::optional<std::string>& etag);
    // The same for the friends list ("vomo_frinds_list_etag").
    void setFriendsListEtag(const std::optional<std::string>& etag);

    // The messenger access token sent with every request of this API ("X-Vomo-ChannelToken");
    // nullopt sends none. Kept by the login session in step with the kit's token.
    void setAccessToken(const std::optional<std::string>& token);
    std::optional<std::string> accessToken() const;

    using Failure = std::function<void(const platform::foundation::Error&)>;

    // GET "/vomo/profile"; success with the user's profile record, or nullptr after a 304.
    void requestProfileWithSuccess_failure(std::function<void(std::shared_ptr<SPXVomoItem>)> success, Failure failure);
    // GET "/vomo/friends"; success with the friends and groups, or nullptr after a 304.
    void requestVomoFriendsListWithSuccess_failure(std::function<void(std::shared_ptr<SPXVomoFriendListContainer>)> success,
                                                   Failure failure);
    // POST "/vomo/message/image/F" for a friend (item type 3), ".../G" otherwise; success with
    // the answer and whether an invitation went out ("invited", YES when the answer has none).
    void sendStickerToVomoWithOid_targetMid_vomoItemType_invitation(
        const std::string& oid, const std::string& targetMid, std::int32_t itemType, bool invitation,
        std::function<void(const platform::foundation::Value&, bool)> success, Failure failure);
    // Uploads the photo (JPEG at quality 0.8) to the object store as the logged-in user's one
    // object "<mid>tffffffff", so each upload replaces the last: a multipart POST to
    // "/r/cp/<service id>/<object id>" with the fields "params" (the upload's JSON parameters)
    // and "snaporaImage.jpg", the session's token as "X-Vomo-ChannelToken". Success with the
    // answer's "x-obs-oid"; its absence fails with errorDomainOBS 499, a 400 or 403 with that
    // code (403 also without a login); a cancelled upload calls neither block.
    void sendToOBS(const platform::graphics::Image& image, std::function<void(const std::string&)> success, Failure failure);
    // The same for a given member id and token (the login session's, above).
    void sendToOBS_mid_token(const platform::graphics::Image& image, const std::optional<std::string>& mid,
                             const std::optional<std::string>& token, std::function<void(const std::string&)> success,
                             Failure failure);
    // The object id of the user's uploads.
    static std::string createOID(const std::string& mid);

    // POST "/vomo/timeline" with the object id and message.
    void sendStickerToTimeLineWithOid_message(const std::string& oid, const std::string& message,
                                              std::function<void(const platform::foundation::Value&)> success,
                                              Failure failure);

private:
    // Sends one API request with the headers as they are now ("If-None-Match" from etagKey, or
    // none); `received` gets a 2xx answer without "error" (an answer that is no object reads as
    // {}), `failed` everything else.
    void request(const std::string& method, const std::string& path,
                 const std::optional<platform::foundation::Dictionary>& body, const char* etagKey,
                 std::function<void(platform::net::HTTPRequestOperation&, const platform::foundation::Value&)> received,
                 std::function<void(platform::net::HTTPRequestOperation*, const platform::foundation::Error&)> failed);

    mutable std::mutex mutex_;
    std::optional<std::string> accessToken_;
};
