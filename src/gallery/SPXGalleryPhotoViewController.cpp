/*
 * Shows the photos of a data source full screen, one page per photo in a horizontally paging
 * scroll view. The scroll offset is the source of truth for position: the current index is
 * computed from it, and each scroll report re-tiles the visible pages, recycles the others and
 * refreshes title and check mark. Thumbnails are requested directly, while full-screen images go
 * through a serial queue whose jobs carry a generation number, so raising the counter cancels
 * those still waiting. Finished full-screen images are stored on the asset and handed to the main
 * queue, where the page is looked up again by index. Both ways out, back() and close(), cancel
 * that queue before releasing stored images.
 */
#include "gallery/SPXGalleryPhotoViewController.h"

#include <algorithm>
#include <cmath>

#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryAssetsViewController.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryErrorView.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryViewUtil.h"
#include "gallery/SPXGalleryImagePickerDelegate.h"
#include "gallery/SPXGalleryNumberFormatter.h"
#include "platform/foundation/Log.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "ui/SPXActivityHUD.h"

using platform::dispatch::DispatchQueue;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

// The constructor sets this on the viewer, and the click reports below read it back through
// tapsyAreaId().
constexpr const char* kAreaId = "pht";

}  // namespace

std::shared_ptr<SPXGalleryPhotoViewController> SPXGalleryPhotoViewController::initWithIndexPath_dataSource(
    const IndexPath& indexPath, DataSourcePtr dataSource) {
    auto viewer = std::make_shared<SPXGalleryPhotoViewController>();
    viewer->dataSource_ = std::move(dataSource);
    // The parameter has been moved from by now, so the lookup has to go through the member. If the
    // result is kNotFound, scrollToIndex ignores it and the view opens at offset zero.
    if (viewer->dataSource_) viewer->startIndex_ = viewer->dataSource_->indexOfAssetByIndexPath(indexPath);
    return viewer;
}

// Accepts either a navigation controller or a controller that sits inside one. With neither,
// nothing is pushed and the returned pointer is the only owner of the viewer.
std::shared_ptr<SPXGalleryPhotoViewController> SPXGalleryPhotoViewController::showPhotoViewController(
    const IndexPath& indexPath, DataSourcePtr dataSource, const std::shared_ptr<platform::ui::ViewController>& from,
    bool useCheckButton) {
    auto viewer = initWithIndexPath_dataSource(indexPath, std::move(dataSource));
    // setupNavigationBar reads this choice while the view loads, so it has to be set before the
    // push.
    viewer->setShouldUseCheckButton(useCheckButton);
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(from);
    if (!navigation && from) navigation = from->navigationController();
    if (navigation) navigation->pushViewController_animated(viewer, true);
    return viewer;
}

// The queue is serial, so full-screen loads run one after another in the order they were queued.
// The counter starts at zero and is compared with the value each job took along when it was
// queued.
SPXGalleryPhotoViewController::SPXGalleryPhotoViewController()
    : preloadQueue_(DispatchQueue::createSerial("gallery.photo.preload")),
      preloadGeneration_(std::make_shared<std::atomic<std::uint64_t>>(0)) {
    setTapsyAreaId(kAreaId);
}

// The asset belongs to the data source and can outlive the viewer, so the large image of the
// current photo is released here; cleanPreloader deliberately leaves that one alone.
SPXGalleryPhotoViewController::~SPXGalleryPhotoViewController() {
    ++*preloadGeneration_;
    if (pagingScrollView_) pagingScrollView_->setDelegate({});
    if (dataSource_ && dataSource_->numberOfSections() > 0)
        if (auto asset = dataSource_->assetAtIndex(currentIndex())) asset->setFullScreenImage(nullptr);
}

// Gives a fifth of the screen width, less 10 points, in pixels, with the height in the screen's
// own proportions. A 410 by 820 screen at scale 2 has a fifth of 80, which gives 160 by 320.
Size SPXGalleryPhotoViewController::thumbnailTargetSize() {
    const auto screen = platform::ui::Screen::mainScreen();
    const double w = screen->bounds().size.width, h = screen->bounds().size.height, s = screen->scale();
    const double fifth = (w - 10) / 5;
    return Size{static_cast<platform::graphics::CGFloat>(s * fifth), static_cast<platform::graphics::CGFloat>(s * h * fifth / w)};
}

// Converts the screen size from points to pixels: 400 by 800 at scale 2 asks for 800 by 1600.
// Requests use AspectFit, so the picture keeps its proportions within that box.
Size SPXGalleryPhotoViewController::fullScreenTargetSize() {
    const auto screen = platform::ui::Screen::mainScreen();
    return Size{screen->bounds().size.width * screen->scale(), screen->bounds().size.height * screen->scale()};
}

// Callbacks capture this and lock it when they run, so a pending load, tap or alert does not keep
// the viewer alive. It relies on shared_from_this, so it needs a viewer already owned by a
// shared_ptr and cannot be used in the constructor.
std::weak_ptr<SPXGalleryPhotoViewController> SPXGalleryPhotoViewController::weakSelf() {
    return std::static_pointer_cast<SPXGalleryPhotoViewController>(shared_from_this());
}

// ---- View ----

