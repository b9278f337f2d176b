/*
 * Checks how the stamp catalogue's models are built from server JSON, which defaults they fall
 * back on, which resource URLs they form and what survives a keyed archive. Most tests parse a
 * literal with json(), build a model from it and compare fields; the archive tests also send the
 * model through roundTrip(), which encodes and decodes it. The fixture pins the system time zone
 * before each test, and a test that depends on the current time sets the clock itself. Both
 * settings outlive the fixture object, so the teardown clears them.
 */
#include "catalogue/SPXCamStampModels.h"

#include <gtest/gtest.h>

#include "catalogue/SPXDecoClock.h"
#include "net/SPXClient.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/TimeZone.h"

using platform::foundation::Date;
using platform::foundation::Value;

namespace {

// A parse failure is recorded with the offending text but does not stop the test: the caller gets
// a default Value, and its own expectations still run on whatever model that gives.
Value json(std::string_view text) {
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Value());
}

// The cast yields null when the decoded root is not a T, so callers assert on the result before
// they read through it.
template <class T>
std::shared_ptr<T> roundTrip(const T& object) {
    // Has to come before decoding, since the unarchiver must turn the class names stored in the
    // archive back into model types.
    SPXCamStampModels::registerClasses();
    const auto bytes = platform::foundation::KeyedArchiver::archivedDataWithRootObject(object);
    EXPECT_FALSE(bytes.empty());
    return std::dynamic_pointer_cast<T>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(bytes));
}

// Tokyo keeps UTC+9 all year, so a day in the pinned zone begins and ends at the same instants as
// the +0900 dates used below.
class StampModelsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::foundation::TimeZone::setSystemTimeZoneForTesting("Asia/Tokyo"); }
    void TearDown() override {
        platform::foundation::TimeZone::setSystemTimeZoneForTesting(std::nullopt);
        SPXDecoClock::setNowForTesting(std::nullopt);
    }
    // Taken from the client instead of being written out, so the URL expectations test only the
    // path that follows it.
    std::string base = SPXClient::getBaseResURL();
};

