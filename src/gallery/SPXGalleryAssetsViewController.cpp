/*
 * Shows one collection's photos as a grid, keeps it in step with a data controller and turns taps
 * into ticks or opens the photo viewer. viewDidLoad builds the grid and starts the fetch; changes
 * come back through assetsDataControllerDidChangeAssetsWithInfo, which chooses between a batch
 * update, a full reload and a reload held while a finger is down. isFirstFetch_ marks the time
 * until the first photos are in and scrolled into place. Ticks go to the shared selection manager,
 * and the cells mirror each photo's selected flag. Scrolling moves a band of preheated thumbnails
 * along with the visible part.
 */
#include "gallery/SPXGalleryAssetsViewController.h"

#include "gallery/SPXGalleryHelper.h"

#include "gallery/SPXGalleryViewUtil.h"

#include <cmath>

#include "skin/UINavigationItemSPXAdditions.h"
#include "gallery/SPXGalleryAssetsDataController.h"
#include "gallery/SPXGalleryAssetsLayout.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryMomentsDataController.h"
#include "gallery/SPXGalleryPhotoViewController.h"
#include "gallery/legacy/KXSlider.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/ui/CollectionViewLayoutAttributes.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"

using platform::graphics::Rect;
using platform::graphics::Size;

namespace {
double now() { return platform::dispatch::Clock::now(); }
}  // namespace

// Screens have to be made here rather than with the constructor alone: the data controller's
// delegate is the screen's shared pointer, which does not exist until construction is over.
std::shared_ptr<SPXGalleryAssetsViewController> SPXGalleryAssetsViewController::initWithAssetCollection(
    std::shared_ptr<SPXAssetCollection> collection) {
    auto screen = std::make_shared<SPXGalleryAssetsViewController>(std::move(collection));
    screen->dataController_->setDelegate(screen);
    return screen;
}

SPXGalleryAssetsViewController::SPXGalleryAssetsViewController(std::shared_ptr<SPXAssetCollection> collection)
    : cachingImageManager_(std::make_shared<platform::photos::CachingImageManager>()) {
    if (!collection) collection = std::make_shared<SPXAssetCollection>();
    // A collection with no library collection behind it, including the empty one made for null, is
    // served by the moments controller, as moments themselves are.
    if (collection->originalAssetCollection() && !collection->isMoments()) {
        dataController_ = SPXGalleryAssetsDataController::initWithAssetCollection(collection);
    } else {
        dataController_ = SPXGalleryMomentsDataController::initWithAssetCollection(collection);
    }
    setTapsyAreaId("pli");
}

// The grid can outlive this screen if something else still holds it, so it is cut off from its
// data source and delegate. Preheating is stopped as well, since nobody is left to use the images.
SPXGalleryAssetsViewController::~SPXGalleryAssetsViewController() {
    cachingImageManager_->stopCachingImagesForAllAssets();
    if (auto view = collectionView_.lock()) {
        view->setDataSource({});
        view->setDelegate({});
    }
}

float SPXGalleryAssetsViewController::itemSize() { return SPXGalleryAssetsLayout::itemSize(); }

// Works out which strips of the grid to start and stop preheating. The band is twice the visible
// height, half a screen above and half below. Example with height 600: at offset 0 it spans -300
// to 900, at offset 600 it spans 300 to 1500, so 900 to 1500 is added and -300 to 300 removed.
std::optional<SPXGalleryAssetsViewController::PreheatUpdate> SPXGalleryAssetsViewController::preheatUpdate(
    const Rect& previous, const Rect& bounds) {
    const float h = bounds.size.height;
    const Rect band(bounds.origin.x, bounds.origin.y - h / 2, bounds.size.width, h * 2);
    const float delta = std::fabs((band.origin.y + band.size.height / 2) - (previous.origin.y + previous.size.height / 2));
    // Moves of up to a third of the visible height are ignored, so that not each scroll step costs
    // a layout query. With height 600 a move of 150 gives nullopt, one of 201 an update.
    if (!(delta > h / 3)) return std::nullopt;
    PreheatUpdate update;
    update.band = band;
    auto strip = [&](float top, float bottom) { return Rect(band.origin.x, top, band.size.width, bottom - top); };
    const float oldTop = previous.origin.y, oldBottom = previous.origin.y + previous.size.height;
    const float newTop = band.origin.y, newBottom = band.origin.y + band.size.height;
    // Overlapping bands exchange just their differing edges, so photos in the common part keep
    // their cached images. After a long jump, say from -300..900 to 1700..2900, nothing is shared
    // and the whole bands are swapped.
    if (band.intersects(previous)) {
        if (newBottom > oldBottom) update.added.push_back(strip(oldBottom, newBottom));
        if (newTop < oldTop) update.added.push_back(strip(newTop, oldTop));
        if (newBottom < oldBottom) update.removed.push_back(strip(newBottom, oldBottom));
        if (newTop > oldTop) update.removed.push_back(strip(oldTop, newTop));
    } else {
        update.added.push_back(band);
        update.removed.push_back(previous);
    }
    return update;
}

