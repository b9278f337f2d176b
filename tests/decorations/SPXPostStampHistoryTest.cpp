/*
 * Checks the store of recently used stamps against real files: catalogue stamps, photo stamps and
 * external stamps grouped in sections. Most tests change the fixture's store and then read the
 * same folder with a second one, so a change that stayed in memory is caught. Photo and external
 * images draw their ids from one counter kept in the user defaults, and a store records nothing
 * until it has a user hash. Deleting happens in two steps: a removed id leaves its list and is
 * queued, and its files go when the matching clean-up is called.
 */
#include "catalogue/SPXPostStampHistory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "support/TestSupport.h"

using platform::foundation::UserDefaults;
using platform::foundation::Value;
using platform::graphics::Bitmap;
using platform::graphics::Image;

namespace {

namespace fs = std::filesystem;

// A 40 x 30 image, clear but for a 10 x 6 opaque block at (5, 4).
std::shared_ptr<Image> stampImage() {
    // The buffer starts as zeros, which is fully clear. The loops then set y 4 to 9 and x 5 to 14,
    // six rows of ten pixels, at offset y * stride + x * 4. The stride is asked for and not taken
    // as 160, since rows may be padded. All four bytes become 0xFF, so the order of the channels
    // does not matter.
    const int width = 40, height = 30;
    const std::size_t stride = Bitmap::strideForWidth(width, Bitmap::Format::ARGB32);
    std::vector<std::uint8_t> bytes(stride * height, 0);
    for (int y = 4; y < 10; ++y)
        for (int x = 5; x < 15; ++x)
            for (int c = 0; c < 4; ++c) bytes[y * stride + x * 4 + c] = 0xFF;
    // At scale 1 a pixel is a point, so the sizes expected in the thumbnail test can be read
    // straight from the block.
    return Image::imageWithCGImage(Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes)), 1);
}

// Pack 7 is just a default that most tests ignore. It matters in the validation test, where no
// catalogue pack has that id.
std::shared_ptr<SPXCamStampV2> stamp(const std::string& name, std::int64_t sectionId = 7) {
    auto made = SPXCamStampV2::withStampName(name);
    made->sectionId = sectionId;
    return made;
}

// Lists the names in the store's order, newest first. A stamp without a name shows as "?", so it
// still takes its place and lengths stay comparable.
std::vector<std::string> namesOf(const SPXPostStampHistory& history) {
    std::vector<std::string> names;
    for (const auto& held : history.stampHistoryList()) names.push_back(held->name.value_or("?"));
    return names;
}

// Text that does not parse is reported with its content and gives an empty value, so the test goes
// on and fails with a message.
Value json(std::string_view text) {
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Value());
}

// Holds one store of its own, separate from the shared one. It gets its user hash in SetUp,
// because without one nothing would be listed or written.
class PostStampHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { history_.setUserHash("snapora"); }
    void TearDown() override { SPXPostStampHistory::resetSharedHistoryForTesting(); }
    // The same folder read again, as the next launch does.
    std::unique_ptr<SPXPostStampHistory> relaunched() const {
        // The second store takes the same user hash, so it reads the same folder. It is a new
        // object with no link to history_, so what it lists must come from the files.
        auto again = std::make_unique<SPXPostStampHistory>();
        again->setUserHash("snapora");
        return again;
    }
    // Looks for a file by its bare name in the history folder. An image id such as 500001 has the
    // files "500001" and "500001_s", and a photo stamp also has "500001_scale".
    bool exists(const std::string& name) const { return fs::exists(fs::path(history_.historyDirectory()) / name); }

    SPXPostStampHistory history_;
};

}  // namespace