void SPXGalleryPhotoViewController::viewDidLoad() {
    SPXGalleryBaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color::black());
    pagingScrollView_ = std::make_shared<platform::ui::ScrollView>(view()->bounds());
    pagingScrollView_->setPagingEnabled(true);
    pagingScrollView_->setShowsHorizontalScrollIndicator(false);
    pagingScrollView_->setShowsVerticalScrollIndicator(false);
    pagingScrollView_->setBackgroundColor(Color::black());
    pagingScrollView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth |
                                           platform::ui::kViewAutoresizingFlexibleHeight);
    // From here on a change of offset may call back into tilePages before the bars exist; the
    // methods that update the bars therefore return early while they are null.
    pagingScrollView_->setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(
        std::static_pointer_cast<SPXGalleryPhotoViewController>(shared_from_this())));
    const auto bounds = currentBounds();
    const std::size_t count = dataSource_ ? dataSource_->numberOfAssets() : 0;
    // One page width per photo: 12 photos on a view 400 wide make a content width of 4800. This
    // must agree with frameForPageAtIndex, and is set again when the number of photos changes.
    pagingScrollView_->setContentSize(Size{bounds.size.width * count, bounds.size.height});
    view()->addSubview(pagingScrollView_);
    scrollToIndex(startIndex_);

    auto self = weakSelf();
    auto doubleTap = std::make_shared<platform::ui::TapGestureRecognizer>(
        weakTarget(), "onDoubleTapped:", [self](platform::ui::GestureRecognizer& recognizer) {
            if (auto viewer = self.lock()) viewer->onDoubleTapped(recognizer.locationInView(viewer->pagingScrollView_.get()));
        });
    doubleTap->setNumberOfTapsRequired(2);
    auto singleTap = std::make_shared<platform::ui::TapGestureRecognizer>(
        weakTarget(), "onSingleTapped:", [self](platform::ui::GestureRecognizer&) {
            if (auto viewer = self.lock()) viewer->onSingleTapped();
        });
    // Without this the first tap of a double tap would also count as a single tap and toggle the
    // bars.
    singleTap->requireGestureRecognizerToFail(doubleTap);
    pagingScrollView_->addGestureRecognizer(doubleTap);
    pagingScrollView_->addGestureRecognizer(singleTap);

    // Both bars are built before the first explicit tiling so that tilePages can fill in the
    // title, the check mark and the info button.
    setupNavigationBar();
    setupMenuBar();
    tilePages();

    auto swipe = std::make_shared<platform::ui::SwipeGestureRecognizer>(
        weakTarget(), "close", [self](platform::ui::GestureRecognizer&) {
            if (auto viewer = self.lock()) viewer->close();
        });
    swipe->setDirection(platform::ui::kSwipeGestureRecognizerDirectionDown);
    view()->addGestureRecognizer(swipe);
}

void SPXGalleryPhotoViewController::viewWillAppear(bool animated) {
    SPXGalleryBaseViewController::viewWillAppear(animated);
    platform::ui::Application::sharedApplication().setStatusBarHidden(true);
    // The viewer draws its own navigation bar, so the one of the navigation controller is hidden
    // each time the viewer is about to appear, not just on the first load.
    if (auto navigation = navigationController(); navigation && !navigation->isNavigationBarHidden())
        navigation->setNavigationBarHidden_animated(true, animated);
}

void SPXGalleryPhotoViewController::setupNavigationBar() {
    navigationBar_ = SPXGalleryPhotoNavigationBar::create(view()->bounds().size.width);
    view()->addSubview(navigationBar_);
    auto self = weakSelf();
    navigationBar_->leftButton()->addTarget_action_forControlEvents(
        weakTarget(), "back", [self](auto&&...) { if (auto viewer = self.lock()) viewer->back(); },
        platform::ui::kControlEventTouchUpInside);
    // The right button has three forms: it toggles the current photo when several can be picked
    // and the check button is wanted, is hidden when several can be picked without it, and closes
    // the viewer in single selection.
    auto config = SPXGalleryConfigManager::currentConfig();
    if (config && config->canMultiSelect()) {
        if (shouldUseCheckButton_) {
            navigationBar_->rightButton()->addTarget_action_forControlEvents(
                weakTarget(), "toggleCurrentAsset", [self](auto&&...) { if (auto viewer = self.lock()) viewer->toggleCurrentAsset(); },
                platform::ui::kControlEventTouchUpInside);
        } else {
            navigationBar_->rightButton()->setHidden(true);
        }
    } else {
        navigationBar_->rightButton()->addTarget_action_forControlEvents(
            weakTarget(), "close", [self](auto&&...) { if (auto viewer = self.lock()) viewer->close(); },
            platform::ui::kControlEventTouchUpInside);
    }
}