// ---- Screen life ----

void SPXGalleryAssetsViewController::viewDidLoad() {
    SPXGalleryBaseViewController::viewDidLoad();
    auto collection = dataController_->assetCollection();
    setupNavigationBarWithTitle(collection->title());
    std::weak_ptr<SPXGalleryAssetsViewController> weakSelf =
        std::static_pointer_cast<SPXGalleryAssetsViewController>(shared_from_this());
    UINavigationItemSPXAdditions::addLeftBackButtonWithTarget_action(
        *navigationItem(), weakTarget(), "back", [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weakSelf.lock()) screen->back();
        });
    UINavigationItemSPXAdditions::addRightCloseXButtonWithTarget_action(
        *navigationItem(), weakTarget(), "close", [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto screen = weakSelf.lock()) screen->close();
        });

    const float spacing = SPXGalleryAssetsLayout::gridSpacing();
    const float item = itemSize();
    layout_ = std::make_shared<platform::ui::CollectionViewFlowLayout>();
    layout_->setItemSize({item, item});
    layout_->setMinimumInteritemSpacing(spacing);
    layout_->setMinimumLineSpacing(spacing);
    // Moments get no top inset, as their section headers already stand above the photos and pin to
    // the top edge.
    layout_->setSectionInset({dataController_->isMoments() ? 0 : spacing, spacing, 0, spacing});
    layout_->setSectionHeadersPinToVisibleBounds(dataController_->isMoments());
    const float scale = platform::ui::Screen::mainScreen()->scale();
    // Has to be set before the grid asks for cells, because the cell requests and the preheating
    // both read it. An item of 78 points on a screen of scale 3 gives 234 x 234 pixels.
    SPXGalleryAssetsLayout::setThumbnailPixelSize({item * scale, item * scale});

    auto grid = std::make_shared<platform::ui::CollectionView>(view()->bounds(), layout_);
    grid->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    grid->setBackgroundColor(platform::graphics::Color::clear());
    // Invisible until the first photos are in and scrolled into place; reloadView brings it back
    // to 1.
    grid->setAlpha(isFirstFetch_ ? 0 : 1);
    grid->registerClass_forCellWithReuseIdentifier(
        [] { return SPXGalleryAssetCell::create(Rect(0, 0, 50, 50)); }, SPXGalleryAssetCell::kIdentifier);
    grid->registerClass_forSupplementaryViewOfKind_withReuseIdentifier(
        [] { return SPXGalleryAssetsSectionHeaderView::create(Rect(0, 0, 320, kHeaderHeight)); },
        platform::ui::kCollectionElementKindSectionHeader, SPXGalleryAssetsSectionHeaderView::kIdentifier);
    grid->registerClass_forSupplementaryViewOfKind_withReuseIdentifier(
        [] { return SPXGalleryAssetsSectionFooterView::create(Rect(0, 0, 320, kFooterHeight)); },
        platform::ui::kCollectionElementKindSectionFooter, SPXGalleryAssetsSectionFooterView::kIdentifier);
    auto self = std::static_pointer_cast<SPXGalleryAssetsViewController>(shared_from_this());
    grid->setDataSource(self);
    grid->setDelegate(self);
    view()->addSubview(grid);
    collectionView_ = grid;
    if (auto config = SPXGalleryConfigManager::currentConfig()) {
        // The bottom bars (attach, or stamp history) take their room under the grid.
        auto frame = grid->frame();
        if (config->canMultiSelect()) frame.size.height = view()->frame().size.height - 98;
        if (config->hasStampHistory()) frame.size.height = view()->frame().size.height - 53;
        // The frame must be final before setupMenuBar, which puts the bar at the grid's lower
        // edge. In a view 667 high with multiple selection the grid gets 667 - 98 = 569, and the
        // bar starts at y 569.
        grid->setFrame(frame);
        setupMenuBar();
    }
    if (dataController_->numberOfSections() == 0) startLoadingIndicator();
    updateListAvailability();
    // A viewer already on top of the stack: the next change record carries its photo's new index.
    std::shared_ptr<SPXAsset> shown;
    if (auto navigation = navigationController(); navigation && !navigation->viewControllers().empty())
        if (auto viewer = std::dynamic_pointer_cast<SPXGalleryPhotoViewController>(navigation->viewControllers().back()))
            shown = viewer->currentAsset();
    // Set before fetch(), so that the change record this fetch produces can already refer to the
    // photo being shown.
    dataController_->setCurrentAssetOnPhotoVC(shown);
    dataController_->fetch();
}