// The twenty names stand as s19 down to s0. Using s5 again brings it to the front without a second
// entry; adding "new" then makes 21, so s0 falls off the end. What remains is new, s5 and the
// other eighteen.
TEST_F(PostStampHistoryTest, UsedStampsMoveToTheFrontAndStopAtTwenty) {
    for (int i = 0; i < 20; ++i) history_.addStamp(stamp("s" + std::to_string(i)));
    ASSERT_EQ(history_.stampHistoryList().size(), 20u);
    history_.addStamp(stamp("s5"));  // already listed: moves, the length stays
    EXPECT_EQ(history_.stampHistoryList().size(), 20u);
    EXPECT_EQ(namesOf(history_).front(), "s5");
    history_.addStamp(stamp("new"));  // full: the oldest (s0) goes
    const auto names = namesOf(history_);
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "new");
    EXPECT_EQ(std::count(names.begin(), names.end(), "s0"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "s5"), 1);
    EXPECT_EQ(namesOf(*relaunched()), names) << "the archive holds the same list";
}

// The pack id does not fit into 32 bits: cut down, 9000000001 would be 410065409. The ids must
// therefore be compared in full. Both stamps of that pack go in one call, and the null before it
// must change nothing.
TEST_F(PostStampHistoryTest, UsedStampRemovals) {
    auto kept = stamp("kept", 3);
    history_.addStamp(kept);
    history_.addStamp(stamp("a", 9000000001));
    history_.addStamp(stamp("b", 9000000001));
    history_.removeStamp(nullptr);
    EXPECT_EQ(history_.stampHistoryList().size(), 3u);
    history_.removeStampWithSectionId(9000000001);  // a 64-bit pack id matches in full
    EXPECT_EQ(namesOf(history_), std::vector<std::string>{"kept"});
    history_.removeStamp(kept);
    EXPECT_TRUE(relaunched()->stampHistoryList().empty());
}

// Five images take 500001 to 500005 whatever their kind, while titled sections are numbered
// separately: "Memo" gets -101 and "Draw" -102. Adding a photo stamp answers the image's id,
// adding an external one answers the section's.
TEST_F(PostStampHistoryTest, IdCountersStartAbove500000AndBelowMinus100) {
    const auto photo = history_.addPhotoStampImage_withScale(stampImage(), 0.75f);
    ASSERT_EQ(photo, 500001);
    EXPECT_TRUE(exists("500001"));
    EXPECT_TRUE(exists("500001_s"));
    // The scale is kept as text with six decimals, so 0.75 reads back as "0.750000".
    EXPECT_EQ(history_.stampScale(500001), "0.750000");

    // Photo and external stamps share the counter; titled sections count down from -101.
    EXPECT_EQ(history_.addExternalStampImage_withSectionTitle_withBundleId(stampImage(), "Memo", "com.memo"), -101);
    EXPECT_EQ(history_.externalStampIdsOfSection(-101), std::vector<std::int32_t>{500002});
    EXPECT_FALSE(history_.stampScale(500002)) << "external stamps have no scale file";
    EXPECT_EQ(history_.addExternalStampImage_withSectionTitle_withBundleId(stampImage(), "Memo", "com.other"), -101);
    // The second "Memo" came with com.other. The title alone decides the section, so the image
    // joins -101 and the first bundle id stays.
    EXPECT_EQ(history_.externalBundleId(-101), "com.memo") << "a known title keeps its bundle id";
    EXPECT_EQ(history_.addExternalStampImage_withSectionTitle_withBundleId(stampImage(), "Draw", "com.draw"), -102);
    // Without a title the image goes to the common section, fixed at -1000. The bundle id given is
    // dropped there: the section answers "common" and a localised title.
    EXPECT_EQ(history_.addExternalStampImage_withSectionTitle_withBundleId(stampImage(), std::nullopt, "com.x"), -1000);
    EXPECT_EQ(history_.externalBundleId(-1000), "common");
    EXPECT_EQ(history_.externalSectionTitle(-1000), SPXLocalizedString("section_common"));
    // The ids come in descending order, which puts titled sections first in the order they were
    // made, and the common section after these two.
    EXPECT_EQ(history_.getSortedSectionIdsFromExternalStampList(), (std::vector<std::int32_t>{-101, -102, -1000}));
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(SPXPostStampHistory::kLastPhotoStampIDKey), 500005);

    auto again = relaunched();
    // The newest image stands first in its section as well. Titles, ids and the photo list are all
    // read back from the files here.
    EXPECT_EQ(again->externalStampIdsOfSection(-101), (std::vector<std::int32_t>{500003, 500002}));
    EXPECT_EQ(again->externalSectionTitle(-102), "Draw");
    EXPECT_EQ(again->sectionIdFromSectionTitle("Draw"), -102);
    // An unknown title answers -1, which is not used as a section id: titled sections begin at
    // -101.
    EXPECT_EQ(again->sectionIdFromSectionTitle("Nobody"), -1);
    EXPECT_EQ(again->photoStampHistoryList(), std::vector<std::int64_t>{500001});
}

