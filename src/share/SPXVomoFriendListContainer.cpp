/*
 * Turns the friends answer into two lists of shared records and derives the search and recent
 * lists from them by name or member id. The derived lists copy pointers, not records, so a change
 * to a record shows in each list that holds it. Archiving writes only the source lists and the
 * interval, and registerClass must have run before such an archive is read back.
 */
#include "share/SPXVomoFriendListContainer.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/StringCompare.h"

using platform::foundation::Value;

namespace {

constexpr const char* kClassName = "SPXVomoFriendListContainer";

SPXVomoFriendListContainer::Items recordsOf(const Value& list, std::int32_t type) {
    SPXVomoFriendListContainer::Items records;
    const auto* items = list["items"].asArray();
    if (!items) return records;
    for (const auto& element : *items) {
        if (!element.isDictionary()) continue;
        auto item = std::make_shared<SPXVomoItem>(element, type);
        // The row is the count of records kept so far, so skipped elements leave no gap: a
        // dictionary, a number and a dictionary give rows 0 and 1.
        item->indexPath = platform::ui::IndexPath(type, static_cast<std::int64_t>(records.size()));
        records.push_back(std::move(item));
    }
    return records;
}

SPXVomoFriendListContainer::Items matching(const SPXVomoFriendListContainer::Items& list, std::string_view text) {
    SPXVomoFriendListContainer::Items found;
    for (const auto& item : list) {
        // A record without a name never matches.
        if (item->name && platform::foundation::containsIgnoringCaseAndDiacritics(*item->name, text)) found.push_back(item);
    }
    return found;
}

}  // namespace

SPXVomoFriendListContainer::SPXVomoFriendListContainer(const Value& result) {
    friendList = recordsOf(result["friends"], SPXVomoItem::kFriend);
    groupList = recordsOf(result["groups"], SPXVomoItem::kGroup);
    invitationInterval = result["invitationInterval"].isNumber() ? result["invitationInterval"].integerValue() : 0;
}

void SPXVomoFriendListContainer::generateSearchedFriendsListWithKeywork(std::string_view text) {
    searchedFriendsList = matching(friendList, text);
}

void SPXVomoFriendListContainer::generateSearchedGroupListWithKeywork(std::string_view text) {
    searchedGroupList = matching(groupList, text);
}

std::shared_ptr<SPXVomoItem> SPXVomoFriendListContainer::getVomoItemWithMid(const std::string& mid, const Items& list) {
    for (const auto& item : list) {
        if (item->mid && *item->mid == mid) return item;
    }
    return nullptr;
}

void SPXVomoFriendListContainer::generateRecentListWithMids(const std::vector<std::string>& mids) {
    Items recent;
    for (const auto& mid : mids) {
        auto item = getVomoItemWithMid(mid, friendList);
        if (!item) item = getVomoItemWithMid(mid, groupList);
        if (item) recent.push_back(std::move(item));
    }
    // Set even when no id was found, so the list is then present but empty.
    recentList = std::move(recent);
}

void SPXVomoFriendListContainer::addRecentListWithMid(const std::string& mid) {
    auto target = getVomoItemWithMid(mid, friendList);
    if (!target) target = getVomoItemWithMid(mid, groupList);
    // Leaving before the list is created keeps an absent recent list absent for an unknown id.
    if (!target) return;
    if (!recentList) recentList.emplace();
    auto& recent = *recentList;
    const auto held = std::find_if(recent.begin(), recent.end(),
                                   [&](const auto& item) { return item->mid && *item->mid == mid; });
    if (held != recent.end()) {
        // The erase drops only the list's pointer; target still holds the record that goes to the
        // front.
        recent.erase(held);
        recent.insert(recent.begin(), target);
        return;
    }
    recent.insert(recent.begin(), target);
    // With 20 held, the insert makes 21 and the last one goes.
    if (recent.size() > kMaxRecent) recent.pop_back();
}

std::string SPXVomoFriendListContainer::archiveClassName() const { return kClassName; }

void SPXVomoFriendListContainer::encodeWithCoder(platform::foundation::Coder& coder) const {
    // The keys must stay the same as those registerClass reads, or the lists come back empty and
    // the interval 0.
    coder.encodeObjects_forKey(friendList, "friendList");
    coder.encodeObjects_forKey(groupList, "groupList");
    coder.encodeObject_forKey(Value(invitationInterval), "invitationInterval");
}

void SPXVomoFriendListContainer::registerClass() {
    // The lists are made of these records, so their class has to be known to the unarchiver as
    // well.
    SPXVomoItem::registerClass();
    static std::once_flag once;
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass(kClassName, [](platform::foundation::Decoder& decoder) {
            auto container = std::make_shared<SPXVomoFriendListContainer>();
            // A record that could not be read is left out rather than kept as a hole.
            const auto records = [&](std::string_view key) {
                Items items = decoder.decodeArrayOfClass_forKey<SPXVomoItem>(key).value_or(Items{});
                // matching and getVomoItemWithMid dereference each record unchecked, so a null
                // left here would crash them.
                std::erase(items, nullptr);
                return items;
            };
            container->friendList = records("friendList");
            container->groupList = records("groupList");
            // A missing interval or one that is not a number leaves the default 0.
            if (auto interval = decoder.decodeObjectForKey("invitationInterval"); interval && interval->isNumber()) {
                container->invitationInterval = interval->integerValue();
            }
            return std::static_pointer_cast<platform::foundation::Codable>(container);
        });
    });
}
