// The frame list beyond its catalogue tables: the history tab (rows, fold, deleting a frame, the
// purge of expired entries), the pack order editor (Done only while changed, the order stored),
// the pack menus (which menu a pack gets, toggling, fold with a menu open, deleting a pack or the
// history) and the list's edit button and storage alert.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXDecoClock.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "frames/SPXFrameTableViewCell.h"
#include "frames/SPXHistoryFrameTableView.h"
#include "frames/SPXPostFrameEditTableViewController.h"
#include "frames/SPXPostFrameTableViewController.h"
#include "net/SPXReachability.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "ui/SPXCategoryEmptyView.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXSectionMenuView.h"
#include "ui/SPXSegmentedControl.h"
#include "support/PickerChecks.h"

using platform::ui::IndexPath;

namespace spx_frame_list_tabs_test {

using Frames = std::vector<std::shared_ptr<SPXCamFrameV4>>;

// The frame is made from its name alone and then given a pack id. The id matters in the purge
// test, where the pack's validity decides whether the entry stays; elsewhere the default will do.
std::shared_ptr<SPXCamFrameV4> historyFrame(const std::string& name, std::int64_t sectionId = 31) {
    auto frame = SPXCamFrameV4::withFrameName(name);
    frame->sectionId = sectionId;
    return frame;
}

// Names keep the order of the list, so comparing them checks the order as well. A frame without a
// name appears as "?".
std::vector<std::string> namesOf(const Frames& frames) {
    std::vector<std::string> names;
    for (const auto& frame : frames) names.push_back(frame->name.value_or("?"));
    return names;
}

// Gives the inside of a JSON array with numbered names: prefix "a" and count 2 yield the objects
// named a0 and a1, with a comma between them. The brackets belong to the caller.
std::string frameList(const std::string& prefix, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) list += std::string(i ? "," : "") + R"({"name":")" + prefix + std::to_string(i) + R"("})";
    return list;
}

// SIMPLE: 41 automatic, 42 automatic with a sponsor link, 43 a package (not downloaded) with a
// link, 44 a package without a link; SHAPE is empty.
std::string catalogue() {
    // The raw text is broken off where frameList() adds the frames of packs 41 and 42. Packs 43
    // and 44 name no download type, which makes them packages, so they list only representative
    // names. There is no SHOP category, and the tests of empty tabs rely on that.
    return R"({"categories":[{"id":"SIMPLE","sectionSummaries":[
        {"sectionId":41,"name":"Auto","downloadType":"AUTO","frames":[)" + frameList("a", 5) + R"(]},
        {"sectionId":42,"name":"Linked","downloadType":"AUTO","link":"http://127.0.0.1:9/x","frames":[)" + frameList("l", 2) + R"(]},
        {"sectionId":43,"name":"PackLink","link":"http://127.0.0.1:9/y","representativeFrameNames":["p0","p1"],"downloadableDate":"2060-01-01T00:00:00+0000"},
        {"sectionId":44,"name":"Pack","representativeFrameNames":["q0","q1"],"downloadableDate":"2060-01-01T00:00:00+0000"}]},
        {"id":"SHAPE","sectionSummaries":[]}]})";
}

// Every call becomes one line of text in a single list, so a test can compare the kind, the
// arguments and the order of the calls at once, for example "fold 41,4" for pack 41 on tab 4.
struct Results : SPXPostFrameTableViewControllerDelegate {
    std::vector<std::string> calls;
    void postFrameTableViewController_didChangeSectionOrderOfCategory_section(SPXPostFrameTableViewController*,
                                                                              std::int32_t tab, std::int64_t section) override {
        calls.push_back("order " + std::to_string(tab) + "," + std::to_string(section));
    }
    void postFrameTableViewController_didFold_section_ofCategory(SPXPostFrameTableViewController*, bool fold,
                                                                 std::int64_t section, std::int32_t tab) override {
        calls.push_back(std::string(fold ? "fold " : "unfold ") + std::to_string(section) + "," + std::to_string(tab));
    }
};

struct HistoryEvents : SPXHistoryFrameTableViewDelegate {
    int deleted = 0;
    void historyFrameTableViewDidDeleteFrame(SPXHistoryFrameTableView&) override { ++deleted; }
};

