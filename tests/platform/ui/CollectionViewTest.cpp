/*
 * Runs a collection view in a test window against a small data source and checks what ends up on
 * screen. The cases fill the source's sections, then reload or announce a batch update, and read
 * back frames, cells and logged selections. Because cells carry the names of their items, a check
 * can tell whether the right content is shown and, by pointer, whether the same cell was kept.
 * Flow layout cases rest on 90-point items with 5-point insets in a 320 by 480 view; a custom
 * layout covers what a layout subclass must supply.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "support/TestSupport.h"
#include "ViewTestSupport.h"

using platform::graphics::EdgeInsets;
using platform::graphics::Size;
using platform::ui::CollectionReusableView;
using platform::ui::CollectionView;
using platform::ui::CollectionViewCell;
using platform::ui::CollectionViewDataSource;
using platform::ui::CollectionViewDelegateFlowLayout;
using platform::ui::CollectionViewFlowLayout;
using platform::ui::CollectionViewLayout;
using platform::ui::CollectionViewLayoutAttributes;
using platform::ui::CollectionViewScrollDirection;
using platform::ui::EventInjector;
using platform::ui::IndexPath;
using platform::ui::kCollectionElementKindSectionHeader;
using viewtest::Point;
using viewtest::Rect;
using viewtest::UITest;
using viewtest::flick;

namespace {

using Lines = std::vector<std::string>;

// A cell that carries the name of the item it shows.
class NamedCell : public CollectionViewCell {
public:
    using CollectionViewCell::CollectionViewCell;
    // Written each time the data source hands the cell out, so a reused cell does not keep the
    // name of its former item.
    std::string name;
};

// Sections of named items; headers in every section; logs selections.
class Items : public CollectionViewDelegateFlowLayout, public CollectionViewDataSource {
public:
    // Cases change this directly. The collection view is not told by that, so a reload or a batch
    // update has to follow.
    std::vector<std::vector<std::string>> sections;
    Lines calls;

    std::optional<std::int64_t> numberOfSectionsInCollectionView(CollectionView&) override {
        return static_cast<std::int64_t>(sections.size());
    }
    std::int64_t collectionView_numberOfItemsInSection(CollectionView&, std::int64_t section) override {
        return static_cast<std::int64_t>(sections[static_cast<std::size_t>(section)].size());
    }
    std::shared_ptr<CollectionViewCell> collectionView_cellForItemAtIndexPath(CollectionView& view,
                                                                             const IndexPath& path) override {
        // The cast relies on "Cell" being registered with a factory that makes NamedCell; a case
        // that registers it anew must keep to that class.
        auto cell = std::static_pointer_cast<NamedCell>(view.dequeueReusableCellWithReuseIdentifier_forIndexPath("Cell", path));
        cell->name = sections[static_cast<std::size_t>(path.section())][static_cast<std::size_t>(path.item())];
        return cell;
    }
    std::shared_ptr<CollectionReusableView> collectionView_viewForSupplementaryElementOfKind_atIndexPath(
        CollectionView& view, const std::string& kind, const IndexPath& path) override {
        // "Header" is registered for the section header kind only, in the fixture's set-up.
        return view.dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath(kind, "Header", path);
    }
    void collectionView_didSelectItemAtIndexPath(CollectionView&, const IndexPath& path) override {
        calls.push_back("didSelect " + platform::ui::toString(path));
    }
    void collectionView_didDeselectItemAtIndexPath(CollectionView&, const IndexPath& path) override {
        calls.push_back("didDeselect " + platform::ui::toString(path));
    }
};

// Numbers the names from 0, so named("a", 3) gives a0, a1, a2 and a name's number matches its item
// index until a case rearranges them.
std::vector<std::string> named(const std::string& prefix, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

class CollectionViewTest : public UITest {
protected:
    // The base set-up comes first because it provides the window. Cell and header factories are
    // registered before the data source is attached, as the source dequeues by those identifiers.
    void SetUp() override {
        UITest::SetUp();
        layout->setItemSize({90, 90});
        layout->setSectionInset({5, 5, 5, 5});
        collection = std::make_shared<CollectionView>(Rect{0, 0, 320, 480}, layout);
        collection->registerClass_forCellWithReuseIdentifier([] { return std::make_shared<NamedCell>(); }, "Cell");
        collection->registerClass_forSupplementaryViewOfKind_withReuseIdentifier(
            [] { return std::make_shared<CollectionReusableView>(); }, kCollectionElementKindSectionHeader, "Header");
        collection->setDataSource(items);
        collection->setDelegate(items);
        window->addSubview(collection);
    }

    // The names of the visible cells by index path.
    Lines shownNames() {
        // Names come in the order of the visible index paths. Each of these paths must have a
        // cell, since the result is dereferenced unchecked.
        Lines names;
        for (const auto& path : collection->indexPathsForVisibleItems())
            names.push_back(std::static_pointer_cast<NamedCell>(collection->cellForItemAtIndexPath(path))->name);
        return names;
    }

    std::shared_ptr<CollectionViewFlowLayout> layout = std::make_shared<CollectionViewFlowLayout>();
    std::shared_ptr<Items> items = std::make_shared<Items>();
    std::shared_ptr<CollectionView> collection;
};

TEST_F(CollectionViewTest, FlowLayoutFillsLinesAndStacksSections) {
    items->sections = {named("a", 7), named("b", 1)};
    layout->setHeaderReferenceSize({0, 30});
    collection->reloadData();
    // Asks for layout attributes instead of cells, so it also works for items off screen, and
    // picks up a changed layout on the next call.
    auto frameOf = [&](IndexPath path) { return collection->layoutAttributesForItemAtIndexPath(path)->frame(); };
    // Three 90-point items fit in 310 points: full lines spread them, the last line keeps 10.
    EXPECT_EQ(frameOf({0, 0}), (Rect{5, 35, 90, 90}));
    // The spare width is 310 - 3 * 90 = 40, shared by two gaps of 20: 5 + 90 + 20 = 115.
    EXPECT_EQ(frameOf({0, 1}), (Rect{115, 35, 90, 90}));
    EXPECT_EQ(frameOf({0, 2}), (Rect{225, 35, 90, 90}));
    // The next line starts 10 points below the first: 35 + 90 + 10 = 135.
    EXPECT_EQ(frameOf({0, 3}), (Rect{5, 135, 90, 90}));
    EXPECT_EQ(frameOf({0, 6}), (Rect{5, 235, 90, 90}));
    EXPECT_EQ(frameOf({1, 0}), (Rect{5, 365, 90, 90}));  // 325 + 5, then the next header
    // Section 0 ends at 235 + 90 + 5 = 330, where the next header begins. It spans the full 320
    // points, as the section insets apply to the items and not to the header.
    EXPECT_EQ(collection->layoutAttributesForSupplementaryElementOfKind_atIndexPath(kCollectionElementKindSectionHeader, {1, 0})
                  ->frame(),
              (Rect{0, 330, 320, 30}));
    // Header to 360, inset 5, one item of 90, inset 5: 460.
    EXPECT_EQ(collection->contentSize(), (Size{320, 460}));
    // Item 4 covers x 115 to 205 and y 135 to 225. The point in the next check falls between 95
    // and 115, where no item lies.
    EXPECT_EQ(collection->indexPathForItemAtPoint({120, 150}), IndexPath(0, 4));
    EXPECT_FALSE(collection->indexPathForItemAtPoint({100, 150}));  // in a gap

    // Horizontally the lines run down and the sections go right.
    layout->setScrollDirection(CollectionViewScrollDirection::Horizontal);
    // Scrolling sideways, the header's width counts instead of its height, so the reference size
    // is swapped too.
    layout->setHeaderReferenceSize({30, 0});
    EXPECT_EQ(frameOf({0, 0}), (Rect{35, 5, 90, 90}));
    EXPECT_NEAR(frameOf({0, 1}).minY(), 5 + 90 + (470 - 360) / 3.0, 1e-4);  // four fit in 470
    // Four items fill the first column, so the fifth opens the second at 35 + 90 + 10 = 135.
    EXPECT_EQ(frameOf({0, 4}), (Rect{135, 5, 90, 90}));
    EXPECT_FLOAT_EQ(collection->contentSize().height, 480);
}

TEST_F(CollectionViewTest, FlowHeadersPinnedToTheVisibleTopWhileTheirSectionShows) {
    items->sections = {named("a", 30), named("b", 30)};
    layout->setHeaderReferenceSize({0, 30});
    layout->setSectionHeadersPinToVisibleBounds(true);
    collection->reloadData();
    // Section 0: header 0-30, items 35 to 1025, inset to 1030.
    struct Case {
        // How far the content is scrolled, and below it where section 0's header must then stand,
        // both in content coordinates.
        float offset;
        float header0;
    } cases[] = {{0, 0}, {500, 500}, {1010, 1000}};
    // The header follows the offset until its section runs out. Its lowest place is 1030 - 30 =
    // 1000, so at 1010 it has stopped and is being pushed off the top.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        collection->setContentOffset({0, c.offset});
        auto header = collection->supplementaryViewForElementKind_atIndexPath(kCollectionElementKindSectionHeader, {0, 0});
        ASSERT_TRUE(header);
        EXPECT_FLOAT_EQ(header->frame().minY(), c.header0);
        // In the scrolled cases an item lies under this point, for example y 435 to 525 at offset
        // 500. Getting the header back shows that it is in front for touches too.
        EXPECT_EQ(collection->hitTest_withEvent({160, c.header0 + 20}, nullptr), header);
    }
}

TEST_F(CollectionViewTest, BatchUpdateMovesSurvivingCellsAndCompletes) {
    items->sections = {named("a", 6)};
    collection->reloadData();
    // Held to recognise the cells afterwards: a3 survives in place and a5 moves.
    auto a3 = collection->cellForItemAtIndexPath({0, 3});
    auto a5 = collection->cellForItemAtIndexPath({0, 5});
    // Selects a5 before the update, so that the selection can be seen to travel with the item.
    collection->selectItemAtIndexPath_animated_scrollPosition(IndexPath(0, 5), false, 0);
    bool completed = false;
    collection->performBatchUpdates_completion(
        [&] {
            // Delete a1 and a2, insert n at the top, move a5 to the second place.
            items->sections[0] = {"n", "a5", "a0", "a3", "a4"};
            // Deletions and the start of a move use the indexes before the update, insertions and
            // the end of a move those after it. The source's data changes in the same block, and
            // the counts must agree: 6 - 2 + 1 = 5.
            collection->deleteItemsAtIndexPaths({{0, 1}, {0, 2}});
            collection->insertItemsAtIndexPaths({{0, 0}});
            collection->moveItemAtIndexPath_toIndexPath({0, 5}, {0, 1});
        },
        [&](bool finished) { completed = finished; });
    EXPECT_EQ(shownNames(), (Lines{"n", "a5", "a0", "a3", "a4"}));
    EXPECT_EQ(collection->cellForItemAtIndexPath({0, 1}), a5);
    // a3 keeps index 3, since two items before it went and two others came in.
    EXPECT_EQ(collection->cellForItemAtIndexPath({0, 3}), a3);
    EXPECT_EQ(a5->frame(), (Rect{115, 5, 90, 90}));
    // The selected path is now a5's new one, {0, 1}, not the old {0, 5}.
    EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 1}}));
    EXPECT_FALSE(completed);  // after the changes show, on the loop's next turn
    run(0.01);
    EXPECT_TRUE(completed);

    // Counts that disagree with the update reload everything.
    snapora::testing::LogCapture logs;
    // One item is left in the source, while the update announces a single deletion from five,
    // which would leave four.
    items->sections[0] = {"x"};
    collection->performBatchUpdates_completion([&] { collection->deleteItemsAtIndexPaths({{0, 0}}); }, nullptr);
    EXPECT_TRUE(logs.contains("reloading all"));
    EXPECT_EQ(shownNames(), (Lines{"x"}));
}

TEST_F(CollectionViewTest, ScrollingReusesCellsAndATapSelects) {
    int made = 0;
    // Replaces the fixture's factory for "Cell" with one that counts, before any items are loaded.
    collection->registerClass_forCellWithReuseIdentifier(
        [&made] {
            ++made;
            return std::make_shared<NamedCell>();
        },
        "Cell");
    items->sections = {named("a", 300)};
    collection->reloadData();
    // Lines start at 5, 105, 205, 305 and 405; the sixth, at 505, is below the 480-point view.
    // Five lines of three make 15.
    EXPECT_EQ(collection->visibleCells().size(), 15u);
    // Steps of 40 points are shorter than a line, so lines enter and leave gradually and cells can
    // be taken up again.
    for (float y = 0; y < 5000; y += 40) collection->setContentOffset({0, y});
    EXPECT_LE(made, 18);  // six lines of three at most are ever on screen
    for (const auto& path : collection->indexPathsForVisibleItems())
        EXPECT_EQ(std::static_pointer_cast<NamedCell>(collection->cellForItemAtIndexPath(path))->name,
                  "a" + std::to_string(path.item()));

    collection->setContentOffset({0, 0});
    EventInjector::tap({50, 50});
    EventInjector::tap({160, 50});
    // The second tap moves the selection, and the old item's deselection is reported before the
    // new item's selection.
    EXPECT_EQ(items->calls, (Lines{"didSelect {0, 0}", "didDeselect {0, 0}", "didSelect {0, 1}"}));
    EXPECT_TRUE(collection->cellForItemAtIndexPath({0, 1})->isSelected());
    EXPECT_FALSE(collection->cellForItemAtIndexPath({0, 0})->isSelected());
}

// What an item's cell holds (a control under a finger, a running animation) stays with the item
// through a reload of the same items.
TEST_F(CollectionViewTest, AReloadGivesEachItemStillOnScreenItsOwnCellBack) {
    // Section 0 is one line and ends at 100, so at offset 150 it is out of view and the first
    // visible item is in section 1. This checks that cells are matched by the whole index path,
    // not by the item number alone.
    items->sections = {named("a", 2), named("b", 300)};
    collection->reloadData();
    collection->setContentOffset({0, 150});
    const auto paths = collection->indexPathsForVisibleItems();
    std::vector<std::shared_ptr<CollectionViewCell>> before;
    for (const auto& path : paths) before.push_back(collection->cellForItemAtIndexPath(path));
    // Guards against a comparison that would pass because hardly anything was visible.
    ASSERT_GT(before.size(), 10u);
    collection->reloadData();
    ASSERT_EQ(collection->indexPathsForVisibleItems(), paths);
    // Compares the cell objects themselves; equal names alone would also pass with cells that had
    // been swapped around.
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(collection->cellForItemAtIndexPath(paths[i]).get(), before[i].get()) << platform::ui::toString(paths[i]);
    EXPECT_EQ(shownNames().front(), "b0");
}

// A tap that stops a glide selects nothing, however short; the same tap on still items selects.
TEST_F(CollectionViewTest, ATapThatStopsAGlideSelectsNothing) {
    items->sections = {named("a", 300)};
    collection->reloadData();
    flick({160, 400}, {0, -20}, 8);
    run(0.1);
    // Without a glide still under way the tap below would be an ordinary one and the case would
    // prove nothing.
    ASSERT_TRUE(collection->isDecelerating());
    EventInjector::tap({160, 200});
    // Waits before checking, so that a selection arriving late would be caught as well.
    run(0.5);
    EXPECT_FALSE(collection->isDecelerating());
    EXPECT_EQ(items->calls, Lines{});
    EXPECT_TRUE(collection->indexPathsForSelectedItems().empty());
    EventInjector::tap({160, 200});
    // Only the number is checked, as the item under the finger depends on where the glide was
    // stopped.
    EXPECT_EQ(items->calls.size(), 1u);
    EXPECT_EQ(collection->indexPathsForSelectedItems().size(), 1u);
}

// A custom layout: one full-width row per item, 100 points high, with every section header
// pinned to the top of the visible area while its section shows (z-index 1024).
class RowsLayout : public CollectionViewLayout {
public:
    // Counts the layout passes, so that a case can tell whether a scroll caused one.
    int prepared = 0;
    void prepareLayout() override {
        ++prepared;
        rows = collectionView()->numberOfItemsInSection(0);
    }
    Size collectionViewContentSize() const override { return {320, 40 + 100.0f * static_cast<float>(rows)}; }
    // The header goes into the list whatever the rectangle, because its place depends on the
    // offset; the rows are tested one by one against the rectangle.
    AttributesList layoutAttributesForElementsInRect(const Rect& rect) const override {
        AttributesList list;
        auto header = CollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind_withIndexPath(
            kCollectionElementKindSectionHeader, {0, 0});
        // Follows the offset but never goes above 0, so it stays at the head of the content when
        // that is pulled down.
        header->setFrame({0, std::max(0.0f, collectionView()->contentOffset().y), 320, 40});
        header->setZIndex(1024);
        list.push_back(header);
        for (std::int64_t i = 0; i < rows; ++i) {
            auto item = layoutAttributesForItemAtIndexPath({0, i});
            if (item->frame().intersects(rect)) list.push_back(item);
        }
        return list;
    }
    std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const IndexPath& path) const override {
        auto item = CollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(path);
        // Rows start below the 40-point header: row 2 is at 40 + 200 = 240.
        item->setFrame({0, 40 + 100.0f * static_cast<float>(path.item()), 320, 100});
        return item;
    }
    // Taken from the collection view in prepareLayout and used for the content size and the
    // element list, so both are right only after a preparation that follows the last change of the
    // data.
    std::int64_t rows = 0;
};

TEST_F(CollectionViewTest, CustomLayoutPlacesItemsAndPinsItsHeaderAboveThem) {
    auto rows = std::make_shared<RowsLayout>();
    items->sections = {named("a", 20)};
    // The new layout is in place before the reload, which then prepares it for the 20 items: 40 +
    // 20 * 100 = 2040.
    collection->setCollectionViewLayout(rows);
    collection->reloadData();
    EXPECT_EQ(collection->contentSize(), (Size{320, 2040}));
    EXPECT_EQ(collection->cellForItemAtIndexPath({0, 2})->frame(), (Rect{0, 240, 320, 100}));
    // Noted after the reload, so that only passes caused by the scroll would count.
    const int preparedBefore = rows->prepared;
    collection->setContentOffset({0, 650});
    auto header = collection->supplementaryViewForElementKind_atIndexPath(kCollectionElementKindSectionHeader, {0, 0});
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame(), (Rect{0, 650, 320, 40}));
    EXPECT_EQ(collection->subviews().back(), header);  // above the cells
    EXPECT_EQ(collection->hitTest_withEvent({160, 660}, nullptr), header);
    EXPECT_EQ(rows->prepared, preparedBefore);  // a scroll needs no new layout by default
    // Row 5 ends at 640, just above the offset of 650; row 6 runs from 640 to 740 and is the first
    // in view, even though the header covers part of it.
    EXPECT_EQ(collection->indexPathsForVisibleItems().front(), IndexPath(0, 6));
}

}  // namespace
