/*
 * Checks how store lists and advertised-app records are built from JSON answers and whether they
 * survive a keyed archive. Each test first reads a deliberately uneven answer, with wrong types,
 * empty texts or entries that do not belong, to show what falls back to none or zero. It then
 * registers the classes, archives an object and compares the copy. The store test goes on to
 * filter the copy by the completed events kept in the user defaults.
 */
#include "catalogue/SPXAppADInfo.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXCamStoreList.h"

#include <gtest/gtest.h>

#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"

using platform::foundation::Value;

namespace {

// Text that is not JSON marks the test as failed but does not stop it; the list is then built from
// an empty Value.
SPXCamStoreList parse(std::string_view text) {
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(text);
    EXPECT_TRUE(value);
    return SPXCamStoreList(value.value_or(Value()));
}

}  // namespace

TEST(SPXCamStoreListTest, TheArchiveKeepsEveryFieldUnderItsOwnKeys) {
    // The resource base has to be in the environment before the configuration is reset, because
    // the image URLs checked below start with it.
    setenv("SNAPORA_RESOURCE_BASE", "http://127.0.0.1:9/res", 1);
    platform::net::ServerConfiguration::resetForTesting();
    // The first id, 9000000001, does not fit in 32 bits, so it shows a 64-bit id surviving both
    // the parse and the archive. The second store has no event id, image names or sections.
    const auto list = parse(R"({"stores":[
        {"id":"9000000001","eventId":12,"banner":"b","logo":"l","representativeImage":"r","coverImage":"c",
         "coverMessage":"hello","startBgColor":"#0a0B0c","endBgColor":"#ffffff","missionType":"APP_ADVERTISEMENT",
         "newmarkSectionSummaries":[{"id":5,"newMarkDate":"2015-03-01T10:00:00+0900"},{"id":6,"newMarkDate":"soon"}]},
        "not a store",
        {"id":2,"startBgColor":"","endBgColor":7}]})");
    ASSERT_EQ(list.storeList.size(), 2u) << "entries that are not dictionaries are skipped";
    const auto& store = *list.storeList[0];
    EXPECT_EQ(store.storeId(), 9000000001);
    // The text "#0a0B0c" mixes cases on purpose: hex digits are read regardless of case.
    EXPECT_EQ(store.startBGColor(), 0x0A0B0Cu);
    EXPECT_EQ(store.endBGColor(), 0xFFFFFFu);
    ASSERT_EQ(store.sectionSummaries.size(), 2u);
    EXPECT_TRUE(store.sectionSummaries[0]->newmarkDate);
    EXPECT_FALSE(store.sectionSummaries[1]->newmarkDate) << "an unparsable date is none";
    // A URL is the base, "store", the store id and the image name with an extension that depends
    // on the image: the logo gets .png, the banner and the representative image .jpg.
    EXPECT_EQ(store.bannerURL()->absoluteString(), "http://127.0.0.1:9/res/store/9000000001/b.jpg");
    EXPECT_EQ(store.logoURL()->absoluteString(), "http://127.0.0.1:9/res/store/9000000001/l.png");
    EXPECT_EQ(store.representativeURL()->absoluteString(), "http://127.0.0.1:9/res/store/9000000001/r.jpg");
    EXPECT_EQ(list.storeList[1]->startBGColor(), 0u) << "an empty colour text reads 0";
    EXPECT_FALSE(list.storeList[1]->bannerURL()) << "no name, no URL";

    // Must come before unarchiving, which needs the registered classes to rebuild the objects.
    SPXCamStoreList::registerClasses();
    const auto data = platform::foundation::KeyedArchiver::archivedDataWithRootObject(list);
    // Both keys that differ between the answer and the archive come back.
    auto root = platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(data);
    auto copy = std::dynamic_pointer_cast<SPXCamStoreList>(root);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->storeList.size(), 2u);
    const auto& back = *copy->storeList[0];
    EXPECT_EQ(back.representativeImageName, "r");
    EXPECT_EQ(back.endBGColor(), 0xFFFFFFu);
    EXPECT_EQ(back.storeId(), 9000000001);
    EXPECT_EQ(back.eventId, 12);
    EXPECT_EQ(back.coverMessage, "hello");
    EXPECT_EQ(back.missionType, "APP_ADVERTISEMENT");
    ASSERT_EQ(back.sectionSummaries.size(), 2u);
    // The original date was checked to be present above, so this equality cannot hold merely
    // because both are none.
    EXPECT_EQ(back.sectionSummaries[0]->newmarkDate, store.sectionSummaries[0]->newmarkDate);

    // Stores of completed sponsor events leave the list.
    platform::foundation::UserDefaults::standardUserDefaults().setObject(Value(platform::foundation::Array{12}),
                                                                         "kCompleteEventsKey");
    // The first store has event id 12, which is in the completed list, and is removed; the store
    // with id 2 names no event and stays.
    copy->removeStoresOfCompletedEvents();
    ASSERT_EQ(copy->storeList.size(), 1u);
    EXPECT_EQ(copy->storeList[0]->storeId(), 2);
}

// The sale type decides whether the app record is created at all, and the members of that record
// are read by type: a text is kept, while a number in place of a text gives none instead of being
// converted.
TEST(SPXCamStoreListTest, AdvertisedAppReadsItsMembersAndComesBackFromTheArchive) {
    const auto detail = platform::foundation::JSONSerialization::JSONObjectWithData(std::string(R"({
        "id": 7, "saleType": "APP_ADVERTISEMENT",
        "advertisedApp": {"appName": "Cam", "appDescription": "Install Cam", "appId": "cam://", "appDownloadId": 12345}})"));
    ASSERT_TRUE(detail);
    const SPXCamStampSectionDetail pack(*detail);
    ASSERT_TRUE(pack.appAdvertisementInfo);
    const auto& info = *pack.appAdvertisementInfo;
    EXPECT_EQ(info.appName, "Cam");
    EXPECT_EQ(info.appDescription, "Install Cam");
    EXPECT_EQ(info.appInstallationCheckId, "cam://") << "\"appId\" is the address to test";
    EXPECT_FALSE(info.appDownloadId) << "a number where a text belongs reads nil";

    const auto other = platform::foundation::JSONSerialization::JSONObjectWithData(
        std::string(R"({"id": 8, "saleType": "FREE", "advertisedApp": {"appName": "Cam"}})"));
    // The answer does contain an "advertisedApp" entry, so it is the sale type FREE that
    // suppresses the record.
    EXPECT_FALSE(SPXCamStampSectionDetail(*other).appAdvertisementInfo) << "only app advertisement packs have one";

    SPXAppADInfo::registerClasses();
    // Here the download id is a text, unlike in the first answer, so all four members hold a value
    // that the archive can lose or keep.
    SPXAppADInfo original(*platform::foundation::JSONSerialization::JSONObjectWithData(
        std::string(R"({"appName": "A", "appDescription": "B", "appId": "c://", "appDownloadId": "https://d.example/app"})")));
    const auto data = platform::foundation::KeyedArchiver::archivedDataWithRootObject(original);
    auto copy = std::dynamic_pointer_cast<SPXAppADInfo>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->appName, "A");
    EXPECT_EQ(copy->appDescription, "B");
    EXPECT_EQ(copy->appInstallationCheckId, "c://");
    EXPECT_EQ(copy->appDownloadId, "https://d.example/app");
}