void SPXGalleryAssetsViewController::setupMenuBar() {
    auto config = SPXGalleryConfigManager::currentConfig();
    auto grid = collectionView();
    if (!config || !grid) return;
    auto self = std::static_pointer_cast<SPXGalleryAssetsViewController>(shared_from_this());
    // Builds one bar of the given style, puts it right under the grid and makes it the bar that
    // menuBar_ refers to. The style comes from the configuration below.
    auto place = [&](unsigned style) {
        auto bar = SPXGalleryAlbumMenuBar::create(view()->bounds(), style);
        auto frame = bar->frame();
        frame.origin.y = grid->frame().size.height;
        bar->setFrame(frame);
        bar->setGalleryImagePickerController(galleryImagePickerController());
        bar->setDelegate(std::static_pointer_cast<SPXGalleryAlbumMenuBarDelegate>(self));
        view()->addSubview(bar);
        menuBar_ = bar;
        return bar;
    };
    // A null photo asks for the present count without pointing at a toggled photo, here without
    // animation because the bar is just appearing.
    if (config->canMultiSelect()) place(SPXGalleryAlbumMenuBarStyleAttach)->updateBadgeWithToggledAsset_animated(nullptr, false);
    if (config->hasStampHistory()) place(SPXGalleryAlbumMenuBarStyleHistory);
}

void SPXGalleryAssetsViewController::galleryAlbumMenuBar_didChangeAssetThumbnail(SPXGalleryAlbumMenuBar&,
                                                                                const std::shared_ptr<SPXAsset>&) {
    // The marks follow the selection again: a photo the strip let go (one picked here, or one of
    // the collage's, which other objects of this grid show) is unticked.
    auto manager = SPXGalleryAssetsSelectionManager::sharedInstance();
    for (std::size_t section = 0; section < dataController_->numberOfSections(); ++section) {
        for (std::size_t item = 0; item < dataController_->numberOfAssetsInsection(section); ++item) {
            auto asset = dataController_->assetAtIndexPath(
                IndexPath(static_cast<std::int64_t>(section), static_cast<std::int64_t>(item)));
            if (!asset || !asset->isSelected()) continue;
            // The flag is cleared first because fixStateOfAsset returns at once for a selected
            // photo and can only set the flag. Photos without a tick are skipped above, so this
            // pass can remove ticks but adds none.
            asset->setSelected(false);
            manager->fixStateOfAsset(asset);
        }
    }
    reloadData();
}

void SPXGalleryAssetsViewController::viewWillAppear(bool animated) {
    SPXGalleryBaseViewController::viewWillAppear(animated);
    updateListAvailability();
    // Changes from the data controller are ignored while this is set, so a screen that appears
    // again has to clear it before the fetch below.
    isClosing_ = false;
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden_animated(false, false);
    // The fast-scroll slider, made once on the first appearance.
    if (!slider_.lock()) {
        if (auto grid = collectionView()) {
            auto slider = KXSlider::initWithScrollView(grid);
            view()->addSubview(slider);
            slider_ = slider;
        }
    }
    // Paired with stopObserving in viewWillDisappear; the slider follows the grid only between
    // these two calls.
    if (auto slider = slider_.lock()) slider->startObserving();
    reloadData();
    dataController_->fetch();
    if (auto bar = menuBar()) {
        bar->setGalleryImagePickerController(galleryImagePickerController());
        bar->updateBadgeWithToggledAsset_animated(nullptr, false);
    }
    auto self = std::static_pointer_cast<SPXGalleryAssetsViewController>(shared_from_this());
    // Runs on a later turn of the main queue, after the reload above. During a first fetch it does
    // nothing, because scrollAfterFirstFetch sets the position then. The saved position is
    // restored first and indexPathToScroll_ handled second, so a requested photo wins over the
    // saved offset.
    platform::dispatch::DispatchQueue::main()->async([self] {
        if (self->isFirstFetch_) return;
        self->scrollToLastPosition();
        self->scrollToIndexPath();
    });
}

void SPXGalleryAssetsViewController::viewDidAppear(bool animated) {
    SPXGalleryBaseViewController::viewDidAppear(animated);
    // Preheating needs the view to be in a window, which updateCachedAssets checks, so it is tried
    // again once the screen has appeared.
    updateCachedAssets();
}

void SPXGalleryAssetsViewController::viewWillDisappear(bool animated) {
    SPXGalleryBaseViewController::viewWillDisappear(animated);
    if (auto slider = slider_.lock()) slider->stopObserving();
    auto lastInfo = SPXGalleryConfigManager::lastInfo();
    auto grid = collectionView();
    // A grid still loading, or not yet placed after its first fetch, has no offset worth keeping;
    // saving it would overwrite the real one from an earlier visit. The collection's identifier
    // below is saved in either case.
    if (grid && !isLoading() && !isFirstFetch_)
        lastInfo->saveScrollPosition_assetCollection(grid->contentOffset().y, *dataController_->assetCollection());
    lastInfo->setAssetCollectionLocalIdentifier(dataController_->assetCollection()->localIdentifier());
}

void SPXGalleryAssetsViewController::viewDidDisappear(bool animated) {
    SPXGalleryBaseViewController::viewDidDisappear(animated);
    updateListAvailability();
}

