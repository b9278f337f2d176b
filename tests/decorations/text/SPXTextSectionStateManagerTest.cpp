// The font list's fold states: made on first ask, saved as a real property list, read back.
#include "decorations/text/SPXTextSectionStateManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(SPXTextSectionStateManagerTest, NewKeysStartUnfoldedAndSurviveARelaunch) {
    SPXTextSectionStateManager store;
    auto first = store.sectionStateInfoWithSectionKey("Japanese(Download)");
    EXPECT_FALSE(first->isFolded());
    // Pointer equality matters here: a repeated ask hands back the same object, so the fold set
    // through `first` on the next line is what the store later saves.
    EXPECT_EQ(store.sectionStateInfoWithSectionKey("Japanese(Download)"), first);
    first->setIsFolded(true);
    // The return value is dropped because asking is enough: it creates an unfolded entry, which
    // the save must write out along with the changed one.
    store.sectionStateInfoWithSectionKey("ALL(Downloaded)");
    store.saveSectionState();

    // Someone else's reader sees the layout.
    auto read = snapora::testing::runCommand(
        "python3 -c \"import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
        "print(sorted((s['sectionKey'], s['foldStatus']) for s in d['sections']))\" '" +
        SPXTextSectionStateManager::stateFilePath() + "'");
    EXPECT_EQ(read.status, 0);
    EXPECT_NE(read.output.find("('ALL(Downloaded)', False), ('Japanese(Download)', True)"), std::string::npos)
        << read.output;

    // A second manager shares no memory with the first, so the states it returns can only come
    // from the saved file.
    SPXTextSectionStateManager relaunched;
    EXPECT_TRUE(relaunched.sectionStateInfoWithSectionKey("Japanese(Download)")->isFolded());
    EXPECT_FALSE(relaunched.sectionStateInfoWithSectionKey("ALL(Downloaded)")->isFolded());
}

TEST(SPXTextSectionStateManagerTest, DuplicateKeysKeepTheLaterEntryAndDamagedFilesReadAsNone) {
    const fs::path file = SPXTextSectionStateManager::stateFilePath();
    fs::create_directories(file.parent_path());
    snapora::testing::writeFile(file, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>sections</key><array>
<dict><key>sectionKey</key><string>Korean(Download)</string><key>foldStatus</key><true/></dict>
<dict><key>sectionKey</key><string>Korean(Download)</string><key>foldStatus</key><false/></dict>
<dict><key>sectionKey</key><string>Thai(Download)</string></dict>
</array></dict></plist>)");
    SPXTextSectionStateManager store;
    // The same key is listed as true and then false, and the later false is the value returned.
    // The Thai entry has no foldStatus at all and reads as unfolded.
    EXPECT_FALSE(store.sectionStateInfoWithSectionKey("Korean(Download)")->isFolded());
    EXPECT_FALSE(store.sectionStateInfoWithSectionKey("Thai(Download)")->isFolded());

    snapora::testing::writeFile(file, "not a property list");
    SPXTextSectionStateManager damaged;
    // This is checked before any ask, since an ask would add an entry. The "sections" key must be
    // present even when the list is empty, or `at` would fail.
    EXPECT_EQ(damaged.encodeSectionStateData().at("sections").count(), 0u);
    // The folder gone between launches: the next save makes it again.
    fs::remove_all(file.parent_path());
    damaged.sectionStateInfoWithSectionKey("ALL(Download)")->setIsFolded(true);
    // The old file went with its folder, so finding one afterwards proves that this save wrote it.
    damaged.saveSectionState();
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace
