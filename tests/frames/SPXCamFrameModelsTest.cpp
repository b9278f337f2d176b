/*
 * Builds frame catalogues from JSON text and checks the values, image URLs and archives that come
 * out of them. The path runs from a JSON string through the parser into a list, then down from
 * category slot to pack to frame, and in some tests on through the archiver and back. A pack
 * passes its id, colour and download settings to its frames, so many checks read a frame to learn
 * what its pack did. Image URLs depend on the resource base that the fixture sets before each
 * test.
 */
#include "catalogue/SPXCamFrameModels.h"

#include <gtest/gtest.h>

#include "catalogue/SPXAppADInfo.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"

using platform::foundation::Value;

namespace spx_cam_frame_models_test {

// A text that fails to parse is reported together with its content, and the caller still gets an
// empty Value. EXPECT is used because ASSERT needs a function that returns void, so the test runs
// on after a bad text.
Value json(std::string_view text) {
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Value());
}

// The ids come out in the order of categoryList(), so a comparison checks order as well as
// content. A category without an id shows up as "?" instead of vanishing from the result.
std::vector<std::string> ids(const SPXCamFrameListV4& list) {
    std::vector<std::string> out;
    for (const auto& category : list.categoryList()) out.push_back(category->categroyId.value_or("?"));
    return out;
}

class CamFrameModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SNAPORA_RESOURCE_BASE", "http://127.0.0.1:9/res", 1);
        platform::net::ServerConfiguration::resetForTesting();
    }
};

}  // namespace spx_cam_frame_models_test
using namespace spx_cam_frame_models_test;

TEST_F(CamFrameModelsTest, CategoriesKeepTheirSlotsAndPacksLendTheirValuesToTheirFrames) {
    // The JSON may be a single category object with its own "id" or an object with a "categories"
    // array. Both forms have to end up in the same slots.
    EXPECT_EQ(ids(SPXCamFrameListV4(json(R"({"id":"SIMPLE","sectionSummaries":[{"sectionId":1}]})"))),
              std::vector<std::string>{"SIMPLE"});
    EXPECT_EQ(ids(SPXCamFrameListV4(json(R"({"categories":[{"id":"SHAPE"},{"id":"FANCY"},{"id":"SHOP"}]})"))),
              (std::vector<std::string>{"SHOP", "SHAPE"}))
        << "slot order, unknown ids dropped";

    // Pack 7 names no download type, so its "frames" are dropped and its representative names
    // become frames. Pack 8 is AUTO, so the opposite holds: its "frames" are kept and its
    // representative name is ignored.
    SPXCamFrameListV4 list(json(R"({"categories":[{"id":"SIMPLE","sectionSummaries":[
        {"sectionId":7,"frames":[{"name":"x"}],"representativeFrameNames":["a","b"],"representativeFrameNamesForShop":[],
         "backgroundColor":"#102030","bannerImages":[{"bannerImage":"ban","rate":0.5}]},
        {"sectionId":8,"downloadType":"AUTO","detailControlEnabled":false,"representativeFrameNames":["a"],
         "frames":[{"name":"y","backgroundColor":"#FFFFFF","type":"BOTH","renderingType":"attach"}]}]}]})"));
    const auto category = list.categoryInSlot(3);
    ASSERT_TRUE(category);
    ASSERT_EQ(category->sectionList.size(), 2u);
    const auto& manual = *category->sectionList[0];
    EXPECT_EQ(manual.downloadType, 1) << "no download type is a package";
    EXPECT_FALSE(manual.frameList) << "a package's frames are in its detail";
    ASSERT_TRUE(manual.representativeFrameList);
    EXPECT_EQ(manual.representativeFrameList->size(), 2u);
    EXPECT_FALSE(manual.representativeFrameListForShop) << "an empty shop list is none";
    // The representative frames exist in the JSON as bare names, so their colour and pack id can
    // come only from the pack: "#102030" is read as hexadecimal 0x102030, and the id is 7.
    EXPECT_EQ(manual.representativeFrameList->at(0)->backgroundColor, 0x102030u);
    EXPECT_EQ(manual.representativeFrameList->at(0)->sectionId, 7);
    ASSERT_EQ(manual.bannerImages.size(), 1u);
    EXPECT_EQ(manual.bannerImages[0]->bannerImageURL()->absoluteString(), "http://127.0.0.1:9/res/frame/7/ban.jpg");
    const auto& automatic = *category->sectionList[1];
    ASSERT_TRUE(automatic.frameList);
    EXPECT_FALSE(automatic.representativeFrameList);
    const auto& frame = *automatic.frameList->at(0);
    // Pack 8 gives no colour, so the default 0xF1F2F2 applies, and it overwrites even the
    // "#FFFFFF" that the frame states for itself.
    EXPECT_EQ(frame.backgroundColor, 0xF1F2F2u) << "the pack's colour replaces the frame's own";
    // AUTO reads as 0 and a package as 1. Both this value and the detail control flag are copied
    // from the pack, since the frame's JSON has neither.
    EXPECT_EQ(frame.downloadType, 0);
    EXPECT_FALSE(frame.isDetailControlEnabled);
    EXPECT_EQ(frame.type, SPXFrameTypeBoth);
    EXPECT_EQ(frame.renderingType, 0) << "a rendering type in lower case leaves STRETCH";

    SPXCamFrameListV4 held;
    // A list whose category holds no packs changes nothing and answers false, so an empty reply
    // cannot replace a category already held. With packs the answer is true, and the category
    // object itself is shared with the source list, not copied.
    EXPECT_FALSE(held.updateCategory(SPXCamFrameListV4(json(R"({"categories":[{"id":"SHOP","sectionSummaries":[]}]})"))));
    EXPECT_TRUE(held.updateCategory(list));
    EXPECT_EQ(held.categoryInSlot(3), category);
}

