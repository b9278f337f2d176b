/*
 * Drives the picker's full-screen photo viewer: a paging scroll view over a data source's photos,
 * with bars above and below, an information panel and deletion. A flat page index ties it
 * together, and the index arithmetic turns it into the section and row the data source wants.
 * Scrolling runs tilePages, which recycles pages and has configurePage fill them. The pages call
 * back through the delegate methods to load their neighbours on a background queue, whose results
 * return through the main queue. Going back drops the data source, so whatever reads it must run
 * before that.
 */
#include "gallery/legacy/KXPhotoViewController.h"

#include <filesystem>

#include "gallery/legacy/KXPhotoPagingScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetInfoView.h"
#include "gallery/legacy/KXAssetsViewController.h"
#include "gallery/legacy/KXAssetGroup.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXAssetsCell.h"
#include "gallery/legacy/KXConfig.h"
#include "gallery/legacy/KXCropPhotoDataSource.h"
#include "gallery/legacy/KXErrorView.h"
#include "gallery/legacy/KXImagePickerController.h"
#include "gallery/legacy/KXImagePickerDelegate.h"
#include "gallery/legacy/KXPreviewPhotoDataSource.h"
#include "gallery/legacy/KXUtility.h"
#include "gallery/legacy/KXViewUtil.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/photos/Asset.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/AssetRepresentation.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"

using platform::graphics::Rect;

std::shared_ptr<KXPhotoViewController> KXPhotoViewController::initWithSection_row_photoDataSource(
    std::int64_t section, std::int64_t row, std::shared_ptr<KXPhotoViewDataSource> dataSource) {
    auto viewer = std::make_shared<KXPhotoViewController>();
    viewer->photoDataSource_ = std::move(dataSource);
    // The data source must be stored before this, since indexBySection_row reads it and answers 0
    // without one.
    viewer->startIndex_ = static_cast<std::uint32_t>(viewer->indexBySection_row(section, row));
    viewer->preloadQueue_ = std::make_shared<platform::dispatch::OperationQueue>();
    // One operation at a time, so screen-sized images are decoded one after another rather than
    // several at once.
    viewer->preloadQueue_->setMaxConcurrentOperationCount(1);
    // The status bar changing its frame (a call in progress) lays an open panel out again.
    std::weak_ptr<KXPhotoViewController> weakViewer = viewer;
    // The observer holds the viewer weakly, both here and inside the animation, so a registered
    // notification cannot keep a closed viewer alive.
    viewer->statusBarObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        platform::ui::kUIApplicationWillChangeStatusBarFrameNotification, nullptr,
        [weakViewer](const platform::foundation::Notification&) {
            platform::ui::View::animateWithDuration_animations(0.35, [weakViewer] {
                if (auto self = weakViewer.lock()) self->updateTitlePositionWithStatusBarHeight();
            });
        });
    return viewer;
}

std::shared_ptr<KXPhotoViewController> KXPhotoViewController::initWithALAsset(
    std::shared_ptr<platform::photos::AssetsLibraryAsset> asset) {
    // A single asset is wrapped in a preview data source, whose type is what isPreviewStatus
    // tests, and it opens at section 0, row 0.
    auto viewer = initWithSection_row_photoDataSource(0, 0, std::make_shared<KXPreviewPhotoDataSource>(std::move(asset)));
    viewer->alAssetsGroupType_ = platform::photos::kAssetsGroupSavedPhotos;
    return viewer;
}

KXPhotoViewController::~KXPhotoViewController() {
    // Drops the loads that have not started. One already running holds the viewer weakly and finds
    // it gone when its result reaches the main thread.
    if (preloadQueue_) preloadQueue_->cancelAllOperations();
    // A deletion still running when the viewer goes must not leave the application deaf.
    if (ignoringTouches_) {
        // The application counts begin and end calls, so the begin must be matched here. The
        // delayed call cannot do it, because its weak reference to this viewer no longer locks.
        platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "endIgnoringTouchesForDeletion");
        platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
    }
}

// The mode is read from the data source's type rather than from a flag, so it turns false once the
// data source is dropped on going back.
bool KXPhotoViewController::isPreviewStatus() const {
    return std::dynamic_pointer_cast<KXPreviewPhotoDataSource>(photoDataSource_) != nullptr;
}

bool KXPhotoViewController::isTempImageMode() const {
    // The shot data source is a kind of the crop one.
    return std::dynamic_pointer_cast<KXCropPhotoDataSource>(photoDataSource_) != nullptr;
}

bool KXPhotoViewController::isVomoAlbumTempImageForAddingPhotos() const {
    return isTempImageMode() && isMultipleSelection();
}

// ---- Index arithmetic ----

std::int64_t KXPhotoViewController::indexBySection_row(std::int64_t section, std::int64_t row) const {
    if (!photoDataSource_ || section >= photoDataSource_->numberOfAssetSections()) return 0;
    std::int64_t index = row;
    for (std::int64_t s = 0; s < section; ++s) index += photoDataSource_->numberOfAssetsAtSection(s);
    return index;
}

// The inverse of indexBySection_row. On false (no data source, a negative index or one past the
// last photo) section and row keep the values the caller gave them.
bool KXPhotoViewController::getSection_row_forIndex(std::int64_t& section, std::int64_t& row, std::int64_t index) const {
    if (!photoDataSource_ || index < 0) return false;
    std::int64_t total = 0;
    for (std::int64_t s = 0; s < photoDataSource_->numberOfAssetSections(); ++s) {
        const std::int64_t count = photoDataSource_->numberOfAssetsAtSection(s);
        // The strict comparison steps over empty sections. With counts 3, 0, 5 and index 3, the
        // running total is 3 after section 0, section 1 fails on 3 + 0 > 3, and section 2 answers
        // with row 0.
        if (total + count > index) {
            section = s;
            row = index - total;
            return true;
        }
        total += count;
    }
    return false;
}

// Null for an index outside the data, which callers rely on: the preloader asks for the page after
// the last one without checking first.
std::shared_ptr<KXAsset> KXPhotoViewController::getAssetByIndex(std::int64_t index) const {
    std::int64_t section = 0, row = 0;
    if (!getSection_row_forIndex(section, row, index)) return nullptr;
    return photoDataSource_->assetWithSection_row(section, row);
}

std::int64_t KXPhotoViewController::numberOfPages() {
    if (!photoDataSource_) return 0;
    const std::int64_t n = photoDataSource_->numberOfAssets();
    // Until the source has loaded everything, a long library shows a fixed number of pages, so the
    // content size and tiling work with this count rather than the number of assets.
    if (n > kPartialPageCount && !photoDataSource_->isAssetsFullyLoaded()) return kPartialPageCount;
    return n;
}

// Before the view is loaded the answer is the page to start on. Afterwards it is the page nearest
// the scroll offset: at width 320 an offset of 470 is 1.47 and gives 1, while 500 is 1.56 and
// gives 2. Pulling past the left edge gives 0. The right edge is not clamped, so the index can lie
// one past the last page, where getAssetByIndex returns null.
std::uint32_t KXPhotoViewController::currentIndex() const {
    if (!pagingScrollView_) return startIndex_;
    const float width = pagingScrollView_->bounds().size.width;
    // A view without width has no pages to divide by; this keeps the division below from yielding
    // infinity or NaN.
    if (width <= 0) return 0;
    const float position = pagingScrollView_->contentOffset().x / width;
    return position < 0 ? 0 : static_cast<std::uint32_t>(std::lround(position));
}