void SPXGalleryPhotoViewController::setupMenuBar() {
    // Decided once, by the photo shown when the view loads. Other code therefore checks
    // trashButton() for null before touching it.
    auto current = currentAsset();
    const bool canDelete = current && current->originalAsset() != nullptr;
    menuBar_ = SPXGalleryPhotoMenuBar::create(view()->bounds(), canDelete);
    auto self = weakSelf();
    // Connects a bar button to a member function and skips buttons the bar does not have. The
    // stored handler copies the weak pointer and the member pointer, since bind itself ends with
    // this method.
    auto bind = [&](const std::shared_ptr<platform::ui::Button>& button, const char* name, void (SPXGalleryPhotoViewController::*action)()) {
        if (!button) return;
        button->addTarget_action_forControlEvents(
            weakTarget(), name, [self, action](auto&&...) { if (auto viewer = self.lock()) ((*viewer).*action)(); },
            platform::ui::kControlEventTouchUpInside);
    };
    bind(menuBar_->infoButton(), "didTapInfoButton:", &SPXGalleryPhotoViewController::didTapInfoButton);
    bind(menuBar_->shareButton(), "didTapShareButton:", &SPXGalleryPhotoViewController::didTapShareButton);
    bind(menuBar_->trashButton(), "didTapTrashButton:", &SPXGalleryPhotoViewController::didTapTrashButton);
    bind(menuBar_->selectButton(), "didTapSelectButton:", &SPXGalleryPhotoViewController::didTapSelectButton);
    view()->addSubview(menuBar_);
    auto frame = menuBar_->frame();
    // Moves the bar to the bottom edge: a bar 50 high in a view 800 high gets y = 750.
    frame.origin.y = view()->bounds().size.height - frame.size.height;
    menuBar_->setFrame(frame);
    updateCheckedBadgeCountOfMenuEndView(false);
}

void SPXGalleryPhotoViewController::updateCheckedBadgeCountOfMenuEndView(bool animated) {
    if (menuBar_) menuBar_->updateBadgeAnimated(animated);
}

// ---- Geometry and tiling ----

Rect SPXGalleryPhotoViewController::currentBounds() const {
    // The origin of these bounds moves with the scroll offset, which is what tilePages measures.
    // Before the view loads the result is an empty rectangle, so code dividing by the width checks
    // it first.
    return pagingScrollView_ ? pagingScrollView_->bounds() : Rect();
}

Rect SPXGalleryPhotoViewController::frameForPageAtIndex(std::size_t index) const {
    const auto bounds = currentBounds();
    // Pages sit side by side without gaps, so page 3 at width 400 starts at x = 1200.
    return Rect(bounds.size.width * index, bounds.origin.y, bounds.size.width, bounds.size.height);
}

// Gives the page that covers most of the screen, or the start index until the scroll view exists.
// The result has no upper limit, so after photos are removed it can lie past the end until the
// reload corrects the offset.
std::size_t SPXGalleryPhotoViewController::currentIndex() const {
    if (!pagingScrollView_) return startIndex_;
    const double width = currentBounds().size.width;
    if (width <= 0) return 0;
    // Rounding switches the index halfway through a swipe: at width 400, offset 590 gives 1 and
    // offset 600 gives 2. A negative offset from pulling past the first page ends up as 0.
    const double index = std::round(pagingScrollView_->contentOffset().x / width);
    return index > 0 ? static_cast<std::size_t>(index) : 0;
}

std::shared_ptr<SPXAsset> SPXGalleryPhotoViewController::currentAsset() const {
    if (!dataSource_ || dataSource_->numberOfAssets() == 0) return nullptr;
    return dataSource_->assetAtIndex(currentIndex());
}

// Returns null when no page is tiled for the index. Late image results depend on that: a picture
// for a page already scrolled away finds nothing and is dropped.
SPXGalleryPhotoViewController::PagePtr SPXGalleryPhotoViewController::findPage(std::size_t index) const {
    for (const auto& page : visiblePages_)
        if (page->index() == index) return page;
    return nullptr;
}

SPXGalleryPhotoViewController::PagePtr SPXGalleryPhotoViewController::currentPage() const { return findPage(currentIndex()); }

// Preview mode is recognised by the type of the data source. It leaves the title unset, blocks
// deletion, and makes an empty reload show an error page instead of leaving the viewer.
bool SPXGalleryPhotoViewController::isPreviewStatus() const {
    return std::dynamic_pointer_cast<SPXGalleryPhotoViewPreviewDataSource>(dataSource_) != nullptr;
}

void SPXGalleryPhotoViewController::scrollToIndex(std::size_t index) {
    // Callers use kNotFound to mean "stay where you are".
    if (index == kNotFound || !pagingScrollView_) return;
    pagingScrollView_->setContentOffset(Point{index * currentBounds().size.width, 0});
}

void SPXGalleryPhotoViewController::setIndexPath(const IndexPath& indexPath) {
    if (!dataSource_) return;
    // Stored as well as scrolled to, because before the view loads scrollToIndex does nothing and
    // viewDidLoad takes the position from here.
    startIndex_ = dataSource_->indexOfAssetByIndexPath(indexPath);
    scrollToIndex(startIndex_);
}