TEST_F(PostStampHistoryTest, SectionNumberingSkipsTheCommonSection) {
    // With -999 as the last number used, the next one down would be -1000. That belongs to the
    // common section, so numbering has to step over it to -1001; otherwise a titled section would
    // mix with the untitled stamps.
    UserDefaults::standardUserDefaults().setInteger(-999, SPXPostStampHistory::kLastExternalStampIDKey);
    EXPECT_EQ(history_.addExternalStampImage_withSectionTitle_withBundleId(stampImage(), "T", "b"), -1001);
}

TEST_F(PostStampHistoryTest, ThumbnailIsTheVisiblePartCappedAt65Points) {
    ASSERT_TRUE(history_.addPhotoStampImage_withScale(stampImage(), 1));
    // 500001 is the first id given out in this test, so it can be written down here.
    auto thumbnail = history_.stampThumbnail(500001);
    ASSERT_TRUE(thumbnail);
    // The visible 10 x 6 block, give or take the one-point margin, not the clear 40 x 30.
    EXPECT_GE(thumbnail->size().width, 10);
    EXPECT_LE(thumbnail->size().width, 12);
    EXPECT_GE(thumbnail->size().height, 6);
    // The bounds allow one extra point on each side: 10 to 12 wide and 6 to 8 high. An uncropped
    // image would be 40 by 30 and fail all the upper limits.
    EXPECT_LE(thumbnail->size().height, 8);

    // A filled image has no clear edge to cut off, so only the cap can make it smaller.
    auto large = Bitmap::createFilled(400, 200, 0xFF000000);
    const auto id = history_.addPhotoStampImage_withScale(Image::imageWithCGImage(large, 1), 1);
    ASSERT_TRUE(id);
    auto capped = history_.stampThumbnail(*id);
    ASSERT_TRUE(capped);
    // Size times scale gives pixels: 65 points at scale 2 are 130. The check covers the longer
    // side, so it holds for either orientation.
    EXPECT_LE(std::max(capped->size().width, capped->size().height) * capped->scale(), 130.0f)
        << "65 points at the screen's scale 2";
    ASSERT_TRUE(history_.stampOriginal(*id));
    // The cap is for the thumbnail alone; the stored original keeps its 400 points.
    EXPECT_EQ(history_.stampOriginal(*id)->size().width, 400);
}

// A hundred stamps take 500001 to 500100 and fill the list without pushing anything out. The next,
// 500101, pushes out the oldest, 500001, whose id is queued while its files stay on disk.
TEST_F(PostStampHistoryTest, PhotoStampLimitQueuesThePushedOutIdsFiles) {
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(history_.addPhotoStampImage_withScale(stampImage(), 1));
    EXPECT_TRUE(history_.oldPhotoStampHistoryList().empty());
    ASSERT_EQ(history_.addPhotoStampImage_withScale(stampImage(), 1), 500101);
    EXPECT_EQ(history_.photoStampHistoryList().size(), 100u);
    EXPECT_EQ(history_.oldPhotoStampHistoryList(), std::vector<std::int32_t>{500001});
    EXPECT_TRUE(exists("500001_scale")) << "files stay until the editor's clean-up";
    // Removes the image, thumbnail and scale files of the queued id and empties the queue. 500002
    // is still listed, so its files must be untouched.
    history_.removeOldImage();
    EXPECT_FALSE(exists("500001"));
    EXPECT_FALSE(exists("500001_s"));
    EXPECT_FALSE(exists("500001_scale"));
    EXPECT_TRUE(exists("500002"));
    EXPECT_TRUE(history_.oldPhotoStampHistoryList().empty());

    // Picking a listed id moves it; it is not queued.
    history_.addPhotoStampId(500050);
    EXPECT_EQ(history_.photoStampHistoryList().front(), 500050);
    // The id was already listed, so it moves to the front and the length stays at 100. Nothing is
    // pushed out.
    EXPECT_EQ(history_.photoStampHistoryList().size(), 100u);
    EXPECT_TRUE(history_.oldPhotoStampHistoryList().empty());
    // Re-using an id never queues files: an id not listed pushes the oldest out of the list,
    // but its files are not queued for deletion.
    history_.addPhotoStampId(123);
    EXPECT_EQ(history_.photoStampHistoryList().front(), 123);
    EXPECT_EQ(history_.photoStampHistoryList().size(), 100u);
    // 500002 was the oldest entry here and has left the list, yet the queue stays empty. Only
    // adding a new image queues the id it pushes out.
    EXPECT_TRUE(history_.oldPhotoStampHistoryList().empty());
}

