// SPXVomoFriendListContainer: the user's messenger friends and groups in server order, the lists
// derived from them (the last search's matches, the recently sent targets, most recent first)
// and the server's invitation interval in days. The derived lists hold the same record objects
// as the friend and group lists. Archived under the class name "SPXVomoFriendListContainer"
// with the friends, groups and interval only; the derived lists come back absent.
// Main thread.
// Tests: tests/share/SPXVomoFriendRecordsTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "share/SPXVomoItem.h"

class SPXVomoFriendListContainer : public platform::foundation::Object, public platform::foundation::Codable {
public:
    using Items = std::vector<std::shared_ptr<SPXVomoItem>>;

    // The most recently sent targets kept.
    static constexpr std::size_t kMaxRecent = 20;

    SPXVomoFriendListContainer() = default;
    // The "result" of the friends request: "friends" -> "items" (item type 3, section 3) and
    // "groups" -> "items" (item type 2, section 2), each row its position in the list, and
    // "invitationInterval" (0 when missing). A "friends" or "groups" value without an "items"
    // array gives an empty list; an element that is not a dictionary is skipped.
    explicit SPXVomoFriendListContainer(const platform::foundation::Value& result);

    Items friendList;
    Items groupList;
    std::optional<Items> recentList;
    std::optional<Items> searchedFriendsList;
    std::optional<Items> searchedGroupList;
    std::int64_t invitationInterval = 0;

    // Replace the search list with the friends (groups) whose name contains the text, case and
    // accents ignored, in list order; empty when nothing matches.
    void generateSearchedFriendsListWithKeywork(std::string_view text);
    void generateSearchedGroupListWithKeywork(std::string_view text);

    // Replaces the recent list with the records of the given member ids in their order: the
    // friend with that id, else the group, else nothing.
    void generateRecentListWithMids(const std::vector<std::string>& mids);
    // Puts the friend or group with the id at the front of the recent list: moved when it is
    // there, else inserted, dropping the oldest beyond kMaxRecent. An unknown id changes nothing.
    void addRecentListWithMid(const std::string& mid);

    // The first record of the list with the member id, or nullptr.
    static std::shared_ptr<SPXVomoItem> getVomoItemWithMid(const std::string& mid, const Items& list);

    std::string archiveClassName() const override;
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    // Registers this class and SPXVomoItem with the keyed unarchiver (idempotent).
    static void registerClass();
};