void SPXGalleryAssetsViewController::didMoveToParentViewController(const std::shared_ptr<platform::ui::ViewController>& parent) {
    SPXGalleryBaseViewController::didMoveToParentViewController(parent);
    updateListAvailability();
}

// True when the stack holds at least two screens: with an album list under this grid it is 2 > 1,
// with the grid alone it is false. The answer is stored, so it is worked out again at loading,
// appearing, disappearing and a change of parent.
void SPXGalleryAssetsViewController::updateListAvailability() {
    auto navigation = navigationController();
    listAvailable_ = navigation && navigation->viewControllers().size() > 1;
}

void SPXGalleryAssetsViewController::didReceiveMemoryWarning() {
    SPXGalleryBaseViewController::didReceiveMemoryWarning();
    resetCachedAssets();
}

void SPXGalleryAssetsViewController::close() {
    auto lastInfo = SPXGalleryConfigManager::lastInfo();
    lastInfo->resetAssetAndStateInfo();
    // Written after the reset, so that the thumbnails state is what remains for the next opening.
    lastInfo->setState(SPXGalleryViewStateThumbnails);
    SPXGalleryBaseViewController::close();
}

// ---- Reloading and revealing ----

void SPXGalleryAssetsViewController::reloadData() {
    // Reloads the grid now, or only notes the wish while a reload is held. Afterwards shownCounts_
    // holds the number of photos per section that the grid has just been given; isBatchApplicable
    // starts from these counts, so a reload that bypassed this method would make its sums wrong.
    auto grid = collectionView();
    if (!grid) return;
    if (isReloadHeld()) {
        holdReload();
        return;
    }
    grid->reloadData();
    reloadReserved_ = false;
    shownCounts_.clear();
    for (std::size_t s = 0; s < dataController_->numberOfSections(); ++s)
        shownCounts_.push_back(static_cast<std::int64_t>(dataController_->numberOfAssetsInsection(s)));
}

bool SPXGalleryAssetsViewController::isReloadHeld() const {
    auto grid = collectionView();
    // Two things hold a reload: a cell being pressed, between the highlight and unhighlight
    // callbacks, and a finger on the grid. Replacing cells at such a moment would disturb the
    // touch.
    return !allowsReload_ || (grid && grid->isTracking());
}

// Keeps the wish for a reload in reloadReserved_ and sees to its release. A pressed cell is
// released by its unhighlight callback, so no timer is needed for that; a finger on the grid is
// polled instead. heldReloadCheckScheduled_ limits this to one pending check, however many changes
// arrive meanwhile.
void SPXGalleryAssetsViewController::holdReload() {
    reloadReserved_ = true;
    auto grid = collectionView();
    if (heldReloadCheckScheduled_ || !grid || !grid->isTracking()) return;
    heldReloadCheckScheduled_ = true;
    std::weak_ptr<SPXGalleryAssetsViewController> weakSelf =
        std::static_pointer_cast<SPXGalleryAssetsViewController>(shared_from_this());
    platform::dispatch::DispatchQueue::main()->after(kHeldReloadCheckInterval, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        // Cleared before holdReload can be called again below; otherwise that call would return
        // early and the polling would end with the reload still waiting.
        self->heldReloadCheckScheduled_ = false;
        // Another reload may have run since the check was scheduled; reloadData clears the flag,
        // and nothing is left to do.
        if (!self->reloadReserved_) return;
        // Held again when the finger is still down.
        if (self->isReloadHeld())
            self->holdReload();
        else
            self->reloadView();
    });
}

bool SPXGalleryAssetsViewController::isVisibleScreen() const {
    auto navigation = navigationController();
    return navigation && navigation->topViewController().get() == this;
}

// Reloads, then makes the grid visible. The first time, with this screen on top of the stack, the
// reveal waits for a later turn of the main queue, where the grid is scrolled before it is shown,
// so the user does not see it jump. If the screen is not on top, isFirstFetch_ stays true and the
// first scroll is left for a later reload.
void SPXGalleryAssetsViewController::reloadView() {
    reloadData();
    auto grid = collectionView();
    if (!grid) return;
    if (isVisibleScreen() && isFirstFetch_) {
        std::weak_ptr<SPXGalleryAssetsViewController> weakSelf =
            std::static_pointer_cast<SPXGalleryAssetsViewController>(shared_from_this());
        platform::dispatch::DispatchQueue::main()->async([weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->stopLoadingIndicator();
            self->scrollAfterFirstFetch();
            if (auto grid = self->collectionView()) {
                grid->setAlpha(1);
                SPXGalleryViewUtil::addTransitionAnimationWithDuration_inView(0.2f, grid);
            }
            // Must precede updateCachedAssets, which does nothing while the first fetch is still
            // marked as open.
            self->isFirstFetch_ = false;
            self->updateCachedAssets();
        });
    } else {
        stopLoadingIndicator();
        grid->setAlpha(1);
    }
}

