// The pack order editor: Done only for a changed order, Done writing each pack's row into the
// pack states and the state file (read back by a fresh store), Back asking first after a move and
// saving nothing, and the thumbnail of a pack without representative stamps.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXSectionStateManager.h"
#include "decorations/SPXPostStampEditTableViewController.h"
#include "net/TQURLImage.h"
#include "net/TQURLImageButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXCustomAlertView.h"

using platform::ui::IndexPath;

namespace {

// Keeps the pack ids of each list the editor hands over on Done, one inner vector per call. A test
// can therefore check both the order and the number of calls: one Done tap must leave exactly one
// entry, and leaving by Back must leave none.
class DoneRecorder : public SPXPostStampEditTableViewControllerDelegate {
public:
    std::vector<std::vector<std::int64_t>> lists;
    void postStampEditVieControllerDidTapDoneButton_withEditList(
        SPXPostStampEditTableViewController*, const std::vector<std::shared_ptr<SPXCamStampSection>>& list) override {
        std::vector<std::int64_t> ids;
        for (const auto& pack : list) ids.push_back(pack->sectionId);
        lists.push_back(ids);
    }
};

// Builds a pack with one stamp, named after it ("A" gives "A_first"), and sets no representative
// stamps. That gap matters to the thumbnail tests, because the row has to fall back on the front
// of stampList.
std::shared_ptr<SPXCamStampSection> pack(std::int64_t id, const std::string& name) {
    auto section = std::make_shared<SPXCamStampSection>();
    section->sectionId = id;
    section->name = name;
    auto first = SPXCamStampV2::withStampName(name + "_first");
    first->sectionId = id;
    section->stampList = SPXCamStampSection::StampList{first};
    return section;
}

// Opens the editor on packs 11, 12 and 13 inside a navigation controller, above a plain root
// controller. The root has to be there so that leaving the editor can be seen as a pop.
class SPXPostStampEditTableViewControllerTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
        // The store in memory is dropped and its file removed, so a test starts without saved
        // rows. Both steps are needed: a file left from an earlier test would give packs rows, and
        // the check that Back writes no file would fail.
        SPXSectionStateManager::resetSharedObjectForTesting();
        std::filesystem::remove(SPXSectionStateManager::stateFilePath());
        root = std::make_shared<platform::ui::ViewController>();
        navigation = platform::ui::NavigationController::initWithRootViewController(root);
        window->setRootViewController(navigation);
        editor = SPXPostStampEditTableViewController::create();
        editor->setDelegate(recorder);
        // The list is set before the push and the view load, so the table has its three packs when
        // it is first asked for rows.
        editor->setStampSectionList({pack(11, "A"), pack(12, "B"), pack(13, "C")});
        navigation->pushViewController_animated(editor, false);
        editor->loadViewIfNeeded();
    }
    void TearDown() override {
        // An alert may still be up when a test ends or an assertion stops it early, so alerts are
        // hidden before the editor is released.
        SPXCustomAlertView::hideAllCustomAlertView();
        editor.reset();
        TQURLImage::resetForTesting();
        SPXSectionStateManager::resetSharedObjectForTesting();
        UITest::TearDown();
    }
    // Calls the table's move callback directly, as the end of a drag would, with both rows in
    // section 0. The target is the row after the move: from A, B, C, move(2, 0) gives C, A, B.
    void move(std::int64_t from, std::int64_t to) {
        editor->tableView_moveRowAtIndexPath_toIndexPath(*editor->tableView(), IndexPath::indexPathForRow_inSection(from, 0),
                                                         IndexPath::indexPathForRow_inSection(to, 0));
    }
    std::vector<std::int64_t> edited() const {
        std::vector<std::int64_t> ids;
        for (const auto& p : editor->editedSectionList()) ids.push_back(p->sectionId);
        return ids;
    }
    // Compares pointers with the last controller on the stack. It turns false once the editor has
    // been popped.
    bool onTop() const { return navigation->viewControllers().back() == editor; }

    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<platform::ui::NavigationController> navigation;
    std::shared_ptr<SPXPostStampEditTableViewController> editor;
    std::shared_ptr<DoneRecorder> recorder = std::make_shared<DoneRecorder>();
};

