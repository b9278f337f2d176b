#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"

// SPXVomoNetworkManager: the messenger network manager of the process. It keeps the ETags that
// make the profile and friends-list requests conditional; each lives in the standard user
// defaults and is written to disk at once, so a stored ETag never outlives its archive across
// a crash. The data manager clears them when it cannot read the matching archive. It also
// holds the messenger access token its requests carry.
// Any thread (the user defaults are thread-safe; the token has its own lock).
// Tests: tests/share/SPXVomoNetworkManagerTest.cpp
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

private:
    mutable std::mutex mutex_;
    std::optional<std::string> accessToken_;
};