TEST_F(PostStampHistoryTest, RemovedPhotoStampsLoseTheirFilesAtTheCleanUp) {
    ASSERT_TRUE(history_.addPhotoStampImage_withScale(stampImage(), 1));
    ASSERT_TRUE(history_.addPhotoStampImage_withScale(stampImage(), 1));
    ASSERT_TRUE(history_.addPhotoStampImage_withScale(stampImage(), 1));
    // The three stamps are 500001 to 500003. Removing the middle one must close the gap and keep
    // the order of the others.
    history_.removePhotoStampWithStampId(500002);
    history_.removePhotoStampWithStampId(42);  // unknown: queued all the same, nothing else changes
    EXPECT_EQ(history_.photoStampHistoryList(), (std::vector<std::int64_t>{500003, 500001}));
    // Removing changes the list at once but leaves the file, so an image still in use can be read
    // until the clean-up.
    EXPECT_TRUE(exists("500002"));
    history_.removeStampsDeletedFromHistory();
    EXPECT_FALSE(exists("500002"));
    EXPECT_FALSE(exists("500002_scale"));
    history_.removePhotoStampHistory();
    // Clearing the list queues its ids in list order. The queue holds exactly these two, so the
    // clean-up before it also took out 500002 and the unknown 42.
    EXPECT_EQ(history_.historyDeletedStamps(), (std::vector<std::int32_t>{500003, 500001}));
    history_.removeStampsDeletedFromHistory();
    EXPECT_FALSE(exists("500001"));
    EXPECT_FALSE(exists("500003_s"));
    EXPECT_EQ(relaunched()->photoStampHistoryListCount(), 0u);
}

TEST_F(PostStampHistoryTest, CommonSectionKeepsTwentyAndSectionsGoWhenEmptied) {
    for (int i = 0; i < 21; ++i)
        history_.addExternalStampImage_withSectionTitle_withBundleId(stampImage(), std::nullopt, "com.x");
    // Twenty-one images were added, 500001 to 500021. The section keeps twenty, and the first one
    // is queued in the external stamps' own list, apart from the one for photo stamps.
    EXPECT_EQ(history_.externalStampIdsOfSection(-1000).size(), 20u);
    EXPECT_EQ(history_.externalDeletedStampList(), std::vector<std::int32_t>{500001});
    history_.removeExternalStampsDeletedFromHistory();
    EXPECT_FALSE(exists("500001"));
    EXPECT_FALSE(exists("500001_s"));
    EXPECT_TRUE(exists("500002"));
    // Re-using an id in the full section: the oldest leaves the list, nothing is queued.
    history_.addExternalStampId_withSectionId(777, -1000);
    // 777 comes in at the front and 500002, now the oldest, drops out. As with photo stamps, using
    // an existing id again queues no files.
    EXPECT_EQ(history_.externalStampIdsOfSection(-1000).size(), 20u);
    EXPECT_EQ(history_.externalStampIdsOfSection(-1000).front(), 777);
    EXPECT_TRUE(history_.externalDeletedStampList().empty());

    history_.addExternalStampImage_withSectionTitle_withBundleId(stampImage(), "Memo", "com.memo");  // 500022 in -101
    history_.addExternalStampId_withSectionId(500022, -555);  // absent section: nothing listed
    // Adding an id does not create a section; that takes an image, with or without a title.
    EXPECT_TRUE(history_.externalStampIdsOfSection(-555).empty());
    history_.removeExternalStampWithStampId_withSectionId(500022, -101);
    // 500022 was the only stamp in -101. With it the section goes, along with its title and bundle
    // id, so no empty section is listed.
    EXPECT_EQ(history_.getSortedSectionIdsFromExternalStampList(), std::vector<std::int32_t>{-1000});
    EXPECT_FALSE(history_.externalSectionTitle(-101));
    EXPECT_FALSE(history_.externalBundleId(-101));
    auto again = relaunched();
    EXPECT_EQ(again->getSortedSectionIdsFromExternalStampList(), std::vector<std::int32_t>{-1000});
    // Read by a new store, so a title left behind in the file would still lead to -101 here.
    EXPECT_EQ(again->sectionIdFromSectionTitle("Memo"), -1) << "the title left the file too";

    // Removes the whole section and queues what it held: 777 and nineteen images. Together with
    // 500022, queued earlier, that makes 21.
    history_.removeExternalStamp(-1000);
    EXPECT_EQ(history_.externalDeletedStampList().size(), 21u) << "500022 and the twenty of -1000";
    EXPECT_TRUE(relaunched()->getSortedSectionIdsFromExternalStampList().empty());
}