// The position within the whole library, as shown to the user. While a long library is partly
// loaded its pages stand for the tail: if kPartialPageCount were 100, page 0 of 1000 assets would
// have display index 900 and the title 901/1000. Use currentIndex, not this, to find a page or an
// asset.
std::int64_t KXPhotoViewController::currentDisplayIndex() const {
    const std::int64_t index = currentIndex();
    if (photoDataSource_ && !photoDataSource_->isAssetsFullyLoaded())
        return photoDataSource_->numberOfAssets() + index - kPartialPageCount;
    return index;
}

std::string KXPhotoViewController::titleText() const {
    const std::int64_t n = photoDataSource_ ? photoDataSource_->numberOfAssets() : 0;
    return KXUtility::stringFromNumber(static_cast<double>(currentDisplayIndex() + 1)) + "/" +
           KXUtility::stringFromNumber(static_cast<double>(n));
}

// Pages lie edge to edge with no gap, so page 2 at width 320 starts at x = 640. currentIndex and
// tilePages divide by the same width and depend on this.
Rect KXPhotoViewController::frameForPageAtIndex(std::int64_t index) const {
    const auto bounds = pagingScrollView_->bounds();
    return Rect(bounds.size.width * index, 0, bounds.size.width, bounds.size.height);
}

// ---- Screen ----

void KXPhotoViewController::viewDidLoad() {
    KXBaseViewController::viewDidLoad();
    view()->setBackgroundColor(platform::graphics::Color::black());
    // shared_from_this needs the viewer to be owned by a shared_ptr already, as the init functions
    // arrange with make_shared.
    auto self = std::static_pointer_cast<KXPhotoViewController>(shared_from_this());
    pagingScrollView_ = std::make_shared<KXPhotoPagingScrollView>();
    pagingScrollView_->setFrame(view()->bounds());
    pagingScrollView_->setPagingEnabled(true);
    SPXSkinManager::setGalleryEndBackground(pagingScrollView_);
    pagingScrollView_->setShowsHorizontalScrollIndicator(false);
    pagingScrollView_->setShowsVerticalScrollIndicator(false);
    pagingScrollView_->setDelegate(self);
    pagingScrollView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth |
                                           platform::ui::kViewAutoresizingFlexibleHeight);
    // A vertical drag moves the page a little, so that the drag-down close can be measured.
    pagingScrollView_->setAlwaysBounceVertical(true);
    view()->addSubview(pagingScrollView_);
    // A double tap zooms the current page in or out around the tapped point.
    std::weak_ptr<KXPhotoViewController> weakViewer = self;
    auto doubleTap = std::make_shared<platform::ui::TapGestureRecognizer>(
        weak_from_this(), "onDoubleTapped:", [weakViewer](platform::ui::GestureRecognizer& recognizer) {
            auto viewer = weakViewer.lock();
            // Once the viewer is closing its data source may be gone, so a late double tap is
            // ignored.
            if (!viewer || viewer->isClosing_) return;
            auto page = viewer->pageForIndex(viewer->currentIndex());
            // The point is converted to the page's own coordinates, since the page zooms around
            // it. The recognizer sits on the paging view, whose coordinates span the pages side by
            // side.
            if (page) page->onDoubleTapped(recognizer.locationInView(page.get()));
        });
    doubleTap->setNumberOfTapsRequired(2);
    pagingScrollView_->addGestureRecognizer(doubleTap);
    // A single tap shows or hides the bars, once it is clear that no second tap follows.
    auto singleTap = std::make_shared<platform::ui::TapGestureRecognizer>(
        weak_from_this(), "onSingleTapped:", [weakViewer](platform::ui::GestureRecognizer&) {
            if (auto viewer = weakViewer.lock()) viewer->onSingleTapped();
        });
    // Without this, the first tap of a double tap would already toggle the bars.
    singleTap->requireGestureRecognizerToFail(doubleTap);
    pagingScrollView_->addGestureRecognizer(singleTap);
    const auto bounds = view()->bounds();
    // The content width has to exist before scrollToIndex moves to the starting page.
    pagingScrollView_->setContentSize({bounds.size.width * static_cast<float>(numberOfPages()), bounds.size.height});
    scrollToIndex(startIndex_);
    auto config = pickerConfig();
    topMenuBarView_ = KXEndTopMenuBarView::initWithFrame_delegate_multipleSelection(
        Rect(0, 0, bounds.size.width, KXEndTopMenuBarView::kHeight), self, isMultipleSelection(),
        !config || config->imageEndPresentStyle() == 0);
    // A preview has no list to go back to. showSection_row shows the button again, and
    // didSelectedSelectButton checks it before going back by itself.
    if (isPreviewStatus()) topMenuBarView_->leftButton()->setHidden(true);
    view()->addSubview(topMenuBarView_);
    // The configuration can name a replacement class for the bottom bar. The test after the
    // creation allows for no bar coming back, and the rest of the viewer checks the pointer too.
    const std::string barClass = config ? config->lastClassWithOriginalClassName("KXEndMenuBarView") : "KXEndMenuBarView";
    bottomMenuBarView_ = KXEndMenuBarView::make(
        barClass, Rect(0, bounds.size.height - KXEndMenuBarView::kHeight, bounds.size.width, KXEndMenuBarView::kHeight),
        isMultipleSelection(), self);
    if (bottomMenuBarView_) {
        // Without editing the information button sits in the bar. With editing the bar takes the
        // edit buttons, unless they are hidden, and the floating button further down takes over
        // the information.
        if (!config || !config->usingEdit()) bottomMenuBarView_->addInfoButton();
        else if (!config->hiddenEditMode()) bottomMenuBarView_->addEditButtons(bundleName());
        if (config && config->skipCrop()) bottomMenuBarView_->addShareButton();
        if (config && config->usingSendToVomoAlbum()) bottomMenuBarView_->addSendToVomoAlbumButton(bundleName());
        // Deleting needs the newer photo framework, a single pick, and an album to remove from.
        if (KXUtility::isIOS8EqualOrOver() && !isMultipleSelection() &&
            std::dynamic_pointer_cast<KXAssetsViewController>(photoDataSource_))
            bottomMenuBarView_->addTrashButton();
        view()->addSubview(bottomMenuBarView_);
        updateForCurrentLanuage();
        // In edit mode the bar carries the edit group, so the information button floats above it.
        if (config && config->usingEdit()) {
            const float barTop = bottomMenuBarView_->frame().origin.y;
            floatingInfoButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
            // A 31-point square, 7 from the left and 6 above the bar: with the bar's top at 430
            // the button starts at 393 and ends at 424.
            floatingInfoButton_->setFrame(Rect(7, barTop - 31 - 6, 31, 31));
            floatingInfoButton_->setImage_forState(SPXSkinManager::getGalleryEndIconInfoImage(),
                                                   platform::ui::kControlStateNormal);
            // Flexible top and right margins keep the button the same distance from the bottom
            // left corner when the view changes size.
            floatingInfoButton_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleTopMargin |
                                                     platform::ui::kViewAutoresizingFlexibleRightMargin);
            std::weak_ptr<KXPhotoViewController> weakSelf = std::static_pointer_cast<KXPhotoViewController>(shared_from_this());
            floatingInfoButton_->addTarget_action_forControlEvents(
                weakSelf, "didSelectedInfoButton:",
                [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
                    if (auto viewer = weakSelf.lock()) viewer->didSelectedInfoButton(static_cast<platform::ui::Button*>(&sender));
                },
                platform::ui::kControlEventTouchUpInside);
            view()->addSubview(floatingInfoButton_);
        }
    }
    // Tiling comes after the bars are made, because it also fills in the title and the check box.
    tilePages();
    // A quick downward swipe closes the picker, as the measured drag does.
    auto swipe = std::make_shared<platform::ui::SwipeGestureRecognizer>(
        weak_from_this(), "handleSwipeBottom:", [weakViewer](platform::ui::GestureRecognizer&) {
            if (auto viewer = weakViewer.lock()) viewer->handleSwipeBottom();
        });
    swipe->setDirection(platform::ui::kSwipeGestureRecognizerDirectionDown);
    view()->addGestureRecognizer(swipe);
}

