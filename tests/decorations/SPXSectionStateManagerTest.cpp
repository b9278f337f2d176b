/*
 * Checks the per-section state records: their defaults, their trip through a property list file,
 * and the answers computed from them. A manager creates a record the first time an id is asked for
 * and hands out the same object afterwards, so tests change records in place and then save. A
 * second manager on the same folder shows what really reached the file. Other tests follow the
 * fallback to an older country-specific file, the confirmation rule under a fixed clock, and item
 * counts taken from the shared detail cache. Folder, shared manager, clock and locale are global,
 * so the fixture resets them.
 */
#include "catalogue/SPXSectionStateManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "support/TestSupport.h"

using platform::foundation::Date;
using platform::foundation::Value;

namespace spx_section_state_manager_test {

// Clears the state folder on both sides of a test, so that a manager starts without records unless
// the test writes a file itself.
class SectionStateManagerTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::remove_all(SPXSectionStateManager::stateFolderPath()); }
    void TearDown() override {
        std::filesystem::remove_all(SPXSectionStateManager::stateFolderPath());
        SPXSectionStateManager::resetSharedObjectForTesting();
        SPXDecoClock::setNowForTesting(std::nullopt);
        platform::foundation::Locale::setCurrentLocaleForTesting(std::nullopt);
    }
    // Reads the file without going through the manager, so a mistake made alike in saving and
    // loading cannot cancel itself out. A file that cannot be read gives a null value.
    static Value savedFile() {
        auto data = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(
            SPXSectionStateManager::stateFilePath());
        return data ? Value(*data) : Value();
    }
};

}  // namespace spx_section_state_manager_test
using namespace spx_section_state_manager_test;

TEST_F(SectionStateManagerTest, ANewRecordHasTheDefaultsAndSavesWithoutDates) {
    SPXSectionStateManager store;
    // With no file there is nothing to load, which is answered with false; the manager stays
    // usable.
    EXPECT_FALSE(store.loadStampSectionState());
    auto state = store.sectionStateInfo(1234);
    EXPECT_EQ(store.sectionStateInfo(1234), state) << "the stored record is answered again";
    EXPECT_EQ(state->downloadStatus, 0);
    EXPECT_EQ(state->sectionRow, -1);
    // A new record starts at 0 here, whereas a stored entry lacking this key reads -1, as a later
    // test shows.
    EXPECT_EQ(state->selectedRow, 0);
    // -1 means the count is not determined yet. The pack is not installed, so asking does not
    // trigger a count.
    EXPECT_EQ(state->numberOfItemsInSection(), -1);
    ASSERT_TRUE(store.writeStampSectionState());
    const Value saved = savedFile();
    ASSERT_EQ(saved["sections"].count(), 1u);
    const Value& entry = saved["sections"].at(0);
    EXPECT_EQ(entry["sectionId"].integerValue(), 1234);
    EXPECT_EQ(entry["selectedRow"].integerValue(), 0);
    // A property list cannot hold a null, so an unset date has to show up as a missing key.
    EXPECT_TRUE(entry["useValidDate"].isNull());
    EXPECT_TRUE(entry["sectionNewMarkDate"].isNull());
}

TEST_F(SectionStateManagerTest, RecordsSurviveASaveAndAReload) {
    {
        SPXSectionStateManager store;
        // This id does not fit in 32 bits, so a narrowing anywhere between the record and the file
        // would lose it.
        auto state = store.sectionStateInfo(9000000001);
        state->downloadStatus = SPXSectionDownloadStatusDownloaded;
        state->fold = true;
        state->useValidDate = Date::withTimeIntervalSince1970(1500000000);
        state->sectionRow = 3;
        state->isMustReviewDone = true;
        state->setNumberOfItemsInSection(12);
        // Set so that the false after the reload proves the flag is left out of the file.
        state->isDownloading = true;
        // The setter creates the missing record itself, and negative ids are valid keys.
        store.sectionStateInfo_setSectionNewMarkDate(-2, Date::withTimeIntervalSince1970(1400000000));
        store.sectionStateInfo(77);
        // A removed record must not reach the file: three ids were used, yet the reload counts 2.
        store.removeSectionStateInfo(77);
        ASSERT_TRUE(store.writeStampSectionState());
    }
    SPXSectionStateManager reloaded;
    // No load is requested here; the manager reads the file by itself.
    EXPECT_EQ(reloaded.count(), 2u);
    auto state = reloaded.sectionStateInfo(9000000001);
    // Written as a number because this value is stored in files: renumbering the status constants
    // would misread existing ones.
    EXPECT_EQ(state->downloadStatus, 2);
    EXPECT_TRUE(state->fold);
    EXPECT_EQ(state->useValidDate, Date::withTimeIntervalSince1970(1500000000));
    EXPECT_EQ(state->sectionRow, 3);
    EXPECT_TRUE(state->isMustReviewDone);
    EXPECT_EQ(state->numberOfItemsInSection(), 12);
    EXPECT_FALSE(state->isDownloading) << "never stored";
    EXPECT_EQ(reloaded.sectionStateInfo(-2)->sectionNewMarkDate, Date::withTimeIntervalSince1970(1400000000));

    auto replacement = std::make_shared<SPXStampSectionState>(9000000001);
    reloaded.setSectionStateInfo(replacement);
    // Setting a record under an existing id replaces it, and the very object passed in is
    // answered, not a copy.
    EXPECT_EQ(reloaded.sectionStateInfo(9000000001), replacement);
}

