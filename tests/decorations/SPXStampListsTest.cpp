// The stamp lists: pack order and hidden packs, row kinds and counts, folding, footers, the
// new-mark window, and the history tab's sections and deletions (through a recording history).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/SPXHistoryStampTableView.h"
#include "decorations/SPXPostRepresentativeStampCell.h"
#include "decorations/SPXPostStampCell.h"
#include "decorations/SPXPostStampHistoryCell.h"
#include "decorations/StampHistoryTestSupport.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using platform::foundation::Date;
using platform::ui::IndexPath;
using platform::ui::Rect;

namespace spx_stamp_lists_test {

// 2026-06-15 12:00 UTC; the pack dates lie whole days around it.
constexpr double kNow = 1781524800;

// Builds the inside of a JSON array, without its brackets: stamps(2, "b") gives
// {"id":"b0"},{"id":"b1"}. The comma goes before each item but the first, and a count of 0 gives
// an empty string.
std::string stamps(int count, const std::string& prefix) {
    std::string list;
    for (int i = 0; i < count; ++i) list += (i ? "," : "") + std::string(R"({"id":")") + prefix + std::to_string(i) + R"("})";
    return list;
}

// Each pack stands for one case. Pack 1 has enough stamps for three rows and a new-mark date one
// day back, pack 5 has a date 15 days back, and packs 2 and 3 are packages whose downloadable date
// lies after kNow. Packs 3 and 4 are both hidden but differ in download type. The tests rely on
// these ids, counts and dates, so a change here moves their expected values.
std::shared_ptr<SPXCamStampListV2> catalogue() {
    const std::string json = std::string(R"({"categories":[{"id":"KIRAKIRA","sectionSummaries":[)") +
        R"({"id":1,"name":"Auto nine","downloadType":"AUTO","newMarkDate":"2026-06-14T12:00:00+0000","stamps":[)" + stamps(9, "a") + "]}," +
        R"({"id":2,"name":"Package","downloadType":"PACKAGE","representativeStamps":["r1","r2","r3","r4"],"downloadableDate":"2027-01-01T00:00:00+0000"},)" +
        R"({"id":3,"name":"Hidden package","downloadType":"PACKAGE","hideOnList":true,"representativeStamps":["h1"],"downloadableDate":"2027-01-01T00:00:00+0000"},)" +
        R"({"id":4,"name":"Hidden auto","downloadType":"AUTO","hideOnList":true,"stamps":[)" + stamps(2, "b") + "]}," +
        R"({"id":5,"name":"Old news","downloadType":"AUTO","newMarkDate":"2026-05-31T12:00:00+0000","stamps":[)" + stamps(1, "c") + "]}" +
        "]}]}";
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(json);
    return std::make_shared<SPXCamStampListV2>(*value);
}

// Writes down what the list reports, in order and with the section where it matters, so that one
// comparison checks which callbacks came, how often and in what sequence. New marks go to their
// own vector because they are reported when a header is made, not when something is tapped.
struct Picker : SPXStampTableViewDelegate {
    std::vector<std::string> calls;
    std::vector<std::int64_t> marked;
    void tapSectionMenu(Button&) override { calls.push_back("menu"); }
    void markSectionForNewMark(std::int64_t section) override { marked.push_back(section); }
    void tapExpiredSectionConfirm(const IndexPath&) override { calls.push_back("expired"); }
    // The button's tag carries the section's position in the table, not the pack's id: pack 5 at
    // position 3 is recorded as 3.
    void selectSectionUnFoldMenu(Button& button) override { calls.push_back("unfold " + std::to_string(button.tag())); }
    void selectSectionFoldMenu(Button& button) override { calls.push_back("fold " + std::to_string(button.tag())); }
    void stampCell_didTapStampThumbnail(SPXPrimeTableViewCell&, Button&) override { calls.push_back("stamp"); }
    void stampCell_didTapDownloadButton(SPXPrimeTableViewCell&, Button&) override { calls.push_back("download"); }
    void stampCell_didTapPhotoStampThumbnail(SPXPrimeTableViewCell&, Button&) override { calls.push_back("photo"); }
    void stampCell_didTapBrushStampThumbnail(SPXPrimeTableViewCell&, Button&) override { calls.push_back("brush"); }
    void stampCell_didTapExternalStampThumbnail(SPXPrimeTableViewCell&, Button&) override { calls.push_back("external"); }
    void historyStampTableView_didDeleteStampOfSection(SPXHistoryStampTableView&, std::int64_t section) override {
        calls.push_back("last of " + std::to_string(section));
    }
};

class SPXStampListsTest : public ::testing::Test {
protected:
    // The clock is fixed before the catalogue goes in, so that any date judged while it is
    // installed is judged against kNow. The resets also come first, since the catalogue is set on
    // the shared object that exists after them.
    void SetUp() override {
        SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(kNow));
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        SPXPostDecoList::sharedObject()->setStampDataV2_preload(catalogue(), false);
    }
    void TearDown() override {
        SPXPostStampHistory::resetSharedHistoryForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        SPXDecoClock::setNowForTesting(std::nullopt);
    }
    // Returns the shared state itself, not a copy: what a test writes through it is what the list
    // reads.
    std::shared_ptr<SPXStampSectionState> state(std::int64_t id) {
        return SPXSectionStateManager::sharedObject()->sectionStateInfo(id);
    }
    std::vector<std::int64_t> ids(const SPXGeneralStampTableView& list) {
        std::vector<std::int64_t> out;
        for (const auto& section : list.stampSectionList()) out.push_back(section->sectionId);
        return out;
    }
    // The list is 320 points wide, which gives rows of four, and shows category 3, the position of
    // KIRAKIRA. State written before this call is seen by the first load; a later change to the
    // packs' order or visibility also needs setIsTableUpdate(true) before a reload.
    std::shared_ptr<SPXGeneralStampTableView> makeList() {
        auto list = SPXGeneralStampTableView::create(Rect(0, 44, 320, 480), 3);
        list->setEventDelegate(picker);
        list->reloadData();
        return list;
    }
    // The fixture holds the picker, so it is there for every list a test makes.
    std::shared_ptr<Picker> picker = std::make_shared<Picker>();
};

}  // namespace spx_stamp_lists_test
using namespace spx_stamp_lists_test;