TEST_F(CamFrameModelsTest, BaseImagesAndCachedImagesFollowTheFrameType) {
    // Each row gives a frame type, the ratio asked for, the ending of the base image that must be
    // chosen, and how many cached image URLs the type has. The count depends on the type alone:
    // both BOTH rows give 9 and the three SEPARATED rows give 11. Ratio 5 shows that an unmatched
    // ratio falls back to the original image.
    struct Row {
        const char* type;
        int ratio;
        const char* expected;
        std::size_t cached;
    } rows[] = {
        {"", 1, "_original.png", 7},
        {"BOTH", 0, "_original.png", 9},
        {"BOTH", 1, "_horizontal.png", 9},
        {"SEPARATED", 1, "_vertical.png", 11},
        {"SEPARATED", 2, "_horizontal.png", 11},
        {"SEPARATED", 5, "_original.png", 11},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " ratio " + std::to_string(row.ratio));
        SPXCamFrameV4 frame(json(std::string(R"({"name":"f","type":")") + row.type + R"("})"));
        // A frame parsed on its own has no pack to take an id from, so the test sets it. The id
        // becomes the folder in the URL, here /frame/9/.
        frame.sectionId = 9;
        EXPECT_EQ(frame.originalURL(row.ratio)->absoluteString(), std::string("http://127.0.0.1:9/res/frame/9/f") + row.expected);
        EXPECT_EQ(frame.cachedImageURLs().size(), row.cached);
    }
}