// Works through alpha, which can fade, where a hidden flag would switch at once. menuHidden_ is
// set as soon as this runs, even inside an animation, so it tells where the bars are heading
// rather than what is on screen mid-fade.
void KXPhotoViewController::setMenuHidden(bool hidden) {
    const float alpha = hidden ? 0.0f : 1.0f;
    if (topMenuBarView_) topMenuBarView_->setAlpha(alpha);
    if (bottomMenuBarView_) bottomMenuBarView_->setAlpha(alpha);
    if (floatingInfoButton_) floatingInfoButton_->setAlpha(alpha);
    menuHidden_ = hidden;
}

void KXPhotoViewController::onSingleTapped() {
    if (isClosing_) return;
    // The bars are put exactly into the state recorded, then fade to the other one.
    setMenuHidden(menuHidden_);
    // Taken before the animation starts, since setMenuHidden overwrites menuHidden_ and a later
    // read would give the new state.
    const bool hide = !menuHidden_;
    std::weak_ptr<KXPhotoViewController> weakSelf = std::static_pointer_cast<KXPhotoViewController>(shared_from_this());
    platform::ui::View::animateWithDuration_animations(0.3, [weakSelf, hide] {
        if (auto self = weakSelf.lock()) self->setMenuHidden(hide);
    });
    auto config = pickerConfig();
    // The system status bar follows the bars only in the messenger set-up, and not where the
    // configuration keeps it hidden for good.
    if (!isVomoConfigLoaded() || !config || config->isStatusBarHiddenAlways()) return;
    platform::ui::View::animateWithDuration_animations_completion(
        0.3,
        [hide] {
            platform::ui::Application::sharedApplication().setStatusBarHidden_withAnimation(
                hide, platform::ui::StatusBarAnimation::Fade);
        },
        [weakSelf](bool) {
            auto self = weakSelf.lock();
            // The flag is read again at the end of the fade, because another tap may have hidden
            // the bars in the meantime.
            if (self && !self->menuHidden_) self->updateTitlePositionWithStatusBarHeight();
        });
}

void KXPhotoViewController::handleSwipeBottom() { handleCloseAction(); }

void KXPhotoViewController::reloadGalleryData() {
    KXBaseViewController::reloadGalleryData();
    if (!isDirty()) return;
    setIsDirty(false);
    // The data source can itself be a screen of the picker, in which case the reload is passed on
    // to it. The dirty flag is cleared first, so a repeated call stops at the test above.
    if (auto screen = std::dynamic_pointer_cast<KXBaseViewController>(photoDataSource_)) screen->reloadGalleryData();
}

// Releases the large images of the pages around the current one. The current one stays because it
// is still visible while the viewer closes. The data source must still be set, as the assets are
// found through it.
void KXPhotoViewController::cleanPreloader() {
    const std::int64_t current = currentIndex();
    for (std::int64_t index : preloaderIndexSet_)
        if (index != current) emptyFullScreenImageAtIndex(index);
}

// Picks the text key of the select button. Several picks give attach, send or select, depending on
// the messenger set-up and preview; a single pick gives edit when cropping is skipped, otherwise
// select.
std::string KXPhotoViewController::selectButtonTitleKey() const {
    auto config = pickerConfig();
    if (isMultipleSelection()) {
        if (!isVomoConfigLoaded()) return "gallery_attach";
        return config && config->usingPreview() ? "gallery_send" : "gallery_select";
    }
    // className is virtual, so a screen derived from this one answers with another name and gets
    // the plain confirming text.
    if (className() != "KXPhotoViewController") return "gallery_ok";
    return config && config->skipCrop() ? "gallery_edit" : "gallery_select";
}

void KXPhotoViewController::updateForCurrentLanuage() {
    if (bottomMenuBarView_) bottomMenuBarView_->setSelectTitle(localizedStringForKey(selectButtonTitleKey()));
}

void KXPhotoViewController::viewWillAppear(bool animated) {
    KXBaseViewController::viewWillAppear(animated);
    if (auto navigation = navigationController(); navigation && !navigation->isNavigationBarHidden())
        navigation->setNavigationBarHidden_animated(true, animated);
    // Selection may have changed while another screen was in front, so the check box and the count
    // are both brought up to date before the viewer shows.
    setupCheckedBox();
    if (auto library = assetsLibrary(); library && bottomMenuBarView_)
        bottomMenuBarView_->setCheckedBadgeCount_animated(static_cast<std::uint32_t>(library->selectedAssets().size()), false);
    fitPagesToBoundsIfNeeded();
}

void KXPhotoViewController::viewDidAppear(bool animated) {
    KXBaseViewController::viewDidAppear(animated);
    // Checked again because the bounds may get their final size only after viewWillAppear. It
    // costs little when nothing changed, since it returns when the widths agree.
    fitPagesToBoundsIfNeeded();
    // The viewer's status bar look, once the appearance has settled.
    platform::dispatch::DispatchQueue::main()->after(0.02, [] { SPXSkinManager::setGalleryEndStatusBar(); });
}

void KXPhotoViewController::viewForceLoad() {
    loadViewIfNeeded();
    // Tells the navigation delegate that this screen is about to show, without an actual push, so
    // that whatever it does on that event happens now.
    auto navigation = navigationController();
    if (auto delegate = navigation ? navigation->delegate() : nullptr)
        delegate->navigationController_willShowViewController_animated(*navigation, std::static_pointer_cast<platform::ui::ViewController>(shared_from_this()), false);
}

void KXPhotoViewController::scrollToIndex(std::uint32_t index) {
    // Before the view is loaded there is nothing to scroll, so the index is kept and viewDidLoad
    // scrolls to it.
    if (!pagingScrollView_) {
        startIndex_ = index;
        return;
    }
    pagingScrollView_->setContentOffset_animated({pagingScrollView_->bounds().size.width * index, 0}, false);
}