// Keeps one list of pack ids for each tap on Done, so a second report, or one that should not have
// come, would show as an extra list.
struct EditResults : SPXPostFrameEditTableViewControllerDelegate {
    std::vector<std::vector<std::int64_t>> lists;
    void postFrameEditVieControllerDidTapDoneButton_withEditList(
        SPXPostFrameEditTableViewController&, const std::vector<std::shared_ptr<SPXCamFrameSection>>& list) override {
        std::vector<std::int64_t> ids;
        for (const auto& pack : list) ids.push_back(pack->sectionId);
        lists.push_back(ids);
    }
};

class SPXFrameListTabsTest : public ::testing::Test {
protected:
    // The shared objects are reset before anything is put into them. The user hash is set on the
    // fresh history, ahead of the first frame that a test adds.
    void SetUp() override {
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        SPXPostFrameHistory::resetSharedHistoryForTesting();
        SPXPostFrameHistory::sharedHistory()->setUserHash("snapora");
        auto value = platform::foundation::JSONSerialization::JSONObjectWithData(catalogue());
        ASSERT_TRUE(value);
        SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
    }
    void TearDown() override {
        // The fixed clock, the disk cache and the shared lists outlive a single test, so each is
        // cleared here as well.
        SPXDecoClock::setNowForTesting(std::nullopt);
        TQDiskCache::resetForTesting();
        SPXPostFrameHistory::resetSharedHistoryForTesting();
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
    }
    static std::shared_ptr<SPXFrameSectionState> state(std::int64_t id) {
        return SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(id);
    }
    static void addHistory(const Frames& frames) {
        // The history puts each new frame first: add oldest first.
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) SPXPostFrameHistory::sharedHistory()->addFrame(*it);
    }
    // Opens the list on the given tab with the fixture's recorder as its delegate. Asking for the
    // view makes the list build its tabs, menus and tables, so tests can use them right away.
    std::shared_ptr<SPXPostFrameTableViewController> openList(std::int32_t tab) {
        SPXFrameTableState opening;
        opening.isMaintainPosition = true;
        opening.selectedTabIndex = tab;
        auto list = SPXPostFrameTableViewController::create(opening, results);
        EXPECT_TRUE(list->view());
        return list;
    }
    // The header of a table section with its menu button.
    static std::shared_ptr<platform::ui::Button> menuButtonOf(const std::shared_ptr<platform::ui::View>& header) {
        // The button is found by its tag inside the header. The result is null when there is no
        // header, or when the tagged view is missing or is not a button, so callers check it
        // first.
        return header ? std::dynamic_pointer_cast<platform::ui::Button>(header->viewWithTag(SPXGeneralFrameTableView::kMenuButtonTag))
                      : nullptr;
    }
    static int shownMenu(const SPXPostFrameTableViewController& list) {
        // Menu kinds count from 1, which leaves 0 free to mean that no menu is open. Should
        // several be visible, the lowest kind is returned.
        for (int kind = 1; kind <= SPXPostFrameTableViewController::kMenuCount; ++kind)
            if (!list.menuOfKind(kind)->isHidden()) return kind;
        return 0;
    }
    std::shared_ptr<Results> results = std::make_shared<Results>();
};

}  // namespace spx_frame_list_tabs_test
using namespace spx_frame_list_tabs_test;

