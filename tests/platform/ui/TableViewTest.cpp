/*
 * Runs a table view in a window through real touches, scrolling by program, reloads and row
 * updates, then compares cells, selection, geometry and offsets with worked numbers. The fixture
 * wires a table to a data source whose list of names a test may replace and to a delegate that
 * logs the selection calls. After changing the names a test must reload or announce the change,
 * since the table keeps its own view of the rows until then. Tests that need other heights,
 * sections or a rotated table put their own delegate, source or table in place of the shared one.
 * The last test needs no window and checks only the arithmetic that maps row positions across an
 * update.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/TestSupport.h"
#include "ViewTestSupport.h"

using platform::graphics::EdgeInsets;
using platform::ui::EventInjector;
using platform::ui::IndexPath;
using platform::ui::IndexPathChanges;
using platform::ui::TableView;
using platform::ui::TableViewCell;
using platform::ui::TableViewCellStyle;
using platform::ui::TableViewDataSource;
using platform::ui::TableViewDelegate;
using platform::ui::TableViewRowAnimation;
using platform::ui::TableViewScrollPosition;
using platform::ui::TableViewStyle;
using platform::ui::View;
using viewtest::Point;
using viewtest::Rect;
using viewtest::UITest;
using viewtest::flick;

namespace {

using Lines = std::vector<std::string>;

// One section of named rows; cells are dequeued by identifier and counted when made.
class Rows : public TableViewDataSource {
public:
    // The model that the table reads. Changing it does not tell the table, so a reload or an
    // insert or delete call has to follow.
    std::vector<std::string> names;
    // Counts only cells built from scratch; a dequeued cell leaves it alone, which is what makes
    // reuse measurable.
    int cellsMade = 0;
    Lines moves;
    // Decides whether the source claims to support moving rows. The tests reload after changing
    // it.
    bool movable = false;

    std::int64_t tableView_numberOfRowsInSection(TableView&, std::int64_t) override {
        return static_cast<std::int64_t>(names.size());
    }
    // Asks the table for a spare cell first and builds one only when there is none. The text is
    // set in both cases, because a reused cell still carries the text of the row it showed before.
    std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, const IndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            // The identifier must be the one passed to the dequeue call above, or the cell would
            // never be found for reuse.
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Row");
            ++cellsMade;
        }
        cell->textLabel()->setText(names[static_cast<std::size_t>(path.row())]);
        return cell;
    }
    // The target row counts positions in the list after the moved row has been taken out, so the
    // erase must come before the insert. Moving B from 1 to 3 in A B C D E first leaves A C D E,
    // and inserting at 3 gives A C D B E.
    void tableView_moveRowAtIndexPath_toIndexPath(TableView&, const IndexPath& from, const IndexPath& to) override {
        moves.push_back(platform::ui::toString(from) + " -> " + platform::ui::toString(to));
        // A copy, not a reference: the erase on the next line shifts the later names and would
        // change what a reference sees.
        auto name = names[static_cast<std::size_t>(from.row())];
        names.erase(names.begin() + from.row());
        names.insert(names.begin() + to.row(), name);
    }
    // The move method above exists in C++ whatever the flag says, so this answer is how the source
    // declares the optional ability. Any other selector gets false.
    bool respondsToSelector(std::string_view selector) const override {
        return movable && selector == "tableView:moveRowAtIndexPath:toIndexPath:";
    }
};

// Logs the selection calls; may refuse one row.
class Selections : public TableViewDelegate {
public:
    Lines calls;
    // Empty means no row is refused, since an empty optional never equals a row number.
    std::optional<std::int64_t> refusedRow;

    // Returning no path vetoes the selection. The call is logged before the check, so a refused
    // row still leaves its willSelect line.
    std::optional<IndexPath> tableView_willSelectRowAtIndexPath(TableView&, const IndexPath& path) override {
        calls.push_back("willSelect " + std::to_string(path.row()));
        if (refusedRow == path.row()) return std::nullopt;
        return path;
    }
    void tableView_didSelectRowAtIndexPath(TableView&, const IndexPath& path) override {
        calls.push_back("didSelect " + std::to_string(path.row()));
    }
    std::optional<IndexPath> tableView_willDeselectRowAtIndexPath(TableView&, const IndexPath& path) override {
        calls.push_back("willDeselect " + std::to_string(path.row()));
        return path;
    }
    void tableView_didDeselectRowAtIndexPath(TableView&, const IndexPath& path) override {
        calls.push_back("didDeselect " + std::to_string(path.row()));
    }
};

std::vector<std::string> names(int count) {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back("row " + std::to_string(i));
    return result;
}

// Gives each test a fresh source, delegate and table. The fixture holds the source by shared
// pointer because the table's setDataSource takes a weak one, and a source held nowhere else would
// vanish.
class TableViewTest : public UITest {
protected:
    // The base set-up runs first because the table is added to its window. At 440 points high the
    // table shows exactly ten rows of 44 when its offset lies on a row edge.
    void SetUp() override {
        UITest::SetUp();
        table = std::make_shared<TableView>(Rect{0, 0, 320, 440});
        table->setDataSource(rows);
        table->setDelegate(selections);
        window->addSubview(table);
    }

    // The texts of the visible cells, top to bottom.
    Lines shownTexts() {
        Lines texts;
        for (const auto& cell : table->visibleCells()) texts.push_back(cell->textLabel()->text());
        return texts;
    }

    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<Selections> selections = std::make_shared<Selections>();
    std::shared_ptr<TableView> table;
};

TEST_F(TableViewTest, ScrollingReusesCellsSoTheirNumberStaysBounded) {
    rows->names = names(300);
    table->reloadData();
    EXPECT_EQ(table->visibleCells().size(), 10u);  // 440 / 44
    // Drags and flicks with real touches, then the rest of the way by program.
    for (int i = 0; i < 3; ++i) {
        // Each drag moves the finger up by 340 points, 1020 over the three rounds. The run after
        // it gives the glide time before the next touch comes down.
        EventInjector::drag({160, 400}, {160, 60}, 0.2);
        run(4);
    }
    const float dragged = table->contentOffset().y;
    EXPECT_GT(dragged, 1000);
    const float end = table->maximumContentOffset().y;
    // Steps of 30 are smaller than a row of 44, so no row is jumped over and cells leave and enter
    // the screen a row at a time. The loop stops before the end, hence the exact call after it.
    for (float y = dragged; y < end; y += 30) table->setContentOffset({0, y});
    table->setContentOffset({0, end});
    run(1);
    // Every visible cell shows its own row, and no more cells were ever made than fit on screen.
    for (const auto& path : table->indexPathsForVisibleRows())
        EXPECT_EQ(table->cellForRowAtIndexPath(path)->textLabel()->text(), "row " + std::to_string(path.row()));
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), IndexPath(0, 299));
    // Off the row grid, 440 points cut across 11 rows: ten whole heights plus a part at each edge.
    // The limit of 12 leaves room for one spare cell, against 300 rows scrolled past.
    EXPECT_LE(rows->cellsMade, 12);
}

TEST_F(TableViewTest, AReloadGivesEachRowStillOnScreenItsOwnCellBack) {
    // What a row's cell holds (a control under a finger, a running animation) stays with the
    // row through a reload of the same rows.
    rows->names = names(30);
    table->reloadData();
    // An offset of 132 puts row 3 at the top, so the rows compared are not simply the first ones
    // and a mix-up between row number and screen position would show.
    table->setContentOffset({0, 3 * 44});
    // Holding the cells here keeps them alive through the reload, so equal pointers later mean the
    // same cell and not a new one at a reused address.
    std::vector<std::shared_ptr<TableViewCell>> before;
    const auto paths = table->indexPathsForVisibleRows();
    for (const auto& path : paths) before.push_back(table->cellForRowAtIndexPath(path));
    // Without this check an empty list would let the loop below pass without comparing anything.
    ASSERT_GT(before.size(), 2u);
    table->reloadData();
    // The loop pairs paths with cells by index, so the visible rows have to be the same ones
    // before the cells can be compared.
    ASSERT_EQ(table->indexPathsForVisibleRows(), paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(table->cellForRowAtIndexPath(paths[i]), before[i]) << platform::ui::toString(paths[i]);
        EXPECT_EQ(before[i]->textLabel()->text(), "row " + std::to_string(paths[i].row()));
    }
}

// A tap that stops a glide selects nothing, however short; the same tap on still rows selects.
TEST_F(TableViewTest, ATapThatStopsAGlideSelectsNothing) {
    rows->names = names(300);
    table->reloadData();
    flick({160, 400}, {0, -20}, 8);
    run(0.1);
    // Makes sure the table is still gliding when the finger comes down; on a table already at rest
    // the tap would be an ordinary selection.
    ASSERT_TRUE(table->isDecelerating());
    EventInjector::tap({160, 200});
    run(0.5);
    EXPECT_FALSE(table->isDecelerating());
    EXPECT_EQ(selections->calls, Lines{});
    EventInjector::tap({160, 200});
    // Two calls and not four, because no row was selected before and so there is no deselection to
    // report.
    EXPECT_EQ(selections->calls.size(), 2u);  // willSelect, didSelect
    EXPECT_TRUE(table->indexPathForSelectedRow());
}

TEST_F(TableViewTest, ATapSelectsTheRowAndTheDelegateHearsInOrder) {
    rows->names = names(8);
    table->reloadData();
    // The tap lands at y 108, inside row 2, which spans 88 to 132. The later tap at 196 falls in
    // row 4, from 176 to 220.
    EventInjector::tap({160, 2 * 44 + 20});
    EXPECT_EQ(selections->calls, (Lines{"willSelect 2", "didSelect 2"}));
    EventInjector::tap({160, 4 * 44 + 20});
    // The new row is asked about first, the old one is let go in between, and didSelect comes
    // last. This order lets a refusal stop the change before the old selection is touched.
    EXPECT_EQ(selections->calls, (Lines{"willSelect 2", "didSelect 2", "willSelect 4", "willDeselect 2",
                                        "didDeselect 2", "didSelect 4"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 4));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 4})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->isSelected());

    // A refused row stays unselected; a drag that starts on a row selects nothing.
    selections->calls.clear();
    selections->refusedRow = 1;
    EventInjector::tap({160, 44 + 20});
    // No willDeselect follows: the refusal ends the sequence while row 4 is still the selected
    // one.
    EXPECT_EQ(selections->calls, (Lines{"willSelect 1"}));
    // Forty rows are 1760 points high and can scroll in a table of 440; the eight rows before, 352
    // points, fitted whole.
    rows->names = names(40);
    table->reloadData();  // forgets the selection
    EXPECT_FALSE(table->indexPathForSelectedRow());
    selections->calls.clear();
    EventInjector::drag({160, 300}, {160, 100});
    run(3);
    EXPECT_GT(table->contentOffset().y, 0);
    EXPECT_TRUE(selections->calls.empty());
}

TEST_F(TableViewTest, EditingModeMovesARowByItsReorderControl) {
    rows->names = {"A", "B", "C", "D", "E"};
    rows->movable = true;
    table->reloadData();
    table->setEditing(true);
    // Kept from before the drag so that the test can tell the dragged cell itself from another one
    // showing the same text.
    auto cell = table->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell);
    // The grip sits at the right edge of row 1; drag it below the middle of row 3.
    const Point grip{320 - TableViewCell::kReorderControlWidth / 2, 44 + 22};
    // The finger goes from y 66, the middle of row 1, to 164. Row 3 spans 132 to 176 with its
    // middle at 154, so the drag ends 10 points past it and the row lands at index 3.
    EventInjector::drag(grip, {grip.x, grip.y + 2 * 44 + 10}, 0.5);
    run(1);
    EXPECT_EQ(rows->moves, (Lines{"{0, 1} -> {0, 3}"}));
    // The source's own list was reordered by the move call; the next check shows that the screen
    // agrees without a reload.
    EXPECT_EQ(rows->names, (Lines{"A", "C", "D", "B", "E"}));
    EXPECT_EQ(shownTexts(), (Lines{"A", "C", "D", "B", "E"}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), cell);  // the dragged cell itself
    EXPECT_EQ(cell->frame(), (Rect{0, 3 * 44, 320, 44}));
    EXPECT_EQ(table->contentOffset(), (Point{0, 0}));  // the drag moved the row, not the table

    // Rows whose data source cannot move them show no grip: the same drag scrolls nothing.
    rows->movable = false;
    table->reloadData();
    EventInjector::drag(grip, {grip.x, grip.y + 2 * 44 + 10}, 0.5);
    run(1);
    // The count still includes the one move from the first drag, so 1 means that the second drag
    // added none.
    EXPECT_EQ(rows->moves.size(), 1u);
}

TEST_F(TableViewTest, GeometryHonoursHeightsHeadersAndTinyFooters) {
    // Row heights from the delegate, a header view, a 0.01 header kept as it is.
    class Heights : public TableViewDelegate {
    public:
        // Row 1 is twice as high as its neighbours, so a position computed from one uniform height
        // would come out wrong.
        std::optional<float> tableView_heightForRowAtIndexPath(TableView&, const IndexPath& path) override {
            return path.row() == 1 ? 100.0f : 50.0f;
        }
        std::optional<float> tableView_heightForHeaderInSection(TableView&, std::int64_t) override { return 0.01f; }
        std::optional<float> tableView_heightForFooterInSection(TableView&, std::int64_t) override { return 20.0f; }
    };
    auto heights = std::make_shared<Heights>();
    // Replaces the fixture's logging delegate for this test; the local shared pointer keeps the
    // new one alive until the end.
    table->setDelegate(heights);
    auto header = std::make_shared<View>(Rect{0, 0, 320, 45});
    table->setTableHeaderView(header);
    rows->names = names(3);
    table->reloadData();
    EXPECT_FLOAT_EQ(table->rectForHeaderInSection(0).minY(), 45);
    // The tolerance is finer than the step between floats near 45, about 4e-6, so the height has
    // to be kept as a value of its own and not worked out from two edges.
    EXPECT_NEAR(table->rectForHeaderInSection(0).height(), 0.01, 1e-6);
    // The edges add up from the top: 45 for the table header, 45.01 after the section header,
    // 95.01 after row 0, 195.01 after row 1, 245.01 after row 2 and 265.01 after the footer.
    EXPECT_NEAR(table->rectForRowAtIndexPath({0, 1}).minY(), 95.01, 1e-4);
    EXPECT_FLOAT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 100);
    EXPECT_NEAR(table->rectForFooterInSection(0).minY(), 245.01, 1e-4);
    EXPECT_NEAR(table->contentSize().height, 265.01, 1e-4);
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 150}), IndexPath(0, 1));
    EXPECT_FALSE(table->indexPathForRowAtPoint({10, 20}));  // inside the table header
    // Three rows end at index 2, so row 3 yields the null rectangle and not an empty one at the
    // end of the section.
    EXPECT_TRUE(table->rectForRowAtIndexPath({0, 3}).isNull());
}

TEST_F(TableViewTest, ScrollToRowPlacesItAndRefusesARowThatDoesNotExist) {
    rows->names = names(100);
    table->reloadData();
    // Insets of 7 at top and bottom leave 426 of the 440 points for rows. Row 50 spans 2200 to
    // 2244, so the three offsets are 2193 for the top, 2222 - 213 - 7 = 2002 for the middle, and
    // 2244 - 426 - 7 = 1811 for the bottom.
    table->setContentInset({7, 0, 7, 0});
    struct Case {
        TableViewScrollPosition position;
        float offset;
    } cases[] = {
        {TableViewScrollPosition::Top, 50 * 44 - 7},
        {TableViewScrollPosition::Middle, 50 * 44 + 22 - 213 - 7},
        {TableViewScrollPosition::Bottom, 51 * 44 - 426 - 7},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(table->scrollToRowAtIndexPath_atScrollPosition_animated({0, 50}, c.position, false));
        EXPECT_FLOAT_EQ(table->contentOffset().y, c.offset);
        EXPECT_TRUE(table->cellForRowAtIndexPath({0, 50}));
    }
    // Near the end the offset stops at the last reachable one.
    EXPECT_TRUE(table->scrollToRowAtIndexPath_atScrollPosition_animated({0, 99}, TableViewScrollPosition::Top, false));
    // Row 99 at the top would need 4356 - 7 = 4349, but the content with its bottom inset allows
    // no more than 3967.
    EXPECT_FLOAT_EQ(table->contentOffset().y, 100 * 44 + 7 - 440);
    snapora::testing::LogCapture logs;
    EXPECT_FALSE(table->scrollToRowAtIndexPath_atScrollPosition_animated({0, 100}, TableViewScrollPosition::Top, false));
    // A refused scroll leaves the offset where the previous call put it.
    EXPECT_FLOAT_EQ(table->contentOffset().y, 100 * 44 + 7 - 440);
    EXPECT_TRUE(logs.contains("does not exist"));
}

TEST_F(TableViewTest, UpdatesKeepSurvivingCellsAndReloadWhenTheCountsDisagree) {
    rows->names = {"A", "B", "C", "D"};
    table->reloadData();
    auto c = table->cellForRowAtIndexPath({0, 2});
    auto d = table->cellForRowAtIndexPath({0, 3});
    // D is selected so that the test can see the selection travel with its row, from index 3 to 4,
    // and not stay at the index.
    table->selectRowAtIndexPath_animated_scrollPosition(IndexPath(0, 3), false, TableViewScrollPosition::None);
    // Delete B, insert X and Y at the top: C and D move down by one.
    rows->names = {"X", "Y", "A", "C", "D"};
    table->beginUpdates();
    // Deletions name rows by their old positions and insertions by their new ones: B was row 1
    // before, while X and Y are rows 0 and 1 afterwards. The counts agree as 4 - 1 + 2 = 5.
    table->deleteRowsAtIndexPaths_withRowAnimation({{0, 1}}, TableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths_withRowAnimation({{0, 0}, {0, 1}}, TableViewRowAnimation::Fade);
    table->endUpdates();
    EXPECT_EQ(shownTexts(), (Lines{"X", "Y", "A", "C", "D"}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), c);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 4}), d);
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath(0, 4));

    // A data source that does not match the update is reloaded whole.
    snapora::testing::LogCapture logs;
    rows->names = {"P", "Q"};
    // One insertion into five rows calls for six, but the source now reports two, so the update
    // cannot be applied row by row.
    table->insertRowsAtIndexPaths_withRowAnimation({{0, 0}}, TableViewRowAnimation::Fade);
    EXPECT_TRUE(logs.contains("reloading all"));
    EXPECT_EQ(shownTexts(), (Lines{"P", "Q"}));
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableViewTest, PlainHeadersStayPinnedWhileTheirSectionShows) {
    class Sections : public TableViewDataSource {
    public:
        std::optional<std::int64_t> numberOfSectionsInTableView(TableView&) override { return 2; }
        std::int64_t tableView_numberOfRowsInSection(TableView&, std::int64_t) override { return 20; }
        std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, const IndexPath&) override {
            auto cell = table.dequeueReusableCellWithIdentifier("Row");
            return cell ? cell : std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Row");
        }
        // The title is what gives each section a header, which the test then looks up by section
        // number.
        std::optional<std::string> tableView_titleForHeaderInSection(TableView&, std::int64_t section) override {
            return "Section " + std::to_string(section);
        }
    };
    auto sections = std::make_shared<Sections>();
    table->setDataSource(sections);
    table->reloadData();
    // A header of 22 and 20 rows of 44 make 902 points, which is also where the header of section
    // 1 starts.
    const float sectionHeight = 22 + 20 * 44;
    struct Case {
        float offset;
        float header0;  // nan: not on screen
        float header1;
    } cases[] = {
        {0, 0, NAN},
        {300, 300, NAN},                               // pinned at the top
        {sectionHeight - 10, sectionHeight - 22, sectionHeight},  // pushed up by the next header
        {sectionHeight + 100, NAN, sectionHeight + 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        table->setContentOffset({0, c.offset});
        auto h0 = table->headerViewForSection(0);
        auto h1 = table->headerViewForSection(1);
        // NaN equals nothing, not even itself, so the absent headers are told apart with isnan and
        // never compared as positions.
        EXPECT_EQ(h0 != nullptr, !std::isnan(c.header0));
        EXPECT_EQ(h1 != nullptr, !std::isnan(c.header1));
        if (h0) {
            EXPECT_FLOAT_EQ(h0->frame().minY(), c.header0);
            // Headers lie above the rows.
            EXPECT_EQ(table->hitTest_withEvent({10, h0->frame().maxY() - 5}, nullptr), h0);
        }
        if (h1) {
            EXPECT_FLOAT_EQ(h1->frame().minY(), c.header1);
        }
    }
}

TEST_F(TableViewTest, ATableTurnedAQuarterRunsItsRowsAcrossTheScreen) {
    // 80 x 320 turned by -90 degrees about its centre fills (0, 100, 320, 80) on screen.
    table->removeFromSuperview();
    // The fixture wired its source and delegate to the table it built, so this one needs them set
    // again. Its centre is (160, 140), and the turn about that point makes 80 by 320 into 320 by
    // 80.
    table = std::make_shared<TableView>(Rect{120, -20, 80, 320});
    table->setTransform(platform::graphics::AffineTransform::makeRotation(-static_cast<float>(M_PI) / 2));
    table->setDataSource(rows);
    table->setDelegate(selections);
    window->addSubview(table);
    rows->names = names(30);
    table->reloadData();
    // The frame is the box around the turned table. A tolerance is needed because the cosine of a
    // quarter turn is not exactly zero in floating point.
    EXPECT_NEAR(table->frame().minX(), 0, 1e-3);
    EXPECT_NEAR(table->frame().minY(), 100, 1e-3);
    EXPECT_NEAR(table->frame().width(), 320, 1e-3);
    // Row 2 spans x 88 to 132 on screen.
    EventInjector::tap({110, 140});
    EXPECT_EQ(selections->calls, (Lines{"willSelect 2", "didSelect 2"}));
    // A leftward drag moves the strip forward.
    EventInjector::drag({300, 140}, {100, 140});
    run(5);
    // The finger travels 200 points along the screen's x axis, which is the table's own y axis;
    // the limit of 190 leaves some slack for the start of the drag.
    EXPECT_GT(table->contentOffset().y, 190);
    EXPECT_EQ(table->contentOffset().x, 0);
}

// Deletions and the start of a move are given in old positions, insertions and the end of a move
// in new ones. Old section 0 thus becomes section 1 and ends up with four rows: the inserted one,
// old rows 0 and 2, and the row that arrives from section 2.
TEST(IndexPathChangesTest, MapsPositionsAcrossDeletionsInsertionsAndMoves) {
    IndexPathChanges changes;
    changes.deletedSections = {1};
    changes.insertedSections = {0};
    changes.deletedItems = {{0, 1}};
    changes.insertedItems = {{1, 0}};
    changes.movedItems = {{{2, 0}, {1, 3}}};
    struct Case {
        IndexPath before;
        std::optional<IndexPath> after;
        const char* note;
    } cases[] = {
        {{0, 0}, IndexPath(1, 1), "section 0 becomes 1; an insertion at its top pushes the row down"},
        {{0, 1}, std::nullopt, "deleted row"},
        {{0, 2}, IndexPath(1, 2), "closes the gap, then moves down for the insertion"},
        {{1, 5}, std::nullopt, "row of a deleted section"},
        {{2, 0}, IndexPath(1, 3), "moved row"},
        {{2, 1}, IndexPath(2, 0), "section 2 stays 2 (one deleted before, one inserted); the moved row left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(changes.map(c.before), c.after);
    }
    // Section 1 after the update had 3 rows: minus one deleted, plus one inserted and one arrival.
    EXPECT_EQ(changes.expectedCount(1, 3, {3, 4, 2}), 4);
    EXPECT_EQ(changes.expectedCount(0, 3, {3, 4, 2}), std::nullopt);  // inserted: any count
}

}  // namespace