void SPXGalleryAssetsViewController::scrollAfterFirstFetch() {
    const float saved = SPXGalleryConfigManager::lastInfo()->scrollPositionOfAssetColletion(*dataController_->assetCollection());
    // A stored position of -1 is taken to mean that none was saved, so the grid starts at its
    // lower end; any other value is restored.
    if (saved == -1.0f) {
        scrollToBottom();
    } else {
        scrollToLastPosition();
    }
}

void SPXGalleryAssetsViewController::scrollToBottom() {
    auto grid = collectionView();
    if (!grid) return;
    // The content size is only right after layout, so a pending reload is laid out first. With
    // content 2000 high in a frame of 569 the offset becomes 1431; content that fits its frame is
    // left where it is.
    grid->layoutIfNeeded();
    const auto content = grid->contentSize();
    const auto frame = grid->frame();
    if (content.height > frame.size.height) grid->setContentOffset({0, content.height - frame.size.height});
}

void SPXGalleryAssetsViewController::scrollToLastPosition() {
    auto grid = collectionView();
    if (!grid) return;
    const float saved = SPXGalleryConfigManager::lastInfo()->scrollPositionOfAssetColletion(*dataController_->assetCollection());
    grid->layoutIfNeeded();
    const float maximum = grid->contentSize().height - grid->frame().size.height;
    // Photos may have gone since the position was saved, so it is limited to what can be scrolled
    // now. Saved 1800 with content 2000 and frame 569 gives 1431. With content 300 the maximum is
    // -269, and the lower limit, the negative top inset, takes over: 0 without an inset.
    grid->setContentOffset({0, std::max(std::min(saved, maximum), -grid->contentInset().top)});
}

void SPXGalleryAssetsViewController::scrollToIndexPath() {
    auto grid = collectionView();
    if (grid && indexPathToScroll_) {
        const auto visible = grid->indexPathsForVisibleItems();
        // A photo already on screen does not move the grid. The request is cleared below in either
        // case, so it acts once and does not pull the grid back at the next appearance.
        if (std::find(visible.begin(), visible.end(), *indexPathToScroll_) == visible.end())
            grid->scrollToItemAtIndexPath_atScrollPosition_animated(
                *indexPathToScroll_, platform::ui::kCollectionViewScrollPositionCenteredVertically, false);
    }
    indexPathToScroll_.reset();
}

// ---- Data controller ----

void SPXGalleryAssetsViewController::assetsDataControllerWillChangeAssets() {
    // Asked before the change is applied: a grid that had no sections treats what comes now as its
    // first photos and goes through the hidden reload and reveal again.
    if (dataController_->numberOfSections() == 0) isFirstFetch_ = true;
}

bool SPXGalleryAssetsViewController::isBatchApplicable(const SPXAssetsChange& change) const {
    // Tells whether a change can be played as a batch. A collection view needs the old counts,
    // less the removals, plus the insertions, to equal what its data source reports afterwards.
    // Without recorded counts there is no starting point, and a grid that has become empty takes
    // the full reload.
    if (shownCounts_.empty() || dataController_->numberOfAssets() == 0) return false;
    // The counts the batch would leave must be the data controller's.
    std::vector<std::int64_t> kept;
    for (std::size_t s = 0; s < shownCounts_.size(); ++s) {
        // Removed positions count in the old numbering, inserted ones in the new. Example: shown
        // 10 and 4, section 1 removed, two photos removed from section 0, a section inserted at 0
        // and one photo inserted in section 1. kept is 8, 1 + 1 gives the two sections, and new
        // section 1 must hold 8 + 1 = 9.
        if (change.removedIndexSet.count(static_cast<std::int64_t>(s))) continue;
        std::int64_t count = shownCounts_[s];
        for (const auto& path : change.removedIndexPaths)
            if (path.section() == static_cast<std::int64_t>(s)) --count;
        kept.push_back(count);
    }
    const std::size_t sections = dataController_->numberOfSections();
    if (kept.size() + change.insertedIndexSet.size() != sections) return false;
    std::size_t next = 0;
    for (std::size_t s = 0; s < sections; ++s) {
        const auto actual = static_cast<std::int64_t>(dataController_->numberOfAssetsInsection(s));
        // An inserted section has no old count to compare with, so it is passed over without using
        // up an entry of kept; that keeps next in line with the surviving sections.
        if (change.insertedIndexSet.count(static_cast<std::int64_t>(s))) continue;
        std::int64_t expected = kept[next++];
        for (const auto& path : change.insertedIndexPaths)
            if (path.section() == static_cast<std::int64_t>(s)) ++expected;
        if (expected != actual) return false;
    }
    return true;
}

