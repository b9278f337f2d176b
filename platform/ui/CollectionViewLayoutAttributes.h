// platform::ui::CollectionViewLayoutAttributes: stands in for the phone's layout attributes
// (UICollectionViewLayoutAttributes): where a collection view shows one element (a cell or a
// supplementary view such as a section header) and how (alpha, transform, z-index, hidden).
// Layouts make them; custom layouts copy and change them (copy() first: the layout may keep the
// originals). frame, center and size stay consistent: setting one moves the others.
// Main thread only. Tests: tests/platform/ui/CollectionViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace platform::ui {

// The phone's element kinds of a flow layout.
inline constexpr const char* kCollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* kCollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

// The phone's element categories (UICollectionElementCategory).
enum class CollectionElementCategory { Cell = 0, SupplementaryView = 1, DecorationView = 2 };

class CollectionViewLayoutAttributes : public foundation::Object {
public:
    using CGFloat = graphics::CGFloat;

    static std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForCellWithIndexPath(const IndexPath& indexPath);
    static std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind_withIndexPath(
        const std::string& kind, const IndexPath& indexPath);
    ~CollectionViewLayoutAttributes() override;

    // An independent copy, to change without touching the layout's own.
    std::shared_ptr<CollectionViewLayoutAttributes> copy() const;

    const IndexPath& indexPath() const { return indexPath_; }
    void setIndexPath(const IndexPath& indexPath) { indexPath_ = indexPath; }
    CollectionElementCategory representedElementCategory() const { return category_; }
    // The kind of a supplementary view; nullopt for cells.
    const std::optional<std::string>& representedElementKind() const { return kind_; }

    graphics::Rect frame() const { return {{center_.x - size_.width / 2, center_.y - size_.height / 2}, size_}; }
    void setFrame(const graphics::Rect& frame);
    graphics::Point center() const { return center_; }
    void setCenter(graphics::Point center) { center_ = center; }
    graphics::Size size() const { return size_; }
    void setSize(graphics::Size size) { size_ = size; }
    const graphics::AffineTransform& transform() const { return transform_; }
    void setTransform(const graphics::AffineTransform& transform) { transform_ = transform; }
    CGFloat alpha() const { return alpha_; }
    void setAlpha(CGFloat alpha) { alpha_ = alpha; }
    // Higher shows above; cells start at 0, supplementary views too.
    std::int64_t zIndex() const { return zIndex_; }
    void setZIndex(std::int64_t zIndex) { zIndex_ = zIndex; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    // Same element, same look.
    bool isEqual(const CollectionViewLayoutAttributes& other) const;

private:
    CollectionViewLayoutAttributes(CollectionElementCategory category, std::optional<std::string> kind,
                                   const IndexPath& indexPath);

    CollectionElementCategory category_;
    std::optional<std::string> kind_;
    IndexPath indexPath_;
    graphics::Point center_;
    graphics::Size size_;
    graphics::AffineTransform transform_;
    CGFloat alpha_ = 1;
    std::int64_t zIndex_ = 0;
    bool hidden_ = false;
};

}  // namespace platform::ui