TEST_F(SectionStateManagerTest, StoredEntriesMissingKeysAndBadFiles) {
    // Entries written without the row and count keys read -1 for each.
    std::filesystem::create_directories(SPXSectionStateManager::stateFolderPath());
    // The entry has just two keys, and the list also holds a plain string. The string is skipped,
    // which is why the count below is 1.
    platform::foundation::Dictionary entry{{"sectionId", Value(5)}, {"downloadStatus", Value(2)}};
    platform::foundation::Dictionary root{{"sections", Value(platform::foundation::Array{Value(entry), Value("junk")})}};
    ASSERT_TRUE(platform::foundation::PropertyListSerialization::writeToFile_atomically(
        Value(root), SPXSectionStateManager::stateFilePath(), true));
    {
        SPXSectionStateManager store;
        auto state = store.sectionStateInfo(5);
        EXPECT_EQ(state->downloadStatus, 2);
        EXPECT_EQ(state->sectionRow, -1);
        EXPECT_EQ(state->selectedRow, -1);
        // Reads the raw field, because this record is marked as installed and
        // numberOfItemsInSection would try to count from a detail.
        EXPECT_EQ(state->storedNumberOfItems(), -1);
        EXPECT_EQ(store.count(), 1u);
    }
    // A damaged file reads as no records and is rewritten by the next save.
    snapora::testing::writeFile(SPXSectionStateManager::stateFilePath(), "<plist><dict><key>sec");
    // The file written above breaks off inside a key, so it cannot be parsed.
    SPXSectionStateManager damaged;
    EXPECT_EQ(damaged.count(), 0u);
    // Asking for 8 creates the one record that the next save writes over the damaged file.
    damaged.sectionStateInfo(8);
    ASSERT_TRUE(damaged.writeStampSectionState());
    EXPECT_EQ(savedFile()["sections"].count(), 1u);
}

TEST_F(SectionStateManagerTest, TheLegacyFileOfTheLocaleCountryIsReadUntilTheFirstSave) {
    platform::foundation::Locale::setCurrentLocaleForTesting("ja_JP");
    std::filesystem::create_directories(SPXSectionStateManager::stateFolderPath());
    const std::string legacy = platform::foundation::stringByAppendingPathComponent(
        SPXSectionStateManager::stateFolderPath(), "section_state_JP.plist");
    // The fold flag is stored under the key foldStatus, and the country in the file name comes
    // from the ja_JP locale.
    platform::foundation::Dictionary entry{{"sectionId", Value(41)}, {"foldStatus", Value(true)}};
    ASSERT_TRUE(platform::foundation::PropertyListSerialization::writeToFile_atomically(
        Value(platform::foundation::Dictionary{{"sections", Value(platform::foundation::Array{Value(entry)})}}), legacy, true));
    {
        SPXSectionStateManager store;
        EXPECT_TRUE(store.sectionStateInfo(41)->fold);
        // The legacy file keeps saying true, so the false read by a fresh manager below can only
        // come from the file this save creates.
        store.sectionStateInfo(41)->fold = false;
        ASSERT_TRUE(store.writeStampSectionState());
    }
    EXPECT_TRUE(std::filesystem::exists(legacy)) << "the legacy file is never deleted";
    EXPECT_FALSE(SPXSectionStateManager().sectionStateInfo(41)->fold) << "the new file wins from then on";

    platform::foundation::Locale::setCurrentLocaleForTesting("fr_FR");
    // The new file must go first, or it would be loaded whatever the country. Under fr_FR the JP
    // file is then not looked up.
    std::filesystem::remove(SPXSectionStateManager::stateFilePath());
    EXPECT_FALSE(SPXSectionStateManager().loadStampSectionState()) << "another country does not find the legacy file";
}

