#include <gtest/gtest.h>

#include "platform/foundation/UserDefaults.h"
#include "share/SPXVomoNetworkManager.h"

using platform::foundation::UserDefaults;

namespace {

// Each setter must write its own key (spelled as stored) and reach the disk at once: the
// defaults are forgotten in memory before every read.
TEST(SPXVomoNetworkManagerTest, EtagsAreStoredUnderTheirOwnKeysAndSynchronised) {
    auto manager = SPXVomoNetworkManager::sharedManager();
    ASSERT_EQ(manager, SPXVomoNetworkManager::sharedManager());

    manager->setProfileEtag("\"profile-1\"");
    manager->setFriendsListEtag("\"friends-1\"");
    UserDefaults::resetForTesting();
    auto& defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.stringForKey("vomo_profile_etag"), "\"profile-1\"");
    EXPECT_EQ(defaults.stringForKey("vomo_frinds_list_etag"), "\"friends-1\"");

    manager->setProfileEtag(std::nullopt);
    UserDefaults::resetForTesting();
    EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey("vomo_profile_etag"), std::nullopt);
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("vomo_frinds_list_etag"), "\"friends-1\"");

    manager->setFriendsListEtag(std::nullopt);
    UserDefaults::resetForTesting();
    EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey("vomo_frinds_list_etag"), std::nullopt);
}

}  // namespace