TEST_F(CamFrameModelsTest, ArchivesRoundTripWithMarginsBannersAndDetails) {
    // Registration comes before the first unarchiving, which has to create objects of these types
    // from the archived data.
    SPXCamFrameModels::registerClasses();
    SPXCamFrameListV4 list(json(R"({"categories":[{"id":"SHOP","sectionSummaries":[
        {"sectionId":5,"downloadType":"AUTO","bannerImages":[{"bannerImage":"b","rate":2}],
         "frames":[{"name":"m","stretchMargin":{"left":3.5,"top":4},"stickerList":[{"name":"s","positions":["LT","XX","LT"]}]}]}]}]})"));
    auto copy = std::dynamic_pointer_cast<SPXCamFrameListV4>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(
        platform::foundation::KeyedArchiver::archivedDataWithRootObject(list)));
    ASSERT_TRUE(copy);
    auto pack = copy->categoryInSlot(0)->sectionList.at(0);
    ASSERT_EQ(pack->bannerImages.size(), 1u);
    // The banner refers to its pack weakly, so the two do not keep each other alive. Decoding has
    // to set that link again, to the new pack and not to the one that was archived.
    EXPECT_EQ(pack->bannerImages[0]->frameSection.lock(), pack) << "a decoded banner points at the decoded pack";
    const auto& frame = *pack->frameList->at(0);
    EXPECT_EQ(frame.stretchMargin.leftMargin, 3.5f);
    EXPECT_EQ(frame.stretchMargin.topMargin, 4.0f);
    ASSERT_TRUE(frame.stickerList);
    EXPECT_EQ(frame.stickerList->at(0)->positions, (std::vector<std::int32_t>{0, 0})) << "unknown codes skipped, repeats kept";

    // A version of 0 in the JSON is raised to 1. That shows in the ZIP name, 1234_1.zip, built
    // from pack id and version, and again in the decoded copy below.
    SPXCamFrameSectionDetail detail(json(R"({"sectionId":1234,"version":0,"frames":[{"name":"d"}],"representativeFrameName":"d"})"));
    EXPECT_EQ(detail.frameZIPURL()->absoluteString(), "http://127.0.0.1:9/res/frame/1234/1234_1.zip");
    EXPECT_EQ(detail.frameList.at(0)->downloadType, 1);
    auto detailCopy = std::dynamic_pointer_cast<SPXCamFrameSectionDetail>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(
        platform::foundation::KeyedArchiver::archivedDataWithRootObject(detail)));
    ASSERT_TRUE(detailCopy);
    EXPECT_EQ(detailCopy->version, 1);
    EXPECT_EQ(detailCopy->representativeImageURL, detail.representativeImageURL);
    EXPECT_EQ(detailCopy->frameList.at(0)->name, "d");

    // An advertised app is archived under "advertisementInfo" and comes back.
    SPXCamFrameSectionDetail sponsored(json(R"({"sectionId":77,"saleType":"APP_ADVERTISEMENT","frames":[{"name":"d"}],
        "advertisedApp":{"appName":"Brightly","appId":"brightly://","appDownloadId":"42"}})"));
    ASSERT_TRUE(sponsored.appAdvertisementInfo);
    const auto data = platform::foundation::KeyedArchiver::archivedDataWithRootObject(sponsored);
    auto plist = platform::foundation::PropertyListSerialization::propertyListWithData(data);
    ASSERT_TRUE(plist);
    // The archive is opened as a plain property list here, so the key name itself is checked. A
    // round trip alone would still pass if the encoder and decoder both changed to another key.
    EXPECT_TRUE((*plist)["$top"]["root"]["advertisementInfo"].isDictionary());
    auto sponsoredCopy = std::dynamic_pointer_cast<SPXCamFrameSectionDetail>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(sponsoredCopy && sponsoredCopy->appAdvertisementInfo);
    EXPECT_EQ(sponsoredCopy->appAdvertisementInfo->appName.value_or(""), "Brightly");
}