// All three archives are overwritten with plain text. The store has to take each as empty and not
// fail, and the next write must replace the broken file: the last read gives "b" alone, without
// the earlier "a".
TEST_F(PostStampHistoryTest, UnreadableArchivesStartEmptyAndAreReplaced) {
    history_.addStamp(stamp("a"));
    ASSERT_TRUE(history_.addPhotoStampImage_withScale(stampImage(), 1));
    const fs::path folder = history_.historyDirectory();
    for (const char* name : {"stamp_history.dat", "photo_stamp_history.dat", "external_stamp_history.dat"})
        snapora::testing::writeFile(folder / name, "not an archive");
    auto again = relaunched();
    EXPECT_TRUE(again->stampHistoryList().empty());
    EXPECT_TRUE(again->photoStampHistoryList().empty());
    EXPECT_TRUE(again->getSortedSectionIdsFromExternalStampList().empty());
    again->addStamp(stamp("b"));
    EXPECT_EQ(namesOf(*relaunched()), std::vector<std::string>{"b"});
}

TEST_F(PostStampHistoryTest, NothingIsRecordedBeforeTheUserHash) {
    // This store gets no user hash, unlike history_. The stamp is not listed and the photo stamp
    // answers no id.
    SPXPostStampHistory fresh;
    fresh.addStamp(stamp("a"));
    EXPECT_FALSE(fresh.addPhotoStampImage_withScale(stampImage(), 1));
    EXPECT_TRUE(fresh.stampHistoryList().empty());
    // The counter is moved on before the store finds that it cannot record, so 500001 will not be
    // given out again. A gap in the ids is harmless, since they only need to differ.
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(SPXPostStampHistory::kLastPhotoStampIDKey), 500001)
        << "the id is used up all the same";
}

