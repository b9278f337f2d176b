/*
 * Builds the strip of layout buttons once, on demand, and stands between it and the delegate: taps
 * come in from the strip's controller and go out with this controller as the sender. The chosen
 * layout and the ratio are read from the shared camera status, and nothing here writes them back.
 * The last ratio seen is remembered, because only a change of ratio makes a reload restore the
 * scroll position.
 */
#include "camera/SPXSplitShootController.h"

#include <algorithm>

#include "camera/SPXCameraToastMenuView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"

using platform::graphics::Rect;
using platform::ui::IndexPath;

std::shared_ptr<platform::ui::View> SPXSplitShootController::menuView() {
    setupMenuCollectionViewController();
    std::weak_ptr<SPXSplitShootController> weak = std::dynamic_pointer_cast<SPXSplitShootController>(shared_from_this());
    // Runs on a later turn of the main queue, so the caller can place the returned view first; the
    // weak pointer lets the controller go away in between. The index is read inside the block, so
    // a layout changed meanwhile is the one centred.
    platform::dispatch::DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self || !self->menuCollectionViewController_) return;
        const auto index = SPXCameraStatusManager::sharedInstance()->splitshootIndex();
        self->menuCollectionViewController_->collectionView()->selectItemAtIndexPath_animated_scrollPosition(
            IndexPath::indexPathForItem_inSection(index, 0), false, platform::ui::kCollectionViewScrollPositionCenteredHorizontally);
    });
    return view();
}

void SPXSplitShootController::menuWillAppear() {
    if (auto target = delegate()) target->splitShootControllerWillAppearMenu(*this);
}

void SPXSplitShootController::menuWillDisAppear() {
    if (auto target = delegate()) target->splitShootControllerWillDisAppearMenu(*this);
}

// Later calls return at once. The section manager must be set before the first call: the strip
// gets its own weak pointer here, and a manager set on this controller afterwards is not passed
// on.
void SPXSplitShootController::setupMenuCollectionViewController() {
    if (menuCollectionViewController_) return;
    // The controller's view is the pop-up menu's panel.
    const Rect screen = SPXUtility::screenBoundsFixedToPortraitOrientation();
    view()->setBounds(Rect(0, 0, screen.size.width, SPXCameraToastMenuView::menuHeight() - SPXCameraToastMenuView::kButtonStripHeight));

    auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(platform::ui::CollectionViewScrollDirection::Horizontal);
    layout->setHeaderReferenceSize({0, 0});
    layout->setFooterReferenceSize({0, 0});
    layout->setSectionInset({0, 6, 0, 6});
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);

    menuCollectionViewController_ = std::make_shared<SPXSplitShootMenuCollectionViewController>(layout);
    auto strip = menuCollectionViewController_->collectionView();
    strip->setFrame(Rect(0, 2, screen.size.width, 105));
    menuCollectionViewController_->setSplitShootSectionManager(sectionManager_);
    menuCollectionViewController_->setMenuDelegate(
        std::dynamic_pointer_cast<SPXSplitShootMenuCollectionViewControllerDelegate>(shared_from_this()));
    view()->addSubview(strip);
    // No real ratio is expected to equal kNoRatio, so the call below counts as a change and
    // records the current ratio.
    currentCameraRatio_ = kNoRatio;
    invalidateCameraRatio();
}

// Button widths depend on the ratio, so one scroll offset shows different buttons before and after
// a change. The first visible button is therefore remembered by index and scrolled back to the
// left edge. With an unchanged ratio the strip is only reloaded.
void SPXSplitShootController::invalidateCameraRatio() {
    if (!menuCollectionViewController_) return;
    auto strip = menuCollectionViewController_->collectionView();
    const auto ratio = SPXCameraStatusManager::sharedInstance()->cameraRatio();
    std::optional<std::int64_t> anchor;
    if (ratio != currentCameraRatio_) {
        currentCameraRatio_ = ratio;
        auto cells = strip->visibleCells();
        std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a->frame().origin.x < b->frame().origin.x; });
        const float offset = strip->contentOffset().x;
        for (const auto& cell : cells) {
            // A button cut off by less than 20 points still counts as the first. With 52-point
            // buttons starting at 6, offset 70 picks button 1 at 58, while offset 80 skips it and
            // picks button 2 at 110.
            if (cell->frame().origin.x > offset - 20) {
                anchor = cell->tag();
                break;
            }
        }
    }
    strip->reloadData();
    if (anchor) {
        // The scroll target must come from the new button widths, so the reloaded strip is laid
        // out before scrolling.
        strip->layoutIfNeeded();
        strip->scrollToItemAtIndexPath_atScrollPosition_animated(IndexPath::indexPathForItem_inSection(*anchor, 0),
                                                                 platform::ui::kCollectionViewScrollPositionLeft, false);
    }
}

void SPXSplitShootController::changeSplitshootIndex(std::int32_t index) {
    setupMenuCollectionViewController();
    auto strip = menuCollectionViewController_->collectionView();
    for (const auto& selected : strip->indexPathsForSelectedItems()) strip->deselectItemAtIndexPath_animated(selected, false);
    const auto path = IndexPath::indexPathForItem_inSection(index, 0);
    strip->selectItemAtIndexPath_animated_scrollPosition(path, false, platform::ui::kCollectionViewScrollPositionNone);
    // Selecting through the collection view does not report to its delegate, so the report is made
    // by hand. It skips the should-tap question, so a reset to layout 0 cannot be refused.
    menuCollectionViewController_->collectionView_didSelectItemAtIndexPath(*strip, path);
}

bool SPXSplitShootController::splitShootMenuCollectionVC_shouldTapSplitShootIndex(SPXSplitShootMenuCollectionViewController&,
                                                                                 std::int32_t index) {
    auto target = delegate();
    // Without a delegate the tap is refused.
    return target && target->splitShootController_shouldTapSplitShootThumbnailIndex(*this, index);
}

void SPXSplitShootController::splitShootMenuCollectionVC_didSelectSplitShootIndex(SPXSplitShootMenuCollectionViewController&,
                                                                                 std::int32_t index) {
    if (auto target = delegate()) target->splitShootController_didSelectSplitShootIndex(*this, index);
}