TEST_F(CamFrameModelsTest, SupportingImagesFollowTheRenderingType) {
    // Each row names a rendering type and expects a number of supporting images and the ending of
    // the first one. Stickers are added to the parts, so one sticker plus four attach parts gives
    // 5.
    struct Row {
        const char* note;
        const char* json;
        std::size_t count;
        const char* first;
    } rows[] = {
        {"attach, one base image: four original parts", R"({"name":"f","renderingType":"ATTACH"})", 4, "f_original_attach_left.png"},
        {"attach, both: eight parts", R"({"name":"f","renderingType":"ATTACH","type":"BOTH"})", 8, "f_original_attach_left.png"},
        {"stickers come first", R"({"name":"f","renderingType":"ATTACH","stickerList":[{"name":"s"}]})", 5, "f_sticker_s.png"},
        {"nine patch and pattern: four pattern parts", R"({"name":"f","renderingType":"NINE_PATCH_AND_PATTERN"})", 4,
         "f_pattern_left.png"},
        {"stretch: none", R"({"name":"f"})", 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        SPXCamFrameV4 frame(json(row.json));
        const auto urls = frame.frameSupportingOriginalImageUrls();
        ASSERT_EQ(urls.size(), row.count);
        ASSERT_EQ(frame.frameSupportingThumbImageUrls().size(), row.count);
        // The stretch row has no URLs, so the first element is read only when the row expects
        // some.
        if (row.count) { EXPECT_TRUE(urls[0].absoluteString().ends_with(row.first)) << urls[0].absoluteString(); }
    }
    SPXCamFrameV4 both(json(R"({"name":"f","renderingType":"ATTACH","type":"BOTH"})"));
    // The position in the list tells which part an image is, so the order matters too: index 4 is
    // the vertical bottom part and index 7, the last, the horizontal right part.
    const auto parts = both.frameSupportingOriginalImageUrls();
    EXPECT_TRUE(parts[4].absoluteString().ends_with("f_vertical_attach_bottom.png"));
    EXPECT_TRUE(parts[7].absoluteString().ends_with("f_horizontal_attach_right.png"));
}

TEST_F(CamFrameModelsTest, CombinedImagesBackgroundSquareDescriptionsAndAssembly) {
    SPXCamFrameV4 frame(json(R"({"name":"f","backgroundColor":"#FFFFFE"})"));
    frame.sectionId = 9;
    const auto combined = frame.combineOriginalURLs();
    ASSERT_EQ(combined.size(), 2u);
    EXPECT_EQ(combined[0].absoluteString(), "http://127.0.0.1:9/res/frame/9/f_combine_horizontal_big.png");
    EXPECT_EQ(combined[1].absoluteString(), "http://127.0.0.1:9/res/frame/9/f_combine_vertical_big.png");

    auto square = frame.backgroundColorImage();
    // The colour is one step away from white, which is enough to get an image. Exact white,
    // checked further down, gives none.
    ASSERT_TRUE(square) << "#FFFFFE is not white";
    EXPECT_EQ(square->capInsets().left, 5);
    EXPECT_EQ(square->capInsets().bottom, 5);
    ASSERT_TRUE(square->CGImage());
    // The mask drops the upper eight bits of the pixel, so only the three colour bytes are
    // compared.
    EXPECT_EQ(square->CGImage()->pixelAt(0, 0) & 0xFFFFFF, 0xFFFFFEu & 0xFFFFFF);
    EXPECT_FALSE(SPXCamFrameV4(json(R"({"name":"w","backgroundColor":"#FFFFFF"})")).backgroundColorImage());

    // A pack and its banner describe themselves by pack id; a category takes packs, not nothing.
    SPXCamFrameListV4 list(json(R"({"categories":[{"id":"SHOP","sectionSummaries":[
        {"sectionId":5,"downloadType":"AUTO","bannerImages":[{"bannerImage":"b","rate":2}],"frames":[{"name":"m"}]}]}]})"));
    auto pack = list.categoryInSlot(0)->sectionList.at(0);
    // Only the ending is compared, which leaves the text before ">" open.
    EXPECT_TRUE(pack->description().ends_with("> - 5")) << pack->description();
    EXPECT_TRUE(pack->bannerImages.at(0)->description().ends_with(">, bannerImage:b, ratio:2, sectionId:5"))
        << pack->bannerImages.at(0)->description();
    auto simple = SPXCamFrameCategory::withID("SIMPLE");
    simple->addSection(nullptr);
    simple->addSection(pack);
    ASSERT_EQ(simple->sectionList.size(), 1u);
    // Setting the list replaces every slot. The category finds its own place by its id, so
    // "SIMPLE" lands in slot 3 while slot 0 becomes empty.
    list.setCategoryList({simple});
    EXPECT_EQ(list.categoryInSlot(3), simple);
    EXPECT_FALSE(list.categoryInSlot(0)) << "SHOP went with the old list";
    EXPECT_EQ(list.categoryList().size(), 1u);
}