TEST_F(StampModelsTest, PackSummaryReadsTypesColoursAndFlags) {
    // The rows expect 0 for the exact string "AUTO" and 1 for "auto" or no type at all. The home
    // colour falls back to the pack's own colour, so "#00ff00" alone fills both, while a colour
    // sent as the number 12 is ignored and leaves white. Flags may come as strings: "0" and "no"
    // both read as false.
    struct Case {
        const char* json;
        unsigned downloadType;
        std::uint32_t color, homeColor;
        bool detailControl, hideOnList;
    } cases[] = {
        {R"({"id":1})", 1, 0xFFFFFF, 0xFFFFFF, true, false},
        {R"({"id":1,"downloadType":"auto"})", 1, 0xFFFFFF, 0xFFFFFF, true, false},
        {R"({"id":1,"downloadType":"AUTO","backgroundColor":"#00ff00"})", 0, 0x00FF00, 0x00FF00, true, false},
        {R"({"id":1,"backgroundColor":"#123456","backgroundColorInHome":"#ABCDEF"})", 1, 0x123456, 0xABCDEF, true, false},
        {R"({"id":1,"backgroundColor":12,"detailControlEnabled":false,"hideOnList":true})", 1, 0xFFFFFF, 0xFFFFFF, false, true},
        {R"({"id":1,"detailControlEnabled":"0","hideOnList":"no"})", 1, 0xFFFFFF, 0xFFFFFF, false, false},
    };
    for (const auto& c : cases) {
        auto pack = SPXCamStampSection::make(json(c.json));
        EXPECT_EQ(pack->downloadType, c.downloadType) << c.json;
        EXPECT_EQ(pack->backgroundColor, c.color) << c.json;
        EXPECT_EQ(pack->backgroundColorInHome, c.homeColor) << c.json;
        EXPECT_EQ(pack->isDetailControlEnabled, c.detailControl) << c.json;
        EXPECT_EQ(pack->hideOnList, c.hideOnList) << c.json;
    }
}

// The download type decides which list is filled. An AUTO pack takes "stamps" and leaves the
// representative list absent; a package pack does the reverse. Either way the stamps receive the
// section id from their pack, as their own JSON does not carry it.
TEST_F(StampModelsTest, PackStampsFollowTheDownloadTypeAndTakeThePacksValues) {
    auto autoPack = SPXCamStampSection::make(json(R"({"id":"77","downloadType":"AUTO","backgroundColor":"#102030",
        "detailControlEnabled":false,
        "stamps":[{"id":"a","scale":0.5,"width":10,"height":20},"junk",{"id":"b","stampType":"DATE"}],
        "representativeStamps":["x"]})"));
    ASSERT_TRUE(autoPack->stampList);
    EXPECT_FALSE(autoPack->representativeStampList);
    // Three entries go in, but "junk" is not an object and is dropped, so "b" moves up to index 1.
    ASSERT_EQ(autoPack->stampList->size(), 2u);
    const auto& first = *autoPack->stampList->at(0);
    EXPECT_EQ(first.name, "a");
    // The pack's id arrives as the string "77" and is read as a number before it is handed down.
    EXPECT_EQ(first.sectionId, 77);
    EXPECT_FLOAT_EQ(first.scale, 0.5f);
    EXPECT_EQ(first.width, 10);
    EXPECT_EQ(first.backgroundColor, 0x102030u);
    EXPECT_FALSE(first.isDetailControlEnabled);
    EXPECT_TRUE(first.hasBackgroundColorImage());
    EXPECT_EQ(autoPack->stampList->at(1)->type, SPXCamStampV2::Date);
    EXPECT_FALSE(autoPack->stampList->at(1)->glyphList) << "no details, no glyph list";

    // Without a downloadType this counts as a package. Bare strings are accepted as representative
    // stamps here, unlike "junk" in the "stamps" array above, and the "stamps" entry is not kept.
    auto packagePack = SPXCamStampSection::make(
        json(R"({"id":5,"representativeStamps":["r1","r2"],"representativeStampsForShop":[],"stamps":[{"id":"s"}]})"));
    EXPECT_FALSE(packagePack->stampList);
    ASSERT_TRUE(packagePack->representativeStampList);
    EXPECT_EQ(packagePack->representativeStampList->size(), 2u);
    EXPECT_EQ(packagePack->representativeStampList->at(1)->sectionId, 5);
    EXPECT_FALSE(packagePack->representativeStampListForShop) << "an empty shop list stays absent";
    EXPECT_FALSE(packagePack->representativeStampList->at(0)->hasBackgroundColorImage());

    // A representative list of the wrong type still gives a list that is present but empty,
    // whereas the empty shop list above is absent. Code that reads these lists has to allow for
    // both forms. An object in place of the banner array gives no banners.
    auto missing = SPXCamStampSection::make(json(R"({"id":6,"representativeStamps":"nope","bannerImages":{}})"));
    ASSERT_TRUE(missing->representativeStampList);
    EXPECT_TRUE(missing->representativeStampList->empty());
    EXPECT_TRUE(missing->bannerImages.empty());
}

// The date sent is midnight at the start of 10 March, yet the pack stays available for the whole
// day. The limit is inclusive: at 23:59:59 it has not expired, one second later it has.
TEST_F(StampModelsTest, ExpiryEndsAtTheLastSecondOfTheDownloadableDayInTheDeviceZone) {
    auto pack = SPXCamStampSection::make(json(R"({"id":1,"downloadableDate":"2015-03-10T00:00:00+0900"})"));
    ASSERT_TRUE(pack->downloadableDate);
    auto formatter = SPXCamStampModels::makeServerDateFormatter();
    const Date lastSecond = *formatter->dateFromString("2015-03-10T23:59:59+0900");
    SPXDecoClock::setNowForTesting(lastSecond);
    EXPECT_FALSE(pack->isDownloadableDateExpired());
    SPXDecoClock::setNowForTesting(lastSecond.addingTimeInterval(1));
    EXPECT_TRUE(pack->isDownloadableDateExpired());

    // With the clock at 1970 no date in these packs could have passed, so the two expired results
    // come from a date that is missing or not in the server's format. An AUTO pack does not need a
    // date to stay available.
    SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(0));
    EXPECT_TRUE(SPXCamStampSection::make(json(R"({"id":1})"))->isDownloadableDateExpired());
    EXPECT_TRUE(SPXCamStampSection::make(json(R"({"id":1,"downloadableDate":"10/03/2015"})"))->isDownloadableDateExpired());
    EXPECT_FALSE(SPXCamStampSection::make(json(R"({"id":1,"downloadType":"AUTO"})"))->isDownloadableDateExpired());
}

// A picture's file name is the stamp's name plus "_i" for the thumbnail or "_o" for the original,
// in a folder named after the section id. The name is percent-encoded as UTF-8: a space becomes
// %20 and é becomes %C3%A9.
TEST_F(StampModelsTest, ResourceURLs) {
    auto stamp = std::make_shared<SPXCamStampV2>(json(R"({"id":"my stamp é","stampType":"TIME",
        "details":[{"font":"A","format":"hh24"},{"font":"B"},{"font":"A"}]})"));
    stamp->sectionId = 1234;
    EXPECT_EQ(stamp->thumbnailURL()->absoluteString(), base + "/stamp/1234/my%20stamp%20%C3%A9_i.png");
    EXPECT_EQ(stamp->originalURL()->absoluteString(), base + "/stamp/1234/my%20stamp%20%C3%A9_o.png");
    // Repeated fonts are listed once, in order of first use: A, B, A gives A, B.
    auto urls = stamp->dateFontURLList();
    ASSERT_TRUE(urls);
    ASSERT_EQ(urls->size(), 2u);
    EXPECT_EQ(urls->at(0).absoluteString(), base + "/stamp/1234/A.png");
    EXPECT_EQ(urls->at(1).absoluteString(), base + "/stamp/1234/B.png");

    // A stamp made from a name alone has no details, and its font list is absent, not empty.
    // Asking for a font by name gives nothing either.
    auto plain = SPXCamStampV2::withStampName("st_1-a");
    plain->sectionId = 9;
    EXPECT_EQ(plain->thumbnailURL()->absoluteString(), base + "/stamp/9/st_1-a_i.png");
    EXPECT_FALSE(plain->dateFontURL("A"));
    EXPECT_FALSE(plain->dateFontURLList());

    // The version becomes part of the file name, and 1 is used when it is 0 or missing: 3 gives
    // iphone_3.zip, 0 gives iphone_1.zip.
    for (auto [versionJSON, file] : {std::pair{R"({"id":1234,"version":3})", "iphone_3.zip"},
                                     std::pair{R"({"id":1234,"version":0})", "iphone_1.zip"},
                                     std::pair{R"({"id":1234})", "iphone_1.zip"}}) {
        SPXCamStampSectionDetail detail(json(versionJSON));
        EXPECT_EQ(detail.stampZIPURL()->absoluteString(), base + "/stamp/1234/" + file) << versionJSON;
    }
}

// Numeric fields may arrive as strings, such as "2" and "12.5". Format names are matched with
// their case, so "YYYY" gives 0 where "yyyy" gives the year; a glyph with an unknown format is
// kept, which is why all four entries remain.
TEST_F(StampModelsTest, GlyphsReadTheirFormatTable) {
    auto stamp = std::make_shared<SPXCamStampV2>(json(R"({"id":"d","stampType":"DATE","details":[
        {"index":"2","format":"yyyy","height":"12.5","xposition":3,"yposition":4,"angle":90,"font":"digits"},
        {"format":"anm"},{"format":"YYYY"},{"format":7}]})"));
    ASSERT_TRUE(stamp->glyphList);
    ASSERT_EQ(stamp->glyphList->size(), 4u);
    const auto& g = *stamp->glyphList->at(0);
    EXPECT_EQ(g.imageMapIndex, 2);
    EXPECT_EQ(g.format, SPXGlyphFormatYear);
    EXPECT_FLOAT_EQ(g.height, 12.5f);
    EXPECT_FLOAT_EQ(g.x, 3);
    EXPECT_FLOAT_EQ(g.angle, 90);
    EXPECT_EQ(stamp->glyphList->at(1)->format, SPXGlyphFormatMinuteHand);
    EXPECT_EQ(stamp->glyphList->at(2)->format, 0);
    EXPECT_EQ(stamp->glyphList->at(3)->format, 0);
}

