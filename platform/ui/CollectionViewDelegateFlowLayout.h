// platform::ui::CollectionViewDelegateFlowLayout: stands in for the phone's flow layout delegate
// (UICollectionViewDelegateFlowLayout): a collection view delegate that also sizes a flow
// layout's items, insets, spacings, headers and footers per section. Each method answers nullopt
// when it does not answer: the flow layout then uses its own property.
// Called on the main thread. Tests: tests/platform/ui/CollectionViewTest.cpp
#pragma once

#include <cstdint>
#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/ui/CollectionViewDelegate.h"

namespace platform::ui {

class CollectionViewLayout;

class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
    virtual std::optional<graphics::Size> collectionView_layout_sizeForItemAtIndexPath(CollectionView& collectionView,
                                                                                       CollectionViewLayout& layout,
                                                                                       const IndexPath& indexPath) {
        (void)collectionView;
        (void)layout;
        (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<graphics::EdgeInsets> collectionView_layout_insetForSectionAtIndex(
        CollectionView& collectionView, CollectionViewLayout& layout, std::int64_t section) {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<graphics::CGFloat> collectionView_layout_minimumLineSpacingForSectionAtIndex(
        CollectionView& collectionView, CollectionViewLayout& layout, std::int64_t section) {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<graphics::CGFloat> collectionView_layout_minimumInteritemSpacingForSectionAtIndex(
        CollectionView& collectionView, CollectionViewLayout& layout, std::int64_t section) {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<graphics::Size> collectionView_layout_referenceSizeForHeaderInSection(
        CollectionView& collectionView, CollectionViewLayout& layout, std::int64_t section) {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<graphics::Size> collectionView_layout_referenceSizeForFooterInSection(
        CollectionView& collectionView, CollectionViewLayout& layout, std::int64_t section) {
        (void)collectionView;
        (void)layout;
        (void)section;
        return std::nullopt;
    }
};

}  // namespace platform::ui