void SPXGalleryPhotoViewController::tilePages() {
    if (!pagingScrollView_) return;
    const auto bounds = currentBounds();
    const double width = bounds.size.width;
    if (width <= 0) return;
    // Mid-swipe two pages are needed: with width 400 and offset 600 the bounds run from 600 to
    // 1000, so first is 1 and last is 2.
    long first = static_cast<long>(std::floor(bounds.minX() / width));
    // The right edge belongs to the next page, hence the minus one. At rest on page 1 the edge is
    // 800, and 799 / 400 gives 1; without it page 2 would be tiled while still off screen.
    long last = static_cast<long>(std::floor((bounds.maxX() - 1) / width));
    const std::size_t count = dataSource_ ? dataSource_->numberOfAssets() : 0;
    if (count > 0) {
        // Pulling beyond either end gives indexes such as -1 or the photo count, for which the
        // data source has no photo.
        first = std::max(first, 0L);
        last = std::min(last, static_cast<long>(count) - 1);
    } else {
        // With no photos the range shrinks to index 0: pages at other indexes are recycled, a page
        // already at 0 stays, and the count check in the loop below keeps new ones from being
        // made. That page is what an emptied preview uses for its error.
        first = last = 0;
    }
    std::vector<PagePtr> kept;
    for (const auto& page : visiblePages_) {
        if (static_cast<long>(page->index()) < first || static_cast<long>(page->index()) > last) {
            recycledPages_.push_back(page);
            page->removeFromSuperview();
        } else {
            kept.push_back(page);
        }
    }
    visiblePages_ = std::move(kept);
    for (long i = first; i <= last && count > 0; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (!findPage(index)) {
            PagePtr page;
            // Reusing a page that left the range keeps the number of page views near the number
            // visible at once, however many photos there are.
            if (!recycledPages_.empty()) {
                page = recycledPages_.back();
                recycledPages_.pop_back();
            } else {
                page = SPXGalleryPhotoScrollView::create(frameForPageAtIndex(index));
            }
            // Added to the list before it is configured, so findPage can already find it if
            // configuring leads to an image being delivered at once.
            visiblePages_.push_back(page);
            configurePage(page, index);
            pagingScrollView_->addSubview(page);
        }
        updateInfoButtonAtIndex(index);
    }
    // These two go by currentIndex() rather than by the tiled range, so during a swipe they change
    // at the halfway point.
    setupTitle();
    setupCheckedBox();
}

void SPXGalleryPhotoViewController::configurePage(const PagePtr& page, std::size_t index) {
    // A recycled page still carries its former index and frame. Both are replaced before the asset
    // is handed over, because image results are matched to pages by index. Callers must pass an
    // index the data source holds.
    page->setIndex(index);
    page->setFrame(frameForPageAtIndex(index));
    updateInfoButtonAtIndex(index);
    page->updateViewWithAsset_delegate_instantly(dataSource_->assetAtIndex(index),
                                                 std::static_pointer_cast<SPXGalleryPhotoScrollViewDelegate>(
                                                     std::static_pointer_cast<SPXGalleryPhotoViewController>(shared_from_this())),
                                                 true);
}

void SPXGalleryPhotoViewController::updateInfoButtonAtIndex(std::size_t index) {
    if (!menuBar_ || !dataSource_) return;
    auto asset = dataSource_->assetAtIndex(index);
    // An asset without a library original has nothing to show in the info panel, so the button is
    // disabled and dimmed for it.
    const bool hasLibraryAsset = asset && asset->originalAsset();
    menuBar_->infoButton()->setEnabled(hasLibraryAsset);
    menuBar_->infoButton()->setAlpha(hasLibraryAsset ? 1.0 : 0.5);
    // This only ever switches the trash button on; didTapTrashButton switches it off for the
    // duration of a deletion.
    if (hasLibraryAsset && menuBar_->trashButton()) {
        menuBar_->trashButton()->setEnabled(true);
        menuBar_->trashButton()->setAlpha(1.0);
    }
}

void SPXGalleryPhotoViewController::setupTitle() {
    if (!navigationBar_ || !dataSource_ || isPreviewStatus()) return;
    // Indexes count from zero and the title from one, so index 4 of 12 photos reads as 5 out of
    // 12.
    navigationBar_->indexLabel()->setText(
        SPXGalleryNumberFormatter::stringFromInteger(static_cast<long>(currentIndex() + 1)) + "/" +
        SPXGalleryNumberFormatter::stringFromInteger(static_cast<long>(dataSource_->numberOfAssets())));
}

void SPXGalleryPhotoViewController::setupCheckedBox() {
    auto asset = currentAsset();
    if (!asset || !navigationBar_) return;
    // The call may change the asset's selection state, so isSelected() is read again afterwards
    // for the button.
    if (asset->originalAsset() && !asset->isSelected())
        SPXGalleryAssetsSelectionManager::sharedInstance()->fixStateOfAsset(asset);
    navigationBar_->rightButton()->setSelected(asset->isSelected());
}

void SPXGalleryPhotoViewController::scrollViewDidScroll(platform::ui::ScrollView&) { tilePages(); }

// ---- Image loading ----

void SPXGalleryPhotoViewController::loadThumbnailImageAtIndex(std::size_t index) {
    auto asset = dataSource_ ? dataSource_->assetAtIndex(index) : nullptr;
    // Once the full-screen image is stored on the asset, a thumbnail has nothing to add.
    if (!asset || !asset->originalAsset() || asset->fullScreenImage()) return;
    auto self = weakSelf();
    platform::photos::ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
        *asset->originalAsset(), thumbnailTargetSize(), platform::photos::ImageContentMode::AspectFit,
        SPXAsset::defaultImageRequestOptions(), [self, asset, index](std::shared_ptr<platform::graphics::Image> image, const auto&) {
            auto viewer = self.lock();
            // Checked again on arrival, since the full-screen image may have come in meanwhile and
            // the thumbnail would replace it with a coarser picture.
            if (!viewer || !image || asset->fullScreenImage()) return;
            if (auto page = viewer->findPage(index)) page->displayThumbnailImage_atIndex(image, index);
        });
}

