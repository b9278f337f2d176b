// platform::ui::CollectionView: stands in for the phone's collection view (UICollectionView): a
// scroll view whose items and supplementary views (section headers, footers) a layout places,
// with cells from a data source that are reused as they scroll.
//
// Reproduced:
// - any layout (CollectionViewLayout subclasses, CollectionViewFlowLayout): the content size is
//   the layout's, the elements shown are the layout's answer for the visible bounds, each view
//   takes its attributes (frame, alpha, transform, hidden; the z-index orders the views);
// - reuse: cell and supplementary view classes registered per reuse identifier (and kind);
//   dequeue... hands out a view that left the screen (after prepareForReuse) or a new one;
// - reloadData; batch updates (performBatchUpdates_completion with inserts, deletes, reloads and
//   moves of items and sections inside the block, or each alone): deletions and reloads name
//   positions before the update, insertions positions after it; the data source's counts must
//   match, otherwise the collection view logs the inconsistency and reloads everything (the
//   phone raises); the cells of surviving items move with them; the completion runs on the main
//   run loop's next turn with finished YES;
// - selection by program and by a tap (delegate calls in the order of CollectionViewDelegate.h),
//   single and multiple; highlight while the finger is down;
// - scrollToItemAtIndexPath and selectItemAtIndexPath with scroll positions (answers NO and
//   scrolls nowhere for an item that does not exist), indexPathForItemAtPoint, visibleCells,
//   indexPathsForVisibleItems, the layout attributes of an item or supplementary element;
// - the layout's targetContentOffsetForProposedContentOffset_withScrollingVelocity decides where
//   a flick ends.
// Layout transitions are shown at once (setCollectionViewLayout_animated). Coordinates are the
// collection view's content space (its bounds space).
// Main thread only; data source and delegate are held weakly, the layout strongly.
// Tests: tests/platform/ui/CollectionViewTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

namespace platform::ui {

// The phone's scroll positions (UICollectionViewScrollPosition), bits that combine one vertical
// and one horizontal choice.
enum CollectionViewScrollPosition : unsigned {
    kCollectionViewScrollPositionNone = 0,
    kCollectionViewScrollPositionTop = 1u << 0,
    kCollectionViewScrollPositionCenteredVertically = 1u << 1,
    kCollectionViewScrollPositionBottom = 1u << 2,
    kCollectionViewScrollPositionLeft = 1u << 3,
    kCollectionViewScrollPositionCenteredHorizontally = 1u << 4,
    kCollectionViewScrollPositionRight = 1u << 5,
};

class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
    using Completion = std::function<void(bool finished)>;

    // initWithFrame:collectionViewLayout: (a flow layout when layout is nullptr).
    explicit CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout = nullptr);
    ~CollectionView() override;

    // ---- Layout ----
    const std::shared_ptr<CollectionViewLayout>& collectionViewLayout();
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);
    void setCollectionViewLayout_animated(std::shared_ptr<CollectionViewLayout> layout, bool animated);

    // ---- Data source and delegate ----
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return collectionDelegate_.lock(); }
    // Also the scroll view delegate.
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

    // ---- Reuse ----
    void registerClass_forCellWithReuseIdentifier(CellFactory factory, const std::string& identifier);
    void registerClass_forSupplementaryViewOfKind_withReuseIdentifier(SupplementaryFactory factory,
                                                                      const std::string& kind,
                                                                      const std::string& identifier);
    // A cell that left the screen (after prepareForReuse) or a new one of the registered class;
    // nullptr (logged) when nothing is registered for the identifier.
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier_forIndexPath(const std::string& identifier,
                                                                                           const IndexPath& indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath(
        const std::string& kind, const std::string& identifier, const IndexPath& indexPath);

    // ---- Data ----
    virtual void reloadData();
    // The counts last loaded from the data source.
    std::int64_t numberOfSections();
    std::int64_t numberOfItemsInSection(std::int64_t section);

    // ---- Visible elements ----
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    // In index path order.
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell);
    std::optional<IndexPath> indexPathForItemAtPoint(Point point);
    std::shared_ptr<CollectionReusableView> supplementaryViewForElementKind_atIndexPath(const std::string& kind,
                                                                                      const IndexPath& indexPath);
    std::vector<std::shared_ptr<CollectionReusableView>> visibleSupplementaryViewsOfKind(const std::string& kind);
    std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath);
    std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryElementOfKind_atIndexPath(
        const std::string& kind, const IndexPath& indexPath);

    // ---- Scrolling ----
    // position: CollectionViewScrollPosition bits. Answers NO for an item that does not exist.
    bool scrollToItemAtIndexPath_atScrollPosition_animated(const IndexPath& indexPath, unsigned position, bool animated);

    // ---- Selection ----
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
    // nullopt deselects every item; selecting one (single selection) deselects the others. No
    // delegate calls; position none does not scroll.
    virtual void selectItemAtIndexPath_animated_scrollPosition(const std::optional<IndexPath>& indexPath, bool animated,
                                                       unsigned position);
    virtual void deselectItemAtIndexPath_animated(const IndexPath& indexPath, bool animated);

    // ---- Batch updates ----
    void performBatchUpdates_completion(const std::function<void()>& updates, Completion completion);
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void moveItemAtIndexPath_toIndexPath(const IndexPath& indexPath, const IndexPath& newIndexPath);
    void insertSections(const std::set<std::int64_t>& sections);
    void deleteSections(const std::set<std::int64_t>& sections);
    void reloadSections(const std::set<std::int64_t>& sections);

    // ---- View ----
    void layoutSubviews() override;
    void setBounds(const Rect& bounds) override;
    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;

    // ---- Used by the layout ----
    void layoutInvalidated();

protected:
    void contentOffsetDidChange() override;
    Point targetContentOffsetForDeceleration(Point proposed, Point velocity) override;

private:
    using SupplementaryKey = std::pair<std::string, IndexPath>;
    struct Updates;

    void ensureLoaded();
    void loadCounts();
    void tile();
    void prepareLayout();
    void enqueueCell(const std::shared_ptr<CollectionViewCell>& cell, const IndexPath& indexPath);
    void enqueueSupplementary(const std::shared_ptr<CollectionReusableView>& view, const std::string& kind);
    void dropAllViews();
    bool itemExists(const IndexPath& indexPath) const;
    void setItemSelected(const IndexPath& indexPath, bool selected);
    void selectByTouch(const IndexPath& indexPath);
    void clearHighlight();
    Updates& updatesTarget(Updates& single);
    void finishSingle(Updates& single);
    void applyUpdates(const Updates& updates);

    std::shared_ptr<CollectionViewLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> collectionDelegate_;

    bool loaded_ = false;
    std::vector<std::int64_t> counts_;
    bool tiling_ = false;
    bool tileNeeded_ = true;

    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> cells_;
    std::map<SupplementaryKey, std::shared_ptr<CollectionReusableView>> supplementaries_;
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> cellPool_;
    std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> supplementaryPool_;
    std::map<std::string, CellFactory> cellFactories_;
    std::map<std::string, SupplementaryFactory> supplementaryFactories_;

    std::set<IndexPath> selected_;
    std::optional<IndexPath> highlighted_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;

    std::unique_ptr<Updates> pendingUpdates_;
};

}  // namespace platform::ui
