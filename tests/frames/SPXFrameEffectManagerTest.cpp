/*
 * Checks the store that keeps four adjustment values per frame name, the third being the
 * transparency. A lookup answers with the entry for the name, or else with defaults taken from the
 * shared catalogue, where the frames of a package count only while it is downloaded and valid.
 * Changes stay in memory until a save or a pack reset writes them to one property list file.
 * Several stores may use that file at once, so the tests often open a second store to see what was
 * really written.
 */
#include "frames/SPXFrameEffectManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "platform/foundation/JSONSerialization.h"
#include "support/TestSupport.h"

using Values = SPXFrameEffectManager::Values;

namespace spx_frame_effect_manager_test {

class SPXFrameEffectManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        // The whole folder of the file is removed, so no values saved by an earlier test are read,
        // and a test may take the existence of the file as proof of a save.
        std::filesystem::remove_all(std::filesystem::path(SPXFrameEffectManager::effectFilePath()).parent_path());
        // One automatic pack (frames "thirty" at transparency 30 and "plain") and one downloaded
        // manual pack with its detail ("manual" at 20).
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"categories":[{"id":"SIMPLE","sectionSummaries":[
            {"sectionId":5,"downloadType":"AUTO","frames":[{"name":"thirty","transparency":30},{"name":"plain"}]},
            {"sectionId":6,"representativeFrameNames":["rep"],"downloadableDate":"2060-01-01T00:00:00+0000"}]}]})");
        SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
        auto detail = platform::foundation::JSONSerialization::JSONObjectWithData(
            R"({"sectionId":6,"frames":[{"name":"manual","transparency":20}]})");
        // The catalogue lists only a representative name for pack 6. Its real frame "manual", with
        // transparency 20, is known only through this detail.
        SPXPostDecoList::sharedObject()->setFrameSectionDetailInfo(std::make_shared<SPXCamFrameSectionDetail>(*detail));
    }
    void TearDown() override {
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
    }
    // A downloaded pack valid for a year, or one whose validity ended (awaiting confirmation).
    static void setDownloaded(std::int64_t id, bool valid = true) {
        // The state object is shared with the code under test, so changing it here takes effect at
        // the next lookup.
        auto state = SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(id);
        state->downloadStatus = SPXSectionDownloadStatusDownloaded;
        // The extreme dates keep the outcome independent of the day on which the tests run.
        state->useValidDate = platform::foundation::Date::distantFuture();
        if (!valid) state->useValidDate = platform::foundation::Date::distantPast();
    }
};

}  // namespace spx_frame_effect_manager_test
using namespace spx_frame_effect_manager_test;

TEST_F(SPXFrameEffectManagerTest, DefaultsComeFromTheCatalogueAndEffectsCountTruncated) {
    SPXFrameEffectManager store;
    // No entry has been written yet, so the 30 comes from the catalogue's "transparency" and the
    // other three values are 0. A missing or unknown name gives four zeros.
    EXPECT_EQ(store.effectAtName("thirty"), (Values{0, 0, 30, 0}));
    EXPECT_EQ(store.effectAtName(std::nullopt), (Values{0, 0, 0, 0}));
    EXPECT_EQ(store.effectAtName("unknown"), (Values{0, 0, 0, 0}));
    // A manual pack's frames count only once downloaded.
    EXPECT_EQ(store.transparencyAtName("manual"), 0.0f);
    // The download status alone is not enough: with a validity date in the past the frame still
    // reads as 0, and only the valid state brings out the 20 from the detail.
    setDownloaded(6, false);
    EXPECT_EQ(store.transparencyAtName("manual"), 0.0f) << "awaiting expiry confirmation";
    setDownloaded(6);
    EXPECT_EQ(store.transparencyAtName("manual"), 20.0f);

    // Defaults are no effect, even with a transparency of 30. Once the same values are stored as
    // an entry, they are one.
    EXPECT_FALSE(store.hasEffect("thirty")) << "no entry";
    store.updateEffectAtName_withValues("thirty", {0, 0, 30, 0});
    EXPECT_TRUE(store.hasEffect("thirty")) << "an entry with a non-zero transparency";
    // Each value is cut to a whole number before it is tested: 0.6, -0.9 and 0.99 all become 0, so
    // this entry exists but has no effect.
    store.updateEffectAtName_withValues("plain", {0.6f, -0.9f, 0.99f, 0});
    EXPECT_FALSE(store.hasEffect("plain")) << "fractions truncate to 0";

    struct Case {
        float transparency, alpha;
    };
    // The transparency is cut to a whole per cent and taken from 1: 30.9 becomes 30 and gives 0.7,
    // and 45.5 becomes 45 and gives 0.55. Without the cut they would be 0.691 and 0.545.
    for (const auto& c : {Case{30, 0.7f}, Case{30.9f, 0.7f}, Case{0, 1}, Case{100, 0}, Case{45.5f, 0.55f}})
        EXPECT_FLOAT_EQ(SPXFrameEffectManager::alphaForTransparency(c.transparency), c.alpha) << c.transparency;
}