// Used stamps are checked against a new catalogue. The list holds an automatic pack 1 with its
// stamp and packages 2 and 3 with one representative stamp each. The cached detail adds two more
// stamps to pack 3 only.
TEST_F(PostStampHistoryTest, ValidationKeepsStampsTheNewCatalogueOrACachedDetailKnows) {
    auto list = std::make_shared<SPXCamStampListV2>(json(R"({"categories":[
        {"id":"SHOP","sectionSummaries":[{"id":1,"downloadType":"AUTO","stamps":[{"id":"auto1"}]}]},
        {"id":"KIRAKIRA","sectionSummaries":[
            {"id":2,"downloadType":"PACKAGE","representativeStamps":["rep2"],"downloadableDate":"2099-01-01T00:00:00+0900"},
            {"id":3,"downloadType":"PACKAGE","representativeStamps":["rep3"],"downloadableDate":"2099-01-01T00:00:00+0900"}]}]})"));
    SPXPostDecoList store;
    store.setStampDataV2_preload(list, false);
    auto detail = std::make_shared<SPXCamStampSectionDetail>(
        json(R"({"id":3,"downloadType":"PACKAGE","stamps":[{"id":"inDetail3"},{"id":"date3","stampType":"DATE"}]})"));
    // The detail must be in the cache before the check runs. Without it "inDetail3" and "date3"
    // would be dropped just like "inDetail2".
    store.sectionDetailCache().setSectionDetailInfo(detail);

    struct Case {
        const char* name;
        bool kept;
    } cases[] = {
        {"auto1", true},       // an automatic pack's stamp
        {"rep2", true},        // a package's representative stamp
        {"inDetail3", true},   // only in the cached detail of a listed pack
        {"date3", true},       // date stamps are judged the same way
        {"gone", false},       // its pack vanished
        {"inDetail2", false},  // pack 2 has no cached detail
    };
    // These stamps all carry pack id 7, which the catalogue does not list. Four are kept all the
    // same, so a stamp is looked up by its name and not by its own pack id.
    for (const auto& row : cases) history_.addStamp(stamp(row.name));
    history_.validationCheckWithNewList(*list, store);
    const auto names = namesOf(history_);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each name must appear once or not at all, which would also reveal a kept stamp entered
        // twice.
        EXPECT_EQ(std::count(names.begin(), names.end(), row.name), row.kept ? 1 : 0);
    }
    EXPECT_EQ(namesOf(*relaunched()), names) << "written after the check";
}

// Two calls must answer the same object, so a stamp added through one pointer is seen through the
// other.
TEST_F(PostStampHistoryTest, TheSharedStoreIsOneStoreUntilReset) {
    auto shared = SPXPostStampHistory::sharedHistory();
    ASSERT_EQ(shared, SPXPostStampHistory::sharedHistory());
    shared->setUserHash("snapora");
    shared->addExternalStampImage_withSectionTitle_withBundleId(stampImage(), std::nullopt, "com.x");
    EXPECT_EQ(SPXPostStampHistory::sharedHistory()->externalStampIdsOfSection(-1000).size(), 1u);
    SPXPostStampHistory::resetSharedHistoryForTesting();
    // The old store is still held by the local pointer, so a new one cannot land at its address,
    // and the comparison is reliable.
    EXPECT_NE(SPXPostStampHistory::sharedHistory(), shared);
}