void SPXGalleryPhotoViewController::loadFullScreenImageAtIndex(std::size_t index) {
    // Taken at queueing time, not when the job runs; a cancel in between then makes the two values
    // differ.
    const auto generation = preloadGeneration_->load();
    // The photo is read here, on the main thread; the queue never waits on the main thread.
    auto asset = dataSource_ && index < dataSource_->numberOfAssets() ? dataSource_->assetAtIndex(index) : nullptr;
    auto self = weakSelf();
    // The job owns the asset but holds the viewer only weakly, so jobs still waiting do not
    // prolong its life. Once a job runs, the locked pointer keeps the viewer alive until the load
    // is done.
    preloadQueue_->async([self, asset, index, generation] {
        if (auto viewer = self.lock()) viewer->loadFullScreenImageOnBackground(asset, index, generation);
    });
}

void SPXGalleryPhotoViewController::loadFullScreenImageOnBackground(const std::shared_ptr<SPXAsset>& asset,
                                                                    std::size_t index, std::uint64_t generation) {
    if (generation != preloadGeneration_->load()) return;  // cancelled while queued
    if (!asset || !asset->originalAsset()) return;
    // A stored image skips the request but still goes through the main queue, so pages receive it
    // the same way in both cases.
    if (auto cached = asset->fullScreenImage()) {
        handOverFullScreenImage(cached, index);
        return;
    }
    // The handler captures by reference, so the request has to answer before this method returns.
    // Options that let it answer later would require copies of the asset pointer and the index.
    platform::photos::ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
        *asset->originalAsset(), fullScreenTargetSize(), platform::photos::ImageContentMode::AspectFit,
        SPXAsset::defaultImageRequestOptions(), [&](std::shared_ptr<platform::graphics::Image> image, const auto& info) {
            // Recorded before the null check so that failed answers are noted as well as good
            // ones.
            SPXGalleryHelper::recordOpenAnswer(asset->originalAsset(), image, info);
            if (!image) {
                // The file is there but its picture cannot be decoded: the page says so rather
                // than staying black.
                if (SPXGalleryHelper::isCannotBeOpenedAnswer(image, info)) handOverUnreadablePhoto(index);
                return;
            }
            // Stored before the hand-over: later loads of this photo are then served without a
            // request, and a thumbnail still under way stands down.
            asset->setFullScreenImage(image);
            handOverFullScreenImage(image, index);
        });
}

void SPXGalleryPhotoViewController::handOverUnreadablePhoto(std::size_t index) {
    auto self = weakSelf();
    // Pages are touched only on the main queue. The lookup waits until then too, because the user
    // may have scrolled on and the page may be gone or reused for another index.
    DispatchQueue::main()->async([self, index] {
        auto viewer = self.lock();
        if (!viewer) return;
        if (auto page = viewer->findPage(index)) page->showError(SPXGalleryErrorView::photoCannotBeOpenedError());
    });
}

void SPXGalleryPhotoViewController::handOverFullScreenImage(const std::shared_ptr<platform::graphics::Image>& image,
                                                            std::size_t index) {
    auto self = weakSelf();
    DispatchQueue::main()->async([self, image, index] {
        auto viewer = self.lock();
        if (!viewer) return;
        if (auto page = viewer->findPage(index)) page->displayFullScreenImageOnMainThread_atIndex(image, index);
    });
}

// Jobs queued with generation 4 are skipped once the counter reads 5, while loads queued
// afterwards carry 5 and run. A job already past its check runs to the end.
void SPXGalleryPhotoViewController::cancelPreloadQueue() { ++*preloadGeneration_; }

// An empty block on a serial queue returns only after the jobs queued before it have finished.
// Calling this from the preload queue itself would deadlock. Deliveries to the main queue may
// still be pending when it returns.
void SPXGalleryPhotoViewController::waitForPreloadQueue() { preloadQueue_->sync([] {}); }

void SPXGalleryPhotoViewController::preloadAssets(std::size_t index) {
    // Starts no load; it keeps track of which indexes may hold a large image and releases all but
    // the requested one. With {3, 4} recorded, index 5 makes the set {3, 4, 5}, then 3 and 4 are
    // emptied and {5} remains.
    if (index > 0) preloaderIndexSet_.insert(index - 1);
    preloaderIndexSet_.insert(index);
    // Iterates over a copy because emptyFullScreenImageAtIndex erases from the set, which would
    // invalidate the loop's iterator.
    const auto indexes = preloaderIndexSet_;
    for (auto other : indexes)
        if (other != index) emptyFullScreenImageAtIndex(other);
}

void SPXGalleryPhotoViewController::emptyFullScreenImageAtIndex(std::size_t index) {
    // Images of assets without a library original are kept, since loadFullScreenImageOnBackground
    // could not fetch them again.
    if (dataSource_ && index < dataSource_->numberOfAssets())
        if (auto asset = dataSource_->assetAtIndex(index); asset && asset->originalAsset()) asset->setFullScreenImage(nullptr);
    // Erased even if the index is now past the end, so entries from a longer list do not linger.
    preloaderIndexSet_.erase(index);
}

