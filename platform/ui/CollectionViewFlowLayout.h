// platform::ui::CollectionViewFlowLayout: stands in for the phone's flow layout
// (UICollectionViewFlowLayout): items in lines that wrap, section by section, with optional
// section headers and footers.
//
// Reproduced:
// - item size, line and inter-item spacing, section insets, header and footer reference sizes,
//   each per section from the collection view's delegate when it is a
//   CollectionViewDelegateFlowLayout and answers (otherwise the layout's own values);
// - both scroll directions: vertical (lines run across, sections go down; headers and footers
//   take the full width and their reference height) and horizontal (lines run down, sections go
//   right; headers and footers take the full height and their reference width);
// - a line holds as many items as fit with at least the inter-item spacing; full lines spread
//   the spare room between their items, the last line of a section keeps the minimum spacing
//   (a lone item in a line starts at the leading inset); items are centred across their line;
// - sectionHeadersPinToVisibleBounds: a section's header stays at the leading edge of the
//   visible area while the section shows (z-index 1024); the place is worked out from the
//   content offset each time the collection view asks, so scrolling needs no new layout.
// Order of a section: header, sectionInset leading edge, lines, sectionInset trailing edge, footer.
// Main thread only. Tests: tests/platform/ui/CollectionViewTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/ui/CollectionViewLayout.h"

namespace platform::ui {

// The phone's scroll directions (UICollectionViewScrollDirection).
enum class CollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    using CGFloat = graphics::CGFloat;

    // The z-index of a pinned header.
    static constexpr std::int64_t kPinnedHeaderZIndex = 1024;

    CollectionViewFlowLayout();
    ~CollectionViewFlowLayout() override;

    graphics::Size itemSize() const { return itemSize_; }
    void setItemSize(graphics::Size size);
    CGFloat minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(CGFloat spacing);
    CGFloat minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(CGFloat spacing);
    graphics::EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(const graphics::EdgeInsets& inset);
    CollectionViewScrollDirection scrollDirection() const { return scrollDirection_; }
    void setScrollDirection(CollectionViewScrollDirection direction);
    graphics::Size headerReferenceSize() const { return headerReferenceSize_; }
    void setHeaderReferenceSize(graphics::Size size);
    graphics::Size footerReferenceSize() const { return footerReferenceSize_; }
    void setFooterReferenceSize(graphics::Size size);
    bool sectionHeadersPinToVisibleBounds() const { return pinHeaders_; }
    void setSectionHeadersPinToVisibleBounds(bool pin);

    void prepareLayout() override;
    graphics::Size collectionViewContentSize() const override;
    AttributesList layoutAttributesForElementsInRect(const graphics::Rect& rect) const override;
    std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const IndexPath& indexPath) const override;
    std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind_atIndexPath(
        const std::string& kind, const IndexPath& indexPath) const override;

private:
    struct Section {
        std::shared_ptr<CollectionViewLayoutAttributes> header;  // nullptr without a header
        std::shared_ptr<CollectionViewLayoutAttributes> footer;
        std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> items;
        CGFloat itemsEnd = 0;  // along the scroll axis: where the last line and the inset end
        graphics::Rect extent;   // the whole section, header to footer
    };

    // A header moved to the visible area's leading edge (a copy), or the header itself.
    std::shared_ptr<CollectionViewLayoutAttributes> pinned(const Section& section) const;

    graphics::Size itemSize_{50, 50};
    CGFloat minimumLineSpacing_ = 10;
    CGFloat minimumInteritemSpacing_ = 10;
    graphics::EdgeInsets sectionInset_;
    CollectionViewScrollDirection scrollDirection_ = CollectionViewScrollDirection::Vertical;
    graphics::Size headerReferenceSize_;
    graphics::Size footerReferenceSize_;
    bool pinHeaders_ = false;

    std::vector<Section> sections_;
    graphics::Size contentSize_;
};

}  // namespace platform::ui
