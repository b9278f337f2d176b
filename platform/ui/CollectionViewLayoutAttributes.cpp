/*
 * Builds, copies and compares the records that place one collection view element. The factories
 * fix category and kind when the object is made, and setFrame splits a rectangle into the stored
 * center and size, from which frame() works the rectangle out again.
 */
#include "platform/ui/CollectionViewLayoutAttributes.h"

namespace platform::ui {

CollectionViewLayoutAttributes::CollectionViewLayoutAttributes(CollectionElementCategory category,
                                                               std::optional<std::string> kind,
                                                               const IndexPath& indexPath)
    : category_(category), kind_(std::move(kind)), indexPath_(indexPath) {}

CollectionViewLayoutAttributes::~CollectionViewLayoutAttributes() = default;

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
    const IndexPath& indexPath) {
    // The constructor is private, so std::make_shared could not reach it; the object is made with
    // new inside the class.
    return std::shared_ptr<CollectionViewLayoutAttributes>(
        new CollectionViewLayoutAttributes(CollectionElementCategory::Cell, std::nullopt, indexPath));
}

std::shared_ptr<CollectionViewLayoutAttributes>
CollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind_withIndexPath(const std::string& kind,
                                                                                        const IndexPath& indexPath) {
    return std::shared_ptr<CollectionViewLayoutAttributes>(
        new CollectionViewLayoutAttributes(CollectionElementCategory::SupplementaryView, kind, indexPath));
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayoutAttributes::copy() const {
    // Category, kind and index path go through the constructor, the rest is assigned below. A new
    // field has to be added here and in isEqual, or copies drop it unnoticed.
    auto other = std::shared_ptr<CollectionViewLayoutAttributes>(
        new CollectionViewLayoutAttributes(category_, kind_, indexPath_));
    other->center_ = center_;
    other->size_ = size_;
    other->transform_ = transform_;
    other->alpha_ = alpha_;
    other->zIndex_ = zIndex_;
    other->hidden_ = hidden_;
    return other;
}

void CollectionViewLayoutAttributes::setFrame(const graphics::Rect& frame) {
    // The frame {10, 20, 100, 40} gives size {100, 40} and center {60, 40}. The transform plays no
    // part and stays as it was.
    const graphics::Rect f = frame.standardized();
    size_ = f.size;
    center_ = {f.midX(), f.midY()};
}

bool CollectionViewLayoutAttributes::isEqual(const CollectionViewLayoutAttributes& other) const {
    // The index path counts too, so two cells with the same look at different paths are not equal.
    return category_ == other.category_ && kind_ == other.kind_ && indexPath_ == other.indexPath_ &&
           center_ == other.center_ && size_ == other.size_ && transform_ == other.transform_ &&
           alpha_ == other.alpha_ && zIndex_ == other.zIndex_ && hidden_ == other.hidden_;
}

}  // namespace platform::ui