// list() follows slot order, not JSON order, so SHOP precedes MESSAGE. Of the five entries, two
// have ids outside the table and are dropped, and the two MESSAGE entries share slot 6.
TEST_F(StampModelsTest, RootPutsCategoriesIntoTheirSlotsAndMergesOnlyFilledOnes) {
    SPXCamStampListV2 root(json(R"({"categories":[
        {"id":"MESSAGE","sectionSummaries":[{"id":1}]},
        {"id":"SHOP","sectionSummaries":[{"id":2}]},
        {"id":"NOPE","sectionSummaries":[{"id":3}]},
        {"id":"$reserved"},
        {"id":"MESSAGE","sectionSummaries":[{"id":4}]}]})"));
    ASSERT_EQ(root.list().size(), 2u);
    EXPECT_EQ(root.list()[0]->categroyId, "SHOP");
    EXPECT_EQ(root.list()[1]->categroyId, "MESSAGE");
    EXPECT_EQ(root.list()[1]->sectionList.at(0)->sectionId, 4) << "a later entry replaces an earlier one";
    EXPECT_EQ(root.categoryInSlot(6), root.list()[1]);
    EXPECT_EQ(SPXCamStampListV2::categoryIndexFromId("MESSAGE"), 6);
    EXPECT_EQ(SPXCamStampListV2::categoryIndexFromId("message"), -1);
    EXPECT_EQ(SPXCamStampListV2::categoryIndexFromId("NOPE"), -1);

    // A root that is itself one category, with no "categories" array, is read as that single
    // category. KIRAKIRA lands in slot 3, though it is at index 0 of list().
    SPXCamStampListV2 single(json(R"({"id":"KIRAKIRA","sectionSummaries":[{"id":8}]})"));
    ASSERT_EQ(single.list().size(), 1u);
    EXPECT_EQ(single.categoryInSlot(3)->sectionList.size(), 1u);

    // A merge needs a category that has sections and an id that is already held. The empty SHOP
    // fails the first condition and must leave the old object in place; KIRAKIRA fails the second.
    SPXCamStampListV2 emptyShop(json(R"({"categories":[{"id":"SHOP","sectionSummaries":[]}]})"));
    const auto shopBefore = root.list()[0];
    EXPECT_FALSE(root.updateCategory(emptyShop));
    EXPECT_EQ(root.list()[0], shopBefore);
    EXPECT_FALSE(root.updateCategory(single)) << "an id not held is not added";
    EXPECT_EQ(root.list().size(), 2u);

    // A default-built list already holds all eight categories, so the same KIRAKIRA merge now
    // succeeds. The comparisons are between pointers: the category object is shared with the other
    // root, and the slot and the list must both point to it.
    SPXCamStampListV2 fresh;
    EXPECT_EQ(fresh.list().size(), 8u);
    EXPECT_TRUE(fresh.updateCategory(single));
    EXPECT_EQ(fresh.list()[3], single.list()[0]);
    EXPECT_EQ(fresh.categoryInSlot(3), single.list()[0]);

    EXPECT_EQ(root.list()[0]->stampSectionWithSectionIndex(0)->sectionId, 2);
    EXPECT_EQ(root.list()[0]->stampSectionWithSectionIndex(1), nullptr);
    EXPECT_EQ(root.list()[0]->stampSectionWithSectionIndex(-1), nullptr);
}

