/*
 * Checks that a section's fold state survives a save and a reload, and that a downloaded section
 * takes its item count from its detail once and then keeps it. The count test puts the detail into
 * the shared SPXPostDecoList and reads it back through the state record. The fixture therefore
 * drops both shared objects after each test, so that no record reaches the next one.
 */
#include "catalogue/SPXFrameSectionStateManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "support/TestSupport.h"

using platform::foundation::Value;

namespace spx_frame_section_state_manager_test {

class FrameSectionStateManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
    }
};

}  // namespace spx_frame_section_state_manager_test
using namespace spx_frame_section_state_manager_test;

TEST_F(FrameSectionStateManagerTest, RecordsSaveUnderSectionsAndComeBackWithRowZero) {
    SPXFrameSectionStateManager store;
    auto state = store.sectionStateInfo(9000000002);
    EXPECT_EQ(store.sectionStateInfo(9000000002), state) << "one record per id";
    EXPECT_EQ(state->downloadStatus, 0);
    EXPECT_FALSE(state->fold);
    EXPECT_EQ(state->sectionRow, -1);
    EXPECT_EQ(state->selectedRow, 0);
    EXPECT_EQ(state->numberOfItemsInSection(), -1);
    // The row must leave its default here: with 0, the reread below would pass even if the saved
    // row were restored.
    state->selectedRow = 5;
    state->fold = true;
    // Storing null must add no record, so the reread still counts one.
    store.setSectionStateInfo(nullptr);
    ASSERT_TRUE(store.saveFrameSectionState());

    auto file = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(
        SPXFrameSectionStateManager::stateFilePath());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 1u);
    EXPECT_EQ(file->count("sections"), 1u);

    SPXFrameSectionStateManager reread;
    // Count before looking up: sectionStateInfo hands out a record even for an unknown id, which
    // would hide a failed load.
    ASSERT_EQ(reread.count(), 1u);
    auto back = reread.sectionStateInfo(9000000002);
    EXPECT_TRUE(back->fold);
    EXPECT_EQ(back->selectedRow, 0) << "every start begins at row 0";
}

TEST_F(FrameSectionStateManagerTest, ADownloadedPackCountsItsDetailsFramesOnce) {
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(
        R"({"sectionId":31,"frames":[{"name":"a"},{"name":"b"},{"name":"c"}]})");
    auto detail = std::make_shared<SPXCamFrameSectionDetail>(*value);
    SPXPostDecoList::sharedObject()->setFrameSectionDetailInfo(detail);
    auto states = SPXFrameSectionStateManager::sharedObject();
    auto downloaded = states->sectionStateInfo(31);
    downloaded->downloadStatus = SPXSectionDownloadStatusDownloaded;
    EXPECT_EQ(downloaded->numberOfItemsInSection(), 3);
    // Two frames remain in the detail, yet the 3 already returned must stand.
    detail->frameList.pop_back();
    EXPECT_EQ(downloaded->numberOfItemsInSection(), 3) << "counted once";
    EXPECT_EQ(states->sectionStateInfo(32)->numberOfItemsInSection(), -1) << "not downloaded";
}