TEST_F(SPXStampListsTest, PacksFollowCatalogueOrderThenStoredRowsAndHideUndownloadedHiddenPackages) {
    auto list = makeList();
    EXPECT_EQ(ids(*list), (std::vector<std::int64_t>{1, 2, 4, 5})) << "the hidden package is left out, the hidden automatic pack is not";

    // The pack-list editor stored rows for three packs: the others come first.
    state(5)->sectionRow = 0;
    state(1)->sectionRow = 1;
    state(2)->sectionRow = 2;
    // Pack 3 gets no stored row, so once it is visible it has to join pack 4 among the packs
    // without a place.
    state(3)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    list->reloadData();
    EXPECT_EQ(ids(*list), (std::vector<std::int64_t>{1, 2, 4, 5})) << "kept until the picker flags an update";
    // With the flag set, the reload puts the packs without a row first in catalogue order (3, 4)
    // and then the others by their rows: 5 at 0, 1 at 1, 2 at 2.
    list->setIsTableUpdate(true);
    list->reloadData();
    EXPECT_EQ(ids(*list), (std::vector<std::int64_t>{3, 4, 5, 1, 2})) << "the downloaded hidden package shows now";
    // The reload uses up the flag, so each further change has to set it again.
    EXPECT_FALSE(list->isTableUpdate());

    // Two packs with one stored row (another tab wrote it): both stay, in catalogue order.
    state(2)->sectionRow = 1;
    list->setIsTableUpdate(true);
    list->reloadData();
    EXPECT_EQ(ids(*list), (std::vector<std::int64_t>{3, 4, 5, 1, 2}));
}