TEST_F(StampModelsTest, ArchivesKeepTheCatalogueAndBannersPointBackToTheirPack) {
    SPXCamStampListV2 root(json(R"({"categories":[{"id":"KIRAKIRA","sectionSummaries":[
        {"id":9000000000,"name":"Pack","downloadType":"PACKAGE","backgroundColor":"#0000ff","newMarkDate":"2015-03-01T00:00:00+0000",
         "representativeStamps":["a","b"],"representativeStampsForShop":["c"],"bannerImages":[{"bannerImage":"ban","rate":0.25}],
         "link":"http://x","saleType":"FREE","detailControlEnabled":false,"hideOnList":true},
        {"id":3,"downloadType":"AUTO","stamps":[{"id":"t","stampType":"TIME","details":[{"format":"anh","font":"hands","angle":30}]}]}]}]})"));
    auto decoded = roundTrip(root);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->list().size(), 1u);
    // Decoding has to fill the slots as well as the list, and both must lead to the same object.
    EXPECT_EQ(decoded->categoryInSlot(3), decoded->list()[0]);
    const auto pack = decoded->list()[0]->sectionList.at(0);
    // Too large for 32 bits, so the id must stay 64 bits wide in the JSON reader and in the
    // archive.
    EXPECT_EQ(pack->sectionId, 9000000000);
    EXPECT_EQ(pack->name, "Pack");
    EXPECT_EQ(pack->downloadType, 1u);
    EXPECT_EQ(pack->backgroundColor, 0x0000FFu);
    EXPECT_EQ(pack->newmarkDate, root.list()[0]->sectionList[0]->newmarkDate);
    EXPECT_EQ(pack->representativeStampList->size(), 2u);
    EXPECT_EQ(pack->representativeStampListForShop->size(), 1u);
    // An absent list comes back absent, not empty.
    EXPECT_FALSE(pack->stampList);
    EXPECT_FALSE(pack->isDetailControlEnabled);
    EXPECT_TRUE(pack->hideOnList);
    EXPECT_EQ(pack->saleType, "FREE");
    ASSERT_EQ(pack->bannerImages.size(), 1u);
    // The banner's JSON holds no section id; the URL gets it from the pack. A correct path
    // therefore shows that the link from banner to pack was restored.
    EXPECT_EQ(pack->bannerImages[0]->bannerImageURL()->absoluteString(), base + "/stamp/9000000000/ban.jpg");
    const auto clock = decoded->list()[0]->sectionList.at(1)->stampList->at(0);
    EXPECT_EQ(clock->type, SPXCamStampV2::Clock);
    ASSERT_TRUE(clock->glyphList);
    EXPECT_EQ(clock->glyphList->at(0)->format, SPXGlyphFormatHourHand);
    EXPECT_EQ(clock->glyphList->at(0)->fontName, "hands");
    EXPECT_FLOAT_EQ(clock->glyphList->at(0)->angle, 30);

    SPXCamStampSectionDetail detail(json(R"({"id":4,"name":"D","saleType":"MUST_SEE","mustUrl":"http://m","author":"A",
        "stamps":[{"id":"s1"}],"backgroundColor":"#010203"})"));
    EXPECT_EQ(detail.stampList.at(0)->backgroundColor, 0x010203u);
    auto decodedDetail = roundTrip(detail);
    ASSERT_TRUE(decodedDetail);
    EXPECT_EQ(decodedDetail->name, "D");
    EXPECT_EQ(decodedDetail->mustURL, "http://m");
    EXPECT_EQ(decodedDetail->stampList.size(), 1u);
    EXPECT_FALSE(decodedDetail->author) << "the detail archive keeps only its five keys";
    // The JSON gave id 4, but the id is not archived, so code that decodes a detail must get it
    // from elsewhere.
    EXPECT_EQ(decodedDetail->sectionId, 0);

    SPXCamSeriesStampList series(json(R"({"sectionId":4,"series":[{"title":"S","sectionSummaries":[{"id":5},{"id":6}]}]})"));
    auto decodedSeries = roundTrip(series);
    ASSERT_TRUE(decodedSeries);
    EXPECT_EQ(decodedSeries->sectionId, 4);
    EXPECT_EQ(decodedSeries->seriesStampList.at(0)->title, "S");
    EXPECT_EQ(decodedSeries->seriesStampList.at(0)->stampList.size(), 2u);
}