TEST_F(SPXFrameEffectManagerTest, SavedValuesAreExactRealsThatOtherReadersAccept) {
    {
        // This store lives only inside the block, so the next one can know the values from the
        // file alone.
        SPXFrameEffectManager store;
        store.updateEffectAtName_withValues("thirty", {12.345678f, -0.1f, 45.5f, 100});
        ASSERT_TRUE(store.saveFrameEffectValues());
    }
    SPXFrameEffectManager again;
    EXPECT_EQ(again.effectAtName("thirty"), (Values{12.345678f, -0.1f, 45.5f, 100})) << "a round trip is exact";

    // Python's plistlib reads the file: a dictionary of four reals.
    const auto result = snapora::testing::runCommand(
        "python3 -c \"import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); v=d['thirty']; "
        "print(len(d), len(v), all(isinstance(x, float) for x in v), v[2])\" '" + SPXFrameEffectManager::effectFilePath() + "'");
    // The output shows one entry with four values, each of them a float. The 100 was given as a
    // whole number and must still be written as a real, or the third field would read False.
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "1 4 True 45.5\n");
}

TEST_F(SPXFrameEffectManagerTest, BadEntriesReadAsDefaultsAndTwoOwnersKeepEachOthersValues) {
    std::filesystem::create_directories(std::filesystem::path(SPXFrameEffectManager::effectFilePath()).parent_path());
    // Three entries test the reading rule: "three" has one value too few, "text" has a string
    // among the numbers, and "good" mixes an integer with reals. Only the last one counts, so one
    // bad entry does not spoil the others.
    snapora::testing::writeFile(SPXFrameEffectManager::effectFilePath(), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>three</key><array><real>1</real><real>2</real><real>3</real></array>
<key>text</key><array><real>1</real><string>2</string><real>3</real><real>4</real></array>
<key>good</key><array><integer>5</integer><real>0</real><real>10</real><real>0</real></array>
</dict></plist>)");
    SPXFrameEffectManager editor;
    EXPECT_EQ(editor.count(), 1u);
    EXPECT_EQ(editor.effectAtName("good"), (Values{5, 0, 10, 0}));
    EXPECT_EQ(editor.effectAtName("three"), (Values{0, 0, 0, 0}));

    // This store is opened before the editor saves, so the editor's new value has to survive a
    // save by a store opened earlier. A save that simply wrote out its own old view of the file
    // would lose "thirty".
    SPXFrameEffectManager camera;
    editor.updateEffectAtName_withValues("thirty", {20, 0, 30, 0});
    ASSERT_TRUE(editor.saveFrameEffectValues());
    camera.updateEffectAtName_withValues("plain", {0, 0, 50, 0});
    ASSERT_TRUE(camera.saveFrameEffectValues());
    SPXFrameEffectManager reader;
    EXPECT_EQ(reader.effectAtName("thirty"), (Values{20, 0, 30, 0})) << "the camera's save kept the editor's value";
    EXPECT_EQ(reader.effectAtName("plain"), (Values{0, 0, 50, 0}));
    // This entry was touched by neither store and must still come through both saves.
    EXPECT_EQ(reader.effectAtName("good"), (Values{5, 0, 10, 0}));

    // A garbage file reads as an empty store.
    snapora::testing::writeFile(SPXFrameEffectManager::effectFilePath(), "not a property list");
    EXPECT_EQ(SPXFrameEffectManager().count(), 0u);
}