TEST_F(SPXFrameListTabsTest, HistoryIsOneFoldableSectionReadFromTheHistory) {
    // The numbers below rest on four frames to a row, so the test stops here if that ever changes.
    ASSERT_EQ(SPXFrameTableViewCell::maxRepresentativeFrames(), 4);
    auto table = SPXHistoryFrameTableView::create({0, 0, 320, 500});
    EXPECT_EQ(*table->numberOfSectionsInTableView(*table), 0) << "an empty history has no section";

    addHistory({historyFrame("h0"), historyFrame("h1"), historyFrame("h2"), historyFrame("h3"), historyFrame("h4")});
    EXPECT_EQ(*table->numberOfSectionsInTableView(*table), 1);
    // Five frames at four to a row make two rows. The first row is 7.5 points taller than the
    // second, 87.5 against 80.
    ASSERT_EQ(table->tableView_numberOfRowsInSection(*table, 0), 2);
    EXPECT_FLOAT_EQ(*table->tableView_heightForRowAtIndexPath(*table, IndexPath::indexPathForRow_inSection(0, 0)), 87.5f);
    EXPECT_FLOAT_EQ(*table->tableView_heightForRowAtIndexPath(*table, IndexPath::indexPathForRow_inSection(1, 0)), 80);
    EXPECT_FLOAT_EQ(*table->tableView_heightForFooterInSection(*table, 0), 0);
    auto second = std::dynamic_pointer_cast<SPXFrameTableViewCell>(
        table->tableView_cellForRowAtIndexPath(*table, IndexPath::indexPathForRow_inSection(1, 0)));
    ASSERT_TRUE(second);
    EXPECT_EQ(namesOf(second->dataArray()), (std::vector<std::string>{"h4"}));
    // The base index is the position of the row's first frame in the whole history: row 1 times 4
    // frames gives 4, the place of "h4".
    EXPECT_EQ(second->baseIndex, 4);
    EXPECT_TRUE(second->coverButton()->isHidden());

    // The header: "History", its fold arrow always shown, one menu button and no new mark.
    auto header = table->tableView_viewForHeaderInSection(*table, 0);
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->viewWithTag(SPXGeneralFrameTableView::kFoldIconTag)->isHidden());
    EXPECT_TRUE(menuButtonOf(header));
    // A new mark would be a part of 21 by 21 points, so the size is what the loop looks for.
    for (const auto& part : header->subviews())
        EXPECT_FALSE(part->frame().size == (platform::graphics::Size{21, 21})) << "no new mark in the history header";

    // Folded (the state of id -1): one row with the cover and the fade picture, a 1-point footer.
    state(-1)->fold = true;
    // The state is looked up again at each question, so setting the fold is enough and no reload
    // is needed before the row count drops from 2 to 1.
    EXPECT_EQ(table->tableView_numberOfRowsInSection(*table, 0), 1);
    EXPECT_FLOAT_EQ(*table->tableView_heightForFooterInSection(*table, 0), 1);
    auto folded = std::dynamic_pointer_cast<SPXFrameTableViewCell>(
        table->tableView_cellForRowAtIndexPath(*table, IndexPath::indexPathForRow_inSection(0, 0)));
    EXPECT_FALSE(folded->coverButton()->isHidden());
    EXPECT_FALSE(folded->fadeImageView()->isHidden());
}

TEST_F(SPXFrameListTabsTest, HistoryLongPressDeletesOnlyThePressedFrameOnceConfirmed) {
    addHistory({historyFrame("h0"), historyFrame("h1"), historyFrame("h2"), historyFrame("h3"), historyFrame("h4")});
    auto table = SPXHistoryFrameTableView::create({0, 0, 320, 500});
    auto events = std::make_shared<HistoryEvents>();
    table->setFrameDelegate(events);
    auto row = std::dynamic_pointer_cast<SPXFrameTableViewCell>(
        table->tableView_cellForRowAtIndexPath(*table, IndexPath::indexPathForRow_inSection(0, 0)));
    ASSERT_TRUE(row);

    // The row's own long press on a thumbnail asks first; Cancel changes nothing.
    const auto longPress = [](SPXFrameTableViewCell& cell, std::size_t slot) {
        // The handler is called directly with the recognizer in the state Began. The state is set
        // to Ended afterwards, so that the recognizer is ready for the next press on the same
        // thumbnail.
        auto press = cell.buttonArray()[slot]->gestureRecognizers().front();
        press->setState(platform::ui::GestureRecognizerState::Began);
        cell.handleLongPressGesture(*press);
        press->setState(platform::ui::GestureRecognizerState::Ended);
    };
    longPress(*row, 1);
    ASSERT_TRUE(table->deleteAlert());
    // The left button cancels and the right one confirms. The history still has its five frames,
    // and the delegate has heard nothing.
    table->deleteAlert()->tapLeftButton();
    EXPECT_EQ(SPXPostFrameHistory::sharedHistory()->frameHistoryList().size(), 5u);
    EXPECT_EQ(events->deleted, 0);

    longPress(*row, 1);
    table->deleteAlert()->tapRightButton();
    // Slot 1 of the first row is the second frame, so "h1" goes and the other four keep their
    // order.
    EXPECT_EQ(namesOf(SPXPostFrameHistory::sharedHistory()->frameHistoryList()),
              (std::vector<std::string>{"h0", "h2", "h3", "h4"}));
    EXPECT_EQ(events->deleted, 1);

    // An empty slot of the last row also asks; confirming it removes nothing.
    SPXPostFrameHistory::sharedHistory()->removeFrame(SPXPostFrameHistory::sharedHistory()->frameHistoryList().back());
    // A new cell is asked for, because the earlier one was filled from the history as it stood
    // before the frames were removed.
    auto last = std::dynamic_pointer_cast<SPXFrameTableViewCell>(
        table->tableView_cellForRowAtIndexPath(*table, IndexPath::indexPathForRow_inSection(0, 0)));
    ASSERT_FALSE(last->frameFromButton(*last->buttonArray()[3]));
    longPress(*last, 3);
    table->deleteAlert()->tapRightButton();
    EXPECT_EQ(SPXPostFrameHistory::sharedHistory()->frameHistoryList().size(), 3u);

    // Deleting every frame leaves the table without a section.
    SPXHistoryFrameTableView::removeSection(0);
    EXPECT_EQ(*table->numberOfSectionsInTableView(*table), 0);
}