TEST_F(StampModelsTest, AStampArchivedWithABackgroundKindGetsItsColour) {
    SPXCamStampModels::registerClasses();
    // A stamp archived by an older version: a background kind in place of the colours.
    struct Legacy : platform::foundation::Codable {
        long long kind;
        explicit Legacy(long long k) : kind(k) {}
        // Gives the model's class name, so the unarchiver builds an SPXCamStampV2 from the keys
        // written here and not a Legacy.
        std::string archiveClassName() const override { return "SPXCamStampV2"; }
        void encodeWithCoder(platform::foundation::Coder& coder) const override {
            coder.encodeObject_forKey(Value("old"), "id");
            coder.encodeInteger_forKey(kind, "backgroundType");
        }
    };
    // The kind sets both colours alike. Kind 0 gives white, while 7, beyond the other rows' range
    // of 0 to 2, gives black.
    for (auto [kind, color] : {std::pair{0LL, 0xFFFFFFu}, {1LL, 0x828282u}, {2LL, 0x1C1C1Cu}, {7LL, 0x000000u}}) {
        const auto bytes = platform::foundation::KeyedArchiver::archivedDataWithRootObject(Legacy(kind));
        auto stamp = std::dynamic_pointer_cast<SPXCamStampV2>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(bytes));
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->backgroundColor, color) << kind;
        EXPECT_EQ(stamp->backgroundColorInHome, color) << kind;
    }
}

}  // namespace