void KXPhotoViewController::setSection_assetIndex(std::int64_t section, std::int64_t row) {
    // The start index is stored as well as scrolled to, so currentIndex is right whether or not
    // the view is loaded.
    startIndex_ = static_cast<std::uint32_t>(indexBySection_row(section, row));
    scrollToIndex(startIndex_);
}

void KXPhotoViewController::showSection_row(std::int64_t section, std::int64_t row) {
    // The back button may have been hidden for a preview; a viewer opened on a given photo needs
    // it again.
    if (isViewLoaded() && topMenuBarView_) topMenuBarView_->leftButton()->setHidden(false);
    setSection_assetIndex(section, row);
    reloadData();
}

void KXPhotoViewController::reloadData() {
    if (!isViewLoaded()) return;
    // No page has index -1, so the next tilePages is sure to look at the information buttons
    // again, even when the viewer stays on the same page number with another photo.
    infoButtonIndex_ = -1;
    // With no photo left, for instance after the last one was deleted, the viewer leaves the way
    // the back button does. The handler does not use its button argument, so null is fine.
    if (numberOfPages() == 0) {
        didTapLeftButtonInMenuBar(nullptr);
        return;
    }
    const auto bounds = pagingScrollView_->bounds();
    pagingScrollView_->setContentSize({bounds.size.width * static_cast<float>(numberOfPages()), bounds.size.height});
    // Pages already visible are taken off too. tilePages skips an index that has a page, so
    // without this the old photos would stay on screen after the data changed.
    for (auto& [index, page] : visiblePages_) {
        page->removeFromSuperview();
        recycledPages_.push_back(page);
    }
    visiblePages_.clear();
    tilePages();
    setIsDirty(false);
}

// Sets up the current page again and leaves its neighbours alone. Recording the index for the
// information buttons spares tilePages a second look at the same photo.
void KXPhotoViewController::reloadCurrentImage() {
    const std::int64_t index = currentIndex();
    if (auto page = pageForIndex(index)) configurePage(page, index);
    infoButtonIndex_ = index;
    updateInfoButtonForAsset(getAssetByIndex(index));
}

// Null when the index has no page on screen. Background results depend on this, since the user may
// have scrolled on before they arrive.
std::shared_ptr<KXPhotoScrollView> KXPhotoViewController::pageForIndex(std::int64_t index) const {
    auto it = visiblePages_.find(index);
    return it == visiblePages_.end() ? nullptr : it->second;
}

// ---- Pages ----

void KXPhotoViewController::tilePages() {
    // Keeps exactly the pages that touch the visible strip: those outside go to the recycling
    // list, missing ones are taken from it or created. Running it again at the same offset changes
    // no page, so it can be called on each scroll step.
    if (!pagingScrollView_) return;
    const auto bounds = pagingScrollView_->bounds();
    const float width = bounds.size.width;
    const std::int64_t n = numberOfPages();
    std::int64_t first = 0, last = 0;
    if (n > 0 && width > 0) {
        first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(bounds.origin.x / width)));
        // The minus 1 keeps a resting page alone. At width 320 and offset 320 the last page is
        // floor(639 / 320) = 1, the same as the first; at offset 400 it is floor(719 / 320) = 2,
        // so pages 1 and 2 are laid out.
        last = std::min<std::int64_t>(n - 1, static_cast<std::int64_t>(std::floor((bounds.origin.x + width - 1) / width)));
    }
    for (auto it = visiblePages_.begin(); it != visiblePages_.end();) {
        // The test for n == 0 is needed because first and last are then both 0, which would keep
        // page 0 on screen with no photo behind it.
        if (it->first < first || it->first > last || n == 0) {
            it->second->removeFromSuperview();
            recycledPages_.push_back(it->second);
            it = visiblePages_.erase(it);
        } else {
            ++it;
        }
    }
    for (std::int64_t index = first; n > 0 && index <= last; ++index) {
        if (visiblePages_.count(index)) continue;
        std::shared_ptr<KXPhotoScrollView> page;
        if (!recycledPages_.empty()) {
            page = recycledPages_.back();
            recycledPages_.pop_back();
        } else {
            page = KXPhotoScrollView::initWithBundleName(bundleName());
        }
        // The page is registered before it is configured, because its set-up can call back into
        // the viewer and those methods, like the results of a load, find the page through this
        // map.
        visiblePages_[index] = page;
        pagingScrollView_->addSubview(page);
        configurePage(page, index);
    }
    setupTitle();
    setupCheckedBox();
    // The info buttons follow the photo on show (looked at once per page reached).
    if (static_cast<std::int64_t>(currentIndex()) != infoButtonIndex_) {
        infoButtonIndex_ = currentIndex();
        updateInfoButtonForAsset(getAssetByIndex(infoButtonIndex_));
    }
}

void KXPhotoViewController::showErrorOnPage(const std::shared_ptr<KXPhotoScrollView>& page) {
    page->showError_delegate(platform::foundation::Error(kKXErrorDomain, -1), {});
}

// Gives the error view only while it is showing. A recycled page may still own a hidden one, which
// does not count.
std::shared_ptr<KXErrorView> KXPhotoViewController::errorViewOfPage(std::int64_t index) const {
    auto page = pageForIndex(index);
    return page && page->errorView() && !page->errorView()->isHidden() ? page->errorView() : nullptr;
}

// Frame and index come before the set-up: the page fits its picture to its own size, and the index
// is what it passes back to the delegate methods.
void KXPhotoViewController::configurePage(const std::shared_ptr<KXPhotoScrollView>& page, std::int64_t index) {
    page->setFrame(frameForPageAtIndex(index));
    page->setTag(index);
    page->setIndex(static_cast<std::uint32_t>(index));
    auto asset = getAssetByIndex(index);
    // Two cases end here. With no asset the page is just cleared, as setting up a null image
    // removes what a recycled page showed. With a library record that lost its asset the error
    // view is laid over it as well.
    if (!asset || (asset->isAssetsLibraryAsset() && !asset->originalAsset())) {
        page->setupViewWithImage_delegate(nullptr, {});
        // The photo is gone from the library: the page's error view instead of a photo.
        if (asset) showErrorOnPage(page);
        return;
    }
    std::weak_ptr<KXPhotoViewController> self = std::static_pointer_cast<KXPhotoViewController>(shared_from_this());
    // The messenger skin shows the edited copy the edit store keeps, when there is one.
    if (isVomoConfigLoaded()) {
        // The edited copy goes in as a ready image, so the library's own picture is not requested
        // for this page here.
        if (auto edited = editedImageWithGalleryAsset(*asset)) {
            page->setupViewWithImage_delegate(edited, self);
            return;
        }
    }
    page->setupViewWithAsset_delegate_instantly(asset, self, true);
}

std::shared_ptr<platform::graphics::Image> KXPhotoViewController::editedImageWithGalleryAsset(const KXAsset& asset) const {
    auto library = assetsLibrary();
    if (!library) return nullptr;
    const auto path = library->editedFilePathForAssetURL_persistentID(asset.URL(), asset.groupPersistID());
    // Passing an error code makes exists report an unreadable path as missing instead of throwing,
    // and the page falls back to the library photo.
    std::error_code error;
    if (!path || path->empty() || !std::filesystem::exists(*path, error)) return nullptr;
    return platform::graphics::Image::imageWithContentsOfFile(*path);
}