TEST_F(SPXFrameListTabsTest, HistoryEntriesOfPacksAwaitingConfirmationArePurgedWithoutAPreview) {
    // Pack 43's validity ended and is not confirmed; 41 never expires.
    state(43)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    // The date lies 100 seconds after the start of 1970, so the pack has long expired, while the
    // date given to pack 41 is at the end of 2099. Only a pack that is downloaded and past its
    // date awaits confirmation.
    state(43)->useValidDate = platform::foundation::Date::withTimeIntervalSince1970(100);
    state(41)->useValidDate = platform::foundation::Date::withTimeIntervalSince1970(4102412400.0);
    addHistory({historyFrame("keep", 41), historyFrame("old1", 43), historyFrame("keep2", 41), historyFrame("old2", 43)});
    auto list = openList(SPXFrameTabIndexHistory);
    // A frame of a valid pack answers false and removes nothing, which lets the caller carry on
    // with the preview.
    EXPECT_FALSE(list->deleteExpiredFrameHistory(historyFrame("keep", 41)));
    // The frame passed in is a new object, not the one in the history, and asking about "old1"
    // also removes "old2". The purge therefore goes by the pack's state and not by the single
    // frame.
    EXPECT_TRUE(list->deleteExpiredFrameHistory(historyFrame("old1", 43)));
    EXPECT_EQ(namesOf(SPXPostFrameHistory::sharedHistory()->frameHistoryList()), (std::vector<std::string>{"keep", "keep2"}));
    EXPECT_TRUE(list->expiredAlert());
    EXPECT_FALSE(list->previewController());
}

