// The filter order editor over the built-in catalogue: 54 rows without look 0, moves that keep
// look 0 first and re-enable Done only for a real change, hiding every look, Done that writes the
// catalogue and its file and reports whether the display changed, and Back that asks first.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "filters/SPXFilterEditTableViewController.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXCustomAlertView.h"

using platform::ui::IndexPath;

namespace {

// Drives the order editor through its handlers, as taps and drags would, and checks three things:
// the screen's edited list, the manager's catalogue and the stored file. The recorder keeps the
// delegate calls in order, so a test can tell that the report comes before the pop. Edits stay in
// the screen until Done hands them to the manager, which is why the tests compare the two sides.
// Rows leave out look 0, so row r is position r + 1 in the model list.
class Recorder : public SPXFilterEditTableViewControllerDelegate {
public:
    std::vector<std::string> calls;
    void filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(SPXFilterEditTableViewController*,
                                                                             bool changed) override {
        calls.push_back(changed ? "done changed" : "done unchanged");
    }
    void filterEditTableViewControllerDidPopView(SPXFilterEditTableViewController*) override {
        calls.push_back("pop");
    }
};

class SPXFilterEditTableViewControllerTest : public viewtest::UITest {
protected:
    // The stored file is removed before the manager is created, since a catalogue left there would
    // replace the built-in order. One test calls this again by hand to start over with a new
    // manager and screen; the recorder isn't renewed.
    void SetUp() override {
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
        std::filesystem::remove(SPXFilterManager::documentPath(SPXFilterManager::kAllFilterModelFileName));
        manager = std::make_shared<SPXFilterManager>();
        screen = SPXFilterEditTableViewController::create();
        screen->setFilterManager(manager);
        screen->setDelegate(recorder);
        screen->loadViewIfNeeded();
    }

    void move(std::int64_t from, std::int64_t to) {
        screen->tableView_moveRowAtIndexPath_toIndexPath(*screen->tableView(), IndexPath::indexPathForRow_inSection(from, 0),
                                                         IndexPath::indexPathForRow_inSection(to, 0));
    }
    int displayedIdAt(std::size_t position) const { return manager->filterModelList()[position]->filterID(); }
    bool fileWritten() const {
        return std::filesystem::exists(SPXFilterManager::documentPath(SPXFilterManager::kAllFilterModelFileName));
    }

    std::shared_ptr<SPXFilterManager> manager;
    std::shared_ptr<SPXFilterEditTableViewController> screen;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SPXFilterEditTableViewControllerTest, ListsEveryLookButTheFirstAndMovesKeepItFirst) {
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 54);
    EXPECT_EQ(screen->filterModelList().front()->filterID(), 0);
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    const int second = screen->filterModelList()[1]->filterID();

    // Row 0 is position 1 and row 5 is position 6, so the look is expected at index 6 while look 0
    // stays at index 0.
    move(0, 5);
    EXPECT_EQ(screen->filterModelList()[6]->filterID(), second);
    EXPECT_EQ(screen->filterModelList().front()->filterID(), 0);
    EXPECT_EQ(screen->filterModelList().front()->filterOrder(), 0);
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    // Done depends on how the list differs from the catalogue, not on whether a move took place,
    // so undoing the move disables it again.
    move(5, 0);
    EXPECT_FALSE(screen->doneButton()->isEnabled()) << "moved back: nothing to write";
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(SPXFilterEditTableViewControllerTest, DoneWritesTheCatalogueAndReportsADisplayChange) {
    struct Row {
        bool hideAll;
        const char* report;
    };
    for (const Row row : {Row{false, "done unchanged"}, Row{true, "done changed"}}) {
        // Each row needs an unedited catalogue and no file; otherwise the file written by the
        // first row would satisfy the second row's check.
        SetUp();
        const int moved = screen->filterModelList()[1]->filterID();
        // Row 2 is position 3, where the look is looked up after Done. A move alone must report an
        // unchanged display.
        move(0, 2);
        if (row.hideAll)
            for (std::int64_t r = 0; r < 54; ++r) screen->handleDisplayOnOffButton(r);
        ASSERT_TRUE(screen->doneButton()->isEnabled());
        screen->handleDoneButton();
        EXPECT_EQ(recorder->calls, (std::vector<std::string>{row.report, "pop"}));
        EXPECT_TRUE(fileWritten());
        if (row.hideAll) {
            ASSERT_EQ(manager->numberOfFilters(), 1) << "only look 0 stays";
            EXPECT_EQ(displayedIdAt(0), 0);
        } else {
            EXPECT_EQ(displayedIdAt(3), moved);
        }
        // The recorder outlives the repeated SetUp, so its calls would run into the next row's.
        recorder->calls.clear();
    }
}

TEST_F(SPXFilterEditTableViewControllerTest, AFailedWriteKeepsTheChangeInMemory) {
    // A directory where the file goes makes the write fail.
    std::filesystem::create_directories(SPXFilterManager::documentPath(SPXFilterManager::kAllFilterModelFileName));
    const int first = screen->filterModelList()[1]->filterID();
    screen->handleDisplayOnOffButton(0);
    screen->handleDoneButton();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"done changed", "pop"}));
    // 55 looks less the hidden one: the manager takes the edit and the screen closes even though
    // the file can't be written.
    EXPECT_EQ(manager->numberOfFilters(), 54);
    EXPECT_NE(displayedIdAt(1), first);
    // Takes the empty directory away again, so that it doesn't block writes at this path later.
    std::filesystem::remove(SPXFilterManager::documentPath(SPXFilterManager::kAllFilterModelFileName));
}

TEST_F(SPXFilterEditTableViewControllerTest, BackLeavesAtOnceOrAsksWhenSomethingChanged) {
    screen->handleBackButton();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"pop"});
    EXPECT_EQ(screen->backAlert(), nullptr);

    recorder->calls.clear();
    screen->handleDisplayOnOffButton(3);
    // The pending edit makes Back open the alert, and no pop is reported until the right button is
    // tapped.
    screen->handleBackButton();
    ASSERT_NE(screen->backAlert(), nullptr);
    EXPECT_TRUE(recorder->calls.empty()) << "waits for the answer";
    screen->backAlert()->tapLeftButton();
    EXPECT_TRUE(recorder->calls.empty()) << "cancel keeps the screen and the edit";
    EXPECT_TRUE(screen->isSettingChanged());

    screen->handleBackButton();
    screen->backAlert()->tapRightButton();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"pop"});
    EXPECT_FALSE(fileWritten());
    // The hidden look still counts here because the screen edited its own list and dropped it on
    // leaving.
    EXPECT_EQ(manager->numberOfFilters(), 55) << "nothing written to the catalogue";
}

}  // namespace