void SPXGalleryAssetsViewController::assetsDataControllerDidChangeAssetsWithInfo(const std::shared_ptr<SPXAssetsChange>& change) {
    if (isClosing_) return;
    // The preheated band was worked out for the old photos at the old positions, so it is dropped
    // before the grid changes.
    resetCachedAssets();
    std::shared_ptr<SPXGalleryPhotoViewController> viewer;
    if (auto navigation = navigationController(); navigation && !navigation->viewControllers().empty())
        viewer = std::dynamic_pointer_cast<SPXGalleryPhotoViewController>(navigation->viewControllers().back());
    if (auto grid = collectionView()) {
        if (!isVisibleScreen()) {
            // Under a viewer the grid follows at once; otherwise its next appearance reloads.
            if (viewer) reloadView();
        } else if (isReloadHeld()) {
            holdReload();
        } else if (isFirstFetch_) {
            reloadView();
        } else if (change && change->hasChanges() && isBatchApplicable(*change)) {
            std::weak_ptr<SPXGalleryAssetsViewController> weakSelf =
                std::static_pointer_cast<SPXGalleryAssetsViewController>(shared_from_this());
            // The updates block borrows the locals by reference and so must run before this call
            // returns. The completion may come later and therefore holds only a weak pointer; its
            // reload gives the cells their index paths afresh after photos have shifted.
            grid->performBatchUpdates_completion(
                [&] {
                    if (!change->removedIndexSet.empty()) grid->deleteSections(change->removedIndexSet);
                    if (!change->insertedIndexSet.empty()) grid->insertSections(change->insertedIndexSet);
                    if (!change->changedIndexSet.empty()) grid->reloadSections(change->changedIndexSet);
                    if (!change->removedIndexPaths.empty()) grid->deleteItemsAtIndexPaths(change->removedIndexPaths);
                    if (!change->insertedIndexPaths.empty()) grid->insertItemsAtIndexPaths(change->insertedIndexPaths);
                    if (!change->changedIndexPaths.empty()) grid->reloadItemsAtIndexPaths(change->changedIndexPaths);
                },
                [weakSelf](bool) {
                    if (auto self = weakSelf.lock()) self->reloadData();
                });
            reloadReserved_ = false;
            // Taken down at once rather than left to the completion: a further change arriving
            // before it has to be checked against the counts this batch leaves.
            shownCounts_.clear();
            for (std::size_t s = 0; s < dataController_->numberOfSections(); ++s)
                shownCounts_.push_back(static_cast<std::int64_t>(dataController_->numberOfAssetsInsection(s)));
        } else {
            reloadView();
        }
    }
    // The bottom bar counts what is still picked.
    if (auto bar = menuBar()) bar->updateBadgeWithToggledAsset_animated(nullptr, false);
    // A viewer over this grid follows the change: a preview moves onto the album's photos.
    if (viewer) {
        if (viewer->isPreviewStatus()) {
            // Without a change record the viewer is told kNotFound as the index. A viewer that is
            // no preview is refreshed below only if it reads from this very data controller; one
            // showing other photos is left alone.
            viewer->changeDataSource_withNewIndex(std::make_shared<SPXGalleryPhotoViewAssetsDataSource>(dataController_),
                                                  change ? change->newIndexOfCurrentAsset : SPXAssetsChange::kNotFound);
        } else if (auto assets = std::dynamic_pointer_cast<SPXGalleryPhotoViewAssetsDataSource>(viewer->dataSource());
                   assets && assets->dataController() == dataController_) {
            viewer->reloadAfterChangingAssets();
        }
    }
}

bool SPXGalleryAssetsViewController::isAssetListAvailable() { return listAvailable_; }

// ---- Selection ----

void SPXGalleryAssetsViewController::toggleCheck(SPXGalleryAssetCell* cell, const IndexPath& indexPath) {
    auto asset = dataController_->assetAtIndexPath(indexPath);
    didClickWithAreaId_action(tapsyAreaId(), "phototmb");
    std::weak_ptr<SPXGalleryAssetsViewController> weakSelf =
        std::static_pointer_cast<SPXGalleryAssetsViewController>(shared_from_this());
    // A photo not judged yet is ticked once its verdict arrives: the box then shows it on
    // whichever cell shows the photo by then.
    SPXGalleryAssetsSelectionManager::sharedInstance()->toggleSelectionOfAsset_fromPicker(
        asset, galleryImagePickerController().get(), [weakSelf, asset](bool) {
            auto self = weakSelf.lock();
            if (!self || !asset) return;
            if (auto grid = self->collectionView()) {
                for (const auto& visible : grid->visibleCells()) {
                    auto shown = std::dynamic_pointer_cast<SPXGalleryAssetCell>(visible);
                    if (shown && shown->asset() == asset && shown->checkButton())
                        shown->checkButton()->setSelected_animated(asset->isSelected(), true);
                }
            }
            if (auto bar = self->menuBar()) bar->updateBadgeWithToggledAsset_animated(asset, true);
        });
    // The box pops to the photo's resulting state; at the maximum nothing changes and nothing plays.
    if (cell && cell->checkButton() && asset) cell->checkButton()->setSelected_animated(asset->isSelected(), true);
    if (auto bar = menuBar()) bar->updateBadgeWithToggledAsset_animated(asset, true);
    // Remembered even when nothing was ticked; collectionView_didSelectItemAtIndexPath uses the
    // time and the position to recognise a run of quick checks.
    lastSelectTime_ = now();
    lastSelectIndexPath_ = indexPath;
}