TEST_F(SPXFrameListTabsTest, OrderEditorEnablesDoneOnlyWhileChangedAndStoresRowsOnDone) {
    auto table = SPXGeneralFrameTableView::create({0, 0, 320, 500}, 3);
    // This is a copy of the table's list, so it still holds the starting order when the table is
    // reloaded at the end.
    const auto packs = table->frameSectionList();
    ASSERT_EQ(packs.size(), 4u);

    auto editor = SPXPostFrameEditTableViewController::create();
    auto done = std::make_shared<EditResults>();
    editor->setDelegate(done);
    editor->setFrameSectionList(packs);
    auto navigation = std::make_shared<platform::ui::NavigationController>();
    // An empty controller goes underneath, so that the editor has something to return to when it
    // is left.
    navigation->pushViewController_animated(std::make_shared<platform::ui::ViewController>(), false);
    navigation->pushViewController_animated(editor, false);
    ASSERT_TRUE(editor->view());
    EXPECT_FALSE(editor->doneButton()->isEnabled());
    // The title fits its 120 points whole, shrinking down to its smallest scale where it must
    // (longer translations); "Frame Order" fits at full size.
    auto titleView = editor->navigationItem()->titleView();
    ASSERT_TRUE(titleView && !titleView->subviews().empty());
    auto title = std::dynamic_pointer_cast<platform::ui::Label>(titleView->subviews().front());
    ASSERT_TRUE(title);
    // The width is measured at full size and then multiplied by the smallest scale allowed. If
    // that product is within 120 points, the label can shrink far enough to show the whole title.
    const float full = NSStringSPXAdditions::compatibleSizeWithFont(title->text(), title->font()).width;
    EXPECT_TRUE(title->adjustsFontSizeToFitWidth());
    EXPECT_GT(title->minimumScaleFactor(), 0);
    EXPECT_LE(full * title->minimumScaleFactor(), 120) << "the title loses its end";

    // Moved and moved back: Done off again, and Back pops at once.
    editor->tableView_moveRowAtIndexPath_toIndexPath(*editor->tableView(), IndexPath::indexPathForRow_inSection(0, 0),
                                                     IndexPath::indexPathForRow_inSection(2, 0));
    EXPECT_TRUE(editor->doneButton()->isEnabled());
    // The opposite move restores the first order. Done has to compare the order itself, since a
    // simple note that something was moved would leave it enabled here.
    editor->tableView_moveRowAtIndexPath_toIndexPath(*editor->tableView(), IndexPath::indexPathForRow_inSection(2, 0),
                                                     IndexPath::indexPathForRow_inSection(0, 0));
    EXPECT_FALSE(editor->doneButton()->isEnabled());

    // A changed order asks before leaving, and leaving stores nothing.
    editor->tableView_moveRowAtIndexPath_toIndexPath(*editor->tableView(), IndexPath::indexPathForRow_inSection(0, 0),
                                                     IndexPath::indexPathForRow_inSection(2, 0));
    editor->tapCancelButton();
    ASSERT_TRUE(editor->cancelAlert());
    // The left button of this alert leaves the editor. The stored row stays at -1, the value of a
    // pack whose place was never saved.
    editor->cancelAlert()->tapLeftButton();
    EXPECT_EQ(state(packs[0]->sectionId)->sectionRow, -1);

    // The test still holds the editor, so its changed order is there to be saved even after it was
    // left.
    editor->tapDoneButton();
    // Moving row 0 to row 2 shifts the two packs between up by one: 0, 1, 2, 3 becomes 1, 2, 0, 3.
    const std::vector<std::int64_t> edited{packs[1]->sectionId, packs[2]->sectionId, packs[0]->sectionId, packs[3]->sectionId};
    EXPECT_EQ(done->lists, (std::vector<std::vector<std::int64_t>>{edited}));
    SPXFrameSectionStateManager::resetSharedObjectForTesting();  // read back from the file
    for (int row = 0; row < 4; ++row) EXPECT_EQ(state(edited[static_cast<std::size_t>(row)])->sectionRow, row);
    // The table is marked for an update ahead of the reload, after which its list has to follow
    // the rows just stored.
    table->setIsTableUpdate(true);
    table->reloadData();
    EXPECT_EQ(table->frameSectionList()[0]->sectionId, edited[0]) << "the table reads the stored order";
}

TEST_F(SPXFrameListTabsTest, OrderEditorRowShowsTheFirstRepresentativeFrameElseTheFirstFrame) {
    auto table = SPXGeneralFrameTableView::create({0, 0, 320, 500}, 3);
    for (const auto& pack : table->frameSectionList()) {
        SCOPED_TRACE(pack->sectionId);
        // Packs 41 and 42 have frames of their own and no representative ones, so a0 and l0 are
        // shown. Packs 43 and 44 are packages, so p0 and q0 come from their representative names.
        auto shown = SPXPostFrameEditTableViewController::thumbnailFrameOfSection(*pack);
        ASSERT_TRUE(shown);
        const std::map<std::int64_t, std::string> first{{41, "a0"}, {42, "l0"}, {43, "p0"}, {44, "q0"}};
        EXPECT_EQ(*shown->name, first.at(pack->sectionId));
    }
    SPXCamFrameSection empty;
    // The list is present but has no elements, which differs from having no list at all. The
    // lookup has to notice this before taking the first frame, and it answers with null.
    empty.representativeFrameList = SPXCamFrameSection::FrameList{};
    EXPECT_FALSE(SPXPostFrameEditTableViewController::thumbnailFrameOfSection(empty));
}