void SPXGalleryPhotoViewController::cleanPreloader() {
    const auto current = currentIndex();
    // A copy again, for the same reason as in preloadAssets. The current photo is skipped so that
    // the page on screen keeps its image while the viewer goes away; the destructor releases it.
    const auto indexes = preloaderIndexSet_;
    for (auto index : indexes)
        if (index != current) emptyFullScreenImageAtIndex(index);
}

// ---- Taps and bars ----

void SPXGalleryPhotoViewController::setMenuHidden(bool hidden) {
    // Uses alpha rather than the hidden flag so that the change can be animated by onSingleTapped.
    if (navigationBar_) navigationBar_->setAlpha(hidden ? 0.0 : 1.0);
    if (menuBar_) menuBar_->setAlpha(hidden ? 0.0 : 1.0);
    menuHidden_ = hidden;
}

void SPXGalleryPhotoViewController::onSingleTapped() {
    if (isClosing()) return;
    // Reapplies the present state first, so the fade starts from the alpha values that match the
    // flag.
    setMenuHidden(menuHidden_);
    // Worked out before the animation, because setMenuHidden overwrites the flag inside it.
    const bool hide = !menuHidden_;
    auto self = weakSelf();
    platform::ui::View::animateWithDuration_animations_completion(0.3, [self, hide] {
        if (auto viewer = self.lock()) viewer->setMenuHidden(hide);
    }, nullptr);
}

void SPXGalleryPhotoViewController::onDoubleTapped(Point pointInPagingView) {
    if (isClosing()) return;
    auto page = currentPage();
    if (!page) return;
    // The tap was measured in the paging view, whose coordinates span all pages, while the page
    // needs the point in its own.
    page->onDoubleTapped(page->convertPoint_fromView(pointInPagingView, pagingScrollView_.get()));
}

// ---- Actions ----

void SPXGalleryPhotoViewController::toggleCurrentAsset() {
    auto asset = currentAsset();
    if (!asset) return;
    // Reported before the toggle, so the name tells what the tap is about to do: a selected photo
    // reports the uncheck action.
    didClickWithAreaId_action(tapsyAreaId(), asset->isSelected() ? "uncheckbtn" : "checkbtn");
    auto self = weakSelf();
    // A photo not judged yet is ticked once its verdict arrives, shown if it is still the one on screen.
    SPXGalleryAssetsSelectionManager::sharedInstance()->toggleSelectionOfAsset_fromPicker(
        asset, galleryImagePickerController().get(), [self, asset](bool) {
            auto viewer = self.lock();
            if (!viewer) return;
            // The user may have swiped to another photo while waiting, and its check mark must not
            // take this asset's state. The badge counts the whole selection and is refreshed
            // either way.
            if (viewer->navigationBar_ && viewer->currentAsset() == asset)
                viewer->navigationBar_->updateCheckButtonSelected_Animated(asset->isSelected(), true);
            viewer->updateCheckedBadgeCountOfMenuEndView(true);
        });
    // Shows whatever state the toggle has left right now; the callback repeats the update when a
    // verdict comes later.
    if (navigationBar_) navigationBar_->updateCheckButtonSelected_Animated(asset->isSelected(), true);
    updateCheckedBadgeCountOfMenuEndView(true);
}

void SPXGalleryPhotoViewController::didTapSelectButton() {
    auto asset = currentAsset();
    if (!asset) return;
    SPXActivityHUD::showInView(view());
    auto manager = SPXGalleryAssetsSelectionManager::sharedInstance();
    auto config = SPXGalleryConfigManager::currentConfig();
    const bool multi = config && config->canMultiSelect();
    std::vector<std::shared_ptr<SPXAsset>> chosen;
    // In multiple selection this gathers the current picks plus those from an earlier collage. In
    // single selection the list stays empty, so the photo never counts as listed below.
    if (multi) {
        chosen = manager->selectedAssets();
        if (auto info = manager->collageInfo())
            chosen.insert(chosen.end(), info->prevSelectedAssets.begin(), info->prevSelectedAssets.end());
    }
    auto picker = galleryImagePickerController();
    auto self = weakSelf();
    // The last step, shared by the direct path and the verdict callback. It holds the viewer
    // weakly, as the verdict may arrive after the viewer is gone.
    const auto finish = [self] {
        auto viewer = self.lock();
        if (!viewer) return;
        viewer->didClickWithAreaId_action(viewer->tapsyAreaId(), "designbtn");
        // Finishing waits for a later turn of the main queue, so the picker is not torn down in
        // the middle of the tap handler or the manager's callback. If the manager does not finish
        // the picking, the viewer closes itself.
        DispatchQueue::main()->async([self] {
            auto viewer = self.lock();
            if (!viewer) return;
            auto picker = viewer->galleryImagePickerController();
            if (!SPXGalleryAssetsSelectionManager::sharedInstance()->finishPickingFromPicker(picker.get())) viewer->close();
        });
    };
    // When several photos can be picked and some already are, those are used as they stand and the
    // photo on screen is not added. Otherwise the photo on screen is picked first.
    if (!(multi && !manager->selectedAssets().empty())) {
        // The current selection is empty whenever this branch runs in multiple selection, so a
        // match here can only come from the earlier collage picks.
        const bool listed = std::any_of(chosen.begin(), chosen.end(), [&](const auto& other) { return other->isEqual(*asset); });
        // A photo not judged yet is used only once its verdict has arrived: the indicator stays
        // meanwhile, and a refusal takes it away.
        const bool accepted = manager->toggleSelectionOfAsset_fromPicker(asset, picker.get(), [finish, listed](bool taken) {
            if (taken || listed) finish();
            else SPXActivityHUD::dismiss();
        });
        // The verdict is still open: the callback above will either finish or remove the
        // indicator, so nothing more is done here.
        if (!accepted && manager->isJudgingAsset(*asset)) return;
        // Refused outright. A photo already listed passes on to finish() even so, because it was
        // accepted for the earlier collage.
        if (!accepted && !listed) {
            SPXActivityHUD::dismiss();
            return;
        }
    }
    finish();
}

