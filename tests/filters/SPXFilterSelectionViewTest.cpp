// The filter thumbnail picker over the built-in catalogue (55 displayed looks) with 65-point
// thumbnails: rows, choosing (order-editor cell, out-of-range index, new marks checked once),
// the marker, drag-following with its automatic neighbour choice, and the long press.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXFilterSelectionContentView.h"
#include "filters/SPXFilterSelectionView.h"
#include "foundation/SPXStateManager.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXHorizontalTableView.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;

namespace {

// Plays both roles the picker needs, data source and delegate, and logs selections and presses in
// one list so their order can be compared as a whole.
class Host : public SPXFilterSelectionViewDataSource, public SPXFilterSelectionViewDelegate {
public:
    std::shared_ptr<SPXFilterManager> manager;
    // Kept apart from the catalogue's own count, so a test can empty the strip without touching
    // the manager.
    std::int64_t images = 55;
    std::set<std::int64_t> newMarks;
    std::vector<std::string> calls;

    std::int64_t imageScrollPickerViewNumberOfImages(SPXFilterSelectionView&) override { return images; }
    bool imageScrollPickerView_newMarkAtIndex(SPXFilterSelectionView&, std::int64_t index) override {
        return newMarks.count(index) > 0;
    }
    std::optional<std::string> imageScrollPickerView_titleAtIndex(SPXFilterSelectionView&, std::int64_t index) override {
        // The row after the last look has no filter model, so the check both gives it no title and
        // keeps the list access in range.
        if (index >= manager->numberOfFilters()) return std::nullopt;
        return manager->filterModelList()[static_cast<std::size_t>(index)]->filterName();
    }
    void imageScrollPickerView_setImageAtContentView_imageAtIndex(SPXFilterSelectionView&,
                                                                 SPXFilterSelectionContentView&, std::int64_t) override {}
    void imageScrollPickerView_didSelectAtIndex(SPXFilterSelectionView&, std::int64_t index) override {
        calls.push_back("select " + std::to_string(index));
    }
    void imageScrollPickerViewFilterThumbLongPressBegin_pressedIndex(SPXFilterSelectionView&, std::int64_t i) override {
        calls.push_back("press " + std::to_string(i));
    }
    void imageScrollPickerViewFilterThumbLongPressEnd_pressedIndex(SPXFilterSelectionView&, std::int64_t i) override {
        calls.push_back("release " + std::to_string(i));
    }
};

class SPXFilterSelectionViewTest : public viewtest::UITest {
protected:
    // The thumbnail size, manager, data source and delegate are all in place before the reload,
    // which builds the rows from them. The layout pass then creates the cells, so tests can look
    // them up at once.
    void SetUp() override {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = 320;
        profile.screenHeight = 568;
        profile.screenScale = 2;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        SPXSkinManager::resetForTesting();
        UITest::SetUp();
        host->manager = std::make_shared<SPXFilterManager>();
        picker = SPXFilterSelectionView::create(Rect(0, 400, 320, 90));
        picker->imageWidth = 65;
        picker->imageHeight = 65;
        picker->setFilterManager(host->manager);
        picker->setDataSource(host);
        picker->setDelegate(host);
        window->addSubview(picker);
        picker->reload();
        picker->layoutIfNeeded();
    }

    // Gives null when the table has no cell for the row, for example one that is scrolled away, or
    // when the tagged view is of another type. Scroll to a far row and lay out before asking for
    // it.
    std::shared_ptr<SPXFilterSelectionContentView> contentAt(std::int64_t row) {
        auto cell = picker->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath::indexPathForRow_inSection(row, 0));
        if (!cell) return nullptr;
        return std::dynamic_pointer_cast<SPXFilterSelectionContentView>(
            cell->contentView()->viewWithTag(SPXFilterSelectionView::kContentViewTag));
    }

    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::shared_ptr<SPXFilterSelectionView> picker;
};

