/*
 * Works out the frames of cells, headers and footers in one pass and answers queries from the
 * stored result. prepareLayout asks the collection view for counts and its delegate for measures,
 * then fills sections_ and contentSize_. The query methods only read those, so they reflect the
 * last prepareLayout, and setters take effect through invalidateLayout and the next pass. Pinned
 * headers are the exception: their place is derived from the current content offset on each query.
 * Axes lets the same arithmetic serve both scroll directions.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>

#include "platform/ui/CollectionView.h"

namespace platform::ui {

using graphics::EdgeInsets;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

namespace {

// Positions along the scroll axis ("main") and across it ("cross") of one scroll direction.
struct Axes {
    bool vertical;
    CGFloat main(Size s) const { return vertical ? s.height : s.width; }
    CGFloat cross(Size s) const { return vertical ? s.width : s.height; }
    // Takes main values before cross values: rect(100, 10, 50, 80) gives x 10, y 100, width 80,
    // height 50 when vertical, and x 100, y 10, width 50, height 80 when horizontal.
    Rect rect(CGFloat mainPos, CGFloat crossPos, CGFloat mainLength, CGFloat crossLength) const {
        return vertical ? Rect(crossPos, mainPos, crossLength, mainLength) : Rect(mainPos, crossPos, mainLength, crossLength);
    }
    CGFloat leading(const EdgeInsets& i) const { return vertical ? i.top : i.left; }
    CGFloat trailing(const EdgeInsets& i) const { return vertical ? i.bottom : i.right; }
    CGFloat crossStart(const EdgeInsets& i) const { return vertical ? i.left : i.top; }
    CGFloat crossEnd(const EdgeInsets& i) const { return vertical ? i.right : i.bottom; }
};

}  // namespace

CollectionViewFlowLayout::CollectionViewFlowLayout() = default;
CollectionViewFlowLayout::~CollectionViewFlowLayout() = default;

// Like the other setters here, invalidates even when the value is unchanged.
void CollectionViewFlowLayout::setItemSize(Size size) {
    itemSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(CGFloat spacing) {
    minimumLineSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(CGFloat spacing) {
    minimumInteritemSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(const EdgeInsets& inset) {
    sectionInset_ = inset;
    invalidateLayout();
}

void CollectionViewFlowLayout::setScrollDirection(CollectionViewScrollDirection direction) {
    scrollDirection_ = direction;
    invalidateLayout();
}

void CollectionViewFlowLayout::setHeaderReferenceSize(Size size) {
    headerReferenceSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setFooterReferenceSize(Size size) {
    footerReferenceSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setSectionHeadersPinToVisibleBounds(bool pin) {
    pinHeaders_ = pin;
    invalidateLayout();
}

// Rebuilds everything from scratch. A single running position moves along the scroll axis through
// header, insets, lines and footer, so the order of the steps below decides where each element
// lands. Without a collection view the layout stays empty.
void CollectionViewFlowLayout::prepareLayout() {
    sections_.clear();
    contentSize_ = {};
    auto view = collectionView();
    if (!view) return;
    const Axes axes{scrollDirection_ == CollectionViewScrollDirection::Vertical};
    // Null when the delegate is absent or is not a flow layout delegate; every measure then falls
    // back to the layout's own property.
    auto flow = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(view->delegate());
    auto& layout = *this;
    const EdgeInsets viewInset = view->contentInset();
    const Size bounds = view->bounds().size;
    // Room across the scroll axis once the content insets are taken off, never negative: a width
    // of 320 with insets of 10 on both sides leaves 300.
    const CGFloat crossExtent = std::max<CGFloat>(
        axes.vertical ? bounds.width - viewInset.left - viewInset.right : bounds.height - viewInset.top - viewInset.bottom, 0);

    CGFloat position = 0;
    const std::int64_t sectionCount = view->numberOfSections();
    for (std::int64_t s = 0; s < sectionCount; ++s) {
        Section section;
        const CGFloat sectionStart = position;
        // Falls back only on nullopt, so a delegate that answers zero gets zero.
        auto answer = [&](auto value, auto fallback) { return value ? *value : fallback; };
        const EdgeInsets inset = answer(flow ? flow->collectionView_layout_insetForSectionAtIndex(*view, layout, s) : std::nullopt, sectionInset_);
        const CGFloat lineSpacing = answer(flow ? flow->collectionView_layout_minimumLineSpacingForSectionAtIndex(*view, layout, s) : std::nullopt, minimumLineSpacing_);
        const CGFloat itemSpacing = answer(flow ? flow->collectionView_layout_minimumInteritemSpacingForSectionAtIndex(*view, layout, s) : std::nullopt, minimumInteritemSpacing_);
        const Size headerSize = answer(flow ? flow->collectionView_layout_referenceSizeForHeaderInSection(*view, layout, s) : std::nullopt, headerReferenceSize_);
        const Size footerSize = answer(flow ? flow->collectionView_layout_referenceSizeForFooterInSection(*view, layout, s) : std::nullopt, footerReferenceSize_);

        // Header: the full cross extent, its reference length along the scroll axis.
        if (axes.main(headerSize) > 0) {
            // A zero main length means no header: the pointer stays null and no room is taken.
            section.header = CollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind_withIndexPath(
                kCollectionElementKindSectionHeader, IndexPath(s, 0));
            section.header->setFrame(axes.rect(position, 0, axes.main(headerSize), crossExtent));
            position += axes.main(headerSize);
        }
        position += axes.leading(inset);

        // Lines of items.
        const CGFloat crossStart = axes.crossStart(inset);
        // Cross room for items inside the section inset; headers and footers ignore this inset and
        // use crossExtent.
        const CGFloat available = std::max<CGFloat>(crossExtent - crossStart - axes.crossEnd(inset), 0);
        const std::int64_t itemCount = view->numberOfItemsInSection(s);
        std::vector<std::pair<std::int64_t, Size>> line;
        CGFloat lineCross = 0;
        // Places the items gathered in line, moves position past them and empties line for the
        // next one. Sizes must be collected first, because both the line's main length and its
        // spread spacing depend on all of its items.
        auto closeLine = [&](bool last) {
            if (line.empty()) return;
            CGFloat lineMain = 0;
            CGFloat sumCross = 0;
            for (const auto& [item, size] : line) {
                lineMain = std::max(lineMain, axes.main(size));
                sumCross += axes.cross(size);
            }
            // A full line shares its spare room between the gaps: with 300 available, three items
            // of 90 take 270, so each of the two gaps is 15. The size check also avoids dividing
            // by zero for a lone item.
            const CGFloat spacing = (!last && line.size() > 1) ? (available - sumCross) / static_cast<CGFloat>(line.size() - 1)
                                                               : itemSpacing;
            CGFloat cross = crossStart;
            for (const auto& [item, size] : line) {
                auto attributes = CollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(IndexPath(s, item));
                // Centres a shorter item along the main axis: a length of 30 in a line of 50
                // starts 10 further on.
                attributes->setFrame(axes.rect(position + (lineMain - axes.main(size)) / 2, cross, axes.main(size),
                                               axes.cross(size)));
                section.items.push_back(attributes);
                cross += axes.cross(size) + spacing;
            }
            position += lineMain;
            // Line spacing goes only between lines, so the trailing inset follows the last line
            // directly.
            if (!last) position += lineSpacing;
            line.clear();
            lineCross = 0;
        };
        for (std::int64_t item = 0; item < itemCount; ++item) {
            auto size = flow ? flow->collectionView_layout_sizeForItemAtIndexPath(*view, layout, IndexPath(s, item)) : std::nullopt;
            const Size itemSize = size ? *size : itemSize_;
            // The fit test uses the minimum spacing, and the first item of a line needs none. With
            // 300 available, spacing 10 and items of 90, the needs are 90, 190, 290 and then 390,
            // so the fourth item wraps.
            const CGFloat needed = line.empty() ? axes.cross(itemSize) : lineCross + itemSpacing + axes.cross(itemSize);
            // An item wider than the available room still gets a line of its own, because an empty
            // line is never closed here.
            if (!line.empty() && needed > available) {
                closeLine(false);
                line.emplace_back(item, itemSize);
                lineCross = axes.cross(itemSize);
            } else {
                line.emplace_back(item, itemSize);
                lineCross = needed;
            }
        }
        // Places the remaining items with minimum spacing. In a section without items this does
        // nothing, yet both insets still count.
        closeLine(true);
        position += axes.trailing(inset);
        // Recorded before the footer is added, so that a pinned header stops short of the footer.
        section.itemsEnd = position;

        if (axes.main(footerSize) > 0) {
            section.footer = CollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind_withIndexPath(
                kCollectionElementKindSectionFooter, IndexPath(s, 0));
            section.footer->setFrame(axes.rect(position, 0, axes.main(footerSize), crossExtent));
            position += axes.main(footerSize);
        }
        section.extent = axes.rect(sectionStart, 0, position - sectionStart, crossExtent);
        sections_.push_back(std::move(section));
    }
    contentSize_ = axes.vertical ? Size{crossExtent, position} : Size{position, crossExtent};
}

Size CollectionViewFlowLayout::collectionViewContentSize() const { return contentSize_; }

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewFlowLayout::pinned(const Section& section) const {
    auto view = collectionView();
    if (!pinHeaders_ || !section.header || !view) return section.header;
    const bool vertical = scrollDirection_ == CollectionViewScrollDirection::Vertical;
    const Rect natural = section.header->frame();
    const Point offset = view->contentOffset();
    const EdgeInsets inset = view->contentInset();
    // The stored header must keep its natural frame, since each call starts from it; moving it in
    // place would carry one offset over into the next query.
    auto attributes = section.header->copy();
    Rect frame = natural;
    if (vertical) {
        // Follows the visible edge between two limits, the natural place and the end of the items.
        // For a header at 100 with height 40, items ending at 500 and no top inset, offset 50
        // gives 100, offset 200 gives 200 and offset 480 gives 460.
        frame.origin.y = std::max(natural.minY(), std::min(offset.y + inset.top, section.itemsEnd - natural.height()));
    } else {
        frame.origin.x = std::max(natural.minX(), std::min(offset.x + inset.left, section.itemsEnd - natural.width()));
    }
    attributes->setFrame(frame);
    attributes->setZIndex(kPinnedHeaderZIndex);
    return attributes;
}

CollectionViewLayout::AttributesList CollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& rect) const {
    AttributesList list;
    for (const auto& section : sections_) {
        // Skips a whole section at once. Pinning moves a header only between its natural place and
        // the end of the items, so the section's extent still serves for it.
        if (!section.extent.intersects(rect)) continue;
        // Tested at its pinned frame, so a header whose natural place has scrolled out of rect is
        // still returned.
        if (auto header = pinned(section); header && header->frame().intersects(rect)) list.push_back(header);
        for (const auto& item : section.items)
            if (item->frame().intersects(rect)) list.push_back(item);
        if (section.footer && section.footer->frame().intersects(rect)) list.push_back(section.footer);
    }
    return list;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) const {
    // Negative values are refused before the cast to size_t, which would turn them into huge
    // indexes.
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<std::int64_t>(sections_.size())) return nullptr;
    const auto& items = sections_[static_cast<std::size_t>(indexPath.section())].items;
    if (indexPath.item() < 0 || indexPath.item() >= static_cast<std::int64_t>(items.size())) return nullptr;
    return items[static_cast<std::size_t>(indexPath.item())];
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind_atIndexPath(
    const std::string& kind, const IndexPath& indexPath) const {
    if (indexPath.section() < 0 || indexPath.section() >= static_cast<std::int64_t>(sections_.size())) return nullptr;
    const auto& section = sections_[static_cast<std::size_t>(indexPath.section())];
    // Uses pinned as the rect query does, so both give the same frame for the same offset.
    if (kind == kCollectionElementKindSectionHeader) return pinned(section);
    if (kind == kCollectionElementKindSectionFooter) return section.footer;
    return nullptr;
}

}  // namespace platform::ui