void SPXGalleryAssetsViewController::assetCellDidTapCheckButton_atIndexPath(SPXGalleryAssetCell& cell,
                                                                           const IndexPath& indexPath) {
    toggleCheck(&cell, indexPath);
}

// ---- Collection view ----

std::optional<std::int64_t> SPXGalleryAssetsViewController::numberOfSectionsInCollectionView(platform::ui::CollectionView&) {
    // At least one section is reported even without photos, because the footer that fills an empty
    // grid needs a section to belong to.
    return static_cast<std::int64_t>(std::max<std::size_t>(1, dataController_->numberOfSections()));
}

std::int64_t SPXGalleryAssetsViewController::collectionView_numberOfItemsInSection(platform::ui::CollectionView&,
                                                                                   std::int64_t section) {
    // The section reported for an empty collection does not exist in the data controller, so it
    // must not be asked about it.
    if (dataController_->numberOfSections() == 0) return 0;
    return static_cast<std::int64_t>(dataController_->numberOfAssetsInsection(static_cast<std::size_t>(section)));
}

std::shared_ptr<platform::ui::CollectionViewCell> SPXGalleryAssetsViewController::collectionView_cellForItemAtIndexPath(
    platform::ui::CollectionView& view, const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<SPXGalleryAssetCell>(
        view.dequeueReusableCellWithReuseIdentifier_forIndexPath(SPXGalleryAssetCell::kIdentifier, indexPath));
    if (!cell) return nullptr;
    cell->setDelegate(std::static_pointer_cast<SPXGalleryAssetsViewController>(shared_from_this()));
    auto asset = dataController_->assetAtIndexPath(indexPath);
    // The cell takes its photo and index path before the image is requested. The answer carries
    // the same path, since by then the cell may have been reused for another photo.
    cell->updateWithAsset_atIndexPath(asset, indexPath);
    if (asset && asset->originalAsset()) {
        ++thumbnailRequests_;
        std::weak_ptr<SPXGalleryAssetCell> weakCell = cell;
        platform::photos::ImageRequestOptions options;
        cachingImageManager_->requestImageForAsset_targetSize_contentMode_options_resultHandler(
            *asset->originalAsset(), SPXGalleryAssetsLayout::thumbnailPixelSize(),
            platform::photos::ImageContentMode::AspectFill, options,
            [weakCell, indexPath, photo = asset->originalAsset()](std::shared_ptr<platform::graphics::Image> image,
                                                                   const platform::foundation::Dictionary& info) {
                // What the grid learns of the photo spares a pick its own decode.
                SPXGalleryHelper::recordOpenAnswer(photo, image, info);
                auto cell = weakCell.lock();
                if (!cell) return;
                if (SPXGalleryHelper::isCannotBeOpenedAnswer(image, info)) {
                    cell->showCannotBeOpened_atIndexPath(indexPath);
                    return;
                }
                cell->updateThumbnail_atIndexPath(image, indexPath);
            });
    }
    return cell;
}

std::shared_ptr<platform::ui::CollectionReusableView>
SPXGalleryAssetsViewController::collectionView_viewForSupplementaryElementOfKind_atIndexPath(
    platform::ui::CollectionView& view, const std::string& kind, const IndexPath& indexPath) {
    if (kind == platform::ui::kCollectionElementKindSectionHeader) {
        auto header = std::dynamic_pointer_cast<SPXGalleryAssetsSectionHeaderView>(
            view.dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath(
                kind, SPXGalleryAssetsSectionHeaderView::kIdentifier, indexPath));
        if (header) header->updateWithInfo(dataController_->infoOfSection(static_cast<std::size_t>(indexPath.section())));
        return header;
    }
    // Any kind other than the section header ends up here. The footer shows the number of photos
    // in the whole collection, not in its section.
    auto footer = std::dynamic_pointer_cast<SPXGalleryAssetsSectionFooterView>(
        view.dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath(
            kind, SPXGalleryAssetsSectionFooterView::kIdentifier, indexPath));
    if (footer) footer->updateWithAssetsCount(dataController_->numberOfAssets());
    return footer;
}

std::optional<Size> SPXGalleryAssetsViewController::collectionView_layout_referenceSizeForHeaderInSection(
    platform::ui::CollectionView& view, platform::ui::CollectionViewLayout&, std::int64_t section) {
    // Only a moments section that has photos gets a header; a zero size means no header for the
    // others.
    if (!dataController_->isMoments() || dataController_->numberOfAssetsInsection(static_cast<std::size_t>(section)) == 0)
        return Size{0, 0};
    return Size{view.bounds().size.width, kHeaderHeight};
}

