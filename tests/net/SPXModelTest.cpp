/*
 * Checks the data classes behind list requests: the SPXModel base with its status and referer
 * tables and test dictionaries, the SPXListContainer that reads an answer and survives archiving,
 * and the SPXListParam that builds a query string. The tables are checked in both directions,
 * including values outside their range. The bundle test builds its own resource folder and points
 * the process at it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "net/SPXListContainer.h"
#include "net/SPXListParam.h"
#include "net/SPXModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "support/TestSupport.h"

using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::Value;
using snapora::testing::LogCapture;

TEST(SPXModelTest, AnyDictionaryOrNoneMakesAModel) {
    const auto none = std::make_shared<SPXModel>();
    const auto empty = std::make_shared<SPXModel>(Value(Dictionary{}));
    // Even a value that is no dictionary still constructs a model; nothing is thrown.
    const auto array = std::make_shared<SPXModel>(Value(Array{1, 2}));
    EXPECT_EQ(none->className(), "SPXModel");
    EXPECT_NE(empty, nullptr);
    EXPECT_NE(array, nullptr);

    // Capturing starts after the models are built, so the two lines counted below belong to the
    // two calls in between.
    LogCapture logs;
    // The base versions return nothing and log the object with its address, which is why only the
    // text up to "0x" is compared.
    EXPECT_FALSE(none->objectID());
    EXPECT_FALSE(none->jsonDataRep());
    ASSERT_EQ(logs.lines().size(), 2u);
    EXPECT_TRUE(logs.contains("objectID not implemented - <SPXModel: 0x"));
    EXPECT_TRUE(logs.contains("jsonDataRep not implemented - <SPXModel: 0x"));
}

TEST(SPXModelTest, StatusAndRefererTables) {
    struct Row {
        const char* text;
        int status;
    };
    // Each status is read from its full word or its short code, by exact match: "released" and the
    // empty string give 0, the same as no text at all.
    const Row reads[] = {{"RELEASE", 1}, {"R", 1},     {"DELETE", 2},    {"D", 2},  {"BLIND", 3},
                         {"B", 3},       {"BLIND_TOP", 4}, {"T", 4}, {"released", 0}, {"", 0}};
    for (const auto& row : reads) EXPECT_EQ(SPXModel::statusTypeForString(row.text), row.status) << row.text;
    EXPECT_EQ(SPXModel::statusTypeForString(std::nullopt), 0);
    // The way back yields the full word, never the short code, and nothing for numbers outside 1
    // to 4.
    EXPECT_EQ(SPXModel::stringForStatusType(4), "BLIND_TOP");
    EXPECT_EQ(SPXModel::stringForStatusType(1), "RELEASE");
    EXPECT_FALSE(SPXModel::stringForStatusType(0));
    EXPECT_FALSE(SPXModel::stringForStatusType(5));

    // Both arrays are in numeric order, one place lower than the number: 4 is names[3] "IPHONE"
    // and codes[3] "I". Reordering one of them breaks the pairing.
    const char* names[] = {"WEB", "CMS", "SEARCH", "IPHONE", "ANDROID", "MOBILE", "TOOLBAR", "EMAIL"};
    const char* codes[] = {"W", "C", "S", "I", "A", "M", "T", "E"};
    for (int number = 1; number <= 8; ++number) {
        EXPECT_EQ(SPXModel::postRefererTypeForString(names[number - 1]), number);
        EXPECT_EQ(SPXModel::stringForPostRefererType(number), names[number - 1]);
        EXPECT_EQ(SPXModel::codeStringForPostRefererType(number), codes[number - 1]);
    }
    // Upper case is required, so the lower-case name counts as unknown.
    EXPECT_EQ(SPXModel::postRefererTypeForString("iphone"), 0);
    EXPECT_EQ(SPXModel::postRefererTypeForString(std::nullopt), 0);
    EXPECT_FALSE(SPXModel::stringForPostRefererType(9));
    EXPECT_FALSE(SPXModel::codeStringForPostRefererType(0));
}

TEST(SPXModelTest, TestDictionariesComeFromTheTestBundle) {
    const auto resources = snapora::testing::makeTempDir("resources");
    snapora::testing::writeFile(resources / "SnaporaTests.bundle" / "model.json", R"({"id": 5})");
    snapora::testing::writeFile(resources / "SnaporaTests.bundle" / "list.json", "[1]");
    snapora::testing::writeFile(resources / "main.json", R"({"id": 1})");
    // Set before the reset, so that the bundles looked up afterwards are resolved against the
    // folder just filled.
    setenv("SNAPORA_RESOURCES", resources.c_str(), 1);
    platform::foundation::Bundle::resetForTesting();

    EXPECT_EQ(SPXModel::testBundle()->bundlePath(), (resources / "SnaporaTests.bundle").string());
    EXPECT_EQ((*SPXModel::testDictNamed("model.json"))["id"].integerValue(), 5);
    EXPECT_FALSE(SPXModel::testDictNamed("main.json")) << "only the test bundle is read";
    EXPECT_FALSE(SPXModel::testDictNamed("list.json")) << "not a dictionary";
    // An empty name gives no dictionary instead of matching the bundle folder itself.
    EXPECT_FALSE(SPXModel::testDictNamed(""));
}

TEST(SPXListContainerTest, ReadsItsKeysAndArchivesUnderTheSameNames) {
    const Value answer(Dictionary{{"totalCount", 40},
                                  {"listCount", 2},
                                  {"hasNext", true},
                                  {"list", Array{Value("a"), Value("b")}},
                                  {"nextSequenceId", "s-3"},
                                  {"etag", "\"e1\""}});
    // The answer has no hasPrevious and no prevSequenceId; the flag then reads as false and the
    // text stays unset.
    const SPXListContainer page(answer);
    EXPECT_EQ(page.totalCount, 40);
    EXPECT_TRUE(page.hasNext);
    EXPECT_FALSE(page.hasPrevious);
    EXPECT_FALSE(page.prevSequenceId);

    // Registered before the round trip, since unarchiving has to get from the class name in the
    // archive back to this type.
    SPXListContainer::registerClass();
    const auto archive = platform::foundation::KeyedArchiver::archivedDataWithRootObject(page);
    // The unarchiver's result is cast down, so an object of another class becomes null and stops
    // the test at the ASSERT.
    const auto back = std::dynamic_pointer_cast<SPXListContainer>(
        platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(archive));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->totalCount, 40);
    EXPECT_EQ(back->listCount, 2);
    EXPECT_TRUE(back->hasNext);
    EXPECT_EQ(Value(back->list), Value(Array{Value("a"), Value("b")}));
    EXPECT_EQ(back->nextSequenceId, "s-3");
    EXPECT_FALSE(back->prevSequenceId);
    // The quotes are part of the etag and must come back with it.
    EXPECT_EQ(back->etag, "\"e1\"");
}

TEST(SPXListParamTest, QueryHoldsTheSetPartsInOrder) {
    SPXListParam param;
    // With nothing set there are no parts, not even empty ones.
    EXPECT_EQ(param.queryString(), "");
    param.query = "cat";
    param.score = 12;
    param.listSize = 20;
    param.direction = "NEXT";
    param.listType = SPXListParam::ListTypeImage;
    param.isRandom = true;
    // The order comes from queryString itself, as plain fields remember no order of assignment.
    // Two names differ from their fields: listType is sent as listViewType and isRandom as random.
    EXPECT_EQ(param.queryString(), "query=cat&score=12&listSize=20&direction=NEXT&listViewType=IMAGE&random=true");
}
