// platform::ui::CollectionViewDelegate: stands in for the phone's collection view delegate
// (UICollectionViewDelegate), which is also the collection view's scroll view delegate. Held
// weakly; every method is optional with the phone's default.
// A tap on an item calls, in order: shouldHighlight, didHighlight (touch down), didUnhighlight
// (lift), shouldSelect, then (single selection) didDeselect for the item selected before, then
// didSelect; a tap on a selected item with multiple selection calls shouldDeselect and
// didDeselect instead. A drag that scrolls cancels the touch and selects nothing. Programmatic
// selection calls none of them.
// Called on the main thread. Tests: tests/platform/ui/CollectionViewTest.cpp
#pragma once

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace platform::ui {

class CollectionView;

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual bool collectionView_shouldHighlightItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
        return true;
    }
    virtual void collectionView_didHighlightItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
    }
    virtual void collectionView_didUnhighlightItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
    }
    virtual bool collectionView_shouldSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
        return true;
    }
    virtual void collectionView_didSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
    }
    virtual bool collectionView_shouldDeselectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
        return true;
    }
    virtual void collectionView_didDeselectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView;
        (void)indexPath;
    }
    virtual void collectionView_willDisplayCell_forItemAtIndexPath(CollectionView& collectionView,
                                                                  CollectionViewCell& cell, const IndexPath& indexPath) {
        (void)collectionView;
        (void)cell;
        (void)indexPath;
    }
    virtual void collectionView_didEndDisplayingCell_forItemAtIndexPath(CollectionView& collectionView,
                                                                       CollectionViewCell& cell,
                                                                       const IndexPath& indexPath) {
        (void)collectionView;
        (void)cell;
        (void)indexPath;
    }
};

}  // namespace platform::ui