TEST_F(SectionStateManagerTest, WaitingForConfirmationAfterTheValidDateUntilConfirmed) {
    SPXStampSectionState state(1);
    EXPECT_TRUE(state.isWaitingForConfirmation()) << "no valid date counts as past it";
    state.useValidDate = Date::withTimeIntervalSince1970(2000);
    // The comparison is strict: at exactly 2000 the date is not yet past, and one second later it
    // is.
    SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(2000));
    EXPECT_FALSE(state.isWaitingForConfirmation());
    SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(2001));
    EXPECT_TRUE(state.isWaitingForConfirmation());
    // Confirmation overrides the date, although the clock still stands at 2001.
    state.isExpiredConfirmed = true;
    EXPECT_FALSE(state.isWaitingForConfirmation());
    // sectionRow is still at its default of -1, so the argument comes back as the fallback; once a
    // row is set, the argument is ignored.
    EXPECT_EQ(state.getSectionRow(7), 7);
    state.sectionRow = 2;
    EXPECT_EQ(state.getSectionRow(7), 2);
}

TEST_F(SectionStateManagerTest, TheSharedStoreMarksAndSavesASection) {
    auto shared = SPXSectionStateManager::sharedObject();
    ASSERT_EQ(shared, SPXSectionStateManager::sharedObject());
    shared->sectionStateInfo_setSectionNewMarkDate(-3, Date::withTimeIntervalSince1970(5));
    // The file is read straight after this call, so the save has to be finished when it returns.
    shared->saveStampSectionState();
    EXPECT_EQ(savedFile()["sections"].count(), 1u);
    EXPECT_EQ(SPXSectionStateManager::sharedObject()->sectionStateInfo(-3)->sectionNewMarkDate,
              Date::withTimeIntervalSince1970(5));
}

// An installed pack's undetermined count is taken from its detail and kept; a pack not installed
// keeps -1, and an installed one without a readable detail answers 0 without keeping it.
TEST_F(SectionStateManagerTest, AnInstalledPacksItemCountIsCountedFromItsDetail) {
    // The state records look details up in this shared cache, so the test has to fill this one
    // rather than a cache of its own.
    auto& details = SPXPostDecoList::sharedObject()->sectionDetailCache();
    auto detail = std::make_shared<SPXCamStampSectionDetail>();
    // The cache takes no separate key when a detail is set, so the id must be in place beforehand.
    detail->sectionId = 4711;
    detail->stampList = {std::make_shared<SPXCamStampV2>(), std::make_shared<SPXCamStampV2>(),
                         std::make_shared<SPXCamStampV2>()};
    details.setSectionDetailInfo(detail);

    SPXStampSectionState notInstalled(4711);
    // The detail for 4711 is available, so the missing install status is what keeps the count at
    // -1.
    EXPECT_EQ(notInstalled.numberOfItemsInSection(), -1);

    SPXStampSectionState installed(4711);
    installed.downloadStatus = SPXSectionDownloadStatusDownloaded;
    EXPECT_EQ(installed.numberOfItemsInSection(), 3);
    EXPECT_EQ(Value(installed.dictionaryFromObject())["numberOfItems"].integerValue(), 3) << "the count is not kept";
    // Counting again from the emptied list would give 0, so the 3 below shows that the first count
    // was kept.
    detail->stampList.clear();
    EXPECT_EQ(installed.numberOfItemsInSection(), 3) << "a kept count is counted again";

    SPXStampSectionState noDetail(4712);
    noDetail.downloadStatus = SPXSectionDownloadStatusDownloaded;
    EXPECT_EQ(noDetail.numberOfItemsInSection(), 0);
    // Leaving the stored value at -1 keeps the count undetermined, so the 0 is not mistaken for a
    // real count later.
    EXPECT_EQ(noDetail.storedNumberOfItems(), -1);
    // The fixture does not reset this shared cache, so the made-up detail is dropped here.
    details.removeAllObjects();
}
