// The brush catalogue, the picker's section states and the brush history: contents and order,
// new-brush announcements by versions, the state file, the history's limits, ids and files.
#include <gtest/gtest.h>

#include <filesystem>

#include "BrushTestSupport.h"
#include "catalogue/SPXCamBrush.h"
#include "catalogue/SPXPostBrushHistory.h"
#include "decorations/brush/SPXBrushSectionStateManager.h"
#include "decorations/brush/SPXCamBrushSection.h"
#include "decorations/brush/SPXPostBrushList.h"
#include "foundation/SPXSettings.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "support/TestSupport.h"

using platform::foundation::Value;
namespace fs = std::filesystem;

namespace spx_brush_catalogue_history_test {

// Exercises the brush catalogue, the store of section states and the history of used brushes,
// mostly through their shared instances. The fixture throws both stores away around each of its
// tests, and several tests do the same halfway through to imitate a restart: whatever the fresh
// instance still knows must have come from disk. The catalogue's check for new brushes ties the
// parts together, since it weighs the previous app version from the settings against the versions
// noted in the section states. The history tests set a user hash before they store anything,
// because without one nothing is kept.
class BrushStoresTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    // Besides the stores, the previous app version and the stamp id counter live in global
    // settings that reset() does not touch. A counter left behind would shift the ids, and the
    // stamp test expects to start at 400001.
    void TearDown() override {
        reset();
        SPXSettings::setPreviousAppVersion(std::nullopt);
        platform::foundation::UserDefaults::standardUserDefaults().removeObjectForKey("kLastBrushStampIDKey");
    }
    // Object and file have to go together: a surviving manager would keep its states in memory,
    // and a surviving file would be read back by the next manager.
    static void reset() {
        SPXBrushSectionStateManager::resetSharedObjectForTesting();
        SPXPostBrushHistory::resetSharedHistoryForTesting();
        fs::remove_all(SPXBrushSectionStateManager::stateFilePath());
    }
};

}  // namespace spx_brush_catalogue_history_test
using namespace spx_brush_catalogue_history_test;

TEST(SPXPostBrushListTest, TabsSectionsIdsAndImagePaths) {
    auto list = SPXPostBrushList::sharedInstance();
    ASSERT_EQ(list->tabCount(), 5);
    int brushes = 0;
    // Sums over every section of every tab, so a brush added to or lost from any group shows up
    // here.
    for (const auto& tab : list->categories())
        for (const auto& section : tab) brushes += static_cast<int>(section->brushList().size());
    EXPECT_EQ(brushes, 264);
    // With five tabs the valid indexes are 0 to 4, so 5 is the first one past the end. Bad tab and
    // section indexes answer an empty result instead of failing.
    EXPECT_FALSE(list->arrayWithTab(5));
    EXPECT_FALSE(list->arrayWithTab(-1));
    EXPECT_FALSE(list->nameWithTab_withSection(0, 99));
    // The irregular orders: Zebra before Giraffe, VOMO Characters first among the rollers.
    EXPECT_EQ(list->nameWithTab_withSection(3, 3), "Leopard");
    EXPECT_EQ(list->nameWithTab_withSection(3, 4), "Zebra");
    EXPECT_EQ(list->nameWithTab_withSection(3, 5), "Giraffe");
    // The position of a section does not follow from its ids, so the first id of the section at
    // position 4 is checked as well as its name.
    EXPECT_EQ((*list->arrayWithTab(3))[4]->brushList()[0]->brushID(), 4060);
    EXPECT_EQ(list->nameWithTab_withSection(1, 0), "Beam");
    const auto& vomo = (*list->arrayWithTab(4))[0];
    EXPECT_EQ(vomo->name(), "VOMO Characters");
    EXPECT_EQ(vomo->deployedVersion(), "8.5.0");
    EXPECT_EQ(vomo->brushList()[0]->brushID(), 5048);
    EXPECT_EQ(vomo->brushList()[0]->displayImageName(), "classic.bundle/brush/list/roll_05/roll_05_01.png");
    EXPECT_EQ(vomo->brushList()[0]->iconImageName(), "classic.bundle/brush/list/roll_05/roll_05_01_h.png");
    const auto& normal = (*list->arrayWithTab(0))[0];
    // Ids count from 0 and picture numbers from 1: the brush at position 11 has id 1000 + 11 =
    // 1011 but the picture simple_01_12. The icon here also has no _h ending, unlike that of the
    // roller above.
    EXPECT_EQ(normal->brushList()[11]->brushID(), 1011);
    EXPECT_EQ(normal->brushList()[11]->iconImageName(), "classic.bundle/brush/list/simple_01/simple_01_12.png");
    SPXCamBrushSection empty;
    // A count of 0 must add nothing, not even the brush of the start id.
    empty.addBrushGroup_withStartID_andCount("x_%02d.png", 10, 0);
    EXPECT_TRUE(empty.brushList().empty());
}

