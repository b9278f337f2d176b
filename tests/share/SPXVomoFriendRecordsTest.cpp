/*
 * Checks how server answers become friend, group and profile records, and how those records
 * survive archiving. Small builders make answers in the server's nested layout; a container turns
 * them into friend and group lists, and the search and recent lists are then derived from these
 * two. Derived lists are optional: unset means never generated, while an empty one means that
 * nothing matched. Archiving keeps the two source lists and the interval but drops the derived
 * lists and the state of each row's button. Thumbnail addresses depend on the screen scale, which
 * is a process-wide setting that the fixture restores after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "foundation/SPXDataManager.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Value.h"
#include "share/SPXVomoFriendListContainer.h"
#include "share/SPXVomoItem.h"

using platform::foundation::Array;
using platform::foundation::DeviceProfile;
using platform::foundation::Dictionary;
using platform::foundation::KeyedArchiver;
using platform::foundation::KeyedUnarchiver;
using platform::foundation::Value;
using platform::ui::IndexPath;

namespace {

// A null picture leaves the key out, whereas an empty text is stored as it is. The tests can
// therefore tell a missing picture from an empty one.
Value record(const std::string& name, const std::string& mid, Value used = Value("N"), Value picture = Value()) {
    Dictionary d{{"name", Value(name)}, {"mid", Value(mid)}, {"usedType", used}};
    if (!picture.isNull()) d["thumbnailUrl"] = picture;
    return Value(d);
}

// Each list sits under its own "items" key inside "friends" or "groups". Passing a null interval
// leaves that key out.
Value friendsResult(const Array& friends, const Array& groups, Value interval = Value(7)) {
    Dictionary result{{"friends", Value(Dictionary{{"items", Value(friends)}})},
                      {"groups", Value(Dictionary{{"items", Value(groups)}})}};
    if (!interval.isNull()) result["invitationInterval"] = interval;
    return Value(result);
}

std::vector<std::string> midsOf(const SPXVomoFriendListContainer::Items& items) {
    // A record without a mid is listed as "?", so it shows up in a comparison instead of silently
    // shortening the list.
    std::vector<std::string> mids;
    for (const auto& item : items) mids.push_back(item->mid.value_or("?"));
    return mids;
}

// Archives an object and reads it back as T. The classes are registered on each call, before
// anything is read, because the unarchiver has to find them by name. The cast gives null when the
// data cannot be read or holds another type, so callers check the pointer before using it.
template <class T>
std::shared_ptr<T> roundTrip(const platform::foundation::Codable& object) {
    SPXVomoFriendListContainer::registerClass();
    const auto data = KeyedArchiver::archivedDataWithRootObject(object);
    EXPECT_FALSE(data.empty());
    return std::dynamic_pointer_cast<T>(KeyedUnarchiver::unarchiveObjectWithData(data));
}

class SPXVomoFriendRecordsTest : public ::testing::Test {
protected:
    // The profile override is global. Left in place, a 3x screen from one test would change the
    // thumbnail sizes in the next.
    void TearDown() override { DeviceProfile::resetForTesting(); }
};

TEST_F(SPXVomoFriendRecordsTest, ServerRecordsGiveTheirFieldsAndAThumbnailAddressForTheScreen) {
    // The thumbnail side is 50 times the screen scale: 2 gives 100x100 and 3 gives 150x150. An
    // empty picture gives no address rather than a bare size suffix. Only the text "U" marks a
    // user; the number 1 or a missing value does not.
    const struct {
        const char* note;
        Value record;
        double scale;
        std::optional<std::string> thumb;
        bool used;
    } cases[] = {
        {"empty picture, user", record("A", "u1", Value("U"), Value("")), 2, std::nullopt, true},
        {"picture at 2x", record("B", "u2", Value("N"), Value("http://p/x")), 2, "http://p/x/r.100x100", false},
        {"picture at 3x", record("B", "u2", Value("N"), Value("http://p/x")), 3, "http://p/x/r.150x150", false},
        {"usedType as a number", record("C", "u3", Value(1)), 2, std::nullopt, false},
        {"no usedType", Value(Dictionary{{"mid", Value("u4")}}), 2, std::nullopt, false},
    };
    for (const auto& c : cases) {
        DeviceProfile profile;
        profile.screenScale = c.scale;
        // The override has to come before the record is built, since the thumbnail address is
        // worked out then and kept in a field.
        DeviceProfile::overrideForTesting(profile);
        SPXVomoItem item(c.record, SPXVomoItem::kFriend);
        EXPECT_EQ(item.thumbUrl, c.thumb) << c.note;
        EXPECT_EQ(item.usedType, c.used) << c.note;
        EXPECT_EQ(item.itemType, SPXVomoItem::kFriend) << c.note;
        EXPECT_EQ(item.mid, c.record["mid"].stringValue()) << c.note;
        // The row states do not come from the server: a new record starts with state 0 and its
        // button enabled.
        EXPECT_EQ(item.sendStatusType, 0);
        EXPECT_TRUE(item.buttonEnable);
    }
    // A name that is not a text is left empty rather than turned into one.
    SPXVomoItem odd(Value(Dictionary{{"name", Value(12)}, {"mid", Value("u5")}}), SPXVomoItem::kGroup);
    EXPECT_EQ(odd.name, std::nullopt);
}

TEST_F(SPXVomoFriendRecordsTest, ArchivedRecordKeepsItsDataAndResetsTheRowStates) {
    SPXVomoItem item(record("Ann", "u1", Value("U"), Value("http://p/ann")), SPXVomoItem::kFriend);
    // These values all differ from a new record's defaults, so the checks below can tell a kept
    // value from a reset one.
    item.indexPath = IndexPath(3, 4);
    item.sendStatusType = 2;
    item.buttonStatusType = 1;
    item.buttonEnable = false;

    // A copy in memory keeps the row states, unlike the archive further down.
    const auto copy = item.copy();
    EXPECT_EQ(copy->sendStatusType, 2);
    EXPECT_EQ(copy->buttonStatusType, 1);
    EXPECT_FALSE(copy->buttonEnable);
    EXPECT_EQ(copy->indexPath, IndexPath(3, 4));

    const auto back = roundTrip<SPXVomoItem>(item);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "Ann");
    EXPECT_EQ(back->mid, "u1");
    EXPECT_TRUE(back->usedType);
    EXPECT_EQ(back->imageUrl, "http://p/ann");
    // No scale is overridden in this test, and the size matches the 2x case above.
    EXPECT_EQ(back->thumbUrl, "http://p/ann/r.100x100");
    EXPECT_EQ(back->itemType, SPXVomoItem::kFriend);
    // The index path is archived although the button states beside it are not.
    EXPECT_EQ(back->indexPath, IndexPath(3, 4));
    EXPECT_EQ(back->sendStatusType, 0);
    EXPECT_EQ(back->buttonStatusType, 0);
    EXPECT_TRUE(back->buttonEnable);
}

TEST_F(SPXVomoFriendRecordsTest, ContainerReadsBothListsWithTheirSectionsAndArchivesOnlyThem) {
    // The entry that is not a dictionary is skipped and takes up no place in the list.
    SPXVomoFriendListContainer container(friendsResult(
        {record("Ann", "f1"), Value("not a record"), record("Bob", "f2")}, {record("Team", "g1")}));
    ASSERT_EQ(midsOf(container.friendList), (std::vector<std::string>{"f1", "f2"}));
    // Friends belong to section 3 and groups to section 2. Rows count the accepted records only:
    // Bob is third in the answer but gets row 1, as the entry before him was skipped.
    EXPECT_EQ(container.friendList[1]->indexPath, IndexPath(3, 1));
    EXPECT_EQ(container.friendList[1]->itemType, SPXVomoItem::kFriend);
    ASSERT_EQ(midsOf(container.groupList), (std::vector<std::string>{"g1"}));
    EXPECT_EQ(container.groupList[0]->indexPath, IndexPath(2, 0));
    EXPECT_EQ(container.groupList[0]->itemType, SPXVomoItem::kGroup);
    EXPECT_EQ(container.invitationInterval, 7);

    // Both derived lists are filled first, so that finding them unset after reading proves they
    // were left out of the archive.
    container.generateRecentListWithMids({"f2"});
    container.generateSearchedFriendsListWithKeywork("a");
    const auto back = roundTrip<SPXVomoFriendListContainer>(container);
    ASSERT_TRUE(back);
    EXPECT_EQ(midsOf(back->friendList), (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(midsOf(back->groupList), (std::vector<std::string>{"g1"}));
    EXPECT_EQ(back->invitationInterval, 7);
    EXPECT_EQ(back->recentList, std::nullopt);
    EXPECT_EQ(back->searchedFriendsList, std::nullopt);
    EXPECT_EQ(back->searchedGroupList, std::nullopt);

    // Missing or malformed parts give empty lists and interval 0.
    SPXVomoFriendListContainer bare(Value(Dictionary{{"friends", Value("x")}}));
    // Here "friends" is a text instead of a dictionary, and "groups" and the interval are missing
    // altogether.
    EXPECT_TRUE(bare.friendList.empty());
    EXPECT_TRUE(bare.groupList.empty());
    EXPECT_EQ(bare.invitationInterval, 0);
    EXPECT_EQ(bare.recentList, std::nullopt);
}

TEST_F(SPXVomoFriendRecordsTest, SearchIgnoresCaseAndAccentsAndSharesTheRecords) {
    // The escaped bytes are the UTF-8 form of an accented capital A. The literal is split after
    // them because the B that follows is a hex digit and would otherwise be read as part of the
    // escape.
    SPXVomoFriendListContainer container(friendsResult(
        {record("Zoe", "f1"), record("Gabby", "f2")},
        {record("Abc", "g1"), record("Xyz", "g2"), record("\xC3\x81" "Bteam", "g3"), record("a.b", "g4")}));
    container.generateSearchedGroupListWithKeywork("ab");
    ASSERT_TRUE(container.searchedGroupList);
    EXPECT_EQ(midsOf(*container.searchedGroupList), (std::vector<std::string>{"g1", "g3"}));
    // Pointers are compared, not contents. A state changed through a search result therefore also
    // shows in the full list.
    EXPECT_EQ(container.searchedGroupList->front(), container.groupList[0]);  // the same object

    // The match may lie anywhere in the name: "AB" finds Gabby but not Zoe.
    container.generateSearchedFriendsListWithKeywork("AB");
    EXPECT_EQ(midsOf(*container.searchedFriendsList), (std::vector<std::string>{"f2"}));
    container.generateSearchedFriendsListWithKeywork("q");
    // A search without a hit leaves a list that is set but empty, which differs from never having
    // searched.
    ASSERT_TRUE(container.searchedFriendsList);
    EXPECT_TRUE(container.searchedFriendsList->empty());
    // The dot is taken literally. Read as a pattern it would match each of the four names instead
    // of just "a.b".
    container.generateSearchedGroupListWithKeywork(".");
    EXPECT_EQ(midsOf(*container.searchedGroupList), (std::vector<std::string>{"g4"}));
}

TEST_F(SPXVomoFriendRecordsTest, RecentListPrefersFriendsKeepsTwentyAndMovesRepeatsToTheFront) {
    Array friends, groups;
    // Twenty-two friends, f0 to f21, are more than the recent list can hold. The mid "both" is
    // then added to the friends and to the groups.
    for (int i = 0; i < 22; ++i) friends.push_back(record("F" + std::to_string(i), "f" + std::to_string(i)));
    friends.push_back(record("Both as friend", "both"));
    groups.push_back(record("Both as group", "both"));
    groups.push_back(record("G", "g1"));
    SPXVomoFriendListContainer container(friendsResult(friends, groups));

    // The result follows the order of the given mids, and a mid found in neither list is left out.
    container.generateRecentListWithMids({"both", "unknown", "g1"});
    ASSERT_TRUE(container.recentList);
    EXPECT_EQ(midsOf(*container.recentList), (std::vector<std::string>{"both", "g1"}));
    EXPECT_EQ(container.recentList->front()->itemType, SPXVomoItem::kFriend);

    SPXVomoFriendListContainer fresh(friendsResult(friends, groups));
    fresh.addRecentListWithMid("nobody");
    // An unknown mid does not even create the list; it stays unset.
    EXPECT_EQ(fresh.recentList, std::nullopt);
    // Each mid goes in at the front. After f0 to f20, that is 21 additions for 20 places, f20 is
    // first and f0 has fallen off the end.
    for (int i = 0; i < 21; ++i) fresh.addRecentListWithMid("f" + std::to_string(i));
    ASSERT_EQ(fresh.recentList->size(), SPXVomoFriendListContainer::kMaxRecent);
    EXPECT_EQ(fresh.recentList->front()->mid, "f20");
    EXPECT_EQ(fresh.recentList->back()->mid, "f1");  // f0, the oldest, dropped

    // A mid already in the list is moved, not added again. The size stays at 20 and nothing drops
    // off, so f1 is still last.
    fresh.addRecentListWithMid("f5");
    ASSERT_EQ(fresh.recentList->size(), SPXVomoFriendListContainer::kMaxRecent);
    EXPECT_EQ(fresh.recentList->front()->mid, "f5");
    EXPECT_EQ(std::count_if(fresh.recentList->begin(), fresh.recentList->end(),
                            [](const auto& item) { return item->mid == "f5"; }),
              1);
    EXPECT_EQ(fresh.recentList->back()->mid, "f1");
}

// The data manager reads the archives back without anyone registering the record classes first
// (a new process answering a 304 reads them before anything else touched the records).
// Its own suite, so that the test runner starts a process for it alone.
TEST(SPXVomoArchiveReadingTest, DataManagerReadsBothArchivesInAFreshProcess) {
    // The helper that archives and reads back is not used here, because it registers the classes
    // itself and would hide what this test is about.
    auto profile = std::make_shared<SPXVomoItem>(record("Me", "u1", Value("U")), SPXVomoItem::kProfile);
    auto friends = std::make_shared<SPXVomoFriendListContainer>(friendsResult({record("Ann", "f1")}, {}));
    auto manager = SPXDataManager::sharedManager();
    ASSERT_TRUE(manager->saveProfile(profile));
    ASSERT_TRUE(manager->saveFriendsList(friends));
    // The manager returns a general type. The cast fails if the archive came back as anything but
    // the expected record.
    auto readProfile = std::dynamic_pointer_cast<SPXVomoItem>(manager->loadProfile());
    ASSERT_TRUE(readProfile);
    EXPECT_EQ(readProfile->mid, "u1");
    auto readFriends = std::dynamic_pointer_cast<SPXVomoFriendListContainer>(manager->loadFriendsList());
    ASSERT_TRUE(readFriends);
    EXPECT_EQ(midsOf(readFriends->friendList), (std::vector<std::string>{"f1"}));
}

}  // namespace