TEST_F(SPXFrameEffectManagerTest, AnUnwritableFolderAnswersNoAndKeepsTheValues) {
    // The person's Documents is no folder (a file stands there, and the person's places are never
    // set aside by the app): the store's folder cannot be made in it. (Anything at the store's own
    // names would be set aside as none of the app's, and the save would go on.)
    namespace fs = std::filesystem;
    // Two steps up from the file: the first is the store's own folder, the second is Documents,
    // which the test replaces by a plain file.
    const fs::path documents = fs::path(SPXFrameEffectManager::effectFilePath()).parent_path().parent_path();
    const fs::path moved = documents.string() + ".moved";
    fs::create_directories(documents);
    fs::rename(documents, moved);
    snapora::testing::writeFile(documents, "not a folder");
    SPXFrameEffectManager store;
    store.updateEffectAtName_withValues("thirty", {1, 2, 3, 4});
    EXPECT_FALSE(store.saveFrameEffectValues());
    // A failed save leaves the values in memory, so the adjustment stays usable and a later save
    // can still write it.
    EXPECT_EQ(store.effectAtName("thirty"), (Values{1, 2, 3, 4}));
    EXPECT_EQ(snapora::testing::readFile(documents), "not a folder");
    // The real folder is put back at the end, because the other tests write below the same path.
    fs::remove(documents);
    fs::rename(moved, documents);
}

TEST_F(SPXFrameEffectManagerTest, PackResetRestoresDefaultsOfAdjustedFramesOnly) {
    SPXFrameEffectManager store;
    // Both entries are far from their defaults, so a reset is easy to tell from an entry left
    // alone.
    store.updateEffectAtName_withValues("thirty", {10, 10, 80, 10});
    store.updateEffectAtName_withValues("manual", {10, 10, 80, 10});
    // Negative ids stand for no pack here. The file was removed during set-up, so its absence
    // afterwards shows that neither call wrote anything.
    store.removeSection_section(0, -1);
    store.removeSection_section(0, -2);
    EXPECT_FALSE(std::filesystem::exists(SPXFrameEffectManager::effectFilePath())) << "-1 and -2 save nothing";

    store.removeSection_section(0, 5);
    EXPECT_EQ(store.effectAtName("thirty"), (Values{0, 0, 30, 0}));
    EXPECT_FALSE(store.hasEffect("plain")) << "a frame without an entry gets none";
    // A new store reads the file, which proves that the reset saves by itself, with no separate
    // save call.
    EXPECT_EQ(SPXFrameEffectManager().effectAtName("thirty"), (Values{0, 0, 30, 0})) << "saved";

    // A manual pack not downloaded, or awaiting expiry confirmation, keeps its entries.
    store.removeSection_section(0, 6);
    EXPECT_EQ(store.effectAtName("manual"), (Values{10, 10, 80, 10}));
    setDownloaded(6, false);
    store.removeSection_section(0, 6);
    EXPECT_EQ(store.effectAtName("manual"), (Values{10, 10, 80, 10}));
    setDownloaded(6);
    store.removeSection_section(0, 6);
    // The reset goes back to the 20 from the pack's detail, not to zero. The same call did nothing
    // twice before, so the changed download state makes the difference.
    EXPECT_EQ(store.effectAtName("manual"), (Values{0, 0, 20, 0}));
}