TEST_F(BrushStoresTest, NewSectionsAreAnnouncedAfterAnUpgradeUntilChecked) {
    struct Case {
        std::optional<std::string> previous;
        bool tab3, tab4;
    };
    // Tab 4 holds a section deployed in 8.5.0, which is newer than both 8.4.0 and 6.9.0. Tab 3 is
    // news only to someone coming from 6.9.0. Without a previous version nothing is announced.
    const Case cases[] = {{"8.4.0", false, true}, {"6.9.0", true, true}, {std::nullopt, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.previous.value_or("nil"));
        EXPECT_FALSE(SPXPostBrushList::hasUpdatedBrush_withPreviousVersion(0, c.previous));
        EXPECT_EQ(SPXPostBrushList::hasUpdatedBrush_withPreviousVersion(3, c.previous), c.tab3);
        EXPECT_EQ(SPXPostBrushList::hasUpdatedBrush_withPreviousVersion(4, c.previous), c.tab4);
    }
    // Numeric comparison: 8.5.0 is not newer than 10.0.0.
    EXPECT_FALSE(SPXPostBrushList::hasUpdatedBrush_withPreviousVersion(4, std::string("10.0.0")));
    // The overload without arguments takes its previous version from the settings, so it has to be
    // stored first.
    SPXSettings::setPreviousAppVersion(std::string("6.9.0"));
    EXPECT_TRUE(SPXPostBrushList::hasUpdatedBrush());
    // Seen in the running version: nothing is new any more.
    const std::string running = SPXSettings::getCurrentBundleShortVersion();
    // Together these four cover every section that was still announced: one new section left
    // unchecked would keep the answer true. Changing the state object is enough, as the manager
    // hands out the shared one.
    for (const char* name : {"Leopard", "Zebra", "Giraffe", "VOMO Characters"})
        SPXBrushSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey(name)->setCheckedVersion(running);
    EXPECT_FALSE(SPXPostBrushList::hasUpdatedBrush());
}

