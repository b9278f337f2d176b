// platform::ui::CollectionViewDataSource: stands in for the phone's collection view data source
// (UICollectionViewDataSource). Held weakly by the collection view. The item methods are
// required; the optional ones answer nullopt or nullptr when they do not answer.
// Called on the main thread. Tests: tests/platform/ui/CollectionViewTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/IndexPath.h"

namespace platform::ui {

class CollectionView;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;

    virtual std::int64_t collectionView_numberOfItemsInSection(CollectionView& collectionView, std::int64_t section) = 0;
    // A cell dequeued by its reuse identifier; nullptr leaves the item empty (logged; the phone
    // raises).
    virtual std::shared_ptr<CollectionViewCell> collectionView_cellForItemAtIndexPath(CollectionView& collectionView,
                                                                                     const IndexPath& indexPath) = 0;
    // 1 when not answered.
    virtual std::optional<std::int64_t> numberOfSectionsInCollectionView(CollectionView& collectionView) {
        (void)collectionView;
        return std::nullopt;
    }
    // The view of a header, footer or other supplementary element the layout places; nullptr:
    // none shows there.
    virtual std::shared_ptr<CollectionReusableView> collectionView_viewForSupplementaryElementOfKind_atIndexPath(
        CollectionView& collectionView, const std::string& kind, const IndexPath& indexPath) {
        (void)collectionView;
        (void)kind;
        (void)indexPath;
        return nullptr;
    }
};

}  // namespace platform::ui