void SPXGalleryPhotoViewController::didTapTrashButton() {
    auto asset = currentAsset();
    if (!asset || !asset->originalAsset() || isPreviewStatus()) return;
    didClickWithAreaId_action(tapsyAreaId(), "trashbtn");
    // Touches are ignored until the library answers, so the user cannot swipe away or delete again
    // meanwhile. Each call needs its matching end call in the completion.
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    if (menuBar_ && menuBar_->trashButton()) menuBar_->trashButton()->setEnabled(false);
    auto self = weakSelf();
    auto original = asset->originalAsset();
    platform::photos::PhotoLibrary::sharedPhotoLibrary()->performChanges_completionHandler(
        [original] { platform::photos::AssetChangeRequest::deleteAssets({original}); },
        [self, asset](bool success, const auto&) {
            DispatchQueue::main()->async([self, asset, success] {
                // Comes before the viewer is locked and before success is looked at; otherwise a
                // vanished viewer or a failed deletion would leave the whole application ignoring
                // touches.
                platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
                auto viewer = self.lock();
                if (!viewer) return;
                // Also done on failure, so the user can try again.
                if (viewer->menuBar_ && viewer->menuBar_->trashButton()) viewer->menuBar_->trashButton()->setEnabled(true);
                if (!success) return;
                // The photo leaves the list here by its identifier, once: the library's change
                // report may have come first (then it is gone already), and an index would then
                // name its neighbour.
                if (viewer->dataSource_ && viewer->dataSource_->canRemoveAssets()) viewer->dataSource_->removeAsset(asset);
                // The delegate hears of the deletion only after it succeeded and after the list
                // has dropped the photo.
                auto config = SPXGalleryConfigManager::currentConfig();
                if (auto delegate = config ? config->pickerDelegate() : nullptr)
                    delegate->galleryImagePickerController_didDeletePhotoFromImagePicker(
                        viewer->galleryImagePickerController().get(), asset);
            });
        });
}

void SPXGalleryPhotoViewController::didTapShareButton() {
    auto asset = currentAsset();
    if (!asset || !asset->originalAsset()) return;
    didClickWithAreaId_action(tapsyAreaId(), "sharebtn");
    SPXActivityHUD::showInView(view());
    auto self = weakSelf();
    SPXGalleryHelper::fullResolutionImageFromAsset_progressHandler_completionBlock(
        asset->originalAsset(),
        [](double p) {
            char text[16];
            std::snprintf(text, sizeof text, "%.0f%%", p * 100);
            // The block runs after this handler has returned and its character array is gone, so
            // the text is copied into a string. Progress 0.42 reads as 42%.
            std::string status = text;
            DispatchQueue::main()->async([status] { SPXActivityHUD::setStatus(status); });
        },
        [self](std::shared_ptr<platform::graphics::Image> image, const auto&) {
            DispatchQueue::main()->async([self, image] {
                // Dismissed before the viewer is locked, so the indicator goes away even if the
                // viewer no longer exists.
                SPXActivityHUD::dismiss();
                auto viewer = self.lock();
                if (!viewer) return;
                auto config = SPXGalleryConfigManager::currentConfig();
                if (auto delegate = config ? config->pickerDelegate() : nullptr)
                    delegate->galleryImagePickerController_shareImage(viewer->galleryImagePickerController().get(), image);
            });
        });
}

void SPXGalleryPhotoViewController::didTapInfoButton() {
    if (!currentAsset() || !currentAsset()->originalAsset()) return;
    // The panel is owned by the view it was added to and held here only weakly. While it is up,
    // further taps do not open a second one.
    if (infoView_.lock()) return;
    didClickWithAreaId_action(tapsyAreaId(), "infobtn");
    auto self = std::dynamic_pointer_cast<SPXGalleryBaseInfoViewDelegate>(shared_from_this());
    auto panel = SPXGalleryAssetInfoView::create(view()->bounds(), self, currentAsset(),
                                                 dataSource_ ? dataSource_->groupName() : std::nullopt);
    infoView_ = panel;
    view()->addSubview(panel);
    // Paging stops while the panel is open, so the photo behind it stays the one it describes.
    // photoInfoViewDidClose turns it on again.
    if (pagingScrollView_) pagingScrollView_->setScrollEnabled(false);
    panel->setFrame(view()->bounds());
    panel->show();
}