TEST_F(SPXFilterSelectionViewTest, OneRowPerDisplayedLookAndTheOrderEditorLast) {
    ASSERT_EQ(host->manager->numberOfFilters(), 55);
    // 55 looks plus the order-editor cell, which therefore sits at index 55.
    EXPECT_EQ(picker->rowCount(), 56);
    EXPECT_EQ(picker->tableView()->numberOfRowsInSection(0), 56);
    EXPECT_TRUE(picker->isFilterSettingCell(55));
    EXPECT_FALSE(picker->isFilterSettingCell(54));
    // The row's extent along the strip is the thumbnail plus a 3-point gap: 65 + 3 = 68. The drag
    // tests rely on this pitch.
    EXPECT_FLOAT_EQ(picker->tableView()->rectForRowAtIndexPath(platform::ui::IndexPath::indexPathForRow_inSection(1, 0)).height(), 68);
    EXPECT_TRUE(picker->isInitialContentOffset());
    EXPECT_FALSE(picker->markerView()->isHidden());

    // The order-editor cell reports its choice but never takes the selection; past the end nothing.
    picker->selectItemAtIndex_isAutoSelect(3, false);
    picker->selectItemAtIndex_isAutoSelect(55, false);
    picker->selectItemAtIndex_isAutoSelect(56, false);
    // The selection stays at 3 although index 55 was reported to the delegate, so a delegate must
    // not take every reported index for the selected look.
    EXPECT_EQ(picker->selectedIndex(), 3);
    EXPECT_EQ(host->calls, (std::vector<std::string>{"select 3", "select 55"}));

    host->images = 0;
    picker->reload();
    EXPECT_TRUE(picker->markerView()->isHidden());
}

TEST_F(SPXFilterSelectionViewTest, ANewMarkShownThenChosenIsCheckedOnce) {
    host->newMarks = {2};
    // The marks are asked for while cells are built, so the changed set has no effect until a
    // reload.
    picker->reload();
    picker->layoutIfNeeded();
    // The same cell is held across the selection, so the later check sees the mark vanish without
    // another reload.
    auto content = contentAt(2);
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(content->newMarkView()->isHidden());
    const std::string title = content->title();
    ASSERT_EQ(picker->newmarkCheckedList().count(title), 1u);
    // Showing the mark only puts the title on the picker's list. The shared state changes when the
    // look is chosen, so a mark that was merely seen comes back next time.
    EXPECT_FALSE(SPXStateManager::sharedInstance()->isFilterNewMarkChecked(title));

    picker->selectItemAtIndex_isAutoSelect(2, false);
    EXPECT_TRUE(SPXStateManager::sharedInstance()->isFilterNewMarkChecked(title));
    EXPECT_TRUE(content->newMarkView()->isHidden());
    // Choosing the look also takes its title off the list, so it cannot be recorded a second time.
    EXPECT_TRUE(picker->newmarkCheckedList().empty());
}

TEST_F(SPXFilterSelectionViewTest, A68PointDragTowardsTheEndSelectsTheNextLook) {
    // Taken before the drag, as the marker's movement is measured against it.
    const float restEdge = picker->markerLeadingEdge();
    // Negative offsets go towards the end of the strip, as a finger moving left would. 68 points
    // is exactly one row.
    picker->scrollTableViewByOffset(-68);
    EXPECT_EQ(picker->selectedIndex(), 1);
    EXPECT_EQ(host->calls, (std::vector<std::string>{"select 1"}));
    // Selecting during a drag must not also start the marker's own animated move, or the marker
    // would be moved twice for one step.
    EXPECT_NEAR(picker->markerLeadingEdge(), restEdge + 68, 1e-3) << "no second, animated move";
    EXPECT_FALSE(picker->isInitialContentOffset());

    // Past the first look towards the start the marker holds at the first slot.
    picker->scrollTableViewByOffset(68);
    // The first drag back already returns to look 0, so this one asks for a position before the
    // start and must leave the index at 0.
    picker->scrollTableViewByOffset(68);
    EXPECT_EQ(picker->selectedIndex(), 0);
    picker->adjustTableContentOffset();
    // Gives the settling animation time to finish before the resting position is read.
    run(0.5);
    EXPECT_TRUE(picker->isInitialContentOffset());
    EXPECT_NEAR(picker->markerLeadingEdge(), 25, 1e-3);
}