TEST_F(BrushStoresTest, SectionStatesAreSharedObjectsWrittenToTheirFile) {
    auto manager = SPXBrushSectionStateManager::sharedObject();
    auto normal = manager->sectionStateInfoWithSectionKey("Normal");
    EXPECT_FALSE(normal->isFolded());
    EXPECT_FALSE(normal->checkedVersion());
    // The same object comes back, not an equal copy. That is why the setters below need no call
    // that hands the state back to the manager.
    EXPECT_EQ(manager->sectionStateInfoWithSectionKey("Normal"), normal);
    manager->sectionStateInfoWithSectionKey("History")->setIsFolded(true);
    manager->sectionStateInfoWithSectionKey("Neon")->setCheckedVersion(std::string("8.5.0"));
    manager->setSectionStateInfo(std::make_shared<SPXBrushSectionState>(std::string()));  // no key: ignored
    // The whole folder is removed, so saving has to create it again before it can write the file.
    fs::remove_all(fs::path(SPXBrushSectionStateManager::stateFilePath()).parent_path());
    manager->saveSectionState();
    // Reads the property list directly instead of through the manager, so that the stored key
    // names and types are checked too.
    auto root = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(
        SPXBrushSectionStateManager::stateFilePath());
    ASSERT_TRUE(root);
    const Value file(*root);  // held: the array read below lives inside it
    const auto* sections = file["sections"].asArray();
    ASSERT_TRUE(sections);
    // Normal, History and Neon: merely asking for Normal was enough to create an entry that gets
    // saved, while the state without a key is absent.
    ASSERT_EQ(sections->size(), 3u);
    for (const auto& entry : *sections) {
        // Entries are found by key, as the test does not rely on their order in the file. An unset
        // checked version is left out of the entry altogether.
        if (entry["sectionKey"].stringValue() == "Normal") {
            EXPECT_FALSE(entry["foldStatus"].boolValue());
            EXPECT_FALSE(entry.asDictionary()->count("checkedVersion"));
        }
    }
    // Read back by a new manager; a later duplicate wins, an entry without key is dropped, a
    // missing fold flag reads NO.
    SPXBrushSectionStateManager::resetSharedObjectForTesting();
    auto reread = SPXBrushSectionStateManager::sharedObject();
    EXPECT_TRUE(reread->sectionStateInfoWithSectionKey("History")->isFolded());
    EXPECT_EQ(reread->sectionStateInfoWithSectionKey("Neon")->checkedVersion(), "8.5.0");
    platform::foundation::Array entries{
        Value(platform::foundation::Dictionary{{"sectionKey", Value("Star")}, {"foldStatus", Value(true)}}),
        Value(platform::foundation::Dictionary{{"sectionKey", Value("Star")}}),
        Value(platform::foundation::Dictionary{{"foldStatus", Value(true)}}),
    };
    reread->decodeSectionStateData(Value(platform::foundation::Dictionary{{"sections", Value(entries)}}));
    // The first Star entry says folded and the second has no flag. Only if the later entry
    // replaces the earlier one, and its missing flag reads false, is the result unfolded.
    EXPECT_FALSE(reread->sectionStateInfoWithSectionKey("Star")->isFolded());
    // A corrupt file reads as no states.
    snapora::testing::writeFile(SPXBrushSectionStateManager::stateFilePath(), "not a property list");
    SPXBrushSectionStateManager::resetSharedObjectForTesting();
    // History was saved as folded before, so an unfolded state shows that none of the old contents
    // survived.
    EXPECT_FALSE(SPXBrushSectionStateManager::sharedObject()->sectionStateInfoWithSectionKey("History")->isFolded());
}

TEST_F(BrushStoresTest, StyleHistoryKeepsTwentyNewestFirstAndSurvivesARestart) {
    auto history = SPXPostBrushHistory::sharedHistory();
    history->setUserHash("brushes");
    auto brush = [](int id) {
        return std::make_shared<SPXCamBrush>(id, "classic.bundle/brush/list/simple_01/simple_01_01.png");
    };
    // Adds 21 ids, 1000 to 1020, one more than the limit. The oldest, 1000, drops out, which
    // leaves 1020 in front and 1001 at the back.
    for (int id = 1000; id < 1021; ++id) history->addBrush(brush(id));
    auto list = history->styleList();
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front()->brushID(), 1020);
    EXPECT_EQ(list.back()->brushID(), 1001);
    history->addBrush(brush(1010));  // an id already listed moves to the front
    list = history->styleList();
    EXPECT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front()->brushID(), 1010);
    history->removeBrush(brush(1010));  // another object of that id: nothing removed
    EXPECT_EQ(history->styleList().size(), 20u);
    // This time the argument is the stored object itself, taken from the list, so the removal
    // succeeds.
    history->removeBrush(list.front());
    EXPECT_EQ(history->styleList().size(), 19u);

    // Nothing was saved explicitly, so the adds and the removal must have reached the disk by
    // themselves. With 1010 removed, 1020 is in front again.
    SPXPostBrushHistory::resetSharedHistoryForTesting();
    auto reread = SPXPostBrushHistory::sharedHistory();
    reread->setUserHash("brushes");
    ASSERT_EQ(reread->styleList().size(), 19u);
    EXPECT_EQ(reread->styleList().front()->brushID(), 1020);
    EXPECT_EQ(reread->styleList().front()->iconImageName(), "classic.bundle/brush/list/simple_01/simple_01_01.png");
    // A corrupt archive reads as an empty history.
    snapora::testing::writeFile(fs::path(reread->historyDirectory()) / "brush_history.dat", "garbage");
    // Setting the hash again makes the history read its archive anew, even though the hash is
    // unchanged.
    reread->setUserHash("brushes");
    EXPECT_TRUE(reread->styleList().empty());
}