TEST_F(SPXPostStampEditTableViewControllerTest, DoneIsEnabledOnlyForAChangedOrder) {
    EXPECT_EQ(editor->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_FALSE(editor->doneButton()->isEnabled());
    // The tag is fixed here as well, so a changed value shows up as a failure.
    EXPECT_EQ(editor->doneButton()->tag(), 77);
    move(2, 0);
    EXPECT_EQ(edited(), (std::vector<std::int64_t>{13, 11, 12}));
    EXPECT_TRUE(editor->doneButton()->isEnabled());
    // Undoes the first move: 13, 11, 12 becomes 11, 12, 13 again. Done must go back to disabled,
    // so the state follows a comparison with the starting order and not a mere "something was
    // moved" flag.
    move(0, 2);
    EXPECT_EQ(edited(), (std::vector<std::int64_t>{11, 12, 13}));
    EXPECT_FALSE(editor->doneButton()->isEnabled()) << "moved back";
    // Row 5 does not exist among three rows. The call must leave the list as it is and not read
    // past its end.
    move(5, 0);
    EXPECT_EQ(edited(), (std::vector<std::int64_t>{11, 12, 13})) << "a row past the end moves nothing";
}

TEST_F(SPXPostStampEditTableViewControllerTest, DoneWritesTheOrderAndItPersists) {
    move(2, 0);  // C, A, B
    editor->tapDoneButton();
    EXPECT_EQ(recorder->lists, (std::vector<std::vector<std::int64_t>>{{13, 11, 12}}));
    // Runs the loop long enough for the pop to finish before the stack is looked at.
    run(0.6);
    EXPECT_FALSE(onTop()) << "Done pops the editor";

    // A fresh store reads the rows from the saved file.
    SPXSectionStateManager::resetSharedObjectForTesting();
    // The shared store was reset just above, so these rows can come only from the file that Done
    // wrote. Order 13, 11, 12 must read back as rows 0, 1, 2.
    auto states = SPXSectionStateManager::sharedObject();
    EXPECT_EQ(states->sectionStateInfo(13)->sectionRow, 0);
    EXPECT_EQ(states->sectionStateInfo(11)->sectionRow, 1);
    EXPECT_EQ(states->sectionStateInfo(12)->sectionRow, 2);
}

TEST_F(SPXPostStampEditTableViewControllerTest, BackAsksAfterAMoveAndSavesNothing) {
    move(0, 1);
    editor->tapCancelButton();
    ASSERT_TRUE(editor->cancelAlert());
    // The left button closes the question and keeps the moved order, so 12, 11, 13 is still being
    // edited afterwards.
    editor->cancelAlert()->tapLeftButton();  // keep editing
    run(0.6);
    EXPECT_TRUE(onTop());
    EXPECT_EQ(edited(), (std::vector<std::int64_t>{12, 11, 13}));

    // A second Back has to ask again, since the order still differs from the one the editor opened
    // with.
    editor->tapCancelButton();
    editor->cancelAlert()->tapRightButton();  // leave
    run(0.6);
    EXPECT_FALSE(onTop());
    EXPECT_TRUE(recorder->lists.empty());
    EXPECT_FALSE(std::filesystem::exists(SPXSectionStateManager::stateFilePath()));
    // Pack 12 stood at row 0 in the editor when it was left. A row of -1 shows that the move
    // reached neither the file nor the states in memory.
    EXPECT_EQ(SPXSectionStateManager::sharedObject()->sectionStateInfo(12)->sectionRow, -1);
}

TEST_F(SPXPostStampEditTableViewControllerTest, BackLeavesAtOnceWithoutAMoveAndRowsShowTheFirstStamp) {
    // Asks for row 1, pack 12, straight from the data source. The thumbnail button is found by its
    // tag, 33, so that tag has to stay in step with the cell.
    auto cell = editor->tableView_cellForRowAtIndexPath(*editor->tableView(), IndexPath::indexPathForRow_inSection(1, 0));
    auto button = std::dynamic_pointer_cast<TQURLImageButton>(cell->contentView()->viewWithTag(33));
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->URLImage());
    EXPECT_EQ(button->URLImage()->URL().absoluteString(), editor->editedSectionList()[1]->stampList->front()->thumbnailURL()->absoluteString())
        << "a pack without representative stamps shows its first stamp";

    // No move was made, so there is nothing to ask about and the editor is popped without an
    // alert.
    editor->tapCancelButton();
    EXPECT_FALSE(editor->cancelAlert());
    run(0.6);
    EXPECT_FALSE(onTop());
}

TEST_F(SPXPostStampEditTableViewControllerTest, ThumbnailsSitOnTheirPacksColourAndOnNothingWhenWhite) {
    // The first pack keeps the white default; the second is coloured.
    editor->editedSectionList()[1]->stampList->front()->backgroundColor = 0x336699;
    const struct {
        std::int64_t row;
        bool coloured;
    } rows[] = {{0, false}, {1, true}};
    // The colour was put on the stamp before any cell is built here, and the list shares its
    // stamps by pointer, so the editor sees it. Row 0 must have no background image at all, row 1
    // must have one.
    for (const auto& row : rows) {
        auto cell = editor->tableView_cellForRowAtIndexPath(*editor->tableView(), IndexPath::indexPathForRow_inSection(row.row, 0));
        auto button = std::dynamic_pointer_cast<TQURLImageButton>(cell->contentView()->viewWithTag(33));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->backgroundImageForState(platform::ui::kControlStateNormal) != nullptr, row.coloured) << "row " << row.row;
    }
}

}  // namespace

