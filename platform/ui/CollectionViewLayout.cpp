/*
 * Holds the invalidation flag that drives layout passes and supplies neutral defaults for
 * subclasses to override. invalidateLayout marks the layout stale and tells the collection view,
 * if there is one; prepareIfNeeded then runs prepareLayout once, however many invalidations came
 * before it.
 */
#include "platform/ui/CollectionViewLayout.h"

#include "platform/ui/CollectionView.h"

namespace platform::ui {

CollectionViewLayout::CollectionViewLayout() = default;
CollectionViewLayout::~CollectionViewLayout() = default;

void CollectionViewLayout::invalidateLayout() {
    invalid_ = true;
    if (auto view = collectionView()) view->layoutInvalidated();
}

void CollectionViewLayout::prepareIfNeeded() {
    if (!invalid_) return;
    // Cleared before prepareLayout runs, so an invalidation raised during preparation is kept and
    // leads to another pass at the next call.
    invalid_ = false;
    prepareLayout();
}

CollectionViewLayout::AttributesList CollectionViewLayout::layoutAttributesForElementsInRect(
    const graphics::Rect& rect) const {
    (void)rect;
    return {};
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) const {
    (void)indexPath;
    return nullptr;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForSupplementaryViewOfKind_atIndexPath(
    const std::string& kind, const IndexPath& indexPath) const {
    (void)kind;
    (void)indexPath;
    return nullptr;
}

bool CollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const graphics::Rect& newBounds) const {
    (void)newBounds;
    return false;
}

graphics::Point CollectionViewLayout::targetContentOffsetForProposedContentOffset_withScrollingVelocity(
    graphics::Point proposedContentOffset, graphics::Point velocity) const {
    (void)velocity;
    // Accepts the proposed offset unchanged, whatever the velocity.
    return proposedContentOffset;
}

}  // namespace platform::ui
