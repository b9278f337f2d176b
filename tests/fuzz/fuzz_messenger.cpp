// Feeds arbitrary bytes as a messenger service answer, read as the share page reads the profile
// and the friends list: the JSON body's "result" turned into the profile record and the friend and
// group lists, searched, made into a recent list, then archived as the friends cache is and read
// back. Nothing may crash whatever shape the answer has, and the cache must read back the lists
// it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "share/SPXVomoFriendListContainer.h"
#include "share/SPXVomoItem.h"

using namespace platform::foundation;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SPXVomoFriendListContainer::registerClass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto answer = JSONSerialization::JSONObjectWithData(text);
    if (!answer) return 0;
    const Value& result = (*answer)["result"];

    const SPXVomoItem profile(result, SPXVomoItem::kProfile);
    (void)profile.copy();

    SPXVomoFriendListContainer container(result);
    // Search by a piece of the first name (any cut, even inside a character) and by the raw bytes.
    std::vector<std::string> mids;
    for (const auto* list : {&container.friendList, &container.groupList}) {
        for (const auto& item : *list) {
            if (item->mid) mids.push_back(*item->mid);
        }
    }
    if (!container.friendList.empty() && container.friendList.front()->name) {
        const std::string& name = *container.friendList.front()->name;
        container.generateSearchedFriendsListWithKeywork(std::string_view(name).substr(name.size() / 2));
    }
    container.generateSearchedGroupListWithKeywork(text.substr(0, 16));
    container.generateRecentListWithMids(std::vector<std::string>(mids.rbegin(), mids.rend()));
    // A known member sent to comes first in the recent list.
    for (const auto& mid : mids) {
        container.addRecentListWithMid(mid);
        if (!container.recentList || container.recentList->empty() || container.recentList->front()->mid != mid) std::abort();
    }

    const Data archived = KeyedArchiver::archivedDataWithRootObject(container);
    const auto decoded = KeyedUnarchiver::unarchiveObjectWithData(archived);
    const auto* back = dynamic_cast<const SPXVomoFriendListContainer*>(decoded.get());
    if (!back || back->friendList.size() != container.friendList.size() || back->groupList.size() != container.groupList.size() ||
        back->invitationInterval != container.invitationInterval) {
        std::abort();
    }
    return 0;
}