// The stamp tools, the picker and the history screen use the store's 64-bit calls: every call
// made there must land in the real lists and files.
TEST_F(PostStampHistoryTest, EveryCallOfTheToolsReachesTheStore) {
    // Just another name for history_; calls through either reach the same lists.
    SPXPostStampHistory& contract = history_;

    // Used stamps: handed over as objects; anything but a catalogue stamp is ignored.
    auto used = stamp("used", 44);
    // The cast hides the stamp's type, so the store has to find out at run time what it was given.
    // The plain object added next shows the other case: it is ignored, and two entries remain.
    contract.addStamp(std::static_pointer_cast<platform::foundation::Object>(used));
    contract.addStamp(std::make_shared<platform::foundation::Object>());
    contract.addStamp(std::static_pointer_cast<platform::foundation::Object>(stamp("other", 45)));
    ASSERT_EQ(contract.stampHistoryList().size(), 2u);
    // Compares pointers: the store must hold the very object handed over. It is at the back
    // because "other" came later.
    EXPECT_EQ(contract.stampHistoryList().back(), used);
    // True means remove. Pack 45 goes, and "used" from pack 44 stays.
    contract.removeStampsFromHistoryListWhere([](const SPXCamStampV2& held) { return held.sectionId == 45; });
    EXPECT_EQ(contract.stampHistoryList(), (std::vector<SPXPostStampHistory::StampPtr>{used}));
    contract.removeStamp(used);
    EXPECT_TRUE(contract.stampHistoryList().empty());
    // The stamp is put back first, so that clearing has something to remove and the file really
    // has to change.
    contract.addStamp(std::static_pointer_cast<platform::foundation::Object>(used));
    contract.removeStampHistory();
    EXPECT_TRUE(relaunched()->stampHistoryList().empty()) << "written";

    // Photo stamps with their scale.
    const auto photo = contract.addPhotoStampImage_withScale(stampImage(), 1.5f);
    ASSERT_TRUE(photo);
    const auto second = contract.addPhotoStampImage_withScale(stampImage(), 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(contract.photoStampHistoryList(), (std::vector<std::int64_t>{*second, *photo}));
    // Choosing the older stamp again moves it to the front: 500002, 500001 becomes 500001, 500002.
    contract.addPhotoStampId(*photo);
    EXPECT_EQ(contract.photoStampHistoryList(), (std::vector<std::int64_t>{*photo, *second}));
    EXPECT_EQ(contract.photoStampHistoryListCount(), 2u);
    ASSERT_TRUE(contract.stampOriginal(*photo));
    EXPECT_EQ(contract.stampOriginal(*photo)->size().width, 40);
    ASSERT_TRUE(contract.stampThumbnail(*photo));
    EXPECT_EQ(contract.stampScale(*photo), "1.500000");
    // The lists hold 32-bit ids while these calls take 64 bits. 1 << 40 has only zeros in its low
    // half, so it must answer no image and not be cut down to id 0.
    EXPECT_FALSE(contract.stampOriginal(std::int64_t{1} << 40)) << "outside the 32-bit range names no stamp";
    // This is 4294967296 + 500001. Cut to 32 bits it would be 500001 again and move or add that
    // stamp; it has to be ignored, which leaves the two entries.
    contract.addPhotoStampId((std::int64_t{1} << 32) + *photo);
    EXPECT_EQ(contract.photoStampHistoryList().size(), 2u) << "not truncated onto an existing id";
    contract.removePhotoStampWithStampId(*second);
    EXPECT_EQ(contract.photoStampHistoryList(), (std::vector<std::int64_t>{*photo}));
    contract.removePhotoStampHistory();
    EXPECT_EQ(contract.photoStampHistoryListCount(), 0u);
    // Needed before the next check, because clearing the history only queues the ids and the
    // original could still be read.
    history_.removeStampsDeletedFromHistory();
    EXPECT_FALSE(contract.stampOriginal(*photo)) << "the removed stamps' files went at the clean-up";

    // External stamps by section.
    const auto section = static_cast<std::int32_t>(contract.addExternalStampImage_withSectionTitle_withBundleId(stampImage(), "Maker", "com.maker"));
    // The same title again leads to the same section, so one section with two images is expected
    // below.
    contract.addExternalStampImage_withSectionTitle_withBundleId(stampImage(), "Maker", "com.maker");
    EXPECT_EQ(contract.getSortedSectionIdsFromExternalStampList(), (std::vector<std::int32_t>{section}));
    EXPECT_EQ(contract.externalSectionTitle(section), "Maker");
    EXPECT_EQ(contract.externalBundleId(section), "com.maker");
    const auto ids = contract.externalStampList(section);
    // The photo stamps took 500001 and 500002, so these ids are 500004 and 500003, newest first.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_TRUE(contract.stampThumbnail(ids[0]));
    EXPECT_FALSE(contract.stampScale(ids[0])) << "external stamps keep no scale";
    // Using 500003 again puts it before 500004. It is then removed by id, which leaves 500004 and
    // with it the section.
    contract.addExternalStampId_withSectionId(ids[1], section);
    EXPECT_EQ(contract.externalStampList(section), (std::vector<std::int64_t>{ids[1], ids[0]}));
    contract.removeExternalStampWithStampId_withSectionId(ids[1], section);
    EXPECT_EQ(contract.externalStampList(section), (std::vector<std::int64_t>{ids[0]}));
    // The section goes although it still holds an image, and the new store below must not find it
    // in the file either.
    contract.removeExternalStamp(section);
    EXPECT_TRUE(contract.getSortedSectionIdsFromExternalStampList().empty());
    EXPECT_TRUE(relaunched()->getSortedSectionIdsFromExternalStampList().empty()) << "written";
}
