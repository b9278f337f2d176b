// platform::ui::CollectionViewLayout: stands in for the phone's collection view layout base
// (UICollectionViewLayout): the object that says where a collection view shows its elements.
//
// A custom layout subclasses it and overrides prepareLayout (compute, once per invalidation),
// collectionViewContentSize, layoutAttributesForElementsInRect (the elements that meet a
// rectangle of the content) and layoutAttributesForItemAtIndexPath /
// layoutAttributesForSupplementaryViewOfKind_atIndexPath. The collection view calls
// prepareLayout before it asks anything after an invalidation: after invalidateLayout, a reload,
// a batch update, a change of its bounds size, and a scroll when
// shouldInvalidateLayoutForBoundsChange answers YES (pinned headers do).
// The layout reads the counts through its collection view (numberOfSections,
// numberOfItemsInSection), which answer what the collection view last loaded.
// Held by its collection view; the link back is weak. Main thread only.
// Tests: tests/platform/ui/CollectionViewTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/CollectionViewLayoutAttributes.h"
#include "platform/ui/IndexPath.h"

namespace platform::ui {

class CollectionView;

class CollectionViewLayout : public foundation::Object {
public:
    using AttributesList = std::vector<std::shared_ptr<CollectionViewLayoutAttributes>>;

    CollectionViewLayout();
    ~CollectionViewLayout() override;

    // The collection view this layout serves; nullptr before one takes it.
    std::shared_ptr<CollectionView> collectionView() const { return collectionView_.lock(); }

    // Marks the layout stale; the collection view calls prepareLayout before its next use.
    void invalidateLayout();
    bool isInvalid() const { return invalid_; }

    // ---- For subclasses (the defaults lay out nothing) ----
    virtual void prepareLayout() {}
    virtual graphics::Size collectionViewContentSize() const { return {}; }
    virtual AttributesList layoutAttributesForElementsInRect(const graphics::Rect& rect) const;
    virtual std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const IndexPath& indexPath) const;
    virtual std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind_atIndexPath(
        const std::string& kind, const IndexPath& indexPath) const;
    // Whether a scroll or resize to newBounds needs a new layout; NO by default (a size change
    // always gets one).
    virtual bool shouldInvalidateLayoutForBoundsChange(const graphics::Rect& newBounds) const;
    // Where a deceleration should end; the proposal by default.
    virtual graphics::Point targetContentOffsetForProposedContentOffset_withScrollingVelocity(
        graphics::Point proposedContentOffset, graphics::Point velocity) const;

    // ---- Used by the collection view ----
    void setCollectionView(std::weak_ptr<CollectionView> collectionView) { collectionView_ = std::move(collectionView); }
    // Runs prepareLayout when the layout is stale.
    void prepareIfNeeded();

private:
    std::weak_ptr<CollectionView> collectionView_;
    bool invalid_ = true;
};

}  // namespace platform::ui