void KXPhotoViewController::cancelPreloadQueue() {
    if (preloadQueue_) preloadQueue_->cancelAllOperations();
}

void KXPhotoViewController::startLoadingIndicator(std::uint32_t index) {
    // Pages partly scrolled in report their loading too, but there is one indicator for the whole
    // screen, so only the current page may turn it on or off.
    if (index == currentIndex()) startAnimatedLoadingIndicator(false);
}

void KXPhotoViewController::stopLoadingIndicator(std::uint32_t index) {
    if (index == currentIndex()) stopAnimatedLoadingIndicator();
}

// Loads one screen-sized image in the background and shows it if its page is still there. The
// image is kept on the asset, so a second request for the same photo skips the decoding and just
// displays it. Records without a library asset are left out here, as configurePage has shown their
// error.
void KXPhotoViewController::loadFullScreenImageAtIndex(std::uint32_t index) {
    auto asset = getAssetByIndex(index);
    if (!asset || (asset->isAssetsLibraryAsset() && !asset->originalAsset())) return;
    std::weak_ptr<KXPhotoViewController> weakSelf = std::static_pointer_cast<KXPhotoViewController>(shared_from_this());
    std::weak_ptr<KXAssetsLibrary> weakLibrary = assetsLibrary();
    // The viewer and the library are held weakly, so queued work does not prolong their lives. The
    // asset is held strongly because the load writes its result into it.
    preloadQueue_->addOperationWithBlock([weakSelf, weakLibrary, asset, index] {
        if (!asset->fullScreenImage()) {
            auto library = weakLibrary.lock();
            if (!asset->setFullScreenImageWithAssetLibrary(library.get())) {
                // No image: the photo may have been removed while shown; a look-up tells (and
                // leaves the record without an asset when it is gone).
                if (asset->originalAsset() && library) library->updateGalleryAsset(*asset);
                // Still in the library: its file is there but gives no picture. The page says
                // the photo cannot be opened rather than turning its spinner for ever.
                const bool unopenable = asset->originalAsset() && !SPXGalleryHelper::canOpenAsset(asset->originalAsset());
                // Views may be touched only on the main thread, so the outcome is worked out here
                // and just the flag is sent over.
                platform::dispatch::DispatchQueue::main()->async([weakSelf, index, unopenable] {
                    auto self = weakSelf.lock();
                    if (!self) return;
                    auto page = self->pageForIndex(index);
                    if (!page) return;
                    // A photo still in the library whose file cannot be opened gets its own
                    // message. The other failures, such as a removed photo, get the general error.
                    if (unopenable) page->showError_delegate(KXErrorView::photoCannotBeOpenedError(), {});
                    else self->showErrorOnPage(page);
                    self->stopLoadingIndicator(index);
                });
                return;
            }
        }
        // Keeps its own reference to the image, since emptyFullScreenImageAtIndex may clear the
        // asset's before the main thread gets to the display.
        auto image = asset->fullScreenImage();
        platform::dispatch::DispatchQueue::main()->async([weakSelf, index, image] {
            auto self = weakSelf.lock();
            if (!self) return;
            auto page = self->pageForIndex(index);
            // The page is looked up on arrival rather than captured, because by then it may have
            // been recycled for another photo. A page that carries no asset is left as it is.
            if (page && page->index() == index && page->asset()) page->displayFullImage(image);
        });
    });
}

// Keeps the images next to the current page and frees those further away. After page 5 the set
// holds 4 and 6; reaching page 6 adds 5 and 7, so 5 and 7 are loaded, 4 is emptied and 6 is
// skipped as the page itself. An index past the last photo does no harm, since both helpers return
// when there is no asset.
void KXPhotoViewController::preloadAssets(std::uint32_t page) {
    const std::int64_t index = page;
    if (index > 0) preloaderIndexSet_.insert(index - 1);
    preloaderIndexSet_.insert(index + 1);
    for (std::int64_t other : preloaderIndexSet_) {
        if (other == index) continue;
        if (other == index - 1 || other == index + 1) {
            loadFullScreenImageAtIndex(static_cast<std::uint32_t>(other));
        } else {
            emptyFullScreenImageAtIndex(other);
        }
    }
}

void KXPhotoViewController::emptyFullScreenImageAtIndex(std::int64_t index) {
    auto asset = getAssetByIndex(index);
    // Only records with a group identifier give up their images; the others keep what they hold. A
    // freed screen-sized image is loaded again when loadFullScreenImageAtIndex is next called for
    // it.
    if (!asset || !asset->groupPersistID() || asset->groupPersistID()->empty()) return;
    asset->setFullScreenImage(nullptr);
    asset->setThumbnailForEnd(nullptr);
}

void KXPhotoViewController::setupTitle() {
    if (!topMenuBarView_) return;
    const std::string text = titleText();
    // tilePages comes through here on each scroll step. Outside preview, comparing with the text
    // on show means the host hears of a move once per new position rather than once per step.
    if (text != topMenuBarView_->titleLabel()->text()) {
        auto config = pickerConfig();
        auto current = currentGalleryAsset();
        if (auto delegate = config ? config->imagePickerDelegate() : nullptr; delegate && (!isPreviewStatus() || (current && current->originalAsset())))
            delegate->kxImagePickerController_didMoveOnGalleryEnd_assetsCount(
                imagePickerController().get(), static_cast<std::int32_t>(currentDisplayIndex()),
                static_cast<std::int32_t>(photoDataSource_ ? photoDataSource_->numberOfAssets() : 0));
    }
    // A preview shows no counter, so its title is left blank.
    topMenuBarView_->setTitle(isPreviewStatus() ? std::string() : text);
}

void KXPhotoViewController::setupCheckedBox() {
    auto asset = currentGalleryAsset();
    if (!asset || !topMenuBarView_) return;
    // A record not marked as selected may be out of date, so the library is asked before the box
    // is drawn. Handed-in images have no library asset and keep their own mark.
    if (asset->originalAsset() && !asset->selected())
        if (auto library = assetsLibrary()) library->refreshSelectedState(*asset);
    if (isMultipleSelection()) topMenuBarView_->rightButton()->setSelected(asset->selected());
}

// ---- Actions ----