TEST_F(SPXFilterSelectionViewTest, DragsMeasureSlotsByTheRealRowPitch) {
    // 50-point thumbnails: a 53-point pitch, so 30 points past the first slot's centre is slot 1.
    picker->imageWidth = 50;
    // The new width takes effect with the reload, giving a pitch of 50 + 3 = 53.
    picker->reload();
    EXPECT_FLOAT_EQ(picker->rowPitch(), 53);
    // A slot changes at half a pitch. 30 is more than 53 / 2 = 26.5 and so reaches slot 1, but
    // less than 68 / 2 = 34, so a fixed 68-point pitch would stay at slot 0.
    picker->scrollTableViewByOffset(-30);
    EXPECT_EQ(picker->selectedIndex(), 1);
}

TEST_F(SPXFilterSelectionViewTest, RandomMarkReplacesTheBadgeOnTheSelectedLookOnly) {
    // The mark goes to the selected look, so a selection has to be made before it is switched on.
    picker->selectItemAtIndex_isAutoSelect(1, false);
    picker->updateRandomFilterMark(true);
    EXPECT_FALSE(contentAt(1)->randomMarkView()->isHidden());
    EXPECT_TRUE(contentAt(1)->orboIconView()->isHidden());
    EXPECT_TRUE(contentAt(0)->randomMarkView()->isHidden());
    picker->updateRandomFilterMark(false);
    EXPECT_TRUE(contentAt(1)->randomMarkView()->isHidden());
}

TEST_F(SPXFilterSelectionViewTest, LongPressReportsLooksButNotTheOrderEditorCell) {
    auto pressAt = [&](std::int64_t row) {
        auto content = contentAt(row);
        // A failed assertion leaves only the lambda, not the test, so the row is printed to show
        // which press was skipped.
        ASSERT_NE(content, nullptr) << row;
        // Half of the 65-point thumbnail in both directions, converted to the window coordinates
        // the injector expects.
        const Point centre = content->convertPoint_toView(Point{32.5f, 32.5f}, nullptr);
        EventInjector::longPress(centre, 0.6, window);
    };
    pressAt(1);
    // The last cell lies far beyond the 320-point strip. Scrolling without animation and then
    // laying out makes sure it exists before the press looks for it.
    picker->scrollToIndex_animated(55, false);
    picker->layoutIfNeeded();
    pressAt(55);
    // Each press on a look is paired with one release, and index 55 adds neither.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"press 1", "release 1"}));
}

TEST_F(SPXFilterSelectionViewTest, FastScrollButtonsShowOnAFlickAndFadeAfterIt) {
    // The scroll callbacks are called directly in the order a real flick would cause them, which
    // keeps the test independent of scrolling physics.
    auto& table = *picker->tableView();
    // The starting offset must be set before dragging begins, because the direction comes from
    // comparing the two: 600 to 900 is towards the end and brings up the right button.
    picker->setContentOffsetAlongStrip(600);
    picker->scrollViewWillBeginDragging(table);
    picker->setContentOffsetAlongStrip(900);  // a flick towards the end
    picker->scrollViewWillBeginDecelerating(table);
    EXPECT_FLOAT_EQ(picker->rightFastScroll()->layer()->opacity(), 1);
    EXPECT_FLOAT_EQ(picker->leftFastScroll()->layer()->opacity(), 0);
    picker->scrollViewDidEndDecelerating(table);
    // Half a second lies inside the 0.8-second wait, so the button is still fully visible. After
    // another second, 1.5 in all, both the wait and the fade are over.
    run(0.5);
    EXPECT_FLOAT_EQ(picker->rightFastScroll()->layer()->opacity(), 1) << "waits 0.8 s";
    run(1.0);
    EXPECT_FLOAT_EQ(picker->rightFastScroll()->layer()->opacity(), 0);

    picker->scrollViewWillBeginDragging(table);
    // From 900 back to 400 is towards the start, so this time the left button appears.
    picker->setContentOffsetAlongStrip(400);  // towards the start
    picker->scrollViewWillBeginDecelerating(table);
    EXPECT_FLOAT_EQ(picker->leftFastScroll()->layer()->opacity(), 1);
    // Using the button jumps to the start of the strip and hides the button at once: it is gone
    // after 0.5 seconds, less than the usual wait.
    picker->handleLeftFastScroll();
    run(0.5);
    EXPECT_FLOAT_EQ(picker->leftFastScroll()->layer()->opacity(), 0);
    EXPECT_FLOAT_EQ(picker->contentOffsetAlongStrip(), 0);
}

}  // namespace
