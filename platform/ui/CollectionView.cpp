/*
 * Shows the part of a sectioned data set that lies within the bounds. The layout turns the cached
 * item counts into attributes, and tile() compares those for the visible rectangle with the views
 * on screen: views that left go to reuse pools, missing ones are asked of the data source, and the
 * rest are moved. Scrolling, layout passes and queries that find a tiling pending all lead to
 * tile(). Changes to the data arrive through reloadData or the insert, delete, move and reload
 * calls, which check the new counts against the old and carry cells and selection over to their
 * new index paths.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

namespace {

// The newline keeps the two parts apart, so kind "ab" with identifier "c" and kind "a" with "bc"
// get different keys.
std::string poolKey(const std::string& kind, const std::string& identifier) { return kind + '\n' + identifier; }

}  // namespace

// The changes collected inside performBatchUpdates.
struct CollectionView::Updates {
    std::set<IndexPath> insertItems;
    // Paths from before the update: applyUpdates checks them against the old counts.
    std::set<IndexPath> deleteItems;
    // Also paths from before the update, as they are matched against the cells shown then.
    std::set<IndexPath> reloadItems;
    // Each pair holds the old path first and the new path second.
    std::vector<std::pair<IndexPath, IndexPath>> moves;
    std::set<std::int64_t> insertSections;
    std::set<std::int64_t> deleteSections;
    // Old section numbers; applyUpdates turns each into the items the section held and skips
    // numbers out of range.
    std::set<std::int64_t> reloadSections;
};

// A null layout is replaced by a flow layout, and setCollectionViewLayout_animated ignores null,
// so layout_ can be used without a test after construction.
CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {}

CollectionView::~CollectionView() = default;

// ---- Layout, data source, delegate ----

const std::shared_ptr<CollectionViewLayout>& CollectionView::collectionViewLayout() {
    // The layout learns its collection view once the view is owned.
    if (!layout_->collectionView()) {
        // During construction no shared_ptr owns the view yet and lock() gives null; the link is
        // then made on a later call.
        if (auto self = std::static_pointer_cast<CollectionView>(weak_from_this().lock())) layout_->setCollectionView(self);
    }
    return layout_;
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
    setCollectionViewLayout_animated(std::move(layout), false);
}

void CollectionView::setCollectionViewLayout_animated(std::shared_ptr<CollectionViewLayout> layout, bool animated) {
    (void)animated;
    if (!layout || layout == layout_) return;
    // The old layout lets go of this view first. The new one is linked by collectionViewLayout()
    // when it is next used, and the change shows at the next tiling without animation.
    layout_->setCollectionView({});
    layout_ = std::move(layout);
    layout_->invalidateLayout();
    layoutInvalidated();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // The counts belong to the old source; ensureLoaded reads the new one's when they are next
    // needed.
    loaded_ = false;
    layoutInvalidated();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    // The delegate is kept here for the item calls and in ScrollView for the scrolling ones. The
    // copy has to come before the move on the next line.
    collectionDelegate_ = delegate;
    ScrollView::setDelegate(std::move(delegate));
    layoutInvalidated();
}

// Only marks the work as due. The tiling itself happens at the next layout pass, or earlier if a
// query such as visibleCells finds tileNeeded_ set.
void CollectionView::layoutInvalidated() {
    if (layout_) {
        if (!layout_->isInvalid()) layout_->invalidateLayout();
    }
    tileNeeded_ = true;
    setNeedsLayout();
}

// ---- Reuse ----

void CollectionView::registerClass_forCellWithReuseIdentifier(CellFactory factory, const std::string& identifier) {
    // An empty factory removes the registration. Cells already pooled under the identifier can
    // still be handed out, as dequeuing looks in the pool first.
    if (factory) {
        cellFactories_[identifier] = std::move(factory);
    } else {
        cellFactories_.erase(identifier);
    }
}

void CollectionView::registerClass_forSupplementaryViewOfKind_withReuseIdentifier(SupplementaryFactory factory,
                                                                                  const std::string& kind,
                                                                                  const std::string& identifier) {
    if (factory) {
        supplementaryFactories_[poolKey(kind, identifier)] = std::move(factory);
    } else {
        supplementaryFactories_.erase(poolKey(kind, identifier));
    }
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier_forIndexPath(
    const std::string& identifier, const IndexPath& indexPath) {
    // Takes the most recently pooled cell, which dropAllViews relies on. prepareForReuse is called
    // for pooled cells only, not for one fresh from its factory.
    auto& pool = cellPool_[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = cellFactories_.find(identifier);
    if (factory == cellFactories_.end()) {
        foundation::log("CollectionView: no cell class registered for the identifier \"" + identifier + "\" (item " +
                        toString(indexPath) + ")");
        // The index path serves only the log message. If the data source passes this null on,
        // tile() logs it and leaves the item without a cell.
        return nullptr;
    }
    auto cell = factory->second();
    // enqueueCell finds the pool by this identifier, so without it the cell would not be reused.
    if (cell) cell->setReuseIdentifier(identifier);
    return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath(
    const std::string& kind, const std::string& identifier, const IndexPath& indexPath) {
    // The same steps as for cells, but the pool and the factory are found by kind and identifier
    // together, so a header and a footer may share an identifier.
    const std::string key = poolKey(kind, identifier);
    auto& pool = supplementaryPool_[key];
    if (!pool.empty()) {
        auto view = pool.back();
        pool.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto factory = supplementaryFactories_.find(key);
    if (factory == supplementaryFactories_.end()) {
        foundation::log("CollectionView: no " + kind + " class registered for the identifier \"" + identifier +
                        "\" (" + toString(indexPath) + ")");
        return nullptr;
    }
    auto view = factory->second();
    if (view) view->setReuseIdentifier(identifier);
    return view;
}

void CollectionView::enqueueCell(const std::shared_ptr<CollectionViewCell>& cell, const IndexPath& indexPath) {
    // A pooled cell must not carry the pressed look over to its next item.
    if (cell->isHighlighted()) cell->setHighlighted(false);
    cell->removeFromSuperview();
    // Callers take the cell out of cells_ first, so by now it is neither listed as visible nor in
    // the view tree when the delegate hears of it.
    if (auto d = delegate()) d->collectionView_didEndDisplayingCell_forItemAtIndexPath(*this, *cell, indexPath);
    // A cell without an identifier is not pooled; it goes away once nobody else holds it.
    if (!cell->reuseIdentifier().empty()) cellPool_[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::enqueueSupplementary(const std::shared_ptr<CollectionReusableView>& view, const std::string& kind) {
    view->removeFromSuperview();
    if (!view->reuseIdentifier().empty()) supplementaryPool_[poolKey(kind, view->reuseIdentifier())].push_back(view);
}

void CollectionView::dropAllViews() {
    // The map is emptied before the cells are handed back, because enqueueCell calls the delegate,
    // which may ask for the visible cells. A moved-from map has no specified content, hence the
    // clear().
    auto cells = std::move(cells_);
    cells_.clear();
    // Last item first: a pool hands out its newest cell first and the items are tiled in order,
    // so each item still on screen gets its own cell back (a control under a finger, a running
    // animation in a cell stay with their item).
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) enqueueCell(it->second, it->first);
    auto views = std::move(supplementaries_);
    supplementaries_.clear();
    for (const auto& [key, view] : views) enqueueSupplementary(view, key.first);
}

// ---- Data ----

void CollectionView::loadCounts() {
    counts_.clear();
    auto source = dataSource();
    if (!source) return;
    // A source that gives no section count has one section, and a negative count is treated as
    // zero. Without a source there are no sections at all.
    const std::int64_t sections = std::max<std::int64_t>(source->numberOfSectionsInCollectionView(*this).value_or(1), 0);
    for (std::int64_t s = 0; s < sections; ++s)
        counts_.push_back(std::max<std::int64_t>(source->collectionView_numberOfItemsInSection(*this, s), 0));
}

void CollectionView::ensureLoaded() {
    if (loaded_) return;
    // Set before the source is asked, so a source that calls numberOfSections from its own
    // callback does not start the loading again.
    loaded_ = true;
    loadCounts();
}

void CollectionView::reloadData() {
    dropAllViews();
    // Selection and highlight are forgotten without the deselect and unhighlight calls to the
    // delegate.
    selected_.clear();
    highlighted_.reset();
    loaded_ = true;
    loadCounts();
    layoutInvalidated();
    // The content size is the new one at once; the cells come with the next layout pass.
    if (!weak_from_this().expired()) prepareLayout();
}

std::int64_t CollectionView::numberOfSections() {
    ensureLoaded();
    return static_cast<std::int64_t>(counts_.size());
}

std::int64_t CollectionView::numberOfItemsInSection(std::int64_t section) {
    ensureLoaded();
    // An unknown section counts as empty.
    if (section < 0 || section >= static_cast<std::int64_t>(counts_.size())) return 0;
    return counts_[static_cast<std::size_t>(section)];
}

bool CollectionView::itemExists(const IndexPath& indexPath) const {
    return indexPath.section() >= 0 && indexPath.section() < static_cast<std::int64_t>(counts_.size()) &&
           indexPath.item() >= 0 && indexPath.item() < counts_[static_cast<std::size_t>(indexPath.section())];
}

// ---- Tiling ----

void CollectionView::prepareLayout() {
    // The order matters: the layout is prepared from the counts, and its content size is valid
    // only once it is prepared.
    ensureLoaded();
    // Goes through the accessor and not layout_, since the accessor links the layout to this view
    // before the layout needs it.
    collectionViewLayout()->prepareIfNeeded();
    const Size size = layout_->collectionViewContentSize();
    if (!(contentSize() == size)) setContentSize(size);
}

void CollectionView::setBounds(const Rect& newBounds) {
    const Rect old = bounds();
    const bool resized = !(old.size == newBounds.size);
    // A new size always makes the layout stale; a mere scroll does so only if the layout asks for
    // it. Marking it before the base class takes the bounds lets any tiling that follows prepare
    // it again.
    if ((resized || layout_->shouldInvalidateLayoutForBoundsChange(newBounds)) && !layout_->isInvalid()) {
        layout_->invalidateLayout();
        tileNeeded_ = true;
    }
    ScrollView::setBounds(newBounds);
    if (resized) setNeedsLayout();
}

// Tiles at once and does not wait for a layout pass, so cells are in place as soon as the offset
// moves.
void CollectionView::contentOffsetDidChange() { tile(); }

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    tile();
}

void CollectionView::tile() {
    // Setting the content size or calling the data source and delegate can lead back here; the
    // flag stops a second pass from changing the maps under the first. A view not yet owned cannot
    // be linked to its layout, so it is not tiled.
    if (tiling_ || !weak_from_this().lock()) return;
    tiling_ = true;
    // Cleared at the start, so an invalidation that arrives during the pass stays recorded for the
    // next one.
    tileNeeded_ = false;
    prepareLayout();
    const auto attributes = layout_->layoutAttributesForElementsInRect(bounds());
    std::set<IndexPath> wantedCells;
    std::set<SupplementaryKey> wantedViews;
    for (const auto& a : attributes) {
        if (!a) continue;
        if (a->representedElementCategory() == CollectionElementCategory::Cell) {
            // Items that the layout names but the counts do not hold are left out, so the data
            // source is not asked for them.
            if (itemExists(a->indexPath())) wantedCells.insert(a->indexPath());
        } else if (a->representedElementKind()) {
            wantedViews.insert({*a->representedElementKind(), a->indexPath()});
        }
    }
    // Views that left the screen go to their pools first, so new elements can reuse them.
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (wantedCells.count(it->first)) {
            ++it;
            continue;
        }
        // The cell and path are copied because erasing the entry destroys both, and enqueueCell
        // needs them afterwards.
        auto cell = it->second;
        const IndexPath path = it->first;
        it = cells_.erase(it);
        enqueueCell(cell, path);
    }
    for (auto it = supplementaries_.begin(); it != supplementaries_.end();) {
        if (wantedViews.count(it->first)) {
            ++it;
            continue;
        }
        auto view = it->second;
        const std::string kind = it->first.first;
        it = supplementaries_.erase(it);
        enqueueSupplementary(view, kind);
    }
    // Place every element, making the missing ones; then stack them by z-index (stable).
    auto source = dataSource();
    // Views are collected with their z-index in the order the layout lists them; the sort below
    // relies on that order for ties.
    std::vector<std::pair<std::int64_t, std::shared_ptr<View>>> stack;
    for (const auto& a : attributes) {
        if (!a) continue;
        if (a->representedElementCategory() == CollectionElementCategory::Cell) {
            const IndexPath path = a->indexPath();
            if (!itemExists(path)) continue;
            auto it = cells_.find(path);
            std::shared_ptr<CollectionViewCell> cell = it != cells_.end() ? it->second : nullptr;
            if (!cell) {
                cell = source ? source->collectionView_cellForItemAtIndexPath(*this, path) : nullptr;
                if (!cell) {
                    foundation::log("CollectionView: the data source gave no cell for item " + toString(path));
                    continue;
                }
                // Place and selection are set before the delegate's willDisplay call, so the
                // delegate sees the cell as it will appear and can still change it.
                cell->applyLayoutAttributes(*a);
                // A pooled cell may still have the selected look of its former item, so the flag
                // is written in both directions.
                const bool selected = selected_.count(path) > 0;
                if (cell->isSelected() != selected) cell->setSelected(selected);
                if (auto d = delegate()) d->collectionView_willDisplayCell_forItemAtIndexPath(*this, *cell, path);
                cells_[path] = cell;
                addSubview(cell);
            } else {
                // A cell that stays is placed again too, since its item may have moved after a
                // layout change or an update.
                cell->applyLayoutAttributes(*a);
            }
            stack.emplace_back(a->zIndex(), cell);
        } else if (a->representedElementKind()) {
            const SupplementaryKey key{*a->representedElementKind(), a->indexPath()};
            auto it = supplementaries_.find(key);
            std::shared_ptr<CollectionReusableView> view = it != supplementaries_.end() ? it->second : nullptr;
            if (!view) {
                view = source ? source->collectionView_viewForSupplementaryElementOfKind_atIndexPath(*this, key.first,
                                                                                                    key.second)
                              : nullptr;
                // A missing supplementary view is skipped without a message and asked for again at
                // the next pass.
                if (!view) continue;
                supplementaries_[key] = view;
                addSubview(view);
            }
            view->applyLayoutAttributes(*a);
            stack.emplace_back(a->zIndex(), view);
        }
    }
    std::stable_sort(stack.begin(), stack.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Going upwards in z-index, each view is raised above the one before: 1 and then 5 leaves 5 on
    // top. Views at 0 are not raised and keep the order in which they were added.
    for (const auto& [z, view] : stack)
        if (z != 0) bringSubviewToFront(view);
    tiling_ = false;
}

// ---- Visible elements ----

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    // Does the pending tiling first, so a call right after reloadData finds the new cells. They
    // come in index path order, not in the order they were made.
    if (tileNeeded_) tile();
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    for (const auto& [path, cell] : cells_) cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    if (tileNeeded_) tile();
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : cells_) paths.push_back(path);
    return paths;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) {
    if (tileNeeded_) tile();
    auto it = cells_.find(indexPath);
    // Null for an item that has no cell on screen, even if the item exists.
    return it == cells_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) {
    // The pointer is only compared, not followed, so null or a cell of another view simply gives
    // no path.
    if (tileNeeded_) tile();
    for (const auto& [path, visible] : cells_)
        if (visible.get() == cell) return path;
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
    prepareLayout();
    // Asks the layout and not the cells, so an item whose cell has not been made is found as well.
    const auto attributes = layout_->layoutAttributesForElementsInRect(Rect(point.x, point.y, 1, 1));
    // The frontmost item under the point.
    std::optional<IndexPath> found;
    std::int64_t z = 0;
    for (const auto& a : attributes) {
        if (!a || a->representedElementCategory() != CollectionElementCategory::Cell || a->isHidden()) continue;
        if (!a->frame().contains(point) || !itemExists(a->indexPath())) continue;
        // The higher z-index wins and a tie goes to the later item: two overlapping items at 0
        // give the second, while 1 followed by 0 keeps the first.
        if (!found || a->zIndex() >= z) {
            found = a->indexPath();
            z = a->zIndex();
        }
    }
    return found;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryViewForElementKind_atIndexPath(
    const std::string& kind, const IndexPath& indexPath) {
    if (tileNeeded_) tile();
    auto it = supplementaries_.find({kind, indexPath});
    return it == supplementaries_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionReusableView>> CollectionView::visibleSupplementaryViewsOfKind(
    const std::string& kind) {
    if (tileNeeded_) tile();
    std::vector<std::shared_ptr<CollectionReusableView>> views;
    for (const auto& [key, view] : supplementaries_)
        if (key.first == kind) views.push_back(view);
    return views;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) {
    prepareLayout();
    return layout_->layoutAttributesForItemAtIndexPath(indexPath);
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForSupplementaryElementOfKind_atIndexPath(
    const std::string& kind, const IndexPath& indexPath) {
    prepareLayout();
    return layout_->layoutAttributesForSupplementaryViewOfKind_atIndexPath(kind, indexPath);
}

// ---- Scrolling ----

bool CollectionView::scrollToItemAtIndexPath_atScrollPosition_animated(const IndexPath& indexPath, unsigned position,
                                                                       bool animated) {
    // The frame comes from the layout, so the target item needs no cell on screen.
    prepareLayout();
    auto attributes = itemExists(indexPath) ? layout_->layoutAttributesForItemAtIndexPath(indexPath) : nullptr;
    if (!attributes) {
        foundation::log("CollectionView: cannot scroll to item " + toString(indexPath) + ", which does not exist");
        return false;
    }
    const Rect item = attributes->frame();
    const EdgeInsets inset = contentInset();
    const Size size = bounds().size;
    const CGFloat visibleWidth = size.width - inset.left - inset.right;
    const CGFloat visibleHeight = size.height - inset.top - inset.bottom;
    // Starts from the current offset, so an axis without a flag does not move. If two flags name
    // the same axis, the later line below wins.
    Point offset = contentOffset();
    if (position & kCollectionViewScrollPositionTop) offset.y = item.minY() - inset.top;
    // For an item centred at 550 in a view 400 high with a top inset of 50, the visible height is
    // 350 and the offset is 550 - 175 - 50 = 325. The visible band then runs from 375 to 725, with
    // 550 in its middle.
    if (position & kCollectionViewScrollPositionCenteredVertically) offset.y = item.midY() - visibleHeight / 2 - inset.top;
    if (position & kCollectionViewScrollPositionBottom) offset.y = item.maxY() - visibleHeight - inset.top;
    if (position & kCollectionViewScrollPositionLeft) offset.x = item.minX() - inset.left;
    if (position & kCollectionViewScrollPositionCenteredHorizontally) offset.x = item.midX() - visibleWidth / 2 - inset.left;
    if (position & kCollectionViewScrollPositionRight) offset.x = item.maxX() - visibleWidth - inset.left;
    if (position == kCollectionViewScrollPositionNone) {
        scrollRectToVisible_animated(item, animated);
        return true;
    }
    // The limits of the content come before the wanted position: an item near the end may not
    // reach the top. The result is true all the same, as it tells that the item was found.
    setContentOffset_animated(clampedOffset(offset), animated);
    return true;
}

Point CollectionView::targetContentOffsetForDeceleration(Point proposed, Point velocity) {
    // The layout may pick another resting place, such as an item's edge; its answer is still held
    // within the scroll limits.
    return clampedOffset(layout_->targetContentOffsetForProposedContentOffset_withScrollingVelocity(proposed, velocity));
}

// ---- Selection ----

void CollectionView::setItemSelected(const IndexPath& indexPath, bool selected) {
    if (selected) {
        // The set is the record and the cell only mirrors it, so items off screen can be selected
        // too; tile() gives their cells the flag when they appear. No delegate call is made here.
        selected_.insert(indexPath);
    } else {
        selected_.erase(indexPath);
    }
    auto it = cells_.find(indexPath);
    if (it != cells_.end() && it->second->isSelected() != selected) it->second->setSelected(selected);
}

void CollectionView::selectItemAtIndexPath_animated_scrollPosition(const std::optional<IndexPath>& indexPath,
                                                                   bool animated, unsigned position) {
    ensureLoaded();
    // No path means clear the whole selection. Selection by code does not call the delegate;
    // selectByTouch does.
    if (!indexPath) {
        // Loops over a copy, because setItemSelected erases from selected_ on the way.
        for (const auto& path : std::set<IndexPath>(selected_)) setItemSelected(path, false);
        return;
    }
    if (!itemExists(*indexPath)) {
        foundation::log("CollectionView: cannot select item " + toString(*indexPath) + ", which does not exist");
        return;
    }
    if (!allowsMultipleSelection_) {
        for (const auto& path : std::set<IndexPath>(selected_))
            if (path != *indexPath) setItemSelected(path, false);
    }
    setItemSelected(*indexPath, true);
    if (position != kCollectionViewScrollPositionNone)
        scrollToItemAtIndexPath_atScrollPosition_animated(*indexPath, position, animated);
}

void CollectionView::deselectItemAtIndexPath_animated(const IndexPath& indexPath, bool animated) {
    (void)animated;
    setItemSelected(indexPath, false);
}

void CollectionView::selectByTouch(const IndexPath& indexPath) {
    auto d = delegate();
    // With multiple selection a tap on a selected item takes it out again, provided the delegate
    // agrees.
    if (allowsMultipleSelection_ && selected_.count(indexPath)) {
        if (d && !d->collectionView_shouldDeselectItemAtIndexPath(*this, indexPath)) return;
        setItemSelected(indexPath, false);
        if (d) d->collectionView_didDeselectItemAtIndexPath(*this, indexPath);
        return;
    }
    // The delegate's refusal comes before any change, so the earlier selection stays whole.
    if (d && !d->collectionView_shouldSelectItemAtIndexPath(*this, indexPath)) return;
    if (!allowsMultipleSelection_) {
        for (const auto& previous : std::set<IndexPath>(selected_)) {
            // In single selection a tap on the selected item leaves it selected, and the delegate
            // still gets didSelect for it again.
            if (previous == indexPath) continue;
            setItemSelected(previous, false);
            if (d) d->collectionView_didDeselectItemAtIndexPath(*this, previous);
        }
    }
    setItemSelected(indexPath, true);
    if (d) d->collectionView_didSelectItemAtIndexPath(*this, indexPath);
}

void CollectionView::clearHighlight() {
    if (!highlighted_) return;
    const IndexPath path = *highlighted_;
    // Reset before the cell and the delegate are called, so a nested call finds nothing to clear.
    // The delegate is told even if the cell has left the screen.
    highlighted_.reset();
    auto it = cells_.find(path);
    if (it != cells_.end()) it->second->setHighlighted(false);
    if (auto d = delegate()) d->collectionView_didUnhighlightItemAtIndexPath(*this, path);
}

void CollectionView::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    clearHighlight();
    // A second finger gives up the press: the highlight was cleared above and no new one starts.
    if (touches.size() != 1 || (event && event->allTouches().size() > 1)) return;
    // A touch that halted a moving scroll only stops it and does not press the item beneath.
    if (touchStoppedMotion() || !allowsSelection_) return;
    auto path = indexPathForItemAtPoint(touches.front()->locationInView(this));
    if (!path) return;
    auto d = delegate();
    if (d && !d->collectionView_shouldHighlightItemAtIndexPath(*this, *path)) return;
    // touchesEnded selects the item recorded here, so a refused or missed press leaves it unset
    // and selects nothing.
    highlighted_ = path;
    if (auto cell = cellForItemAtIndexPath(*path)) cell->setHighlighted(true);
    if (d) d->collectionView_didHighlightItemAtIndexPath(*this, *path);
}

void CollectionView::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    (void)event;
    if (!highlighted_) return;
    const IndexPath path = *highlighted_;
    // The highlight ends before the selection, so the delegate hears didUnhighlight before the
    // selection calls.
    clearHighlight();
    // The finger has to lift over the item it pressed. Lifting over empty space gives no path,
    // which also counts as different.
    if (touches.empty() || indexPathForItemAtPoint(touches.front()->locationInView(this)) != path) return;
    selectByTouch(path);
}

void CollectionView::touchesCancelled_withEvent(const TouchSet& touches, Event* event) {
    (void)touches;
    (void)event;
    clearHighlight();
}

// ---- Batch updates ----

CollectionView::Updates& CollectionView::updatesTarget(Updates& single) { return pendingUpdates_ ? *pendingUpdates_ : single; }

void CollectionView::finishSingle(Updates& single) {
    if (!pendingUpdates_) applyUpdates(single);
}

void CollectionView::performBatchUpdates_completion(const std::function<void()>& updates, Completion completion) {
    // The counts must be read before the caller's block changes the data, since applyUpdates
    // compares the new counts with these.
    ensureLoaded();
    // A nested batch adds its changes to the outer one, and only the outermost applies them, all
    // together.
    const bool outermost = !pendingUpdates_;
    if (outermost) pendingUpdates_ = std::make_unique<Updates>();
    if (updates) updates();
    if (outermost) {
        // pendingUpdates_ is empty before the changes are applied, so an update made from a
        // callback during that time is applied by itself and not added to a finished batch.
        auto collected = std::move(pendingUpdates_);
        applyUpdates(*collected);
    }
    if (!completion) return;
    // The phone completes after its animations; the changes here show at once, so the completion
    // runs on the next turn of the main loop.
    dispatch::RunLoop::main().post([completion = std::move(completion)] { completion(true); });
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    Updates single;
    // Changes made before a batch ends have no effect on the screen yet; a call outside a batch is
    // finished when this method returns.
    updatesTarget(single).insertItems.insert(indexPaths.begin(), indexPaths.end());
    finishSingle(single);
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    Updates single;
    updatesTarget(single).deleteItems.insert(indexPaths.begin(), indexPaths.end());
    finishSingle(single);
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths) {
    Updates single;
    updatesTarget(single).reloadItems.insert(indexPaths.begin(), indexPaths.end());
    finishSingle(single);
}

void CollectionView::moveItemAtIndexPath_toIndexPath(const IndexPath& indexPath, const IndexPath& newIndexPath) {
    Updates single;
    updatesTarget(single).moves.emplace_back(indexPath, newIndexPath);
    finishSingle(single);
}

void CollectionView::insertSections(const std::set<std::int64_t>& sections) {
    Updates single;
    updatesTarget(single).insertSections.insert(sections.begin(), sections.end());
    finishSingle(single);
}

void CollectionView::deleteSections(const std::set<std::int64_t>& sections) {
    Updates single;
    updatesTarget(single).deleteSections.insert(sections.begin(), sections.end());
    finishSingle(single);
}

void CollectionView::reloadSections(const std::set<std::int64_t>& sections) {
    Updates single;
    updatesTarget(single).reloadSections.insert(sections.begin(), sections.end());
    finishSingle(single);
}

void CollectionView::applyUpdates(const Updates& updates) {
    ensureLoaded();
    // Copied before loadCounts overwrites them; the checks below need the old and the new counts
    // side by side.
    const std::vector<std::int64_t> oldCounts = counts_;
    const auto oldSectionCount = static_cast<std::int64_t>(oldCounts.size());
    IndexPathChanges changes;
    changes.deletedSections = updates.deleteSections;
    changes.insertedSections = updates.insertSections;
    changes.deletedItems = updates.deleteItems;
    changes.insertedItems = updates.insertItems;
    changes.movedItems = updates.moves;
    std::set<IndexPath> reloaded = updates.reloadItems;
    for (auto section : updates.reloadSections) {
        if (section < 0 || section >= oldSectionCount) continue;
        for (std::int64_t i = 0; i < oldCounts[static_cast<std::size_t>(section)]; ++i) reloaded.insert({section, i});
    }

    // The data source must already hold the new data here, as its answer is taken as the state
    // after the changes.
    loadCounts();
    // The data source must now hold what the changes say it holds.
    bool consistent = static_cast<std::int64_t>(counts_.size()) ==
                      oldSectionCount - static_cast<std::int64_t>(changes.deletedSections.size()) +
                          static_cast<std::int64_t>(changes.insertedSections.size());
    for (std::int64_t s = 0; consistent && s < static_cast<std::int64_t>(counts_.size()); ++s) {
        // Where no expected count is given, the source's number is accepted. Otherwise a section
        // of 3 with one insertion and no other change must now report 4.
        auto expected = changes.expectedCount(s, oldSectionCount, oldCounts);
        if (expected && *expected != counts_[static_cast<std::size_t>(s)]) consistent = false;
    }
    // Deleting an item that did not exist before counts as a mismatch, even if the totals happen
    // to agree.
    for (const auto& path : changes.deletedItems)
        if (path.section() < 0 || path.section() >= oldSectionCount || path.item() < 0 ||
            path.item() >= oldCounts[static_cast<std::size_t>(path.section())])
            consistent = false;
    if (!consistent) {
        foundation::log("CollectionView: the data source's items do not match the batch update; reloading all");
        // The fallback is a full reload: the screen matches the data source again, but the
        // selection is lost.
        reloadData();
        return;
    }
    // Surviving cells move with their items; deleted and reloaded ones leave.
    auto cells = std::move(cells_);
    cells_.clear();
    for (const auto& [path, cell] : cells) {
        auto next = changes.map(path);
        // A reloaded cell goes to the pool although its item survives, so tile() asks the data
        // source for it afresh. With item 0 deleted, the cell of item 2 is kept and filed under
        // item 1.
        if (!next || reloaded.count(path)) {
            enqueueCell(cell, path);
        } else {
            cells_[*next] = cell;
        }
    }
    std::set<IndexPath> selected;
    // Selection follows the items, reloaded ones included; deleted items drop out without a call
    // to the delegate.
    for (const auto& path : selected_)
        if (auto next = changes.map(path)) selected.insert(*next);
    selected_ = std::move(selected);
    clearHighlight();
    // Supplementary views are asked for again.
    auto views = std::move(supplementaries_);
    supplementaries_.clear();
    for (const auto& [key, view] : views) enqueueSupplementary(view, key.first);
    layoutInvalidated();
    // Tiles at once, so the changes are on screen before a batch's completion is even queued.
    tile();
}

}  // namespace platform::ui