std::optional<Size> SPXGalleryAssetsViewController::collectionView_layout_referenceSizeForFooterInSection(
    platform::ui::CollectionView& view, platform::ui::CollectionViewLayout&, std::int64_t section) {
    // Counts sections as numberOfSectionsInCollectionView does, so the last one is found in an
    // empty grid too: with 3 sections it is section 2, with none it is section 0. Without photos
    // the footer takes the whole frame of the grid, otherwise its fixed height.
    const auto sections = static_cast<std::int64_t>(std::max<std::size_t>(1, dataController_->numberOfSections()));
    if (section != sections - 1) return Size{0, 0};
    if (dataController_->numberOfAssets() == 0) return view.frame().size;
    return Size{view.bounds().size.width, kFooterHeight};
}

bool SPXGalleryAssetsViewController::collectionView_shouldHighlightItemAtIndexPath(platform::ui::CollectionView&,
                                                                                  const IndexPath&) {
    // From the press until the unhighlight callback no reload may run, so the pressed cell stays
    // the one the tap is about.
    allowsReload_ = false;
    return true;
}

void SPXGalleryAssetsViewController::collectionView_didUnhighlightItemAtIndexPath(platform::ui::CollectionView&,
                                                                                 const IndexPath&) {
    allowsReload_ = true;
    // A reload asked for during the press was only noted, and nothing else would start it if no
    // finger check is pending, so it is made up for here.
    if (reloadReserved_) reloadView();
}

void SPXGalleryAssetsViewController::collectionView_didSelectItemAtIndexPath(platform::ui::CollectionView& view,
                                                                            const IndexPath& indexPath) {
    didClickWithAreaId_action(tapsyAreaId(), "phototmb");
    // Soon after a check, a tap on another photo is taken as a further check rather than a wish to
    // open it, which helps when many are ticked in a row. A tap on the same photo opens the
    // viewer, and 0 means nothing has been checked yet. toggleCheck renews the time, so the run
    // can go on.
    if (lastSelectTime_ != 0 && now() - lastSelectTime_ < kRapidCheckWindow && lastSelectIndexPath_ != indexPath) {
        toggleCheck(std::dynamic_pointer_cast<SPXGalleryAssetCell>(view.cellForItemAtIndexPath(indexPath)).get(), indexPath);
        return;
    }
    SPXGalleryPhotoViewController::showPhotoViewController(
        indexPath, std::make_shared<SPXGalleryPhotoViewAssetsDataSource>(dataController_),
        std::static_pointer_cast<platform::ui::ViewController>(shared_from_this()));
}

void SPXGalleryAssetsViewController::scrollViewDidScroll(platform::ui::ScrollView&) { updateCachedAssets(); }

// ---- Preheating ----

void SPXGalleryAssetsViewController::updateCachedAssets() {
    auto grid = collectionView();
    // Outside a window, or before the first scroll has settled the position, the bounds do not yet
    // say what the user will see, and preheating would load the wrong photos.
    if (!isViewLoaded() || !grid || !view()->window() || isFirstFetch_) return;
    auto update = preheatUpdate(previousPreheatRect_, grid->bounds());
    if (!update) return;
    auto photosIn = [&](const std::vector<Rect>& strips) {
        std::vector<IndexPath> paths;
        for (const auto& strip : strips)
            for (const auto& attributes : layout_->layoutAttributesForElementsInRect(strip))
                if (!attributes->representedElementKind()) paths.push_back(attributes->indexPath());
        return dataController_->originalAssetsAtIndexPaths(paths);
    };
    const auto added = photosIn(update->added);
    const auto removed = photosIn(update->removed);
    // Size, content mode and options have to match those of the cell requests, as the caching
    // manager can only serve a request like the one it prepared. The stop call needs the same
    // values to find what was started.
    const auto size = SPXGalleryAssetsLayout::thumbnailPixelSize();
    platform::photos::ImageRequestOptions options;
    if (!added.empty())
        cachingImageManager_->startCachingImagesForAssets_targetSize_contentMode_options(
            added, size, platform::photos::ImageContentMode::AspectFill, options);
    if (!removed.empty())
        cachingImageManager_->stopCachingImagesForAssets_targetSize_contentMode_options(
            removed, size, platform::photos::ImageContentMode::AspectFill, options);
    preheatRecords_.push_back({added.size(), removed.size()});
    // Moved only when an update was made, so small scrolls add up: with height 600, steps of 80
    // give 80 and 160 without effect, and at 240 the limit of 200 is passed.
    previousPreheatRect_ = update->band;
}

void SPXGalleryAssetsViewController::resetCachedAssets() {
    cachingImageManager_->stopCachingImagesForAllAssets();
    // Cleared together with the cache. If the old band stayed, the next update would take its
    // photos as still cached and prepare only the edges.
    previousPreheatRect_ = Rect();
}
