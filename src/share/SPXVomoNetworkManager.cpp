#include "share/SPXVomoNetworkManager.h"

#include "platform/foundation/UserDefaults.h"

namespace {

// Stored names, spelled as the stored data has them.
constexpr const char* kProfileEtagKey = "vomo_profile_etag";
constexpr const char* kFriendsListEtagKey = "vomo_frinds_list_etag";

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

std::optional<std::string> SPXVomoNetworkManager::accessToken() const {
    std::lock_guard lock(mutex_);
    return accessToken_;
}