void SPXGalleryPhotoViewController::photoInfoViewDidClose() {
    if (auto panel = infoView_.lock()) panel->removeFromSuperview();
    infoView_.reset();
    if (pagingScrollView_) pagingScrollView_->setScrollEnabled(true);
}

void SPXGalleryPhotoViewController::back() {
    // Set first, so taps arriving during the closing animation are ignored by onSingleTapped and
    // onDoubleTapped.
    isClosing_ = true;
    didClickWithAreaId_action(tapsyAreaId(), "backbtn");
    // Lets the grid scroll to the photo last viewed. The grid is looked for in the second place of
    // the picker's stack; if something else is there, the cast gives null and the step is skipped.
    if (auto assets = std::dynamic_pointer_cast<SPXGalleryPhotoViewAssetsDataSource>(dataSource_)) {
        auto picker = galleryImagePickerController();
        if (picker && picker->viewControllers().size() > 1)
            if (auto grid = std::dynamic_pointer_cast<SPXGalleryAssetsViewController>(picker->viewControllers()[1]))
                grid->setIndexPathToScroll(assets->indexPathOfAssetAtIndex(currentIndex()));
    }
    // Cancelling comes first, otherwise loads still queued could store new images on assets that
    // cleanPreloader has just emptied.
    cancelPreloadQueue();
    cleanPreloader();
    auto navigation = navigationController();
    // Three ways out: pop when something lies beneath the viewer, dismiss the whole navigation
    // controller when the viewer is its root, or dismiss the viewer alone when it was presented
    // without one.
    if (navigation && navigation->viewControllers().size() > 1) {
        navigation->popViewControllerAnimated(true);
    } else if (navigation) {
        // The picker opened on the viewer: the whole window slides away to the left.
        SPXGalleryViewUtil::addLeftTransitionAnimationToWindowLayer({});
        // Not animated, because the window layer already carries the transition.
        if (auto presenter = navigation->presentingViewController())
            presenter->dismissViewControllerAnimated_completion(false);
    } else if (auto presenter = presentingViewController()) {
        presenter->dismissViewControllerAnimated_completion(true);
    }
}

void SPXGalleryPhotoViewController::close() {
    cancelPreloadQueue();
    cleanPreloader();
    auto lastInfo = SPXGalleryConfigManager::lastInfo();
    if (lastInfo && dataSource_) {
        lastInfo->setAsset(currentAsset());
        // Counts from the end of the list: with 10 photos, index 2 is stored as 7 and the last
        // photo as 0.
        lastInfo->setAssetIndex(static_cast<std::int32_t>(dataSource_->numberOfAssets()) - 1 -
                                static_cast<std::int32_t>(currentIndex()));
        lastInfo->setState(2);
    }
    // The base class does the actual closing, so the photo and its position are recorded before it
    // runs.
    SPXGalleryBaseViewController::close();
}

// ---- Data-source switching ----

void SPXGalleryPhotoViewController::changeDataSource_withNewIndex(DataSourcePtr dataSource, std::size_t index) {
    dataSource_ = std::move(dataSource);
    reloadAfterChangingAssetsWithNewIndex(index);
}

void SPXGalleryPhotoViewController::reloadAfterChangingAssetsWithNewIndex(std::size_t index) {
    if (!dataSource_) return;
    if (!pagingScrollView_) {
        // Not on screen yet (the grid under a preview can load first): the page the view opens on
        // is the new index, else the old one kept within the new photos.
        const std::size_t count = dataSource_->numberOfAssets();
        if (index != kNotFound) startIndex_ = index;
        // A start index of 7 with 5 new photos becomes 4, the last one.
        if (count > 0 && startIndex_ >= count) startIndex_ = count - 1;
        return;
    }
    if (dataSource_->numberOfSections() > 0 && dataSource_->numberOfAssets() > 0) {
        const auto bounds = currentBounds();
        // The content width must match the new count before any scrolling, as the offset is only
        // meaningful within it.
        pagingScrollView_->setContentSize(Size{bounds.size.width * dataSource_->numberOfAssets(), bounds.size.height});
        scrollToIndex(index);
        // The position is kept, but one past the new end (the last photo went) holds no page:
        // the photo before it, now the last, shows instead.
        const std::size_t count = dataSource_->numberOfAssets();
        // After deleting the last of 5 photos the offset still points at index 4 while the count
        // is 4, so the view moves to 3. This has to precede tilePages, which makes no page beyond
        // the count.
        if (currentIndex() >= count) scrollToIndex(count - 1);
        tilePages();
        // The page at the current position shows the photo now at its index; the same photo keeps its image.
        if (auto page = currentPage()) configurePage(page, currentIndex());
        updateCheckedBadgeCountOfMenuEndView(false);
        return;
    }
    // Nothing is left to show. A preview stays open and reports an error on its page, if it has
    // one, whereas the ordinary viewer leaves.
    if (isPreviewStatus()) {
        if (auto page = currentPage()) page->showError(platform::foundation::Error("SPXGalleryErrorDomain", -1));
        return;
    }
    // The remembered photo belongs to a list that is now empty, so it is forgotten before
    // returning to the previous screen.
    if (auto lastInfo = SPXGalleryConfigManager::lastInfo()) lastInfo->resetAssetAndStateInfo();
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