void KXPhotoViewController::didTapLeftButtonInMenuBar(platform::ui::Button*) {
    // Set first, so that taps arriving during the closing animation are ignored by the tap
    // handlers.
    isClosing_ = true;
    didClickWithAreaId_action(std::string("pht"), std::string("backbtn"));
    auto config = pickerConfig();
    if (!config || !config->isStatusBarHiddenAlways()) platform::ui::Application::sharedApplication().setStatusBarHidden(false);
    // The thumbnail list returns to the row of the photo just seen.
    std::int64_t section = 0, row = 0;
    if (auto thumbnails = std::dynamic_pointer_cast<KXThumbnailsViewController>(photoDataSource_);
        thumbnails && thumbnails->tableView() && getSection_row_forIndex(section, row, currentIndex())) {
        // The list shows several photos per table row: with 4 to a row, photo 10 of a section is
        // in table row 10 / 4 = 2. The orientation decides how many fit.
        const auto orientation = platform::ui::Application::sharedApplication().statusBarOrientation();
        thumbnails->setIndexPathToScroll(platform::ui::IndexPath::indexPathForRow_inSection(
            row / KXAssetsCell::imageCountPerCell(orientation), section));
    }
    // The queue is cancelled before the images are freed; the other way round, a waiting load
    // could fill one of them again.
    cancelPreloadQueue();
    cleanPreloader();
    auto self = shared_from_this();
    auto navigation = navigationController();
    // How to leave depends on how the viewer came up. Without a navigation controller it is
    // dismissed. On a stack of several screens it is popped, unless it is the presented root,
    // which is dismissed. As the only screen, the navigation controller around it is dismissed.
    if (!navigation) {
        if (auto presenting = presentingViewController()) presenting->dismissViewControllerAnimated_completion(true);
    } else if (navigation->viewControllers().size() > 1) {
        if (auto presenting = presentingViewController(); presenting && navigation->viewControllers().front() == self) {
            presenting->dismissViewControllerAnimated_completion(true);
        } else {
            navigation->popViewControllerAnimated(true);
        }
    } else if (auto presenting = navigation->presentingViewController()) {
        presenting->dismissViewControllerAnimated_completion(isVomoAlbumTempImageForAddingPhotos());
    }
    // Comes last, because the steps above still read the data source, including the test that
    // decides whether the dismissal is animated. Later calls see no photos and zero pages.
    photoDataSource_.reset();
}

void KXPhotoViewController::handleCloseAction() {
    if (closeRequested_) return;  // a drag and a swipe of one gesture close once
    closeRequested_ = true;
    auto config = pickerConfig();
    if (auto asset = currentGalleryAsset(); asset && config) {
        const std::int64_t n = photoDataSource_ ? photoDataSource_->numberOfAssets() : 0;
        config->setCurrentState(2);
        // The position is counted from the end, so 0 is the last photo: with 10 photos, page 9 is
        // stored as 0 and page 0 as 9.
        config->setCurrentIndex(static_cast<std::int32_t>(n - currentIndex() - 1));
        config->setCurrentAssetURL(asset->URL());
        // The saved photos group is stored as no URL at all; other groups are stored by their own
        // URL.
        if (auto group = photoDataSource_ ? photoDataSource_->assetGroup() : nullptr)
            config->setCurrentGroupURL(group->alAssetsGroupType() == platform::photos::kAssetsGroupSavedPhotos ? std::nullopt
                                                                                                              : group->URL());
    }
    cancel();
}

// In a single pick this button closes the picker. In a multiple pick it toggles the mark of the
// current photo, then updates the box and the count to match.
void KXPhotoViewController::didTapRightButtonInMenuBar(platform::ui::Button* sender) {
    if (!isMultipleSelection()) {
        handleCloseAction();
        return;
    }
    auto asset = currentGalleryAsset();
    if (!asset) return;
    auto library = assetsLibrary();
    if (isTempImageMode() || !library) {
        // A handed-in image: its size is the page's image, and the mark is the asset's own.
        if (auto page = pageForIndex(currentIndex()); page && page->imageView() && page->imageView()->image()) {
            const auto size = page->imageView()->image()->size();
            asset->setWidth(size.width);
            asset->setHeight(size.height);
        }
        if (!canSelectAsset(*asset)) return;
        asset->setSelected(!asset->selected());
    } else {
        if (!canSelectAsset(*asset)) return;
        // The library refuses when the limit is reached. Returning here leaves the box and the
        // count as they were, since nothing was selected.
        if (!library->toggleAssetSelection(asset)) {
            library->didReachMaxLimit(imagePickerController().get());
            return;
        }
    }
    // While the select button is held the box takes its state at once; otherwise it bounces.
    const bool animated = !(bottomMenuBarView_ && bottomMenuBarView_->selectButton() &&
                            bottomMenuBarView_->selectButton()->isHighlighted());
    // The sender may be null, in which case the selection still changes but no box is redrawn
    // here.
    if (sender) {
        auto button = std::static_pointer_cast<platform::ui::Button>(sender->shared_from_this());
        if (animated) KXViewUtil::animateCheckBox(button, asset->selected());
        else button->setSelected(asset->selected());
    }
    didClickWithAreaId_action(std::string("pht"), std::string(asset->selected() ? "checkbtn" : "uncheckbtn"));
    if (bottomMenuBarView_)
        bottomMenuBarView_->setCheckedBadgeCount_animated(
            static_cast<std::uint32_t>(library ? library->selectedAssets().size() : asset->selected() ? 1 : 0), animated);
}

void KXPhotoViewController::didSelectedSelectButton(platform::ui::Button*) {
    didClickWithAreaId_action(std::string("pht"), std::string("attachbtn"));
    // When the pick was not completed, the viewer goes back as if the back button had been tapped.
    // With that button hidden, as in a preview, it stays open.
    if (handOverSelection()) return;
    if (topMenuBarView_ && !topMenuBarView_->leftButton()->isHidden())
        topMenuBarView_->leftButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
}

// Hands the pick to the library and returns whether it was finished. In a multiple pick the
// current photo is added only when nothing is selected yet: with 3 photos marked, those 3 go and
// the one on show is not added. A single pick takes the photo on show.
bool KXPhotoViewController::handOverSelection() {
    setModalTransitionStyle(platform::ui::ModalTransitionStyle::CoverVertical);
    auto asset = currentGalleryAsset();
    auto library = assetsLibrary();
    if (!library) return false;
    if (isMultipleSelection()) {
        if (library->getCountOfSelectedAssets() == 0) {
            if (!asset || !canSelectAsset(*asset)) return false;
            library->toggleAssetSelection(asset);
        }
    } else {
        if (!asset || !canSelectAsset(*asset)) return false;
        library->toggleAssetSelection(asset);
    }
    return library->didFinishPicking(imagePickerController().get());
}

void KXPhotoViewController::didSelectSendToVomoAlbumButton(platform::ui::Button*) {
    didClickWithAreaId_action(std::string("pht"), std::string("albumbtn"));
    auto picker = imagePickerController();
    if (!picker) return;
    // Set while the pick is handed over, so the host reads where it goes.
    picker->setDidSelectedSendToVomoAlbum(true);
    // The mark is taken back when nothing was handed over, so that a later ordinary pick is not
    // sent to the album.
    if (!handOverSelection()) picker->setDidSelectedSendToVomoAlbum(false);
}

void KXPhotoViewController::didTapShareButton(platform::ui::Button*) {
    didClickWithAreaId_action(std::string("pht"), std::string("sharebtn"));
    auto asset = currentGalleryAsset();
    if (!asset || !asset->originalAsset()) return;
    auto representation = asset->originalAsset()->defaultRepresentation();
    // The full resolution bitmap comes as stored, not turned, so the orientation has to be passed
    // along for the image to appear upright.
    auto bitmap = representation->fullResolutionImage();
    // A photo whose picture cannot be decoded goes on without an image: the delegate tells why.
    auto image = bitmap ? platform::graphics::Image::imageWithCGImage(bitmap, KXUtility::mainScreenScale(),
                                                                      representation->orientation())
                        : nullptr;
    auto config = pickerConfig();
    if (auto delegate = config ? config->imagePickerDelegate() : nullptr)
        delegate->kxImagePickerController_shareImage(imagePickerController().get(), image);
}

