/*
 * Exercises the stored history of used frames: its limit of twenty, one entry per name,
 * newest-first order, pruning against a catalogue, and its archive on disk. Each test picks the
 * store with setUserHash, adds frames and compares name@sectionId strings, so a single comparison
 * covers order and pack together. Checks through a second history object show that a change was
 * written out and not merely held in memory.
 */
#include "catalogue/SPXPostFrameHistory.h"

#include <gtest/gtest.h>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "platform/foundation/JSONSerialization.h"
#include "support/TestSupport.h"

namespace {

std::shared_ptr<SPXCamFrameV4> frame(const std::string& name, std::int64_t sectionId = 1) {
    auto made = SPXCamFrameV4::withFrameName(name);
    made->sectionId = sectionId;
    return made;
}

std::vector<std::string> namesOf(const std::vector<std::shared_ptr<SPXCamFrameV4>>& frames) {
    std::vector<std::string> names;
    for (const auto& held : frames) names.push_back(held->name.value_or("?") + "@" + std::to_string(held->sectionId));
    return names;
}

// Builds a new history for the same user hash, so what it returns comes from the archive and not
// from the object under test.
std::vector<std::string> reread() {
    SPXPostFrameHistory again;
    again.setUserHash("snapora");
    return namesOf(again.frameHistoryList());
}

}  // namespace

TEST(SPXPostFrameHistoryTest, TwentyFramesOneEntryPerNameNewestFirst) {
    SPXPostFrameHistory history;
    history.setUserHash("snapora");
    EXPECT_FALSE(history.hasHistory());
    // f0 to f20 are 21 distinct names, one over the limit, so exactly the oldest has to go.
    for (int i = 0; i < 21; ++i) history.addFrame(frame("f" + std::to_string(i)));
    auto names = namesOf(history.frameHistoryList());
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "f20@1");
    EXPECT_EQ(std::count(names.begin(), names.end(), "f0@1"), 0) << "the first added went";
    history.addFrame(frame("f5", 2));  // same name, another pack: replaces, moves first
    names = namesOf(history.frameHistoryList());
    EXPECT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "f5@2");
    EXPECT_EQ(std::count(names.begin(), names.end(), "f5@1"), 0);
    EXPECT_EQ(reread(), names);

    // The replacement f5 is now in pack 2 and the other nineteen frames are in pack 1, so one
    // entry survives.
    history.removeFrameWithSectionId(1);
    EXPECT_EQ(namesOf(history.frameHistoryList()), std::vector<std::string>{"f5@2"});
    EXPECT_EQ(reread(), std::vector<std::string>{"f5@2"});
}

TEST(SPXPostFrameHistoryTest, ValidationKeepsFramesTheCatalogueOrACachedDetailOffers) {
    SPXPostFrameHistory history;
    history.setUserHash("snapora");
    // Held newest first as gone, inDetail, rep, auto, which is the order the survivors must keep.
    for (const char* name : {"auto", "rep", "inDetail", "gone"}) history.addFrame(frame(name));
    // Pack 5 lists auto among its frames, while pack 6 offers rep only as a representative name.
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"categories":[{"id":"SIMPLE","sectionSummaries":[
        {"sectionId":5,"downloadType":"AUTO","frames":[{"name":"auto"}]},
        {"sectionId":6,"representativeFrameNames":["rep"],"downloadableDate":"2060-01-01T00:00:00+0000"}]}]})");
    auto list = std::make_shared<SPXCamFrameListV4>(*value);
    auto store = std::make_shared<SPXPostDecoList>();
    store->setFrameDataV4_preload(list, false);
    // This detail is the only place that offers inDetail; no source names gone.
    auto detail = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"sectionId":6,"frames":[{"name":"inDetail"}]})");
    store->setFrameSectionDetailInfo(std::make_shared<SPXCamFrameSectionDetail>(*detail));
    history.validationCheckWithNewList(*list, *store);
    // The survivors still carry pack 1 although the catalogue has them in 5 and 6: matching goes
    // by name and leaves sectionId alone.
    EXPECT_EQ(namesOf(history.frameHistoryList()), (std::vector<std::string>{"inDetail@1", "rep@1", "auto@1"}));
    EXPECT_EQ(reread(), namesOf(history.frameHistoryList()));
}

TEST(SPXPostFrameHistoryTest, AnUnreadableArchiveStartsEmpty) {
    SPXPostFrameHistory history;
    history.setUserHash("snapora");
    history.addFrame(frame("a"));
    // Overwrites the archive that addFrame produced. The object above keeps its list in memory, so
    // only a fresh read can show the effect.
    snapora::testing::writeFile(history.frameArchiveFile(), "not an archive");
    EXPECT_TRUE(reread().empty());
}