TEST_F(SPXFrameListTabsTest, EachPackKindOpensItsMenuAndTheSameButtonClosesIt) {
    // Pack 44 is made downloaded and valid, while 43 stays undownloaded, so the two packages open
    // different menus, 5 and 2.
    state(44)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    state(44)->useValidDate = platform::foundation::Date::withTimeIntervalSince1970(4102412400.0);
    auto list = openList(SPXFrameTabIndexSimple);
    auto table = list->currentTableView();
    ASSERT_TRUE(table);
    table->setIsTableUpdate(true);
    table->reloadData();
    struct Case {
        std::int64_t id;
        int kind;
    } cases[] = {{41, 1}, {42, 4}, {43, 2}, {44, 5}};
    const auto& packs = table->frameSectionList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The section number is the pack's place in the table, so it is looked up by id instead of
        // being assumed from the catalogue text.
        const auto at = std::find_if(packs.begin(), packs.end(), [&](const auto& p) { return p->sectionId == c.id; });
        ASSERT_NE(at, packs.end());
        auto header = table->tableView_viewForHeaderInSection(*table, at - packs.begin());
        auto button = menuButtonOf(header);
        ASSERT_TRUE(button);
        list->handleSectionMenu(*button);
        EXPECT_EQ(shownMenu(*list), c.kind);
        list->handleSectionMenu(*button);
        EXPECT_EQ(shownMenu(*list), 0) << "the same button closes its menu";
    }

    // With a menu open a fold tap only closes it; then it folds and the delegate hears it.
    auto header = table->tableView_viewForHeaderInSection(*table, 0);
    list->handleSectionMenu(*menuButtonOf(header));
    // The tag of the fold button carries the section number, and a plain button with tag 0 is
    // enough to stand for the one in the first header.
    platform::ui::Button fold;
    fold.setTag(0);
    list->selectSectionFoldMenu(fold);
    EXPECT_EQ(shownMenu(*list), 0);
    EXPECT_FALSE(state(packs[0]->sectionId)->fold);
    list->selectSectionFoldMenu(fold);
    EXPECT_TRUE(state(packs[0]->sectionId)->fold);
    // One line, although fold was tapped twice, since the first tap only closed the menu. The tab
    // number is 4 while the same category sits in catalogue slot 3, so the two must not be mixed
    // up.
    EXPECT_EQ(results->calls, (std::vector<std::string>{"fold " + std::to_string(packs[0]->sectionId) + ",4"}));

    // A touch on the table reaches the list's view, and the list closes an open menu.
    list->handleSectionMenu(*menuButtonOf(header));
    // Without this check the last expectation would also pass if the menu had never opened.
    ASSERT_NE(shownMenu(*list), 0);
    table->touchesBegan_withEvent({}, nullptr);
    EXPECT_EQ(shownMenu(*list), 0);

    // An index outside a two-entry menu does nothing.
    list->didSelectRow_atIndex_withKey(list->menuOfKind(5).get(), 2, 0);
    EXPECT_FALSE(list->deleteAlert());
}

TEST_F(SPXFrameListTabsTest, DeletingAPackUnfoldsItClearsItsDownloadAndTellsTheDelegate) {
    state(44)->downloadStatus = SPXSectionDownloadStatusDownloaded;
    state(44)->useValidDate = platform::foundation::Date::withTimeIntervalSince1970(4102412400.0);
    // The count is set to something other than -1, so that the reset after the deletion can be
    // seen.
    state(44)->setNumberOfItemsInSection(2);
    auto list = openList(SPXFrameTabIndexSimple);
    auto table = list->currentTableView();
    table->setIsTableUpdate(true);
    table->reloadData();
    const auto& packs = table->frameSectionList();
    // The menu passes on a section number and not a pack id, so the place of pack 44 in the table
    // is worked out first.
    const auto section = std::find_if(packs.begin(), packs.end(), [](const auto& p) { return p->sectionId == 44; }) - packs.begin();
    state(44)->fold = true;

    // Index 1 of this menu is the deletion. It only asks, and the pack changes once the right
    // button of the alert confirms it.
    list->didSelectRow_atIndex_withKey(list->menuOfKind(5).get(), 1, static_cast<std::uint32_t>(section));
    ASSERT_TRUE(list->deleteAlert());
    list->deleteAlert()->tapRightButton();
    EXPECT_FALSE(state(44)->fold);
    EXPECT_EQ(state(44)->downloadStatus, SPXSectionDownloadStatusNone);
    EXPECT_EQ(state(44)->numberOfItemsInSection(), -1) << "a pack fetched again counts its frames anew";
    // The order of the calls counts: the fold is taken back first, and then the changed order is
    // reported with -1 in place of a pack id.
    EXPECT_EQ(results->calls, (std::vector<std::string>{"unfold 44,4", "order 4,-1"}));
}