void KXPhotoViewController::scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) {
    // The finger's starting point is measured in the screen's view, which stays put, and not in
    // the scroll view, whose coordinates move with the drag.
    downGestureStartPoint_ = scrollView.panGestureRecognizer()->locationInView(view().get());
    downGestureminX_ = view()->bounds().size.height;
    downGesturemaxX_ = 0;
}

void KXPhotoViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    // Tiling is off while the pages are being laid out for a new width, when offset and width do
    // not yet belong together.
    if (shouldTilePages_) tilePages();
    // Movement without a finger, such as the viewer setting the offset itself, must not count
    // towards the drag-down close.
    if (!scrollView.isDragging()) return;
    const auto p = scrollView.panGestureRecognizer()->locationInView(view().get());
    downGestureminX_ = std::min(downGestureminX_, p.x);
    downGesturemaxX_ = std::max(downGesturemaxX_, p.x);
    // Closes on a drag that is clearly downwards: more than 80 points down with less than 40 of
    // sideways spread over the whole drag. From y = 100 to 185 with x between 150 and 170 the drop
    // is 85 and the spread 20, so it closes; a spread of 60 would count as paging.
    if (downGesturemaxX_ - downGestureminX_ < 40 && p.y - downGestureStartPoint_.y > 80) handleCloseAction();
}

// ---- Rotation ----

void KXPhotoViewController::recordPagePosition(float width) {
    const float offset = pagingScrollView_->contentOffset().x;
    if (width <= 0) return;
    // Pulled past the left edge, the page stays 0 and the fraction goes negative: offset -32 at
    // width 320 gives -0.1.
    if (offset < 0) {
        firstVisiblePageIndexBeforeRotation_ = 0;
        percentScrolledIntoFirstVisiblePage_ = offset / width;
    } else {
        firstVisiblePageIndexBeforeRotation_ = static_cast<std::int32_t>(std::floor(offset / width));
        percentScrolledIntoFirstVisiblePage_ = (offset - width * static_cast<float>(firstVisiblePageIndexBeforeRotation_)) / width;
    }
}

// Lays the visible pages out for the present bounds and restores the recorded position. Page 2 and
// a fraction of 0.5 at a new width of 568 give an offset of 568 * 2.5 = 1420. recordPagePosition
// must have run before the width changed hands.
void KXPhotoViewController::layOutPagesAtRecordedPosition() {
    const auto bounds = pagingScrollView_->bounds();
    // The content is resized before the offset is set, so that the new offset falls within it.
    pagingScrollView_->setContentSize({bounds.size.width * static_cast<float>(numberOfPages()), bounds.size.height});
    for (const auto& [index, page] : visiblePages_) {
        page->setFrame(frameForPageAtIndex(index));
        // The zoom limits follow the new frame and the centring follows the zoom, so these three
        // calls keep this order.
        page->setMaxMinZoomScalesForCurrentBounds();
        page->centerImage();
    }
    const float x = bounds.size.width * (static_cast<float>(firstVisiblePageIndexBeforeRotation_) + percentScrolledIntoFirstVisiblePage_);
    if (!std::isfinite(x)) return;
    auto paging = std::dynamic_pointer_cast<KXPhotoPagingScrollView>(pagingScrollView_);
    // The paging view can be told to refuse offset changes. This one has to go through, so the
    // refusal is lifted for the single call and then put back.
    const bool refusing = paging && paging->disableSetContentOffset();
    if (refusing) paging->setDisableSetContentOffset(false);
    pagingScrollView_->setContentOffset_animated({x, 0}, false);
    if (refusing) paging->setDisableSetContentOffset(true);
}

void KXPhotoViewController::fitPagesToBoundsIfNeeded() {
    const auto pages = numberOfPages();
    if (!pagingScrollView_ || pages <= 0) return;
    // The width the pages were laid out for is worked back from the content: 5 pages in 1600
    // points means 320 each. If the bounds are now 568 wide, the layout is stale.
    const float laidOut = pagingScrollView_->contentSize().width / static_cast<float>(pages);
    // Half a point of tolerance absorbs float rounding, so a matching layout is not redone.
    if (std::fabs(laidOut - pagingScrollView_->bounds().size.width) < 0.5f) return;
    // Laid out for other bounds (loaded before the screen took its turned place).
    shouldTilePages_ = false;
    recordPagePosition(laidOut);
    layOutPagesAtRecordedPosition();
    shouldTilePages_ = true;
    // Tiling was off while the offset moved, so the pages for the restored position are brought in
    // now.
    tilePages();
}

void KXPhotoViewController::willRotateToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to,
                                                                     double duration) {
    KXBaseViewController::willRotateToInterfaceOrientation_duration(to, duration);
    if (!pagingScrollView_) return;
    // Stops tiling before the bounds turn. The old offset divided by the new width would point at
    // another page and swap the photos during the rotation.
    shouldTilePages_ = false;
    recordPagePosition(pagingScrollView_->bounds().size.width);
}

void KXPhotoViewController::willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to,
                                                                              double duration) {
    KXBaseViewController::willAnimateRotationToInterfaceOrientation_duration(to, duration);
    if (!pagingScrollView_) return;
    // The bounds have their turned size by now, so pages moved here take part in the rotation
    // animation.
    layOutPagesAtRecordedPosition();
    shouldTilePages_ = true;
    updateTitlePositionWithStatusBarHeight();
}

void KXPhotoViewController::didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) {
    KXBaseViewController::didRotateFromInterfaceOrientation(from);
    if (pagingScrollView_) tilePages();
}

// ---- Information panel ----

bool KXPhotoViewController::hasInfo(const std::shared_ptr<KXAsset>& asset) const {
    auto size = [](const KXAsset& item) {
        auto original = item.originalAsset();
        auto representation = original ? original->defaultRepresentation() : nullptr;
        return representation ? representation->size() : 0;
    };
    if (!asset) return false;
    // The second look-up in the library is made only when the first size reads 0, which keeps
    // paging through ordinary photos cheap.
    if (size(*asset) > 0) return true;
    // A file still being written reads 0: the library looks the asset up once more.
    if (auto library = assetsLibrary()) library->updateGalleryAsset(*asset);
    return size(*asset) > 0;
}

void KXPhotoViewController::updateInfoButtonForAsset(const std::shared_ptr<KXAsset>& asset) {
    const bool described = hasInfo(asset);
    // The information button may be in the bar or floating above it; a place without one yields
    // null and is skipped.
    for (const auto& button : {bottomMenuBarView_ ? bottomMenuBarView_->infoButton() : nullptr, floatingInfoButton_}) {
        if (!button) continue;
        button->setEnabled(described);
        button->setAlpha(described ? 1.0f : 0.5f);
    }
}

// Reads the current photo's size as it stands, without asking the library again as the overload
// with an asset does.
bool KXPhotoViewController::hasInfo() const {
    auto asset = currentGalleryAsset();
    auto original = asset ? asset->originalAsset() : nullptr;
    auto representation = original ? original->defaultRepresentation() : nullptr;
    return representation && representation->size() != 0;
}

