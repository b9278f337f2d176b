// SPXDataManager's messenger archives: the profile and the friends list, archived in Documents.
// The record classes are registered before the first archive is read; an archive that cannot be
// read clears the matching ETag of the messenger network manager, so that its next request is
// unconditional.
#include "foundation/SPXDataManager.h"

#include "platform/foundation/Codable.h"
#include "share/SPXVomoFriendListContainer.h"
#include "share/SPXVomoNetworkManager.h"

namespace {

constexpr const char* kProfileArchive = "vomo_profile.ser";
constexpr const char* kFriendsListArchive = "vomo_friends_list.ser";

}  // namespace

bool SPXDataManager::saveProfile(const std::shared_ptr<platform::foundation::Codable>& profile) {
    return saveArchive(profile, kProfileArchive);
}

bool SPXDataManager::saveFriendsList(const std::shared_ptr<platform::foundation::Codable>& friendsList) {
    return saveArchive(friendsList, kFriendsListArchive);
}

std::shared_ptr<platform::foundation::Codable> SPXDataManager::loadProfile() {
    SPXVomoFriendListContainer::registerClass();
    return loadArchive(kProfileArchive, [] { SPXVomoNetworkManager::sharedManager()->setProfileEtag(std::nullopt); });
}

std::shared_ptr<platform::foundation::Codable> SPXDataManager::loadFriendsList() {
    SPXVomoFriendListContainer::registerClass();
    return loadArchive(kFriendsListArchive,
                       [] { SPXVomoNetworkManager::sharedManager()->setFriendsListEtag(std::nullopt); });
}