TEST_F(SPXFrameListTabsTest, DeletingTheHistoryTellsTheDelegateOnlyWhenItEndsEmpty) {
    addHistory({historyFrame("h0"), historyFrame("h1")});
    auto list = openList(SPXFrameTabIndexHistory);
    // Menu 3 belongs to the history, and its entry 0 deletes it, again after a confirmation.
    list->didSelectRow_atIndex_withKey(list->menuOfKind(3).get(), 0, 0);
    list->deleteAlert()->tapRightButton();
    EXPECT_TRUE(SPXPostFrameHistory::sharedHistory()->frameHistoryList().empty());
    // The history goes by the id -1 in the fold call. The second call carries -2, which tells the
    // delegate that the history is now empty, unlike the -1 sent when a pack is deleted.
    EXPECT_EQ(results->calls, (std::vector<std::string>{"unfold -1,0", "order 0,-2"}));
}

TEST_F(SPXFrameListTabsTest, EditButtonShowsOnlyOnCatalogueTabsWithPacks) {
    auto list = openList(SPXFrameTabIndexSimple);
    ASSERT_TRUE(list->editButton());
    EXPECT_FALSE(list->editButton()->isHidden());
    // Choosing a segment in code switches the tab as a tap would, and the buttons are brought up
    // to date before the next line reads them.
    list->tabMenu()->setSelectedSegmentIndex(SPXFrameTabIndexShape);
    EXPECT_TRUE(list->editButton()->isHidden()) << "an empty category";
    list->tabMenu()->setSelectedSegmentIndex(SPXFrameTabIndexShop);
    EXPECT_TRUE(list->editButton()->isHidden());
    // On the shop tab just the edit button goes, and the view around it stays. On the history tab
    // the whole view is hidden.
    EXPECT_FALSE(list->rightItemView()->isHidden());
    list->tabMenu()->setSelectedSegmentIndex(SPXFrameTabIndexHistory);
    EXPECT_TRUE(list->rightItemView()->isHidden());
}

TEST_F(SPXFrameListTabsTest, StorageAlertShowsBelowTwentyKilobytesWhileDownloadsAreIncomplete) {
    // The limit itself is outside: 19 raises the alert and 20 does not. With the downloads
    // complete even 5 is no reason for one.
    struct Case {
        double kbytes;
        bool complete;
        bool alert;
    } cases[] = {{19, false, true}, {20, false, false}, {5, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kbytes);
        // Each case opens a new list, so an alert from the case before cannot be mistaken for its
        // own.
        auto list = openList(SPXFrameTabIndexSimple);
        list->checkFreeSpace(c.kbytes, c.complete);
        EXPECT_EQ(static_cast<bool>(list->diskAlertView()), c.alert);
    }
}

// Online, an empty tab shows its placeholder and the history tab none. Offline with the catalogue
// not loaded (it has no SHOP and no SPONSOR packs), every catalogue tab shows the list error panel
// instead, and the placeholder stays hidden behind it.
TEST_F(SPXFrameListTabsTest, EmptyTabsShowTheirPlaceholderOnlineAndTheErrorPanelOffline) {
    // Each row gives the connection, the tab and which of the two views must be visible. No row
    // expects both, and the history tab expects neither, even offline.
    struct Case {
        bool online;
        std::int32_t tab;
        bool placeholder;
        bool errorPanel;
        SPXCategoryEmptyType type;
    } cases[] = {{true, SPXFrameTabIndexShape, true, false, SPXCategoryEmptyTypeFrame},
                 {true, SPXFrameTabIndexShop, true, false, SPXCategoryEmptyTypeFrameShop},
                 {true, SPXFrameTabIndexSimple, false, false, SPXCategoryEmptyTypeFrame},
                 {true, SPXFrameTabIndexHistory, false, false, SPXCategoryEmptyTypeFrame},
                 {false, SPXFrameTabIndexShape, false, true, SPXCategoryEmptyTypeFrame},
                 {false, SPXFrameTabIndexShop, false, true, SPXCategoryEmptyTypeFrameShop},
                 {false, SPXFrameTabIndexSimple, false, true, SPXCategoryEmptyTypeFrame},
                 {false, SPXFrameTabIndexHistory, false, false, SPXCategoryEmptyTypeFrame}};
    // The offline rows hold only while the catalogue counts as not loaded, so the test stops here
    // if the fixture's catalogue ever becomes complete enough.
    ASSERT_FALSE(SPXPostDecoList::sharedObject()->isFrameDataLoaded());
    for (const bool online : {true, false}) {
        // The order matters: the platform's status is overridden first, then the app's own
        // reachability is reset and started so that it picks up the new status, and the list is
        // opened last.
        platform::net::Reachability::resetForTesting();
        platform::net::Reachability::setOverrideStatus(online ? platform::net::NetworkStatus::ReachableViaWiFi
                                                              : platform::net::NetworkStatus::NotReachable);
        SPXReachability::resetForTesting();
        SPXReachability::sharedSPXReachability()->startReachability();
        auto list = openList(SPXFrameTabIndexSimple);
        for (const auto& c : cases) {
            if (c.online != online) continue;
            SCOPED_TRACE(std::string(online ? "online, tab " : "offline, tab ") + std::to_string(c.tab));
            list->tabMenu()->setSelectedSegmentIndex(c.tab);
            // Both views must exist on every tab, even when hidden, because their hidden state is
            // read next.
            ASSERT_TRUE(list->categoryEmptyView());
            ASSERT_TRUE(list->stampListErrorView());
            EXPECT_EQ(!list->categoryEmptyView()->isHidden(), c.placeholder);
            EXPECT_EQ(!list->stampListErrorView()->isHidden(), c.errorPanel);
            // The text depends on the tab, so the shop has a message of its own. It is compared
            // only where the placeholder can be seen.
            if (c.placeholder) {
                EXPECT_EQ(list->categoryEmptyView()->messageLabel()->text(),
                          SPXLocalizedString(SPXCategoryEmptyView::messageKeyForType(c.type)));
            }
        }
    }
    // The override and both reachability objects are shared, and the fixture's TearDown does not
    // touch them, so they are put back here.
    platform::net::Reachability::setOverrideStatus(std::nullopt);
    platform::net::Reachability::resetForTesting();
    SPXReachability::resetForTesting();
}