TEST_F(SPXStampListsTest, AListOrderWrittenAsRowsIsSavedAndReadBack) {
    auto list = makeList();
    // A copy, so reversing it leaves the list's own order alone until the rows are read back.
    auto reversed = list->stampSectionList();
    std::reverse(reversed.begin(), reversed.end());
    // Each pack's position becomes its row: {5, 4, 2, 1} is stored as 0, 1, 2, 3. Pack 3 is not in
    // the list and gets no row.
    SPXGeneralStampTableView::updateSectionListToSetionState(reversed);
    EXPECT_EQ(state(5)->sectionRow, 0);
    EXPECT_EQ(state(1)->sectionRow, 3);
    // Saved: a fresh state store reads the rows back from disk.
    SPXSectionStateManager::resetSharedObjectForTesting();
    // state() fetches the shared object anew, so this reads the fresh store and not the one
    // written to above.
    EXPECT_EQ(state(5)->sectionRow, 0);
    list->setIsTableUpdate(true);
    list->reloadData();
    EXPECT_EQ(ids(*list), (std::vector<std::int64_t>{5, 4, 2, 1}));
    // The resets in SetUp and TearDown leave the file on disk. The checks above are EXPECTs, so
    // this line is reached even when one fails; an ASSERT among them could leave the rows behind.
    std::filesystem::remove(SPXSectionStateManager::stateFilePath());  // the other tests start without rows
}

TEST_F(SPXStampListsTest, RowKindsCountsAndFolding) {
    auto list = makeList();
    // 9 / 4 rounded up: two full rows and one with a single stamp.
    EXPECT_EQ(list->numberOfRowsInSection(0), 3) << "9 stamps in rows of 4";
    EXPECT_EQ(list->numberOfRowsInSection(1), 1) << "one download row";
    EXPECT_EQ(list->numberOfRowsInSection(3), 1);

    // IndexPath takes the section first and then the row. Row 2 starts at stamp 8, counted from 0,
    // which is the last of the nine.
    auto last = std::dynamic_pointer_cast<SPXPostStampCell>(list->tableView_cellForRowAtIndexPath(*list, IndexPath(0, 2)));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->dataArray().size(), 1u) << "the last row holds the ninth stamp";
    EXPECT_TRUE(last->coverButton()->isHidden());

    auto download = std::dynamic_pointer_cast<SPXPostRepresentativeStampCell>(
        list->tableView_cellForRowAtIndexPath(*list, IndexPath(1, 0)));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->sectionId(), 2);
    // The kind of row decides the callback: in a download row a thumbnail reports a download just
    // as the download button does, while a thumbnail in a pack row reports a stamp.
    list->primeTableViewCell_didTapButton(*download, *download->buttonArray()[0]);
    list->primeTableViewCell_didTapButton(*download, *download->downloadButton());
    list->primeTableViewCell_didTapButton(*last, *last->buttonArray()[0]);
    EXPECT_EQ(picker->calls, (std::vector<std::string>{"download", "download", "stamp"}));
    picker->calls.clear();

    // A folded pack shows one row with its cover, and the cover asks to unfold.
    state(1)->fold = true;
    // No update flag is needed here: the row count follows the fold state, whereas the flag
    // governs which packs are listed and in what order.
    list->reloadData();
    EXPECT_EQ(list->numberOfRowsInSection(0), 1);
    auto folded = std::dynamic_pointer_cast<SPXPostStampCell>(list->tableView_cellForRowAtIndexPath(*list, IndexPath(0, 0)));
    ASSERT_TRUE(folded);
    EXPECT_FALSE(folded->coverButton()->isHidden());
    EXPECT_FALSE(folded->fadeImageView()->isHidden());
    list->primeTableViewCell_didTapCoverButton(*folded, *folded->coverButton());
    // The header view is itself the button that tapSection expects. Pack 5 is open, so a tap on
    // its header asks to fold it.
    auto header = std::dynamic_pointer_cast<platform::ui::Button>(list->tableView_viewForHeaderInSection(*list, 3));
    list->tapSection(*header);
    EXPECT_EQ(picker->calls, (std::vector<std::string>{"unfold 0", "fold 3"}));
}