void KXPhotoViewController::setupInfoView() {
    auto bounds = view()->bounds();
    std::optional<std::string> groupName = photoDataSource_ ? photoDataSource_->groupName() : std::nullopt;
    std::weak_ptr<KXPhotoViewController> self = std::static_pointer_cast<KXPhotoViewController>(shared_from_this());
    // The panel starts exactly one screen height down, out of sight, and didSelectedInfoButton
    // slides it up.
    infoView_ = KXAssetInfoView::initWithFrame_asset_groupName_delegate(
        Rect(0, bounds.size.height, bounds.size.width, bounds.size.height), currentGalleryAsset(), groupName, self);
    view()->addSubview(infoView_);
}

void KXPhotoViewController::didSelectedInfoButton(platform::ui::Button*) {
    // infoView_ being set means the panel is open or still sliding away, so a second tap does not
    // stack another one.
    if (infoView_) return;
    didClickWithAreaId_action(std::string("pht"), std::string("infobtn"));
    if (!hasInfo()) return;
    setupInfoView();
    // Paging is off while the panel is open, so the photo under it stays the one described. The
    // end of the closing animation turns it on again.
    pagingScrollView_->setScrollEnabled(false);
    auto bounds = view()->bounds();
    auto config = pickerConfig();
    // With the status bar hidden for good, the panel reaches 20 points higher and its bottom edge
    // stays put: a 480-point view gives y = -20 and height 500.
    if (config && config->isStatusBarHiddenAlways() && KXUtility::isIOS7EqualOrOver()) {
        bounds.origin.y -= 20;
        bounds.size.height += 20;
    }
    auto panel = infoView_;
    platform::ui::View::animateWithDuration_animations(0.3, [panel, bounds] { panel->setFrame(bounds); });
}

void KXPhotoViewController::didSelectedInfoViewCloseButton(platform::ui::Button*) {
    if (!infoView_) return;
    auto panel = infoView_;
    std::weak_ptr<KXPhotoViewController> weakSelf = std::static_pointer_cast<KXPhotoViewController>(shared_from_this());
    platform::ui::View::animateWithDuration_animations_completion(
        0.3,
        [panel] {
            const auto frame = panel->frame();
            panel->setFrame(Rect(0, frame.size.height, frame.size.width, frame.size.height));
        },
        [weakSelf, panel](bool) {
            panel->removeFromSuperview();
            auto self = weakSelf.lock();
            // Two quick taps on close start two animations. The first to end clears infoView_; the
            // second finds another value there and leaves it alone, so a panel opened in between
            // is not dropped.
            if (!self || self->infoView_ != panel) return;
            self->infoView_.reset();
            self->pagingScrollView_->setScrollEnabled(true);
        });
}

void KXPhotoViewController::updateTitlePositionWithStatusBarHeight() {
    if (infoView_) infoView_->setNeedsLayout();
}

// ---- Deleting ----

void KXPhotoViewController::beginIgnoringTouchesForDeletion() {
    // The flag allows one begin at a time, which keeps the application's count of begin and end
    // calls balanced.
    if (ignoringTouches_) return;
    ignoringTouches_ = true;
    platform::ui::Application::sharedApplication().beginIgnoringInteractionEvents();
    std::weak_ptr<KXPhotoViewController> weakSelf = std::static_pointer_cast<KXPhotoViewController>(shared_from_this());
    // A limit for the case where the deletion does not report back: touches return after 5 seconds
    // at the latest while the viewer lives.
    platform::dispatch::RunLoop::main().performAfterDelay(
        this, "endIgnoringTouchesForDeletion",
        [weakSelf] {
            if (auto self = weakSelf.lock()) self->endIgnoringTouchesForDeletion();
        },
        5.0);
}

void KXPhotoViewController::endIgnoringTouchesForDeletion() {
    // The early exits, the completion and the delayed call can each come here. The first one ends
    // the block and the rest return at once.
    if (!ignoringTouches_) return;
    ignoringTouches_ = false;
    // Without the cancel, the delayed call of this deletion could cut short the block of one
    // started soon after.
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "endIgnoringTouchesForDeletion");
    platform::ui::Application::sharedApplication().endIgnoringInteractionEvents();
}

void KXPhotoViewController::didSelectedTrashButton(platform::ui::Button*) {
    auto asset = currentGalleryAsset();
    const auto url = asset ? asset->URL() : std::nullopt;
    // A photo without a library URL cannot be fetched for deletion. The flag also means a deletion
    // is under way, so a repeated tap starts no second one.
    if (!url || ignoringTouches_) return;
    beginIgnoringTouchesForDeletion();
    // Below iOS 8 there is no newer photo framework: the fetch yields nothing.
    auto fetched = KXUtility::isIOS8EqualOrOver()
                       ? platform::photos::Asset::fetchAssetsWithALAssetURLs_options({*url}, nullptr)
                       : nullptr;
    // Covers both no fetch at all and a photo that has gone since. Touches were switched off
    // above, so each early exit has to switch them on again.
    if (!fetched || fetched->count() == 0) {
        endIgnoringTouchesForDeletion();
        return;
    }
    auto target = fetched->firstObject();
    if (!target->canPerformEditOperation(platform::photos::AssetEditOperation::Delete)) {
        auto alert = std::make_shared<platform::ui::AlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            localizedStringForKey("gallery_cannot_delete_photo"), std::nullopt, {}, localizedStringForKey("gallery_ok"), {});
        alert->show();
        endIgnoringTouchesForDeletion();
        return;
    }
    // The updates are switched off only after the exits above, so those do not have to undo it.
    auto config = pickerConfig();
    if (config) {
        // The library-changed notice this deletion causes must not reload the screens under
        // the viewer; the assets screen switches updates on again once it has removed the photo.
        platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(config.get(),
                                                                          "enableUpdatingForALAssetsDidChangedNotification");
        config->setForceDisableUpdatingForAssetsChanged(true);
    }
    std::weak_ptr<KXPhotoViewController> weakSelf = std::static_pointer_cast<KXPhotoViewController>(shared_from_this());
    std::weak_ptr<KXConfig> weakConfig = config;
    platform::photos::PhotoLibrary::sharedPhotoLibrary()->performChanges_completionHandler(
        [target] { platform::photos::AssetChangeRequest::deleteAssets({target}); },
        [weakSelf, weakConfig, asset](bool success, const std::optional<platform::foundation::Error>&) {
            // The completion may come on a background thread, while the viewer, its data source
            // and the touch handling belong to the main one.
            platform::dispatch::DispatchQueue::main()->async([weakSelf, weakConfig, asset, success] {
                auto self = weakSelf.lock();
                // Runs before the result is looked at, so touches come back after a refused
                // deletion as well as a successful one.
                if (self) self->endIgnoringTouchesForDeletion();
                if (!success) {
                    // Nothing was removed, so no screen will switch the updates on again; it has
                    // to happen here, even if the viewer has gone by then.
                    if (auto config = weakConfig.lock()) config->setForceDisableUpdatingForAssetsChanged(false);
                    return;
                }
                // Removes the asset captured when the deletion began, not the current one: touches
                // may have come back after 5 seconds and the user may have paged on.
                if (self && self->photoDataSource_) self->photoDataSource_->removeAsset(asset);
            });
        });
}