TEST(SPXFrameListIndicatorTest, EdgeIndicatorsFollowTheMarkedTabsScrolledOutOfSight) {
    using List = SPXPostFrameTableViewController;
    std::array<bool, List::kTabCount> marks{};
    // The answer has three states: show, hide, or no value, which means that the indicator stays
    // as it is. EXPECT_FALSE on the result checks for no value, while a comparison with false
    // checks for hide.
    EXPECT_FALSE(List::leftIndicatorShownFor(marks, 49, 23)) << "no mark: nothing to say";
    EXPECT_FALSE(List::rightIndicatorShownFor(marks, 49, 0, 320));

    // Tab 0 marked, the menu scrolled 23 points at 320: its mark (d = 23 - x) sits at the edge.
    marks[0] = true;
    EXPECT_FALSE(List::leftIndicatorShownFor(marks, 49, 23)) << "d = 0 leaves it";
    EXPECT_EQ(List::leftIndicatorShownFor(marks, 49, 24), true) << "d below 0 shows it";
    EXPECT_EQ(List::leftIndicatorShownFor(marks, 49, -1), false) << "d above 23 hides it";

    // Tab 6 at 294 is not beyond 320 (stays hidden at set-up); the last marked tab decides.
    marks[6] = true;
    // Tab 6 starts at 6 times the tab width of 49, which is 294. The limit of 297 is the screen
    // width of 320 less 23. Tab 0 is marked as well but has no say on this side.
    EXPECT_EQ(List::rightIndicatorShownFor(marks, 49, 0, 320), false) << "294 is below 297";
    EXPECT_FALSE(List::rightIndicatorShownFor(marks, 50, 0, 320)) << "300 lies between 297 and 320: left as it is";
    // A fresh set of marks leaves tab 0 out, so tab 6 alone has to bring up the indicator: 6 times
    // 60 is 360, past the edge at 320.
    std::array<bool, List::kTabCount> far{};
    far[6] = true;
    EXPECT_EQ(List::rightIndicatorShownFor(far, 60, 0, 320), true) << "360 is beyond the screen";
}

TEST_F(SPXFrameListTabsTest, TheStampHalfsNewMarkCoversNoTitle) {
    auto list = openList(SPXFrameTabIndexSimple);
    auto title = list->navigationItem()->titleView();
    ASSERT_TRUE(title);
    // The mark is found by its tag inside the button for the stamp half and then compared with the
    // whole title view, so that an overlap with either half's title would be noticed.
    auto mark = list->stampTabButton()->viewWithTag(SPXPostFrameTableViewController::kStampNewMarkTag);
    ASSERT_TRUE(mark);
    snapora::testing::expectNewMarkClearOfTheTitles(*title, *mark);
}