TEST_F(SPXStampListsTest, FootersForExpiredAndLimitedDownloadedPackages) {
    // Pack 3 is hidden in the catalogue, so it has to count as downloaded before the list is made;
    // it then stands at position 2, between packs 2 and 4.
    state(3)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    state(3)->useValidDate = Date::withTimeIntervalSince1970(kNow - 86400);
    state(2)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    state(2)->useValidDate = Date::withTimeIntervalSince1970(kNow + 30 * 86400);
    auto list = makeList();
    ASSERT_EQ(ids(*list), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));

    EXPECT_EQ(list->numberOfRowsInSection(2), 1) << "one expired row";
    // An expired pack has a footer height but no footer view, which leaves an empty gap of 16
    // points below its row.
    EXPECT_FLOAT_EQ(*list->tableView_heightForFooterInSection(*list, 2), 16);
    EXPECT_FALSE(list->tableView_viewForFooterInSection(*list, 2));

    // Position 1 is pack 2, valid for 30 days from 15 June 2026, hence the 15 July in the label.
    auto footer = list->tableView_viewForFooterInSection(*list, 1);
    ASSERT_TRUE(footer);
    auto label = std::dynamic_pointer_cast<platform::ui::Label>(footer->subviews().front());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Valid until 2026-07-15");
    // The label's right edge is checked, not its left, because its width depends on the text: 320
    // - 11 = 309.
    EXPECT_NEAR(label->frame().origin.x + label->frame().size.width, 320 - 11, 0.01) << "right-aligned 11 points in";
    EXPECT_GT(*list->tableView_heightForFooterInSection(*list, 1), 24);

    // The list is not reloaded between these checks, so the footer methods have to read the pack's
    // state at each call. The view and the height must change together, or the table would keep
    // room for a label that is not there.
    state(2)->useValidDate = Date::withTimeIntervalSince1970(4102412400.0);  // no end
    EXPECT_FALSE(list->tableView_viewForFooterInSection(*list, 1));
    EXPECT_FLOAT_EQ(*list->tableView_heightForFooterInSection(*list, 1), 1);
    state(2)->fold = true;
    // The limited date that gave a footer above is put back, so that the fold alone can be what
    // takes the footer away.
    state(2)->useValidDate = Date::withTimeIntervalSince1970(kNow + 30 * 86400);
    EXPECT_FLOAT_EQ(*list->tableView_heightForFooterInSection(*list, 1), 1) << "folded";
    EXPECT_FALSE(list->tableView_viewForFooterInSection(*list, 1));
}

TEST_F(SPXStampListsTest, NewMarkWindowAndSeenMarks) {
    // Gives a reference to the catalogue's own pack. The id must exist, as the result is
    // dereferenced at once.
    const auto pack = [&](std::int64_t id) -> const SPXCamStampSection& { return *SPXPostDecoList::sharedObject()->stampSectionWithSectionId(id); };
    EXPECT_TRUE(SPXGeneralStampTableView::isSectionNewMarkShown(pack(1), *state(1))) << "from yesterday";
    EXPECT_FALSE(SPXGeneralStampTableView::isSectionNewMarkShown(pack(5), *state(5))) << "15 days back";
    EXPECT_FALSE(SPXGeneralStampTableView::isSectionNewMarkShown(pack(2), *state(2))) << "no new-mark date";
    // A mark counts as seen when the state holds the pack's own new-mark date.
    state(1)->sectionNewMarkDate = pack(1).newmarkDate;
    EXPECT_FALSE(SPXGeneralStampTableView::isSectionNewMarkShown(pack(1), *state(1))) << "seen";

    // The 14-day window ends at 23:59:59 of the last day.
    SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(kNow - 86400));
    // Now it is 14 June, 12:00, exactly 14 days after pack 5's date of 31 May, 12:00. The mark
    // still shows because the window runs to the end of that day; at kNow, one day later, it is
    // over.
    EXPECT_TRUE(SPXGeneralStampTableView::isSectionNewMarkShown(pack(5), *state(5)));

    // A header with a shown mark tells the picker its section.
    SPXDecoClock::setNowForTesting(Date::withTimeIntervalSince1970(kNow));
    // Forgets that pack 1 was seen, otherwise its header would have no mark to report.
    state(1)->sectionNewMarkDate.reset();
    auto list = makeList();
    list->tableView_viewForHeaderInSection(*list, 0);
    list->tableView_viewForHeaderInSection(*list, 3);
    // The 0 is pack 1's position in the table. The header at position 3 was made as well, but pack
    // 5's mark has run out, so it reports nothing.
    EXPECT_EQ(picker->marked, (std::vector<std::int64_t>{0}));
}