TEST_F(BrushStoresTest, BrushStampsGetIdsFilesAndLimits) {
    auto history = SPXPostBrushHistory::sharedHistory();
    history->setUserHash("stamps");
    const fs::path folder = history->historyDirectory();
    // At 2 to 1, the picture tells filling from fitting: filling a square of 110 gives 220 x 110,
    // while fitting into it would give 110 x 55.
    auto image = brushtest::solidImage(220, 110, 0xFF102030);
    const auto first = history->addStampImage(image);
    ASSERT_EQ(first, 400001);
    EXPECT_TRUE(fs::exists(folder / "400001"));
    EXPECT_TRUE(fs::exists(folder / "400001_s"));
    EXPECT_EQ(platform::foundation::UserDefaults::standardUserDefaults().integerForKey("kLastBrushStampIDKey"), 400001);
    auto thumbnail = history->stampThumbnail(400001);
    ASSERT_TRUE(thumbnail);
    EXPECT_NEAR(thumbnail->size().height, 110, 1);  // aspect fill: the shorter side is 110
    EXPECT_NEAR(thumbnail->size().width, 220, 1);
    EXPECT_TRUE(history->stampOriginal(400001));

    // At 100 ids the oldest is pushed out; its files go only with removeOldImage.
    for (int i = 0; i < 99; ++i) history->addStampNumber(1000 + i);
    ASSERT_EQ(history->stampListCount(), 100u);
    EXPECT_EQ(history->stampList().back(), 400001);
    // The list holds 400001 and the 99 numbers from 1000 to 1098, so this entry is number 101 and
    // pushes out 400001, the oldest.
    history->addStampNumber(2000);
    EXPECT_EQ(history->stampListCount(), 100u);
    EXPECT_TRUE(fs::exists(folder / "400001"));
    history->removeOldImage();
    EXPECT_FALSE(fs::exists(folder / "400001"));
    EXPECT_FALSE(fs::exists(folder / "400001_s"));

    // An id moves to the front; removing schedules files, even for an id not listed.
    history->addStampNumber(1050);
    // 1050 was among the numbers added in the loop, so it is moved and the count stays at 100.
    EXPECT_EQ(history->stampList().front(), 1050);
    EXPECT_EQ(history->stampListCount(), 100u);
    const auto second = history->addStampImage(image);
    ASSERT_EQ(second, 400002);
    history->removeStamp(400002);
    EXPECT_TRUE(history->stampOriginal(400002));  // files stay until the sweep
    history->removeStampsDeletedFromHistory();
    EXPECT_FALSE(history->stampOriginal(400002));
    history->removeStampHistory();
    EXPECT_EQ(history->stampListCount(), 0u);

    // Without a user hash nothing is kept, but the id is used up.
    SPXPostBrushHistory::resetSharedHistoryForTesting();
    EXPECT_FALSE(SPXPostBrushHistory::sharedHistory()->addStampImage(image));
    // The counter is kept in the user defaults and outlives the history object: two stamps took
    // 400001 and 400002, and the refused one used 400003.
    EXPECT_EQ(platform::foundation::UserDefaults::standardUserDefaults().integerForKey("kLastBrushStampIDKey"), 400003);
}
