/*
 * Feeds a horizontal collection view with one cell per layout and relays its taps to the menu
 * delegate. The view is created on first use, and viewDidLoad then registers the cell factory and
 * makes this object its data source and delegate. Ratio and chosen layout are read from the shared
 * camera status whenever a cell or a size is asked for, so a change shows once the collection view
 * is reloaded.
 */
#include "camera/SPXSplitShootMenuCollectionViewController.h"

#include "camera/SPXSplitShootMenuSectionViewCell.h"
#include "camera/SPXSplitShootSectionManager.h"
#include "foundation/SPXCameraStatusManager.h"
#include "platform/graphics/Color.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"

using platform::graphics::Rect;
using platform::ui::CollectionView;
using platform::ui::IndexPath;

SPXSplitShootMenuCollectionViewController::SPXSplitShootMenuCollectionViewController(
    std::shared_ptr<platform::ui::CollectionViewFlowLayout> layout)
    : layout_(std::move(layout)) {}

const std::shared_ptr<CollectionView>& SPXSplitShootMenuCollectionViewController::collectionView() {
    // Loading first runs loadView and viewDidLoad, so callers get a view that is already wired up.
    loadViewIfNeeded();
    return collectionView_;
}

void SPXSplitShootMenuCollectionViewController::loadView() {
    // A starting frame only; SPXSplitShootController sets the real width when it adds the strip.
    collectionView_ = std::make_shared<CollectionView>(Rect(0, 0, 320, 105), layout_);
    setView(collectionView_);
}

void SPXSplitShootMenuCollectionViewController::viewDidLoad() {
    collectionView_->setBackgroundColor(platform::graphics::Color::clear());
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setShowsVerticalScrollIndicator(false);
    collectionView_->registerClass_forCellWithReuseIdentifier(
        [] { return SPXSplitShootMenuSectionViewCell::create(Rect()); }, kReuseIdentifier);
    auto self = std::dynamic_pointer_cast<SPXSplitShootMenuCollectionViewController>(shared_from_this());
    collectionView_->setDataSource(std::static_pointer_cast<platform::ui::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::static_pointer_cast<platform::ui::CollectionViewDelegate>(self));
}

// The width decides how far the strip scrolls: thirteen layouts at 52 points plus the two 6-point
// insets make 688 points, against 558 at 42 points each.
float SPXSplitShootMenuCollectionViewController::getSplitShootButtonWidth() const {
    switch (SPXCameraStatusManager::sharedInstance()->cameraRatio()) {
        case 0: return 65;
        case 1: return 52;
        case 2: return 42;
        default: return 0;
    }
}

std::optional<std::int64_t> SPXSplitShootMenuCollectionViewController::numberOfSectionsInCollectionView(CollectionView&) {
    return 1;
}

std::int64_t SPXSplitShootMenuCollectionViewController::collectionView_numberOfItemsInSection(CollectionView&, std::int64_t) {
    auto manager = splitShootSectionManager();
    // The manager is held weakly; once it is gone the strip is simply empty.
    return manager ? manager->numberOfSplitShoots() : 0;
}

std::shared_ptr<platform::ui::CollectionViewCell> SPXSplitShootMenuCollectionViewController::collectionView_cellForItemAtIndexPath(
    CollectionView& view, const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SPXSplitShootMenuSectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifier_forIndexPath(kReuseIdentifier, indexPath));
    if (!cell) return nullptr;
    auto status = SPXCameraStatusManager::sharedInstance();
    const auto row = static_cast<std::int32_t>(indexPath.row());
    cell->setRatioMode_splitShootIndex(status->cameraRatio(), row);
    // The mark follows the camera status and not the collection view's own selection, so a cell
    // filled after a reload or scrolled into view still shows the right state.
    cell->setSelected(row == status->splitshootIndex());
    // SPXSplitShootController::invalidateCameraRatio reads this tag back as the item index to
    // scroll to, so it must stay equal to the row.
    cell->setTag(row);
    return cell;
}

bool SPXSplitShootMenuCollectionViewController::collectionView_shouldSelectItemAtIndexPath(CollectionView&,
                                                                                          const IndexPath& indexPath) {
    auto target = menuDelegate();
    return target && target->splitShootMenuCollectionVC_shouldTapSplitShootIndex(*this, static_cast<std::int32_t>(indexPath.row()));
}

// Reached by a tap and also directly from SPXSplitShootController::changeSplitshootIndex, so it
// must not assume that the should-select question was asked before.
void SPXSplitShootMenuCollectionViewController::collectionView_didSelectItemAtIndexPath(CollectionView&,
                                                                                       const IndexPath& indexPath) {
    if (auto target = menuDelegate())
        target->splitShootMenuCollectionVC_didSelectSplitShootIndex(*this, static_cast<std::int32_t>(indexPath.row()));
}

std::optional<platform::graphics::Size> SPXSplitShootMenuCollectionViewController::collectionView_layout_sizeForItemAtIndexPath(
    CollectionView&, platform::ui::CollectionViewLayout&, const IndexPath&) {
    return platform::graphics::Size(getSplitShootButtonWidth(), 105);
}