TEST_F(SPXStampListsTest, HistorySectionsAndDeletions) {
    auto history = stamphistorytest::freshSharedHistory();
    EXPECT_TRUE(SPXHistoryStampTableView::getTotalSectionIds().empty());

    const auto photoId = stamphistorytest::addPhotoStamp(*history);
    ASSERT_GT(photoId, 0);
    // History sections have negative ids, and a kind of stamp gets a section only while it has
    // stamps: with one photo stamp there is a single section.
    EXPECT_EQ(SPXHistoryStampTableView::getTotalSectionIds(), (std::vector<std::int32_t>{-2}));
    EXPECT_EQ(SPXHistoryStampTableView::sectionIdFromTableViewSection(0), -2);
    EXPECT_EQ(SPXHistoryStampTableView::sectionIdFromTableViewSection(1), std::nullopt) << "out of range is no section";
    // An id without a section gives -1, while a position without a section gives std::nullopt just
    // above; callers have to test for the right one.
    EXPECT_EQ(SPXHistoryStampTableView::sectionIndexFromSectionId(-1), -1);

    auto used = std::make_shared<SPXCamStampV2>();
    used->name = "u";
    // The used stamp adds a section in front, which moves the photo stamps from position 0 to 1.
    history->addStamp(used);
    auto list = SPXHistoryStampTableView::create(Rect(0, 44, 320, 480));
    list->setEventDelegate(picker);
    list->reloadData();
    ASSERT_EQ(list->numberOfSections(), 2);
    EXPECT_EQ(list->sectionTitleWithSection(0), "History");
    EXPECT_EQ(list->sectionTitleWithSection(1), "My Stamps");

    auto photoRow = std::dynamic_pointer_cast<SPXPostStampHistoryPhotoCell>(
        list->tableView_cellForRowAtIndexPath(*list, IndexPath(1, 0)));
    ASSERT_TRUE(photoRow);
    // Photo rows map a button to the stamp's id, where pack rows map it to a stamp object.
    EXPECT_EQ(photoRow->stampIdFromButton(*photoRow->buttonArray()[0]), photoId);
    list->primeTableViewCell_didTapButton(*photoRow, *photoRow->buttonArray()[0]);

    // Deleting the used stamp tells nobody; deleting the only photo stamp tells the picker first.
    auto usedRow = std::dynamic_pointer_cast<SPXPostStampCell>(list->tableView_cellForRowAtIndexPath(*list, IndexPath(0, 0)));
    ASSERT_TRUE(usedRow);
    list->deleteStampOfButton(*usedRow, *usedRow->buttonArray()[0]);
    EXPECT_TRUE(history->stampHistoryList().empty());
    // The used stamps' section went with its last stamp, so the photo row is now at position 0 and
    // has to be fetched again by its new path.
    photoRow = std::dynamic_pointer_cast<SPXPostStampHistoryPhotoCell>(list->tableView_cellForRowAtIndexPath(*list, IndexPath(0, 0)));
    ASSERT_TRUE(photoRow);
    list->deleteStampOfButton(*photoRow, *photoRow->buttonArray()[0]);
    EXPECT_TRUE(history->photoStampHistoryList().empty());
    // The first deletion adds no entry although it also emptied its section. The 0 is the photo
    // section's position at the time of the deletion, not its id of -2.
    EXPECT_EQ(picker->calls, (std::vector<std::string>{"photo", "last of 0"}));
    // The count is right without a reload from the test, so deleteStampOfButton has to bring the
    // list up to date itself.
    EXPECT_EQ(list->numberOfSections(), 0);
}
